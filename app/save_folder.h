// The folder of saved games and the rules for its files: which names may be used, how a file is
// written (whole or not at all), how one is read (regular files only, never past a size), and
// the listing of the folder. No name that any caller passes leads out of the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

inline constexpr const char* EnterNameText = "Please enter a name";
inline constexpr const char* ValidNameText = "Please enter a valid name";
// The longest name of a saved game, in bytes, without ".sav".
inline constexpr std::size_t MaxGameNameBytes = 200;
// The listing holds at most this many entries (the first by name, case ignored).
inline constexpr std::size_t MaxListedFiles = 128;

// The folder of saved games: the user's data folder.
std::string SaveFolder();

// A game's name as a caller gives it, without extension: true when it may be used. Refused with
// EnterNameText when empty or only blanks, with ValidNameText when it holds "/", "\", ".", a
// control character or text that is no UTF-8, or is longer than MaxGameNameBytes.
bool CheckGameName(const std::string& name, std::string& message);
// A name typed into the panel: the text before its first ".", without blanks around it, is the
// game's name, then the checks of CheckGameName.
bool GameNameFromTyped(const std::string& typed, std::string& name, std::string& message);
// A file name in the folder as the listing gives it (with its extension): true when it names
// a file of the folder itself (no "/", "\", control character, "." or "..", UTF-8, at most 255
// bytes).
bool IsFolderFileName(const std::string& fileName);

// Writes the whole file or nothing: the bytes go to a temporary file of the same folder (its
// name never ends in ".sav"), are flushed to the disk and renamed over `path`. On any failure the
// temporary file is removed, the old file stays as it was, and `error` says why. A symbolic link
// at `path` is replaced by the file; its target is not touched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error);
// Tests: the writer fails once this many bytes are written (negative: never).
extern std::int64_t FailWriteAfterBytes;

// Reads a whole regular file of at most maxSize bytes (refused by its size, unread, when larger).
// A folder, a pipe or a device is refused without blocking. False with the problem in `problem`.
bool ReadWholeFile(const std::string& path, std::size_t maxSize, std::string& bytes, std::string& problem);

// One entry of the listing.
struct TFileInfo {
  std::string Name;     // with its extension
  std::string Comment;  // a saved game's comment; empty for other files
  double Date = 0;      // modification time, local, days since 1899-12-30
  std::string Folder;   // the folder it lies in; empty: the save folder
};

// The regular files of `folder` whose names end in "." + extension (case ignored), sorted by name
// with case ignored, at most MaxListedFiles; names that are no UTF-8 or no folder file name are
// left out. With readComments each entry's comment comes from the file's first 256 bytes.
std::vector<TFileInfo> ListFolder(const std::string& folder, const std::string& extension, bool readComments);

// A line of the list: name, " : ", date, four blanks, comment.
std::string FileListLine(const TFileInfo& info);

}  // namespace korvane::app
