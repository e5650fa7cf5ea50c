/*
 * Paints the background of the form that owns the component by stepping into the form's window
 * procedure. WndProc hands WM_ERASEBKGND to DoPaint, which calls the OnPaint handler in
 * pcOwnerDraw mode or, in the derived class, paints the fill object in pcControl mode. Fill and
 * image changes there arrive in Changed, which drops the cached bitmap, sets needsRebuild_ and
 * invalidates the form, so the painting itself waits for the next erase message. PaintBackground
 * copies parts of that cache to other canvases. A separate container component keeps just an image
 * list link and two indexes.
 */
#include "widgets/form_fill.h"

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/application.h"
#include "widgets/lists.h"

namespace korvane::widgets {

namespace {
constexpr vcl::UINT kPaletteChanged = 0x0311;
}  // namespace

// ---- TSknContainerComponent

TSknContainerComponent::TSknContainerComponent(TComponent* AOwner)
    : TSknCustomComponent(AOwner), link_(new TSknChangeLink) {
  link_->OnChange = [this](TObject* s) { ImageListChanged(s); };
}

TSknContainerComponent::~TSknContainerComponent() {
  // The handler is cleared first, so unregistering the link cannot call back into an object being
  // destroyed.
  link_->OnChange = nullptr;
  if (imageList_ && link_->Sender) imageList_->UnregisterChanges(link_);
  delete link_;
}

void TSknContainerComponent::SetImageList(TSknCustomImageList* Value) {
  if (imageList_ == Value) return;
  SknRelink(this, imageList_, Value, link_);
  imageList_ = Value;
  ImageListChanged(nullptr);
}

void TSknContainerComponent::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  ImageListChanged(nullptr);
}

void TSknContainerComponent::SetListIndex(int Value) {
  if (listIndex_ == Value) return;
  listIndex_ = Value;
  ImageListChanged(nullptr);
}

void TSknContainerComponent::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknCustomComponent::Notification(AComponent, Operation);
  // Drops the reference when the list is being freed, so that no dangling pointer is left.
  if (Operation == vcl::opRemove && AComponent == imageList_) SetImageList(nullptr);
}

// ---- TSknCustomFormFill

TSknCustomFormFill::TSknCustomFormFill(TComponent* AOwner)
    : TSknWndProcComponent(AOwner), link_(new TSknChangeLink) {
  link_->OnChange = [this](TObject* s) { ImageListChanged(s); };
}

TSknCustomFormFill::~TSknCustomFormFill() {
  link_->OnChange = nullptr;
  if (imageList_ && link_->Sender) imageList_->UnregisterChanges(link_);
  delete link_;
}

vcl::TWinControl* TSknCustomFormFill::Form() const {
  return dynamic_cast<vcl::TWinControl*>(OwnerControl());
}

void TSknCustomFormFill::SetImageList(TSknCustomImageList* Value) {
  if (imageList_ == Value) return;
  SknRelink(this, imageList_, Value, link_);
  imageList_ = Value;
  ImageListChanged(nullptr);
}

void TSknCustomFormFill::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  ImageListChanged(nullptr);
}

void TSknCustomFormFill::SetListIndex(int Value) {
  if (listIndex_ == Value) return;
  listIndex_ = Value;
  ImageListChanged(nullptr);
}

bool TSknCustomFormFill::ImageMissing() {
  return !imageList_ || !imageList_->IsValidImage(listIndex_, imageIndex_);
}

void TSknCustomFormFill::SetPaintMode(TSknPaintMode Value) {
  if (paintMode_ == Value) return;
  paintMode_ = Value;
  Changed();
}

void TSknCustomFormFill::InvalidateForm() {
  if (vcl::TWinControl* f = Form()) f->Invalidate();
}

void TSknCustomFormFill::Changed() {
  if (!Enabled() || IsDesigning() || IsDestroying()) return;
  cache_.reset();
  needsRebuild_ = true;
  InvalidateForm();
}

void TSknCustomFormFill::ImageListChanged(TObject*) { InvalidateForm(); }

void TSknCustomFormFill::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknWndProcComponent::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == imageList_) SetImageList(nullptr);
}

void TSknCustomFormFill::DefineProperties(vcl::TFiler* Filer) {
  TSknWndProcComponent::DefineProperties(Filer);
  // A global list is stored by its reference string.
  Filer->DefineProperty(
      "Internal", [this](vcl::TReader* Reader) { SetImageList(SknReadGlobalListRef(Reader)); },
      [this](vcl::TWriter* Writer) { SknWriteGlobalListRef(Writer, imageList_); },
      imageList_ && SknIsGlobalList(imageList_));
}

// Copies a piece of the cached background to another canvas. Offset is the piece's place in the
// cache: with Offset (10, 20) and a Rect of 30 by 40, the source is (10, 20) to (40, 60). Without
// a cache, such as between Changed and the next repaint, it returns false and paints nothing.
bool TSknCustomFormFill::PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect,
                                         TPoint Offset) {
  if (!cache_) return false;
  Canvas->CopyRect(Rect, cache_->Canvas(),
                   vcl::Bounds(Offset.X, Offset.Y, Rect.Width(), Rect.Height()));
  return true;
}

void TSknCustomFormFill::BackgroundChanged() {
  if (vcl::TWinControl* f = Form()) SknBackgroundChanged(f);
}

TControl* TSknCustomFormFill::GetBackgroundChild(int Index) {
  vcl::TWinControl* f = Form();
  return f && Index >= 0 && Index < f->ControlCount() ? f->Controls(Index) : nullptr;
}

int TSknCustomFormFill::GetBackgroundChildCount() {
  vcl::TWinControl* f = Form();
  return f ? f->ControlCount() : 0;
}

void TSknCustomFormFill::StartHook() {
  if (!Enabled()) return;
  TSknWndProcComponent::StartHook();
  if (!IsLoading()) InvalidateForm();
}

void TSknCustomFormFill::StopHook() {
  TSknWndProcComponent::StopHook();
  InvalidateForm();
}

void TSknCustomFormFill::WndProc(TMessage& Message) {
  if (!Enabled()) {
    CallPrevious(Message);
    return;
  }
  switch (Message.Msg) {
    case vcl::WM_SIZE:
      needsRebuild_ = true;
      if (eraseOnResize_) InvalidateForm();
      BackgroundChanged();
      break;
    case vcl::WM_ERASEBKGND:
      if (DoPaint(reinterpret_cast<vcl::HDC>(Message.WParam))) {
        // A result of 1 tells Windows that the background is erased. The message must not go on to
        // the previous procedure, which could paint over the fill.
        Message.Result = 1;
        return;
      }
      break;
    case vcl::WM_HSCROLL:
    case vcl::WM_VSCROLL:
    case kPaletteChanged:
      InvalidateForm();
      BackgroundChanged();
      break;
    default:
      break;
  }
  CallPrevious(Message);
}

bool TSknCustomFormFill::DoPaint(vcl::HDC DC) {
  vcl::TWinControl* f = Form();
  // Without an OnPaint handler the result is false, so the erase message goes on to the previous
  // window procedure.
  if (!DC || !f || IsLoading() || IsDestroying() || paintMode_ != pcOwnerDraw || !OnPaint)
    return false;
  vcl::TCanvas* c = DC;
  const vcl::TRect r(0, 0, f->ClientWidth(), f->ClientHeight());
  if (DefaultFill) {
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(f->Color());
    c->FillRect(r);
  }
  OnPaint(this, c, r);
  return true;
}

// ---- TSknFormFill

TSknFormFill::TSknFormFill(TComponent* AOwner)
    : TSknCustomFormFill(AOwner), fillObject_(new TSknFillObject) {
  fillObject_->OnChange = [this](TObject*) { Changed(); };
  useCache_ = true;
  // A component placed on a form being designed is designed too.
  const bool designing = IsDesigning() || (AOwner && AOwner->IsDesigning());
  if (designing && SknCheckOneInstance(AOwner, SknClassOf<TSknFormFill>(), false)) {
    // A throwing constructor does not run this class's destructor, so the fill object is freed by
    // hand before the exception leaves.
    fillObject_->OnChange = nullptr;
    delete fillObject_;
    fillObject_ = nullptr;
    throw SknEOneInstError("TSknFormFill", 0);
  }
}

TSknFormFill::~TSknFormFill() {
  if (fillObject_) {
    fillObject_->OnChange = nullptr;
    delete fillObject_;
  }
}

// Decides whether WM_SIZE has to invalidate the whole form. In pcControl mode brushes and tiled
// pictures do without it; a picture with tmCenter gives true, because its place depends on the
// client size.
void TSknFormFill::ComputeEraseOnResize() {
  if (PaintMode() == pcOwnerDraw) {
    eraseOnResize_ = true;
  } else if (PaintMode() == pcControl) {
    const TSknFillStyle s = fillObject_->Style();
    const bool covers = s == sfBrush || s == sfBrushBitmap ||
                        ((s == sfBitmap || s == sfBitmapList) && fillObject_->TileMode() == tmTile);
    eraseOnResize_ = !covers;
  } else {
    eraseOnResize_ = false;
  }
}

void TSknFormFill::Changed() {
  // The flag is worked out before the inherited Changed, which may return early, so it follows the
  // fill even while the component is disabled.
  ComputeEraseOnResize();
  TSknCustomFormFill::Changed();
}

void TSknFormFill::Loaded() {
  TSknCustomFormFill::Loaded();
  ComputeEraseOnResize();
}

// Copies the chosen image into the fill object, or an empty bitmap if there is no valid image.
// With sfBitmapList an empty one makes IsEmpty true, so DoPaint falls back to the inherited
// version. SetListBitmap sends no notification, hence the direct call to Changed.
void TSknFormFill::ImageListChanged(TObject*) {
  if (ImageMissing()) {
    vcl::TBitmap empty;
    fillObject_->SetListBitmap(&empty);
  } else {
    vcl::TBitmap b;
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), &b);
    fillObject_->SetListBitmap(&b);
  }
  Changed();
}

bool TSknFormFill::DoPaint(vcl::HDC DC) {
  vcl::TWinControl* f = Form();
  if (PaintMode() != pcControl || fillObject_->IsEmpty() || !DC || !f)
    return TSknCustomFormFill::DoPaint(DC);
  vcl::TCanvas* c = DC;
  const int w = f->ClientWidth(), h = f->ClientHeight();
  // A gradient goes through the cache even when useCache_ is off. The bitmap is refilled after a
  // change or when its size differs: a 300 by 200 cache for a 320 by 200 client area is resized
  // and painted again, while a plain repaint just copies it.
  if (useCache_ || fillObject_->Style() == sfGradient) {
    if (!cache_) cache_ = std::make_unique<vcl::TBitmap>();
    if (needsRebuild_ || cache_->Width() != w || cache_->Height() != h) {
      cache_->SetSize(w, h);
      fillObject_->Fill(cache_->Canvas(), vcl::Rect(0, 0, w, h), f->Color());
      ++cacheFills_;
      needsRebuild_ = false;
    }
    c->Draw(0, 0, cache_.get());
    return true;
  }
  return fillObject_->Fill(c, vcl::Rect(0, 0, w + 1, h + 1), f->Color());
}

}  // namespace korvane::widgets
