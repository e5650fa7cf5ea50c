// 3D effect buttons: the face cut from six cells over the panel's picture, the caption's sink,
// the up mask deciding where presses count (never reading outside the mask), and the stored
// cell bitmap.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// Buttons with cells are sized to exactly one cell, so a point relative to the button is also a
// point within its cell.
constexpr int kCell = 20, kHeight = 16;
const TColor kGrey = vcl::RGB(128, 128, 128);

// Six cells of 20 x 16. Up: red on the solid area (2, 2)-(20, 16) with a hole at (10, 8); down:
// blue on (0, 2)-(20, 16); disabled: grey like up. Masks are black on the solid area.
std::unique_ptr<vcl::TBitmap> Cells() {
  auto b = std::make_unique<vcl::TBitmap>(6 * kCell, kHeight);
  vcl::TCanvas* c = b->Canvas();
  // The rectangle is given within a cell and shifted by whole cells: `down` in cell 4 fills (80,
  // 2)-(100, 16) of the 120 x 16 strip.
  auto fill = [&](int cell, vcl::TRect r, TColor col) {
    c->Brush()->SetColor(col);
    c->FillRect(vcl::Rect(cell * kCell + r.Left, r.Top, cell * kCell + r.Right, r.Bottom));
  };
  const vcl::TRect whole = vcl::Rect(0, 0, kCell, kHeight);
  const vcl::TRect up = vcl::Rect(2, 2, kCell, kHeight), down = vcl::Rect(0, 2, kCell, kHeight);
  const TColor looks[3] = {vcl::clRed, vcl::clBlue, kGrey};
  // Each look fills a pair, image cell i and mask cell i + 3. The image is black wherever its mask
  // is white, and the hole below is set in both cells to keep that so.
  for (int i = 0; i < 3; ++i) {
    const vcl::TRect solid = i == 1 ? down : up;
    fill(i, whole, vcl::clBlack);
    fill(i, solid, looks[i]);
    fill(i + 3, whole, vcl::clWhite);
    fill(i + 3, solid, vcl::clBlack);
  }
  // The down look gets no hole, so point (10, 8) tells a pushed face from the other two.
  for (int cell : {0, 2}) c->SetPixels(cell * kCell + 10, 8, vcl::clBlack);
  for (int cell : {3, 5}) c->SetPixels(cell * kCell + 10, 8, vcl::clWhite);
  return b;
}

// The constant blue part 77 occurs in none of the face colours, so a panel pixel cannot be
// mistaken for a face. Point (40, 40) gives (120, 200, 77).
TColor PanelPixel(int X, int Y) { return vcl::RGB(X * 3 % 256, Y * 5 % 256, 77); }

struct TestedEffect : w::TSkn3DEffectButton {
  explicit TestedEffect(vcl::TComponent* AOwner) : TSkn3DEffectButton(AOwner) {
    // The handler captures this, so the button must stay at the address where it was built.
    OnClick = [this](vcl::TObject*) { ++clicks; };
  }
  int clicks = 0;
  using TSkn3DEffectButton::DefineProperties;
  using TSkn3DEffectButton::PointInButton;
};

class EffectFixture : public ::testing::Test {
 protected:
  vcl::TForm form{nullptr};
  w::TSknPanelFill* panel = nullptr;

  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    panel = new w::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 300, 200);
    // With both bevels off the picture starts at the panel's corner, so panel pixel (x, y) is
    // expected to be PanelPixel(x, y).
    panel->Bevel()->SetStyleOuter(w::bvNone);
    panel->Bevel()->SetStyleInner(w::bvNone);
    vcl::TBitmap pic(300, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) pic.Canvas()->SetPixels(x, y, PanelPixel(x, y));
    panel->FillObject()->SetBitmap(&pic);
    panel->FillObject()->SetStyle(w::sfBitmap);
    form.Show();
    vcl::Application->ProcessMessages();
  }
  TestedEffect* Add(int Left, int Top, bool WithCells = true) {
    auto* b = new TestedEffect(&form);
    b->SetParent(panel);
    b->SetBounds(Left, Top, kCell, kHeight);
    b->SetAllowTransparency(false);
    if (WithCells) {
      b->SetTransparent(true);
      b->Clip()->NeedBitmap()->Assign(*Cells());
      // The bitmap is in place before the count is set, which gives a cell width of 120 / 6 = 20.
      b->Clip()->SetCellCount(6);
    }
    return b;
  }
  // Takes panel coordinates, not the button's. The repaint brings in property changes made since
  // the last call; loops that read Pixels directly rely on a repaint just before them.
  TColor At(int X, int Y) {
    panel->Repaint();
    return panel->Canvas()->Pixels(X, Y);
  }
  // Mouse messages to the panel at a point of the button.
  void Send(TestedEffect* B, vcl::UINT Msg, int X, int Y) {
    // The button flag goes with the press only, since on release the left button is no longer
    // held.
    panel->Perform(Msg, Msg == vcl::WM_LBUTTONDOWN ? vcl::MK_LBUTTON : 0,
                   vcl::MAKELPARAM(B->Left() + X, B->Top() + Y));
  }
};

TEST_F(EffectFixture, WithoutCellsAFramedRectangleWithItsCaption) {
  TestedEffect* b = Add(40, 40, false);
  b->SetBounds(40, 40, 60, 30);
  b->SetColor(vcl::clYellow);
  b->Font()->SetColor(vcl::clRed);
  b->SetCaption("Neu");
  EXPECT_EQ(At(40, 40), vcl::ColorToRGB(vcl::clBtnText));
  // The far corner of the frame is the last pixel inside the bounds: 40 + 60 - 1 = 99 and 40 + 30
  // - 1 = 69.
  EXPECT_EQ(At(99, 69), vcl::ColorToRGB(vcl::clBtnText));
  EXPECT_EQ(At(42, 42), vcl::clYellow);
  // Only exact red counts, and the scan leaves out the one-pixel frame. The low threshold keeps
  // the test independent of the glyph shapes.
  int red = 0;
  for (int y = 41; y < 69; ++y)
    for (int x = 41; x < 99; ++x) red += panel->Canvas()->Pixels(x, y) == vcl::clRed;
  EXPECT_GT(red, 5);
}

TEST_F(EffectFixture, CellsOverThePanelPicture) {
  TestedEffect* b = Add(40, 40);
  struct Case { int x, y; TColor up; };
  // Where the up mask is white the panel shows, where black the up image.
  for (Case c : {Case{0, 0, PanelPixel(40, 40)}, Case{1, 10, PanelPixel(41, 50)},
                 Case{10, 8, PanelPixel(50, 48)}, Case{5, 5, vcl::clRed},
                 Case{19, 15, vcl::clRed}})
    EXPECT_EQ(At(40 + c.x, 40 + c.y), c.up) << c.x << "," << c.y;
  // Pushed: cells 1 and 4. Disabled: cells 2 and 5, latched or not.
  b->SetGroupIndex(1);
  b->SetPressed(true);
  // Button column 0 is solid in the down look only, so blue here proves that both image and mask
  // were switched.
  EXPECT_EQ(At(40, 45), vcl::clBlue);
  EXPECT_EQ(At(50, 48), vcl::clBlue);
  b->SetEnabled(false);
  EXPECT_EQ(At(45, 45), kGrey);
  // The disabled mask leaves the first two columns open again, so the panel's picture replaces the
  // blue at the same point.
  EXPECT_EQ(At(40, 45), PanelPixel(40, 45));
  // In a VCL button group the last pressed button cannot be released unless all may be up, so this
  // comes before the release.
  b->SetAllowAllUp(true);
  b->SetPressed(false);
  EXPECT_EQ(At(45, 45), kGrey);
}

TEST_F(EffectFixture, PushedCaptionSinksByOnePixel) {
  TestedEffect* b = Add(40, 40);
  b->SetBounds(40, 40, kCell, kHeight);
  b->Font()->SetColor(vcl::clLime);
  b->Font()->SetSize(8);
  // Without smoothing the glyph is drawn in pure lime; blended edge pixels would fail the exact
  // comparison in box().
  b->Font()->SetQuality(vcl::fqNonAntialiased);
  b->SetCaption("X");
  // Returns the inclusive bounds of the lime pixels, scanning a little beyond the button on each
  // side. The start values lie outside the scan, so the first hit replaces all four; with no hit
  // Left stays 1000, which the assertion below catches.
  auto box = [&] {
    panel->Repaint();
    vcl::TRect r = vcl::Rect(1000, 1000, -1, -1);
    for (int y = 38; y < 60; ++y)
      for (int x = 38; x < 64; ++x)
        if (panel->Canvas()->Pixels(x, y) == vcl::clLime)
          r = vcl::Rect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x),
                        std::max(r.Bottom, y));
    return r;
  };
  const vcl::TRect up = box();
  ASSERT_LT(up.Left, 1000);
  b->SetGroupIndex(1);
  b->SetPressed(true);
  const vcl::TRect down = box();
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);
}

TEST_F(EffectFixture, UpMaskDecidesWherePressesCount) {
  // The up mask is cell 3, strip columns 60 to 79. Point (20, 5) would land on column 80, the
  // first of the down mask, which is black there and would wrongly read as solid.
  TestedEffect* b = Add(40, 40);
  struct Case { int x, y; bool solid; };
  // The last column and row lie one past the mask; the down mask's first column must not
  // answer for them.
  for (Case c : {Case{5, 5, true}, Case{19, 15, true}, Case{10, 8, false}, Case{0, 0, false},
                 Case{kCell, 5, false}, Case{5, kHeight, false}, Case{kCell, kHeight, false},
                 Case{-1, 5, false}})
    EXPECT_EQ(b->PointInButton(c.x, c.y), c.solid) << c.x << "," << c.y;

  // From here the mask must also stop real mouse messages: a press in the hole or just right of
  // the button neither pushes it nor clicks on release.
  b->SetAllowTransparency(true);
  for (auto [x, y] : {std::pair{10, 8}, {kCell, 5}}) {
    Send(b, vcl::WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(b->State(), w::bsUp);
    Send(b, vcl::WM_LBUTTONUP, x, y);
    EXPECT_EQ(b->clicks, 0);
  }
  Send(b, vcl::WM_LBUTTONDOWN, 5, 5);
  EXPECT_EQ(b->State(), w::bsPushed);
  Send(b, vcl::WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(b->clicks, 1);
  // Without cells the whole rectangle counts.
  TestedEffect* plain = Add(100, 40, false);
  // The point (20, 16) is one past the last pixel and still counts, so the plain rectangle
  // includes its far edges.
  EXPECT_TRUE(plain->PointInButton(plain->Width(), plain->Height()));
}

// Writes the properties alone, closed by the list end at which ReadProperties stops. The result is
// binary and may hold zero bytes, hence the explicit length.
std::string Written(TestedEffect* B) {
  vcl::TMemoryStream out;
  vcl::TWriter wr(out);
  wr.WriteProperties(B);
  wr.WriteListEnd();
  return std::string(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
}

void ReadInto(TestedEffect* B, const std::string& Bytes) {
  vcl::TMemoryStream in;
  in.WriteBuffer(Bytes.data(), std::int64_t(Bytes.size()));
  in.SetPosition(0);
  B->BeginLoading();
  try {
    vcl::TReader rd(in);
    rd.ReadProperties(B);
  } catch (...) {
    // Loading must be ended on failure too, or the button would stay in its loading state while
    // the test goes on to check it.
    B->EndLoading();
    throw;
  }
  B->EndLoading();
}

// A 252 x 34 picture of six 42-pixel cells in colours of the 8-bit table.
std::unique_ptr<vcl::TBitmap> HelpCells() {
  auto b = std::make_unique<vcl::TBitmap>(252, 34);
  const TColor cols[] = {vcl::clRed, vcl::clBlue, vcl::clLime, vcl::clBlack, vcl::clWhite,
                         vcl::clYellow};
  for (int i = 0; i < 6; ++i) {
    b->Canvas()->Brush()->SetColor(cols[i]);
    b->Canvas()->FillRect(vcl::Rect(42 * i, 0, 42 * i + 42, 34));
    // One odd pixel per cell, off centre, makes a shifted, mirrored or flipped picture differ from
    // the original.
    b->Canvas()->SetPixels(42 * i + 3, 5, cols[(i + 1) % 6]);
  }
  return b;
}

TEST_F(EffectFixture, StoredCellBitmap) {
  TestedEffect* b = Add(0, 0, false);
  auto cells = HelpCells();
  b->Clip()->NeedBitmap()->Assign(*cells);
  b->Clip()->SetCellCount(6);
  b->SetPixelFormat(w::spf8bit);
  EXPECT_EQ(b->Clip()->CellWidth(), 42);
  const std::string bytes = Written(b);
  const std::size_t at = bytes.find("CellBitmap");
  ASSERT_NE(at, std::string::npos);
  // A missing name is found at npos, the largest value, so it fails one of these two comparisons.
  EXPECT_LT(bytes.find("CellCount"), bytes.find("CellWidth"));
  EXPECT_LT(bytes.find("CellWidth"), at);
  // Tag 09 and the property's length, then the Compressed byte, the blob length and the BMP.
  const unsigned char expected[] = {
      0x09, 0xB3, 0x25, 0x00, 0x00, 0x00, 0xAE, 0x25, 0x00, 0x00, 0x42, 0x4D, 0xAE, 0x25,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x04, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00,
      0xFC, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00};
  // The name has ten letters, so at + 10 is the first byte after it. A short stream gives a
  // shorter string, caught before the loop indexes it.
  const std::string value = bytes.substr(at + 10, sizeof expected);
  ASSERT_EQ(value.size(), sizeof expected);
  for (std::size_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(static_cast<unsigned char>(value[i]), expected[i]) << i;

  // Compressed it comes back with the same pixels; the stored cell width is kept as stored.
  b->SetCompressed(true);
  // 40 disagrees with 252 / 6 = 42 on purpose: a reader that worked the width out again would
  // return 42.
  b->Clip()->SetCellWidthValue(40);
  TestedEffect* back = Add(0, 0, false);
  ReadInto(back, Written(b));
  EXPECT_TRUE(back->Compressed());
  EXPECT_EQ(back->Clip()->CellCount(), 6);
  EXPECT_EQ(back->Clip()->CellWidth(), 40);
  EXPECT_EQ(back->Clip()->CellHeight(), 34);
  vcl::TBitmap* got = back->Clip()->Bitmap();
  ASSERT_EQ(got->Width(), 252);
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 252; ++x)
      ASSERT_EQ(got->Canvas()->Pixels(x, y), cells->Canvas()->Pixels(x, y)) << x << "," << y;

  // Nothing is written without cells.
  TestedEffect* empty = Add(0, 0, false);
  EXPECT_EQ(Written(empty).find("Cell"), std::string::npos);
}

TEST_F(EffectFixture, BrokenCellBitmapRaisesAndKeepsTheCells) {
  TestedEffect* b = Add(0, 0, false);
  b->Clip()->NeedBitmap()->Assign(*HelpCells());
  b->Clip()->SetCellCount(6);
  std::string bytes = Written(b);
  // Searching from the property's name skips any earlier match. A missing name passes npos on, and
  // the assertion below stops the test.
  const std::size_t bm = bytes.find("BM", bytes.find("CellBitmap"));
  ASSERT_NE(bm, std::string::npos);
  // Overwriting two bytes in place keeps every stored length right, so only the picture's content
  // is bad.
  bytes[bm] = 'X';
  bytes[bm + 1] = 'X';
  // The target's 20 x 16 cells differ from the stored 42 x 34 ones, so a value left over from the
  // failed read would show.
  TestedEffect* target = Add(40, 40);
  EXPECT_ANY_THROW(ReadInto(target, bytes));
  EXPECT_EQ(target->Clip()->Bitmap()->Width(), 6 * kCell);
  EXPECT_EQ(target->Clip()->CellWidth(), kCell);  // the stored 42 read before went back too
  EXPECT_EQ(target->Clip()->CellHeight(), kHeight);
  EXPECT_EQ(target->Clip()->CellCount(), 6);
  EXPECT_FALSE(target->Compressed());
  EXPECT_EQ(At(45, 45), vcl::clRed);
}

}  // namespace
