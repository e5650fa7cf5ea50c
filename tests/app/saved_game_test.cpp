// The saved-game codec: the bytes a record becomes, the code page of its texts, and records
// read back from their bytes.
#include "app/saved_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace korvane::app {
namespace {

// Checks the saved-game codec from both ends: encoded records against fixed byte offsets, and
// decoded ones against the record that went in. Sample builds the record that the layout,
// round-trip and cutting tests share, so its values and the literals in the layout test must
// change together. The remaining tests call the text helpers directly, for code page conversion
// and for reading a comment without its record.
TSavedGame Sample(const std::string& pgn) {
  TSavedGame g;
  g.Comment = "first game";
  g.PGNText = pgn;
  g.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
  g.PlayerToMove = 1;
  g.SideToMove = -1;
  g.InCheck = true;
  g.Ply = 3;
  g.EngineSide = -1;
  g.MoveIndex = 42;
  // Values run 0 to 6 and repeat, so neighbouring entries differ and an array read one entry off
  // is noticed.
  for (std::size_t i = 0; i < g.SquareMoves.size(); ++i) g.SquareMoves[i] = int32_t(i % 7);
  g.WhiteTime = 0.0125;
  g.BlackTime = 0.5;
  return g;
}

TEST(SavedGameCodec, LayoutOfEveryField) {
  const std::string pgn = "[Event \"x\"]\n\n1. e4 *";
  const std::string bytes = EncodeSavedGame(Sample(pgn));
  const std::size_t N = pgn.size();
  // 256 comment + 4 text length + N text + 2 * 44 players + 5 + 10 + 99 * 4 square counts + 2 * 8
  // times = 775 + N. Asserted because the offsets below rely on it.
  ASSERT_EQ(bytes.size(), 775 + N);
  // The literal is split because the "f" of "first" would otherwise be read as another hex digit
  // of \x0A.
  EXPECT_EQ(bytes.substr(0, 11), std::string("\x0A" "first game"));
  EXPECT_EQ(bytes.substr(11, 245), std::string(245, '\0')) << "zeros past the comment";
  int32_t n = 0;
  std::memcpy(&n, bytes.data() + 256, 4);
  EXPECT_EQ(n, int32_t(N));
  EXPECT_EQ(bytes.substr(260, N), pgn);
  // A player takes 44 bytes: a length byte, 40 for the name, one for the computer flag and two for
  // the colour, low byte first. The explicit length 3 keeps the zeros in the literal.
  EXPECT_EQ(bytes.substr(260 + N, 44), std::string("\x05White") + std::string(35, '\0') + std::string("\0\x01\0", 3));
  EXPECT_EQ(bytes.substr(304 + N, 44), std::string("\x05" "Black") + std::string(35, '\0') + std::string("\x01\xFF\xFF", 3));
  EXPECT_EQ(bytes.substr(348 + N, 5), std::string("\x01\0\xFF\xFF\x01", 5));
  // Ply 3 in four bytes, engine side -1 in two, move index 42 (0x2A) in four.
  EXPECT_EQ(bytes.substr(353 + N, 10), std::string("\x03\0\0\0\xFF\xFF\x2A\0\0\0", 10));
  int32_t square = 0;
  std::memcpy(&square, bytes.data() + 363 + N + 4 * 13, 4);
  EXPECT_EQ(square, 13 % 7);
  double t = 0;
  std::memcpy(&t, bytes.data() + 759 + N, 8);
  EXPECT_EQ(t, 0.0125);
  std::memcpy(&t, bytes.data() + 767 + N, 8);
  EXPECT_EQ(t, 0.5);
}

TEST(SavedGameCodec, RecordReadsBackAsWritten) {
  const TSavedGame in = Sample("1. e4 {über} e5 *");
  TSavedGame out;
  std::string problem;
  ASSERT_TRUE(DecodeSavedGame(EncodeSavedGame(in), out, problem)) << problem;
  EXPECT_EQ(out.Comment, in.Comment);
  EXPECT_EQ(out.PGNText, in.PGNText);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(out.Players[i].Name, in.Players[i].Name);
    EXPECT_EQ(out.Players[i].IsComputer, in.Players[i].IsComputer);
    EXPECT_EQ(out.Players[i].Colour, in.Players[i].Colour);
  }
  EXPECT_EQ(out.PlayerToMove, in.PlayerToMove);
  EXPECT_EQ(out.SideToMove, in.SideToMove);
  EXPECT_EQ(out.InCheck, in.InCheck);
  EXPECT_EQ(out.Ply, in.Ply);
  EXPECT_EQ(out.EngineSide, in.EngineSide);
  EXPECT_EQ(out.MoveIndex, in.MoveIndex);
  EXPECT_EQ(out.SquareMoves, in.SquareMoves);
  EXPECT_EQ(out.WhiteTime, in.WhiteTime);
  EXPECT_EQ(out.BlackTime, in.BlackTime);
}

TEST(SavedGameCodec, LongTextsAreCutOneByteACharacter) {
  TSavedGame g = Sample("");
  std::string comment;
  for (int i = 0; i < 300; ++i) comment += i % 2 ? "é" : "x";  // 450 bytes of UTF-8, 300 characters
  g.Comment = comment;
  g.Players[0].Name = std::string(60, 'n');
  const std::string bytes = EncodeSavedGame(g);
  ASSERT_EQ(bytes.size(), 775u);
  // The cut counts encoded bytes: 255 characters stay, though they take more in UTF-8. The cast
  // matters where char is signed, as 255 would read as -1.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
  // With an empty game text the first player starts at 260, so this is the name's length byte, cut
  // from 60 to 40.
  EXPECT_EQ(static_cast<unsigned char>(bytes[260]), 40);
  TSavedGame out;
  std::string problem;
  ASSERT_TRUE(DecodeSavedGame(bytes, out, problem)) << problem;
  std::string first255;
  for (int i = 0; i < 255; ++i) first255 += i % 2 ? "é" : "x";
  EXPECT_EQ(out.Comment, first255);
  EXPECT_EQ(out.Players[0].Name, std::string(40, 'n'));
}

TEST(SavedGameCodec, CodePage1252BothWays) {
  struct Case {
    const char* utf8;
    std::string ansi;
  } cases[] = {
      {"Partie 1", "Partie 1"},
      {"Müller – “€”", "M\xFCller \x96 \x93\x80\x94"},
      {"Карлсен", "???????"},    // outside the code page
      {"a\xFF" "b", "a?b"},      // no UTF-8
      {"\xC0\xAF", "??"},        // an overlong "/"
      {"x\xE2\x82", "x??"},      // cut short
  };
  // A character outside the code page costs one "?", however many bytes it has; malformed input
  // costs one per bad byte.
  for (const Case& c : cases) EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
  EXPECT_EQ(FromAnsi("M\xFCller \x96 \x93\x80\x94"), "Müller – “€”");
  // Every byte reads back as itself, the five the code page leaves free too.
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
  EXPECT_TRUE(IsValidUtf8(FromAnsi(all)));
}

TEST(SavedGameCodec, CommentOfAShortFileEndsWithItsBytes) {
  EXPECT_EQ(DecodeSavedComment(""), "");
  // The length byte claims 20 but five bytes follow, so the text ends with them.
  EXPECT_EQ(DecodeSavedComment(std::string("\x14short", 6)), "short");
  EXPECT_EQ(DecodeSavedComment(std::string("\x03" "abcdef", 7)), "abc");
  // Bytes no comment holds (a damaged file) show as the replacement mark.
  EXPECT_EQ(DecodeSavedComment(std::string("\x07" "a\0b\x01\x81\xFC\x7F", 8)), "a\uFFFDb\uFFFD\uFFFD\u00FC\uFFFD");
}

}  // namespace
}  // namespace korvane::app
