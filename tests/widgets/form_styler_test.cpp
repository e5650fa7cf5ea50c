// Caption-bar metrics, the form styler (its hook, text answers and caption painting on a bitmap)
// and the simple panel's size-grip room.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <set>

#include "platform/vcl/forms.h"
#include "widgets/caption_metrics.h"
#include "widgets/form_styler.h"
#include "widgets/simple_panel.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;
using vcl::TRect;

namespace {

// The expected rectangles are built from system metrics rather than fixed numbers, so the tests
// hold for whatever sizes the platform layer reports.
int BorderSize() { return vcl::GetSystemMetrics(vcl::SM_CXBORDER); }
int CaptionButtonSize() { return vcl::GetSystemMetrics(vcl::SM_CXSIZE); }

// Expects the caption inside the sizing frame, with the text between the icon on the left and
// three buttons on the right.
TEST(CaptionMetrics, SizeableWindowWithAllButtons) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  form.Show();
  TRect caption, text;
  // The flags go both ways: options are read from them and findings written back, so they must be
  // set before each call.
  std::uint16_t flags = 0;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  const int frame = vcl::GetSystemMetrics(vcl::SM_CXFRAME);
  // The bottom lies one border line above frame plus caption height: a frame of 4, a caption of 19
  // and a border of 1 would give 22.
  EXPECT_EQ(caption, vcl::Rect(frame, frame, 300 - frame, vcl::GetSystemMetrics(vcl::SM_CYCAPTION) + frame - BorderSize()));
  // The close button takes its own width plus three borders, the other two one width each. With
  // buttons of 18 and a border of 1 the text would end 21 + 36 = 57 pixels before the caption
  // does.
  EXPECT_EQ(text.Right, caption.Right - (CaptionButtonSize() + 3 * BorderSize()) - 2 * CaptionButtonSize());
  EXPECT_EQ(text.Left, caption.Left + vcl::GetSystemMetrics(vcl::SM_CXSMICON) + frame + BorderSize());
  EXPECT_EQ(text.Bottom, caption.Bottom);
  EXPECT_EQ(flags, w::cfIcon);
  // The caption may be cut where the text ends.
  flags = w::cfTextEnd;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  // With cfTextEnd passed in, the caption gives up the button area and ends together with the
  // text.
  EXPECT_EQ(caption.Right, text.Right);
}

TEST(CaptionMetrics, DialogFrameWithoutSystemMenu) {
  vcl::TForm form(nullptr);
  form.SetBorderStyle(vcl::bsDialog);
  // Without border icons there is neither an icon nor a button to keep clear of, so the text runs
  // to the caption's right end and is only moved in by two borders on the left.
  form.SetBorderIcons(0);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  TRect caption, text;
  std::uint16_t flags = 0;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  const int dlg = vcl::GetSystemMetrics(vcl::SM_CXDLGFRAME);
  EXPECT_EQ(caption, vcl::Rect(dlg, dlg, 200 - dlg, vcl::GetSystemMetrics(vcl::SM_CYCAPTION) + dlg - BorderSize()));
  EXPECT_EQ(text.Left, caption.Left + 2 * BorderSize());
  EXPECT_EQ(text.Right, caption.Right);
  EXPECT_EQ(flags, 0);
}

TEST(CaptionMetrics, MinimisedWindowMovesTheCaptionBottomUp) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  form.Show();
  TRect caption, text;
  std::uint16_t flags = 0;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  // Keeps the bottom of the normal window for comparison, because the same rectangle is filled
  // again after minimising.
  const int bottom = caption.Bottom;
  form.SetWindowState(vcl::wsMinimized);
  ASSERT_TRUE(vcl::IsIconic(form.Handle()));
  // The first call wrote its findings into the flags; they are cleared so they do not act as input
  // to the second.
  flags = 0;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  EXPECT_EQ(flags & w::cfMinimized, w::cfMinimized);
  EXPECT_EQ(caption.Bottom, bottom - vcl::GetSystemMetrics(vcl::SM_CYBORDER));
  EXPECT_EQ(text.Bottom, caption.Bottom);
}

// The form is never shown, and the text rectangle starts with the recognisable values 1 to 4. Both
// a hidden window and a null handle must leave the rectangle and the flags as they were.
TEST(CaptionMetrics, HiddenWindowLeavesTheTextRectangle) {
  vcl::TForm form(nullptr);
  TRect text = vcl::Rect(1, 2, 3, 4);
  std::uint16_t flags = 0;
  w::SknGetCaptionTextRect(form.Handle(), vcl::Rect(0, 0, 100, 19), vcl::WS_SYSMENU, text, flags, 0);
  EXPECT_EQ(text, vcl::Rect(1, 2, 3, 4));
  w::SknGetCaptionTextRect(nullptr, vcl::Rect(0, 0, 100, 19), vcl::WS_SYSMENU, text, flags, 0);
  EXPECT_EQ(text, vcl::Rect(1, 2, 3, 4));
  EXPECT_EQ(flags, 0);
}

TEST(CaptionMetrics, SmallCaptionOfAToolWindow) {
  vcl::TForm form(nullptr);
  form.SetBorderStyle(vcl::bsToolWindow);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  TRect caption, text;
  std::uint16_t flags = 0;
  w::SknGetCaptionRects(form.Handle(), caption, text, flags);
  EXPECT_EQ(flags & w::cfSmallCaption, w::cfSmallCaption);
  // The text keeps the small caption's rectangle, moved in for the tool window's close button.
  EXPECT_EQ(text.Left, 4 * BorderSize());
  EXPECT_EQ(text.Right, 200 - vcl::GetSystemMetrics(vcl::SM_CXSMSIZE) - 3 * BorderSize() - 2 * BorderSize());
}

// Gives the form a known caption before any styler exists, so the tests can tell whether that text
// is hidden, saved and given back.
struct StyledForm : ::testing::Test {
  vcl::TForm form{nullptr};
  void SetUp() override {
    form.SetCaption("Korvane");
    form.SetBounds(0, 0, 300, 120);
  }
};

TEST_F(StyledForm, HookedStylerAnswersTheTextAndGivesTheCaptionBack) {
  auto* styler = new w::TSknFormStyler(&form);
  // Without this option the styler keeps the real caption to itself and leaves a single space on
  // the form. The option is cleared before StartHook, so the hook starts with it already off.
  styler->SetOptions(styler->Options() & ~w::fsUseFormCaption);
  styler->StartHook();
  ASSERT_TRUE(styler->HasHook());
  EXPECT_EQ(form.Caption(), " ");
  EXPECT_EQ(vcl::GetWindowText(form.Handle()), " ");
  EXPECT_EQ(vcl::GetWindowTextLength(form.Handle()), 1);
  EXPECT_EQ(styler->SavedCaption(), "Korvane");
  // A buffer of one takes only the terminating zero; a buffer of none is left alone.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(form.Perform(vcl::WM_GETTEXT, 1, reinterpret_cast<vcl::LPARAM>(buffer)), 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');
  // Puts the marker back, since the call above overwrote it with the zero; only then does an
  // unchanged x prove that nothing was written.
  buffer[0] = 'x';
  form.Perform(vcl::WM_GETTEXT, 0, reinterpret_cast<vcl::LPARAM>(buffer));
  EXPECT_EQ(buffer[0], 'x');
  // Disabling takes the hook off and restores the caption in one step, with no separate call.
  styler->SetEnabled(false);
  EXPECT_FALSE(styler->HasHook());
  EXPECT_EQ(form.Caption(), "Korvane");
  EXPECT_EQ(vcl::GetWindowText(form.Handle()), "Korvane");
}

// The options keep their defaults here, and the window text stays the form's own both while hooked
// and after the styler is gone.
TEST_F(StyledForm, WithTheFormsCaptionTheFormAnswers) {
  auto* styler = new w::TSknFormStyler(&form);
  styler->StartHook();
  ASSERT_TRUE(styler->HasHook());
  EXPECT_EQ(vcl::GetWindowText(form.Handle()), "Korvane");
  delete styler;
  EXPECT_EQ(vcl::GetWindowText(form.Handle()), "Korvane");
}

TEST_F(StyledForm, FreeingTheStylerGivesTheCaptionBack) {
  auto* styler = new w::TSknFormStyler(&form);
  // Replaces the whole option set, so fsUseFormCaption is dropped as well and the caption is
  // swapped for a space.
  styler->SetOptions(w::fsUseDefaultFont);
  styler->StartHook();
  EXPECT_EQ(form.Caption(), " ");
  // Deleted while the hook is still on: the destructor has to give the caption back, as no one
  // else holds the text.
  delete styler;
  EXPECT_EQ(form.Caption(), "Korvane");
}

// The caption bar painted on a 300 x 19 bitmap with the rectangles of a sizeable form.
struct CaptionBar : StyledForm {
  // At 24 bits the painted colours are kept exactly, so pixels can be compared for equality.
  vcl::TBitmap bmp{300, 19, vcl::pf24bit};
  w::TSknFormStyler* styler = nullptr;
  TRect caption = vcl::Rect(0, 0, 300, 19), text = vcl::Rect(25, 0, 240, 19);
  void SetUp() override {
    // The override replaces the base version, so it has to be called by hand; without it there
    // would be no caption text to paint.
    StyledForm::SetUp();
    form.Show();
    styler = new w::TSknFormStyler(&form);
    // The tests switch between active and inactive by sending WM_NCACTIVATE to the form, which
    // reaches the styler only through this hook.
    styler->StartHook();
    // Fuchsia marks pixels that nothing has painted yet.
    bmp.Canvas()->Brush()->SetColor(vcl::clFuchsia);
    bmp.Canvas()->FillRect(vcl::Rect(0, 0, 300, 19));
  }
  TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
  // The bounding box of the pixels of colour c.
  TRect BoxOf(TColor c) {
    // Starts inside out, so the first match sets all four sides and a colour that is absent leaves
    // (1000, 1000, -1, -1). Right and bottom are exclusive: a single pixel at (5, 3) gives (5, 3,
    // 6, 4).
    TRect box(1000, 1000, -1, -1);
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 300; ++x)
        if (At(x, y) == c) box = vcl::Rect(std::min(box.Left, x), std::min(box.Top, y),
                                           std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
    return box;
  }
};

TEST_F(CaptionBar, ActiveCaptionIsAGradientWithTheCaptionInBold) {
  form.Perform(vcl::WM_NCACTIVATE, 1, 0);  // reaches the styler through the hook
  ASSERT_TRUE(styler->CaptionActive());
  // A small number of steps is easy to count: row 0 must show exactly eight different colours
  // between black and the caption colour.
  styler->SetColors(8);
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, 0, false);
  EXPECT_EQ(At(0, 0), vcl::clBlack);
  EXPECT_EQ(At(299, 0), vcl::ColorToRGB(vcl::clActiveCaption));
  std::set<TColor> steps;
  for (int x = 0; x < 300; ++x) steps.insert(At(x, 0));
  EXPECT_EQ(steps.size(), 8u);
  // The caption text colour is black in this scheme, so the text is white, inside the text area.
  ASSERT_EQ(vcl::ColorToRGB(vcl::clCaptionText), vcl::clBlack);
  // The box of all white pixels stands for the extent of the text: it starts within 4 pixels of
  // the text area's left edge and stays inside its right edge.
  const TRect box = BoxOf(vcl::clWhite);
  EXPECT_GE(box.Left, text.Left);
  EXPECT_LT(box.Left, text.Left + 4);
  EXPECT_LE(box.Right, text.Right);
  EXPECT_GT(box.Width(), 30);
  EXPECT_EQ(bmp.Canvas()->Font()->Style(), vcl::TFontStyles{vcl::fsBold});

  QDir().mkpath(KORVANE_ARTIFACTS);
  // Painted again with finer steps only to save a picture for viewing; nothing after this is
  // checked.
  styler->SetColors(32);
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, 0, false);
  bmp.SaveToFile(std::string(KORVANE_ARTIFACTS) + "/widgets-caption-bar.bmp");
}

TEST_F(CaptionBar, InactiveCaptionIsPaintedOnlyWithTheInactiveGradient) {
  form.Perform(vcl::WM_NCACTIVATE, 0, 0);
  ASSERT_FALSE(styler->CaptionActive());
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, 0, false);
  EXPECT_EQ(BoxOf(vcl::clFuchsia), vcl::Rect(0, 0, 300, 19));  // untouched
  // Adds the option to those already set, so the second painting differs from the first in this
  // one respect.
  styler->SetOptions(styler->Options() | w::fsInactiveGradient);
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, 0, false);
  EXPECT_EQ(At(0, 0), vcl::clBlack);
  EXPECT_EQ(At(299, 0), vcl::ColorToRGB(vcl::clInactiveCaption));
}

TEST_F(CaptionBar, OwnerDrawingGetsTheBarAndTheTextRectangles) {
  form.Perform(vcl::WM_NCACTIVATE, 1, 0);
  TRect bar, label;
  // The handlers only record their rectangles and paint nothing. Any change to the fuchsia bounds
  // would therefore come from the styler itself, which must leave the bar to them.
  styler->OnPaint = [&](vcl::TObject*, vcl::TCanvas*, const TRect& r) { bar = r; };
  styler->OnCaptionPaint = [&](vcl::TObject*, vcl::TCanvas*, const TRect& r) { label = r; };
  styler->SetPaintMode(w::pcOwnerDraw);
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, 0, false);
  EXPECT_EQ(bar, caption);
  EXPECT_EQ(label, text);
  EXPECT_EQ(BoxOf(vcl::clFuchsia), vcl::Rect(0, 0, 300, 19));
}

TEST_F(CaptionBar, TheIconAreaIsCapturedAndDrawnBack) {
  form.Perform(vcl::WM_NCACTIVATE, 1, 0);
  bmp.Canvas()->Brush()->SetColor(vcl::clLime);
  // The lime square lies within the icon area, x 0 to 25, and stands in for an icon that is
  // already on the canvas. It survives only if that area is captured before the gradient covers
  // it.
  bmp.Canvas()->FillRect(vcl::Rect(3, 3, 10, 10));
  styler->PaintCaptionBar(bmp.Canvas(), caption, text, w::cfIcon, true);
  EXPECT_EQ(styler->IconBitmap()->Width(), text.Left - caption.Left);
  EXPECT_EQ(At(5, 5), vcl::clLime);
}

TEST(SimplePanel, SizeGripKeepsTheBottomSixteenPixelsFree) {
  vcl::TForm form(nullptr);
  auto* panel = new w::TSknSimplePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 100);
  auto* child = new w::TSknSimplePanel(&form);
  child->SetParent(panel);
  child->SetHeight(20);
  child->SetAlign(vcl::alBottom);
  // Measured rather than assumed to be 100, so the check on the 16 pixels does not depend on any
  // border of the panel.
  const int bottom = child->Top() + child->Height();
  panel->SetSizeGrip(true);
  // Lays the children out again, so that the bottom-aligned child takes up the reduced area before
  // it is measured.
  panel->Realign();
  EXPECT_EQ(child->Top() + child->Height(), bottom - 16);
  EXPECT_TRUE(panel->SupportsThemes());
  EXPECT_TRUE(panel->GetCtlXP());
}

}  // namespace
