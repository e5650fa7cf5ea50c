/*
 * Sizes and paints text labels and handles their accelerator keys. Property changes mostly end in
 * Changed or FontChanged, which call AdjustSize before Refresh so that the repaint sees the new
 * bounds. While a form is loading, font changes, sizing and painting are held back, and Loaded
 * then copies the font to the canvas and sizes the label. Twinkling is a timer that flips shown_,
 * which Paint reads through TextShown.
 */
#include "widgets/labels.h"

#include <cctype>

#include "platform/vcl/forms.h"

namespace korvane::widgets {

bool SknIsAccel(unsigned Key, const std::string& Caption) {
  // Stopping one short of the end keeps the look-ahead inside the string, so an empty caption or a
  // final "&" matches nothing.
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;  // "&&" is a plain "&"
      continue;
    }
    const auto c = static_cast<unsigned char>(Caption[i + 1]);
    // The first single "&" decides: "&Open &File" answers to O but not to F. The test for 256
    // keeps toupper within the range it is defined for.
    return Key < 256 && std::toupper(c) == std::toupper(static_cast<int>(Key));
  }
  return false;
}

// ---- TSknBaseLabel

TSknBaseLabel::TSknBaseLabel(TComponent* AOwner) : TSknBaseGraphicControl(AOwner) {}

TSknBaseLabel::~TSknBaseLabel() {
  // The timer's callback captures this, so the timer goes before anything it could touch.
  timer_.reset();
  if (focusControl_) RemoveFreeNotification(focusControl_);
}

void TSknBaseLabel::SetShowAccelChar(bool Value) {
  if (showAccelChar_ == Value) return;
  showAccelChar_ = Value;
  Refresh();
}

void TSknBaseLabel::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  multiLine_ = Value;
  Changed(this);
}

void TSknBaseLabel::SetAlignment(TSknAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Changed(this);
}

void TSknBaseLabel::SetOptions(TSknLabelOptions Value) {
  if (options_ == Value) return;
  options_ = Value;
  Changed(this);
}

void TSknBaseLabel::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  // TSknCustomLabel's AdjustSize does nothing once the flag is off, so the label then keeps its
  // current size.
  AdjustSize();
}

void TSknBaseLabel::SetFontSmoothing(bool Value) {
  if (fontSmoothing_ == Value) return;
  fontSmoothing_ = Value;
  ApplySmoothing();
}

void TSknBaseLabel::ApplySmoothing() {
  const vcl::TFontQuality wanted = fontSmoothing_ ? vcl::fqAntialiased : vcl::fqDefault;
  // FontChanged calls this, so setting only a differing quality keeps a change notice from the
  // font from looping back endlessly.
  if (Font()->Quality() != wanted) Font()->SetQuality(wanted);
}

void TSknBaseLabel::SetFocusControl(vcl::TWinControl* Value) {
  if (focusControl_ == Value) return;
  // The old control's notification is released before the new one is requested, so only the
  // current control is watched.
  if (focusControl_) RemoveFreeNotification(focusControl_);
  focusControl_ = Value;
  if (Value) FreeNotification(Value);
}

void TSknBaseLabel::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknBaseGraphicControl::Notification(AComponent, Operation);
  // Forgetting a control that is being removed keeps Dispatch and the destructor from using a
  // dangling pointer.
  if (Operation == vcl::opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TSknBaseLabel::SetTwinkle(bool Value) {
  if (twinkle_ == Value) return;
  twinkle_ = Value;
  timer_.reset();
  // No timer runs in the designer; there, and when twinkling ends, the code below makes the text
  // visible again. Twinkling therefore starts in the visible phase, with that phase's interval.
  if (Value && !IsDesigning()) {
    // The timer takes its intervals as 16-bit values.
    timer_ = std::make_unique<TSknTimer>(
        vcl::Word(twinkleVisible_), [this](TObject* s) { TwinkleTick(s); }, Enabled(),
        useGlobalTimer_);
    return;
  }
  shown_ = true;
  Refresh();
}

void TSknBaseLabel::TwinkleTick(TObject*) {
  // The flip comes first because the interval set next belongs to the phase now starting.
  shown_ = !shown_;
  if (timer_)
    timer_->SetInterval(vcl::Word(shown_ ? twinkleVisible_ : twinkleInVisible_));
  if (Visible()) Refresh();
}

void TSknBaseLabel::Changed(TObject*) {
  AdjustSize();
  Refresh();
}

bool TSknBaseLabel::ShowDesignFrame() { return Transparent() && GetLabelText().empty(); }

void TSknBaseLabel::FontChanged() {
  // Smoothing is settled first, so the measuring done by the FontChanged call with a sender uses
  // the final quality.
  ApplySmoothing();
  TSknBaseGraphicControl::FontChanged();
  FontChanged(Font());
}

void TSknBaseLabel::FontChanged(TObject* Sender) {
  if (IsLoading()) return;
  // A change to the label's own font ends its following of the parent's font; other senders, such
  // as the FontFX object, leave that link alone.
  if (Sender == Font()) SetParentFont(false);
  Canvas()->Font()->Assign(*Font());
  AdjustSize();
  Refresh();
}

void TSknBaseLabel::TextChanged() {
  AdjustSize();
  Refresh();
}

void TSknBaseLabel::Loaded() {
  TSknBaseGraphicControl::Loaded();
  Canvas()->Font()->Assign(*Font());
  AdjustSize();
}

void TSknBaseLabel::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == vcl::CM_DIALOGCHAR) {
    if (showAccelChar_ && focusControl_ && Enabled() &&
        SknIsAccel(unsigned(Message.WParam), Caption())) {
      // A matching key counts as handled even when the control cannot take the focus at the
      // moment.
      if (focusControl_->CanFocus()) focusControl_->SetFocus();
      Message.Result = 1;
    }
    return;
  }
  TSknBaseGraphicControl::Dispatch(Message);
}

vcl::UINT TSknBaseLabel::AlignmentFlags() const {
  // Indexed by the alignment value, so TSknAlignment must run by rows from top to bottom, each
  // left, centre, right: value 4 is the exact centre.
  static constexpr vcl::UINT kAlign[] = {
      vcl::DT_LEFT | vcl::DT_TOP,      vcl::DT_CENTER | vcl::DT_TOP,
      vcl::DT_RIGHT | vcl::DT_TOP,     vcl::DT_LEFT | vcl::DT_VCENTER,
      vcl::DT_CENTER | vcl::DT_VCENTER, vcl::DT_RIGHT | vcl::DT_VCENTER,
      vcl::DT_LEFT | vcl::DT_BOTTOM,   vcl::DT_CENTER | vcl::DT_BOTTOM,
      vcl::DT_RIGHT | vcl::DT_BOTTOM};
  return kAlign[alignment_];
}

vcl::UINT TSknBaseLabel::OptionFlags() const {
  vcl::UINT f = 0;
  if (options_ & loPathEllipsis) f |= vcl::DT_PATH_ELLIPSIS;
  if (options_ & loEndEllipsis) f |= vcl::DT_END_ELLIPSIS;
  if (options_ & loEditControl) f |= vcl::DT_EDITCONTROL;
  return f;
}

int TSknBaseLabel::StatusBarIndent() const {
  auto* bar = dynamic_cast<TSknCustomStatusBar*>(Parent());
  return bar ? bar->GetLabelIndent() : 0;
}

// ---- TSknCustomLabel

TSknCustomLabel::TSknCustomLabel(TComponent* AOwner)
    : TSknBaseLabel(AOwner), bevel_(new TSknBevel), fontFX_(new TSknFxCaption) {
  bevel_->OnChange = [this](TObject* s) { Changed(s); };
  // Effect changes go through FontChanged and not Changed, because a new angle may call for
  // another font.
  fontFX_->OnChange = [this](TObject* s) { FontChanged(s); };
}

TSknCustomLabel::~TSknCustomLabel() {
  // With the handlers cleared first, deleting the two objects cannot call back into a label that
  // is being destroyed.
  bevel_->OnChange = nullptr;
  fontFX_->OnChange = nullptr;
  delete bevel_;
  delete fontFX_;
}

void TSknCustomLabel::FontChanged(TObject* Sender) {
  if (IsLoading()) return;
  if (Sender == Font()) SetParentFont(false);
  Canvas()->Font()->Assign(*Font());
  // Turned text needs a TrueType font, and whichever side changed last wins: a new unsuitable font
  // resets the angle to 0, while a new angle replaces the font.
  if (fontFX_->Angle() != 0 && !SknIsTrueTypeFont(Font())) {
    if (Sender == Font()) {
      fontFX_->SetAngle(0);
    } else {
      Font()->SetName("Arial");  // comes back here through the font's change
      return;
    }
  }
  AdjustSize();
  Refresh();
}

bool TSknCustomLabel::ShowDesignFrame() {
  return TSknBaseLabel::ShowDesignFrame() && bevel_->BevelWidth() == 0;
}

void TSknCustomLabel::AdjustSize() {
  if (Align() != vcl::alNone || !AutoSize() || IsLoading()) return;
  vcl::TRect r = ClientRect();
  // r goes in as the client area and comes back as the space the caption needs. Paint moves the
  // text right by the status bar's indent, so the width grows by it: a right edge of 80 and an
  // indent of 4 give 84.
  SknGetCaptionRect(GetLabelText(), fontFX_, OptionFlags(), bevel_->BevelWidth(),
                    ShowAccelChar(), MultiLine(), Font(), r);
  const int indent = StatusBarIndent();
  SetBounds(Left(), Top(), r.Right + indent, r.Bottom);
}

void TSknCustomLabel::Paint() {
  // painting_ turns away a nested call made while the label is already painting.
  if (painting_ || IsLoading()) return;
  if (ShowDesignFrame()) {
    if (IsDesigning()) DrawDesignFrame();
    return;
  }
  const std::string text = GetLabelText();
  painting_ = true;
  vcl::TCanvas* c = Canvas();
  if (!Transparent()) FillBackground();
  vcl::TRect r = ClientRect();
  r.Left += StatusBarIndent();
  Word state = Enabled() ? sctEnabled : Word(0);
  vcl::TRect clip;
  const vcl::TRect* clipPtr = nullptr;
  if (bevel_->BevelWidth() > 0) {
    vcl::TRect inner;
    bevel_->PaintBevel(c, r, inner, bevel_->BorderColor() == Color() || Transparent());
    // Text is laid out and clipped within what the bevel leaves free.
    r = inner;
    clip = r;
    clipPtr = &clip;
    state |= sctClip;
  }
  vcl::UINT flags = 0;
  if (!AutoSize()) {
    if (fontFX_->Angle() != 0) {
      flags |= vcl::DT_SINGLELINE;
      if (Alignment() != agTopLeft)
        SknGetAlignedCaptionRect(Alignment(), text, fontFX_, r, flags, ShowAccelChar(),
                                 MultiLine(), Font(), r);
    } else if (!MultiLine()) {
      flags |= vcl::DT_SINGLELINE;
    } else if (Alignment() >= agCenterLeft) {
      // DrawText honours vertical centre and bottom only for single lines, so a multi-line block
      // in the middle or bottom rows is placed by moving its rectangle. The top row needs no such
      // step.
      SknGetAlignedCaptionRect(Alignment(), text, fontFX_, r, flags, ShowAccelChar(), MultiLine(),
                               Font(), r);
    }
  }
  flags |= vcl::DT_EXPANDTABS | vcl::DT_WORDBREAK | AlignmentFlags() | OptionFlags();
  if (!ShowAccelChar()) flags |= vcl::DT_NOPREFIX;
  c->Brush()->SetColor(Color());
  c->Font()->Assign(*Font());
  if (TextShown()) {
    SknDraw3DText(c, text, fontFX_, clipPtr, state, flags, r);
  } else if (TwinkleColor() != vcl::clNone) {
    // In the hidden phase the text is drawn in the twinkle colour; with clNone it is left out
    // altogether.
    c->Font()->SetColor(TwinkleColor());
    SknDraw3DText(c, text, fontFX_, clipPtr, state, flags, r);
  }
  painting_ = false;
}

TSknLabel::TSknLabel(TComponent* AOwner) : TSknCustomLabel(AOwner) { SetColor(vcl::clWindow); }

}  // namespace korvane::widgets
