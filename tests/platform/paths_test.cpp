// File locations: case-insensitive lookups beside the program and the user's folders.
#include "platform/settings/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::settings {
namespace {

namespace fs = std::filesystem;

// Checks file lookup and user folder choice against a real directory tree built anew for each
// test. SetUp creates a mixed-case file below a temporary folder named after the process id and
// points the program directory at it; the tests then ask for that file in other spellings.
// TearDown puts the previous program directory back before deleting the tree, so later tests don't
// inherit a folder that is gone.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("korvane_paths_" + std::to_string(::getpid()));
    fs::create_directories(root / "prog" / "Textures");
    std::ofstream(root / "prog" / "Textures" / "Board.BMP") << "x";
    savedProgramDir = ProgramDir();
    // The trailing slash is deliberate: the first test expects ProgramDir() to come back without
    // it.
    SetProgramDir((root / "prog").string() + "/");
  }
  void TearDown() override {
    SetProgramDir(savedProgramDir);
    fs::remove_all(root);
  }
  fs::path root;
  std::string savedProgramDir;
};

TEST_F(Paths, LookupsBesideTheProgramIgnoreCase) {
  const std::string expected = (root / "prog" / "Textures" / "Board.BMP").string();
  EXPECT_EQ(ProgramDir(), (root / "prog").string());  // no trailing slash
  EXPECT_EQ(FindFileNoCase(ProgramDir(), "textures/board.bmp"), expected);
  EXPECT_EQ(FindFileNoCase(ProgramDir(), "TEXTURES\\BOARD.bmp"), expected);
  EXPECT_EQ(ProgramFile("textures\\board.bmp"), expected);
  // A missing file gives the plain joined path, so that callers can name or create it.
  EXPECT_EQ(FindFileNoCase(ProgramDir(), "Textures/none.bmp"), "");
  EXPECT_EQ(ProgramFile("Sound\\move.wav"), ProgramDir() + "/Sound/move.wav");
}

TEST_F(Paths, LookupsStayInsideTheirFolder) {
  // The file does exist just above prog, so an empty result means the lookup refused to climb out.
  std::ofstream(root / "secret.txt") << "x";
  EXPECT_EQ(FindFileNoCase(ProgramDir(), "../secret.txt"), "");
  EXPECT_EQ(FindFileNoCase(ProgramDir(), "Textures/../../secret.txt"), "");
}

TEST_F(Paths, KorvaneHomeReplacesBothUserFolders) {
  const char* saved = std::getenv("KORVANE_HOME");
  // Copied because setenv may invalidate the text getenv returned; afterwards the pointer is only
  // tested for null.
  const std::string savedValue = saved ? saved : "";
  const fs::path home = root / "home";
  ::setenv("KORVANE_HOME", home.c_str(), 1);
  EXPECT_EQ(UserDataDir(), home.string());
  EXPECT_EQ(UserConfigDir(), home.string());
  EXPECT_TRUE(fs::is_directory(home));  // created on first use
  if (saved)
    ::setenv("KORVANE_HOME", savedValue.c_str(), 1);
  else
    ::unsetenv("KORVANE_HOME");
}

}  // namespace
}  // namespace korvane::settings
