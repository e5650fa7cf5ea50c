// The move list's record: adding moves, SAN flags, check marks, repetition and fifty-move
// events, navigation through variations, and the game text shown in the panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "platform/vcl/dialogs.h"
#include "tests/chess/squares.h"

using namespace korvane::chess;

namespace {


// A TNotation whose variation chooser answers from a queue (0 when empty).
class TestNotation : public TNotation {
 public:
  TestNotation() : TNotation(nullptr) {}
  std::vector<int> answers;

 protected:
  void ShowChooser(bool) override {
    ChooserResult = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
  }
};

// The record of a move played from the current position of the list, as the game builds it.
TZug Play(TNotation& n, const char* from, const char* to, int8_t promotion = 0) {
  TZug z;
  z.CastlingRights = n.CurZug.CastlingRights;
  z.SideToMove = static_cast<int8_t>(-n.CurZug.SideToMove);
  z.From = static_cast<uint8_t>(SquareNamed(from));
  z.To = static_cast<uint8_t>(SquareNamed(to));
  z.Captured = static_cast<int8_t>(std::abs(n.CurPos[SquareNamed(to)]));
  z.Promotion = promotion;
  return z;
}

void Add(TNotation& n, const char* from, const char* to) { n.AddMove(Play(n, from, to)); }

TSchachbrett BoardWith(std::initializer_list<std::pair<const char*, int>> pieces) {
  TSchachbrett b = EmptyBoard;
  for (const auto& [sq, piece] : pieces) b[SquareNamed(sq)] = piece;
  return b;
}

// Text of the main line without the result block.
std::string Moves(const TNotation& n) {
  const std::string& t = n.GameText;
  return t.substr(0, t.find_last_not_of(" *", t.size()) + 1);
}

TEST(NotationRecord, NewGameIsTheStartPosition) {
  TestNotation n;
  EXPECT_EQ(n.CurPos, InitialBoard);
  EXPECT_EQ(n.Partie.Zug.CastlingRights, 30);
  EXPECT_EQ(n.Partie.Header.Result, "*");
  EXPECT_EQ(n.Root, nullptr);
  EXPECT_FALSE(n.GameChanged);
  TZug z;
  EXPECT_FALSE(n.GetCurrentMove(z));
}

TEST(NotationRecord, AddingAfterSteppingBackReplacesTheRest) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 (1... c5 {Sicilian}) 2. Nf3 Nc6 3. Bb5 *"), 0);
  n.GoToEnd();
  n.MoveBack();
  n.MoveBack();
  n.MoveBack();  // after 1...e5
  Add(n, "d2", "d4");
  EXPECT_EQ(Moves(n), "1.e4 e5 [1...c5 {Sicilian}] 2.d4");
  n.MoveBack();
  n.MoveBack();
  n.MoveBack();  // start
  Add(n, "c2", "c4");
  EXPECT_EQ(Moves(n), "1.c4");
  EXPECT_EQ(n.Root->First->Next, nullptr);
  EXPECT_EQ(n.Root->First->Variations, nullptr);
  EXPECT_TRUE(n.GameChanged);
}

// A list that goes on carries no result: neither one read with the game (played on from a move
// shown or from its end) nor one declared here before a take-back.
TEST(NotationRecord, AMoveAddedTakesTheResultBack) {
  struct Case {
    const char* name;
    int back;  // moves stepped back from the end before the move added
    const char* from;
    const char* to;
    const char* moves;
  };
  const Case cases[] = {{"from a move shown", 3, "g1", "f3", "1.e4 e5 2.Nf3"},
                        {"at the end", 0, "g8", "f6", "1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestNotation n;
    n.SetEnglish(true);
    ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 1-0"), 0);
    ASSERT_EQ(n.Partie.Header.Result, "1-0");
    n.GoToEnd();
    for (int i = 0; i < c.back; ++i) n.MoveBack();
    Add(n, c.from, c.to);
    EXPECT_EQ(n.Partie.Header.Result, "*");
    EXPECT_EQ(Moves(n), c.moves);
    EXPECT_EQ(n.GameText.find("1-0"), std::string::npos) << n.GameText;
  }
  TestNotation n;
  Add(n, "e2", "e4");
  n.SetResult("0-1", false);
  n.MoveBack();
  Add(n, "d2", "d4");
  EXPECT_EQ(n.Partie.Header.Result, "*");
}

struct FlagCase {
  const char* name;
  std::vector<std::pair<const char*, int>> extra;  // pieces besides the kings
  const char* from;
  const char* to;
  uint8_t flags;
  const char* san;
};

class SanFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SanFlags, DisambiguationFlagsAndText) {
  const FlagCase& c = GetParam();
  TestNotation n;
  n.SetEnglish(true);
  TSchachbrett b = BoardWith({{"h6", King}, {"h8", -King}});
  for (const auto& [sq, piece] : c.extra) b[SquareNamed(sq)] = piece;
  n.SetStartPosition(b, InitialZug(), 1);
  Add(n, c.from, c.to);
  EXPECT_EQ(n.CurNode->Zug.NotationFlags & (FlagFromFile | FlagFromRank), c.flags);
  EXPECT_EQ(Moves(n), std::string("1.") + c.san);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SanFlags,
    ::testing::Values(
        FlagCase{"RooksOnOneRank", {{"a1", Rook}, {"h1", Rook}}, "a1", "d1", FlagFromFile, "Rad1"},
        FlagCase{"RooksOnOneFile", {{"a1", Rook}, {"a5", Rook}}, "a1", "a3", FlagFromRank, "R1a3"},
        FlagCase{"KnightsOnOneFile", {{"b3", Knight}, {"b5", Knight}}, "b3", "d4", FlagFromRank,
                 "N3d4"},
        FlagCase{"KnightsApart", {{"b5", Knight}, {"f3", Knight}}, "b5", "d4", FlagFromFile,
                 "Nbd4"},
        FlagCase{"ThreeKnights", {{"b3", Knight}, {"b5", Knight}, {"f3", Knight}}, "b3", "d4",
                 FlagFromFile | FlagFromRank, "Nb3d4"},
        // The knight on f3 is pinned by the bishop on d5 against the king on g2: still named.
        FlagCase{"PinnedSecondKnight",
                 {{"b5", Knight}, {"f3", Knight}, {"d5", -Bishop}, {"g2", King}, {"h6", 0}},
                 "b5", "d4", FlagFromFile, "Nbd4"},
        FlagCase{"SingleQueen", {{"d1", Queen}}, "d1", "d8", 0, "Qd8+"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotationRecord, CheckFlagIncludesDiscoveredCheck) {
  TestNotation n;
  n.SetEnglish(true);
  // Rook e1 behind the bishop e4 against the king e8: the bishop's move uncovers the check.
  n.SetStartPosition(BoardWith({{"a1", King}, {"e8", -King}, {"e1", Rook}, {"e4", Bishop}}),
                     InitialZug(), 1);
  Add(n, "e4", "b7");
  EXPECT_TRUE(n.CurNode->Zug.NotationFlags & FlagCheck);
  EXPECT_EQ(Moves(n), "1.Bb7+");
  // A side without a king gets no check mark.
  TestNotation m;
  m.SetStartPosition(BoardWith({{"a1", King}, {"e1", Rook}}), InitialZug(), 1);
  Add(m, "e1", "e7");
  EXPECT_FALSE(m.CurNode->Zug.NotationFlags & FlagCheck);
}

TEST(NotationRecord, ThreefoldRepetitionOnTheRightPly) {
  TestNotation n;
  std::vector<int> fired;
  int ply = 0;
  n.On3Repetition = [&](korvane::vcl::TObject*) { fired.push_back(ply); };
  const char* shuffle[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (ply = 1; ply <= 10; ++ply) {
    const auto& m = shuffle[(ply - 1) % 4];
    Add(n, m[0], m[1]);
  }
  // The start counts once through the comparison with the start position; plies 9 and 10
  // reach positions seen twice before.
  EXPECT_EQ(fired, (std::vector<int>{8, 9, 10}));
}

TEST(NotationRecord, RepetitionNeedsTheSameStateBytes) {
  TestNotation n;
  int fired = 0;
  n.On3Repetition = [&](korvane::vcl::TObject*) { ++fired; };
  const char* shuffle[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (int ply = 1; ply <= 8; ++ply) {
    TZug z = Play(n, shuffle[(ply - 1) % 4][0], shuffle[(ply - 1) % 4][1]);
    if (ply > 4) z.CastlingRights = 28;  // White lost the long castling meanwhile
    n.AddMove(z);
  }
  EXPECT_EQ(fired, 0);
}

TEST(NotationRecord, FiftyMoveEventOnTheHundredthQuietPly) {
  TestNotation n;
  std::vector<int> fired;
  int ply = 0;
  n.On50MovesRule = [&](korvane::vcl::TObject*) { fired.push_back(ply); };
  n.On3Repetition = [&](korvane::vcl::TObject*) { FAIL() << "no position repeats"; };
  // Rooks touring seven and eight squares: no position repeats for 112 plies.
  TZug start = InitialZug();
  start.CastlingRights = 0;
  n.SetStartPosition(
      BoardWith({{"h1", King}, {"h8", -King}, {"a2", Rook}, {"a7", -Rook}, {"d3", Pawn}}), start, 1);
  const char* files = "abcdefgh";
  int w = 0, b = 0;
  auto whiteRook = [&] {
    const std::string from = {files[w], '2'};
    w = (w + 1) % 7;
    const std::string to = {files[w], '2'};
    Add(n, from.c_str(), to.c_str());
  };
  auto blackRook = [&] {
    const std::string from = {files[b], '7'};
    b = (b + 1) % 8;
    const std::string to = {files[b], '7'};
    Add(n, from.c_str(), to.c_str());
  };
  ply = 1;
  Add(n, "d3", "d4");  // a pawn move: the count starts after it
  for (ply = 2; ply <= 103; ++ply) (ply % 2 == 0) ? blackRook() : whiteRook();
  EXPECT_EQ(fired, (std::vector<int>{101, 102, 103}));
}

TEST(NotationNavigation, VariationsAndEnds) {
  TestNotation n;
  n.SetEnglish(true);
  std::vector<bool> nextMoves;
  n.OnMoveChange = [&](korvane::vcl::TObject*, const TZug&, const TSchachbrett&, bool next) {
    nextMoves.push_back(next);
  };
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6 3. Bb5 *"), 0);
  EXPECT_EQ(n.CurNode, nullptr);
  nextMoves.clear();

  // Forward into the variation: the chooser picks the first alternative to e5.
  n.answers = {1};
  n.MoveForward();  // e4
  n.MoveForward();  // c5
  ASSERT_NE(n.CurNode, nullptr);
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("c5"));
  EXPECT_EQ(n.CurPos[SquareNamed("c5")], -Pawn);
  EXPECT_EQ(n.CurPos[SquareNamed("e5")], 0);

  // Back from the variation's first move: the position before the move it replaces.
  n.MoveBack();
  EXPECT_EQ(n.CurNode, n.Root->First);
  EXPECT_EQ(n.CurPos[SquareNamed("c5")], 0);
  EXPECT_EQ(n.CurPos[SquareNamed("c7")], -Pawn);

  // Through the variation to its end, then forward again: on with the main line's 2.Nf3.
  n.answers = {1};
  n.MoveForward();
  n.MoveForward();
  n.MoveForward();  // d6, the variation's last move
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("d6"));
  nextMoves.clear();
  n.MoveForward();
  ASSERT_NE(n.CurNode, nullptr);
  EXPECT_EQ(n.CurNode, n.Root->First->Next->Next);  // 2.Nf3 of the main line
  EXPECT_EQ(n.CurPos[SquareNamed("e5")], -Pawn);
  EXPECT_EQ(n.CurPos[SquareNamed("f3")], Knight);
  EXPECT_EQ(n.CurPos[SquareNamed("c7")], -Pawn);
  EXPECT_EQ(nextMoves, std::vector<bool>{false});

  // A cancelled chooser changes nothing and fires nothing.
  n.GoToStart();
  n.MoveForward();
  nextMoves.clear();
  n.answers = {-1};
  TBaum* before = n.CurNode;
  n.MoveForward();
  EXPECT_EQ(n.CurNode, before);
  EXPECT_TRUE(nextMoves.empty());

  // End jumps to the end of the main line from inside a variation.
  n.answers = {1};
  n.MoveForward();
  n.GoToEnd();
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("b5"));
  EXPECT_EQ(n.CurPos[SquareNamed("b5")], Bishop);
  EXPECT_EQ(n.CurZug.SideToMove, Black);

  // PgUp: to the position before the nearest earlier move with alternatives.
  n.PrevBranch();
  EXPECT_EQ(n.CurNode, n.Root->First);
  n.PrevBranch();
  EXPECT_EQ(n.CurNode, nullptr);
  EXPECT_EQ(n.CurPos, InitialBoard);
  // PgDn: to just before the next move with alternatives, then to the end of the line.
  n.NextBranch();
  EXPECT_EQ(n.CurNode, n.Root->First);
  n.NextBranch();
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("b5"));
}

TEST(NotationNavigation, EmptyGameAndEndsDoNothing) {
  TestNotation n;
  int events = 0;
  n.OnMoveChange = [&](korvane::vcl::TObject*, const TZug&, const TSchachbrett&, bool) {
    ++events;
  };
  n.MoveBack();
  n.MoveForward();
  n.PrevBranch();
  n.NextBranch();
  n.GoToStart();
  n.GoToEnd();
  EXPECT_EQ(events, 0);
  Add(n, "e2", "e4");
  n.MoveForward();  // at the end of the whole text: nothing
  EXPECT_EQ(events, 0);
}

TEST(NotationNavigation, ClickPositionsSelectMoves) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3) 2... d6) 2. Nf3 *"), 0);
  const std::string& t = n.GameText;
  ASSERT_EQ(Moves(n), "1.e4 e5 [1...c5 2.Nf3 (2.c3) 2...d6] 2.Nf3");
  auto select = [&](const std::string& token) {
    return n.SelectAtTextPos(static_cast<int32_t>(t.find(token)) + 1);
  };
  ASSERT_TRUE(select("c3"));
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("c3"));
  EXPECT_EQ(n.CurPos[SquareNamed("c5")], -Pawn);
  ASSERT_TRUE(select("d6"));
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("d6"));
  EXPECT_EQ(n.CurPos[SquareNamed("f3")], Knight);
  ASSERT_TRUE(n.SelectAtTextPos(static_cast<int32_t>(t.rfind("2.Nf3")) + 1));
  EXPECT_EQ(n.CurNode, n.Root->First->Next->Next);
  EXPECT_FALSE(n.SelectAtTextPos(static_cast<int32_t>(t.size())));

  // Every alternative of e4 skipped, then into the alternative of e5.
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 (1. d4) (1. c4) e5 (1... c5) 2. Nf3 *"), 0);
  ASSERT_EQ(Moves(n), "1.e4 [1.d4] [1.c4] 1...e5 [1...c5] 2.Nf3");
  ASSERT_TRUE(select("c5"));
  EXPECT_EQ(n.CurNode->Zug.To, SquareNamed("c5"));
  EXPECT_EQ(n.CurPos[SquareNamed("e4")], Pawn);
  EXPECT_EQ(n.CurPos[SquareNamed("c4")], 0);
}

// ---- Game text ----------------------------------------------------------------------------

TEST(GameText, VariationLinesAndFonts) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 (1... c5) 2. Nf3 *"), 0);
  EXPECT_EQ(n.GameText, "1.e4 e5 [1...c5] 2.Nf3   *");
  // Lines: the main line, the variation, the main line again, an empty line, the result.
  ASSERT_EQ(n.Lines.size(), 5u);
  EXPECT_EQ(n.Lines[0].Start, 1);
  EXPECT_EQ(n.Lines[0].Font, &n.BoldFont);  // the main line has a variation
  EXPECT_EQ(n.Lines[1].Start, 9);
  EXPECT_EQ(n.Lines[1].Font, &n.Font1Var);
  EXPECT_EQ(n.Lines[2].Start, 18);
  EXPECT_EQ(n.Lines[2].Font, &n.BoldFont);
  EXPECT_EQ(n.Lines[3].Font, &n.Font0Var);
  EXPECT_EQ(n.Lines[4].Font, &n.FontHeadLine);
  EXPECT_EQ(n.GameText.substr(n.Lines[4].Start - 1), "*");
  EXPECT_TRUE(n.BoldFont.Style().Contains(korvane::vcl::fsBold));

  n.SetAutoBold(false);
  EXPECT_EQ(n.Lines[0].Font, &n.Font0Var);
}

TEST(GameText, TwoAlternativesAndLevelTwo) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3) (2. Nc3) 2... d6) "
                      "(1... e6) 2. Nf3 *"),
            0);
  EXPECT_EQ(Moves(n), "1.e4 e5 [1...c5 2.Nf3 (2.c3) (2.Nc3) 2...d6] [1...e6] 2.Nf3");
  auto fontAt = [&](const std::string& token) -> const korvane::vcl::TFont* {
    const int32_t pos = static_cast<int32_t>(n.GameText.rfind(token)) + 1;
    const korvane::vcl::TFont* f = nullptr;
    for (const auto& l : n.Lines)
      if (l.Start <= pos) f = l.Font;
    return f;
  };
  EXPECT_EQ(fontAt("[1...c5"), &n.Font1Var);
  EXPECT_EQ(fontAt("(2.c3)"), &n.Font2Var);
  EXPECT_EQ(fontAt("(2.Nc3)"), &n.Font2Var);
  EXPECT_EQ(fontAt("2...d6"), &n.Font1Var);
  EXPECT_EQ(fontAt("[1...e6]"), &n.Font1Var);
  EXPECT_EQ(fontAt("2.Nf3"), &n.BoldFont);
}

TEST(GameText, MoveNumbersAfterCommentsAndVariations) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n{Start} 1. e4 {good} e5 2. Nf3 (2. d4) Nc6 *"), 0);
  EXPECT_EQ(Moves(n), "{Start}  1.e4 {good} e5 2.Nf3 [2.d4] 2...Nc6");
  ASSERT_EQ(n.CommentMarks.size(), 2u);
  EXPECT_EQ(n.CommentMarks[0].Start, 1);
  EXPECT_EQ(n.CommentMarks[1].Start, static_cast<int32_t>(n.GameText.find("{good}")) + 1);
  EXPECT_EQ(n.CommentMarks[1].Length, 6);
}

TEST(GameText, BlackToMoveAtMoveTwelve) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 12\"]\n\n12... Kd7 13. e4 *"), 0);
  EXPECT_EQ(Moves(n), "12...Kd7 13.e4");
}

TEST(GameText, GermanLettersAndGlyphs) {
  TestNotation n;
  ASSERT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 $5 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O "
                      "Be7 6. Re1 d5 7. exd5 Qxd5 8. Nc3 Qd8 9. Bxc6+ bxc6 10. Rxe5 O-O *"),
            0);
  EXPECT_EQ(Moves(n),
            "1.e4!? e5 2.Sf3 Sc6 3.Lb5 a6 4.La4 Sf6 5.O-O Le7 6.Te1 d5 7.exd5 Dxd5 8.Sc3 Dd8 "
            "9.Lxc6+ bxc6 10.Txe5 O-O");
  std::string pgn;
  n.GetPGNText(pgn);
  EXPECT_NE(pgn.find("1.e4 $5 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 d5 7.exd5 Qxd5"),
            std::string::npos)
      << pgn;
  n.SetEnglish(true);
  EXPECT_NE(n.GameText.find("8.Nc3 Qd8 9.Bxc6+"), std::string::npos);
}

TEST(GameText, HeadingWithPlayersEventSiteAndYear) {
  TestNotation n;
  n.SetEnglish(true);
  ASSERT_EQ(n.LoadPGN("[Event \"Casual\"]\n[Site \"Paris\"]\n[Date \"1858.??.??\"]\n"
                      "[White \"Morphy\"]\n[Black \"Allies\"]\n\n1. e4 *"),
            0);
  n.SetUeberschrift(true);
  EXPECT_EQ(n.GameText.substr(0, n.HeadingLength), "Morphy - Allies Casual, Paris, 1858  ");
  EXPECT_EQ(n.Lines[0].Font, &n.FontHeadLine);
  std::string pgn;
  n.GetPGNText(pgn);
  EXPECT_NE(pgn.find("\r\n\r\n1.e4   *\r\n"), std::string::npos) << pgn;
}

TEST(GameText, MissingPieceReportsOncePerLine) {
  TestNotation n;
  std::vector<std::string> errors;
  n.OnError = [&](korvane::vcl::TObject*, const std::string& m) { errors.push_back(m); };
  // A move from an empty square, as a host could add it.
  TZug z = Play(n, "e3", "e4");
  n.AddMove(z);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Beim Einlesen der Z\xC3\xBCge ist ein Fehler aufgetreten.\r"
            "Diese Partie sollte nicht gespeichert werden.");
}

}  // namespace
