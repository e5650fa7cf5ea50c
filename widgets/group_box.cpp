// Group boxes.
#include "widgets/group_box.h"

#include "widgets/labels.h"
#include "widgets/procs.h"

namespace korvane::widgets {

namespace {

struct CaptionPlace {
  TSknAngle angle;
  TSknAlignment placement;  // of the text in the caption band
  // Start and end follow the reading direction of the text, not the screen: for text turned by 90
  // degrees the start is at the bottom.
  bool offsetAtStart, offsetAtEnd;
};

// Indexed by alignment_, three entries for each side in the order top, left, bottom, right, which
// has to agree with the cases of Side(). Entry 3, for example, is text turned by 90 at the lower
// end of the left side, with the offset taken from the bottom.
constexpr CaptionPlace kPlaces[12] = {
    {0, agTopLeft, true, false},         {0, agTopCenter, false, false},
    {0, agTopRight, false, true},        {90, agBottomLeft, true, false},
    {90, agCenterLeft, false, false},    {90, agTopLeft, false, true},
    {0, agBottomLeft, true, false},      {0, agBottomCenter, false, false},
    {0, agBottomRight, false, true},     {270, agTopRight, true, false},
    {270, agCenterRight, false, false},  {270, agBottomRight, false, true},
};

// Indexed by the placement's numeric value, so the order must follow that of TSknAlignment.
constexpr vcl::UINT kTextFlags[9] = {
    vcl::DT_LEFT | vcl::DT_TOP,       vcl::DT_CENTER | vcl::DT_TOP,
    vcl::DT_RIGHT | vcl::DT_TOP,      vcl::DT_LEFT | vcl::DT_VCENTER,
    vcl::DT_CENTER | vcl::DT_VCENTER, vcl::DT_RIGHT | vcl::DT_VCENTER,
    vcl::DT_LEFT | vcl::DT_BOTTOM,    vcl::DT_CENTER | vcl::DT_BOTTOM,
    vcl::DT_RIGHT | vcl::DT_BOTTOM};

}  // namespace

TSknCustomGroupBox::TSknCustomGroupBox(TComponent* AOwner)
    : TSknCustomParentPanel(AOwner),
      captionFont_(new TFont),
      captionFont3D_(new TSkn3DCaption),
      rotated_(new TSknFxCaption) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                 csDoubleClicks | csReplicatable;
  SetParentColor(true);
  captionFont3D_->OnChange = [this](TObject* s) { Changed(s); };
  Bevel()->SetNativeBorder(false);
  captionFont_->OnChange = [this](TObject* s) { Changed(s); };
  Bevel()->SetMode(bmWindows);
  // Both the alignment of children and the painting read band_, so it needs a value before either
  // can happen.
  ComputeBand();
  SetBounds(Left(), Top(), 185, 105);
}

TSknCustomGroupBox::~TSknCustomGroupBox() {
  // Cut before the deletes so that no late change calls back into a box being destroyed.
  captionFont_->OnChange = nullptr;
  captionFont3D_->OnChange = nullptr;
  delete captionFont_;
  delete captionFont3D_;
  delete rotated_;
}

void TSknCustomGroupBox::SetShowAccelChar(bool Value) {
  if (showAccelChar_ == Value) return;
  showAccelChar_ = Value;
  Changed(nullptr);
}

void TSknCustomGroupBox::SetAlignment(TSknGroupCaptionAlign Value) {
  // The upper bound matters because the value is used as an index into kPlaces.
  if (alignment_ == Value || Value > gcaRightBottom) return;
  alignment_ = Value;
  // Passing the effect as sender picks the branch of Changed that computes the band anew. Realign
  // follows, since the children must make room on another side.
  Changed(captionFont3D_);
  Realign();
}

void TSknCustomGroupBox::SetCaptionOffset(int Value) {
  if (captionOffset_ == Value) return;
  captionOffset_ = Value;
  Changed(nullptr);
}

void TSknCustomGroupBox::SetCaptionParentFont(bool Value) {
  if (captionParentFont_ == Value) return;
  captionParentFont_ = Value;
  // Sent with no font in WParam, so the handler in Dispatch takes the box's own Font() for the
  // caption.
  if (Parent()) Perform(vcl::CM_PARENTFONTCHANGED, 0, 0);
}

void TSknCustomGroupBox::SetCtlXPCaptionColor(bool Value) {
  if (ctlXPCaptionColor_ == Value) return;
  ctlXPCaptionColor_ = Value;
  Invalidate();
}

// The band follows the effect and the side, not a change of the caption font alone. A font that
// cannot be turned (not TrueType) is replaced by Arial on the left and right sides.
void TSknCustomGroupBox::ComputeBand() {
  rotated_->SetAngle(kPlaces[alignment_].angle);
  if (rotated_->Angle() != 0 && !SknIsTrueTypeFont(captionFont_)) captionFont_->SetName("Arial");
  // Measured after a possible change to Arial, so the height belongs to the font that is drawn.
  band_ = SknCaptionLineHeight(rotated_, captionFont_);
}

void TSknCustomGroupBox::Changed(TObject* Sender) {
  if (Sender && Sender == captionFont3D_) {
    rotated_->Assign(captionFont3D_);
    // Has to follow the Assign, because ComputeBand sets the angle that the chosen side needs.
    ComputeBand();
    if (!IsLoading()) Invalidate();
    return;
  }
  // A direct change of the caption font ends its following of the parent's font.
  if (Sender && Sender == captionFont_) captionParentFont_ = false;
  TSknCustomParentPanel::Changed(Sender);
}

void TSknCustomGroupBox::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_DIALOGCHAR:
      // An accelerator moves the focus into the box instead of clicking it. When it does not
      // match, the message goes on to the base class.
      if (SknIsAccel(unsigned(Message.WParam), Caption()) && CanFocus()) {
        SelectFirst();
        Message.Result = 1;
        return;
      }
      break;
    case vcl::CM_ENABLEDCHANGED:
      TSknCustomParentPanel::Dispatch(Message);
      Repaint();
      return;
    case vcl::CM_PARENTFONTCHANGED:
      TSknCustomParentPanel::Dispatch(Message);
      if (captionParentFont_) {
        const auto* carried = reinterpret_cast<const TFont*>(Message.WParam);
        captionFont_->Assign(carried ? *carried : *Font());  // switches the flag off ...
        captionParentFont_ = true;                          // ... but it still follows
      }
      return;
    case vcl::CM_TEXTCHANGED:
      // The new text needs a repaint, and Realign lays out the children again.
      Invalidate();
      Realign();
      return;
    default: break;
  }
  TSknCustomParentPanel::Dispatch(Message);
}

// Children are aligned below (beside) the caption band, inside the bevel.
vcl::TRect TSknCustomGroupBox::AlignClientRect() const {
  vcl::TRect r = ClientRect();
  // Takes the band off the caption's side first and lets the bevel shrink the rest: with a band of
  // 16 at the top, children start at 16 plus the bevel.
  switch (Side()) {
    case 0: r.Top += band_; break;
    case 1: r.Left += band_; break;
    case 2: r.Bottom -= band_; break;
    default: r.Right -= band_; break;
  }
  vcl::TRect inner;
  Bevel()->GetClientRect(r, inner);
  return inner;
}

void TSknCustomGroupBox::CreateParams(vcl::TCreateParams& Params) {
  TSknCustomParentPanel::CreateParams(Params);
  // DrawFrame paints the frame itself in this mode, so the window's native borders are removed to
  // avoid a second one.
  if (Bevel()->Mode() == bmWindows) {
    Params.ExStyle &= ~vcl::WS_EX_CLIENTEDGE;
    Params.Style &= ~vcl::WS_BORDER;
  }
}

// The classic frame for bmWindows (no themed frame on this platform), the bevel otherwise.
void TSknCustomGroupBox::DrawFrame(const vcl::TRect& Frame) {
  Bevel()->SetNativeBorder(false);
  vcl::TRect r = Frame;
  if (Bevel()->Mode() == bmWindows)
    SknDrawBorder(Canvas(), r, lsFrameInset, 0);
  else
    Bevel()->PaintBevel(Canvas(), Frame, r, true);
}

void TSknCustomGroupBox::Paint() {
  if (IsLoading()) return;
  PaintControlBackground();
  // A blank caption gets a closed frame around the whole client area, although AlignClientRect
  // still keeps the band free.
  if (SknTrimmed(Caption()).empty()) {
    DrawFrame(ClientRect());
    return;
  }
  const CaptionPlace& place = kPlaces[alignment_];
  // h pulls the frame in so that its line runs through the middle of the caption: a band of 16
  // gives 7.
  const int W = Width(), H = Height(), B = band_, h = B / 2 - 1;
  const int s = place.offsetAtStart ? captionOffset_ : 0;
  const int e = place.offsetAtEnd ? captionOffset_ : 0;
  vcl::TRect band, frame;
  switch (Side()) {
    // For turned text the offsets swap ends: s shortens the band at the bottom, where the text
    // begins, and e at the top.
    case 0: band = vcl::Rect(s, 0, W - e, B); frame = vcl::Rect(0, h, W, H); break;
    case 1: band = vcl::Rect(0, e, B, H - s); frame = vcl::Rect(h, 0, W, H); break;
    case 2: band = vcl::Rect(s, H - B, W - e, H); frame = vcl::Rect(0, 0, W, H - h); break;
    default: band = vcl::Rect(W - B, s + 2, W, H - e); frame = vcl::Rect(0, 0, W - h, H); break;
  }
  // The order matters: the frame first, then the gap that interrupts it, then the text on the
  // cleared ground.
  DrawFrame(frame);

  vcl::TCanvas* c = Canvas();
  vcl::TRect text;
  SknGetAlignedCaptionRect(place.placement, Caption(), rotated_, text, 0, showAccelChar_, false,
                           captionFont_, band);
  // The frame line is cleared behind the text and two pixels before it.
  vcl::TRect gap = text;
  // Before the text means below it on the left side, above it on the right side and to its left
  // otherwise.
  switch (Side()) {
    case 1: gap.Bottom += 2; break;
    case 3: gap.Top -= 2; break;
    default: gap.Left -= 2; break;
  }
  PaintBackgroundRect(gap);

  c->Brush()->SetColor(Color());
  c->Font()->Assign(*captionFont_);
  // DrawText honors vertical centering and bottom alignment only together with DT_SINGLELINE.
  vcl::UINT flags = kTextFlags[place.placement] | vcl::DT_SINGLELINE | vcl::DT_EXPANDTABS;
  // Without accelerators an ampersand is drawn as an ordinary character.
  if (!showAccelChar_) flags |= vcl::DT_NOPREFIX;
  SknDraw3DText(c, Caption(), rotated_, nullptr, Enabled() ? sctEnabled : Word(0x0001), flags,
                text);
  // Puts the box's own font back on the canvas for whatever draws there next.
  c->Font()->Assign(*Font());
}

}  // namespace korvane::widgets
