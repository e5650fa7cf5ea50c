// Speed buttons.
#include "widgets/speed_button.h"

#include "platform/vcl/filer.h"

namespace korvane::widgets {

namespace {

// Names the styles that SetButtonStyle makes transparent. It is asked about the old style too, to
// know when transparency must be switched off again.
bool TransparentStyle(TSknUserButtonStyle S) {
  return S == ubsExplorer || S == ubsExplorerColored || S == ubsOfficeTransp;
}

}  // namespace

TSknCustomSpeedButton::TSknCustomSpeedButton(TComponent* AOwner) : TSknBaseGraphicButton(AOwner) {
  SetCtlXP(true);
  // A plain assignment, so flags set by the base constructor and not listed here are gone
  // afterwards.
  ControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable;
  SetHotTrack(true);
  SetAllowTransparency(false);
  SetBounds(Left(), Top(), 23, 22);
}

TSknCustomSpeedButton::~TSknCustomSpeedButton() { CloseTheme(); }

void TSknCustomSpeedButton::GetThemeClassName(std::string& Name) {
  switch (buttonStyle_) {
    case ubsWin31: case ubsWin40: case ubsDelphi: case ubsIntegrated: case ubsWin40Ext:
      Name = "BUTTON";
      break;
    case ubsCombo: Name = "COMBOBOX"; break;
    default: Name = "TOOLBAR"; break;
  }
}

// Clears the handle even when nothing was closed, so a repeated call cannot close it twice.
void TSknCustomSpeedButton::CloseTheme() {
  if (SknThemeLibraryLoaded && theme_) CloseThemeData(theme_);
  theme_ = nullptr;
}

// Overwrites the handle without closing it, so a caller that holds an open theme calls CloseTheme
// first. The handle stays null without themes or without a parent, whose window the theme is
// opened for.
void TSknCustomSpeedButton::OpenTheme() {
  theme_ = nullptr;
  if (IsThemed() && Parent()) {
    std::string name;
    GetThemeClassName(name);
    theme_ = OpenThemeData(Parent()->Handle(), name);
  }
}

void TSknCustomSpeedButton::ThemeChanged() {
  TSknBaseGraphicButton::ThemeChanged();
  CloseTheme();
  OpenTheme();
  Invalidate();
}

void TSknCustomSpeedButton::SetParent(vcl::TWinControl* AParent) {
  // The base call comes first because OpenTheme reads Parent().
  TSknBaseGraphicButton::SetParent(AParent);
  CloseTheme();
  OpenTheme();
}

bool TSknCustomSpeedButton::HotWhenDown() {
  return State() == bsLatched &&
         (buttonStyle_ == ubsOffice || buttonStyle_ == ubsOfficeTransp || IsThemed());
}

bool TSknCustomSpeedButton::HasHotLook() { return GlyphObject()->Style() == 1 || IsThemed(); }

bool TSknCustomSpeedButton::HotFaceDiffers() {
  // These are range tests on the enumeration, so moving or inserting a style between the bounds
  // changes the result.
  return (buttonStyle_ >= ubsDelphiFlat && buttonStyle_ <= ubsExplorerColored) ||
         (buttonStyle_ >= ubsOffice && buttonStyle_ <= ubsWin40Ext) || IsThemed();
}

void TSknCustomSpeedButton::SetButtonStyle(TSknUserButtonStyle Value) {
  if (Value == buttonStyle_) return;
  const TSknUserButtonStyle old = buttonStyle_;
  // Stored before the theme is reopened, since GetThemeClassName picks the class from
  // buttonStyle_.
  buttonStyle_ = Value;
  CloseTheme();
  OpenTheme();
  GlyphObject()->SetStyle(Value == ubsFlatUnColored || Value == ubsNavigator ||
                                  Value == ubsExplorer
                              ? 1
                              : 0);
  // Without themes, going from ubsExplorer to ubsWin40 turns transparency off, while ubsWin40 to
  // ubsDelphi leaves the current setting alone.
  if (TransparentStyle(Value) || IsThemed()) {
    SetTransparent(true);
  } else if (TransparentStyle(old)) {
    SetTransparent(false);
  }
  Changed();
}

void TSknCustomSpeedButton::SetDropDownCombo(bool Value) {
  if (Value == DropDownCombo()) return;
  SetDropDownComboValue(Value);
  // With a combo width of 12, a button of 23 pixels grows to 35 and shrinks back to 23. While
  // loading, the width stays as it is.
  if (!IsLoading()) SetWidth(Width() + (Value ? DropDownComboWidth() : -DropDownComboWidth()));
  UpdateComboActive();
  Changed();
}

void TSknCustomSpeedButton::SetDropDownComboWidth(int Value) {
  if (Value == DropDownComboWidth()) return;
  // The difference needs the old combo width, so the new one is stored afterwards: a button of 35
  // pixels going from 12 to 16 becomes 39 wide.
  if (!IsLoading() && DropDownCombo()) SetWidth(Width() + Value - DropDownComboWidth());
  SetDropDownComboWidthValue(Value);
  UpdateComboActive();
  Changed();
}

void TSknCustomSpeedButton::DefineProperties(vcl::TFiler* Filer) {
  TSknBaseGraphicButton::DefineProperties(Filer);
  Filer->DefineProperty(
      "Style",
      [this](vcl::TReader* Reader) {
        // Both locals start from the current values, so whatever SknReadButtonStyle leaves alone
        // stays unchanged.
        TSknUserButtonStyle style = buttonStyle_;
        bool xp = GetCtlXP();
        SknReadButtonStyle(Reader, style, xp);
        buttonStyle_ = style;
        if (xp != GetCtlXP()) SetCtlXP(xp);
      },
      nullptr, false);
}

void TSknCustomSpeedButton::DrawArrowMark(TCanvas* C, const TRect& ArrowPart) {
  // No themed arrow: the classic mark is always drawn (except on the combo style).
  if (buttonStyle_ == ubsCombo) return;
  // Centres a mark of size 3: in an arrow part 12 wide on a button 22 high it starts 4 pixels in
  // and 9 down.
  SknDrawArrow(C, ArrowPart.Left + (DropDownComboWidth() - 3) / 2, (Height() - 3) / 2, Enabled(),
               false, vcl::clBlack, 3);
}

void TSknCustomSpeedButton::Paint() {
  if (IsLoading() || !Visible() || !Parent()) return;
  TCanvas* c = Canvas();
  const int inset = SknButtonStyleFrameWidth(buttonStyle_);
  const TRect client = ClientRect();
  if (IsTransparent()) {
    if (UsesParentBackground()) PaintBackground(c, client, TPoint{0, 0});
  } else {
    c->Brush()->SetBitmap(nullptr);
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
  }
  TRect mainPart = client, arrowPart;
  if (ComboActive()) {
    // A client 35 wide with a combo width of 12 gives an arrow part from 23 to 35. The main part
    // ends at 23, or at 24 for frames wider than 1, so that the two halves overlap by a pixel.
    arrowPart = TRect(client.Right - DropDownComboWidth(), client.Top, client.Right, client.Bottom);
    mainPart.Right = arrowPart.Left + (inset > 1 ? 1 : 0);
  }
  Word options = 0x05;
  if (State() == bsHot) options |= sbfHot;
  if (IsThemed()) {
    // The handle can still be null here if themes were off when the parent or style was set.
    if (!theme_) OpenTheme();
    options |= sbfThemed;
  }
  const bool hotFrame = SknIsHotTrackStyle(buttonStyle_);
  TRect r = mainPart;
  // The design look draws the face in the hot state, whatever the real state is.
  if (IsDesigning() && designLook_) {
    SknDrawButtonFace(Parent(), c, State() == bsHot, theme_, Color(), options, bsHot,
                      buttonStyle_, r);
    if (ComboActive()) {
      TRect a = arrowPart;
      SknDrawButtonFace(Parent(), c, State() == bsHot, theme_, Color(), options | 0x180, bsHot,
                        buttonStyle_, a);
      DrawArrowMark(c, arrowPart);
    }
  } else if (ComboActive()) {
    vcl::Byte s = State();
    // An open menu belongs to the arrow half, so the main half falls back to hot or up.
    if (s == bsMenuOpen) s = hotFrame ? bsHot : bsUp;
    SknDrawButtonFace(Parent(), c, s == bsHot || State() == bsHot, theme_, Color(),
                      options | sbfSplitPart, s, buttonStyle_, r);
    vcl::Byte a = State();
    // The reverse case: a press on the main half must not show on the arrow.
    if (a == bsPushed) a = hotFrame ? bsHot : bsUp;
    TRect ar = arrowPart;
    SknDrawButtonFace(Parent(), c, a == bsHot, theme_, Color(), options | 0x180, a,
                      buttonStyle_, ar);
    DrawArrowMark(c, arrowPart);
  } else {
    bool down = State() == bsHot;
    // A latched button has no hot state of its own, so the cursor is looked up, in the parent's
    // coordinates, to see whether it is over this button.
    if (HotWhenDown()) {
      TPoint p;
      if (vcl::GetCursorPos(p) &&
          Parent()->ControlAtPos(Parent()->ScreenToClient(p)) == static_cast<vcl::TControl*>(this))
        down = true;
    }
    SknDrawButtonFace(Parent(), c, down, theme_, Color(), options, State(), buttonStyle_, r);
  }
  TRect content(mainPart.Left + inset, mainPart.Top + inset, mainPart.Right - inset,
                mainPart.Bottom - inset);
  const vcl::Byte st = State();
  // A sunken face moves its content one pixel right and down: (2,2,21,20) becomes (3,3,22,21). A
  // split button with its menu open is left out, because its main half is not drawn pressed.
  if ((st == bsLatched || st == bsPushed || st == bsMenuOpen) &&
      !(ComboActive() && st == bsMenuOpen))
    content = TRect(content.Left + 1, content.Top + 1, content.Right + 1, content.Bottom + 1);
  if (buttonStyle_ == ubsCombo) {
    // A down arrow in place of caption and glyph (the themed combo draws its own).
    TSknButtonLayout layout;
    layout.SetArrow(true);
    layout.SetArrowSize(4);
    layout.SetArrowIndent(-1);
    SknDrawTextAndGlyphBitmap(c, "", nullptr, content, nullptr, nullptr, &layout, false, false,
                              false, Word((Enabled() ? sglEnabled : 0x0001) | sglSunkenDisabled),
                              0);
    return;
  }
  DrawCaptionAndGlyph(c, content);
}

}  // namespace korvane::widgets
