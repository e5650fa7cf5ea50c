// String, path and rectangle utilities.
#include <gtest/gtest.h>

#include "platform/settings/paths.h"
#include "platform/vcl/sysutils.h"
#include "widgets/procs.h"

using namespace korvane::widgets;
using korvane::vcl::EConvertError;
using korvane::vcl::EZeroDivide;
using korvane::vcl::TRect;

TEST(Procs, StringHelpers) {
  // Blank means spaces alone: two tabs are not blank, although SknTrimmed strips tabs and control
  // characters.
  EXPECT_FALSE(SknIsBlank("\t\t"));
  EXPECT_TRUE(SknIsBlank("   "));
  EXPECT_TRUE(SknIsBlank(""));
  EXPECT_EQ(SknTrimmed(std::string("\x01 a b\t\r\n", 8)), "a b");
  EXPECT_EQ(SknTrimmed(" \t"), "");
  EXPECT_EQ(SknTextBefore("key=value", '='), "key");
  EXPECT_EQ(SknTextBefore("plain", '='), "plain");
  EXPECT_EQ(SknTextAfter("key=value", '='), "value");
  EXPECT_EQ(SknTextAfter("plain", '='), "plain");
  // The result is cut at 255 characters, so 300 letters after the '=' come back as 255.
  EXPECT_EQ(SknTextAfter("x=" + std::string(300, 'a'), '=').size(), 255u);

  struct Case { const char* in; const char* added; const char* removed; };
  const Case cases[] = {
      {"dir\\", "dir\\", "dir"}, {"dir", "dir\\", "dir"}, {"", "\\", ""},
      {"\\", "\\", ""},          {"  ", "  \\", "  "}};
  for (const Case& c : cases) {
    EXPECT_EQ(SknAddBackslash(c.in), c.added) << c.in;
    EXPECT_EQ(SknRemoveBackslash(c.in), c.removed) << c.in;
  }
}

TEST(Procs, XorCipherRoundTripsEveryByte) {
  // 'A' is 0x41 and 0x41 ^ 0xDE is 0x9F, the high byte of 40917 (0x9FD5). 'B' is masked with 0x4C,
  // so the mask changes from byte to byte.
  EXPECT_EQ(SknXorEncode("AB", 40917), "\xDE\x0E");
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  std::string coded = SknXorEncode(all, 40917);
  EXPECT_EQ(coded.size(), all.size());
  EXPECT_EQ(SknXorDecode(coded, 40917), all);
  EXPECT_NE(SknXorDecode(coded, 40918), all);
}

TEST(Procs, SixBitTextEncodesAndDecodes) {
  struct Case { std::string text, coded; };
  // The number is the byte count, and each following character holds six bits added to '0'. "abc"
  // splits into 24, 22, 9 and 35, giving H, F, 9 and S. The count tells the decoder how many bytes
  // of the last group to keep.
  const Case cases[] = {{"abc", "3:HF9S"}, {"ab", "2:HF8P"}, {"", "0:8200"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SknEncode6Bit(c.text), c.coded);
    EXPECT_EQ(SknDecode6Bit(c.coded), c.text);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  std::string coded = SknEncode6Bit(all);
  for (char ch : coded.substr(4)) EXPECT_TRUE(ch >= '0' && ch <= 'o');
  EXPECT_EQ(SknDecode6Bit(coded), all);
  EXPECT_EQ(SknDecode6Bit("0:"), "");
  // 'H' and 'F' hold 24 and 22, so with zeros behind them the bits give 0x61 and 0x60.
  EXPECT_EQ(SknDecode6Bit("2:HF"), "a`");  // a short group counts its missing characters as "0"
}

TEST(Procs, BrokenSixBitTextFailsCleanly) {
  // The rows cover a missing, non-numeric, empty, negative or overflowing count, a count larger
  // than the data, and characters just outside '0' to 'o'.
  for (const char* bad : {"HF9S", "x:HF9S", ":HF9S", "-3:HF9S", "4:HF9S", "3:HF9p", "3:HF 9S",
                          "9999999999:HF9S", "3:"})
    EXPECT_THROW(SknDecode6Bit(bad), EConvertError) << bad;
}

TEST(Procs, FoldersLandInTheProgramAndUserFolders) {
  std::string program = korvane::settings::ProgramDir();
  EXPECT_EQ(SknProgramDir(), program + "/");
  EXPECT_EQ(SknWindowsDir(), korvane::settings::UserConfigDir());
  EXPECT_EQ(SknSystemDir(), korvane::settings::UserConfigDir());
  EXPECT_EQ(SknPathForPrefix(ppProgram, false), program);
  EXPECT_EQ(SknPathForPrefix(ppProgram, true), program + "/");
  EXPECT_EQ(SknPathForPrefix(ppWindows, true), korvane::settings::UserConfigDir() + "/");
  // ppFixed has no folder, so no slash is added even when asked for.
  EXPECT_EQ(SknPathForPrefix(ppFixed, true), "");
}

TEST(Procs, Rectangles) {
  TRect r(1, 2, 3, 4);
  SknAdjustRect(r, 1, -1, 2, -2);
  EXPECT_EQ(r, TRect(2, 1, 5, 2));

  // The smaller ratio wins: 50/100 against 200/50 gives 50 x 25, placed at the target's top left
  // rather than centred.
  EXPECT_EQ(SknFitRect(TRect(0, 0, 100, 50), TRect(10, 20, 60, 220)), TRect(10, 20, 60, 45));
  EXPECT_EQ(SknFitRect(TRect(0, 0, 30, 90), TRect(0, 0, 100, 100)), TRect(0, 0, 33, 100));
  EXPECT_THROW(SknFitRect(TRect(5, 5, 5, 10), TRect(0, 0, 10, 10)), EZeroDivide);
  EXPECT_THROW(SknFitRect(TRect(0, 0, 10, 0), TRect(0, 0, 10, 10)), EZeroDivide);

  EXPECT_TRUE(SknRectInside(TRect(1, 1, 9, 9), TRect(0, 0, 10, 10)));
  EXPECT_FALSE(SknRectInside(TRect(0, 0, 10, 10), TRect(0, 0, 10, 10)));  // corner on the edge

  struct Case { TRect in; int angle; TRect out; };
  // A turned rectangle moves to the origin, while angle 0 leaves it in place. At 45 degrees a side
  // of 100 needs 141.4, which becomes 142.
  const Case cases[] = {{TRect(10, 10, 110, 60), 90, TRect(0, 0, 50, 100)},
                        {TRect(10, 10, 110, 60), 180, TRect(0, 0, 100, 50)},
                        {TRect(10, 10, 110, 60), 0, TRect(10, 10, 110, 60)},
                        {TRect(0, 0, 100, 100), 45, TRect(0, 0, 142, 142)}};
  for (const Case& c : cases) {
    TRect b = c.in;
    SknRotatedBounds(b, c.angle);
    EXPECT_EQ(b, c.out) << c.angle;
  }

  EXPECT_EQ(SknMaxInt({3, -1, 7}), 7);
  EXPECT_EQ(SknMinInt({3, -1, 7}), -1);
  EXPECT_EQ(SknMinFloat({2.5L, -0.5L}), -0.5L);
  int i = 4;
  EXPECT_EQ(SknIncValue(i), 5);
  EXPECT_EQ(i, 5);
}
