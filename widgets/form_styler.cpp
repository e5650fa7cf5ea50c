/*
 * Keeps a painted caption bar on the owner form while the hook holds. Messages enter through
 * WndProc, which tracks the active state and asks PaintCaption for a repaint; PaintCaption checks
 * whether painting is possible, obtains canvas and rectangles, and hands them to PaintCaptionBar,
 * which draws bar, icon and text. SetOptions and SetPaintMode end in the same PaintCaption, or in
 * RestoreFrame when the mode is pcNone. Unless fsUseFormCaption is set, StartHook moves the form's
 * text into savedCaption_ and StopHook puts it back.
 */
#include "widgets/form_styler.h"

#include "platform/vcl/forms.h"
#include "widgets/application.h"
#include "widgets/bitmap_draw.h"
#include "widgets/caption_metrics.h"
#include "widgets/gradient.h"
#include "widgets/sysinfo.h"
#include "widgets/themes.h"

namespace korvane::widgets {

using namespace vcl;

TSknFormStyler::TSknFormStyler(TComponent* AOwner)
    : TSknWndProcComponent(AOwner), font_(new TFont), font3D_(new TSkn3DCaption),
      icon_(new TBitmap) {
  stylesActive_ = IsThemeActive();
  font_->OnChange = [this](TObject* s) { ObjectChanged(s); };
  font3D_->OnChange = [this](TObject* s) { ObjectChanged(s); };
  const bool designing = IsDesigning() || (AOwner && AOwner->IsDesigning());
  if (designing && SknCheckOneInstance(AOwner, SknClassOf<TSknFormStyler>(), false)) {
    // A constructor that throws does not get its own destructor run, so the three objects are
    // freed here. The handlers go first because they capture this.
    font_->OnChange = nullptr;
    font3D_->OnChange = nullptr;
    delete font_;
    delete font3D_;
    delete icon_;
    font_ = nullptr;
    font3D_ = nullptr;
    icon_ = nullptr;
    throw SknEOneInstError("TSknFormStyler", 0);
  }
}

TSknFormStyler::~TSknFormStyler() {
  SetDestroying();
  // StopHook resizes icon_, so it has to run before the deletes below. It also tests
  // IsDestroying() before it messages the form, hence the mark set first.
  if (HasHook()) StopHook();
  font_->OnChange = nullptr;
  font3D_->OnChange = nullptr;
  delete font_;
  delete font3D_;
  delete icon_;
}

void TSknFormStyler::SetAlignment(TAlignment Value) {
  if (Value == alignment_) return;
  alignment_ = Value;
  // Alignment moves only the text, so false reuses the icon copy taken earlier.
  if (paintMode_ != pcNone) PaintCaption(false);
}

void TSknFormStyler::SetColors(TSknColorCount Value) {
  if (Value == colors_) return;
  colors_ = Value;
  // Only pcControl fills the gradient that uses colors_; the other modes have nothing to redraw.
  if (paintMode_ == pcControl) PaintCaption(false);
}

void TSknFormStyler::SetOptions(TSknFormStyleOptions Value) {
  if (Value == options_) return;
  options_ = Value;
  // EnabledSwitched reads options_, so the new value must already be stored.
  EnabledSwitched();
  if (paintMode_ != pcNone) PaintCaption(true);
  else RestoreFrame();
}

void TSknFormStyler::SetPaintMode(TSknPaintMode Value) {
  if (Value == paintMode_) return;
  paintMode_ = Value;
  if (paintMode_ != pcNone) PaintCaption(true);
  else RestoreFrame();
}

void TSknFormStyler::ObjectChanged(TObject* Sender) {
  // With fsUseDefaultFont the text is drawn with neither font_ nor font3D_, so a change in them
  // needs no repaint.
  if ((Sender == font_ || Sender == font3D_) && paintMode_ != pcNone && !(options_ & fsUseDefaultFont))
    PaintCaption(false);
}

void TSknFormStyler::RestoreFrame() {
  // Under pcNone, WndProc passes this message on before its switch, so active_ keeps its value and
  // the previous procedure alone handles the frame.
  if (HasHook()) SendMessage(OwnerWindow(), WM_NCACTIVATE, 1, 0);
}

void TSknFormStyler::StartHook() {
  if (!Enabled()) return;
  TSknWndProcComponent::StartHook();
  vcl::TControl* owner = OwnerControl();
  if (!HasHook() || !owner) return;
  if (!(options_ & fsUseFormCaption)) {
    // The text is kept before it is overwritten: from here on the form holds one space, matching
    // WndProc's answer to WM_GETTEXT, and savedCaption_ is what gets drawn.
    savedCaption_ = owner->Caption();
    owner->SetCaption(" ");
  }
  if (!IsLoading()) PaintCaption(true);
}

void TSknFormStyler::StopHook() {
  // An empty icon copy makes PaintCaptionBar skip the icon, so a later hook cannot draw a stale
  // one.
  icon_->SetWidth(0);
  icon_->SetHeight(0);
  vcl::TControl* owner = OwnerControl();
  // The caption goes back while the hook still holds, so the text messages reach the form again
  // only once it is restored.
  const bool wasHooked = HasHook();
  TSknWndProcComponent::StopHook();
  if (wasHooked && owner && !owner->IsDestroying() && !(options_ & fsUseFormCaption))
    owner->SetCaption(savedCaption_);
  if (wasHooked && !IsDestroying() && owner) SendMessage(OwnerWindow(), WM_NCACTIVATE, 1, 0);
}

void TSknFormStyler::EnabledSwitched() {
  // Only with desktop composition does the system draw styled captions that the styler would
  // have to switch off; there is none here.
  if (!SknCompositionEnabled) return;
  HWND wnd = OwnerWindow();
  if (!wnd) return;
  // System rendering belongs on when the styler is disabled or defers to the system's gradient,
  // and off otherwise. Each call is made only when the current state differs.
  if (!Enabled() || (options_ & fsCheckSystemGradient)) {
    if (!SknNCRenderingEnabled(wnd)) SknEnableNCRendering(wnd);
  } else if (SknNCRenderingEnabled(wnd)) {
    SknDisableNCRendering(wnd);
  }
}

void TSknFormStyler::WndProc(TMessage& Message) {
  if (!Enabled() || paintMode_ == pcNone || IsDestroying()) {
    CallPrevious(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (options_ & fsUseFormCaption) {
        CallPrevious(Message);
        return;
      }
      if (Message.Msg == WM_GETTEXT && Message.WParam > 0 && Message.LParam) {
        // " " and its terminating zero, no more than the buffer holds.
        auto* buffer = reinterpret_cast<char*>(Message.LParam);
        if (Message.WParam >= 2) {
          buffer[0] = ' ';
          buffer[1] = '\0';
        } else {
          buffer[0] = '\0';
        }
      }
      // The length of the single space. A caller that adds 1 for the terminator arrives with the 2
      // bytes the full copy above needs.
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      // The previous procedure goes first, so the styler's bar ends up on top and the icon is
      // copied before that bar covers it.
      CallPrevious(Message);
      if (active_ || (options_ & fsInactiveGradient)) PaintCaption(true);
      Message.Result = 0;
      return;
    case WM_NCACTIVATE:
      // Set before the repaint, since PaintCaptionBar picks the gradient and text colours by it.
      active_ = Message.WParam != 0;
      CallPrevious(Message);
      if (active_ || (options_ & fsInactiveGradient)) PaintCaption(false);
      // For a deactivation, a result of 0 would refuse the change, so 1 is returned both ways.
      Message.Result = 1;
      return;
    default:
      TSknWndProcComponent::WndProc(Message);
      return;
  }
}

std::uint16_t TSknFormStyler::CaptionLayoutFlags() const {
  std::uint16_t flags = cfTextEnd;
  // Owner drawing with fsAdjustRect on a bsSingle form, for example, gives cfTextEnd | cfOwnerDraw
  // | cfForceIcon.
  if (paintMode_ == pcOwnerDraw && (options_ & fsAdjustRect)) flags |= cfOwnerDraw;
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (form && (form->BorderStyle() == bsSingle || form->BorderStyle() == bsToolWindow)) flags |= cfForceIcon;
  return flags;
}

void TSknFormStyler::PaintCaption(bool CaptureIcon) {
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (IsDesigning() || !Enabled() || paintMode_ == pcNone || !form) return;
  const HWND wnd = form->Handle();
  if (!SknNewStyleControls && IsIconic(wnd)) return;
  if (!IsWindow(wnd) || !IsWindowVisible(wnd)) return;
  // The paint events may change a property whose setter repaints; without this test that would
  // recurse.
  if (painting_) return;
  if (stylesActive_ && (options_ & fsCheckSystemGradient) && Screen->ColorDepth() > 8) return;
  if (options_ & fsUseFormCaption) savedCaption_ = form->Caption();
  // The window's own canvas, frame included: the platform has none (the window manager draws
  // the frame), so there is nothing to paint on.
  TCanvas* dc = GetWindowDC(wnd);
  if (!dc) return;
  painting_ = true;
  // A paint handler may throw. If painting_ then stayed true, every later repaint would return
  // early.
  try {
    TRect caption, text;
    std::uint16_t flags = CaptionLayoutFlags();
    SknGetCaptionRects(wnd, caption, text, flags);
    PaintCaptionBar(dc, caption, text, flags, CaptureIcon);
  } catch (...) {
    painting_ = false;
    throw;
  }
  painting_ = false;
}

void TSknFormStyler::PaintCaptionBar(TCanvas* Canvas, const TRect& CaptionRect,
                                     const TRect& TextRect, std::uint16_t Flags, bool CaptureIcon) {
  if (!Canvas) return;
  smallCaption_ = Flags & cfSmallCaption;
  const bool iconArea = Flags & cfIcon;
  const bool painted = active_ || (options_ & fsInactiveGradient);
  if (paintMode_ == pcControl) {
    if (iconArea && CaptureIcon) {
      // The icon area runs from the caption's left edge to the start of the text: with 4 and 24 it
      // is 20 pixels wide. It must be copied before the gradient below covers it.
      const TRect area = Rect(CaptionRect.Left, CaptionRect.Top, TextRect.Left, CaptionRect.Bottom);
      icon_->SetPixelFormat(pf24bit);
      icon_->SetWidth(std::max(0, area.Width()));
      icon_->SetHeight(std::max(0, area.Height()));
      if (!area.IsEmpty())
        icon_->Canvas()->CopyRect(Rect(0, 0, area.Width(), area.Height()), Canvas, area);
    }
    if (painted) {
      SknGradientFillColors(Canvas, CaptionRect, clBlack, 0, 0, gstHorizontal, colors_,
                            active_ ? clActiveCaption : clInactiveCaption);
      if (iconArea && SknNewStyleControls && !icon_->Empty()) {
        TRect drawn;
        SknDrawBitmapRect(Canvas, Bounds(CaptionRect.Left, CaptionRect.Top, icon_->Width(), icon_->Height()),
                          icon_, drawn, icon_->TransparentColor(), sdfTransparent);
      }
    }
  } else if (paintMode_ == pcOwnerDraw && OnPaint) {
    Canvas->SetUserClip(CaptionRect);
    OnPaint(this, Canvas, CaptionRect);
    Canvas->ClearUserClip();
  }

  if (options_ & fsUseDefaultFont) {
    // The system's caption font: the form's face, bold, at the caption's size.
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    Canvas->Font()->SetName(form ? form->Font()->Name() : "MS Sans Serif");
    Canvas->Font()->SetSize(8);
    Canvas->Font()->SetStyle({fsBold});
  } else {
    Canvas->Font()->Assign(*font_);
  }
  // A clear brush lets the bar show between the letters; the solid style is set again at the end.
  Canvas->Brush()->SetStyle(bsClear);
  if (!active_) {
    Canvas->Font()->SetColor(clInactiveCaptionText);
  } else if (!((options_ & fsUseFontColor) && !(options_ & fsUseDefaultFont))) {
    // Black text would be lost on the clBlack part of the gradient, so it becomes white. The
    // font's own colour survives only with fsUseFontColor and without fsUseDefaultFont.
    Canvas->Font()->SetColor(ColorToRGB(clCaptionText) == clBlack ? clWhite : clCaptionText);
  }

  // In these modes no handler means no text. Otherwise the text is left out only for an inactive
  // caption with fsUseFormCaption and without fsInactiveGradient.
  if ((options_ & fsDrawCaptionEvent) || paintMode_ == pcOwnerDraw) {
    if (OnCaptionPaint) {
      Canvas->SetUserClip(TextRect);
      OnCaptionPaint(this, Canvas, TextRect);
      Canvas->ClearUserClip();
    }
  } else if (active_ || !(options_ & fsUseFormCaption) || (options_ & fsInactiveGradient)) {
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (alignment_ == taCenter) format |= DT_CENTER;
    else if (alignment_ == taRightJustify) format |= DT_RIGHT;
    if (options_ & fsUseDefaultFont) {
      TRect r = TextRect;
      DrawText(Canvas, savedCaption_, r, format);
    } else {
      SknDraw3DText(Canvas, savedCaption_, font3D_, nullptr, sctEnabled, format, TextRect);
    }
  }
  Canvas->Brush()->SetStyle(bsSolid);
}

}  // namespace korvane::widgets
