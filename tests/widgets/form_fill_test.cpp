// The form fill: erasing the form from a cached picture, resize rules, owner drawing, the
// disabled pass-through, the background offered to controls on the form, one per form.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/application.h"
#include "widgets/control_bases.h"
#include "widgets/form_fill.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// Paints only what lies behind it.
class BackOnly : public w::TSknBaseGraphicControl {
 public:
  using TSknBaseGraphicControl::TSknBaseGraphicControl;

 protected:
  void Paint() override { PaintBackground(Canvas(), ClientRect(), vcl::TPoint(0, 0)); }
};

struct FormFillFixture : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknFormFill* fill = nullptr;
  std::unique_ptr<vcl::TBitmap> tile = PixelTile();
  void SetUp() override {
    form.SetBounds(0, 0, 200, 150);
    form.SetColor(vcl::clYellow);
    fill = new w::TSknFormFill(&form);
    fill->BeginLoading();  // as the form loader makes it: the hook is set up by Loaded
    fill->FillObject()->SetBitmap(tile.get());
    fill->FillObject()->SetTileMode(w::tmTile);
    fill->FillObject()->SetStyle(w::sfBitmap);
    fill->EndLoading();
    form.Show();
    Settle();
  }
  void Settle() {
    vcl::Application->ProcessMessages();
    form.Repaint();
  }
  bool ShowsTile(int x, int y) { return PaintedAt(&form, x, y) == tile->Canvas()->Pixels(x % 16, y % 16); }
};

TEST_F(FormFillFixture, ErasesFromACacheRebuiltOncePerSize) {
  EXPECT_TRUE(ShowsTile(5, 7));
  EXPECT_TRUE(ShowsTile(150, 100));
  const int fills = fill->CacheFills();
  EXPECT_GE(fills, 1);
  form.Repaint();
  form.Repaint();
  EXPECT_EQ(fill->CacheFills(), fills);
  form.SetBounds(0, 0, 260, 180);
  Settle();
  form.Repaint();
  EXPECT_EQ(fill->CacheFills(), fills + 1);
  ASSERT_NE(fill->Cache(), nullptr);
  EXPECT_EQ(fill->Cache()->Width(), form.ClientWidth());
}

TEST_F(FormFillFixture, EraseOnResizeFollowsTheFill) {
  EXPECT_FALSE(fill->EraseOnResize());  // a tiled picture covers any size
  fill->FillObject()->SetTileMode(w::tmStretch);
  EXPECT_TRUE(fill->EraseOnResize());
  fill->FillObject()->SetStyle(w::sfBrush);
  EXPECT_FALSE(fill->EraseOnResize());
  fill->SetPaintMode(w::pcOwnerDraw);
  EXPECT_TRUE(fill->EraseOnResize());
}

TEST_F(FormFillFixture, OwnerDrawAndDisabledPassMessagesOn) {
  // Owner drawing without a handler: the form erases the ordinary way.
  fill->SetPaintMode(w::pcOwnerDraw);
  Settle();
  EXPECT_EQ(PaintedAt(&form, 50, 50), vcl::clYellow);
  int paints = 0;
  fill->OnPaint = [&](vcl::TObject*, vcl::TCanvas* c, const vcl::TRect& r) {
    ++paints;
    c->Brush()->SetColor(vcl::clBlue);
    c->FillRect(vcl::Rect(0, 0, r.Right / 2, r.Bottom));
  };
  Settle();
  EXPECT_GT(paints, 0);
  EXPECT_EQ(PaintedAt(&form, 10, 50), vcl::clBlue);
  EXPECT_EQ(PaintedAt(&form, 190, 50), vcl::clYellow);  // the default fill under it

  fill->SetPaintMode(w::pcControl);
  fill->SetEnabled(false);
  Settle();
  EXPECT_EQ(PaintedAt(&form, 50, 50), vcl::clYellow);
  vcl::TMessage m{vcl::WM_ERASEBKGND, 0, 0, 0};
  fill->WndProc(m);  // a disabled fill only passes the message on
  EXPECT_EQ(m.Result, 0);
}

TEST_F(FormFillFixture, TransparentControlOnTheFormShowsTheFill) {
  auto* c = new BackOnly(&form);
  c->SetParent(&form);
  c->SetBounds(30, 40, 50, 30);
  Settle();
  EXPECT_EQ(c->GetBackgroundBitmap(), fill->Cache());
  for (int y = 40; y < 70; y += 7)
    for (int x = 30; x < 80; x += 9) EXPECT_TRUE(ShowsTile(x, y)) << x << "," << y;
}

TEST(FormFill, OnePerFormInDesignMode) {
  vcl::TForm form{nullptr};
  form.SetDesigning(true);
  new w::TSknFormFill(&form);
  EXPECT_THROW(new w::TSknFormFill(&form), w::SknEOneInstError);
}

}  // namespace
