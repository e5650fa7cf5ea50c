// Windowless control bases.
#include "widgets/control_bases.h"

#include "platform/vcl/filer.h"
#include "widgets/lists.h"

namespace korvane::widgets {

// ---- TSknControl

TSknControl::TSknControl(TComponent* AOwner) : vcl::TGraphicControl(AOwner) {}

void TSknControl::SetCtlXP(bool Value) {
  if (ctlXP_ == Value) return;
  ctlXP_ = Value;
  ThemeChanged();
}

// The platform has no visual styles, so the theme switch is never on.
bool TSknControl::IsThemed() { return false; }

// Descendants that do not support themes skip the repaint, both for SetCtlXP and for the theme
// messages.
void TSknControl::ThemeChanged() {
  if (SupportsThemes()) Invalidate();
}

// Compares the bounds before and after the inherited call rather than the arguments, so only a
// change that really took effect is reported. Bit 1 stands for size and bit 2 for position: a move
// alone gives 2, a move with a resize gives 3. Nothing is reported while loading.
void TSknControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int l = Left(), t = Top(), w = Width(), h = Height();
  vcl::TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  vcl::Byte changes = 0;
  if (l != Left() || t != Top()) changes = 2;
  if (w != Width() || h != Height()) changes |= 1;
  if (changes && !IsLoading()) BoundsChanged(changes);
}

void TSknControl::BoundsChanged(vcl::Byte Changes) {
  if (OnBoundsChange) OnBoundsChange(this, Changes);
}

vcl::TRect TSknControl::ClientToScreenRect(const vcl::TRect& R) const {
  const TPoint a = ClientToScreen(TPoint(R.Left, R.Top));
  const TPoint b = ClientToScreen(TPoint(R.Right, R.Bottom));
  return vcl::Rect(a.X, a.Y, b.X, b.Y);
}

void TSknControl::DoMouseEnter() {
  if (Enabled() && OnMouseEnter) OnMouseEnter(this);
}

void TSknControl::DoMouseExit() {
  if (Enabled() && OnMouseExit) OnMouseExit(this);
}

// The platform fires OnMouseEnter on every enter; ours follows the rules of DoMouseEnter.
void TSknControl::MouseEnter() {
  if (!IsDesigning()) DoMouseEnter();
}

void TSknControl::MouseLeave() {
  if (!IsDesigning()) DoMouseExit();
}

void TSknControl::Changed(TObject*) {
  if (!SknQuiet(this)) Invalidate();
}

// Both theme messages end here and are not passed on to the inherited Dispatch.
void TSknControl::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == CM_SKNTHEMECHANGED || Message.Msg == vcl::WM_THEMECHANGED) {
    ThemeChanged();
    return;
  }
  vcl::TGraphicControl::Dispatch(Message);
}

// The clear brush leaves the inside of the control as it was. Pen and brush are not restored, so
// code drawing afterwards must set its own.
void TSknControl::DrawDesignFrame() {
  vcl::TCanvas* c = Canvas();
  c->Pen()->SetColor(vcl::clBlack);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(vcl::psDash);
  c->Pen()->SetMode(vcl::pmCopy);
  c->Brush()->SetStyle(vcl::bsClear);
  c->Rectangle(0, 0, Width(), Height());
}

void TSknControl::FillBackground() {
  vcl::TCanvas* c = Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetStyle(vcl::psClear);
  c->FillRect(ClientRect());
}

vcl::TBitmap* TSknControl::GetBackgroundBitmap() { return SknParentBackgroundBitmap(this); }
bool TSknControl::HasBackground() { return SknHasParentBackground(this); }

// Without a parent background the point comes back unchanged.
TPoint TSknControl::MapToBackground(TPoint P) {
  if (!HasBackground()) return P;
  TPoint r;
  SknMapToParentBackground(this, P, r);
  return r;
}

// Source and target rectangles have the same size, so the picture is not scaled. The result is
// true even when there is no background bitmap and nothing has been drawn.
bool TSknControl::PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, TPoint Offset) {
  if (vcl::TBitmap* bmp = GetBackgroundBitmap()) {
    const TPoint p = MapToBackground(Offset);
    Canvas->CopyRect(Rect, bmp->Canvas(), vcl::Bounds(p.X, p.Y, Rect.Width(), Rect.Height()));
  }
  return true;
}

// ---- TSknBaseControl

TSknBaseControl::TSknBaseControl(TComponent* AOwner)
    : TSknControl(AOwner), imageLink_(new TSknChangeLink), backFX_(new TSknBitmapEffectObject) {
  imageLink_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  backFX_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknBaseControl::~TSknBaseControl() {
  // The handlers capture this and call virtual methods, so they are detached before the helpers
  // are deleted; a late notification then cannot reach a control that is partly destroyed.
  backFX_->OnChange = nullptr;
  imageLink_->OnChange = nullptr;
  delete backFX_;
  delete imageLink_;
}

void TSknBaseControl::SetImageList(TSknCustomImageList* List) {
  // SknRelink needs both the old and the new list, so it must run before the field is overwritten.
  SknRelink(this, imageList_, List, imageLink_);
  imageList_ = List;
  ImageListChanged(nullptr);
}

// A negative value is ignored and the old index stays. Without an image list the value is only
// stored; SetImageList triggers the update later. Which is used unchecked as an array index.
void TSknBaseControl::SetIndex(int Which, int Value) {
  if (Value < 0 || index_[Which] == Value) return;
  index_[Which] = Value;
  if (imageList_) ImageListChanged(nullptr);
}

bool TSknBaseControl::ImageMissing() {
  return !imageList_ || !imageList_->IsValidImage(ListIndex(), ImageIndex());
}

void TSknBaseControl::ImageListChanged(TObject* Sender) { Changed(Sender); }

// A hidden control does nothing. A visible one drops its effect buffer in any case, but repaints
// only when it shows the parent's background and is not loading.
void TSknBaseControl::BackgroundChanged() {
  if (!Visible()) return;
  if (!IsLoading() && UsesParentBackground()) Changed(nullptr);
  backFX_->InvalidateBuffer();
}

void TSknBaseControl::Loaded() {
  TSknControl::Loaded();
  if (imageList_) ImageListChanged(nullptr);
}

void TSknBaseControl::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknControl::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  // Going through SetImageList rather than clearing the field also undoes the link and repaints
  // without the list.
  if (AComponent == imageList_) SetImageList(nullptr);
  // backFX_ is deleted by the destructor, so it must not be touched once destruction has begun.
  if (!IsDestroying() && backFX_->AlphaBlend()->ImageList() == AComponent)
    backFX_->AlphaBlend()->SetImageList(nullptr);
}

// A list of the global container is stored by its reference string, any other by name.
void TSknBaseControl::DefineProperties(vcl::TFiler* Filer) {
  TSknControl::DefineProperties(Filer);
  SknDefineImageListProperties(Filer, imageList_,
                               [this](TSknCustomImageList* List) { SetImageList(List); });
}

// ---- TSknBaseGraphicControl

TSknBaseGraphicControl::TSknBaseGraphicControl(TComponent* AOwner) : TSknBaseControl(AOwner) {
  ControlStyle = (ControlStyle & ~unsigned(csOpaque)) | csReplicatable;
  SetBounds(Left(), Top(), 30, 30);
}

// Keeps csOpaque the opposite of transparent_. Both are set before the message is sent, because
// its handler calls Refresh, which reads transparent_.
void TSknBaseGraphicControl::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  if (Value)
    ControlStyle &= ~unsigned(csOpaque);
  else
    ControlStyle |= csOpaque;
  transparent_ = Value;
  Perform(CM_SKNTRANSPARENTCHANGED);
}

// Ends in the same state as SetTransparent(false), but sends no message and so causes no repaint.
void TSknBaseGraphicControl::MakeOpaque() {
  transparent_ = false;
  ControlStyle |= csOpaque;
}

bool TSknBaseGraphicControl::UsesParentBackground() {
  return transparent_ && SknHasParentBackground(this);
}

// A transparent control is invalidated, so that what lies behind it is drawn first; an opaque one
// covers its whole area and paints at once. Without a parent there is nothing to paint on.
void TSknBaseGraphicControl::Refresh() {
  if (!Parent()) return;
  if (transparent_)
    Invalidate();
  else
    Paint();
}

// Replaces the inherited version and its SknQuiet test, so changes of the image list, the effects
// or the bevel lead straight to Refresh.
void TSknBaseGraphicControl::Changed(TObject*) { Refresh(); }

void TSknBaseGraphicControl::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == CM_SKNTRANSPARENTCHANGED) {
    if (Visible()) Refresh();
    return;
  }
  TSknBaseControl::Dispatch(Message);
}

void TSknBaseGraphicControl::Paint() {
  if (IsDesigning()) DrawDesignFrame();
}

// ---- TSknGraphicControl

TSknGraphicControl::TSknGraphicControl(TComponent* AOwner)
    : TSknBaseGraphicControl(AOwner), bevel_(new TSknBevel) {
  bevel_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknGraphicControl::~TSknGraphicControl() {
  bevel_->OnChange = nullptr;
  delete bevel_;
}

void TSknGraphicControl::SetBevel(TSknBevel* Value) {
  bevel_->Assign(Value);
  // Sent after the new values are in place, and also when they equal the old ones.
  Perform(CM_SKNBEVELCHANGED);
}

void TSknGraphicControl::Paint() {
  if (IsLoading()) return;
  // The dashed frame stands in only where the bevel takes no room and would leave the control
  // invisible in the designer.
  if (ShowDesignFrame() && BevelExtent() == 0) {
    TSknBaseGraphicControl::Paint();
    return;
  }
  vcl::TRect inner;
  bevel_->PaintBevel(Canvas(), ClientRect(), inner, Transparent());
}

}  // namespace korvane::widgets
