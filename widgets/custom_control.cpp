// The windowed control base.
#include "widgets/custom_control.h"

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/captions.h"
#include "widgets/fill_object.h"
#include "widgets/lists.h"

namespace korvane::widgets {

// Both helper objects are created before the body runs, because a size change ends in WMSize,
// which reads backFX_ through GetFaceBackFX. The handlers set here lead changes in either object
// to Changed.
TSknCustomControl::TSknCustomControl(TComponent* AOwner)
    : vcl::TCustomControl(AOwner), imageLink_(new TSknChangeLink),
      backFX_(new TSknBitmapEffectObject) {
  imageLink_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  backFX_->OnChange = [this](TObject* s) { Changed(s); };
  SetBounds(Left(), Top(), 100, 40);
  SetTabStop(false);
}

TSknCustomControl::~TSknCustomControl() {
  // Leaves the controller first, while the control is still whole, since UnregisterPanel is handed
  // this control.
  SetFaceController(nullptr);
  // The handlers capture this and call virtual methods, so they are cleared before the objects
  // that could fire them are deleted. Deleting the link also takes it off the image list's client
  // list.
  backFX_->OnChange = nullptr;
  imageLink_->OnChange = nullptr;
  delete backFX_;
  delete imageLink_;
}

void TSknCustomControl::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  // csOpaque tells the platform that the control covers its whole area, so it has to stay the
  // reverse of transparent_.
  if (Value)
    ControlStyle &= ~unsigned(csOpaque);
  else
    ControlStyle |= csOpaque;
  // Sent as a message so that a descendant can react in Dispatch; the handler there recreates the
  // window only for a visible control.
  Perform(CM_SKNTRANSPARENTCHANGED);
}

// The new border is drawn at once. DrawFlatBorder does nothing while the control has the focus or
// the pointer, so switching Flat on in that state leaves the old border standing for the moment.
void TSknCustomControl::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  FlatChanged();
  if (Value)
    DrawFlatBorder();
  else
    DrawSunkenBorder();
}

void TSknCustomControl::SetBackFXPass(bool Value) {
  if (backFXPass_ == Value) return;
  backFXPass_ = Value;
  BackFXPassChanged();
}

void TSknCustomControl::SetCtlXP(bool Value) {
  if (ctlXP_ == Value) return;
  ctlXP_ = Value;
  ThemeChanged();
}

// Accepts nullptr, and also the controller already set, which is then unregistered and registered
// again. The free notification is what makes Notification run when the controller is freed, so
// that the pointer can be dropped.
void TSknCustomControl::SetFaceController(TSknFaceController* Value) {
  if (faceController_) {
    faceController_->UnregisterPanel(this);
    RemoveFreeNotification(faceController_);
  }
  faceController_ = Value;
  if (faceController_) {
    FreeNotification(faceController_);
    faceController_->RegisterPanel(this);
  }
  if (!SknQuiet(this)) Invalidate();
}

void TSknCustomControl::SetSizeGrip(bool Value) {
  if (sizeGrip_ == Value) return;
  sizeGrip_ = Value;
  if (!IsLoading()) RecreateWnd();
}

void TSknCustomControl::SetImageList(TSknCustomImageList* List) {
  // Has to run while imageList_ still names the old list, because the link and the free
  // notification are taken off that one.
  SknRelink(this, imageList_, List, imageLink_);
  imageList_ = List;
  ImageListChanged(nullptr);
}

// A negative value is ignored, not clamped: with index 3, setting -1 leaves 3. No upper limit is
// tested here; ImageMissing tells whether the two indexes together name an image.
void TSknCustomControl::SetIndex(int Which, int Value) {
  if (Value < 0 || index_[Which] == Value) return;
  index_[Which] = Value;
  if (imageList_) ImageListChanged(nullptr);
}

bool TSknCustomControl::ImageMissing() {
  return !imageList_ || !imageList_->IsValidImage(ListIndex(), ImageIndex());
}

// Visual styles are not available on this platform.
bool TSknCustomControl::IsThemed() { return false; }

// A surplus call leaves the count at 0 but still reports a change when Repaint is set. After two
// BeginUpdate calls the first EndUpdate only lowers the count from 2 to 1; the second reaches 0
// and calls Changed.
void TSknCustomControl::EndUpdate(bool Repaint) {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && Repaint) Changed(nullptr);
}

// Handles are closed before new ones are opened, so a descendant that holds real handles does not
// lose the old ones. A child of this class answers CM_SKNTHEMECHANGED with its own ThemeChanged,
// which carries the change down through nested controls.
void TSknCustomControl::ThemeChanged() {
  if (IsDesigning()) return;
  CloseThemeHandles();
  OpenThemeHandles();
  Invalidate();
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_SKNTHEMECHANGED);
}

void TSknCustomControl::DoMove() {
  if (onMove_) onMove_(this);
}

// A null font from the controller means the control's own Font applies; GetFaceBackFX falls back
// in the same way. The getters for the 3D caption, fill object and bevel have no such fallback, so
// their callers must expect nullptr.
vcl::TFont* TSknCustomControl::GetFaceFont() {
  if (faceController_)
    if (vcl::TFont* f = faceController_->GetFont(this)) return f;
  return Font();
}

TSkn3DCaption* TSknCustomControl::GetFaceFont3D() {
  return faceController_ ? faceController_->Get3DCaption(this) : nullptr;
}

bool TSknCustomControl::GetFaceTransparent() {
  return faceController_ ? faceController_->GetTransparent(this) : transparent_;
}

bool TSknCustomControl::GetFaceCtlXP() {
  return faceController_ ? faceController_->GetCtlXP(this) : ctlXP_;
}

TColor TSknCustomControl::GetFaceColor() {
  return faceController_ ? faceController_->GetColor(this) : Color();
}

TSknFillObject* TSknCustomControl::GetFaceFillObject() {
  return faceController_ ? faceController_->GetFillObject(this) : nullptr;
}

TSknBitmapEffectObject* TSknCustomControl::GetFaceBackFX() {
  if (faceController_)
    if (TSknBitmapEffectObject* e = faceController_->GetBitmapEffect(this)) return e;
  return backFX_;
}

bool TSknCustomControl::GetFaceThemeCtlXP() {
  return faceController_ ? faceController_->GetThemeCtlXP(this) : ctlXP_;
}

bool TSknCustomControl::GetFaceCtl3D() {
  return faceController_ ? faceController_->GetCtl3D(this) : Ctl3D();
}

TSknBevel* TSknCustomControl::GetFaceBevel() {
  return faceController_ ? faceController_->GetBevel(this) : nullptr;
}

vcl::TBitmap* TSknCustomControl::GetBackgroundBitmap() {
  return HasBackground() ? SknParentBackgroundBitmap(this) : nullptr;
}

void TSknCustomControl::BackgroundChanged() {
  if (IsLoading() || IsDestroying()) return;
  // The effect's buffer is dropped before Repaint, which paints at once and could otherwise still
  // use the old content.
  if (TSknBitmapEffectObject* e = GetFaceBackFX()) e->InvalidateBuffer();
  Repaint();
  SknBackgroundChanged(this);
}

// Each test overwrites State, so their order is the priority: a focused control under the pointer
// ends at 2, not 5, and a disabled one ends at 4 whatever else holds.
void TSknCustomControl::GetThemePartState(std::string& ClassName, int& Part, int& State) {
  ClassName = "EDIT";
  Part = 1;
  State = 1;
  if (Focused()) State = 5;
  if (mouseOver_) State = 2;
  if (IsReadOnly()) State = 6;
  if (!Enabled()) State = 4;
}

// Fills with the control's own Color, whereas PaintControlBackground asks the face controller. The
// solid fill is also the fallback when PaintBackground returns false, as it does in this class.
void TSknCustomControl::PaintBackgroundRect(const vcl::TRect& Rect) {
  if (IsThemed()) return;
  if (UsesParentBackground() && PaintBackground(Canvas(), Rect, TPoint(0, 0))) return;
  Canvas()->Brush()->SetStyle(vcl::bsSolid);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(Rect);
}

void TSknCustomControl::PaintControlBackground() {
  if (ThemeParentPainted) return;
  if (UsesParentBackground() && PaintBackground(Canvas(), ClientRect(), TPoint(0, 0))) return;
  // The style is set on every paint because DrawDesignFrame leaves the same brush at bsClear.
  Canvas()->Brush()->SetStyle(vcl::bsSolid);
  Canvas()->Brush()->SetColor(GetFaceColor());
  Canvas()->FillRect(ClientRect());
}

// Invalidate only marks the control for painting, so several changes in a row can end in a single
// paint.
void TSknCustomControl::Changed(TObject*) {
  if (repaintOnChange_) Invalidate();
}

// The clear brush keeps Rectangle from covering what is already painted inside the frame. The pen
// width has to be 1, as GDI draws wider dashed pens solid. The pen style is put back to solid for
// later drawing on this canvas.
void TSknCustomControl::DrawDesignFrame() {
  vcl::TCanvas* c = Canvas();
  c->Pen()->SetColor(vcl::clBlack);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(vcl::psDash);
  c->Pen()->SetMode(vcl::pmCopy);
  c->Brush()->SetStyle(vcl::bsClear);
  c->Rectangle(0, 0, Width(), Height());
  c->Pen()->SetStyle(vcl::psSolid);
}

void TSknCustomControl::Paint() {
  if (IsLoading()) return;
  // The background covers the whole client area, so it has to come before the border or frame.
  PaintControlBackground();
  if (!IsDesigning())
    DrawFlatBorder();
  else if (ShowDesignFrame())
    DrawDesignFrame();
}

// Borders land on the control's own canvas: the platform's windows have no non-client area.
void TSknCustomControl::DrawSunkenBorder() {
  if (IsThemed()) return;
  vcl::TCanvas* c = Canvas();
  vcl::TRect r = vcl::Rect(0, 0, Width(), Height());
  c->Brush()->SetStyle(vcl::bsSolid);
  if (Ctl3D()) {
    // Two frames one pixel apart form the inner line, then DrawEdge covers the outermost pixels.
    // At 100 by 40 the first frame keeps column 1 and row 1, the second keeps column 98 and row 38
    // and wins where they cross, and the edge takes columns 0 and 99 and rows 0 and 39.
    c->Brush()->SetColor(vcl::clWindowFrame);
    c->FrameRect(vcl::Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom));
    c->Brush()->SetColor(vcl::clBtnFace);
    c->FrameRect(vcl::Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
    vcl::DrawEdge(c->Handle(), r, vcl::BDR_SUNKENOUTER, vcl::BF_RECT | vcl::BF_ADJUST);
  } else {
    c->Brush()->SetColor(vcl::clWindowFrame);
    c->FrameRect(r);
  }
}

// Paints over the sunken border in the button face colour. In 3D that border is two pixels wide,
// hence the second frame one pixel further in. The early return keeps the sunken border while the
// control has the focus or the pointer.
void TSknCustomControl::DrawFlatBorder() {
  if (Focused() || !flat_ || mouseOver_) return;
  if (IsThemed()) return;
  vcl::TCanvas* c = Canvas();
  vcl::TRect r = vcl::Rect(0, 0, Width(), Height());
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FrameRect(r);
  if (GetFaceCtl3D()) c->FrameRect(vcl::Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
}

void TSknCustomControl::DoEnter() {
  vcl::TCustomControl::DoEnter();
  hasFocus_ = true;
  if (flat_ || faceController_) DrawSunkenBorder();
}

void TSknCustomControl::DoExit() {
  hasFocus_ = false;
  DrawFlatBorder();
  vcl::TCustomControl::DoExit();
}

// The platform fires OnMouseEnter itself on every enter; these follow the library's rules.
void TSknCustomControl::MouseEnter() {
  if (!IsDesigning()) DoMouseEnter();
}

void TSknCustomControl::MouseLeave() {
  if (!IsDesigning()) DoMouseExit();
}

void TSknCustomControl::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
  // faceHot_ limits the window rebuild to once per visit: a further enter before DoMouseExit has
  // cleared the flag skips this block.
  if (faceController_ && !faceHot_) {
    faceHot_ = true;
    RecreateWnd();
    Realign();
    Changed(nullptr);
    BackgroundChanged();
  }
  mouseOver_ = true;
}

void TSknCustomControl::DoMouseExit() {
  mouseOver_ = false;
  if (!hasFocus_ && flat_ && !faceHot_) DrawFlatBorder();
  // A leave can be reported while the cursor is still over the control, so its actual position is
  // read. Right and bottom edges count as outside: at a client width of 100, X 99 is inside and
  // 100 is not. When inside, faceHot_ stays set and the next enter rebuilds nothing.
  vcl::TPoint p;
  vcl::GetCursorPos(p);
  p = ScreenToClient(p);
  const vcl::TRect r = ClientRect();
  const bool inside = p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
  if (faceController_ && !inside) {
    faceHot_ = false;
    RecreateWnd();
    Realign();
    Changed(nullptr);
    BackgroundChanged();
  }
  if (OnMouseExit) OnMouseExit(this);
}

// Sizing is tried before moving, so a point that qualifies for both sizes the control. A locked
// control, or one being designed, keeps the default answer, as does a point that neither test
// claims.
int TSknCustomControl::MoveSizeHitTest(TPoint P, int Inherited) {
  if (moveSizeLocked_ || IsDesigning()) return Inherited;
  if (sizeEnabled_ && Inherited == HTCLIENT) {
    int code = 0;
    if (sizeGrip_) {
      vcl::TRect r;
      GetSizeGripArea(r);
      // Only the left and top of the grip area are tested, so everything to the right of and below
      // that corner counts as grip.
      code = (P.X >= r.Left && P.Y >= r.Top) ? 17 : 0;
    } else {
      code = SknSizeHitTest(this, P, ClientRect(), SizeBorderWidth);
    }
    if (code != 0) {
      if (BringToFrontOnMove) BringToFront();
      return code;
    }
  }
  // An aligned control gets its place from its parent and cannot be dragged; sizing was decided
  // above and stays possible.
  if (Align() != vcl::alNone) return Inherited;
  vcl::TRect r;
  GetMoveArea(r);
  const bool inArea = P.X >= r.Left && P.X < r.Right && P.Y >= r.Top && P.Y < r.Bottom;
  if (moveEnabled_ && inArea && Inherited == HTCLIENT &&
      !(ExcludeChildrenFromMove && ControlAtPos(P, true))) {
    // Lets the next WMMove raise OnMove. MouseMove is called by hand so that its handlers still
    // see the position although the answer is HTCAPTION.
    moving_ = true;
    MouseMove(vcl::TShiftState(), P.X, P.Y);
    if (BringToFrontOnMove) BringToFront();
    return HTCAPTION;
  }
  return Inherited;
}

void TSknCustomControl::WMEraseBkgnd(vcl::TMessage& Message) {
  // Cleared at each erase; left set, it would make PaintControlBackground skip the background.
  ThemeParentPainted = false;
  if (UsesParentBackground()) {
    Message.Result = 1;  // Paint draws the background
    return;
  }
  vcl::TCustomControl::WMEraseBkgnd(Message);
}

void TSknCustomControl::WMSize(vcl::TMessage& Message) {
  vcl::TCustomControl::WMSize(Message);
  if (TSknBitmapEffectObject* e = GetFaceBackFX()) e->InvalidateBuffer();
  if (UsesParentBackground())
    BackgroundChanged();
  else
    Invalidate();
}

// A moved control lies over another part of its parent's background, so the buffer is stale even
// though the size is unchanged. moving_ is cleared before DoMove, so a handler that moves the
// control again does not raise OnMove a second time.
void TSknCustomControl::WMMove(vcl::TMessage&) {
  if (UsesParentBackground()) {
    if (TSknBitmapEffectObject* e = GetFaceBackFX()) e->InvalidateBuffer();
    Repaint();
  }
  if (moving_) {
    moving_ = false;
    DoMove();
  }
}

void TSknCustomControl::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST: {
      // The halves of LParam are signed screen coordinates: left of the primary monitor the low
      // word 0xFFF6 means -10, which would read as 65526 without the cast to short.
      const TPoint p = ScreenToClient(
          TPoint(short(vcl::LOWORD(Message.LParam)), short(vcl::HIWORD(Message.LParam))));
      Message.Result = MoveSizeHitTest(p, HTCLIENT);
      return;
    }
    case vcl::WM_MOVE:
      WMMove(Message);
      return;
    case CM_SKNAFTERENTER:
      if (OnAfterEnter) OnAfterEnter(this);
      return;
    case CM_SKNAFTEREXIT:
      if (OnAfterExit) OnAfterExit(this);
      return;
    case CM_SKNTRANSPARENTCHANGED:
      if (Visible()) RecreateWnd();
      return;
    case CM_SKNBACKREFRESH:
      if (UsesParentBackground())
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_SKNBACKCHANGED);
      return;
    case CM_SKNTHEMECHANGED:
      ThemeChanged();
      return;
    case vcl::WM_THEMECHANGED:
      vcl::TCustomControl::Dispatch(Message);
      ThemeChanged();
      return;
    case vcl::WM_SETFOCUS:
      vcl::TCustomControl::Dispatch(Message);
      // Posted and not sent, so OnAfterEnter runs after the current focus message has been
      // handled.
      vcl::PostMessage(Handle(), CM_SKNAFTERENTER, 0, 0);
      if (faceController_) Changed(nullptr);
      return;
    case vcl::WM_KILLFOCUS:
      vcl::TCustomControl::Dispatch(Message);
      vcl::PostMessage(Handle(), CM_SKNAFTEREXIT, 0, 0);
      if (faceController_) Changed(nullptr);
      return;
    case vcl::CM_SYSCOLORCHANGE:
      vcl::TCustomControl::Dispatch(Message);
      if (!transparent_) Invalidate();
      return;
    default:
      vcl::TCustomControl::Dispatch(Message);
  }
}

void TSknCustomControl::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomControl::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == imageList_) SetImageList(nullptr);
  if (AComponent == faceController_) {
    // The controller is mid-destruction: forget it without asking it to unregister us.
    faceController_ = nullptr;
    if (!SknQuiet(this)) Invalidate();
  }
  // Destruction is tested first, so that backFX_ is not read once teardown has begun.
  if (!IsDestroying() && backFX_->AlphaBlend()->ImageList() == AComponent)
    backFX_->AlphaBlend()->SetImageList(nullptr);
}

// The list is written under this name only if SknIsGlobalList accepts it. Reading goes through
// SetImageList, so the change link and free notification are set up as for a normal assignment.
void TSknCustomControl::DefineProperties(vcl::TFiler* Filer) {
  vcl::TCustomControl::DefineProperties(Filer);
  Filer->DefineProperty(
      "Internal", [this](vcl::TReader* Reader) { SetImageList(SknReadGlobalListRef(Reader)); },
      [this](vcl::TWriter* Writer) { SknWriteGlobalListRef(Writer, imageList_); },
      imageList_ && SknIsGlobalList(imageList_));
}

}  // namespace korvane::widgets
