/*
 * Checks the text splitting, file search and local address helpers through their return values and
 * the arrays they fill. SplitString and FindFiles share one rule: a result replaces the caller's
 * array, while finding nothing returns 0 and leaves it alone.
 */
#include "engine/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace korvane::engine;
namespace fs = std::filesystem;

TEST(SplitString, PiecesAndUntouchedArrays) {
  struct Case {
    std::string text;
    TStrArray expected;  // empty: the caller's array stays as passed
  };
  // Empty pieces are dropped, and a piece is cut to 255 characters: of 300 p's 45 are lost, and q
  // still follows as the second piece.
  const Case cases[] = {
      {"a,,b,", {"a", "b"}},
      {",first", {"first"}},
      {"one", {"one"}},
      {std::string(300, 'p') + ",q", {std::string(255, 'p'), "q"}},
      {"", {}},
      {",,,", {}},
  };
  // Longer than any expected result, so leftover entries would be noticed.
  const TStrArray passed = {"old1", "old2", "old3"};
  for (const Case& c : cases) {
    TStrArray parts = passed;
    const int count = SplitString(c.text, ',', parts);
    EXPECT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
    EXPECT_EQ(parts, c.expected.empty() ? passed : c.expected) << c.text;
  }
}

TEST(FindFiles, MatchesFilesOnlyIgnoringCase) {
  const fs::path dir = fs::temp_directory_path() / ("korvane-find-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // A folder whose name matches *.jpg; counting it would give 3 instead of 2.
  fs::create_directories(dir / "Textures" / "folder.jpg");
  for (const char* name : {"Wood.jpg", "marble.JPG", "notes.txt", ".hidden.jpg"})
    std::ofstream(dir / "Textures" / name) << "x";

  TStrArray names = {"kept"};
  // The folder's case and the Windows separator do not matter.
  EXPECT_EQ(FindFiles(dir.string() + "\\textures\\*.jpg", names), 2);
  // Directory order is unspecified, so sort before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (TStrArray{"Wood.jpg", "marble.JPG"}));

  // Adds notes.txt; the hidden file and the folder stay out.
  EXPECT_EQ(FindFiles(dir.string() + "/Textures/*.*", names), 3);

  names = {"kept"};
  EXPECT_EQ(FindFiles(dir.string() + "/Textures/*.bmp", names), 0);
  EXPECT_EQ(FindFiles(dir.string() + "/Missing/*.jpg", names), 0);
  EXPECT_EQ(names, TStrArray{"kept"});
  fs::remove_all(dir);
}

TEST(GetLocalIPs, DottedAddressesWithoutLoopback) {
  std::stringstream lines(GetLocalIPs());
  const std::regex dotted("[0-9]{1,3}(\\.[0-9]{1,3}){3}");
  for (std::string line; std::getline(lines, line);) {
    // getline removes only the line feed, leaving the carriage return of a CRLF ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_TRUE(std::regex_match(line, dotted)) << line;
    EXPECT_NE(line.rfind("127.", 0), 0u) << line;
  }
}
