// Image controls: auto-size, pictures shown through another image, the placement of each style,
// transparency, BackFX on the drawn copy only, and the copy paint that must not free a borrowed
// picture.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/image_control.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

const TColor kRed = vcl::RGB(255, 0, 0), kGreen = vcl::RGB(0, 255, 0);
const TColor kFormBack = vcl::RGB(10, 20, 30);

std::unique_ptr<vcl::TBitmap> SolidPicture(int width, int height, TColor colour) {
  auto b = std::make_unique<vcl::TBitmap>(width, height);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(vcl::Rect(0, 0, width, height));
  return b;
}

struct ImageFixture : ::testing::Test {
  vcl::TForm form{nullptr};

  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    form.SetColor(kFormBack);
    form.Show();
    vcl::Application->ProcessMessages();
  }
  w::TSknNImage* Image(int x, int y, int width = 40, int height = 40) {
    auto* i = new w::TSknNImage(&form);
    i->SetParent(&form);
    i->SetBounds(x, y, width, height);
    return i;
  }
  TColor At(int x, int y) {
    const QRgb p = form.Picture()->pixel(x, y);
    return vcl::RGB(qRed(p), qGreen(p), qBlue(p));
  }
  // The box of the pixels of one colour inside r, in form coordinates.
  vcl::TRect BoxOf(TColor colour, const vcl::TRect& r) {
    vcl::TRect box;
    bool any = false;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        if (At(x, y) != colour) continue;
        if (!any) box = vcl::Rect(x, y, x + 1, y + 1);
        box = vcl::Rect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                        std::max(box.Bottom, y + 1));
        any = true;
      }
    return box;
  }
  void Draw() { form.Repaint(); }
};

TEST_F(ImageFixture, AutosizeTakesThePictureOrTwentyPixelsPlusTheBevel) {
  auto pic = SolidPicture(30, 12, kRed);
  struct Case { bool picture; bool bevel; int width, height; };
  for (Case c : {Case{false, false, 20, 20}, Case{false, true, 24, 24},
                 Case{true, false, 30, 12}, Case{true, true, 34, 16}}) {
    w::TSknNImage* i = Image(100, 50, 77, 77);
    if (c.bevel) i->Bevel()->SetMode(w::bmWindows);
    ASSERT_EQ(i->BevelExtent(), c.bevel ? 2 : 0);
    if (c.picture) i->SetBitmap(pic.get());
    i->SetStyle(w::sbAutosize);
    Draw();
    EXPECT_EQ(i->Width(), c.width) << c.picture << c.bevel;
    EXPECT_EQ(i->Height(), c.height) << c.picture << c.bevel;
    EXPECT_EQ(i->Left(), 100);
    EXPECT_EQ(i->Top(), 50);
    delete i;
  }
}

TEST_F(ImageFixture, AnImageShowsItsControlsPictureUntilThatControlIsFreed) {
  auto pic = SolidPicture(10, 10, kRed);
  w::TSknNImage* a = Image(0, 0);
  a->SetBitmap(pic.get());
  w::TSknNImage* b = Image(100, 0);
  b->SetTransparent(false);
  b->SetControl(b);
  EXPECT_EQ(b->Control(), nullptr);
  b->SetControl(a);
  Draw();
  EXPECT_EQ(b->GetPicture(nullptr), a->Bitmap());
  EXPECT_EQ(BoxOf(kRed, vcl::Rect(100, 0, 140, 40)), vcl::Rect(100, 0, 110, 10));
  // The image itself keeps its own empty bitmap.
  EXPECT_TRUE(b->Bitmap()->Empty());

  delete a;
  EXPECT_EQ(b->Control(), nullptr);
  Draw();
  EXPECT_TRUE(BoxOf(kRed, vcl::Rect(100, 0, 140, 40)).IsEmpty());
  EXPECT_EQ(At(120, 20), vcl::ColorToRGB(vcl::clWindow));
}

TEST_F(ImageFixture, ATransparentImageWithoutPictureOrBevelDrawsNothing) {
  w::TSknNImage* i = Image(20, 20);
  ASSERT_TRUE(i->Transparent());
  Draw();
  EXPECT_EQ(BoxOf(kFormBack, vcl::Rect(20, 20, 60, 60)), vcl::Rect(20, 20, 60, 60));
  // An opaque one fills itself with its colour, and a bevel is drawn even without a picture.
  i->SetTransparent(false);
  Draw();
  EXPECT_EQ(At(40, 40), vcl::ColorToRGB(vcl::clWindow));
  i->SetTransparent(true);
  i->Bevel()->SetMode(w::bmWindows);
  Draw();
  EXPECT_NE(At(20, 20), kFormBack);
  EXPECT_EQ(At(40, 40), kFormBack);
}

TEST_F(ImageFixture, EachStylePlacesThePictureAsItsFlagsSay) {
  // 20 x 10 in 40 x 40 without a bevel. sbKeepWidth carries the keep-height bit, sbKeepHeight
  // the keep-width bit, as the style table gives them.
  auto pic = SolidPicture(20, 10, kRed);
  struct Case { w::TSknBitmapStyle style; vcl::TRect placed; int count; };
  const Case cases[] = {
      {w::sbNone, vcl::Rect(0, 0, 20, 10), 200},
      {w::sbCenter, vcl::Rect(10, 15, 30, 25), 200},
      {w::sbStretch, vcl::Rect(0, 0, 40, 40), 1600},
      {w::sbTile, vcl::Rect(0, 0, 40, 40), 1600},
      {w::sbKeepAspRatio, vcl::Rect(0, 0, 40, 20), 800},
      {w::sbKeepWidth, vcl::Rect(0, 0, 40, 40), 1600},
      {w::sbKeepHeight, vcl::Rect(0, 0, 40, 20), 800},
  };
  w::TSknNImage* i = Image(50, 50);
  i->SetTransparent(false);
  i->SetBitmap(pic.get());
  for (const Case& c : cases) {
    i->SetStyle(c.style);
    Draw();
    vcl::TRect placed = BoxOf(kRed, vcl::Rect(50, 50, 90, 90));
    vcl::OffsetRect(placed, -50, -50);
    EXPECT_EQ(placed, c.placed) << int(c.style);
    int count = 0;
    for (int y = 50; y < 90; ++y)
      for (int x = 50; x < 90; ++x) count += At(x, y) == kRed;
    EXPECT_EQ(count, c.count) << int(c.style);
  }
  // With a bevel the picture is placed inside it and clipped to it.
  i->Bevel()->SetMode(w::bmWindows);
  i->SetBitmap(SolidPicture(60, 60, kRed).get());
  i->SetStyle(w::sbNone);
  Draw();
  EXPECT_EQ(BoxOf(kRed, vcl::Rect(50, 50, 90, 90)), vcl::Rect(52, 52, 88, 88));
}

TEST(ImageStyleFlags, ClippingIsInvertedWithoutABevel) {
  struct Case { w::TSknBitmapStyle style; vcl::Word withBevel, without; };
  for (Case c : {Case{w::sbNone, 1, 0}, Case{w::sbAutosize, 1, 0}, Case{w::sbCenter, 9, 8},
                 Case{w::sbStretch, 16, 17}, Case{w::sbTile, 33, 32},
                 Case{w::sbKeepAspRatio, 1552, 1553}, Case{w::sbKeepWidth, 529, 528},
                 Case{w::sbKeepHeight, 1041, 1040}}) {
    EXPECT_EQ(w::SknImageStyleFlags(c.style, true), c.withBevel) << int(c.style);
    EXPECT_EQ(w::SknImageStyleFlags(c.style, false), c.without) << int(c.style);
  }
}

TEST_F(ImageFixture, TransparentColoursLetTheBackgroundOrTheGivenColourThrough) {
  auto pic = SolidPicture(20, 20, kRed);
  pic->Canvas()->Brush()->SetColor(kGreen);
  pic->Canvas()->FillRect(vcl::Rect(5, 5, 15, 15));
  w::TSknNImage* i = Image(0, 0, 20, 20);
  i->SetBitmap(pic.get());
  i->TransparentStyle()->SetColor(kGreen);
  i->TransparentStyle()->SetMode(w::tpRBTranspColor);
  Draw();
  EXPECT_EQ(At(10, 10), kFormBack);
  EXPECT_EQ(At(2, 2), kRed);
  // Brush copy: the bitmap's own transparent colour (its bottom-left pixel, red) becomes the
  // given colour.
  i->TransparentStyle()->SetMode(w::tpTransparentColor);
  Draw();
  EXPECT_EQ(At(2, 2), kGreen);
  EXPECT_EQ(At(10, 10), kGreen);

  w::TSknTransparent copy;
  copy.Assign(i->TransparentStyle());
  EXPECT_EQ(copy.Color(), kGreen);
  EXPECT_EQ(copy.Mode(), w::tpTransparentColor);
}

TEST_F(ImageFixture, BackFXChangesTheDrawnCopyOnly) {
  auto pic = SolidPicture(10, 10, kRed);
  w::TSknNImage* i = Image(0, 0, 10, 10);
  i->SetBitmap(pic.get());
  i->BackFX()->SetGrayScale(true);
  Draw();
  const TColor drawn = At(5, 5);
  EXPECT_EQ(vcl::GetRValue(drawn), vcl::GetGValue(drawn));
  EXPECT_EQ(vcl::GetGValue(drawn), vcl::GetBValue(drawn));
  EXPECT_NE(drawn, kRed);
  EXPECT_EQ(i->Bitmap()->Canvas()->Pixels(5, 5), kRed);
}

// A query that draws its picture into the copy paint's temporary bitmap.
class TemporaryImage : public w::TSknNImage {
 public:
  using w::TSknNImage::TSknNImage;
  vcl::TBitmap* GetPicture(vcl::TBitmap* Temporary) override {
    if (!Temporary) return w::TSknNImage::GetPicture(nullptr);
    Temporary->SetSize(10, 10);
    Temporary->Canvas()->Brush()->SetColor(kGreen);
    Temporary->Canvas()->FillRect(vcl::Rect(0, 0, 10, 10));
    return Temporary;
  }
};

TEST_F(ImageFixture, ACopyPaintLeavesTheControlsPictureAlive) {
  auto pic = SolidPicture(10, 10, kRed);
  w::TSknNImage* a = Image(0, 0);
  a->SetBitmap(pic.get());
  w::TSknNImage* b = Image(100, 0);
  b->SetControl(a);
  Draw();
  a->PaintAsCopy();
  b->PaintAsCopy();
  b->PaintAsCopy();
  // Both pictures are still the owner's and drawable (a freed one would fail under ASan).
  EXPECT_EQ(a->Bitmap()->Width(), 10);
  EXPECT_EQ(a->Bitmap()->Canvas()->Pixels(3, 3), kRed);
  Draw();
  EXPECT_EQ(At(103, 3), kRed);

  // A query that hands back the temporary: drawn, then freed by the copy paint.
  auto* t = new TemporaryImage(&form);
  t->SetParent(&form);
  t->SetBounds(200, 0, 10, 10);
  t->PaintAsCopy();
  EXPECT_EQ(At(203, 3), kGreen);
}

}  // namespace
