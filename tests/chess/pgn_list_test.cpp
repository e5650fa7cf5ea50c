// The PGN game list: indexing in blocks, progress, headers, handing a game over, bad files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/pgn_list.h"
#include "platform/vcl/forms.h"

using namespace korvane::chess;
namespace fs = std::filesystem;

namespace {

constexpr int kBlock = TPGN::BlockSize;

// Opens the protected handlers of the list to the tests.
class TestPGN : public TPGN {
 public:
  using TPGN::TPGN;
  using TPGN::DblClick;
  using TPGN::DrawItem;
  using TPGN::KeyPress;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A game with distinct tags and some movetext; `number` keeps games apart.
std::string MakeGame(int number) {
  std::string game = "[Event \"Event " + std::to_string(number) + "\"]\n";
  game += "[Site \"Site " + std::to_string(number) + "\"]\n";
  game += "[Date \"" + std::to_string(1900 + number % 100) + ".05.17\"]\n";
  game += "[White \"White " + std::to_string(number) + "\"]\n";
  game += "[Black \"Black " + std::to_string(number) + "\"]\n";
  game += "[Result \"1-0\"]\n\n";
  for (int move = 1; move <= 1 + number % 7; ++move)
    game += std::to_string(move) + ". e4 e5 ";
  game += "1-0\n\n";
  return game;
}

class PGNListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pgnlist_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Data(const std::string& name) {
    return (fs::path(KORVANE_TEST_DATA) / name).string();
  }
  // The text the list must hand over for the bytes [start, end) of a file.
  static std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  }

  fs::path dir_;
  TestPGN list_{nullptr};
};

TEST_F(PGNListTest, SampleFileListsItsGamesWithTheirHeaders) {
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_sample.pgn")));
  const std::string file = ReadFile(Data("pgnlist_sample.pgn"));
  // The "[Event " inside a comment does not start a line, and tag names are case-sensitive
  // when looking for a game start: the lower-case game belongs to the second one.
  ASSERT_EQ(list_.GameCount(), 2);
  ASSERT_EQ(list_.Items()->Count(), 2);
  EXPECT_FALSE(list_.Incomplete());
  EXPECT_EQ(list_.Games(0).StartPos, int64_t(file.find("[Event \"Casual")));
  EXPECT_EQ(list_.Games(0).EndPos, list_.Games(1).StartPos);
  EXPECT_EQ(list_.Games(1).EndPos, int64_t(file.size()));

  list_.ReadGameHeader(list_.EntryOfRow(0));
  EXPECT_EQ(list_.Header().White, "Anderssen, Adolf");
  EXPECT_EQ(list_.Header().Black, "Kieseritzky, Lionel");
  EXPECT_EQ(list_.Header().Event, "Casual Game");
  EXPECT_EQ(list_.Header().Site, "London ENG");
  EXPECT_EQ(list_.Header().Year, 1851);
  EXPECT_EQ(list_.Header().Result, "1-0");
  EXPECT_EQ(list_.Header().Moves, 23u);

  list_.ReadGameHeader(list_.EntryOfRow(1));
  EXPECT_EQ(list_.Header().Event, "");
  EXPECT_EQ(list_.Header().White, "");
  EXPECT_EQ(list_.Header().Black, "N.N.");
  EXPECT_EQ(list_.Header().Year, 2008);
  ASSERT_NE(list_.Header().OtherTags, nullptr);
  EXPECT_EQ(*list_.Header().OtherTags, std::vector<std::string>{"[Opening \"Sicilian\"]"});
}

// A game start split by a block border in every possible way is found once, at its place.
TEST_F(PGNListTest, GameStartStraddlingABlockBorderIsFound) {
  for (int before = 0; before <= 8; ++before) {  // bytes of "\n[Event " left in the first block
    SCOPED_TRACE("bytes before the border: " + std::to_string(before));
    const std::string first = MakeGame(1);
    // Ends with the line break in front of the next "[Event ".
    const int64_t lineBreak = kBlock - before;
    std::string text = first + std::string(size_t(lineBreak - int64_t(first.size())), 'x');
    text += "\n" + MakeGame(2);
    // A third game across the second border, and a tag that does not start a line across it.
    text += std::string(size_t(2 * kBlock - 3 - int64_t(text.size())), 'y') + "\n" + MakeGame(3);
    text += std::string(size_t(3 * kBlock - 2 - int64_t(text.size())), 'z') + "[Event \"no\"]\n";
    const fs::path path = Write("seam" + std::to_string(before) + ".pgn", text);

    TPGN list(nullptr);
    ASSERT_TRUE(list.OpenPGNFile(path.string()));
    ASSERT_EQ(list.GameCount(), 3);
    EXPECT_EQ(list.Games(0).StartPos, 0);
    EXPECT_EQ(list.Games(1).StartPos, lineBreak + 1);
    EXPECT_EQ(list.Games(2).StartPos, 2 * kBlock - 2);
    EXPECT_EQ(list.Games(2).EndPos, int64_t(text.size()));
    list.ReadGameHeader(list.EntryOfRow(1));
    EXPECT_EQ(list.Header().White, "White 2");
    list.ReadGameHeader(list.EntryOfRow(2));
    EXPECT_EQ(list.Header().White, "White 3");
  }
}

TEST_F(PGNListTest, LineBreaksAndTheFirstGameStart) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int64_t> starts;
  };
  const std::vector<Case> cases = {
      // The first game may start anywhere in a line; later ones must start a line.
      {"first game inside a line", "junk [Event \"a\"]\n1. e4 * [Event \"b\"]\n", {5}},
      {"CR LF line breaks", "[Event \"a\"]\r\n\r\n1. e4 *\r\n\r\n[Event \"b\"]\r\n*\r\n", {0, 26}},
      {"CR line breaks", "[Event \"a\"]\r*\r[Event \"b\"]\r*\r", {0, 14}},
      {"no game at all", "\n\n\n", {}},
      {"the tag alone", "[Event ", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPGN list(nullptr);
    ASSERT_TRUE(list.OpenPGNFile(Write("case.pgn", c.text).string()));
    ASSERT_EQ(list.GameCount(), int(c.starts.size()));
    for (size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(list.Games(int(i)).StartPos, c.starts[i]);
    if (!c.starts.empty()) {
      EXPECT_EQ(list.Games(list.GameCount() - 1).EndPos, int64_t(c.text.size()));
    }
  }
}

TEST_F(PGNListTest, ManyGamesAreAllListedWithTheRightHeaders) {
  std::string text;
  std::vector<int64_t> starts;
  const int games = 3000;
  for (int i = 0; i < games; ++i) {
    starts.push_back(int64_t(text.size()));
    text += MakeGame(i);
  }
  ASSERT_GT(text.size(), size_t(10 * kBlock));
  ASSERT_TRUE(list_.OpenPGNFile(Write("many.pgn", text).string()));
  ASSERT_EQ(list_.GameCount(), games);
  ASSERT_EQ(list_.Items()->Count(), games);
  for (int row = 0; row < games; ++row) {
    const int entry = list_.EntryOfRow(row);
    ASSERT_EQ(entry, row);
    ASSERT_EQ(list_.Games(entry).Ordinal, row);
    ASSERT_EQ(list_.Games(entry).StartPos, starts[size_t(row)]);
    list_.ReadGameHeader(entry);
    ASSERT_EQ(list_.Header().White, "White " + std::to_string(row));
    ASSERT_EQ(list_.Header().Black, "Black " + std::to_string(row));
    ASSERT_EQ(list_.Header().Site, "Site " + std::to_string(row));
    ASSERT_EQ(list_.Header().Year, 1900 + row % 100);
  }
}

TEST_F(PGNListTest, ProgressEndsAtHundredPercentAndNeverAbove) {
  struct Case {
    const char* name;
    int minimumBytes;
    std::vector<int> expected;  // the reports before the closing 0
  };
  const std::vector<Case> cases = {
      {"40 000 bytes, three blocks", 40000, {33, 66, 100}},
      {"many blocks", 20 * kBlock, {}},
      {"exactly two blocks", 2 * kBlock, {50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 0; int(text.size()) < c.minimumBytes; ++i) text += MakeGame(i);
    text.resize(size_t(c.minimumBytes), '\n');  // cuts the last game: the list does not care
    std::vector<int> reports;
    TPGN list(nullptr);
    list.OnPGNTrace = [&](korvane::vcl::TObject*, int32_t percent, TCancelMode&) {
      reports.push_back(percent);
    };
    ASSERT_TRUE(list.OpenPGNFile(Write("progress.pgn", text).string()));
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), 0);  // the closing report
    reports.pop_back();
    EXPECT_EQ(reports.back(), 100);
    for (size_t i = 0; i < reports.size(); ++i) {
      EXPECT_LE(reports[i], 100);
      if (i > 0) {
        EXPECT_GT(reports[i], reports[i - 1]);
      }
    }
    if (!c.expected.empty()) {
      EXPECT_EQ(reports, c.expected);
    }
  }
}

TEST_F(PGNListTest, ProgressWaitsForFiftyGames) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += MakeGame(i) + std::string(1000, '\n');
  std::vector<int> reports;
  list_.OnPGNTrace = [&](korvane::vcl::TObject*, int32_t percent, TCancelMode&) {
    reports.push_back(percent);
  };
  ASSERT_TRUE(list_.OpenPGNFile(Write("fifty.pgn", text).string()));
  EXPECT_EQ(list_.GameCount(), 50);
  EXPECT_EQ(reports, std::vector<int>{0});  // only the closing report
}

TEST_F(PGNListTest, CancelKeepsTheGamesFoundAndReopeningIndexesAgain) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += MakeGame(i);
  const fs::path path = Write("cancel.pgn", text);
  int traces = 0;
  list_.OnPGNTrace = [&](korvane::vcl::TObject*, int32_t, TCancelMode& mode) {
    if (traces++ == 0) mode = cmCancel;
  };
  ASSERT_TRUE(list_.OpenPGNFile(path.string()));
  EXPECT_TRUE(list_.Incomplete());
  const int found = list_.GameCount();
  EXPECT_GT(found, 50);
  EXPECT_LT(found, 2000);
  EXPECT_EQ(list_.Items()->Count(), found);

  ASSERT_TRUE(list_.OpenPGNFile(path.string()));  // same name: indexed anew, to the end
  EXPECT_FALSE(list_.Incomplete());
  EXPECT_EQ(list_.GameCount(), 2000);
}

// The closing report comes however the indexing ends, after the hourglass is gone.
TEST_F(PGNListTest, IndexingEndsTheSameWayWhateverStopsIt) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += MakeGame(i);
  const fs::path path = Write("ends.pgn", text);
  std::vector<std::pair<int, korvane::vcl::TCursor>> reports;
  std::function<void(TCancelMode&)> onReport = [](TCancelMode& mode) { mode = cmCancel; };
  list_.OnPGNTrace = [&](korvane::vcl::TObject*, int32_t percent, TCancelMode& mode) {
    reports.emplace_back(percent, korvane::vcl::Screen->Cursor());
    if (percent != 0) onReport(mode);
  };
  ASSERT_EQ(korvane::vcl::Screen->Cursor(), korvane::vcl::crDefault);
  ASSERT_TRUE(list_.OpenPGNFile(path.string()));  // cancelled at the first report
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].second, korvane::vcl::crHourGlass);
  EXPECT_EQ(reports[1], std::make_pair(0, korvane::vcl::crDefault));
  const int found = list_.GameCount();
  ASSERT_TRUE(list_.Incomplete());

  // The cancelled file is gone when it is opened again: the list keeps what it found.
  fs::remove(path);
  reports.clear();
  EXPECT_FALSE(list_.OpenPGNFile(path.string()));
  EXPECT_EQ(reports, (std::vector<std::pair<int, korvane::vcl::TCursor>>{{0, korvane::vcl::crDefault}}));
  EXPECT_EQ(list_.GameCount(), found);
  EXPECT_EQ(list_.Items()->Count(), found);
  EXPECT_TRUE(list_.FileOpen());
  EXPECT_FALSE(list_.Indexing());
  list_.ReadGameHeader(0);
  EXPECT_EQ(list_.Header().White, "White 0");

  // The host closes the list's file while it is told the progress: indexing stops there.
  const fs::path other = Write("closed.pgn", text);
  onReport = [&](TCancelMode&) { list_.CloseFile(); };
  reports.clear();
  EXPECT_FALSE(list_.OpenPGNFile(other.string()));
  EXPECT_EQ(reports.back().first, 0);
  EXPECT_FALSE(list_.FileOpen());
  EXPECT_TRUE(list_.Incomplete());
  EXPECT_GT(list_.GameCount(), 50);
  EXPECT_LT(list_.GameCount(), 2000);
  EXPECT_EQ(korvane::vcl::Screen->Cursor(), korvane::vcl::crDefault);
}

// Names that differ only in case are two files here.
TEST_F(PGNListTest, NamesDifferingInCaseAreDifferentFiles) {
  const fs::path upper = Write("Games.pgn", MakeGame(1));
  const fs::path lower = Write("games.pgn", MakeGame(2) + MakeGame(3));
  ASSERT_TRUE(list_.OpenPGNFile(upper.string()));
  ASSERT_EQ(list_.GameCount(), 1);
  ASSERT_TRUE(list_.OpenPGNFile(lower.string()));
  EXPECT_EQ(list_.FileName(), lower.string());
  ASSERT_EQ(list_.GameCount(), 2);
  list_.ReadGameHeader(0);
  EXPECT_EQ(list_.Header().White, "White 2");
}

// Enter and a double-click reach the list through the window system like any other input.
TEST_F(PGNListTest, EnterAndDoubleClickFromTheWindowSystemHandTheGameOver) {
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_sample.pgn")));
  std::vector<int> handed;
  list_.OnPGNDblClick = [&](korvane::vcl::TObject*, const std::string&, int32_t id) {
    handed.push_back(id);
  };
  list_.SetBounds(0, 0, 200, 100);
  auto* widget = static_cast<QListWidget*>(list_.Widget());
  list_.SetItemIndex(1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(widget, &enter);
  EXPECT_EQ(handed, std::vector<int>{1});

  const QPoint inRow0 = widget->visualItemRect(widget->item(0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, inRow0, widget->viewport()->mapToGlobal(inRow0),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inRow0, widget->viewport()->mapToGlobal(inRow0),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, inRow0, widget->viewport()->mapToGlobal(inRow0),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget->viewport(), &press);
  QApplication::sendEvent(widget->viewport(), &release);
  QApplication::sendEvent(widget->viewport(), &dbl);
  QApplication::sendEvent(widget->viewport(), &release);
  EXPECT_EQ(list_.ItemIndex(), 0);
  EXPECT_EQ(handed, (std::vector<int>{1, 0}));
}

TEST_F(PGNListTest, SameNameTwiceDoesNothingAndAnEmptyNameClears) {
  const fs::path path = Write("twice.pgn", MakeGame(1) + MakeGame(2));
  ASSERT_TRUE(list_.OpenPGNFile(path.string()));
  ASSERT_EQ(list_.GameCount(), 2);
  std::ofstream(path, std::ios::binary | std::ios::app) << MakeGame(3);
  ASSERT_TRUE(list_.OpenPGNFile(path.string()));
  EXPECT_EQ(list_.GameCount(), 2);

  ASSERT_TRUE(list_.OpenPGNFile(""));
  EXPECT_EQ(list_.GameCount(), 0);
  EXPECT_EQ(list_.Items()->Count(), 0);
  EXPECT_EQ(list_.FileName(), "");
  EXPECT_FALSE(list_.FileOpen());
}

TEST_F(PGNListTest, NotPGNIsIgnoredAndTheListKeepsItsFile) {
  // A fresh list stays empty.
  EXPECT_FALSE(list_.OpenPGNFile(Data("pgnlist_not_pgn.txt")));
  EXPECT_EQ(list_.FileName(), "");
  EXPECT_EQ(list_.Items()->Count(), 0);

  const std::string sample = Data("pgnlist_sample.pgn");
  ASSERT_TRUE(list_.OpenPGNFile(sample));
  for (const std::string& bad : {Data("pgnlist_not_pgn.txt"), dir_.string()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(list_.OpenPGNFile(bad));
    EXPECT_EQ(list_.FileName(), sample);
    EXPECT_EQ(list_.GameCount(), 2);
    EXPECT_EQ(list_.Items()->Count(), 2);
    list_.ReadGameHeader(0);
    EXPECT_EQ(list_.Header().White, "Anderssen, Adolf");
  }
}

TEST_F(PGNListTest, MissingFileIsCreatedOnlyWhenTheHostAgrees) {
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_sample.pgn")));
  const fs::path path = dir_ / "new.pgn";
  std::vector<std::string> asked;
  bool answer = false;
  list_.BeforeCreatePGNFile = [&](korvane::vcl::TObject*, const std::string& name, bool& create) {
    asked.push_back(name);
    create = answer;
  };
  EXPECT_FALSE(list_.OpenPGNFile(path.string()));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(list_.GameCount(), 2);
  EXPECT_EQ(list_.FileName(), Data("pgnlist_sample.pgn"));

  answer = true;
  EXPECT_TRUE(list_.OpenPGNFile(path.string()));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(list_.FileName(), path.string());
  EXPECT_EQ(list_.GameCount(), 0);
  EXPECT_EQ(list_.Items()->Count(), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{path.string(), path.string()}));

  // A folder that does not exist: the host agrees, the creation fails, nothing changes.
  EXPECT_FALSE(list_.OpenPGNFile((dir_ / "no" / "such.pgn").string()));
  EXPECT_EQ(list_.FileName(), path.string());
}

TEST_F(PGNListTest, HandingOverGivesExactlyTheGameText) {
  std::string text = "\n\n";
  std::vector<std::string> games;
  for (int i = 0; i < 5; ++i) {
    games.push_back(MakeGame(i));
    text += games.back();
  }
  ASSERT_TRUE(list_.OpenPGNFile(Write("hand.pgn", text).string()));
  std::vector<std::pair<std::string, int>> handed;
  list_.OnPGNDblClick = [&](korvane::vcl::TObject* sender, const std::string& game, int32_t id) {
    EXPECT_EQ(sender, &list_);
    handed.emplace_back(game, id);
  };
  list_.SetItemIndex(3);
  list_.DblClick();
  char enter = '\r';
  list_.SetItemIndex(0);
  list_.KeyPress(enter);
  char other = 'a';
  list_.KeyPress(other);
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].first, Trimmed(games[3]));
  EXPECT_EQ(handed[0].second, 3);
  EXPECT_EQ(handed[1].first, Trimmed(games[0]));
  EXPECT_EQ(handed[1].second, 0);

  int32_t ordinal = 99;
  std::string game;
  list_.GetGame(4, ordinal, game);
  EXPECT_EQ(game, Trimmed(games[4]));
  EXPECT_EQ(ordinal, 4);
  for (int bad : {-1, 5}) {
    list_.GetGame(bad, ordinal, game);
    EXPECT_EQ(game, "");
    EXPECT_EQ(ordinal, -1);
  }
  // No row chosen: nothing is handed over.
  list_.SetItemIndex(-1);
  list_.DblClick();
  EXPECT_EQ(handed.size(), 2u);
}

TEST_F(PGNListTest, FileTruncatedInsideAGame) {
  const std::string file = ReadFile(Data("pgnlist_truncated.pgn"));
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_truncated.pgn")));
  ASSERT_EQ(list_.GameCount(), 2);
  // The cut game is listed with what there is of it; reading its moves is the move list's job.
  list_.ReadGameHeader(1);
  EXPECT_EQ(list_.Header().Event, "Cut");
  EXPECT_EQ(list_.Header().White, "W2");
  EXPECT_EQ(list_.Header().Black, "B");
  int32_t ordinal = -1;
  std::string game;
  list_.GetGame(1, ordinal, game);
  EXPECT_EQ(game, file.substr(file.find("[Event \"Cut")));
  EXPECT_EQ(ordinal, 1);
}

TEST_F(PGNListTest, GameLostAfterIndexingShowsErrorAndIsNotHandedOver) {
  const std::string first = MakeGame(1), second = MakeGame(2);
  const fs::path path = Write("shrinks.pgn", first + second);
  ASSERT_TRUE(list_.OpenPGNFile(path.string()));
  ASSERT_EQ(list_.GameCount(), 2);
  fs::resize_file(path, first.size() + 10);  // the file changes behind the list's back

  list_.ReadGameHeader(1);
  EXPECT_EQ(list_.Header().White, "Error");
  EXPECT_EQ(list_.Header().Black, "...");
  int handed = 0;
  list_.OnPGNDblClick = [&](korvane::vcl::TObject*, const std::string&, int32_t) { ++handed; };
  list_.SetItemIndex(1);
  list_.DblClick();
  EXPECT_EQ(handed, 0);
  int32_t ordinal = 7;
  std::string game;
  list_.GetGame(1, ordinal, game);
  EXPECT_EQ(ordinal, -1);
  EXPECT_EQ(game, "");

  list_.ReadGameHeader(0);  // the game before the cut is whole
  EXPECT_EQ(list_.Header().White, "White 1");
  list_.SetItemIndex(0);
  list_.DblClick();
  EXPECT_EQ(handed, 1);
}

TEST_F(PGNListTest, HeaderReading) {
  // Tag sections longer than a first read, a NUL inside a game, a game without tags.
  std::string longTags = "[Event \"Long\"]\n";
  for (int i = 0; i < 300; ++i) longTags += "[Extra" + std::to_string(i) + " \"" + std::string(40, 'v') + "\"]\n";
  longTags += "[White \"Late White\"]\n\n1. e4 *\n\n";
  const char nulGame[] = "[Event \"Nul\"]\n[White \"Before\"]\n\0[Black \"After\"]\n\n";
  const std::string withNul(nulGame, sizeof(nulGame) - 1);
  const std::string text = longTags + withNul + "[Event \"Tagless\"] 1. e4 *\n";
  ASSERT_TRUE(list_.OpenPGNFile(Write("headers.pgn", text).string()));
  ASSERT_EQ(list_.GameCount(), 3);

  list_.ReadGameHeader(0);
  EXPECT_EQ(list_.Header().White, "Late White");
  EXPECT_EQ(list_.Header().OtherTags->size(), 300u);

  list_.ReadGameHeader(1);
  EXPECT_EQ(list_.Header().White, "Before");
  EXPECT_EQ(list_.Header().Black, "N.N.");
  EXPECT_EQ(list_.ReadGameText(1), "[Event \"Nul\"]\n[White \"Before\"]");

  list_.ReadGameHeader(2);
  EXPECT_EQ(list_.Header().Event, "Tagless");
}

// A result token ends a game: movetext after it is a game of its own with empty tags, also in a
// file of tagless games only. A result inside a comment, a tag value or an escaped line ends
// nothing, and tags after a result stay with the game before (a start needs "[Event ").
TEST_F(PGNListTest, MovetextAfterAResultIsAGameOfItsOwn) {
  const std::string tagged = "[Event \"A\"]\n[Result \"1-0\"]\n\n1. e4 {not the end: 1-0} e5 1-0\n\n";
  const std::string tagless = "1. d4 d5 2. c4 *\n\n";
  const std::string escaped = "1. c4 ; 1/2-1/2 in a comment\n% 0-1 in an escaped line\ne5 1/2-1/2 { a note after it }\n\n";
  const std::string last = "[Event \"C\"]\n\n1. Nf3 0-1\n";
  struct Case {
    const char* name;
    std::vector<std::string> games;
  };
  for (const Case& c : {Case{"mixed", {tagged, tagless, escaped, last}}, Case{"tagless only", {tagless}},
                        Case{"tagless first", {tagless, tagged}}}) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const std::string& g : c.games) text += g;
    list_.OpenPGNFile("");
    ASSERT_TRUE(list_.OpenPGNFile(Write(std::string(c.name) + ".pgn", text).string()));
    ASSERT_EQ(list_.GameCount(), int(c.games.size()));
    size_t at = 0;
    for (size_t i = 0; i < c.games.size(); ++i) {
      EXPECT_EQ(list_.Games(int32_t(i)).StartPos, int64_t(at)) << "game " << i;
      EXPECT_EQ(list_.ReadGameText(int32_t(i)), Trimmed(c.games[i])) << "game " << i;
      at += c.games[i].size();
      if (c.games[i] != tagless) continue;
      list_.ReadGameHeader(int32_t(i));
      EXPECT_EQ(list_.Header().Event, "") << "game " << i;
      EXPECT_EQ(list_.Header().White, "N.N.") << "game " << i;
    }
  }
  // Every block border inside the tagless game still finds it once.
  std::string padded = "[Event \"A\"]\n\n1. e4 " + std::string(size_t(kBlock) - 40, ' ') + "1-0\n";
  for (int shift = 0; shift < 12; ++shift) {
    const std::string file = std::string(size_t(shift), ' ') + padded + "1. d4 *\n";
    list_.OpenPGNFile("");
    ASSERT_TRUE(list_.OpenPGNFile(Write("border.pgn", file).string()));
    ASSERT_EQ(list_.GameCount(), 2) << shift;
    EXPECT_EQ(list_.ReadGameText(1), "1. d4 *") << shift;
  }
}

// The list reads a tag value as the game reader does: an escaped quote or backslash is part of
// the value, not its end.
TEST_F(PGNListTest, EscapedQuotesInTagValuesAreReadWhole) {
  const std::string text =
      "[Event \"Club \\\"B\\\"\"]\n[White \"O\\\"Neil, J.\"]\n[Black \"C:\\\\x\"]\n\n1. e4 *\n";
  ASSERT_TRUE(list_.OpenPGNFile(Write("escaped.pgn", text).string()));
  ASSERT_EQ(list_.GameCount(), 1);
  list_.ReadGameHeader(0);
  EXPECT_EQ(list_.Header().White, "O\"Neil, J.");
  EXPECT_EQ(list_.Header().Black, "C:\\x");
  EXPECT_EQ(list_.Header().Event, "Club \"B\"");
}

TEST_F(PGNListTest, DrawingHandsTheRowsHeaderToTheHost) {
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_sample.pgn")));
  std::vector<std::string> drawn;
  list_.OnPGNDrawItem = [&](korvane::vcl::TWinControl* control, int32_t index, korvane::vcl::TRect,
                            const TEventData& header, int32_t gameIndex) {
    EXPECT_EQ(control, &list_);
    if (gameIndex != -1) {
      EXPECT_EQ(index, gameIndex);
    }
    drawn.push_back(header.White + " - " + header.Black);
  };
  list_.DrawItem(1, korvane::vcl::Rect(0, 16, 100, 32), {});
  list_.DrawItem(0, korvane::vcl::Rect(0, 0, 100, 16), {});
  list_.DrawItem(7, korvane::vcl::Rect(0, 0, 100, 16), {});  // no such row
  EXPECT_EQ(drawn, (std::vector<std::string>{" - N.N.", "Anderssen, Adolf - Kieseritzky, Lionel",
                                             "Error - ..."}));
}

TEST_F(PGNListTest, FilterIsSetAsideWhileIndexingAndAskedForOtherRows) {
  int asked = 0;
  list_.OnFilterRequest = [&](korvane::vcl::TObject*, const TEventData& header, bool& show) {
    ++asked;
    show = header.White != "Anderssen, Adolf";
  };
  ASSERT_TRUE(list_.OpenPGNFile(Data("pgnlist_sample.pgn")));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(list_.Items()->Count(), 2);
  ASSERT_TRUE(list_.OnFilterRequest);  // given back afterwards

  list_.AddGameRow(0, 0);  // refused by the filter
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(list_.Items()->Count(), 2);
  list_.AddGameRow(0, 1);  // accepted: inserted, the later rows' entries raised by one
  EXPECT_EQ(list_.Items()->Count(), 3);
  EXPECT_EQ(list_.EntryOfRow(0), 1);
  EXPECT_EQ(list_.EntryOfRow(1), 1);
  EXPECT_EQ(list_.EntryOfRow(2), 2);
}

}  // namespace
