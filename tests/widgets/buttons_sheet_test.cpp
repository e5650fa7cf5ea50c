// Buttons sheet: a command column of 3D effect buttons (one latched, one disabled) above a row
// of speed buttons with glyphs (one latched, one disabled), saved as widgets-buttons.png.
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// Six cells as wide as the button: a rounded plate lit from the top (up), darker and sunk
// (down), grey (disabled), and the three masks of its outline.
std::unique_ptr<vcl::TBitmap> PlateCells(int W, int H) {
  // Outside the plate the three face cells stay black and the three mask cells white. That is the
  // pairing with which AND by the mask and OR with the face keep the background around the rounded
  // corners.
  auto b = std::make_unique<vcl::TBitmap>(6 * W, H);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clBlack);
  c->FillRect(vcl::Rect(0, 0, 6 * W, H));
  c->Brush()->SetColor(vcl::clWhite);
  c->FillRect(vcl::Rect(3 * W, 0, 6 * W, H));
  const int r = 8;
  // Measures the distance to the nearest point of the rectangle inset by the radius. Corner (0, 0)
  // is compared with (8, 8): 64 + 64 = 128 is more than 64, so it is outside, while (70, 0) is
  // exactly 8 away and inside. W and H must be at least 17, or the lower bound of clamp would
  // exceed the upper one.
  auto inside = [&](int x, int y) {
    const int cx = std::clamp(x, r, W - 1 - r), cy = std::clamp(y, r, H - 1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!inside(x, y)) continue;
      // Falls from 200 in the top row to 94 in the last row of a 34-pixel plate, which gives the
      // light from above.
      const int shade = 200 - 110 * y / H;
      c->SetPixels(x, y, vcl::RGB(shade / 3, shade / 2 + 20, shade));
      c->SetPixels(W + x, y, vcl::RGB(shade / 5, shade / 3 + 10, shade * 2 / 3));
      const int g = 150 - 40 * y / H;
      c->SetPixels(2 * W + x, y, vcl::RGB(g, g, g));
      for (int m = 3; m < 6; ++m) c->SetPixels(m * W + x, y, vcl::clBlack);
    }
  return b;
}

// A 16 x 16 glyph on fuchsia: a black piece-like figure with a coloured centre.
std::unique_ptr<vcl::TBitmap> SheetGlyph(TColor Centre, int Shape) {
  auto b = std::make_unique<vcl::TBitmap>(16, 16);
  vcl::TCanvas* c = b->Canvas();
  // The figure never touches the corners, so the bottom left pixel, from which a bitmap's
  // automatic transparent colour is taken, stays fuchsia.
  c->Brush()->SetColor(vcl::clFuchsia);
  c->FillRect(vcl::Rect(0, 0, 16, 16));
  c->Brush()->SetColor(vcl::clBlack);
  c->Pen()->SetColor(vcl::clBlack);
  c->FillRect(vcl::Rect(3, 12, 13, 15));
  if (Shape == 0) c->Ellipse(4, 1, 12, 9);
  if (Shape == 1) c->Polygon({{8, 1}, {13, 11}, {3, 11}});
  if (Shape == 2) c->FillRect(vcl::Rect(4, 2, 12, 11));
  c->FillRect(vcl::Rect(6, 8, 10, 12));
  // Drawn last, because the body painted before it would cover the coloured centre.
  c->Brush()->SetColor(Centre);
  c->FillRect(vcl::Rect(6, 5, 10, 8));
  return b;
}

// The assertions cover only two button states and the saving of the images; the look itself is
// left to the eye. Panel and buttons are owned by the form and are freed with it.
TEST(ButtonsSheet, CommandColumnAndSpeedButtons) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 300, 330);
  auto* panel = new w::TSknPanelFill(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 300, 330);
  panel->Bevel()->SetStyleOuter(w::bvNone);
  panel->Bevel()->SetStyleInner(w::bvNone);
  vcl::TBitmap wood(64, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      wood.Canvas()->SetPixels(x, y, vcl::RGB(120 + x / 2, 80 + (x * 3 + y * 5) % 30, 40 + y / 2));
  panel->FillObject()->SetBitmap(&wood);
  panel->FillObject()->SetTileMode(w::tmStretch);
  panel->FillObject()->SetStyle(w::sfBitmap);

  const char* captions[] = {"Neues Spiel", "Stellung", "Optionen", "Dateien", "Tipp", "Ende"};
  auto cells = PlateCells(140, 34);
  std::vector<w::TSkn3DEffectButton*> column;
  for (int i = 0; i < 6; ++i) {
    auto* b = new w::TSkn3DEffectButton(&form);
    b->SetParent(panel);
    // A step of 42 with a height of 34 leaves gaps of 8. The sixth button ends at 12 + 210 + 34 =
    // 256, above the speed buttons at 280.
    b->SetBounds(20, 12 + 42 * i, 140, 34);
    b->SetTransparent(true);
    b->SetAllowTransparency(false);
    b->Clip()->NeedBitmap()->Assign(*cells);
    // The strip is 840 pixels wide, so six cells give 140 each, the width of the button.
    b->Clip()->SetCellCount(6);
    b->Font()->SetName("Arial");
    b->Font()->SetSize(10);
    b->Font()->SetStyle({vcl::fsBold});
    b->Font()->SetColor(vcl::clWhite);
    b->SetCaption(captions[i]);
    b->SetGroupIndex(1);
    // Lets one button of the group be latched or none at all, so pressing a single one below is a
    // valid state.
    b->SetAllowAllUp(true);
    column.push_back(b);
  }
  column[1]->SetPressed(true);
  column[4]->SetEnabled(false);

  const TColor centres[] = {vcl::clWhite, vcl::clRed, vcl::clYellow, vcl::clLime, vcl::clAqua,
                            vcl::clWhite};
  std::vector<w::TSknSpeedButton*> row;
  for (int i = 0; i < 6; ++i) {
    auto* s = new w::TSknSpeedButton(&form);
    s->SetParent(panel);
    s->SetBounds(20 + 27 * i, 280, 23, 22);
    s->SetButtonStyle(w::ubsDelphi);
    s->SetColor(vcl::clBtnFace);
    // The remainder runs through the three shapes twice, each time with other centre colours. The
    // bitmap exists only until the end of this statement.
    s->SetGlyph(SheetGlyph(centres[i], i % 3).get());
    s->SetGroupIndex(30);
    s->SetAllowAllUp(true);
    row.push_back(s);
  }
  row[2]->SetPressed(true);
  row[4]->SetEnabled(false);
  EXPECT_EQ(row[4]->State(), w::bsDisabled);
  EXPECT_EQ(column[1]->State(), w::bsLatched);

  // The form has to be shown and its pending messages handled before the panel is repainted; the
  // picture saved below is the result of that painting.
  form.Show();
  vcl::Application->ProcessMessages();
  panel->Repaint();
  const QString dir = KORVANE_ARTIFACTS;
  // Saving does not create missing directories, so the path is made first.
  QDir().mkpath(dir);
  EXPECT_TRUE(panel->Picture()->save(dir + "/widgets-buttons.png"));
  // The speed-button row four times as large, to look at single pixels.
  const QImage rowPart = panel->Picture()->copy(16, 276, 166, 30);
  // Scaling without a mode takes the nearest pixel, so each one becomes a sharp 4 x 4 block and is
  // not blurred.
  EXPECT_TRUE(rowPart.scaled(rowPart.size() * 4).save(dir + "/widgets-buttons-row.png"));
}

}  // namespace
