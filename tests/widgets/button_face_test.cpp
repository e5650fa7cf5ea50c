// Button faces: the classic frames by style and paint state, the stored style names and the
// glyph strip loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/settings/paths.h"
#include "platform/vcl/filer.h"
#include "widgets/application.h"
#include "widgets/button_face.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// System colours such as clBtnFace are indexes into the system's colour table, while a pixel reads
// back as plain RGB. Expected values have to be resolved before the two can be compared.
TColor PlainRgb(TColor C) { return vcl::ColorToRGB(C); }

// A 30 x 20 face of Style in State, with the content rectangle it answers.
struct Face {
  // The red fill is a colour no frame uses, so a pixel still red was not painted.
  std::unique_ptr<vcl::TBitmap> bmp = FilledBitmap(30, 20, vcl::clRed);
  vcl::TRect content = vcl::Rect(0, 0, 30, 20);
  Face(w::TSknUserButtonStyle Style, vcl::Byte State, TColor Color = vcl::clBtnFace) {
    // The content rectangle goes in as the whole face and is shrunk in place, so the members must
    // be initialised before this call, as their default initialisers ensure.
    w::SknDrawButtonFace(nullptr, bmp->Canvas(), false, nullptr, Color, 0x05, State, Style,
                         content);
  }
  TColor At(int X, int Y) { return bmp->Canvas()->Pixels(X, Y); }
};

// The frame is read from the outside in: ring 0 is the outline, ring 1 the raised edge, light at
// the left and top and dark at the right and bottom. In a 30 x 20 face the last column is 29, so
// the right inner edge is at 28 and the lower one at 18.
TEST(ButtonFace, DelphiUpHasABlackOutlineAndARaisedInnerEdge) {
  Face f(w::ubsDelphi, 0);
  EXPECT_EQ(f.content, vcl::Rect(3, 3, 27, 17));
  for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {15, 0}, {0, 10}})
    EXPECT_EQ(f.At(x, y), vcl::clBlack) << x << "," << y;
  EXPECT_EQ(f.At(1, 10), PlainRgb(vcl::clBtnHighlight));
  EXPECT_EQ(f.At(15, 1), PlainRgb(vcl::clBtnHighlight));
  EXPECT_EQ(f.At(28, 10), PlainRgb(vcl::clBtnShadow));
  EXPECT_EQ(f.At(15, 18), PlainRgb(vcl::clBtnShadow));
  EXPECT_EQ(f.At(15, 10), PlainRgb(vcl::clBtnFace));
}

TEST(ButtonFace, DelphiLatchedShowsTheCheckerAndSinks) {
  // A colour of its own, different from white and from the greys of the frame, so that each
  // checker pixel can be assigned to one of the two.
  const TColor colour = vcl::RGB(0x20, 0x40, 0x80);
  Face f(w::ubsDelphi, 3, colour);
  // The same 24 x 14 content as in the up state, moved by one pixel to the right and down; this
  // makes the caption or glyph appear to sink.
  EXPECT_EQ(f.content, vcl::Rect(4, 4, 28, 18));
  EXPECT_EQ(f.At(0, 0), vcl::clBlack);
  EXPECT_EQ(f.At(29, 19), vcl::clBlack);
  // Grey inner lines at the top and left only.
  EXPECT_EQ(f.At(10, 1), vcl::TColor(0x808080));
  EXPECT_EQ(f.At(1, 10), vcl::TColor(0x808080));
  EXPECT_NE(f.At(10, 18), vcl::TColor(0x808080));
  // The checker of white and the colour, alternating pixel by pixel.
  int white = 0, col = 0;
  // Eight neighbouring columns must hold four pixels of each colour. Each pixel also differs from
  // the one to its right and the one below, which rules out plain stripes.
  for (int x = 4; x < 12; ++x) {
    const TColor a = f.At(x, 8), b = f.At(x + 1, 8), below = f.At(x, 9);
    EXPECT_NE(a, b);
    EXPECT_NE(a, below);
    white += a == vcl::clWhite;
    col += a == colour;
  }
  EXPECT_EQ(white, 4);
  EXPECT_EQ(col, 4);
}

// An idle face paints nothing, yet its content rectangle is inset as for a painted one, so the
// content does not jump when the frame appears.
TEST(ButtonFace, ExplorerUpLeavesTheBackground) {
  Face f(w::ubsExplorer, 0);
  EXPECT_EQ(f.content, vcl::Rect(3, 3, 27, 17));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(f.At(x, y), vcl::clRed) << x << "," << y;
  // Pushed it shows a sunken edge over the background.
  Face p(w::ubsExplorer, 4);
  EXPECT_NE(p.At(0, 0), vcl::clRed);
  EXPECT_EQ(p.At(15, 10), vcl::clRed);
  EXPECT_EQ(p.content, vcl::Rect(4, 4, 28, 18));
}

// The literals are in TColor order, blue in the high byte: 0xF7DFD6 is red 0xD6, green 0xDF, blue
// 0xF7. The hot flag changes the fill of both the idle and the latched state, and every fill
// except the plain face colour comes with a border, probed at (0, 0).
TEST(ButtonFace, OfficeColoursByState) {
  struct Case { vcl::Byte state; vcl::Word flags; TColor fill; };
  for (Case c : {Case{0, 0, vcl::clBtnFace}, Case{3, 0, 0xF7DFD6}, Case{3, w::sbfHot, 0xE0A88D},
                 Case{0, w::sbfHot, 0xEFD3C6}}) {
    auto b = FilledBitmap(20, 20, vcl::clRed);
    vcl::TRect r = vcl::Rect(0, 0, 20, 20);
    EXPECT_FALSE(w::SknDrawButtonFace(nullptr, b->Canvas(), false, nullptr, vcl::clBtnFace,
                                      c.flags, c.state, w::ubsOffice, r));
    EXPECT_EQ(b->Canvas()->Pixels(10, 10), PlainRgb(c.fill)) << int(c.state);
    if (c.fill != vcl::clBtnFace) {
      EXPECT_EQ(b->Canvas()->Pixels(0, 0), vcl::TColor(0xC66931));
    }
  }
}

TEST(ButtonFace, StyleTables) {
  EXPECT_EQ(w::SknButtonStyleFrameWidth(w::ubsWin31), 3);
  // The two pixels are the black outline and the inner edge that the first test finds in columns 0
  // and 1.
  EXPECT_EQ(w::SknButtonStyleFrameWidth(w::ubsDelphi), 2);
  EXPECT_EQ(w::SknButtonStyleFrameWidth(w::ubsOffice), 1);
  EXPECT_TRUE(w::SknIsHotTrackStyle(w::ubsDelphi));
  EXPECT_FALSE(w::SknIsHotTrackStyle(w::ubsCombo));
  EXPECT_FALSE(w::SknIsHotTrackStyle(w::ubsWin40));
}

TEST(ButtonFace, ReadButtonStyleTakesTheOlderNames) {
  struct Case { const char* name; w::TSknUserButtonStyle style; bool xp; };
  // An older name stands for two values: a style that still exists and the flag xp.
  // "ubsWinXPTool", for instance, reads as ubsExplorer with xp true, while a current name leaves
  // xp false.
  for (Case c : {Case{"ubsWinXP", w::ubsWin40, true}, Case{"ubsWinXPCombo", w::ubsCombo, true},
                 Case{"ubsWinXPTool", w::ubsExplorer, true}, Case{"ubsDelphi", w::ubsDelphi, false},
                 Case{"ubsWin40Ext", w::ubsWin40Ext, false}}) {
    vcl::TMemoryStream s;
    vcl::TWriter wr(s);
    wr.WriteIdent(c.name);
    s.SetPosition(0);
    vcl::TReader rd(s);
    // Starts from a style that no case expects, so a reader that leaves the variable alone fails.
    w::TSknUserButtonStyle style = w::ubsFlat;
    bool xp = false;
    w::SknReadButtonStyle(&rd, style, xp);
    EXPECT_EQ(style, c.style) << c.name;
    EXPECT_EQ(xp, c.xp) << c.name;
  }
  vcl::TMemoryStream s;
  vcl::TWriter wr(s);
  wr.WriteIdent("ubsFancy");
  s.SetPosition(0);
  vcl::TReader rd(s);
  w::TSknUserButtonStyle style = w::ubsFlat;
  bool xp = false;
  // An unknown name must throw before the style is assigned; the variable still holds ubsFlat
  // afterwards.
  EXPECT_THROW(w::SknReadButtonStyle(&rd, style, xp), vcl::EReadError);
  EXPECT_EQ(style, w::ubsFlat);
}

TEST(ButtonFace, LoadButtonGlyphCutsOneCell) {
  namespace settings = korvane::settings;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("glyphstrip" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Resources");
  // The program directory is shared by the whole process, so the old value is kept and put back at
  // the end for the tests that follow.
  const std::string saved = settings::ProgramDir();
  settings::SetProgramDir(dir.string());
  // Eight cells, each of its own grey, with a black dot at a cell-dependent place.
  vcl::TBitmap strip(104, 14);
  for (int i = 0; i < 8; ++i) {
    strip.Canvas()->Brush()->SetColor(vcl::RGB(20 * i, 20 * i, 20 * i + 5));
    strip.Canvas()->FillRect(vcl::Rect(13 * i, 0, 13 * i + 13, 14));
    // The dot moves along the diagonal with the cell number, so a cut that is off by a cell or by
    // a pixel does not match.
    strip.Canvas()->SetPixels(13 * i + i, i, vcl::clRed);
  }
  strip.SaveToFile((dir / "Resources" / "SKNBMPGLYPH.bmp").string());

  vcl::TBitmap b;
  // Glyph numbers start at 1: number 3 is the cell at 13 * (3 - 1) = 26, and number 1 the cell at
  // 0.
  w::SknLoadButtonGlyph(&b, 3);
  EXPECT_EQ(b.Width(), 13);
  EXPECT_EQ(b.Height(), 14);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(b.Canvas()->Pixels(x, y), strip.Canvas()->Pixels(26 + x, y)) << x << "," << y;
  w::SknLoadButtonGlyph(&b, 1);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), strip.Canvas()->Pixels(0, 0));
  // A null bitmap must be accepted without a crash; nothing else is checked.
  w::SknLoadButtonGlyph(nullptr, 2);

  settings::SetProgramDir(saved);
  std::filesystem::remove_all(dir);
}

}  // namespace
