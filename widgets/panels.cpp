// The panel family.
#include "widgets/panels.h"

#include "platform/vcl/forms.h"

namespace korvane::widgets {

namespace {

// Sends msg to the direct children only, in index order and synchronously; a child that has
// children of its own must pass the message on itself. The count is read again on each pass.
void SendToChildren(vcl::TWinControl* c, vcl::UINT msg) {
  for (int i = 0; i < c->ControlCount(); ++i) c->Controls(i)->Perform(msg);
}
}  // namespace

// ---- TSknCustomPanel

TSknCustomPanel::TSknCustomPanel(TComponent* AOwner) : TSknCustomControl(AOwner) {
  // The assignment replaces whatever style flags the base constructor set. Derived constructors
  // that need one more flag must add it with |=, as the fill panel does.
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque |
                 csReplicatable;
  SetColor(vcl::clBtnFace);
}

// ---- TSknCustomBevelPanel

// The platform's windows have no non-client area, so the bevel never borrows the window border:
// a bmWindows bevel is painted like the others.
TSknCustomBevelPanel::TSknCustomBevelPanel(TComponent* AOwner)
    : TSknCustomPanel(AOwner), bevel_(new TSknBevel) {
  // The handler forwards its sender, because Changed tells a bevel change from others by comparing
  // pointers.
  bevel_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknCustomBevelPanel::~TSknCustomBevelPanel() {
  // The handler captures this, so it is cleared before the bevel is deleted; otherwise a late
  // notification would run Changed on a panel that is being destroyed.
  bevel_->OnChange = nullptr;
  delete bevel_;
}

// Children are aligned inside the bevel, not in the raw client area. The result follows the
// bevel's settings, so a bevel change has to be followed by Realign.
vcl::TRect TSknCustomBevelPanel::AlignClientRect() const {
  vcl::TRect inner;
  bevel_->GetClientRect(ClientRect(), inner);
  return inner;
}

vcl::TRect TSknCustomBevelPanel::SizeGripRect() {
  const vcl::TRect inner = AlignClientRect();
  // Measured back from the inner corner: with an inner right of 200, a bottom of 100 and scroll
  // bars of 17 pixels, the grip is (183, 83) to (200, 100).
  return vcl::Rect(inner.Right - vcl::GetSystemMetrics(vcl::SM_CXVSCROLL),
                   inner.Bottom - vcl::GetSystemMetrics(vcl::SM_CYHSCROLL), inner.Right,
                   inner.Bottom);
}

void TSknCustomBevelPanel::Changed(TObject* Sender) {
  if (SknQuiet(this)) return;
  // A new bevel can change the inner rectangle, so the children are realigned after the window is
  // repainted or recreated. NoHandleUpdate chooses the repaint, which keeps the window handle.
  if (Sender == bevel_) {
    if (NoHandleUpdate)
      Repaint();
    else
      RecreateWnd();
    Realign();
    return;
  }
  TSknCustomPanel::Changed(Sender);
}

bool TSknCustomBevelPanel::ShowDesignFrame() {
  // True only for a panel with nothing to mark its edge. It does not test for design time itself;
  // the Paint methods combine it with IsDesigning.
  return bevel_->BevelWidth() == 0 && bevel_->Mode() != bmWindows;
}

bool TSknCustomBevelPanel::BevelShown() {
  // A panel that is not flat passes at once. A flat one needs focus, the pointer, design time or a
  // bevel supplied by the face.
  return !Flat() || Focused() || HasFocus() || MouseOver() || IsDesigning() || GetFaceBevel();
}

void TSknCustomBevelPanel::DrawSizeGrip() {
  if (!SizeGrip()) return;
  // The classic grip: three pairs of diagonal lines, light then shadow, toward the corner.
  vcl::DrawFrameControl(Canvas(), SizeGripRect(), vcl::DFC_SCROLL, vcl::DFCS_SCROLLSIZEGRIP);
}

void TSknCustomBevelPanel::Paint() {
  if (IsLoading()) return;
  PaintControlBackground();
  // The design frame stands in for the bevel, so painting ends here. A panel with a size grip goes
  // on, since the grip must still be drawn.
  if (ShowDesignFrame() && IsDesigning() && !SizeGrip()) {
    DrawDesignFrame();
    return;
  }
  if (BevelShown()) {
    // A bevel from the face takes precedence over the panel's own.
    TSknBevel* b = GetFaceBevel() ? GetFaceBevel() : bevel_;
    vcl::TRect inner;
    b->PaintBevel(Canvas(), ClientRect(), inner, Transparent());
  }
  DrawSizeGrip();
}

void TSknCustomBevelPanel::DrawFlatBorder() { Invalidate(); }
void TSknCustomBevelPanel::DrawSunkenBorder() { Invalidate(); }

void TSknCustomBevelPanel::DoMouseEnter() {
  TSknCustomPanel::DoMouseEnter();
  // Only a flat panel changes its look with pointer or focus, through BevelShown, so others skip
  // the repaint. The same test serves the three handlers below.
  if (Flat()) Invalidate();
}

void TSknCustomBevelPanel::DoMouseExit() {
  TSknCustomPanel::DoMouseExit();
  if (Flat()) Invalidate();
}

void TSknCustomBevelPanel::DoEnter() {
  TSknCustomPanel::DoEnter();
  if (Flat()) Invalidate();
}

void TSknCustomBevelPanel::DoExit() {
  TSknCustomPanel::DoExit();
  if (Flat()) Invalidate();
}

void TSknCustomBevelPanel::Dispatch(vcl::TMessage& Message) {
  // Derived panels send themselves this message for a bevel change instead of calling the Changed
  // above, so they realign and repaint without recreating the window. It is consumed here and not
  // passed to the base.
  if (Message.Msg == CM_SKNBEVELCHANGED) {
    Realign();
    Invalidate();
    return;
  }
  TSknCustomPanel::Dispatch(Message);
}

// ---- TSknCustomParentPanel

TSknCustomParentPanel::TSknCustomParentPanel(TComponent* AOwner)
    : TSknCustomBevelPanel(AOwner) {}

TSknCustomParentPanel::~TSknCustomParentPanel() { FreeBuffer(); }

void TSknCustomParentPanel::SetFDSupport(bool Value) {
  if (fdSupport_ == Value) return;
  fdSupport_ = Value;
  // While loading, the stored value is enough, because Loaded builds the background afterwards.
  if (!IsLoading() && !IsDesigning()) BackgroundChanged();
}

// A null buffer_ is the mark for "no background of its own": HasBackground, PassesBackground and
// MapToBackground all decide by it. A second call is harmless, which matters because both
// destructors of the fill panel's chain call it.
void TSknCustomParentPanel::FreeBuffer() {
  delete buffer_;
  buffer_ = nullptr;
  SetRepaintOnChange(true);
}

// Covered when the client area's top-left and bottom-right corners both lie in the buffer's
// rectangle, right and bottom edges out: a buffer of exactly the client size is rebuilt.
bool TSknCustomParentPanel::PrepareBuffer(bool Force) {
  // A true result obliges the caller to draw the whole buffer; false means the present pixels stay
  // valid. A new bitmap has no size or content yet, so it forces the first case.
  if (!buffer_) {
    buffer_ = new vcl::TBitmap;
    Force = true;
  }
  const vcl::TRect c = ClientRect();
  // After a shrink the larger buffer is kept: 300 x 200 still covers a client area of 200 x 100.
  // Growing to 320 x 200 fails the test and leads to a rebuild.
  const bool covered = c.Right < buffer_->Width() && c.Bottom < buffer_->Height() &&
                       c.Left >= 0 && c.Top >= 0;
  if (!Force && covered) return false;
  buffer_->SetPixelFormat(vcl::pf24bit);
  buffer_->SetSize(Width(), Height());
  return true;
}

// A panel with its own buffer never passes the parent's picture through, even if its face is
// transparent.
bool TSknCustomParentPanel::PassesBackground() {
  return !buffer_ && GetFaceTransparent() && SknHasParentBackground(this);
}

void TSknCustomParentPanel::BuildBackground(bool Force) {
  // ImageMissing is tested before ImageList() is used below. Without a picture the buffer goes, so
  // that the query methods stop reporting a background.
  if (GetFaceTransparent() || ImageMissing()) {
    FreeBuffer();
    return;
  }
  if (!PrepareBuffer(Force)) return;
  const int w = ImageList()->GetDimension(ListIndex(), 0);
  const int h = ImageList()->GetDimension(ListIndex(), 1);
  // A zero step would keep the tiling loops below from ever ending.
  if (w <= 0 || h <= 0) return;
  // Tiles from the top-left corner; the last column and row may run over the edge. A picture 100
  // wide in a buffer 250 wide is drawn at x = 0, 100 and 200.
  for (int y = 0; y < buffer_->Height(); y += h)
    for (int x = 0; x < buffer_->Width(); x += w)
      ImageList()->Draw(buffer_->Canvas(), x, y, ListIndex(), ImageIndex());
}

// The bitmap may be the parent's, so a caller must translate its coordinates with MapToBackground
// before reading from it.
vcl::TBitmap* TSknCustomParentPanel::GetBackgroundBitmap() {
  if (buffer_) return buffer_;
  return PassesBackground() ? SknParentBackgroundBitmap(this) : nullptr;
}

bool TSknCustomParentPanel::HasBackground() {
  if (!GetFaceTransparent()) return buffer_ != nullptr;
  return buffer_ || SknHasParentBackground(this);
}

// Passing through: the panel's place in the parent's background; the outer and client sizes
// are equal on this platform, so the border term is kept only for its rule.
TPoint TSknCustomParentPanel::MapToBackground(TPoint P) {
  // The panel's own buffer starts at its top-left corner, so its points need no translation.
  if (buffer_ || !PassesBackground()) return P;
  TPoint r;
  SknMapToParentBackground(this, P, r);
  r.X += (Width() - ClientWidth()) / 2;
  r.Y += (Height() - ClientHeight()) / 2;
  return r;
}

bool TSknCustomParentPanel::PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect,
                                            TPoint Offset) {
  if (IsLoading()) return false;
  vcl::TBitmap* src = buffer_;
  // The source point is where Rect's corner lies in the panel: Rect at (10, 5) with Offset (3, 2)
  // reads from (13, 7). It is mapped further only when the pixels come from the parent.
  TPoint at(Rect.Left + Offset.X, Rect.Top + Offset.Y);
  if (!src && PassesBackground()) {
    src = SknParentBackgroundBitmap(this);
    at = MapToBackground(at);
  }
  // False tells the caller that nothing was painted and that it must fill the area itself.
  if (!src) return false;
  Canvas->CopyRect(Rect, src->Canvas(), vcl::Bounds(at.X, at.Y, Rect.Width(), Rect.Height()));
  return true;
}

void TSknCustomParentPanel::BackgroundChanged() {
  // The buffer is rebuilt before the base call, so that whatever the base call sets off finds the
  // new picture.
  if (BackFXPass()) BuildBackground(true);
  TSknCustomBevelPanel::BackgroundChanged();
}

// Also true for a panel that has its own buffer, not just for one that shows its parent's.
bool TSknCustomParentPanel::UsesParentBackground() { return buffer_ || PassesBackground(); }

// Replaces the bevel panel's version without calling it. The buffer is rebuilt first, then a bevel
// change is sent as a message, which realigns the children.
void TSknCustomParentPanel::Changed(TObject* Sender) {
  if (SknQuiet(this)) return;
  BuildBackground(true);
  if (Sender == Bevel()) Perform(CM_SKNBEVELCHANGED);
  Invalidate();
}

void TSknCustomParentPanel::ImageListChanged(TObject* Sender) {
  Changed(Sender);
  BackgroundChanged();
}

bool TSknCustomParentPanel::ShowDesignFrame() {
  // The bevel panel's rule, narrowed: a picture already makes the panel visible at design time.
  return TSknCustomBevelPanel::ShowDesignFrame() && ImageMissing();
}

void TSknCustomParentPanel::Paint() {
  if (IsLoading()) return;
  PaintControlBackground();
  if (!ShowDesignFrame()) {
    vcl::TRect inner;
    // The background has been painted by now, so the bevel is drawn as transparent and leaves the
    // middle alone.
    Bevel()->PaintBevel(Canvas(), ClientRect(), inner, true);
    DrawSizeGrip();
  } else if (IsDesigning()) {
    DrawDesignFrame();
  }
}

void TSknCustomParentPanel::Loaded() {
  TSknCustomBevelPanel::Loaded();
  // WMSize builds nothing while loading, so the buffer is first built here, once the base class
  // has finished loading.
  BuildBackground(true);
  if (BackFXPass()) BackFX()->Change();
}

void TSknCustomParentPanel::WMSize(vcl::TMessage& Message) {
  // Not forced, so a buffer that still covers the client area is reused. It is done before the
  // base handles the new size.
  if (!IsLoading()) BuildBackground(false);
  TSknCustomBevelPanel::WMSize(Message);
}

void TSknCustomParentPanel::WMMove(vcl::TMessage& Message) {
  TSknCustomBevelPanel::WMMove(Message);
  // After a move, another part of the parent's background lies behind the panel, so dependants
  // must be told.
  if (UsesParentBackground()) BackgroundChanged();
}

// ---- TSknCustomPanelFill

TSknCustomPanelFill::TSknCustomPanelFill(TComponent* AOwner)
    : TSknCustomParentPanel(AOwner), fontFX_(new TSknFxCaption), fill_(new TSknFillObject) {
  ControlStyle |= csSetCaption;
  // Both objects report to the same method, which tells them apart by the sender's address.
  fontFX_->OnChange = [this](TObject* s) { Changed(s); };
  fill_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknCustomPanelFill::~TSknCustomPanelFill() {
  // The handlers go first, because freeing the buffer or the objects must not lead back into
  // Changed. The bevel is freed later by the base destructor.
  fontFX_->OnChange = nullptr;
  fill_->OnChange = nullptr;
  FreeBuffer();
  delete fontFX_;
  delete fill_;
}

void TSknCustomPanelFill::SetAlignment(TSknAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  // Reported as a caption change, so Changed takes its font branch and does not rebuild the buffer
  // directly.
  Changed(fontFX_);
}

void TSknCustomPanelFill::SetTransparentBorder(bool Value) {
  if (transparentBorder_ == Value) return;
  transparentBorder_ = Value;
  // Only the bevel drawing in Paint reads this flag, so the buffer stays as it is.
  Invalidate();
}

TSknFillObject* TSknCustomPanelFill::EffectiveFill() {
  TSknFillObject* f = GetFaceFillObject();
  return f ? f : fill_;
}

void TSknCustomPanelFill::BuildBackground(bool Force) {
  // Replaces the picture tiling of the parent class. Calls made during loading are dropped; Loaded
  // makes the first effective one.
  if (IsLoading() || IsDestroying()) return;
  TSknFillObject* fill = EffectiveFill();
  const bool transparent = GetFaceTransparent();
  if ((fill->IsEmpty() && !transparent) || transparent) {
    FreeBuffer();
    return;
  }
  // A gradient spans the whole buffer, so it is redrawn at each size. If a 300-pixel buffer were
  // kept for a panel 200 wide, only the first two thirds of a horizontal run would show.
  if (!PrepareBuffer(Force || fill->Style() == sfGradient)) return;
  fill->Fill(buffer_->Canvas(), vcl::Rect(0, 0, buffer_->Width(), buffer_->Height()), Color());
  // The format is set again after the fill, so the effect works on 24-bit pixels. The effect comes
  // last because it alters the finished picture.
  buffer_->SetPixelFormat(vcl::pf24bit);
  if (TSknBitmapEffectObject* fx = GetFaceBackFX(); fx && fx->IsActive()) fx->ApplyTo(buffer_);
}

void TSknCustomPanelFill::Changed(TObject* Sender) {
  if (IsUpdating()) return;
  // Caption changes are handled before the SknQuiet test and so get through even on a quiet panel;
  // only IsUpdating holds them back.
  if (Sender == fontFX_) {
    Canvas()->Font()->Assign(*Font());
    // Rotated text needs a scalable font, so a font that is not TrueType is replaced once an angle
    // is set.
    if (fontFX_->Angle() != 0 && !SknIsTrueTypeFont(Font())) Font()->SetName("Arial");
    BackgroundChanged();
    return;
  }
  if (SknQuiet(this)) return;
  BuildBackground(true);
  if (Sender == Bevel()) {
    Perform(CM_SKNBEVELCHANGED);
    SendToChildren(this, vcl::CM_COLORCHANGED);
    // No Invalidate is needed here, since the bevel message has already realigned and invalidated
    // the panel.
    return;
  }
  Invalidate();
  // The null test matters: TextChanged and EnabledChanged pass nullptr, which would otherwise
  // equal a missing face effect and count as a background change.
  if (Sender == fill_ || (Sender && Sender == GetFaceBackFX())) BackgroundChanged();
}

// An sfBitmapList fill gets the list's picture here.
void TSknCustomPanelFill::ImageListChanged(TObject*) {
  if (ImageMissing()) {
    // An empty bitmap replaces the old picture, so a fill never keeps showing an image that has
    // left the list.
    vcl::TBitmap empty;
    fill_->SetListBitmap(&empty);
  } else {
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), fill_->ListBitmap());
  }
  // Reported as a fill change, whatever the sender was, to get both the rebuild and the
  // BackgroundChanged call.
  Changed(fill_);
}

bool TSknCustomPanelFill::ShowDesignFrame() {
  // Skips the parent class's picture test on purpose of its own rule: here a caption or a fill is
  // what makes the panel visible.
  return TSknCustomBevelPanel::ShowDesignFrame() && Caption().empty() && EffectiveFill()->IsEmpty();
}

void TSknCustomPanelFill::Paint() {
  if (IsLoading()) return;
  // A panel owned by a form is not painted until it is showing.
  if (dynamic_cast<vcl::TCustomForm*>(Owner()) && !Showing()) return;
  PaintControlBackground();
  if (ShowDesignFrame()) {
    if (IsDesigning()) DrawDesignFrame();
    return;
  }
  TSknBevel* bevel = GetFaceBevel() ? GetFaceBevel() : Bevel();
  vcl::TRect inner;
  // Both branches must set inner, because the caption is placed in it. A flat panel's caption
  // therefore stays put when the bevel appears under the pointer.
  if (BevelShown())
    bevel->PaintBevel(Canvas(), ClientRect(), inner, transparentBorder_);
  else
    bevel->GetClientRect(ClientRect(), inner);
  DrawSizeGrip();
  DrawCaption(inner, alignment_);
}

void TSknCustomPanelFill::DrawCaption(const vcl::TRect& Rect, TSknAlignment Alignment) {
  if (Caption().empty()) return;
  vcl::TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  // A clear brush keeps the text output from covering the background just painted.
  c->Brush()->SetStyle(vcl::bsClear);
  c->Font()->Assign(*GetFaceFont());
  // Indexed by the alignment value itself, so the order must match the enumeration: left, centre,
  // right within top, middle, bottom. Index 5, for example, is right and vertically centred.
  static constexpr vcl::UINT kAlign[9] = {
      vcl::DT_LEFT | vcl::DT_TOP,      vcl::DT_CENTER | vcl::DT_TOP,
      vcl::DT_RIGHT | vcl::DT_TOP,     vcl::DT_LEFT | vcl::DT_VCENTER,
      vcl::DT_CENTER | vcl::DT_VCENTER, vcl::DT_RIGHT | vcl::DT_VCENTER,
      vcl::DT_LEFT | vcl::DT_BOTTOM,   vcl::DT_CENTER | vcl::DT_BOTTOM,
      vcl::DT_RIGHT | vcl::DT_BOTTOM};
  // DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE. DT_NOPREFIX shows an
  // ampersand as a character instead of an underline.
  const vcl::UINT flags =
      kAlign[Alignment] | vcl::DT_SINGLELINE | vcl::DT_EXPANDTABS | vcl::DT_NOPREFIX;
  vcl::TRect r = Rect;
  // The DT_ flags cannot place rotated text, so r is computed first; a top-left caption keeps the
  // full rectangle.
  if (fontFX_->Angle() != 0 && Alignment != agTopLeft)
    SknGetAlignedCaptionRect(Alignment, Caption(), fontFX_, r, flags, false, false, c->Font(),
                             Rect);
  SknDraw3DText(c, Caption(), fontFX_, &Rect, Enabled() ? sctEnabled : Word(0), flags, r);
}

void TSknCustomPanelFill::WMSize(vcl::TMessage& Message) {
  TSknCustomParentPanel::WMSize(Message);
  // A gradient changes under the children with each resize. They are told after the base call,
  // when the buffer already has its new content.
  if (EffectiveFill()->Style() == sfGradient) SendToChildren(this, vcl::CM_COLORCHANGED);
}

}  // namespace korvane::widgets
