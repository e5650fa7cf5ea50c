// Group boxes: the frame with and without a caption, the gap behind the caption, turned captions
// on the sides, the band the children are aligned below, the caption font following the parent,
// and the caption's accelerator.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/group_box.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// The box of the pixels of one colour inside r.
vcl::TRect ControlBoxOf(vcl::TWinControl* c, TColor colour, const vcl::TRect& r) {
  vcl::TRect box;
  bool any = false;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      if (PaintedAt(c, x, y) != colour) continue;
      if (!any) box = vcl::Rect(x, y, x + 1, y + 1);
      box = vcl::Rect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                      std::max(box.Bottom, y + 1));
      any = true;
    }
  return box;
}

struct GroupBoxFixture : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknGroupBox* box = nullptr;
  const TColor face = vcl::ColorToRGB(vcl::clBtnFace);
  const TColor shadow = vcl::ColorToRGB(vcl::clBtnShadow);
  const TColor light = vcl::ColorToRGB(vcl::clBtnHighlight);
  const TColor text = vcl::RGB(0, 0, 255);

  void SetUp() override {
    form.SetBounds(0, 0, 400, 300);
    box = new w::TSknGroupBox(&form);
    box->SetParent(&form);
    box->SetLeft(10);
    box->SetTop(10);
    form.Show();
    Settle();
  }
  void Settle() {
    vcl::Application->ProcessMessages();
    box->Repaint();
  }
  // A caption font of the given pixel height in the text colour, without smoothing so that the
  // text's box is exact; the band follows the next
  // change of the caption effect.
  void UseCaptionFont(int height) {
    vcl::TFont f;
    f.SetName("Arial");
    f.SetHeight(-height);
    f.SetColor(text);
    f.SetQuality(vcl::fqNonAntialiased);  // every letter pixel in the text colour
    box->SetCaptionFont(f);
    box->CaptionFont3D()->Change();
  }
};

TEST_F(GroupBoxFixture, StartsAsTheClassicBoxOnItsParentsColour) {
  EXPECT_EQ(box->Width(), 185);
  EXPECT_EQ(box->Height(), 105);
  EXPECT_EQ(box->Bevel()->Mode(), w::bmWindows);
  EXPECT_TRUE(box->ParentColor());
  EXPECT_TRUE(box->CaptionParentFont());
  EXPECT_EQ(box->Alignment(), w::gcaTopLeft);
  EXPECT_EQ(box->CaptionOffset(), 8);
  EXPECT_FALSE(box->TabStop());
  EXPECT_EQ(vcl::GetWindowLong(box->Handle(), vcl::GWL_EXSTYLE) & vcl::WS_EX_CLIENTEDGE, 0);
}

TEST_F(GroupBoxFixture, AnEmptyCaptionFramesTheWholeClientAreaWithoutAGap) {
  for (const char* caption : {"", "   "}) {
    box->SetCaption(caption);
    Settle();
    const int W = box->Width(), H = box->Height();
    // The etched frame: a shadow line then a light line inside it, on all four sides.
    for (int x = 0; x < W - 1; ++x) {
      ASSERT_EQ(PaintedAt(box, x, 0), shadow) << "x " << x << " caption '" << caption << "'";
      ASSERT_EQ(PaintedAt(box, x, H - 1), light) << "x " << x;
    }
    for (int y = 0; y < H - 1; ++y) ASSERT_EQ(PaintedAt(box, 0, y), shadow) << "y " << y;
    EXPECT_EQ(PaintedAt(box, 1, 1), light);
    EXPECT_EQ(PaintedAt(box, W / 2, H / 2), face);
  }
}

TEST_F(GroupBoxFixture, TopLeftCaptionSitsInTheFrameAndTheChildrenBelowTheBand) {
  UseCaptionFont(14);
  ASSERT_EQ(box->CaptionBand(), 16) << "pick a font height that gives a band of 16";
  auto* child = new vcl::TPanel(&form);
  child->SetParent(box);
  child->SetAlign(vcl::alTop);
  child->SetHeight(20);
  box->SetCaption("Group");
  Settle();
  const int W = box->Width();

  // The frame's top edge lies at band / 2 - 1.
  EXPECT_EQ(PaintedAt(box, W - 10, 7), shadow);
  EXPECT_EQ(PaintedAt(box, W - 10, 8), light);
  EXPECT_EQ(PaintedAt(box, 0, 40), shadow);
  // The caption starts at the offset; the line is cleared from two pixels before it to the
  // text's right edge and resumes after it.
  const vcl::TRect caption = ControlBoxOf(box, text, vcl::Rect(0, 0, W, 16));
  ASSERT_FALSE(caption.IsEmpty());
  EXPECT_GE(caption.Left, 8);
  EXPECT_LE(caption.Left, 9);
  EXPECT_EQ(PaintedAt(box, 5, 7), shadow);
  int resumes = 6;
  while (resumes < W && PaintedAt(box, resumes, 7) != shadow) ++resumes;
  EXPECT_GE(resumes, caption.Right);
  EXPECT_LE(resumes, caption.Right + 4);
  EXPECT_EQ(PaintedAt(box, 6, 7), face);
  EXPECT_EQ(PaintedAt(box, 7, 7), face);

  // Children are aligned below the band, inside the frame's two pixels.
  EXPECT_EQ(child->Top(), 16 + 2);
  EXPECT_EQ(child->Left(), 2);
  EXPECT_EQ(child->Width(), W - 4);
  // Moving the caption to the bottom moves the band there.
  box->SetAlignment(w::gcaBottomLeft);
  child->SetAlign(vcl::alBottom);
  EXPECT_EQ(child->Top() + child->Height(), box->Height() - 16 - 2);
}

TEST_F(GroupBoxFixture, SideCaptionsAreTurnedAndTakeATrueTypeFont) {
  // "MS Sans Serif" cannot be turned: the left and right sides give it the name Arial.
  struct Case { w::TSknGroupCaptionAlign align; bool renamed; };
  for (Case c : {Case{w::gcaTopRight, false}, Case{w::gcaBottomCenter, false},
                 Case{w::gcaLeftCenter, true}, Case{w::gcaRightBottom, true}}) {
    box->SetAlignment(w::gcaTopLeft);
    box->CaptionFont()->SetName("MS Sans Serif");
    box->SetAlignment(c.align);
    EXPECT_EQ(box->CaptionFont()->Name(), c.renamed ? "Arial" : "MS Sans Serif") << int(c.align);
  }

  box->SetAlignment(w::gcaTopLeft);
  UseCaptionFont(14);
  box->SetCaption("Side");
  box->SetAlignment(w::gcaRightTop);
  Settle();
  const int W = box->Width(), H = box->Height(), B = box->CaptionBand();
  const vcl::TRect caption = ControlBoxOf(box, text, vcl::Rect(0, 0, W, H));
  ASSERT_FALSE(caption.IsEmpty());
  // Turned by 270 degrees: taller than wide, in the band at the right, starting CaptionOffset
  // + 2 below the top (a letter's side bearing may add a pixel).
  EXPECT_GT(caption.Height(), 2 * caption.Width());
  EXPECT_GE(caption.Left, W - B);
  EXPECT_GE(caption.Top, 8 + 2);
  EXPECT_LE(caption.Top, 8 + 2 + 1);
  // Below the caption the frame's right edge stands at W - (B / 2 - 1): light, then shadow.
  EXPECT_EQ(PaintedAt(box, W - (B / 2 - 1) - 1, H - 10), light);
  EXPECT_EQ(PaintedAt(box, W - (B / 2 - 1) - 2, H - 10), shadow);
  EXPECT_EQ(PaintedAt(box, W - (B / 2 - 1), H - 10), face);
  EXPECT_EQ(box->CaptionFont()->Name(), "Arial");
}

TEST_F(GroupBoxFixture, TheCaptionFontFollowsTheParentUntilItIsSetItself) {
  form.Font()->SetSize(14);
  EXPECT_EQ(box->CaptionFont()->Size(), 14);
  EXPECT_TRUE(box->CaptionParentFont());
  // The box's own font no longer follows; the caption still does.
  box->Font()->SetName("DejaVu Serif");
  ASSERT_FALSE(box->ParentFont());
  form.Font()->SetSize(16);
  EXPECT_EQ(box->CaptionFont()->Size(), 16);
  EXPECT_EQ(box->Font()->Size(), 14);

  vcl::TFont own;
  own.SetName("DejaVu Sans Mono");
  own.SetSize(9);
  box->SetCaptionFont(own);
  EXPECT_FALSE(box->CaptionParentFont());
  form.Font()->SetSize(18);
  EXPECT_EQ(box->CaptionFont()->Size(), 9);
  // Switched on again, the caption takes the box's font at once.
  box->SetCaptionParentFont(true);
  EXPECT_TRUE(box->CaptionParentFont());
  EXPECT_EQ(box->CaptionFont()->Name(), "DejaVu Serif");
}

TEST_F(GroupBoxFixture, TheCaptionsAcceleratorFocusesTheFirstChild) {
  box->SetCaption("&Players");
  auto* second = new vcl::TEdit(&form);
  second->SetParent(box);
  second->SetBounds(10, 60, 80, 20);
  auto* first = new vcl::TEdit(&form);
  first->SetParent(box);
  first->SetBounds(10, 30, 80, 20);
  first->SetTabOrder(0);
  second->SetTabOrder(1);
  auto* outside = new vcl::TEdit(&form);
  outside->SetParent(&form);
  outside->SetBounds(250, 10, 80, 20);
  outside->SetFocus();
  Settle();
  ASSERT_TRUE(outside->Focused());

  EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'x'), 0);
  EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'p'), 1);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(first->Focused());
  // A disabled box takes no accelerator.
  outside->SetFocus();
  box->SetEnabled(false);
  EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'p'), 0);
}

}  // namespace
