// PGN reading and writing of the move list: tags, FEN starts, comments, NAGs, variations,
// the exact text written, broken and real-world input, and round trips of real games.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game_text.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/pgn_read.h"
#include "platform/vcl/clipbrd.h"

using namespace korvane::chess;

namespace {

int SquareFromName(const char* name) { return 21 + (name[0] - 'a') + 10 * (name[1] - '1'); }

std::string ReadDataFile(const std::string& name) {
  std::ifstream in(std::string(KORVANE_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A panel in English that records its error messages.
struct Reader {
  TNotation n{nullptr};
  std::vector<std::string> errors;
  Reader() {
    n.SetEnglish(true);
    n.OnError = [this](korvane::vcl::TObject*, const std::string& m) { errors.push_back(m); };
  }
  int32_t Load(const std::string& text) {
    errors.clear();
    return n.LoadPGN(text);
  }
  std::string Pgn() {
    std::string text;
    n.GetPGNText(text);
    return text;
  }
};

int CountLine(const TBaum* first) {
  int count = 0;
  for (; first; first = first->Next) ++count;
  return count;
}

// Every move of the tree, variations included.
int CountTree(const TBaum* first) {
  int count = 0;
  for (const TBaum* m = first; m; m = m->Next) {
    ++count;
    for (const TVariante* v = m->Variations; v; v = v->Next) count += CountTree(v->First);
  }
  return count;
}

int MainLineLength(const TNotation& n) { return n.Root ? CountLine(n.Root->First) : 0; }

const TBaum* MainMove(const TNotation& n, int ply) {
  const TBaum* m = n.Root ? n.Root->First : nullptr;
  for (int i = 1; m && i < ply; ++i) m = m->Next;
  return m;
}

// The movetext part of written PGN, without the result block's blanks.
std::string MovetextOf(const std::string& pgn) {
  const size_t start = pgn.find("\r\n\r\n");
  return pgn.substr(start + 4);
}

// Written PGN with its line breaks turned into blanks.
std::string Flat(std::string pgn) {
  for (size_t p; (p = pgn.find("\r\n")) != std::string::npos;) pgn.replace(p, 2, " ");
  return pgn;
}

// ---- Reading what the format defines ------------------------------------------------------

TEST(PgnRead, TagsAndThreeMoves) {
  Reader r;
  int changes = 0;
  bool lastNext = true;
  r.n.OnMoveChange = [&](korvane::vcl::TObject*, const TZug&, const TSchachbrett& b, bool next) {
    ++changes;
    lastNext = next;
    EXPECT_EQ(b, InitialBoard);
  };
  EXPECT_EQ(r.Load("[Event \"Club\"]\n\n1. e4 e5 2. Nf3 *"), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(lastNext);
  EXPECT_EQ(r.n.Partie.Header.Event, "Club");
  EXPECT_EQ(MainLineLength(r.n), 3);
  EXPECT_EQ(r.n.CurNode, nullptr);
  EXPECT_EQ(MainMove(r.n, 1)->Variations, nullptr);
  EXPECT_TRUE(r.errors.empty());
}

TEST(PgnRead, VariationReturnsToTheMainLine) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4 (1. d4 d5) 1... e5 *"), 0);
  const TBaum* e4 = MainMove(r.n, 1);
  ASSERT_NE(e4->Variations, nullptr);
  EXPECT_EQ(e4->Variations->Next, nullptr);
  const TBaum* d4 = e4->Variations->First;
  EXPECT_EQ(d4->Zug.To, SquareFromName("d4"));
  EXPECT_EQ(d4->Prev, e4);  // the first move of a variation links to the move it replaces
  EXPECT_EQ(d4->Next->Zug.To, SquareFromName("d5"));
  EXPECT_EQ(e4->Next->Zug.From, SquareFromName("e7"));
  EXPECT_EQ(MainLineLength(r.n), 2);
}

TEST(PgnRead, NestedVariationHangsOnTheVariationsMove) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3) 2... d6) 2. Nf3 *"), 0);
  const TBaum* c5 = MainMove(r.n, 2)->Variations->First;
  const TBaum* nf3 = c5->Next;
  ASSERT_NE(nf3->Variations, nullptr);
  EXPECT_EQ(nf3->Variations->First->Zug.To, SquareFromName("c3"));
  EXPECT_EQ(nf3->Next->Zug.To, SquareFromName("d6"));
  EXPECT_EQ(MainMove(r.n, 3)->Zug.To, SquareFromName("f3"));
  EXPECT_EQ(CountTree(r.n.Root->First), 7);
}

TEST(PgnRead, NagsAndComments) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n{ Opening } 1. e4 $1 { best by test } e5 $2 2. Nf3 $7 "
                   "{one} {two} *"),
            0);
  EXPECT_EQ(r.n.Partie.Comment, "{Opening} ");
  EXPECT_EQ(MainMove(r.n, 1)->Zug.Annotation, 1);
  EXPECT_EQ(MainMove(r.n, 1)->Comment, "{best by test}");
  EXPECT_EQ(MainMove(r.n, 2)->Zug.Annotation, 3);  // $2 is "?", code 3
  EXPECT_EQ(MainMove(r.n, 3)->Zug.Annotation, 0);
  EXPECT_EQ(MainMove(r.n, 3)->Comment, "{one two}");  // both comments kept
}

TEST(PgnRead, CommentPaddingIsTakenOffOnceOnRead) {
  // One blank per side is padding; the rest belongs to the comment and stays, however often
  // the list is stepped through, its text built again or the game written.
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4 {    x    } e5 {  two blanks  } 2. Nf3 { } *"), 0);
  auto comments = [&] {
    return std::vector<std::string>{MainMove(r.n, 1)->Comment, MainMove(r.n, 2)->Comment,
                                    MainMove(r.n, 3)->Comment};
  };
  const std::vector<std::string> read = {"{   x   }", "{ two blanks }", "{}"};
  EXPECT_EQ(comments(), read);
  for (int step = 0; step < 3; ++step) r.n.MoveForward();
  r.n.MoveBack();
  r.n.GoToStart();
  r.n.NextBranch();
  r.n.GoToEnd();
  r.n.PrevBranch();
  r.n.RebuildText();
  r.Pgn();
  EXPECT_EQ(comments(), read);
  EXPECT_EQ(StripCommentPadding("{ }"), "{}");
  EXPECT_EQ(StripCommentPadding("{}"), "{}");
}

TEST(PgnRead, EscapedTagValuesChangeOnlyTheirOwnField) {
  // Byte 0x01 is ordinary text in a value, before, after and inside a line with escapes.
  Reader r;
  ASSERT_EQ(r.Load("[Event \"a\x01" "b\"]\n[White \"say \\\"hi\\\"\"]\n"
                   "[Site \"p\x01\\\"q\"]\n[MetaKeywords \"k\x01\"]\n"
                   "[MetaKeywords \"\\\\m\"]\n[Annotator \"z\x01\"]\n\n1. e4 *"),
            0);
  const TEventData& h = r.n.Partie.Header;
  EXPECT_EQ(h.Event, "a\x01" "b");
  EXPECT_EQ(h.White, "say \"hi\"");
  EXPECT_EQ(h.Site, "p\x01\"q");
  EXPECT_EQ(h.MetaKeywords, "k\x01\\m");
  EXPECT_EQ(h.Annotator, "z\x01");
  Reader again;
  ASSERT_EQ(again.Load(r.Pgn()), 0);
  EXPECT_EQ(again.Pgn(), r.Pgn());
  EXPECT_EQ(again.n.Partie.Header.Site, h.Site);
  EXPECT_EQ(again.n.Partie.Header.Event, h.Event);
}

TEST(PgnRead, AlternativesKeepTheirOrderAndLinks) {
  struct Case {
    const char* movetext;
    std::vector<const char*> first;  // to-squares of the alternatives' first moves, in order
  };
  const Case cases[] = {
      {"1. e4 (1. d4) (1. c4) (1. Nf3) e5 *", {"d4", "c4", "f3"}},
      // Empty alternatives are dropped wherever they stand.
      {"1. e4 () (1. d4) () (1. c4) () e5 *", {"d4", "c4"}},
      // A nested variation, a comment and a NAG between two alternatives to the same move.
      {"1. e4 (1. d4 (1. c4) d5) {note} $1 (1. Nf3) e5 *", {"d4", "f3"}},
  };
  for (const Case& c : cases) {
    Reader r;
    ASSERT_EQ(r.Load(std::string("[Event \"x\"]\n\n") + c.movetext), 0) << c.movetext;
    const TBaum* e4 = MainMove(r.n, 1);
    std::vector<int> to;
    const TVariante* previous = nullptr;
    for (const TVariante* v = e4->Variations; v; v = v->Next) {
      EXPECT_EQ(v->Prev, previous) << c.movetext;
      ASSERT_NE(v->First, nullptr) << c.movetext;
      EXPECT_EQ(v->First->Prev, e4) << c.movetext;
      to.push_back(v->First->Zug.To);
      previous = v;
    }
    std::vector<int> expected;
    for (const char* sq : c.first) expected.push_back(SquareFromName(sq));
    EXPECT_EQ(to, expected) << c.movetext;
    EXPECT_EQ(MainLineLength(r.n), 2) << c.movetext;
  }
}

TEST(PgnRead, EnPassantPinsAndPromotions) {
  Reader r;
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1\"]\n\n1. exd6 *"), 0);
  const TZug& ep = MainMove(r.n, 1)->Zug;
  EXPECT_EQ(ep.EnPassantTaken, SquareFromName("d5"));
  EXPECT_EQ(ep.Captured, -Pawn);

  // The knight on f3 is pinned by the bishop on d5 against the king on h1.
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/3b4/8/1N3N2/8/7K w - - 0 1\"]\n\n1. Nd2 *"), 0);
  EXPECT_EQ(MainMove(r.n, 1)->Zug.From, SquareFromName("b3"));
  EXPECT_EQ(MainMove(r.n, 1)->Zug.NotationFlags, 0);

  for (const char* token : {"e8=Q+", "e8Q+", "e8=q+"}) {
    ASSERT_EQ(r.Load(std::string("[FEN \"8/4P3/8/8/8/8/k7/4K3 w - - 0 1\"]\n\n1. ") + token +
                     " *"),
              0)
        << token;
    const TZug& z = MainMove(r.n, 1)->Zug;
    EXPECT_EQ(z.Promotion, Queen) << token;
    EXPECT_EQ(z.NotationFlags, FlagCheck) << token;
  }
  EXPECT_NE(MovetextOf(r.Pgn()).find("1.e8=Q+"), std::string::npos);
}

TEST(PgnRead, WrittenDisambiguationSetsTheFlags) {
  Reader r;
  // Rooks a1 and a5 (file), knights b1 and f3 apart (file letter), full square.
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/R7/8/8/8/RN2K3 w - - 0 1\"]\n\n1. R1a3 Kd7 2. Nc3 *"), 0);
  EXPECT_EQ(MainMove(r.n, 1)->Zug.From, SquareFromName("a1"));
  EXPECT_EQ(MainMove(r.n, 1)->Zug.NotationFlags, FlagFromRank);
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1\"]\n\n1. Nbd2 Kd7 2. Nf3xe1 *"), -1);
  EXPECT_EQ(MainMove(r.n, 1)->Zug.From, SquareFromName("b1"));
  EXPECT_EQ(MainMove(r.n, 1)->Zug.NotationFlags, FlagFromFile);
  EXPECT_EQ(MainLineLength(r.n), 2);  // Nf3xe1 takes its own king: refused
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1\"]\n\n1. Nb1d2 *"), 0);
  EXPECT_EQ(MainMove(r.n, 1)->Zug.NotationFlags, FlagFromFile | FlagFromRank);
  EXPECT_NE(MovetextOf(r.Pgn()).find("1.Nb1d2"), std::string::npos);
  // A lone knight: what was written is kept, needed or not.
  ASSERT_EQ(r.Load("[FEN \"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1\"]\n\n1. Nbd2 Kd7 2. Nd2f3 *"), 0);
  EXPECT_EQ(MainMove(r.n, 1)->Zug.NotationFlags, FlagFromFile);
  EXPECT_EQ(MainMove(r.n, 3)->Zug.NotationFlags, FlagFromFile | FlagFromRank);
  EXPECT_NE(Flat(r.Pgn()).find("1.Nbd2 Kd7 2.Nd2f3"), std::string::npos) << r.Pgn();
}

// ---- Mended readings ----------------------------------------------------------------------

struct CastlingCase {
  const char* token;
  uint8_t kind;
  uint8_t flags;
  uint8_t annotation;
};

TEST(PgnRead, CastlingTokensWithGlyphsAndZeros) {
  const CastlingCase cases[] = {
      {"O-O", 1, 0, 0},           {"O-O!", 1, 0, 1},        {"O-O+!", 1, FlagCheck, 1},
      {"O-O?!", 1, 0, 6},         {"O-O-O", 2, 0, 0},       {"O-O-O!!", 2, 0, 2},
      {"O-O-O+?", 2, FlagCheck, 3}, {"0-0", 1, 0, 0},       {"0-0-0", 2, 0, 0},
      {"0-0+", 1, FlagCheck, 0},  {"O-O#", 1, FlagMate, 0},
  };
  for (const auto& c : cases) {
    Reader r;
    const std::string text =
        std::string("[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. ") + c.token + " *";
    ASSERT_EQ(r.Load(text), 0) << c.token;
    ASSERT_EQ(MainLineLength(r.n), 1) << c.token;
    const TZug& z = MainMove(r.n, 1)->Zug;
    EXPECT_EQ(z.CastlingKind, c.kind) << c.token;
    EXPECT_EQ(z.To, c.kind == 1 ? SquareFromName("g1") : SquareFromName("c1")) << c.token;
    EXPECT_EQ(z.NotationFlags, c.flags) << c.token;
    EXPECT_EQ(z.Annotation, c.annotation) << c.token;
    EXPECT_EQ(z.CastlingRights, BlackKingSide | BlackQueenSide) << c.token;
    r.n.GoToEnd();
    EXPECT_EQ(r.n.CurPos[c.kind == 1 ? SquareFromName("f1") : SquareFromName("d1")], Rook) << c.token;
  }
}

TEST(PgnRead, MovetextWithoutResultIsReadWhole) {
  Reader r;
  EXPECT_EQ(r.Load("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6"), 0);
  EXPECT_EQ(MainLineLength(r.n), 4);
  EXPECT_EQ(r.Load("1. d4 d5 2. c4"), 0);  // no tags either
  EXPECT_EQ(MainLineLength(r.n), 3);
  EXPECT_EQ(r.Load("[Event \"x\"]\n\n1. e4 {unfinished game}"), 0);
  EXPECT_EQ(MainMove(r.n, 1)->Comment, "{unfinished game}");
}

TEST(PgnRead, SuffixGlyphsAreAnnotations) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4! e5?? 2. Nf3!? Nc6?! 3. Bb5!! a6? *"), 0);
  const int expected[] = {1, 4, 5, 6, 2, 3};
  for (int ply = 1; ply <= 6; ++ply)
    EXPECT_EQ(MainMove(r.n, ply)->Zug.Annotation, expected[ply - 1]) << ply;
}

TEST(PgnRead, RealFileQuirks) {
  const std::vector<std::string> games = SplitPGNGames(ReadDataFile("pgn_quirks.pgn"));
  ASSERT_EQ(games.size(), 3u);
  Reader r;
  // Escape lines, ";" comments, quotes in tags, a null move, castling with zeros.
  ASSERT_EQ(r.Load(games[0]), 0) << r.errors.size();
  const TEventData& h = r.n.Partie.Header;
  EXPECT_EQ(h.Event, "Club \"Open\" 2005");
  EXPECT_EQ(h.Annotator, "A \"quoted\" name");
  EXPECT_EQ(h.Month, 3);
  EXPECT_EQ(r.n.Partie.Comment, "{Game comment before the first move} ");
  EXPECT_EQ(MainLineLength(r.n), 14);
  EXPECT_EQ(MainMove(r.n, 4)->Zug.From, 0);  // the null move
  EXPECT_EQ(MainMove(r.n, 9)->Zug.CastlingKind, 1);
  EXPECT_EQ(MainMove(r.n, 9)->Comment, "{castled, written with zeros}");
  const std::string pgn = r.Pgn();
  EXPECT_NE(pgn.find("[Event \"Club \\\"Open\\\" 2005\"]\r\n"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[Annotator \"A \\\"quoted\\\" name\"]\r\n"), std::string::npos);
  EXPECT_NE(Flat(pgn).find("2.Nf3 -- 3.d4 exd4"), std::string::npos) << pgn;
  EXPECT_NE(Flat(pgn).find("5.O-O {castled, written with zeros} Bc5"), std::string::npos) << pgn;
  EXPECT_EQ(pgn.find("bracket"), std::string::npos);

  ASSERT_EQ(r.Load(games[1]), 0);
  EXPECT_EQ(MainMove(r.n, 7)->Zug.CastlingKind, 1);
  EXPECT_EQ(MainMove(r.n, 7)->Zug.Annotation, 1);
  EXPECT_EQ(MainMove(r.n, 10)->Zug.CastlingKind, 1);
  EXPECT_EQ(MainMove(r.n, 10)->Zug.Annotation, 6);
  EXPECT_EQ(MainLineLength(r.n), 12);

  ASSERT_EQ(r.Load(games[2]), 0);  // ends without a result and without a line break
  EXPECT_EQ(MainLineLength(r.n), 12);
  EXPECT_EQ(MainMove(r.n, 10)->Zug.CastlingKind, 1);
  EXPECT_EQ(MainMove(r.n, 12)->Zug.NotationFlags, FlagFromFile);
}

// ---- Broken input -------------------------------------------------------------------------

struct BrokenCase {
  const char* name;
  const char* text;
  int kept;  // main-line moves read before the fault
};

class PgnBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PgnBroken, ErrorKeepsTheMovesBefore) {
  const BrokenCase& c = GetParam();
  Reader r;
  EXPECT_EQ(r.Load(c.text), -1);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "Error reading moves.");
  EXPECT_EQ(MainLineLength(r.n), c.kept);
  EXPECT_EQ(r.n.CurNode, nullptr);
  // What was read is still a sound game: it writes and reads back.
  Reader again;
  EXPECT_EQ(again.Load(r.Pgn()), 0);
  EXPECT_EQ(again.Pgn(), r.Pgn());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PgnBroken,
    ::testing::Values(
        BrokenCase{"UnclosedComment", "[Event \"x\"]\n\n1. e4 {never closed", 1},
        BrokenCase{"RankBeyondTheBoard", "[Event \"x\"]\n\n1. e4 e5 2. Nf9 *", 2},
        BrokenCase{"FileBeyondTheBoard", "[Event \"x\"]\n\n1. i4 *", 0},
        BrokenCase{"OneLetterToken", "[Event \"x\"]\n\n1. e4 N *", 1},
        BrokenCase{"CloseWithoutOpen", "[Event \"x\"]\n\n1. e4 ) e5 *", 1},
        BrokenCase{"VariationBeforeAnyMove", "[Event \"x\"]\n\n( 1. e4 ) 1. d4 *", 0},
        BrokenCase{"DoubleOpen", "[Event \"x\"]\n\n1. e4 e5 ((1... c5)) 2. Nf3 *", 2},
        BrokenCase{"NoPieceReaches", "[Event \"x\"]\n\n1. e4 e5 2. Qh6 *", 2},
        BrokenCase{"NoPawnThere", "[Event \"x\"]\n\n1. e5 *", 0},
        BrokenCase{"PawnCapturesNothing", "[Event \"x\"]\n\n1. exd5 *", 0},
        BrokenCase{"PawnPushOntoAPiece", "[Event \"x\"]\n\n1. e4 e5 2. e5 *", 2},
        BrokenCase{"DisambiguationMatchesNothing",
                   "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Nbd4 *", 4},
        BrokenCase{"RankDisambiguationMatchesNothing",
                   "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. N4d4 *", 4},
        BrokenCase{"QueenSideCastlingBlocked",
                   "[Event \"x\"]\n\n1. e4 e5 2. Ke2 Ke7 3. Ke1 Ke8 4. Nf3 Nf6 5. Bc4 Bc5 "
                   "6. Rg1 Rg8 7. Rh1 Rh8 8. O-O-O *",
                   14},
        BrokenCase{"CastlingThroughPieces", "[Event \"x\"]\n\n1. O-O *", 0},
        BrokenCase{"CaptureOwnPiece", "[Event \"x\"]\n\n1. Nxd2 *", 0},
        BrokenCase{"PromotionToKing", "[FEN \"8/4P3/8/8/8/8/k7/4K3 w - - 0 1\"]\n\n1. e8=K *", 0},
        BrokenCase{"PromotionMidBoard", "[Event \"x\"]\n\n1. e4 e5 2. d4=Q *", 2},
        BrokenCase{"Words", "[Event \"x\"]\n\n1. e4 e5 White resigns", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A start the position reader refuses leaves nothing to read: the game shown before stays whole
// (moves, tags, where the list stands) and no move change fires.
TEST(PgnRead, RefusedStartKeepsTheGameShown) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"Kept\"]\n\n1. e4 e5 2. Nf3 *"), 0);
  r.n.GoToEnd();
  r.n.MoveBack();
  const TBaum* stood = r.n.CurNode;
  ASSERT_NE(stood, nullptr);
  const std::string before = r.Pgn();
  int changes = 0;
  r.n.OnMoveChange = [&](korvane::vcl::TObject*, const TZug&, const TSchachbrett&, bool) { ++changes; };
  for (const char* text : {"[FEN \"not a position\"]\n\n1. e4 *",
                           "[Event \"x\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 70000\"]\n\n1. Kd2 *",
                           "[FEN \"4k3/8/8/8/8/8/8/4K2K w - - 0 1\"]\n\n1. Kd2 *"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(r.Load(text), -2);
    EXPECT_EQ(r.errors, std::vector<std::string>{"Error reading moves."});
    EXPECT_EQ(r.n.ReadErrorDetail.rfind("FEN not readable: ", 0), 0u) << r.n.ReadErrorDetail;
    EXPECT_EQ(r.Pgn(), before);
    EXPECT_EQ(r.n.CurNode, stood) << "the list stands where it stood";
  }
  EXPECT_EQ(changes, 0);
  // A readable start after that is read as ever.
  EXPECT_EQ(r.Load("[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. Kd2 *"), 0);
  EXPECT_EQ(MainLineLength(r.n), 1);
  EXPECT_EQ(changes, 1);
}

TEST(PgnRead, EndlessNestingIsRefusedNotACrash) {
  // Every "(" opens an alternative to the e4 just read: one level more each time.
  std::string text = "[Event \"x\"]\n\n1. e4";
  for (int level = 0; level < 100000; ++level) text += " (1. e4";
  text += " *";
  Reader r;
  EXPECT_EQ(r.Load(text), -1);
  EXPECT_EQ(r.errors, std::vector<std::string>{"Error reading moves."});
  EXPECT_EQ(MainLineLength(r.n), 1);
  int depth = 0;
  for (const TBaum* m = r.n.Root->First; m->Variations; m = m->Variations->First) ++depth;
  EXPECT_EQ(depth, 200);  // the levels up to the limit are kept
  Reader again;
  EXPECT_EQ(again.Load(r.Pgn()), 0);
}

TEST(PgnRead, ErrorMessageInGerman) {
  TNotation n(nullptr);
  std::vector<std::string> messages;
  n.OnError = [&](korvane::vcl::TObject*, const std::string& m) { messages.push_back(m); };
  EXPECT_EQ(n.LoadPGN("[Event \"x\"]\n\n1. e4 {"), -1);
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Beim Einlesen der Z\xC3\xBCge ist ein Fehler aufgetreten."});
}

TEST(PgnRead, DamagedTextNeverCrashesOrLoops) {
  const std::string games = ReadDataFile("pgn_games.pgn") + ReadDataFile("pgn_quirks.pgn");
  Reader r;
  // Every prefix of the first games, cut anywhere.
  const std::string first = SplitPGNGames(games)[1];
  for (size_t len = 0; len <= first.size(); ++len) {
    const int32_t result = r.Load(first.substr(0, len));
    EXPECT_TRUE(result == 0 || result == -1);
  }
  // Random damage: bytes replaced by characters that mean something to the reader.
  std::mt19937 random(20240607);
  const std::string alphabet = "(){}[]$!?-+#=*.;% 0123456789abcdefghxKQRBNOo\"\\\n\x01\xff";
  for (int round = 0; round < 400; ++round) {
    std::string text = games;
    for (int k = 0; k < 8; ++k)
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    const int32_t result = r.Load(text);
    EXPECT_TRUE(result == 0 || result == -1);
    // Whatever was read writes as a game that reads back to the same text.
    const std::string written = r.Pgn();
    Reader again;
    EXPECT_EQ(again.Load(written), 0) << written;
    EXPECT_EQ(again.Pgn(), written);
  }
}

// ---- Writing ------------------------------------------------------------------------------

TEST(PgnWrite, ExactTextOfASmallGame) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"Test\"]\n[Site \"Here\"]\n[Date \"2009.02.05\"]\n[Round \"3\"]\n"
                   "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[WhiteElo \"2100\"]\n"
                   "[ECO \"C20\"]\n[EventDate \"2009.02.??\"]\n[SetUp \"0\"]\n"
                   "[Opening \"King's pawn\"]\n\n"
                   "1. e4 $1 e5 (1... c5 $5 { Sicilian }) 2. Nf3 {develops} Nc6 1-0\n"),
            0);
  EXPECT_EQ(r.Pgn(),
            "[Event \"Test\"]\r\n"
            "[Site \"Here\"]\r\n"
            "[Date \"2009.02.05\"]\r\n"
            "[Round \"3\"]\r\n"
            "[White \"A\"]\r\n"
            "[Black \"B\"]\r\n"
            "[Result \"1-0\"]\r\n"
            "[WhiteElo \"2100\"]\r\n"
            "[ECO \"C20\"]\r\n"
            "[EventDate \"2009.02.??\"]\r\n"
            "[Opening \"King's pawn\"]\r\n"
            "\r\n"
            "1.e4 $1 e5 (1...c5 $5 {Sicilian}) 2.Nf3 {develops} Nc6   1-0\r\n");
}

TEST(PgnWrite, TagsLeftOutOrFilled) {
  Reader r;
  r.n.NewGame();
  EXPECT_EQ(r.Pgn(),
            "[Event \"?\"]\r\n[Site \"?\"]\r\n[White \"N.N.\"]\r\n[Black \"N.N.\"]\r\n"
            "[Result \"*\"]\r\n\r\n *\r\n");
  TEventData& h = r.n.Partie.Header;
  h.White.clear();
  h.Black.clear();
  h.Year = 2008;
  h.MetaKeywords = std::string(150, 'k') + std::string(50, 'w');
  const std::string pgn = r.Pgn();
  EXPECT_NE(pgn.find("[Date \"2008.??.??\"]"), std::string::npos);
  EXPECT_NE(pgn.find("[White \"?\"]\r\n[Black \"?\"]"), std::string::npos);
  EXPECT_NE(pgn.find("[MetaKeywords \"" + std::string(150, 'k') + "\"]\r\n[MetaKeywords \"" +
                     std::string(50, 'w') + "\"]\r\n"),
            std::string::npos);
  // A result that is no PGN result stays in its tag; the movetext ends with "*" so that it
  // never reads back as moves.
  h.Result = "won on time";
  const std::string odd = r.Pgn();
  EXPECT_NE(odd.find("[Result \"won on time\"]\r\n"), std::string::npos);
  EXPECT_EQ(odd.substr(odd.size() - 5), "\n *\r\n");
  Reader back;
  EXPECT_EQ(back.Load(odd), 0);
  // The result set after the text was built replaces the one the text still shows.
  h.Result = "1-0";
  const std::string won = r.Pgn();
  EXPECT_EQ(won.substr(won.size() - 7), "\n 1-0\r\n") << won;
  EXPECT_EQ(PGNDate(2009, 2, 5), "2009.02.05");
  EXPECT_EQ(PGNDate(858, 0, 0), "0858.??.??");
}

TEST(PgnWrite, SetUpAndFenForOtherStarts) {
  Reader r;
  TZug blackToMove = InitialZug();
  blackToMove.SideToMove = Black;
  r.n.SetStartPosition(InitialBoard, blackToMove, 1);
  const std::string pgn = r.Pgn();
  EXPECT_NE(pgn.find("[SetUp \"1\"]\r\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq "
                     "- 0 1\"]\r\n"),
            std::string::npos)
      << pgn;
  Reader again;
  ASSERT_EQ(again.Load(pgn), 0);
  EXPECT_EQ(again.n.Partie.Zug.SideToMove, Black);
  EXPECT_EQ(again.Pgn(), pgn);
  r.n.SetStartPosition(InitialBoard, InitialZug(), 1);
  EXPECT_EQ(r.Pgn().find("SetUp"), std::string::npos);
}

TEST(PgnWrite, LongLinesBreakAfterColumnEighty) {
  const std::vector<std::string> games = SplitPGNGames(ReadDataFile("pgn_games.pgn"));
  Reader r;
  ASSERT_EQ(r.Load(games[1]), 0);
  const std::string text = MovetextOf(r.Pgn());
  size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 81u + 12u) << line;  // broken at the first blank after column 80
    if (end + 2 < text.size()) {
      EXPECT_GT(line.size(), 80u) << line;
    }
    ++lines;
    start = end + 2;
  }
  EXPECT_GT(lines, 2);
}

TEST(PgnWrite, CopyToClipboard) {
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4 e5 *"), 0);
  std::string text;
  if (r.n.BuildPGN(true, text) != 0) GTEST_SKIP() << "no clipboard in this session";
  EXPECT_EQ(korvane::vcl::Clipboard()->AsText(), r.Pgn());
}

// ---- Round trips --------------------------------------------------------------------------

TEST(PgnRoundTrip, RealGamesKeepEveryMove) {
  const std::vector<std::string> games = SplitPGNGames(ReadDataFile("pgn_games.pgn"));
  ASSERT_EQ(games.size(), 6u);
  const int plies[] = {33, 45, 13, 35, 7, 10};  // main line
  const int moves[] = {37, 51, 21, 36, 16, 14};  // with variations
  for (size_t g = 0; g < games.size(); ++g) {
    Reader first;
    ASSERT_EQ(first.Load(games[g]), 0) << g;
    EXPECT_EQ(MainLineLength(first.n), plies[g]) << g;
    EXPECT_EQ(CountTree(first.n.Root->First), moves[g]) << g;
    const std::string written = first.Pgn();
    Reader second;
    ASSERT_EQ(second.Load(written), 0) << written;
    EXPECT_EQ(second.Pgn(), written);
    EXPECT_EQ(CountTree(second.n.Root->First), moves[g]) << g;
    EXPECT_TRUE(first.errors.empty() && second.errors.empty()) << g;
  }
  // Disambiguation and check marks survive: Nbd7 (Morphy), Neg4+ and O-O-O# (Lasker).
  Reader r;
  ASSERT_EQ(r.Load(games[0]), 0);
  EXPECT_NE(Flat(r.Pgn()).find("11.Bxb5+ Nbd7 12.O-O-O Rd8"), std::string::npos) << r.Pgn();
  ASSERT_EQ(r.Load(games[3]), 0);
  EXPECT_NE(Flat(r.Pgn()).find("13.Neg4+ Kg5"), std::string::npos);
  EXPECT_NE(Flat(r.Pgn()).find("18.Kd2# (18.O-O-O#)"), std::string::npos);
  r.n.GoToEnd();
  EXPECT_EQ(r.n.CurPos[SquareFromName("d2")], King);
  EXPECT_EQ(r.n.CurPos[SquareFromName("g1")], -King);
}

// The output lines of written PGN's movetext.
std::vector<std::string> MovetextLines(const std::string& pgn) {
  std::vector<std::string> lines;
  const std::string text = MovetextOf(pgn);
  for (size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(PgnRoundTrip, PercentSignsInCommentsSurvive) {
  // Read: a comment line that starts with "%" is comment text; outside a comment such a line
  // is an escape line.
  Reader r;
  ASSERT_EQ(r.Load("[Event \"x\"]\n% escape\n\n1. e4 {a comment\n% of ten percent} e5\n"
                   "% escape {\n2. Nf3 *"),
            0);
  EXPECT_EQ(MainMove(r.n, 1)->Comment, "{a comment % of ten percent}");
  EXPECT_EQ(MainMove(r.n, 2)->Comment, "");
  EXPECT_EQ(MainLineLength(r.n), 3);

  // Written: no line starts with "%", however the long comments fall; the game reads back
  // whole and writes the same again.
  std::string percentWords, mixedWords;
  for (int i = 0; i < 40; ++i) {
    percentWords += " %" + std::to_string(i);
    mixedWords += " %" + std::to_string(i) + " x";
  }
  ASSERT_EQ(r.Load("[Event \"x\"]\n\n1. e4 {" + percentWords + "} e5 {" + mixedWords +
                   "} 2. Nf3 Nc6 *"),
            0);
  const std::string written = r.Pgn();
  const std::vector<std::string> lines = MovetextLines(written);
  EXPECT_GT(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_NE(line.rfind('%', 0), 0u) << written;
  Reader back;
  ASSERT_EQ(back.Load(written), 0) << written;
  EXPECT_EQ(MainLineLength(back.n), 4);
  EXPECT_EQ(MainMove(back.n, 1)->Comment, MainMove(r.n, 1)->Comment);
  EXPECT_EQ(MainMove(back.n, 2)->Comment, MainMove(r.n, 2)->Comment);
  EXPECT_EQ(back.Pgn(), written);
}

TEST(PgnRoundTrip, CommentsWithInnerBlanksWriteTheSameTwice) {
  struct Case {
    const char* file;     // as in the file read
    const char* stored;   // as the move keeps it
    const char* written;  // as written: runs of blanks shrink, padding comes back
  };
  const Case cases[] = {
      {"{x}", "{x}", "{x}"},
      {"{ x }", "{x}", "{x}"},
      {"{  x  }", "{ x }", "{  x  }"},
      {"{    x    }", "{   x   }", "{  x  }"},
      {"{  x}", "{ x}", "{  x}"},
      {"{   }", "{ }", "{   }"},
  };
  for (const Case& c : cases) {
    Reader r;
    ASSERT_EQ(r.Load(std::string("[Event \"x\"]\n\n1. e4 ") + c.file + " e5 *"), 0);
    EXPECT_EQ(MainMove(r.n, 1)->Comment, c.stored) << c.file;
    const std::string written = r.Pgn();
    EXPECT_NE(written.find(std::string("1.e4 ") + c.written + " e5"), std::string::npos)
        << c.file << "\n" << written;
    Reader back;
    ASSERT_EQ(back.Load(written), 0);
    EXPECT_EQ(back.Pgn(), written) << c.file;
  }
}

// Random legal games, played into the list as the game does, written and read back: every
// move resolves to the same squares (SAN disambiguation, pins, castling, en passant and
// promotions all meet), and the second writing equals the first.
TEST(PgnRoundTrip, RandomLegalGames) {
  std::mt19937 random(7);
  for (int game = 0; game < 40; ++game) {
    InitGameState();
    Reader played;
    played.n.NewGame();
    std::vector<TZug> moves;
    for (int ply = 0; ply < 160; ++ply) {
      GenerateMoves(1);
      std::vector<int> legal;
      const int side = EngineSide;
      for (int i = PlyMoveStart[0]; i < MoveStackTop; ++i) {
        MakeMove(i, false);
        if (!IsInCheck(static_cast<int8_t>(side))) legal.push_back(i);
        UnmakeMove(i);
      }
      if (legal.empty()) break;
      const int pick = legal[random() % legal.size()];
      const TMoveStackEntry e = MoveStack[pick];
      const int moving = Board[e.From];
      TZug z;
      z.From = static_cast<uint8_t>(e.From);
      z.To = static_cast<uint8_t>(e.To);
      z.Captured = static_cast<int8_t>(e.Captured);
      z.Promotion = static_cast<int8_t>(e.Promotion * side);
      z.CastlingKind = e.Castling;
      if (std::abs(moving) == Pawn && std::abs(e.To - e.From) == 20)
        z.EnPassant = static_cast<uint8_t>((e.From + e.To) / 2);
      if (std::abs(moving) == Pawn && Board[e.To] == 0 && (e.To - e.From) % 10 != 0)
        z.EnPassantTaken = static_cast<uint8_t>(e.To - 10 * side);
      z.CastlingRights = played.n.CurZug.CastlingRights;
      if (std::abs(moving) == King)
        z.CastlingRights &= side > 0 ? ~(WhiteKingSide | WhiteQueenSide)
                                     : ~(BlackKingSide | BlackQueenSide);
      for (int s : {static_cast<int>(e.From), static_cast<int>(e.To)}) {
        if (s == 28) z.CastlingRights &= ~WhiteKingSide;
        if (s == 21) z.CastlingRights &= ~WhiteQueenSide;
        if (s == 98) z.CastlingRights &= ~BlackKingSide;
        if (s == 91) z.CastlingRights &= ~BlackQueenSide;
      }
      z.SideToMove = static_cast<int8_t>(-side);
      played.n.AddMove(z);
      moves.push_back(z);
      MakeMove(pick, false);
      ResetPly();
    }
    ASSERT_GT(moves.size(), 8u);
    const std::string written = played.Pgn();
    Reader read;
    ASSERT_EQ(read.Load(written), 0) << written << read.n.ReadErrorDetail;
    ASSERT_EQ(MainLineLength(read.n), static_cast<int>(moves.size()));
    for (size_t k = 0; k < moves.size(); ++k) {
      const TZug& a = moves[k];
      const TZug& b = MainMove(read.n, static_cast<int>(k) + 1)->Zug;
      EXPECT_EQ(b.From, a.From) << k << written;
      EXPECT_EQ(b.To, a.To) << k;
      EXPECT_EQ(b.Promotion, a.Promotion) << k;
      EXPECT_EQ(b.CastlingKind, a.CastlingKind) << k;
      EXPECT_EQ(b.EnPassantTaken, a.EnPassantTaken) << k;
      EXPECT_EQ(b.CastlingRights, a.CastlingRights) << k;
    }
    EXPECT_EQ(read.Pgn(), written);
    EXPECT_TRUE(played.errors.empty() && read.errors.empty());
  }
}

TEST(PgnSplit, GamesStartAtEventTagsAfterMovetext) {
  const std::vector<std::string> games =
      SplitPGNGames("Preface\n% note\n[Event \"a\"]\n[Site \"b\"]\n\n1. e4 *\n\n[Event \"c\"]\n\n"
                    "[Event \"d\"]\n1. d4\n");
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0], "Preface\n% note\n[Event \"a\"]\n[Site \"b\"]\n\n1. e4 *\n\n");
  EXPECT_EQ(games[1], "[Event \"c\"]\n\n");
  EXPECT_EQ(games[2], "[Event \"d\"]\n1. d4\n");
  const std::string bom = "\xEF\xBB\xBF[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n\n1. d4 *\n";
  ASSERT_EQ(SplitPGNGames(bom).size(), 2u);
  Reader r;
  ASSERT_EQ(r.Load(SplitPGNGames(bom)[0]), 0);
  EXPECT_EQ(r.n.Partie.Header.Event, "a");
}

}  // namespace

namespace {

TEST(PgnSplit, GamesWithoutTagsKeepTheirOwnText) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<int> plies;  // main-line length of each game read back
  };
  const Case cases[] = {
      // An untagged game before a tagged one: a tag line after movetext starts a game.
      {"UntaggedBeforeTagged", "1. e4 e5 2. Nf3 *\n\n[Event \"b\"]\n\n1. d4 *\n", {3, 1}},
      // Games without any tags, each ended by its result.
      {"UntaggedAfterResult", "1. e4 e5 1-0\n\n1. d4 d5 2. c4 0-1\n1. c4 1/2-1/2\n", {2, 3, 1}},
      // A tag other than Event after movetext starts the next game too.
      {"SiteAfterMovetext", "[Event \"a\"]\n\n1. e4 *\n[Site \"x\"]\n\n1. d4 d5 *\n", {1, 2}},
      // A result inside a variation or a comment does not end the game.
      {"ResultInsideVariation", "1. e4 (1. d4 {0-1\n*}) e5 2. Nf3 *\n", {3}},
      // A comment after the result stays with its game.
      {"CommentAfterResult", "[Event \"a\"]\n\n1. e4 1-0\n{won on time}\n\n[Event \"b\"]\n\n1. d4 *\n",
       {1, 1}},
      // A comment line that starts with "%" is comment text, not an escape line.
      {"PercentLineInsideComment",
       "[Event \"a\"]\n\n1. e4 {x\n% y} e5 *\n\n[Event \"b\"]\n\n1. d4 *\n", {2, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> games = SplitPGNGames(c.text);
    ASSERT_EQ(games.size(), c.plies.size()) << c.name;
    std::string joined;
    for (size_t i = 0; i < games.size(); ++i) {
      joined += games[i];
      Reader r;
      ASSERT_EQ(r.Load(games[i]), 0) << c.name << " " << i;
      EXPECT_EQ(MainLineLength(r.n), c.plies[i]) << c.name << " " << i;
    }
    EXPECT_EQ(joined, c.text) << c.name;  // nothing lost, nothing doubled
  }
}

}  // namespace
