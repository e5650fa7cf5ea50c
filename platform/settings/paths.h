// Where the program's files live at run time.
//
// ProgramDir is the folder of the executable; the data folders (Textures/, Sound/, Data/, Help/ ...)
// and the opening book stand beside it. What the program writes goes to the user's data folder;
// the settings file goes to the user's config folder. KORVANE_HOME, when set, replaces both user
// roots (tests and portable use). Lookups beside the program ignore case, as the data names are
// written in mixed case across the program.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace korvane::settings {

// The executable's folder without a trailing slash.
const std::string& ProgramDir();
// Overrides the program folder (tests, tools that write data for another program).
void SetProgramDir(const std::string& dir);

// $KORVANE_HOME, else $XDG_DATA_HOME/korvane, else ~/.local/share/korvane; created on first use.
std::string UserDataDir();
// $KORVANE_HOME, else $XDG_CONFIG_HOME/korvane, else ~/.config/korvane; created on first use.
std::string UserConfigDir();

// Resolves `relative` ('/' or '\\' separated) below `dir`, matching every component without
// regard to case. Returns the existing path, or an empty string when there is none.
std::string FindFileNoCase(const std::string& dir, const std::string& relative);

// A file beside the program, found without regard to case; when it does not exist the plain
// joined path is returned so that callers can report or create it.
std::string ProgramFile(const std::string& relative);

// Every byte left in the stream appended to Bytes, read in large blocks (the data files are read
// whole; a byte at a time costs many times more, most of all under the sanitizers). False when the
// stream reports a read error.
template <class Byte>
bool ReadAll(std::istream& in, std::vector<Byte>& bytes) {
  static_assert(sizeof(Byte) == 1, "a vector of bytes");
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const auto* first = reinterpret_cast<const Byte*>(block);
    bytes.insert(bytes.end(), first, first + in.gcount());
    if (!in) break;
  }
  return !in.bad();
}

}  // namespace korvane::settings
