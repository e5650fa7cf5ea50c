// The single-line edit.
#include "widgets/custom_edit.h"

#include <algorithm>

#include "platform/vcl/caret.h"
#include "platform/vcl/filer.h"
#include "widgets/edit_auto_complete.h"
#include "widgets/special_buttons.h"

namespace korvane::widgets {

namespace {

// Shared by both text passes in PaintText, so the normal and the highlighted glyphs get the same
// layout. DT_NOPREFIX makes an ampersand draw as itself instead of underlining the next letter.
constexpr vcl::UINT kTextFlags = vcl::DT_SINGLELINE | vcl::DT_NOPREFIX | vcl::DT_LEFT;

// The 3D offsets (d, e) of the selection rectangle by effect style.
void SelectionOffsets(const TSkn3DCaption* c, int& d, int& e) {
  // With a light depth of 1 and a shadow depth of 2, tdRaisedShadow gives d = 1 and e = 2.
  // PaintText then moves the band right by d and makes it taller by d + e, here 3. Styles that
  // fall to the default keep both at 0.
  const int l = c->LightDepth(), s = c->ShadowDepth();
  d = e = 0;
  switch (c->Style()) {
    case tdSunken: e = l; break;
    case tdRaised: d = l; break;
    case tdSunkenShadow: d = s; e = l; break;
    case tdRaisedShadow: case tdExtrudeEnh: d = l; e = s; break;
    case tdExtrude: d = s; break;
    default: break;
  }
}

}  // namespace

TSknCustomEdit::TSknCustomEdit(TComponent* AOwner)
    : TSknBaseEdit(AOwner), buttons_(new TSknSpecialButtons(this, true)) {
  SetSelectAllMovesCaret(true);
  // The callback captures this edit, which also owns the buttons and deletes them in its
  // destructor.
  buttons_->OnButtonClick = [this](TSknSpeedButton* b, int i) { CustomButtonClick(b, i); };
}

TSknCustomEdit::~TSknCustomEdit() {
  // Goes through the setter rather than just leaving the pointer, because the setter closes a
  // drop-down still hooked to this edit.
  SetAutoComplete(nullptr);
  delete buttons_;
}

void TSknCustomEdit::Loaded() {
  TSknBaseEdit::Loaded();
  // Height depends on font, bevel, AutoSize and buttons, which are read from the form one after
  // another, so it is worked out again once all of them are in place.
  AdjustHeight();
}

// ---- properties

void TSknCustomEdit::SetText(const std::string& S) {
  // Setting the same text again leaves caret, selection and scroll position alone.
  if (S == Text()) return;
  // The cut to MaxLength is made on decoded characters, so a multi-byte character counts as one
  // and is never split. With MaxLength 3, "abcd" is stored as "abc"; a MaxLength of 0 means no
  // limit.
  std::u32string t = SknEditDecode(S);
  if (MaxLength() > 0 && int(t.size()) > MaxLength()) t.resize(std::size_t(MaxLength()));
  StoreText(SknEditEncode(t));
  SetScrollOffset(0);
  SetCaretPos(1);
  SetSelLength(0);
  // Comes last: it rebuilds the drawn text from what was stored and measures the caret from the
  // positions just reset.
  TextSet();
}

void TSknCustomEdit::SetPasswordChar(char Value) {
  passwordChar_ = Value;
  // Rebuilds the drawn text from the first character, since switching masking on or off changes
  // all of it. A Value of 0 shows the real text again.
  TextChangedAt(1);
}

void TSknCustomEdit::SetAlignment(vcl::TAlignment Value) {
  SetAlignmentValue(Value);
  // The old offset was measured from the old alignment's starting point, so it is dropped before
  // the text and caret are placed anew.
  SetScrollOffset(0);
  RepaintText();
  UpdateCaretPos();
}

void TSknCustomEdit::SetAutoSize(bool Value) {
  autoSize_ = Value;
  // Switching it off keeps the present height, because AdjustHeight returns at once then.
  AdjustHeight();
}

void TSknCustomEdit::SetCustomButtons(TSknSpecialButtons* Value) { buttons_->Assign(Value); }

void TSknCustomEdit::SetCustomButtonWidth(int Value) {
  buttonWidth_ = Value;
  // The text area and the button bounds both depend on this width. The message carries no size of
  // its own; it only prompts a new layout. Without a parent just the field changes.
  if (Parent()) Perform(vcl::WM_SIZE, 0, 0);
}

void TSknCustomEdit::SetCustomButtonsStyle(TSknUserButtonStyle Value) {
  buttonsStyle_ = Value;
  if (!IsLoading() && !IsUpdating()) Perform(vcl::WM_SIZE, 0, 0);
}

void TSknCustomEdit::SetCustomButtonParentCtlXP(bool Value) {
  buttonParentCtlXP_ = Value;
  // The value is copied to the buttons, not linked. Switching the flag off leaves them as they
  // are, and while it is on ThemeChanged calls this again to copy the new value.
  if (!Value) return;
  for (int i = 0; i < buttons_->Count(); ++i) buttons_->Items(i)->SetCtlXP(GetCtlXP());
}

void TSknCustomEdit::SetAutoComplete(TSknEditAutoComplete* Value) {
  if (autoComplete_ == Value) return;
  if (autoComplete_) {
    // The old auto-complete gives the window procedure back while this edit is whole: dropping
    // the link also drops the free notification that would have told it of this edit's end.
    if (autoComplete_->HookedEdit() == this) autoComplete_->ClosePopup();
    autoComplete_->RemoveFreeNotification(this);
  }
  autoComplete_ = Value;
  // If the component is destroyed before the edit, this registration brings opRemove to
  // Notification, which clears the pointer.
  if (autoComplete_) autoComplete_->FreeNotification(this);
}

void TSknCustomEdit::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknBaseEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == autoComplete_) autoComplete_ = nullptr;
}

void TSknCustomEdit::CustomButtonClick(TSknSpeedButton* Btn, int Index) {
  if (OnBtnClick) OnBtnClick(this, Btn, Index);
}

// The older forms stored the buttons' look as one identifier; its XP flag goes to the first
// button.
void TSknCustomEdit::ReadLegacyButtonStyle(vcl::TReader* Reader) {
  // Both values start from the current state, so whatever the reader leaves untouched stays as it
  // was.
  TSknUserButtonStyle style = buttonsStyle_;
  bool xp = buttons_->Count() > 0 && buttons_->Items(0)->CtlXP();
  SknReadButtonStyle(Reader, style, xp);
  buttonsStyle_ = style;
  if (buttons_->Count() > 0 && buttons_->Items(0)->CtlXP() != xp) buttons_->Items(0)->SetCtlXP(xp);
}

void TSknCustomEdit::DefineProperties(vcl::TFiler* Filer) {
  TSknBaseEdit::DefineProperties(Filer);
  // With no writer and no data to store, the property is accepted from a form but never saved
  // back.
  Filer->DefineProperty(
      "CustomButtonStyle", [this](vcl::TReader* r) { ReadLegacyButtonStyle(r); }, nullptr, false);
}

void TSknCustomEdit::Dispatch(vcl::TMessage& Message) {
  // Both password messages are answered here and do not reach the base class. The cast through
  // unsigned char keeps a high byte positive: 0xB7 comes back as 183, not as -73.
  if (Message.Msg == vcl::EM_GETPASSWORDCHAR) {
    Message.Result = static_cast<unsigned char>(passwordChar_);
    return;
  }
  if (Message.Msg == vcl::EM_SETPASSWORDCHAR) {
    SetPasswordChar(char(Message.WParam & 0xFF));
    return;
  }
  TSknBaseEdit::Dispatch(Message);
}

// ---- text reactions

void TSknCustomEdit::TextChangedAt(int Position) {
  // Painting, caret placement and hit testing measure display_, not the stored text, so it is
  // rebuilt before the base class reacts. One mask character stands for each real one ("abc"
  // becomes "***"), which keeps character positions valid in both.
  const std::u32string& t = Chars();
  if (passwordChar_)
    display_.assign(t.size(), char32_t(static_cast<unsigned char>(passwordChar_)));
  else
    display_ = t;
  TSknBaseEdit::TextChangedAt(Position);
}

void TSknCustomEdit::TextSet() {
  SetSelLength(0);
  TextChangedAt(1);
  if (Focused()) UpdateCaretPos();
}

bool TSknCustomEdit::TextSelectedByCompletion() {
  // Judged from the present state: text mode must be on and something selected. Popup mode alone
  // does not count, as it selects no tail.
  return autoComplete_ && autoComplete_->Enabled() && (autoComplete_->Mode() & amText) &&
         SelLength() > 0;
}

void TSknCustomEdit::AfterChange() {
  TSknBaseEdit::AfterChange();
  // Complete may replace the text and select its tail, so it runs after the base class has
  // finished with the change.
  if (autoComplete_) autoComplete_->Complete(this, Text());
}

// ---- keys and focus

void TSknCustomEdit::KeyDown(Word& Key, vcl::TShiftState Shift) {
  // On a single line the vertical arrows act as horizontal ones. Key is a reference, so the caller
  // sees the changed value too.
  if (Key == vcl::VK_UP) Key = vcl::VK_LEFT;
  if (Key == vcl::VK_DOWN) Key = vcl::VK_RIGHT;
  // Noted before the base call, since key handling there can change Key.
  const bool enter = Key == vcl::VK_RETURN;
  TSknBaseEdit::KeyDown(Key, Shift);
  if (enter && autoComplete_ && (autoComplete_->AddUnknownOn() & aaControlReturn))
    autoComplete_->AddUnknown(this, Text());
}

void TSknCustomEdit::DoExit() {
  TSknBaseEdit::DoExit();
  // Text() is read after the base class has run its exit handling, so a change made there is what
  // gets added.
  if (autoComplete_ && (autoComplete_->AddUnknownOn() & aaControlExit))
    autoComplete_->AddUnknown(this, Text());
}

void TSknCustomEdit::FontChanged() {
  TSknBaseEdit::FontChanged();
  AdjustHeight();
}

void TSknCustomEdit::Changed(TObject* Sender) {
  TSknBaseEdit::Changed(Sender);
  if (Sender == Bevel()) AdjustHeight();
}

void TSknCustomEdit::ThemeChanged() {
  TSknBaseEdit::ThemeChanged();
  if (buttonParentCtlXP_) SetCustomButtonParentCtlXP(true);
}

// ---- layout

void TSknCustomEdit::AdjustTextArea(vcl::TRect& Rect) {
  // With two buttons of 16 pixels, a right edge of 100 becomes 67. RectsBuilt then puts them at 68
  // and 84, so the second ends at 100 again. The extra pixel is the gap between text and buttons.
  Rect.Right -= buttons_->Count() * buttonWidth_ + 1;
}

// The buttons stand in a row right of the text area, as tall as it. (The classic edit puts them
// at the top of a client area inside its border; here the border is inside the client area.)
void TSknCustomEdit::RectsBuilt() {
  const vcl::TRect area = TextAreaRect();
  for (int i = 0; i < buttons_->Count(); ++i) {
    TSknSpeedButton* b = buttons_->Items(i)->Button();
    b->SetButtonStyle(buttonsStyle_);
    b->SetBounds(area.Right + 1 + i * buttonWidth_, area.Top, buttonWidth_, area.Height());
  }
}

void TSknCustomEdit::AdjustHeight() {
  if (!autoSize_ || IsUpdating() || SknQuiet(this)) return;
  Canvas()->Font()->Assign(GetFaceFont() ? *GetFaceFont() : *Font());
  // "Qp" has both a tall letter and a descender, so it gives the full height of a line.
  const int th = TextHeight("Qp");
  int h;
  if (Bevel()->Mode() == bmWindows) {
    h = th * 5 / 4 + 5;
  } else {
    vcl::TRect inner;
    // The bevel is asked for the inside of a trial rectangle, so inner.Left is its thickness on
    // one side; doubled, it covers top and bottom. A text height of 16 and a bevel of 2 give 20 +
    // 4 = 24.
    Bevel()->GetClientRect(vcl::Rect(0, 0, 100, 100), inner);
    h = th * 5 / 4 + 2 * inner.Left;
  }
  // The width only ever grows: two 16-pixel buttons require at least 62.
  const int w = std::max(Width(), buttons_->Count() * buttonWidth_ + 30);
  SetBounds(Left(), Top(), w, h);
}

// ---- drawing

int TSknCustomEdit::TextOrigin(int TextWidth) const {
  // Leaves out scrolling and 3D shifts, which callers add themselves. In a rectangle from 4 to
  // 104, a text 40 wide starts at 4, 34 or 64 for left, centre or right.
  const vcl::TRect r = TextRect();
  switch (Alignment()) {
    case vcl::taRightJustify: return r.Right - TextWidth;
    case vcl::taCenter: return r.Left + (r.Width() - TextWidth) / 2;
    default: return r.Left;
  }
}

std::string TSknCustomEdit::DisplayPrefix(int Count) const {
  // The clamp lets callers pass positions straight from caret or selection arithmetic, even
  // outside the text.
  Count = std::clamp(Count, 0, int(display_.size()));
  return SknEditEncode(display_.substr(0, std::size_t(Count)));
}

void TSknCustomEdit::PaintText(int) {
  if (IsUpdating() || SknQuiet(this) || !Showing()) return;
  // Painting over a visible caret would leave traces of it. Hide and show calls add up, so the
  // caret is shown again only if it was hidden here.
  const bool caretHere = vcl::GetCaretInfo().Owner == Handle() && vcl::GetCaretInfo().Shown;
  if (caretHere) vcl::HideCaret(Handle());
  vcl::TCanvas* c = Canvas();
  vcl::TFont* font = GetFaceFont() ? GetFaceFont() : Font();
  c->Font()->Assign(*font);
  EraseTextBackground(TextAreaRect());

  const vcl::TRect r4 = TextRect();
  const std::string shown = SknEditEncode(display_);
  const int w = TextWidth(shown);
  // r is where the text is laid out and may reach outside r4; r4 stays unchanged as the clip
  // rectangle.
  vcl::TRect r = r4;
  r.Left -= ScrollOffset();
  if (Alignment() == vcl::taRightJustify) r.Left = r.Right - w;
  if (Alignment() == vcl::taCenter) r.Left += (r.Right - r.Left - w) / 2;

  const bool selShown = SelLength() > 0 && !SelectionHidden();
  int x1 = 0, x2 = 0, d = 0, e = 0;
  if (selShown) {
    // SelStart counts from 1. For SelStart 2 and SelLength 3 the edges are the widths of the first
    // 1 and the first 4 characters.
    x1 = r.Left + TextWidth(DisplayPrefix(SelStart() - 1));
    x2 = std::min(r.Left + TextWidth(DisplayPrefix(SelStart() + SelLength() - 1)), r.Right);
    SelectionOffsets(Font3D(), d, e);
    int shift = 0;
    // Unless the enhanced extrusion runs to the right, the band also moves by the shadow depth:
    // light 1 and shadow 3 move it 4 pixels.
    if (Font3D()->Style() == tdExtrudeEnh && Font3D()->Orientation() != toBottomRight &&
        Font3D()->Orientation() != toTopRight)
      shift = e;
    vcl::TRect band(x1 + d + shift, r.Top, x2 + d + shift,
                    std::min(r.Top + TextHeight(shown) + d + e, r4.Bottom));
    band.Left = std::max(band.Left, r4.Left);
    band.Right = std::min(band.Right, r4.Right);
    // Empty when the selection is scrolled wholly out of the text rectangle.
    if (band.Right > band.Left) {
      c->Brush()->SetStyle(vcl::bsSolid);
      c->Brush()->SetColor(HighlightBack());
      c->Pen()->SetColor(HighlightBack());
      c->FillRect(band);
    }
  }
  c->Font()->Assign(*font);
  SknDraw3DText(c, shown, Font3D(), &r4, sctEnabled | sctClip, kTextFlags, r);
  if (selShown) {
    vcl::TRect clip(std::max(x1, r4.Left), r.Top, std::min(x2 + d + e, r4.Right), r.Bottom);
    if (clip.Right > clip.Left) {
      c->Font()->SetColor(HighlightText());
      // Draws the whole string again in the same place, clipped to the selection, so the glyphs
      // coincide and only their colour differs.
      SknDraw3DText(c, shown, Font3D(), &clip, sctEnabled | sctClip, kTextFlags, r);
      c->Font()->Assign(*font);
    }
  }
  if (caretHere) vcl::ShowCaret(Handle());
}

// The caret stays inside the text rectangle: past the right edge the text scrolls left until
// the caret stands 2 pixels inside; left of it the text scrolls back (never below 0).
void TSknCustomEdit::UpdateCaretPos() {
  if (!Focused()) return;
  const vcl::TRect r4 = TextRect();
  // Measured from the drawn text, so with a password character the caret follows the mask's
  // widths.
  int x0 = TextOrigin(TextWidth(SknEditEncode(display_)));
  const TSknThreeDStyle st = Font3D()->Style();
  if (st == tdSunken || st == tdSunkenShadow) x0 += Font3D()->ShadowDepth();
  if (st == tdRaised || st == tdRaisedShadow) x0 += Font3D()->LightDepth();
  x0 -= 1;
  int extra = 0;
  if ((st == tdExtrude || st == tdExtrudeEnh) &&
      (Font3D()->Orientation() == toBottomLeft || Font3D()->Orientation() == toTopLeft))
    extra = Font3D()->ShadowDepth();
  const int prefix = TextWidth(DisplayPrefix(CaretPos() - 1));
  int x = x0 + prefix - ScrollOffset() + extra;
  if (x > r4.Right) {
    // With a rectangle from 4 to 104, no scrolling and x = 110, the offset becomes 12 and x is
    // then worked out as 98.
    SetScrollOffset(ScrollOffset() + x - r4.Right + r4.Left + 2);
    RepaintText();
  } else if (x < r4.Left && ScrollOffset() > 0) {
    SetScrollOffset(ScrollOffset() - (std::abs(x) + r4.Left + 2));
    RepaintText();
  }
  // Worked out again from the offset now in force, as either branch may have changed it.
  x = x0 + prefix - ScrollOffset() + extra;
  PlaceCaret(x + 1, r4.Top);
}

int TSknCustomEdit::CharIndexFromX(int X) {
  // Only the low 16 bits count, as a signed value: 0xFFFB is -5, a point left of the edit.
  const int x = static_cast<short>(X & 0xFFFF);
  const int o = TextOrigin(TextWidth(SknEditEncode(display_))) - ScrollOffset();
  const int len = int(display_.size());
  for (int n = 1; n <= len; ++n) {
    const int charWidth = TextWidth(SknEditEncode(display_.substr(std::size_t(n - 1), 1)));
    // The border between two positions is the middle of a character. With origin 0 and characters
    // 10 wide, x = 12 gives 2 and x = 16 gives 3. Beyond the last middle the result is len + 1,
    // the place after the text.
    if (o + TextWidth(DisplayPrefix(n)) - charWidth / 2 >= x) return n;
  }
  return len + 1;
}

// ---- TSknEdit

TSknEdit::TSknEdit(TComponent* AOwner) : TSknCustomEdit(AOwner) {}

}  // namespace korvane::widgets
