// Square conversion, percentages, PGN tags, the PGN file test, FEN writing and reading.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"

using namespace korvane::chess;

namespace {

// Checks the text side of the chess engine: square numbering, percentages, FEN reading and
// writing, PGN tags and the test for whether a file is PGN. The FEN tests go through Read, which
// hands FENToPosition fresh outputs and returns them together with the success flag, so a test can
// see both what was set and what was left alone. Several tests feed PositionToFEN's text back into
// the reader, which ties the two directions together. The tag tests share one header whose list of
// unknown tags belongs to the fixture, and the file tests write real files under the artifacts
// folder.
const std::string kStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Mailbox indices run from 21 for a1 to 98 for h8, with ten per rank, while plain squares run from
// 0 to 63. For example, 45 is row 4, column 5, giving (4 - 2) * 8 + (5 - 1) = 20, which is e3.
TEST(SquareTest, Conversions) {
  EXPECT_EQ(MailboxToSquare(21), 0);
  EXPECT_EQ(MailboxToSquare(28), 7);
  EXPECT_EQ(MailboxToSquare(98), 63);
  for (int sq = 0; sq < 64; ++sq)
    EXPECT_EQ(MailboxToSquare(SquareToMailbox(static_cast<uint8_t>(sq))), sq);
  EXPECT_EQ(SquareToMailbox(63), 98);
  EXPECT_EQ(SquareNames[0], "a1");
  EXPECT_EQ(SquareNames[63], "h8");
  EXPECT_EQ(SquareNames[MailboxToSquare(45)], "e3");
  // The sign of a piece code is its colour: negative codes give lower-case letters for Black,
  // positive ones upper-case letters for White.
  EXPECT_EQ(FENLetter(-6), 'k');
  EXPECT_EQ(FENLetter(2), 'R');
  EXPECT_EQ(FENLetter(4), 'N');
  EXPECT_EQ(PGNMessage(4, true), "Error reading moves.");
  // Message numbers count from 1 while the table holds more than one language, so the German text
  // of message 4 sits at index 2 * 4 - 1 = 7.
  EXPECT_EQ(PGNMessages[2 * 4 - 1], "Beim Einlesen der Züge ist ein Fehler aufgetreten.");
}

TEST(PercentTest, Values) {
  // A zero total must give 0 instead of dividing by it.
  EXPECT_EQ(Percent(3, 0), 0);
  EXPECT_EQ(Percent(1, 3), 33);
  EXPECT_EQ(Percent(-1, 3), -33);
  // The product 2000000000 * 100 does not fit in 32 bits, so this fails if the multiplication is
  // done in 32-bit integers.
  EXPECT_EQ(Percent(2000000000, 2000000000), 100);
}

// Holds everything FENToPosition can write, preset to an empty board and zeroed state so that each
// read starts from the same ground.
struct FenRead {
  TSchachbrett board = EmptyBoard;
  TZug state{};
  uint16_t moveNumber = 0;
  TFischerInfo info{};
  bool ok = false;
};

// The default of 77 is a marker: a test that finds 77 afterwards knows that the text supplied no
// move number.
FenRead Read(const std::string& fen, uint16_t moveNumber = 77) {
  FenRead r;
  r.moveNumber = moveNumber;
  r.ok = FENToPosition(fen, r.board, r.state, r.moveNumber, &r.info);
  return r;
}

TEST(FenTest, StartPositionReadsAndWritesBack) {
  const FenRead r = Read(kStartFEN);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.board, InitialBoard);
  EXPECT_EQ(r.state.SideToMove, 1);
  // 30 is 2 + 4 + 8 + 16, one bit for each of the four castlings. The writer test below shows 2
  // written as K and 16 as q.
  EXPECT_EQ(r.state.CastlingRights, 30);
  EXPECT_EQ(r.state.EnPassant, 0);
  EXPECT_EQ(r.moveNumber, 1);
  std::string out;
  PositionToFEN(r.board, r.state, 1, out, false);
  EXPECT_EQ(out, kStartFEN);
}

TEST(FenTest, FieldsAfterThePlacement) {
  // Only the kings are on the board, so the reader takes the en passant square from the text
  // without asking for a pawn beside it. It is stored as a mailbox index: e3 is 21 + 4 + 20 = 45.
  FenRead r = Read("4k3/8/8/8/8/8/8/4K3 b - e3 0 40");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.state.SideToMove, -1);
  EXPECT_EQ(r.state.CastlingRights, 0);
  EXPECT_EQ(r.state.EnPassant, 45);
  EXPECT_EQ(r.moveNumber, 40);
  EXPECT_EQ(r.info.BlackKing, 95);
  EXPECT_EQ(r.info.WhiteKing, 25);
  r = Read("4k3/8/8/8/8/8/8/4K3 w - d6 0 40");
  EXPECT_EQ(r.state.EnPassant, 74);
}

TEST(FenTest, CastlingFieldAtTheEndKeepsItsLastLetter) {
  const FenRead r = Read("r3k2r/8/8/8/8/8/8/R3K2R w KQkq");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.state.CastlingRights, 30);
  EXPECT_EQ(r.moveNumber, 77);  // last token is no number
}

TEST(FenTest, PlacementAloneKeepsMoveNumber) {
  const FenRead r = Read("4k3/8/8/8/8/8/8/4K3");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.board[25], King);
  // With no further fields, the side defaults to White and the castling rights to none.
  EXPECT_EQ(r.state.SideToMove, 1);
  EXPECT_EQ(r.state.CastlingRights, 0);
  EXPECT_EQ(r.moveNumber, 77);
}

TEST(FenTest, ImpliedSlashBetweenTwoEmptyRanks) {
  // The group 88 fills two ranks by itself, so seven groups and six slashes still cover all eight
  // ranks. The second text has the same number of slashes but no such group, and is refused.
  FenRead r = Read("4k3/88/8/8/8/8/4K3");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.board[95], -King);
  EXPECT_EQ(r.board[25], King);
  r = Read("4k3/8/8/8/8/8/4K3 w - - 0 1");  // seven ranks, six slashes
  EXPECT_FALSE(r.ok);
}

TEST(FenTest, DigitNineCountsAsOneEmptySquare) {
  const FenRead r = Read("4k3/8/8/8/8/8/8/9K6 w - - 0 1");
  // "9" is one empty square: a1 stays empty and the king lands on b1.
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.board[21], 0);
  EXPECT_EQ(r.board[22], King);
}

TEST(FenTest, FischerTokenSetsFlagAndMoveNumberWhichLastTokenOverrides) {
  // The f1 token stands where the en passant square would be and is read as the Fischer flag. It
  // also sets the move number to 1, which the final 12 then replaces; the second read, without a
  // last number, keeps the 1.
  FenRead r = Read("rkr5/8/8/8/8/8/8/RKR5 w KQkq f1 0 12");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.info.FischerFlag, 1);
  EXPECT_EQ(r.moveNumber, 12);
  EXPECT_EQ(r.info.WhiteRook1, 21);
  EXPECT_EQ(r.info.WhiteRook2, 23);
  EXPECT_EQ(r.info.BlackRook1, 91);
  EXPECT_EQ(r.info.BlackRook2, 93);
  EXPECT_EQ(r.info.WhiteKing, 22);
  r = Read("rkr5/8/8/8/8/8/8/RKR5 w KQkq f1");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.moveNumber, 1);
}

TEST(FenTest, FailuresChangeNothing) {
  const std::vector<std::string> bad = {
      "",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 70000",     // move number out of range
      "4k3/8/8/8/8/8/8/4K3 w - - 0 -1",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999",
      "8/8/8/8/8/8/8 w - - 0 1",                // six slashes
      "8/8/8/8/8/8/8/8/8 w - - 0 1",            // eight slashes
      "pppppppppppppppp/8/8/8/8/8/8/8 w - - 0 1",  // a rank too long walks past h8
      "4k3/8/8/8/8/8/8/4K3 w - z3 0 1",         // not a square token
      "/////////",
      // Positions the engine cannot play.
      "8/8/8/8/8/8/8/8 w - - 0 1",              // no king at all
      "4k3/8/8/8/8/8/8/8 b - - 0 1",            // no white king
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",         // two white kings
      "3kk3/8/8/8/8/8/8/4K3 w - - 0 1",         // two black kings
      "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",         // white pawn on the first rank
      "4k2P/8/8/8/8/8/8/4K3 b - - 0 1",         // ... on the last
      "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",         // black pawn on the eighth rank
      "4k3/8/8/8/8/8/8/4K2p w - - 0 1",         // ... on the first
      "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",        // Black in check, White to move
      "4k3/8/8/8/8/8/4q3/4K3 b - - 0 1",        // White in check, Black to move
      // Text the reader would have to guess at.
      "4k3/8/8/8/8/8/8/4K3 w - - abc def",      // counters that are no numbers
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 0",        // text after the six fields
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 x",
      "4k3/8/8 /8/8/8/8/4K3 w - - 0 1",         // a blank inside the placement
      "4k3/8/8/8/8/8/8/4X3 w - - 0 1",          // a letter that is no piece
      "4k3/8/8/8/8/8/8/4K3w - - 0 1",           // the placement runs into the side
      "4k3/8/8/8/8/8/8/4K3 x - - 0 1",          // side to move neither w nor b
      "4k3/8/8/8/8/8/8/4K3 W - - 0 1",
      "4k3/8/8/8/8/8/8/4K3 e3 b - 0 1",         // en passant before the side to move
      "4k3/8/8/8/8/8/8/4K3 w Kx - 0 1",         // castling field with other letters
      "4k3/8/8/8/8/8/8/4K3 w - e 0 1",          // half a square
  };
  for (const std::string& fen : bad) {
    // Every output starts with a value that a successful read would be unlikely to leave, so a
    // reader that wrote some fields before finding the error would be caught. Callers can
    // therefore pass live data and keep it when the read fails.
    TSchachbrett board = InitialBoard;
    TZug state{};
    // 31 has a bit beyond the 30 that stands for full castling rights, so it cannot be mistaken
    // for rights read from the text.
    state.CastlingRights = 31;
    state.From = 35;
    state.SideToMove = -1;
    uint16_t moveNumber = 9;
    TFischerInfo info{1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(FENToPosition(fen, board, state, moveNumber, &info)) << fen;
    EXPECT_EQ(board, InitialBoard) << fen;
    EXPECT_EQ(state.CastlingRights, 31) << fen;
    EXPECT_EQ(state.SideToMove, -1) << fen;
    EXPECT_EQ(moveNumber, 9) << fen;
    EXPECT_EQ(info.WhiteRook1, 2) << fen;
  }
}

TEST(FenTest, ArbitraryBytesNeverCrash) {
  std::string junk;
  // A fixed seed makes the same strings on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps at 32 bits by definition.
  uint32_t x = 12345;
  for (int round = 0; round < 2000; ++round) {
    x = x * 1103515245u + 12345u;
    junk.assign(x % 80, ' ');
    for (char& c : junk) {
      x = x * 1103515245u + 12345u;
      // The character comes from the upper bits because the low bits of such a generator repeat
      // after short periods. The literal has 27 characters, so the index 0 to 26 never picks its
      // terminating zero.
      c = "/12345678 9KQRBNPkqrbnpwf-0"[(x >> 16) % 27];
    }
    TSchachbrett board = InitialBoard;
    TZug state{};
    uint16_t moveNumber = 1;
    const bool ok = FENToPosition(junk, board, state, moveNumber);
    // Some of these strings might happen to be accepted, so only a refusal carries a check: the
    // board must be untouched.
    if (!ok) {
      EXPECT_EQ(board, InitialBoard) << junk;
    }
  }
}

TEST(FenTest, WhateverIsReadWritesBackAsTextThatReadsTheSame) {
  // Fields drawn at random, in and out of order, after placements with pawns that could just
  // have moved two squares.
  const std::vector<std::string> placements = {"4k3/8/8/3pP3/8/8/8/4K3",
                                               "r3k2r/8/8/8/4Pp2/8/8/R3K2R", "4k3/8/8/8/8/8/8/4K3"};
  // The pool mixes good tokens with ones such as x, e and qk, so that both accepted and refused
  // texts turn up in many orders.
  const std::vector<std::string> pool = {"w",  "b",  "-",  "KQkq", "Kq", "e3", "d6", "E6",
                                         "f1", "0",  "1",  "40",   "x",  "e",  "h3", "qk"};
  // The standard fixes the output of mt19937 for a given seed, so the rounds are the same with
  // every library.
  std::mt19937 random(4711);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string fen = placements[random() % placements.size()];
    // Adds 0 to 6 fields, so a placement standing alone is also drawn.
    for (int n = random() % 7; n > 0; --n) fen += " " + pool[random() % pool.size()];
    const FenRead first = Read(fen);
    if (!first.ok) continue;
    ++accepted;
    std::string written;
    // The written text need not equal the input, since missing fields are filled in. A bare
    // placement, for instance, is read with White to move and the marker 77, and comes out ending
    // in "w - - 0 77".
    PositionToFEN(first.board, first.state, first.moveNumber, written, false);
    const FenRead again = Read(written);
    ASSERT_TRUE(again.ok) << fen << " -> " << written;
    EXPECT_EQ(again.board, first.board) << fen;
    EXPECT_EQ(again.state.SideToMove, first.state.SideToMove) << fen;
    EXPECT_EQ(again.state.CastlingRights, first.state.CastlingRights) << fen;
    EXPECT_EQ(again.state.EnPassant, first.state.EnPassant) << fen << " -> " << written;
    EXPECT_EQ(again.moveNumber, first.moveNumber) << fen;
    // Writing once must reach a stable form: a second pass through reader and writer changes
    // nothing more.
    std::string rewritten;
    PositionToFEN(again.board, again.state, again.moveNumber, rewritten, false);
    EXPECT_EQ(rewritten, written) << fen;
  }
  // Refused texts are skipped, so without this bound the test would pass even if the reader turned
  // down everything.
  EXPECT_GT(accepted, 500);
}

TEST(FenTest, KeepsFromAndToOfTheState) {
  TSchachbrett board = EmptyBoard;
  TZug state{};
  // 35 to 55 is e2 to e4. The reader leaves the move squares of the state alone but resets the
  // captured piece.
  state.From = 35;
  state.To = 55;
  state.Captured = 3;
  uint16_t moveNumber = 0;
  ASSERT_TRUE(FENToPosition(kStartFEN, board, state, moveNumber));
  EXPECT_EQ(state.From, 35);
  EXPECT_EQ(state.To, 55);
  EXPECT_EQ(state.Captured, 0);
}

TEST(FenTest, WriterFields) {
  TZug state{};
  state.SideToMove = -1;
  state.EnPassant = 45;  // e3, a mailbox index
  std::string out;
  TSchachbrett board = EmptyBoard;
  board[25] = King;
  board[95] = -King;
  board[55] = Pawn;
  PositionToFEN(board, state, 40, out, false);
  EXPECT_EQ(out, "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 40");
  // With the last argument true, f1 takes the place of the en passant field, so the e3 held in the
  // state is not written. The same string is reused between calls, which works because the writer
  // replaces its contents.
  PositionToFEN(board, state, 3, out, true);
  EXPECT_EQ(out, "4k3/8/8/8/4P3/8/8/4K3 b - f1 0 3");
  // The rights are written as the bits say; the board has no rooks, yet the field becomes Kq.
  state.CastlingRights = 2 | 16;
  state.EnPassant = 0;
  PositionToFEN(board, state, 1, out, false);
  EXPECT_EQ(out, "4k3/8/8/8/4P3/8/8/4K3 b Kq - 0 1");
}

class TagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list must be attached before clearing, because ClearEventData empties the list behind
    // the pointer and keeps the pointer itself.
    header.OtherTags = &other;
    ClearEventData(header);
  }
  std::vector<std::string> other;
  TEventData header;
};

TEST_F(TagTest, ClearEventData) {
  header.White = "x";
  header.Year = 5;
  other.push_back("[Opening \"x\"]");
  ClearEventData(header);
  EXPECT_EQ(header.White, "N.N.");
  EXPECT_EQ(header.Black, "N.N.");
  EXPECT_EQ(header.Result, "*");
  EXPECT_EQ(header.Year, 0);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(header.OtherTags, &other);
}

TEST_F(TagTest, NamesMatchInAnyCase) {
  ParsePGNTag(header, "[Event \"Open\"]");
  // A tag that occurs again replaces the earlier value.
  ParsePGNTag(header, "[EVENT \"Open 2\"]");
  ParsePGNTag(header, "[eventdate \"2008.05.07\"]");
  ParsePGNTag(header, "[white \"Anna\"]");
  EXPECT_EQ(header.Event, "Open 2");
  EXPECT_EQ(header.EventYear, 2008);
  EXPECT_EQ(header.EventMonth, 5);
  EXPECT_EQ(header.EventDay, 7);
  EXPECT_EQ(header.White, "Anna");
  EXPECT_TRUE(other.empty());
}

TEST_F(TagTest, Values) {
  // Question marks in a date become 0, meaning that the part is unknown.
  ParsePGNTag(header, "[Date \"2008.??.??\"]");
  EXPECT_EQ(header.Year, 2008);
  EXPECT_EQ(header.Month, 0);
  EXPECT_EQ(header.Day, 0);
  // Plies are turned into full moves, rounding up: 81 plies are 40 complete moves and one more by
  // White, so 41.
  ParsePGNTag(header, "[PlyCount \"81\"]");
  EXPECT_EQ(header.Moves, 41u);
  ParsePGNTag(header, "[PlyCount \"0\"]");
  EXPECT_EQ(header.Moves, 0u);
  // A lone question mark empties a player's name but is kept as it stands for the annotator.
  ParsePGNTag(header, "[White \"?\"]");
  EXPECT_EQ(header.White, "");
  ParsePGNTag(header, "[Black \"N.N.\"]");
  EXPECT_EQ(header.Black, "N.N.");
  ParsePGNTag(header, "[Annotator \"?\"]");
  EXPECT_EQ(header.Annotator, "?");
  // Keywords are joined on to the earlier ones, unlike the other repeated tags here. No separator
  // is added; the comma in the result comes from the first value.
  ParsePGNTag(header, "[MetaKeywords \"a,\"]");
  ParsePGNTag(header, "[MetaKeywords \"b\"]");
  EXPECT_EQ(header.MetaKeywords, "a,b");
  // Only the form base+increment is taken. Other time controls leave both fields as they were,
  // first at 0 and later at 300 and 5.
  ParsePGNTag(header, "[TimeControl \"40/7200\"]");
  EXPECT_EQ(header.TimeBase, 0);
  ParsePGNTag(header, "[TimeControl \"300+5\"]");
  EXPECT_EQ(header.TimeBase, 300);
  EXPECT_EQ(header.TimeIncrement, 5);
  ParsePGNTag(header, "[TimeControl \"40/7200\"]");
  EXPECT_EQ(header.TimeBase, 300);
  EXPECT_EQ(header.TimeIncrement, 5);
  // A rating with any stray character counts as 0; the leading digits are not used.
  ParsePGNTag(header, "[WhiteElo \"24x\"]");
  EXPECT_EQ(header.WhiteElo, 0);
  ParsePGNTag(header, "[BlackElo \"2450\"]");
  EXPECT_EQ(header.BlackElo, 2450);
  ParsePGNTag(header, "[Round \"3\"]");
  EXPECT_EQ(header.Round, 3);
  ParsePGNTag(header, "[Site \"Bad \\\"quoted\\\" site\"]");
  EXPECT_EQ(header.Site, "Bad \\");
  // Without a closing quote, the value runs to the end of the text.
  ParsePGNTag(header, "[Result \"1-0");
  EXPECT_EQ(header.Result, "1-0");
  ParsePGNTag(header, "[FEN \"" + kStartFEN + "\"]");
  EXPECT_EQ(header.FEN, kStartFEN);
}

TEST_F(TagTest, UnknownTagsAndSetUp) {
  // SetUp is recognised and stores nothing in the list, so only the Opening tag, kept whole with
  // its brackets, appears there.
  ParsePGNTag(header, "[SetUp \"1\"]");
  ParsePGNTag(header, "[Opening \"Sicilian\"]");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0], "[Opening \"Sicilian\"]");
  TEventData bare;  // no list: unknown tags are dropped
  ParsePGNTag(bare, "[Opening \"Sicilian\"]");
  // Empty and cut-off tags must be harmless, and a date with only a year leaves the month at 0.
  ParsePGNTag(bare, "");
  ParsePGNTag(bare, "[");
  ParsePGNTag(bare, "[Date \"2\"]");
  EXPECT_EQ(bare.Year, 2);
  EXPECT_EQ(bare.Month, 0);
}

class PgnFileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::path(KORVANE_ARTIFACTS) / "fen_test";
  void SetUp() override { std::filesystem::create_directories(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. Binary mode keeps line ends exactly as given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(PgnFileTest, Sniffing) {
  EXPECT_TRUE(IsPGNFile(Write("empty.pgn", "")));
  EXPECT_TRUE(IsPGNFile(Write("blank.pgn", "\n\n  \r\n\n")));
  EXPECT_TRUE(IsPGNFile(Write("game.pgn", "\n[Event \"x\"]\n[Site \"y\"]\n1. e4 *\n")));
  // The sniffer wants the tag name in its usual case, although ParsePGNTag accepts any case.
  EXPECT_FALSE(IsPGNFile(Write("lower.pgn", "[event \"x\"]\n")));
  // A game written without tags opens with its first move number.
  EXPECT_TRUE(IsPGNFile(Write("tagless.pgn", "\n1. e4 e5 2. Nf3 *\n")));
  EXPECT_TRUE(IsPGNFile(Write("black first.pgn", "  12... Kd7 13. Rh1 1-0\n")));
  // A leading number alone is not enough; it has to look like a move number with its dot.
  EXPECT_FALSE(IsPGNFile(Write("words.pgn", "1995 was a good year\n")));
  std::string text;
  // These 1000 lines make 10000 characters before the tag, which is too late, while the 300000
  // characters in one line further down are passed over. The search limit therefore cannot be a
  // plain count of characters.
  for (int i = 0; i < 1000; ++i) text += "some text\n";
  EXPECT_FALSE(IsPGNFile(Write("late.pgn", text + "[Event \"x\"]\n")));
  EXPECT_TRUE(IsPGNFile(Write("early.pgn", "some text\n[Event \"x\"]\n")));
  // A line far longer than any PGN line is skipped through, not held whole.
  EXPECT_TRUE(IsPGNFile(Write("long.pgn", std::string(300000, 'x') + "\n[Event \"x\"]\n")));
  EXPECT_FALSE(IsPGNFile(Write("binary.pgn", std::string(300000, 'x'))));
  EXPECT_FALSE(IsPGNFile((dir / "missing.pgn").string()));
  EXPECT_FALSE(IsPGNFile(dir.string()));
  const auto fifo = dir / "pipe.pgn";
  // A pipe left by an earlier run would make mkfifo fail, so it is removed first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(IsPGNFile(fifo.string()));  // must not block waiting for a writer
}

}  // namespace

// Set-up positions: what the engine can play, and which castlings the pieces still allow.
TEST(FenTest, PlayablePositionsAndHomeCastlingRights) {
  // The rights are those the kings and rooks on their home squares still permit, whoever is to
  // move; playable also depends on the side, as the two cases with the rook on e7 show.
  struct Case {
    const char* placement;
    int32_t side;
    bool playable;
    uint8_t rights;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R", 1, true, 30},
      {"4k3/8/8/8/8/8/8/4K2R", 1, true, WhiteKingSide},
      {"4k3/8/8/8/8/8/8/4K3", 1, true, 0},           // a king alone grants nothing
      {"r3k3/8/8/8/8/8/8/R2K3R", -1, true, BlackQueenSide},
      {"4k3/8/8/8/8/8/8/7K", 1, true, 0},
      {"4P3/8/8/8/8/8/8/4K2k", 1, false, 0},         // a pawn on the last rank
      {"4k3/8/8/8/8/8/8/p3K3", 1, false, 0},         // a pawn on the first rank
      {"4k3/8/8/8/8/8/8/4K2R", -1, true, WhiteKingSide},
      {"4k3/8/8/8/8/8/8/3RK3", 1, true, 0},
      {"4k3/4R3/8/8/8/8/8/4K3", 1, false, 0},        // Black in check, White to move
      {"4k3/4R3/8/8/8/8/8/4K3", -1, true, 0},
      {"8/8/8/8/8/8/8/4K3", 1, false, 0},            // one king only
      {"4k3/8/8/8/8/8/8/3KK3", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    TSchachbrett board = EmptyBoard;
    TZug state{};
    uint16_t number = 1;
    // The castling field is always a dash, so the expected rights come from the pieces alone
    // through HomeCastlingRights.
    const std::string fen = std::string(c.placement) + (c.side > 0 ? " w" : " b") + " - - 0 1";
    EXPECT_EQ(FENToPosition(fen, board, state, number), c.playable);
    // The reader refuses what is not playable, so the board is filled by hand here.
    board = EmptyBoard;
    // Filling starts at a8. A full rank moves the index on by 8, so a slash steps back 18 to the
    // start of the rank below: 91 + 8 - 18 = 81, which is a7.
    int32_t s = 91;
    for (const char* p = c.placement; *p; ++p) {
      if (*p == '/') s -= 18;
      else if (*p >= '1' && *p <= '8') s += *p - '0';
      else {
        static const std::string letters = "pPrRbBnNqQkK";
        // Each piece has two neighbouring letters, so halving the position gives its kind. N is at
        // position 7, and 7 / 2 + 1 = 4 selects Knight from the table, whose entry 0 is unused.
        const int32_t kind = static_cast<int32_t>(letters.find(*p)) / 2 + 1;
        const bool white = *p >= 'A' && *p <= 'Z';
        const int32_t codes[] = {0, Pawn, Rook, Bishop, Knight, Queen, King};
        board[s++] = static_cast<int8_t>(white ? codes[kind] : -codes[kind]);
      }
    }
    EXPECT_EQ(IsPlayable(board, c.side), c.playable);
    EXPECT_EQ(HomeCastlingRights(board), c.rights);
  }
}
