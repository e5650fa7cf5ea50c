// Control bases and panels, read from the controls' retained pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>
#include <vector>

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/face_controller.h"
#include "widgets/lists.h"
#include "widgets/panels.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;
using vcl::TPoint;

namespace {

// Reads one pixel of the control's retained picture and repacks red, green and blue as a TColor,
// dropping alpha so that the result compares directly with Canvas Pixels. Coordinates are those of
// the control passed in. A windowless control is looked up through its parent, with its own Left
// and Top added.
TColor ShownAt(vcl::TWinControl* c, int x, int y) {
  const QRgb p = c->Picture()->pixel(x, y);
  return vcl::RGB(qRed(p), qGreen(p), qBlue(p));
}

// Pictures hold plain RGB values, while constants such as clBtnFace name a system colour, so an
// expected system colour has to be resolved before it is compared with a pixel.
TColor Sys(TColor c) { return vcl::ColorToRGB(c); }

// A windowless control that paints only its background: the parent's picture when
// transparent, its Color when opaque.
class PanelBackOnly : public w::TSknBaseGraphicControl {
 public:
  using TSknBaseGraphicControl::TSknBaseGraphicControl;
  using TSknBaseGraphicControl::BoundsChanged;
  using TSknBaseGraphicControl::OnBoundsChange;
  // Raised by Dispatch for each CM_SKNTRANSPARENTCHANGED, so a test can tell a real change of
  // transparency from a repeated assignment.
  int transparentMessages = 0;
  // Counts the message, then hands it on, so the base still does its own work for it.
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == w::CM_SKNTRANSPARENTCHANGED) ++transparentMessages;
    TSknBaseGraphicControl::Dispatch(m);
  }
  // Makes the control redraw itself from inside a mouse handler, which lets a test check that such
  // a repaint gives the same picture as a normal one.
  void MouseDown(vcl::TMouseButton, vcl::TShiftState, int, int) override { Refresh(); }

 protected:
  void Paint() override {
    // The origin (0, 0) belongs to the control's own client area. Finding the matching place in
    // the parent's picture is left to PaintBackground.
    if (UsesParentBackground())
      PaintBackground(Canvas(), ClientRect(), TPoint(0, 0));
    else
      FillBackground();
  }
};

// Counts the window re-creations.
class CountingPanel : public w::TSknPanelFill {
 public:
  using TSknPanelFill::TSknPanelFill;
  using TSknPanelFill::DoMouseEnter;
  using TSknPanelFill::DoMouseExit;
  // Both counts go up before the base call. Showing the form already creates the window, so a test
  // interested in later re-creations resets creates first.
  int creates = 0, destroys = 0;

 protected:
  void CreateWnd() override { ++creates; TSknPanelFill::CreateWnd(); }
  void DestroyWnd() override { ++destroys; TSknPanelFill::DestroyWnd(); }
};

// A 200 by 100 panel at (10, 10) on a 400 by 300 form, with a bevel of two one-pixel styles around
// a tiled bitmap. The form owns the panel, so the raw pointer is never deleted here.
struct PanelFixture : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknPanelFill* panel = nullptr;
  std::unique_ptr<vcl::TBitmap> tile = PixelTile();

  void SetUp() override {
    form.SetBounds(0, 0, 400, 300);
    panel = new w::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 200, 100);
    panel->Bevel()->SetStyleOuter(w::bvLowered);
    panel->Bevel()->SetStyleInner(w::bvFrameRaised);
    panel->Bevel()->SetWidthOuter(1);
    panel->Bevel()->SetWidthInner(1);
    panel->FillObject()->SetBitmap(tile.get());
    panel->FillObject()->SetTileMode(w::tmTile);
    panel->FillObject()->SetStyle(w::sfBitmap);
    form.Show();
    Settle();
  }
  // Pending messages run first, so the explicit repaints work on the settled state. The form is
  // painted before the panel lying on it. Controls nested deeper may need a Repaint of their own
  // after this.
  void Settle() {
    vcl::Application->ProcessMessages();
    form.Repaint();
    panel->Repaint();
  }
};

}  // namespace

TEST_F(PanelFixture, BevelAroundATileRepeatingFromTheOrigin) {
  // One pixel for the outer style, one for the inner and one more for the frame make 3. The
  // expected rectangles in this test and in the size grip test rest on that sum.
  const int bw = panel->Bevel()->BevelWidth();
  ASSERT_EQ(bw, 3);  // a frame style takes one pixel more
  // The bevel's own drawing of this rectangle is the reference for its rows and columns.
  vcl::TBitmap ref(200, 100);
  vcl::TRect inner;
  // inner receives what the bevel leaves free: from 3 to 200 - 3 = 197 across and from 3 to 100 -
  // 3 = 97 down.
  panel->Bevel()->PaintBevel(ref.Canvas(), vcl::Rect(0, 0, 200, 100), inner, false);
  EXPECT_EQ(inner, vcl::Rect(3, 3, 197, 97));
  // Walks the three rings from the outside in, comparing top with bottom and left with right. The
  // sampled x values stay clear of the corners, where the edges meet.
  for (int i : {0, 1, 2}) {
    for (int x : {5, 100, 190}) {
      EXPECT_EQ(ShownAt(panel, x, i), ref.Canvas()->Pixels(x, i)) << x << "," << i;
      EXPECT_EQ(ShownAt(panel, x, 99 - i), ref.Canvas()->Pixels(x, 99 - i));
    }
    EXPECT_EQ(ShownAt(panel, i, 50), ref.Canvas()->Pixels(i, 50));
    EXPECT_EQ(ShownAt(panel, 199 - i, 50), ref.Canvas()->Pixels(199 - i, 50));
  }
  EXPECT_EQ(ShownAt(panel, 50, 0), Sys(vcl::clBtnShadow));  // lowered outer edge: shadow on top
  // The tile pattern starts at the panel's corner, not inside the bevel: (3, 3) shows tile pixel
  // (3, 3), not (0, 0). The last free pixel (196, 96) shows (4, 0), since 196 % 16 = 4 and 96 % 16
  // = 0.
  for (TPoint p : {TPoint(3, 3), TPoint(17, 5), TPoint(35, 40), TPoint(196, 96), TPoint(100, 63)})
    EXPECT_EQ(ShownAt(panel, p.X, p.Y), tile->Canvas()->Pixels(p.X % 16, p.Y % 16)) << p.X << "," << p.Y;
}

TEST_F(PanelFixture, TransparentChildShowsTheBufferOpaqueItsColour) {
  auto* child = new PanelBackOnly(&form);
  child->SetParent(panel);
  // Neither offset is a multiple of the 16-pixel tile (37 % 16 = 5, 21 % 16 = 5), so a child that
  // drew the background from its own origin would show a shifted pattern and fail.
  child->SetBounds(37, 21, 20, 12);
  Settle();
  // Compares every pixel of the child's 20 by 12 area in the panel's picture with the same place
  // in the panel's buffer, which holds the background without the child.
  auto same = [&] {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x)
        if (ShownAt(panel, 37 + x, 21 + y) != panel->Buffer()->Canvas()->Pixels(37 + x, 21 + y))
          return false;
    return true;
  };
  // Has to come before the first call of same, which dereferences the buffer.
  ASSERT_NE(panel->Buffer(), nullptr);
  EXPECT_TRUE(same());
  // Repainting itself from a mouse handler shows the same picture.
  panel->Canvas()->Brush()->SetColor(vcl::clRed);
  // Spoils the child's area in the picture but not in the buffer, so the comparison below can
  // succeed only if the click really made the area be drawn again.
  panel->Canvas()->FillRect(vcl::Bounds(37, 21, 20, 12));
  child->Perform(vcl::WM_LBUTTONDOWN, 0, vcl::MAKELPARAM(3, 3));
  vcl::Application->ProcessMessages();
  panel->Update();
  EXPECT_TRUE(same());

  child->SetColor(vcl::clLime);
  child->SetTransparent(false);
  Settle();
  EXPECT_EQ(ShownAt(panel, 40, 25), Sys(vcl::clLime));
}

TEST_F(PanelFixture, TransparentPanelPassesTheOuterPictureThrough) {
  auto* inner = new w::TSknPanelFill(&form);
  inner->SetParent(panel);
  // The inner panel lies at (20, 10) and its child at (5, 7), so child pixel (x, y) must show
  // buffer pixel (25 + x, 17 + y) of the outer panel.
  inner->SetBounds(20, 10, 120, 70);
  inner->Bevel()->SetWidthOuter(0);
  inner->Bevel()->SetStyleOuter(w::bvNone);
  inner->SetTransparent(true);
  auto* child = new PanelBackOnly(&form);
  child->SetParent(inner);
  child->SetBounds(5, 7, 10, 10);
  Settle();
  // Settle repaints only the form and the outer panel by name, so the nested panel is repainted
  // here before its picture is read.
  inner->Repaint();
  // A transparent panel keeps no buffer of its own. It still reports a background and passes on
  // the outer panel's bitmap, which is how a child two levels down finds its pixels.
  EXPECT_EQ(inner->Buffer(), nullptr);
  EXPECT_TRUE(inner->HasBackground());
  EXPECT_EQ(inner->GetBackgroundBitmap(), panel->Buffer());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(ShownAt(inner, 5 + x, 7 + y), panel->Buffer()->Canvas()->Pixels(25 + x, 17 + y));
}

TEST_F(PanelFixture, BufferKeepsOrRebuildsBySize) {
  vcl::TBitmap* buf = panel->Buffer();
  ASSERT_NE(buf, nullptr);
  // Exactly the panel's size does not cover it: every size message rebuilds.
  buf->Canvas()->SetPixels(5, 5, vcl::clFuchsia);
  // The size has not changed, yet the message alone rebuilds the buffer. The fuchsia pixel is the
  // marker: it vanishes when the buffer is drawn anew and survives when the buffer is kept.
  panel->Perform(vcl::WM_SIZE);
  EXPECT_NE(panel->Buffer()->Canvas()->Pixels(5, 5), vcl::clFuchsia);
  panel->SetBounds(10, 10, 260, 150);  // growing
  EXPECT_EQ(panel->Buffer()->Width(), 260);
  EXPECT_EQ(panel->Buffer()->Height(), 150);
  panel->SetBounds(10, 10, 150, 80);  // shrinking both ways keeps the larger buffer
  EXPECT_EQ(panel->Buffer()->Width(), 260);
  panel->Buffer()->Canvas()->SetPixels(5, 5, vcl::clFuchsia);
  panel->Perform(vcl::WM_SIZE);
  EXPECT_EQ(panel->Buffer()->Canvas()->Pixels(5, 5), vcl::clFuchsia);
  // The height grows from 80 to 100 here, but 150 by 100 is still smaller than the 260 by 150
  // buffer on both sides, so nothing is rebuilt.
  panel->SetBounds(10, 10, 150, 100);  // shrinking one way only still fits
  EXPECT_EQ(panel->Buffer()->Height(), 150);

  // A gradient runs across the whole area, so a larger buffer kept from before would show only
  // part of its colours. The buffer therefore shrinks to exactly 120 by 60.
  panel->FillObject()->SetStyle(w::sfGradient);  // a gradient always rebuilds
  panel->SetBounds(10, 10, 120, 60);
  EXPECT_EQ(panel->Buffer()->Width(), 120);
  EXPECT_EQ(panel->Buffer()->Height(), 60);

  panel->FillObject()->SetStyle(w::sfNone);  // an empty fill on an opaque panel keeps none
  EXPECT_EQ(panel->Buffer(), nullptr);
}

TEST_F(PanelFixture, BitmapListFillFollowsTheListAndItsRemoval) {
  auto* list = new w::TSknBitmapList(&form);
  // The item is added without a bitmap and receives the red one below, so the fill has to pick up
  // the item's own content.
  auto* item = list->Items(list->AddItem(nullptr));
  vcl::TBitmap red(8, 8);
  red.Canvas()->Brush()->SetColor(vcl::clRed);
  red.Canvas()->FillRect(vcl::Rect(0, 0, 8, 8));
  item->SetBitmap(&red);
  panel->FillObject()->SetStyle(w::sfBitmapList);
  panel->FillObject()->SetTileMode(w::tmTile);
  panel->SetImageList(list);
  Settle();
  // The fixture's 16-pixel tile is still set on the fill, so a width of 8 proves that the bitmap
  // comes from the list.
  EXPECT_EQ(panel->FillObject()->ListBitmap()->Width(), 8);
  EXPECT_EQ(ShownAt(panel, 50, 50), vcl::clRed);
  // Deleting an owned component early also takes it off its owner, so the form does not free it
  // again. The panel must drop its reference, the list bitmap and the buffer, and then shows its
  // plain colour.
  delete list;
  EXPECT_EQ(panel->ImageList(), nullptr);
  EXPECT_TRUE(panel->FillObject()->ListBitmap()->Empty());
  EXPECT_EQ(panel->Buffer(), nullptr);
  Settle();
  EXPECT_EQ(ShownAt(panel, 50, 50), Sys(vcl::clBtnFace));
}

TEST_F(PanelFixture, FlatBevelOnlyWhileHot) {
  auto* flat = new CountingPanel(&form);
  flat->SetParent(&form);
  flat->SetBounds(220, 10, 100, 60);
  // Yellow occurs in no bevel shade, so row 0 tells the two states apart: yellow while the flat
  // bevel is hidden, another colour while it is drawn.
  flat->SetColor(vcl::clYellow);
  flat->Bevel()->SetStyleOuter(w::bvRaised);
  flat->SetFlat(true);
  Settle();
  flat->DoMouseExit();  // whatever the pointer did while the form appeared
  flat->Repaint();
  EXPECT_EQ(ShownAt(flat, 50, 0), vcl::clYellow);
  flat->DoMouseEnter();
  flat->Repaint();
  EXPECT_NE(ShownAt(flat, 50, 0), vcl::clYellow);
  // Screen point (0, 0) lies outside this control, so the real pointer agrees with the exit that
  // follows.
  vcl::SetCursorPos(0, 0);
  flat->DoMouseExit();
  flat->Repaint();
  EXPECT_EQ(ShownAt(flat, 50, 0), vcl::clYellow);
}

TEST_F(PanelFixture, RotatedCaptionNeedsATrueTypeFont) {
  panel->Font()->SetName("MS Sans Serif");
  // MS Sans Serif is a bitmap font, which GDI cannot rotate, so setting an angle switches the
  // panel to Arial.
  panel->FontFX()->SetAngle(45);
  EXPECT_EQ(panel->Font()->Name(), "Arial");
}

TEST_F(PanelFixture, SizeGripInsideTheBevelAtLowerRight) {
  panel->FillObject()->SetStyle(w::sfNone);
  panel->SetColor(vcl::clWhite);
  panel->SetSizeGrip(true);
  Settle();
  // The grip is a 17 by 17 square in the lower right corner of the area inside the 3-pixel bevel,
  // so it covers 180 to 196 across and 80 to 96 down.
  EXPECT_EQ(panel->SizeGripRect(), vcl::Rect(197 - 17, 97 - 17, 197, 97));
  int marked = 0;
  for (int y = 80; y < 97; ++y)
    for (int x = 180; x < 197; ++x) marked += ShownAt(panel, x, y) == Sys(vcl::clBtnShadow);
  // Asks only for a fair number of shadow pixels, so the exact grip pattern is not pinned down.
  EXPECT_GT(marked, 10);
  EXPECT_EQ(ShownAt(panel, 170, 90), vcl::clWhite);
  // With the grip, sizing answers bottom-right inside it only.
  panel->SetSizeEnabled(true);
  // WM_NCHITTEST carries screen coordinates, so the client point is converted before it is packed.
  auto hit = [&](int x, int y) {
    const TPoint s = panel->ClientToScreen(TPoint(x, y));
    return panel->Perform(w::WM_NCHITTEST, 0, vcl::MAKELPARAM(s.X, s.Y));
  };
  // This 17 is the hit-test code for the bottom-right corner, not the side of the grip.
  EXPECT_EQ(hit(190, 90), 17);
  EXPECT_EQ(hit(100, 50), w::HTCLIENT);
}

TEST(ControlBases, BoundsReportsIndexAndTransparentMessages) {
  vcl::TForm form{nullptr};
  auto* c = new PanelBackOnly(&form);
  c->SetParent(&form);
  std::vector<int> seen;
  c->OnBoundsChange = [&](vcl::TObject*, vcl::Byte ch) { seen.push_back(ch); };
  c->SetBounds(5, 5, 30, 30);
  c->SetBounds(5, 5, 40, 30);
  c->SetBounds(6, 7, 50, 31);
  c->SetBounds(6, 7, 50, 31);
  form.BeginLoading();
  c->SetBounds(1, 1, 10, 10);
  form.EndLoading();
  // The first call yields 2, the change of width alone yields 1, and the change of position and
  // size together yields 3. Repeating the same bounds reports nothing, and neither does a change
  // made while the form is loading.
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 3}));

  c->SetImageIndex(3);
  // A negative index is ignored, so the earlier 3 stays.
  c->SetImageIndex(-1);
  EXPECT_EQ(c->ImageIndex(), 3);

  // The control starts out transparent, so this assignment changes nothing and sends no message.
  // Only the switch to opaque below is announced, and it also sets csOpaque.
  c->SetTransparent(true);
  EXPECT_EQ(c->transparentMessages, 0);
  c->SetTransparent(false);
  EXPECT_EQ(c->transparentMessages, 1);
  EXPECT_TRUE(c->ControlStyle & w::csOpaque);
}

TEST(ControlBases, MouseEnterNotForDisabledOrDesigned) {
  vcl::TForm form{nullptr};
  auto* c = new PanelBackOnly(&form);
  c->SetParent(&form);
  int enters = 0, exits = 0;
  c->OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  c->OnMouseExit = [&](vcl::TObject*) { ++exits; };
  c->Perform(vcl::CM_MOUSEENTER);
  c->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  // The disabled state and the design state are tried one at a time, so the control is enabled
  // again before it is marked as designed. The counts must stay at the 1 reached above.
  c->SetEnabled(false);
  c->Perform(vcl::CM_MOUSEENTER);
  c->SetEnabled(true);
  c->SetDesigning(true);
  c->Perform(vcl::CM_MOUSEENTER);
  c->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
}

TEST(ControlBases, GlobalListStoredByReferenceString) {
  // The two lists have different types, so both are cast to their common base to fit in one
  // initializer list.
  for (auto* list : {static_cast<w::TSknCustomImageList*>(w::SknGlobalContainer->BitmapList()),
                     static_cast<w::TSknCustomImageList*>(w::SknGlobalContainer->ImageList())}) {
    vcl::TForm form{nullptr};
    auto* a = new PanelBackOnly(&form);
    auto* p = new w::TSknBackPanel(&form);
    a->SetImageList(list);
    p->SetImageList(list);
    for (vcl::TComponent* c : {static_cast<vcl::TComponent*>(a), static_cast<vcl::TComponent*>(p)}) {
      vcl::TMemoryStream s;
      vcl::TWriter wr(s);
      // Writes only the properties and their end mark, without a component header, which is the
      // form ReadProperties takes below.
      wr.WriteProperties(c);
      wr.WriteListEnd();
      const std::string bytes(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
      EXPECT_NE(bytes.find("Internal"), std::string::npos);
      EXPECT_NE(bytes.find(list == w::SknGlobalContainer->BitmapList() ? "SKNBML30" : "SKNIML30"),
                std::string::npos);
      // The property name must be absent too: a global list is stored by its identifying text and
      // not as an ordinary component reference.
      EXPECT_EQ(bytes.find("ImageList"), std::string::npos);
      // Writing left the stream at its end, so it is rewound before reading.
      s.SetPosition(0);
      vcl::TReader rd(s);
      // The reader is a PanelBackOnly even when the bytes came from a TSknBackPanel, so the
      // graphic and the windowed base have to store the list in the same way.
      auto* b = new PanelBackOnly(&form);
      rd.ReadProperties(b);
      EXPECT_EQ(b->ImageList(), list);
    }
  }
}

TEST(WindowedBase, HitTestMoveAndSize) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 400, 300);
  auto* p = new CountingPanel(&form);
  p->SetParent(&form);
  p->SetBounds(20, 20, 120, 80);
  form.Show();
  vcl::Application->ProcessMessages();
  auto hit = [&](int x, int y) {
    const TPoint s = p->ClientToScreen(TPoint(x, y));
    return int(p->Perform(w::WM_NCHITTEST, 0, vcl::MAKELPARAM(s.X, s.Y)));
  };
  p->SetSizeEnabled(true);
  // The sizing border is 3 pixels wide: ClientWidth - 3 is its first column and ClientWidth - 4
  // already belongs to the client area.
  EXPECT_EQ(hit(p->ClientWidth() - 3, 40), 11);
  EXPECT_EQ(hit(p->ClientWidth() - 4, 40), w::HTCLIENT);
  p->SetMoveEnabled(true);
  // Answering HTCAPTION makes the system drag the control by its inner area as if by a title bar.
  EXPECT_EQ(hit(60, 40), w::HTCAPTION);
  // The lock overrides both switches without clearing them, so both work again once it is lifted.
  p->SetMoveSizeLocked(true);
  EXPECT_EQ(hit(p->ClientWidth() - 3, 40), w::HTCLIENT);
  EXPECT_EQ(hit(60, 40), w::HTCLIENT);
  p->SetMoveSizeLocked(false);
  p->SetAlign(vcl::alTop);
  EXPECT_EQ(hit(p->ClientWidth() - 3, 40), 11);  // sizes
  EXPECT_EQ(hit(60, 40), w::HTCLIENT);           // never moves
  p->SetAlign(vcl::alNone);

  // A drag answered with caption moves the control and reports it once.
  int moves = 0;
  // Two position changes follow a single HTCAPTION answer, and the handler must still run only
  // once.
  p->SetOnMove([&](vcl::TObject*) { ++moves; });
  EXPECT_EQ(hit(60, 40), w::HTCAPTION);
  p->SetBounds(30, 25, p->Width(), p->Height());
  p->SetBounds(35, 25, p->Width(), p->Height());
  EXPECT_EQ(moves, 1);
}

TEST(WindowedBase, FaceControllerRecreatesOnEnterAndLeave) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 400, 300);
  auto* fc = new w::TSknFaceController(&form);
  auto* p = new CountingPanel(&form);
  p->SetParent(&form);
  p->SetBounds(20, 20, 120, 80);
  p->SetFaceController(fc);
  form.Show();
  vcl::Application->ProcessMessages();
  p->creates = 0;
  p->Perform(vcl::CM_MOUSEENTER);
  EXPECT_EQ(p->creates, 1);
  p->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MAKELPARAM(30, 30));
  // A second enter while the pointer is already inside must not re-create the window.
  p->Perform(vcl::CM_MOUSEENTER);
  EXPECT_EQ(p->creates, 1);
  const TPoint inside = p->ClientToScreen(TPoint(30, 30));
  vcl::SetCursorPos(inside.X, inside.Y);  // leaving to a point still inside changes nothing
  p->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(p->creates, 1);
  const TPoint outside = p->ClientToScreen(TPoint(-30, -30));
  vcl::SetCursorPos(outside.X, outside.Y);
  p->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(p->creates, 2);
  // destroys was never reset, so 2 also shows that nothing was destroyed before the first enter.
  // Each re-creation pairs one destroy with one create.
  EXPECT_EQ(p->destroys, 2);
  // The panel only refers to the controller, so it must clear its pointer when the controller goes
  // first.
  delete fc;
  EXPECT_EQ(p->FaceController(), nullptr);
}

TEST(WindowedBase, AfterEnterIsPostedAndThemeStateOrder) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 300, 200);
  auto* p = new CountingPanel(&form);
  p->SetParent(&form);
  p->SetTabStop(true);
  std::vector<std::string> order;
  p->OnEnter = [&](vcl::TObject*) { order.push_back("enter"); };
  p->OnAfterEnter = [&](vcl::TObject*) { order.push_back("after"); };
  form.Show();
  vcl::Application->ProcessMessages();
  p->SetFocus();
  p->Perform(vcl::WM_SETFOCUS);
  EXPECT_TRUE(order.empty() || order.back() != "after");  // posted, not yet run
  vcl::Application->ProcessMessages();
  ASSERT_FALSE(order.empty());
  // Only the first and last entries are checked, because SetFocus and the extra WM_SETFOCUS may
  // each add their own.
  EXPECT_EQ(order.front(), "enter");
  EXPECT_EQ(order.back(), "after");

  std::string cls;
  int part = 0, state = 0;
  p->GetThemePartState(cls, part, state);
  EXPECT_EQ(cls, "EDIT");
  EXPECT_EQ(part, 1);
  p->SetEnabled(false);
  // The pointer enters after the control was disabled, so state 4 shows that being disabled
  // outranks being hot.
  p->DoMouseEnter();
  p->GetThemePartState(cls, part, state);
  EXPECT_EQ(state, 4);
}

namespace {

// The form's picture with every windowed child's picture laid over it at its place.
void Compose(vcl::TWinControl* c, QImage& out, int x, int y) {
  // Pixels beyond the right or bottom edge of the sheet are skipped, since QImage::setPixel needs
  // a valid position. Callers start at (0, 0) and place children at positions that are not
  // negative.
  for (int j = 0; j < c->Picture()->height(); ++j)
    for (int i = 0; i < c->Picture()->width(); ++i)
      if (x + i < out.width() && y + j < out.height()) out.setPixel(x + i, y + j, c->Picture()->pixel(i, j));
  // Children are laid over after their parent's own pixels, or they would be covered. Windowless
  // controls fail the cast and are skipped, as they are already drawn in the parent's picture.
  for (int k = 0; k < c->ControlCount(); ++k)
    if (auto* wc = dynamic_cast<vcl::TWinControl*>(c->Controls(k)); wc && wc->Visible())
      Compose(wc, out, x + wc->Left(), y + wc->Top());
}

}  // namespace

TEST(PanelsSheet, NestedPanelsBevelModesAndFills) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 560, 300);
  auto tile = PixelTile();
  // The form owns every panel whichever control is its parent, so nested panels need no cleanup of
  // their own.
  auto make = [&](vcl::TWinControl* parent, int x, int y, int wd, int ht) {
    auto* p = new w::TSknPanelFill(&form);
    p->SetParent(parent);
    p->SetBounds(x, y, wd, ht);
    return p;
  };
  // Four bevel modes.
  const w::TSknBevelMode modes[] = {w::bmCustom, w::bmStandard, w::bmEdge, w::bmWindows};
  const char* names[] = {"Custom", "Standard", "Edge", "Windows"};
  // All four panels get the same styles, so any difference in the picture comes from the mode.
  // They start at x 10, 145, 280 and 415, with gaps of 10 pixels.
  for (int i = 0; i < 4; ++i) {
    auto* p = make(&form, 10 + i * 135, 10, 125, 60);
    p->Bevel()->SetMode(modes[i]);
    p->Bevel()->SetStyleOuter(w::bvRaised);
    p->Bevel()->SetStyleInner(w::bvLowered);
    p->Bevel()->SetStandardStyle(w::lsRaised);
    p->SetCaption(names[i]);
  }
  // Four fill styles, the tiled one holding a transparent panel with a transparent child.
  auto* tiled = make(&form, 10, 80, 260, 200);
  tiled->Bevel()->SetStyleOuter(w::bvLowered);
  tiled->Bevel()->SetStyleInner(w::bvFrameRaised);
  tiled->FillObject()->SetBitmap(tile.get());
  tiled->FillObject()->SetTileMode(w::tmTile);
  tiled->FillObject()->SetStyle(w::sfBitmap);
  auto* glass = make(tiled, 30, 30, 200, 140);
  glass->Bevel()->SetStyleOuter(w::bvRaised);
  glass->SetTransparent(true);
  glass->SetCaption("Transparent");
  auto* child = new PanelBackOnly(&form);
  child->SetParent(glass);
  child->SetBounds(20, 20, 60, 40);
  auto* opaque = new PanelBackOnly(&form);
  opaque->SetParent(glass);
  opaque->SetBounds(110, 20, 60, 40);
  opaque->SetColor(vcl::clTeal);
  opaque->SetTransparent(false);

  auto* grad = make(&form, 280, 80, 130, 95);
  grad->Bevel()->SetStyleOuter(w::bvRaised);
  grad->FillObject()->Gradient()->SetEndColor(vcl::clNavy);
  grad->FillObject()->SetStyle(w::sfGradient);
  grad->SetCaption("Gradient");
  grad->Font()->SetColor(vcl::clWhite);
  auto* brush = make(&form, 420, 80, 130, 95);
  brush->Bevel()->SetStyleOuter(w::bvLowered);
  brush->FillObject()->Brush()->SetColor(vcl::clMaroon);
  brush->FillObject()->Brush()->SetStyle(vcl::bsDiagCross);
  brush->FillObject()->SetStyle(w::sfBrush);
  auto* grayed = make(&form, 280, 185, 270, 95);
  grayed->Bevel()->SetStyleOuter(w::bvFrameLowered);
  grayed->FillObject()->SetBitmap(tile.get());
  grayed->FillObject()->SetTileMode(w::tmStretch);
  grayed->FillObject()->SetStyle(w::sfBitmap);
  grayed->BackFX()->SetGrayScale(true);
  grayed->SetSizeGrip(true);
  grayed->SetCaption("Stretched, grey");

  form.Show();
  vcl::Application->ProcessMessages();
  form.Repaint();
  // Reaches only the form's direct children. The transparent panel lies inside the tiled one, so
  // it is repainted separately and after it.
  for (int i = 0; i < form.ControlCount(); ++i) form.Controls(i)->Repaint();
  glass->Repaint();

  // Glass pixel (25, 25) lies within the transparent child, and with glass at (30, 30) it must
  // match (55, 55) of the tiled panel's buffer, seen through two transparent layers.
  EXPECT_EQ(ShownAt(glass, 25, 25), tiled->Buffer()->Canvas()->Pixels(55, 55));
  EXPECT_EQ(ShownAt(glass, 115, 25), vcl::clTeal);

  QImage sheet(560, 300, QImage::Format_RGB32);
  Compose(&form, sheet, 0, 0);
  const QString dir = KORVANE_ARTIFACTS;
  // Saving does not create folders, so the path is made first.
  QDir().mkpath(dir);
  EXPECT_TRUE(sheet.save(dir + "/widgets-panels.png"));
}

TEST(WindowedBase, EraseMessageCarriesTheCanvas) {
  vcl::TForm form{nullptr};
  auto* p = new w::TSknPanelFill(&form);
  p->SetParent(&form);
  vcl::WPARAM seen = 0;
  vcl::TWndMethod old = p->WindowProc;
  // Notes the device context of the latest erase message and then calls the saved procedure, so
  // the panel still handles every message as usual.
  p->WindowProc = [&](vcl::TMessage& m) {
    if (m.Msg == vcl::WM_ERASEBKGND) seen = m.WParam;
    old(m);
  };
  form.Show();
  vcl::Application->ProcessMessages();
  p->Repaint();
  EXPECT_EQ(seen, vcl::WPARAM(p->Canvas()->Handle()));
  // The form is declared first and so destroyed last, after seen and old. Without this line, a
  // message sent while it is torn down would reach a lambda whose captured references are gone.
  p->WindowProc = old;
}
