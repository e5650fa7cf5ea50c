// Opening book: creation of a missing book, picking and following, secondary lines, damaged
// files, square numbering, and the program's own book built from the opening list.
#include "chess/book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/movegen.h"
#include "platform/settings/paths.h"
#include "tests/chess/squares.h"

namespace korvane::chess {
namespace {

namespace fs = std::filesystem;

uint8_t B(char file, int rank) { return static_cast<uint8_t>(ToBookSquare(SquareAt(file, rank))); }

std::vector<std::string> BookMessages;

TBookRecord Record(std::vector<TBookContinuation> continuations) {
  TBookRecord r;
  r.Name = "test";
  r.Count = static_cast<uint8_t>(continuations.size());
  for (size_t i = 0; i < continuations.size(); ++i) r.Continuations[i] = continuations[i];
  return r;
}

TMoveStackEntry BookMove(uint8_t from, uint8_t to) {
  TMoveStackEntry m{};
  m.From = from;
  m.To = to;
  return m;
}

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int run = 0;
    root_ = fs::temp_directory_path() /
            ("korvane_book_test_" + std::to_string(getpid()) + "_" + std::to_string(run++));
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "program");
    setenv("KORVANE_HOME", (root_ / "home").c_str(), 1);
    settings::SetProgramDir((root_ / "program").string());
    BookMessages.clear();
    Shell.ShowMessageBox = [](const std::string& text, TMessageKind) { BookMessages.push_back(text); };
    OpenBookClose();
    LastMark = 0;
  }
  void TearDown() override {
    OpenBookClose();
    ClearHooks();
    unsetenv("KORVANE_HOME");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string UserBook() const { return (root_ / "home" / BookFileBaseName).string(); }
  void WriteBook(const std::vector<TBookRecord>& records) {
    int error = 0;
    ASSERT_TRUE(WriteBookFile(UserBook(), records, error)) << error;
  }
  void WriteBytes(const std::string& bytes) {
    std::ofstream(UserBook(), std::ios::binary) << bytes;
  }
  fs::path root_;
};

TEST_F(BookTest, MissingBookIsCreatedWithOneEmptyRootRecord) {
  ASSERT_FALSE(fs::exists(UserBook()));
  OpenBookOpen();
  ASSERT_EQ(BookMessages.size(), 1u);
  EXPECT_EQ(BookMessages[0], "Opening book olib.lib not found, empty file created");
  EXPECT_TRUE(BookOpen);
  EXPECT_EQ(CurrentRecord, 0);
  ASSERT_EQ(fs::file_size(UserBook()), static_cast<uintmax_t>(BookRecordSize));

  std::vector<TBookRecord> records;
  ASSERT_TRUE(ReadBookFile(UserBook(), records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, "White openings");
  EXPECT_EQ(records[0].Count, 0);
  for (const auto& c : records[0].Continuations) {
    EXPECT_EQ(c.From, 0);
    EXPECT_EQ(c.Next, -1);
    EXPECT_EQ(c.Mark, 1);
  }

  // The root has no continuations: the computer searches and the book closes.
  TMoveStackEntry move = BookMove(1, 1);
  OpenBookPickMove(true, move);
  EXPECT_EQ(move.From, 0);
  EXPECT_EQ(move.To, 0);
  EXPECT_FALSE(BookOpen);

  // A second opening finds the file and says nothing.
  OpenBookOpen();
  EXPECT_EQ(BookMessages.size(), 1u);
}

TEST_F(BookTest, EmptyUserBookNeverHidesTheProgramBook) {
  const std::string programBook = (root_ / "program" / BookFileBaseName).string();
  const std::vector<TBookRecord> real = {Record({{B('d', 2), B('d', 4), 1, 0}}), Record({})};
  int error = 0;
  TMoveStackEntry move{};

  // No book anywhere: the empty one is made in the user's folder, once.
  OpenBookOpen();
  ASSERT_EQ(BookMessages.size(), 1u);
  ASSERT_EQ(BookFileName(), UserBook());

  // The program's book installed afterwards is found and used, without a word; the user's
  // empty file is left as it is.
  ASSERT_TRUE(WriteBookFile(programBook, real, error)) << error;
  EXPECT_EQ(BookFileName(), programBook);
  OpenBookOpen();
  OpenBookPickMove(false, move);
  EXPECT_EQ(move.From, B('d', 2));
  EXPECT_EQ(BookMessages.size(), 1u);
  EXPECT_EQ(fs::file_size(UserBook()), static_cast<uintmax_t>(BookRecordSize));

  // A user book that offers no move (empty root, damaged root) never hides it either...
  for (const std::string& bytes : {std::string(), std::string(BookRecordSize, '\xff')}) {
    WriteBytes(bytes);
    EXPECT_EQ(BookFileName(), programBook) << bytes.size();
  }
  // ...while the user's own real book comes first.
  WriteBook({Record({{B('c', 2), B('c', 4), 1, 0}}), Record({})});
  EXPECT_EQ(BookFileName(), UserBook());
  OpenBookOpen();
  OpenBookPickMove(false, move);
  EXPECT_EQ(move.From, B('c', 2));

  // With only the program's book, nothing is created in the user's folder.
  fs::remove(UserBook());
  OpenBookOpen();
  EXPECT_TRUE(BookOpen);
  EXPECT_FALSE(fs::exists(UserBook()));
  EXPECT_EQ(BookMessages.size(), 1u);
}

TEST_F(BookTest, RecordLayoutIsFiftyTwoLittleEndianBytes) {
  TBookRecord r = Record({{B('e', 2), B('e', 4), 0x0102, 0}, {B('d', 2), B('d', 4), -1, 1}});
  r.Name = "A name longer than twenty characters";
  const auto bytes = EncodeBookRecord(r);
  EXPECT_EQ(bytes[0], 20);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 21), "A name longer than t");
  EXPECT_EQ(bytes[21], 2);
  EXPECT_EQ(bytes[22], 42);  // e2
  EXPECT_EQ(bytes[23], 66);  // e4
  EXPECT_EQ(bytes[24], 0x02);
  EXPECT_EQ(bytes[25], 0x01);
  EXPECT_EQ(bytes[26], 0);
  EXPECT_EQ(bytes[29], 0xFF);
  EXPECT_EQ(bytes[30], 0xFF);
  EXPECT_EQ(bytes[31], 1);
  TBookRecord back;
  ASSERT_TRUE(DecodeBookRecord(bytes.data(), back));
  EXPECT_EQ(back.Continuations[0].Next, 0x0102);
  EXPECT_EQ(back.Continuations[1].Next, -1);
}

TEST_F(BookTest, HintPicksWithoutAdvancing) {
  WriteBook({Record({{B('e', 2), B('e', 4), 1, 0}}), Record({{B('e', 7), B('e', 5), 2, 0}}),
             Record({})});
  OpenBookOpen();
  EXPECT_TRUE(BookMessages.empty());
  TMoveStackEntry move{};
  OpenBookPickMove(false, move);
  EXPECT_EQ(move.From, B('e', 2));
  EXPECT_EQ(move.To, B('e', 4));
  EXPECT_EQ(move.Captured, 0);
  EXPECT_EQ(CurrentRecord, 0);
  EXPECT_TRUE(BookOpen);

  OpenBookPickMove(true, move);
  EXPECT_EQ(CurrentRecord, 1);
  EXPECT_EQ(LastMark, 0);
  OpenBookPickMove(true, move);
  EXPECT_EQ(move.From, B('e', 7));
  EXPECT_EQ(CurrentRecord, 2);
  OpenBookPickMove(true, move);  // the leaf ends book mode
  EXPECT_EQ(move.From, 0);
  EXPECT_FALSE(BookOpen);
  EXPECT_TRUE(BookMessages.empty());
}

TEST_F(BookTest, SecondaryContinuationsOnlyAfterASecondaryMove) {
  // 1.e4 (regular); then only 1...c5 (secondary); then only 2.Nf3 (secondary).
  WriteBook({Record({{B('e', 2), B('e', 4), 1, 0}}), Record({{B('c', 7), B('c', 5), 2, 1}}),
             Record({{B('g', 1), B('f', 3), 3, 1}}), Record({})});
  TMoveStackEntry move{};

  // Reached by a regular move: the all-secondary record is not used.
  OpenBookOpen();
  OpenBookFollowMove(BookMove(B('e', 2), B('e', 4)));
  EXPECT_EQ(CurrentRecord, 1);
  OpenBookPickMove(true, move);
  EXPECT_EQ(move.From, 0);
  EXPECT_FALSE(BookOpen);

  // Reached by a secondary move: it is.
  OpenBookOpen();
  OpenBookFollowMove(BookMove(B('e', 2), B('e', 4)));
  OpenBookFollowMove(BookMove(B('c', 7), B('c', 5)));
  EXPECT_EQ(LastMark, 1);
  EXPECT_EQ(CurrentRecord, 2);
  OpenBookPickMove(true, move);
  EXPECT_EQ(move.From, B('g', 1));
  EXPECT_EQ(move.To, B('f', 3));
  EXPECT_EQ(CurrentRecord, 3);
}

TEST_F(BookTest, RegularContinuationsArePreferred) {
  WriteBook({Record({{B('a', 2), B('a', 3), 1, 1},
                     {B('b', 2), B('b', 3), 1, 1},
                     {B('e', 2), B('e', 4), 1, 0},
                     {B('g', 2), B('g', 3), 1, 1},
                     {B('h', 2), B('h', 3), 1, 1},
                     {B('c', 2), B('c', 3), 1, 1}}),
             Record({})});
  OpenBookOpen();
  LastMark = 1;  // even after a secondary move
  for (int i = 0; i < 50; ++i) {
    TMoveStackEntry move{};
    OpenBookPickMove(false, move);
    ASSERT_EQ(move.From, B('e', 2));
  }
}

TEST_F(BookTest, FollowingAMoveOutsideTheBookClosesIt) {
  WriteBook({Record({{B('e', 2), B('e', 4), 1, 0}}), Record({})});
  OpenBookFollowMove(BookMove(B('e', 2), B('e', 4)));  // closed: nothing happens
  EXPECT_EQ(CurrentRecord, -1);
  OpenBookOpen();
  OpenBookFollowMove(BookMove(B('d', 2), B('d', 4)));
  EXPECT_FALSE(BookOpen);
  EXPECT_EQ(CurrentRecord, -1);
  // Reopening after a close keeps the book closed until the next game.
  OpenBookReopen();
  EXPECT_FALSE(BookOpen);
}

std::string BytesOf(const std::vector<TBookRecord>& records) {
  std::string bytes;
  for (const TBookRecord& r : records) {
    const auto b = EncodeBookRecord(r);
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

struct DamagedBook {
  const char* name;
  std::string bytes;
  const char* problem;  // part of what the user is told
};

std::vector<DamagedBook> DamagedBooks() {
  const TBookRecord e4 = Record({{B('e', 2), B('e', 4), 1, 0}});
  auto nine = EncodeBookRecord(e4);
  nine[21] = 9;  // nine continuations in use
  const std::string line = BytesOf({e4, Record({{B('e', 7), B('e', 5), 2, 0}}), Record({})});
  return {
      {"Empty", "", "holds no record"},
      {"HalfARootRecord", BytesOf({e4}).substr(0, 30), "holds no record"},
      {"TooManyContinuations", std::string(nine.begin(), nine.end()), "record 0 is not"},
      {"SquareOffTheBoard", BytesOf({Record({{0, 200, 1, 0}})}), "record 0 is not"},
      {"LinkPastTheEnd", BytesOf({Record({{B('e', 2), B('e', 4), 500, 0}})}), "record 500"},
      {"NegativeLink", BytesOf({Record({{B('e', 2), B('e', 4), -7, 0}})}), "record -7"},
      {"RecordContinuingToItself",
       BytesOf({e4, Record({{B('e', 7), B('e', 5), 1, 0}})}), "record 1 continues to itself"},
      {"GoodRootThenLinkOutOfRange",
       BytesOf({e4, Record({{B('e', 7), B('e', 5), 9, 0}})}), "record 1 links to record 9"},
      {"TrailingHalfRecord", line + std::string(20, '\0'), "cut short"},
      {"TruncatedAtARecord", line.substr(0, 2 * BookRecordSize), "record 1 links to record 2"},
  };
}

class DamagedBookTest : public BookTest, public ::testing::WithParamInterface<DamagedBook> {};

// A damaged book of the user's gives way to the program's book, and the user hears of it once;
// the damaged file is left as it is.
TEST_P(DamagedBookTest, GivesWayToTheProgramBookAndTellsOnce) {
  const DamagedBook& c = GetParam();
  const std::string programBook = (root_ / "program" / BookFileBaseName).string();
  int error = 0;
  ASSERT_TRUE(WriteBookFile(programBook, {Record({{B('d', 2), B('d', 4), 1, 0}}), Record({})},
                            error));
  WriteBytes(c.bytes);
  std::string problem;
  EXPECT_FALSE(CheckBookFile(UserBook(), problem));
  EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  EXPECT_EQ(BookFileName(), programBook);

  for (int game = 0; game < 3; ++game) {
    OpenBookOpen();
    ASSERT_TRUE(BookOpen);
    TMoveStackEntry move{};
    OpenBookPickMove(true, move);
    EXPECT_EQ(move.From, B('d', 2));
  }
  ASSERT_EQ(BookMessages.size(), 1u);
  EXPECT_EQ(BookMessages[0], "Opening book " + UserBook() + " cannot be used: " + problem +
                            ". The program's opening book is used instead.");
  EXPECT_EQ(fs::file_size(UserBook()), c.bytes.size()) << "the file is untouched";

  // Without the program's book there is no book; the user is told that too, once.
  fs::remove(programBook);
  BookMessages.clear();
  for (int game = 0; game < 2; ++game) {
    OpenBookOpen();
    EXPECT_FALSE(BookOpen);
    TMoveStackEntry move{};
    OpenBookPickMove(true, move);
    EXPECT_EQ(move.From, 0);
    OpenBookReopen();
    EXPECT_FALSE(BookOpen);
  }
  ASSERT_EQ(BookMessages.size(), 1u);
  EXPECT_NE(BookMessages[0].find("Playing without an opening book."), std::string::npos);
  EXPECT_EQ(fs::file_size(UserBook()), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBookTest, ::testing::ValuesIn(DamagedBooks()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookTest, SoundBooksPassTheCheck) {
  std::string problem;
  OpenBookOpen();  // the empty book made when none is found
  EXPECT_TRUE(CheckBookFile(UserBook(), problem)) << problem;
  // Lines that end (-1) and two moves leading to one position are sound.
  WriteBook({Record({{B('e', 2), B('e', 4), 1, 0}, {B('d', 2), B('d', 4), 2, 0}}),
             Record({{B('e', 7), B('e', 5), -1, 0}, {B('d', 7), B('d', 5), 2, 0}}),
             Record({})});
  EXPECT_TRUE(CheckBookFile(UserBook(), problem)) << problem;
  EXPECT_EQ(BookFileName(), UserBook());
}

TEST_F(BookTest, UnusableBookFolderMeansNoBook) {
  // The user's folder lies below a plain file: the book can be neither found nor created.
  std::ofstream(root_ / "blocker") << "x";
  setenv("KORVANE_HOME", (root_ / "blocker" / "home").c_str(), 1);
  OpenBookOpen();
  EXPECT_FALSE(BookOpen);
  OpenBookOpen();  // the next game says nothing new
  ASSERT_EQ(BookMessages.size(), 1u);
  // Not "empty file created": what happened, where and why.
  EXPECT_EQ(BookMessages[0], "Opening book olib.lib not found, and no empty one could be created as " +
                             BookFileName() + ": Not a directory. Playing without an opening book.");
  EXPECT_NE(BookFileName().find("blocker"), std::string::npos);
  TMoveStackEntry move{};
  OpenBookPickMove(true, move);
  EXPECT_EQ(move.From, 0);
}

TEST_F(BookTest, BookSquareNumbering) {
  EXPECT_EQ(ToBookSquare(SquareAt('a', 1)), 26);
  EXPECT_EQ(ToBookSquare(SquareAt('h', 1)), 33);
  EXPECT_EQ(ToBookSquare(SquareAt('a', 2)), 38);
  EXPECT_EQ(ToBookSquare(SquareAt('a', 8)), 110);
  EXPECT_EQ(ToBookSquare(SquareAt('h', 8)), 117);
  for (int32_t sq = 21; sq <= 98; ++sq) {
    if (sq % 10 == 0 || sq % 10 == 9) continue;
    TMoveStackEntry m{};
    m.From = static_cast<int16_t>(sq);
    m.To = static_cast<int16_t>(119 - sq);
    ToBookSquares(m);
    EXPECT_EQ(m.From, 12 * (sq / 10) + sq % 10 + 1);
    FromBookSquares(m);
    EXPECT_EQ(m.From, sq);
    EXPECT_EQ(m.To, 119 - sq);
  }
  for (int32_t other : {0, 20, 29, 99, 119}) EXPECT_EQ(ToBookSquare(other), other);
  for (int32_t other : {0, 25, 34, 37, 118, 200}) EXPECT_EQ(FromBookSquare(other), other);
}

// Plays a move given in book numbering on the engine position; false when it is not legal.
bool PlayBookMove(const TBookContinuation& c) {
  const int32_t from = FromBookSquare(c.From), to = FromBookSquare(c.To);
  ResetPly();
  GenerateMoves(1);
  for (int32_t n = PlyMoveStart[0]; n < PlyMoveStart[1]; ++n) {
    if (MoveStack[n].From != from || MoveStack[n].To != to) continue;
    const auto mover = static_cast<int8_t>(EngineSide);
    MakeMove(n, false);
    if (IsInCheck(mover)) return false;
    ResetPly();
    return true;
  }
  return false;
}

TEST(ProgramBook, MainLinesStayRegularWhateverTheOrderOfTheList) {
  const fs::path bin = fs::path(KORVANE_ARTIFACTS).parent_path() / "bin";
  if (!fs::exists(bin / "bookgen")) GTEST_SKIP() << "bookgen is not built";
  const fs::path dir = fs::temp_directory_path() / ("korvane_bookgen_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "list.txt") << "~Side: d2d4 d7d5 c2c4 e7e5\n"
                                     "Main: d2d4 d7d5 c2c4 e7e6\n";
  const std::string command = (bin / "bookgen").string() + " " + (dir / "list.txt").string() +
                              " " + (dir / "book.lib").string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<TBookRecord> records;
  ASSERT_TRUE(ReadBookFile((dir / "book.lib").string(), records));
  fs::remove_all(dir);

  // Walk 1.d4 d5 2.c4: every move is the main line's, so regular; then e5 is the sideline's.
  int index = 0;
  for (const auto& [from, to] : {std::pair{B('d', 2), B('d', 4)}, {B('d', 7), B('d', 5)},
                                 {B('c', 2), B('c', 4)}}) {
    ASSERT_EQ(records[index].Count, 1);
    const TBookContinuation& c = records[index].Continuations[0];
    EXPECT_EQ(c.From, from);
    EXPECT_EQ(c.To, to);
    EXPECT_EQ(c.Mark, BookRegular) << "record " << index;
    index = c.Next;
  }
  ASSERT_EQ(records[index].Count, 2);
  EXPECT_EQ(records[index].Continuations[0].Mark, BookSecondary);  // e5
  EXPECT_EQ(records[index].Continuations[1].Mark, BookRegular);    // e6
}

TEST(ProgramBook, EveryContinuationIsALegalMove) {
  const fs::path book = fs::path(KORVANE_ARTIFACTS).parent_path() / "bin" / BookFileBaseName;
  if (!fs::exists(book)) GTEST_SKIP() << "the program's book is not built: " << book;
  std::vector<TBookRecord> records;
  ASSERT_TRUE(ReadBookFile(book.string(), records));
  std::string problem;
  EXPECT_TRUE(CheckBookFile(book.string(), problem)) << problem;
  ASSERT_GE(records.size(), 200u);
  EXPECT_EQ(records[0].Name, "White openings");
  SetOpponentStrength(3);

  std::vector<int> reached(records.size(), 0);
  std::vector<TBookContinuation> path;
  bool regularAtRoot = false;
  std::function<void(int)> walk = [&](int index) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int>(records.size()));
    ++reached[index];
    const TBookRecord& r = records[index];
    for (int i = 0; i < r.Count; ++i) {
      path.push_back(r.Continuations[i]);
      InitGameState();
      for (size_t k = 0; k < path.size(); ++k)
        ASSERT_TRUE(PlayBookMove(path[k])) << "record " << index << " (" << r.Name << ")";
      if (index == 0 && r.Continuations[i].Mark == BookRegular) regularAtRoot = true;
      walk(r.Continuations[i].Next);
      path.pop_back();
    }
  };
  walk(0);
  EXPECT_TRUE(regularAtRoot);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(reached[i], 1) << "record " << i;
}

}  // namespace
}  // namespace korvane::chess
