// The folder of saved games: the name rules, whole-or-nothing writes, reading regular files
// only, and the listing (its order, its bound, what it skips, its lines).
#include "app/save_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "app/saved_game.h"
#include "tests/support/wait.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;

// Tests the file handling behind the saved games: which names are accepted, how a file is
// replaced, what is refused on reading and how a folder becomes a list. Fixture tests work in a
// temporary folder of their own. Write, Read and Entries go straight to the file system, so what
// the tested functions did is judged without using them. Calls that could hang on a pipe run on a
// second thread, with a limit on the wait.
class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("korvane-savefolder-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The switch that makes writes fail is global and the test that sets it does not clear it, so
    // it is turned off here for the next test.
    FailWriteAfterBytes = -1;
    std::error_code ec;
    // The form with an error code does not throw, so a folder that cannot be removed does not fail
    // the test.
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists everything in the folder, subfolders and dot files included, so a temporary file left
  // behind shows up. Directory order is unspecified, hence the sort before comparing with a fixed
  // list.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// The rows also fix the order of the rules. What follows the dot is dropped before slashes are
// looked for, so "a.b/c" gives "a" while "a/b" is refused. Blanks are trimmed after that cut, so "
// game .sav" gives "game". When nothing remains, the message asks for a name.
TEST(SaveNames, TypedNamesGiveTheGameNameOrTheMessage) {
  struct Case {
    std::string typed;
    std::string name;  // empty: refused
    const char* message;
  } cases[] = {
      {"", "", EnterNameText},
      {"  ", "", EnterNameText},
      {".x", "", EnterNameText},
      {"../x", "", EnterNameText},
      {"a/b", "", ValidNameText},
      {"a\\b", "", ValidNameText},
      {"a\tb", "", ValidNameText},
      {"line\nbreak", "", ValidNameText},
      {std::string(300, 'x'), "", ValidNameText},
      {std::string(200, 'x'), std::string(200, 'x'), ""},
      {"autosave", "autosave", ""},
      {"Partie 1", "Partie 1", ""},
      {"  Partie 1  ", "Partie 1", ""},
      {" game .sav", "game", ""},
      {"game.sav", "game", ""},
      {"game.xyz", "game", ""},
      {"a.b/c", "a", ""},
      {"Ärger", "Ärger", ""},
  };
  for (const Case& c : cases) {
    // The starting text shows that a refusal empties the name and does not just leave it alone.
    std::string name = "unchanged", message;
    EXPECT_EQ(GameNameFromTyped(c.typed, name, message), !c.name.empty()) << c.typed;
    EXPECT_EQ(name, c.name) << c.typed;
    EXPECT_EQ(message, c.message) << c.typed;
  }
  // A caller that passes a name directly meets the same rules.
  std::string message;
  // Here nothing is trimmed or cut off: "x.sav" is refused, though the same text typed by the
  // player gives "x".
  for (const char* bad : {"", "a/b", "../x", ".hidden", "x.sav"}) EXPECT_FALSE(CheckGameName(bad, message)) << bad;
}

TEST(SaveNames, FileNamesOfTheFolder) {
  for (const char* good : {"autosave.sav", "Partie 1.sav", "x.SAV", ".sav"}) EXPECT_TRUE(IsFolderFileName(good)) << good;
  // The last name is refused because the byte FF cannot occur in UTF-8.
  for (const char* bad : {"", ".", "..", "../x.sav", "a/b.sav", "a\\b.sav", "a\nb.sav", "\xFF.sav"})
    EXPECT_FALSE(IsFolderFileName(bad)) << bad;
  // One more than the 255 bytes that common file systems allow for a name.
  EXPECT_FALSE(IsFolderFileName(std::string(256, 'x')));
}

TEST_F(SaveFolderTest, WriteReplacesTheFileWhole) {
  // Longer than the new contents, so writing over it in place without shortening it would leave a
  // tail.
  Write("game.sav", "old contents");
  std::string error;
  ASSERT_TRUE(WriteFileAtomic((dir_ / "game.sav").string(), "new", error)) << error;
  EXPECT_EQ(Read(dir_ / "game.sav"), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"game.sav"}) << "no temporary file is left";
}

TEST_F(SaveFolderTest, WriteFailingHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old(2000, 'o');
  Write("autosave.sav", old);
  // All three points lie before the end of the 1500 new bytes, so the write breaks off at its
  // start, after one byte and in the middle. Each round needs the old file intact from the round
  // before.
  for (std::int64_t after : {0, 1, 500}) {
    FailWriteAfterBytes = after;
    std::string error;
    EXPECT_FALSE(WriteFileAtomic((dir_ / "autosave.sav").string(), std::string(1500, 'n'), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(dir_ / "autosave.sav"), old) << "byte for byte, failure after " << after;
    EXPECT_EQ(Entries(), std::vector<std::string>{"autosave.sav"});
  }
}

TEST_F(SaveFolderTest, WriteOverALinkReplacesTheLinkNotItsTarget) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "target") << "keep me";
  fs::create_symlink(outside / "target", dir_ / "link.sav");
  std::string error;
  // Opening the path for writing would follow the link and change the file outside; the new file
  // has to take the link's own place.
  ASSERT_TRUE(WriteFileAtomic((dir_ / "link.sav").string(), "saved", error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir_ / "link.sav"));
  EXPECT_EQ(Read(dir_ / "link.sav"), "saved");
  EXPECT_EQ(Read(outside / "target"), "keep me");
}

TEST_F(SaveFolderTest, WriteIntoAFolderInTheWayFailsCleanly) {
  // A file cannot be renamed over a folder, so the write fails only at its last step and has to
  // remove its temporary file.
  fs::create_directories(dir_ / "game.sav");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic((dir_ / "game.sav").string(), "x", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Entries(), std::vector<std::string>{"game.sav"});
  // Here the parent folder is missing, so not even a temporary file can be created.
  EXPECT_FALSE(WriteFileAtomic((dir_ / "missing" / "game.sav").string(), "x", error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

TEST_F(SaveFolderTest, ReadTakesRegularFilesOnlyAndNeverWaits) {
  // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
  // does here.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.sav").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder.sav");
  Write("small.sav", "12345");
  // A 2 GB file is refused by its size, unread (the file is sparse).
  {
    const int fd = ::open((dir_ / "big.sav").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 2 << 30 is 2147483648, one more than a signed 32-bit number holds; the cast makes the shift
    // happen in the wider type.
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);
  }
  // Gives back the problem text, which is empty on success.
  auto read = [&](const char* name, std::size_t max, std::string& bytes) {
    std::string problem;
    auto done = std::async(std::launch::async, [&] { return ReadWholeFile((dir_ / name).string(), max, bytes, problem); });
    EXPECT_EQ(done.wait_for(korvane::test::WaitBound()), std::future_status::ready) << name << " blocked";
    done.get();
    return problem;
  };
  std::string bytes;
  EXPECT_EQ(read("pipe.sav", 100, bytes), "it is not a regular file");
  EXPECT_EQ(read("folder.sav", 100, bytes), "it is not a regular file");
  EXPECT_EQ(read("big.sav", 1000, bytes), "the file is too large");
  EXPECT_EQ(read("small.sav", 4, bytes), "the file is too large");
  EXPECT_NE(read("none.sav", 100, bytes).find("cannot be opened"), std::string::npos);
  EXPECT_EQ(bytes, "") << "a refused file gives no bytes";
  // The limit is inclusive: the five bytes fit a maximum of 5 and were refused at 4.
  EXPECT_EQ(read("small.sav", 5, bytes), "");
  EXPECT_EQ(bytes, "12345");
}

TEST_F(SaveFolderTest, ListingTakesTheFirst128ByNameCaseIgnored) {
  // Names are created from 129 down to 000, with "g" on odd numbers and "G" on even ones. Sorting
  // by bytes would put every "G" first; ignoring case gives 000, 001, 002 and so on, and the limit
  // of 128 drops 128 and 129.
  for (int i = 0; i < 130; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%03d.sav", i % 2 ? "G" : "g", 129 - i);
    // The first byte is the comment's length, so each comment is one letter long.
    Write(name, std::string("\x01") + char('a' + i % 26));
  }
  Write("notes.txt", "x");
  Write(".save-0123456789.part", "a temporary file");
  const std::vector<TFileInfo> list = ListFolder(dir_.string(), "sav", true);
  ASSERT_EQ(list.size(), 128u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%03zu", i);
    EXPECT_EQ(list[i].Name.substr(1), std::string(number) + ".sav") << i;
  }
  EXPECT_EQ(list[0].Comment.size(), 1u);
}

TEST_F(SaveFolderTest, ListingSkipsFoldersPipesAndNamesThatAreNoText) {
  ASSERT_EQ(::mkfifo((dir_ / "b pipe.sav").c_str(), 0600), 0);
  fs::create_directories(dir_ / "a folder.sav");
  // The entries to be skipped sort before the two good ones, so the listing has to get past them.
  Write("c\xFF.sav", "x");
  // The length byte 0x14 promises 20 characters but 9 follow, and those 9 are what the list shows.
  Write("d.sav", "\x14short gam");  // 10 bytes: a comment of 20 characters cut short
  Write("e.SAV", "");
  std::vector<TFileInfo> list;
  // The thread fills the list, which is read only after the wait reports it done.
  auto done = std::async(std::launch::async, [&] { list = ListFolder(dir_.string(), "sav", true); });
  ASSERT_EQ(done.wait_for(korvane::test::WaitBound()), std::future_status::ready) << "the pipe blocked the listing";
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "d.sav");
  EXPECT_EQ(list[0].Comment, "short gam");
  EXPECT_EQ(list[1].Name, "e.SAV");
  EXPECT_EQ(list[1].Comment, "");
  EXPECT_TRUE(ListFolder(dir_.string(), "pgn", true).empty());
  EXPECT_TRUE(ListFolder((dir_ / "missing").string(), "sav", true).empty());
}

TEST_F(SaveFolderTest, LineShowsNameDateAndComment) {
  TSavedGame g;
  g.Comment = "after the opening";
  Write("first game.sav", EncodeSavedGame(g));
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;  // March
  local.tm_mday = 7;
  local.tm_hour = 12;
  // Lets the library work out daylight saving for that day. The time is built as local time
  // because the line shows a local date.
  local.tm_isdst = -1;
  const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimes((dir_ / "first game.sav").c_str(), times), 0);
  const std::vector<TFileInfo> list = ListFolder(dir_.string(), "sav", true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(FileListLine(list[0]), "first game.sav : 07.03.2026    after the opening");
  // The same file has a comment, so the empty text comes from the last argument alone.
  EXPECT_EQ(ListFolder(dir_.string(), "sav", false)[0].Comment, "") << "no comments read for other files";
}

}  // namespace
}  // namespace korvane::app
