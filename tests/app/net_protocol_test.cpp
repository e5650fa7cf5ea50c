// The line protocol: what each received line becomes on either side, and the lines written.
#include "app/net_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::app {
namespace {

// What a line gives: "drop", "empty", "quit", "move F T P", "new game", "colour C", "chat TEXT".
std::string Outcome(const std::string& line, bool joiningSide) {
  const TParsedLine p = ParseLine(line, joiningSide);
  switch (p.Verdict) {
    case TLineVerdict::Empty: return "empty";
    case TLineVerdict::Quit: return "quit";
    // EXPECT_STRNE does not stop the test, so each row that ends in "drop" also checks that the
    // parser gave a reason, and the verdict is still returned for the comparison.
    case TLineVerdict::Malformed: EXPECT_STRNE(p.Reason, ""); return "drop";
    case TLineVerdict::Item: break;
  }
  const TNetInbox& i = p.Item;
  switch (i.State) {
    case NetMove: return "move " + std::to_string(i.FromSquare) + " " + std::to_string(i.ToSquare) + " " + std::to_string(i.Promotion);
    case NetNewGame: return "new game";
    case NetColour: return "colour " + std::to_string(i.PeerColour);
    case NetChat: return "chat " + i.ChatText;
    // A state with no case here gives text that no row expects, so the comparison fails and shows
    // the state's number.
    default: return "state " + std::to_string(i.State);
  }
}

// Each line is parsed once per role. The roles differ on the colour lines "$100" and "$101" and on
// the quit line "$13": the joining side takes them, the host drops them.
TEST(NetProtocol, ReceivedLinesTable) {
  struct Case {
    // A std::string, as two rows hold NUL bytes, which a plain C string would end at.
    std::string line;
    const char* atJoiningSide;
    const char* atHost;
  };
  // Squares count from 21 (a1) to 98 (h8), the tens for the rank and the units for the file: 35 is
  // e2, while 20, 29 and 99 lie off the board. Empty fields are skipped, so "35,,55,0" still has
  // its three numbers. The parser judges only the form: "35,55,-5" passes here although no pawn
  // promotes on 55, and the game has to refuse it.
  const Case cases[] = {
      {"", "empty", "empty"},
      {"$", "drop", "drop"},
      {"$1", "drop", "drop"},
      {"$10", "drop", "drop"},
      {"$10x", "drop", "drop"},
      {"$100", "colour 0", "drop"},
      {"$101", "colour 1", "drop"},
      {"$102", "drop", "drop"},
      {"$107", "drop", "drop"},
      {"$100 ", "drop", "drop"},
      {"$1000", "drop", "drop"},
      {"$11", "new game", "new game"},
      {"$11x", "drop", "drop"},
      {"$99", "drop", "drop"},
      {"$09", "drop", "drop"},
      {"$ 11", "drop", "drop"},
      {"$12", "drop", "drop"},
      {"$12Hello", "chat Hello", "chat Hello"},
      {"$12a,b,c", "chat a,b,c", "chat a,b,c"},
      {"$12a\tb\x1b[0m", "chat a b [0m", "chat a b [0m"},
      {"$12\x01\x02", "drop", "drop"},
      {"$12\xe4\xf6\xfc", "chat \xc3\xa4\xc3\xb6\xc3\xbc", "chat \xc3\xa4\xc3\xb6\xc3\xbc"},  // Windows-1252
      {"$12\x80 5", "chat \xe2\x82\xac 5", "chat \xe2\x82\xac 5"},
      {"$12Gr\xc3\xbc\xc3\x9f" "e", "chat Gr\xc3\xbc\xc3\x9f" "e", "chat Gr\xc3\xbc\xc3\x9f" "e"},  // UTF-8 kept
      {"$13", "quit", "drop"},
      {"$13x", "drop", "drop"},
      {"abc", "drop", "drop"},
      {"1,2", "drop", "drop"},
      {"35,55", "drop", "drop"},
      {"35,55,0", "move 35 55 0", "move 35 55 0"},
      {"85,65,0", "move 85 65 0", "move 85 65 0"},
      {"35,55,0,0", "drop", "drop"},
      {"35,,55,0", "move 35 55 0", "move 35 55 0"},
      {",35,55,0,", "move 35 55 0", "move 35 55 0"},
      {"35,55,0\r", "drop", "drop"},
      {"99999,55,0", "drop", "drop"},
      {"32768,55,0", "drop", "drop"},
      {"000035,55,0", "drop", "drop"},
      {"0,55,0", "drop", "drop"},
      {"19,35,0", "drop", "drop"},
      {"29,35,0", "drop", "drop"},
      {"20,35,0", "drop", "drop"},
      {"21,98,0", "move 21 98 0", "move 21 98 0"},
      {"35,99,0", "drop", "drop"},
      {"82,91,5", "move 82 91 5", "move 82 91 5"},
      {"37,28,-2", "move 37 28 -2", "move 37 28 -2"},
      {"35,55,-5", "move 35 55 -5", "move 35 55 -5"},
      {"35,55,-1", "drop", "drop"},
      {"35,55,1", "drop", "drop"},
      {"35,55,6", "drop", "drop"},
      {"35,55,7", "drop", "drop"},
      {"35,55,-", "drop", "drop"},
      {"35,55,--2", "drop", "drop"},
      {"+35,55,0", "drop", "drop"},
      {"3 5,55,0", "drop", "drop"},
      {" 35,55,0", "drop", "drop"},
      {"0x23,55,0", "drop", "drop"},
      {std::string(3, '\0'), "drop", "drop"},
      {std::string("35,55,0\0", 8), "drop", "drop"},
      {"\xff\xfe,\x80,\x81", "drop", "drop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    EXPECT_EQ(Outcome(c.line, true), c.atJoiningSide);
    EXPECT_EQ(Outcome(c.line, false), c.atHost);
  }
}

TEST(NetProtocol, WrittenLines) {
  EXPECT_EQ(FormatMove(35, 55, 0), "35,55,0");
  EXPECT_EQ(FormatMove(82, 91, -5), "82,91,-5");
  // The writer does not check squares; these extremes of a 16-bit number come out in full, sign
  // included.
  EXPECT_EQ(FormatMove(-32768, 32767, 0), "-32768,32767,0");
  // The parameter follows the two-digit code with no separator: 10 and "1" give "$101".
  EXPECT_EQ(FormatControl(10, "1"), "$101");
  EXPECT_EQ(FormatControl(13, ""), "$13");
  // User text never becomes a second line; its words stay apart.
  EXPECT_EQ(FormatControl(12, "hi\r\n35,55,0"), "$12hi  35,55,0");
  // The length 6 keeps the NUL inside the string. NUL, tab and DEL each become one blank, so "a",
  // "b" and "c" stay apart and a blank ends the line.
  EXPECT_EQ(FormatControl(12, std::string("a\0b\tc\x7f", 6)), "$12a b c ");
  EXPECT_EQ(FormatControl(12, "Gr\xc3\xbc\xc3\x9f" "e"), "$12Gr\xc3\xbc\xc3\x9f" "e");
  // What is written reads back as the same item.
  EXPECT_EQ(Outcome(FormatMove(37, 28, -2), true), "move 37 28 -2");
  // The host could take "35,55,0" as a move if it stood on a line of its own; here it stays part
  // of the chat.
  EXPECT_EQ(Outcome(FormatControl(12, "hi\r\n35,55,0"), false), "chat hi  35,55,0");
}

// A line over the receiver's bound would be dropped: the text is cut so the line fits, between
// characters, and reads back as the text's beginning.
TEST(NetProtocol, WrittenLinesFitTheReceiversBound) {
  // Three bytes to a character, so a cut made by bytes alone could fall inside one.
  const std::string euro = "\xe2\x82\xac";
  struct Row {
    std::string text;
    std::size_t expected;  // bytes of the written line
  };
  // "$12" takes 3 bytes, leaving NetLineLimit - 3 for the text. The first row fills that exactly
  // and the second is cut to it. With euros the line stops at 3 + 1364 * 3 = 4095 bytes, and "ab"
  // in front shifts the boundaries, so that one euro fewer fits: 4094.
  const Row rows[] = {
      {std::string(NetLineLimit - 3, 'x'), NetLineLimit},
      {std::string(NetLineLimit, 'x'), NetLineLimit},
      {[&] { std::string s; for (int i = 0; i < 2000; ++i) s += euro; return s; }(), 3 + 1364 * 3},
      {"ab" + [&] { std::string s; for (int i = 0; i < 2000; ++i) s += euro; return s; }(), 3 + 2 + 1363 * 3},
  };
  for (const Row& r : rows) {
    const std::string line = FormatControl(NetCodeChat, r.text);
    EXPECT_EQ(line.size(), r.expected);
    const TParsedLine parsed = ParseLine(line, true);
    ASSERT_EQ(parsed.Verdict, TLineVerdict::Item);
    // Taking 3 from the line's size removes the prefix and leaves the bytes of text that were
    // kept.
    EXPECT_EQ(parsed.Item.ChatText, r.text.substr(0, r.expected - 3)) << "no character cut, none changed";
  }
}

TEST(NetProtocol, TextThatIsNotUtf8IsReadAsWindows1252) {
  EXPECT_EQ(LineText("plain"), "plain");
  // UTF-8 is tried first: read as Windows-1252, these two bytes would become two characters.
  EXPECT_EQ(LineText("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(LineText("\xe9"), "\xc3\xa9");
  EXPECT_EQ(LineText("\xc3"), "\xc3\x83");       // a cut sequence
  EXPECT_EQ(LineText("\xc0\xaf"), "\xc3\x80\xc2\xaf");  // an overlong form is not UTF-8
  EXPECT_EQ(LineText("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xe2\x82\xac");  // a surrogate is not either
  // Windows-1252 has no character at 0x81, so the replacement character U+FFFD stands in.
  EXPECT_EQ(LineText("\x81"), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace korvane::app
