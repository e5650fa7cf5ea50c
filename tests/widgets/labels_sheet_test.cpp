// A panel in the look of the options window: a stretched picture, transparent labels in three
// caption effects and two segmented sliders, saved as widgets-labels.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/labels.h"
#include "widgets/meters.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// Builds a form with one filled panel, puts three labels and two progress bars on it, and saves
// the panel's painted picture as an image. The form owns the controls while the panel is the
// parent of the labels and bars, so they are drawn over its stretched bitmap. The form is shown
// and the panel repainted before the picture is taken; apart from the bar width and the saving,
// the result is meant to be judged by eye.
TEST(LabelsSheet, OptionsPanelLook) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 420, 260);
  auto* panel = new w::TSknPanelFill(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 420, 260);
  vcl::TBitmap pic(64, 40);  // a small wood-like picture, stretched over the panel
  // Red runs from 90 to 153, green from 50 to 89 and blue from 20 to 59, so no channel overflows a
  // byte.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      pic.Canvas()->SetPixels(x, y, vcl::RGB(90 + x, 50 + (x * 3 + y * 5) % 40, 20 + y));
  panel->FillObject()->SetBitmap(&pic);
  panel->FillObject()->SetTileMode(w::tmStretch);
  panel->FillObject()->SetStyle(w::sfBitmap);

  struct Row { const char* text; w::TSknThreeDStyle style; };
  const Row rows[] = {{"Music volume", w::tdPColorRaised},
                      {"Sound effects", w::tdRaised},
                      {"Animation speed", w::tdRaisedShadow}};
  int y = 20;
  for (const Row& r : rows) {
    auto* l = new w::TSknLabel(&form);
    l->SetParent(panel);
    l->SetBounds(20, y, 10, 10);
    l->Font()->SetSize(14);
    l->Font()->SetStyle({vcl::fsBold});
    l->Font()->SetColor(vcl::RGB(255, 230, 160));
    l->FontFX()->SetStyle(r.style);
    l->FontFX()->SetLightDepth(2);
    l->FontFX()->SetShadowDepth(2);
    l->SetCaption(r.text);
    y += 44;
  }
  const int values[] = {40, 75};
  for (int i = 0; i < 2; ++i) {
    auto* bar = new w::TSknProgress(&form);
    bar->SetParent(panel);
    bar->SetBounds(220, 24 + 44 * i, 164, 20);
    bar->SmallBar()->SetBarCount(20);
    bar->SmallBar()->SetHSpace(2);
    bar->SmallBar()->SetBarColor(vcl::RGB(200, 140, 40));
    bar->SetMaxValue(50);
    // Integer halving gives 20 and 37 on a maximum of 50, so the second bar stands at 74 percent,
    // not 75.
    bar->SetUserValue(values[i] / 2);
    EXPECT_EQ(bar->Width(), 164);
  }
  form.Show();
  vcl::Application->ProcessMessages();
  panel->Repaint();
  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  EXPECT_TRUE(panel->Picture()->save(dir + "/widgets-labels.png"));
}

}  // namespace
