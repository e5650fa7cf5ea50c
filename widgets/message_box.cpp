/*
 * Builds a message box at run time out of the library's own controls, shows it modally and returns
 * the modal result of the button that closed it. Execute does the work: it settles caption,
 * buttons and text, measures the text, sizes the form around text, buttons and title, then places
 * and shows it. Where dialogs can't be shown and no SknMessageBoxHook is set, AnswerHeadless
 * supplies the answer instead. The setters store the settings Execute reads, and keep change links
 * to the glyph and wave lists so that changes and removals reach the component. One index per
 * button ties together its bit in the button set, its caption, title, hint and modal result.
 */
#include "widgets/message_box.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/system_pictures.h"
#include "widgets/application.h"
#include "widgets/check_box.h"
#include "widgets/form_styler.h"
#include "widgets/lists.h"
#include "widgets/panels.h"
#include "widgets/push_button.h"
#include "widgets/simple_labels.h"
#include "widgets/simple_panel.h"

namespace korvane::widgets {

using namespace vcl;

// Runs last before the box is shown, with the component and the finished form. While it is set,
// Execute builds the real form even where dialogs can't be shown.
TSknMessageBoxHook SknMessageBoxHook;

const char* const SknShowAgainCaption = "Don't show again";

namespace {

// Bit i of a button set means button i, so this count, the mask 0x7FF in Execute and both tables
// of eleven entries must change together.
constexpr int kButtonCount = 11;
constexpr int kHelpIndex = 10;
// One past the last button: the hints list keeps the hint of the message text after the eleven
// button hints.
constexpr int kMessageHintIndex = 11;
// In the same order as the captions in SknMsgDlgButtonCaption. Help has mrNone, which leaves a
// modal form open when the button is clicked.
const TModalResult kModalResults[kButtonCount] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                                  mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// The entry Index of List when it has one that is not empty, else the fallback.
std::string Entry(TStrings* List, int Index, const std::string& Fallback) {
  // Only the upper bound is checked, so Index must not be negative. An empty entry counts as
  // missing, which lets a list override a few buttons and leave blanks for the others.
  if (List && Index < List->Count()) {
    const std::string s = List->Get(Index);
    if (!s.empty()) return s;
  }
  return Fallback;
}

// Msg with its %s and %d replaced by the arguments in turn ("%%" is one "%"). A specifier
// without an argument, or an unknown one, is a format error.
std::string FormatMessage(const std::string& Msg, const std::vector<std::string>& Args) {
  // Arguments are already strings, so %d inserts its text as it stands, without a number check.
  // "%d of %s" with "3" and "disks" gives "3 of disks". Arguments left over at the end are
  // ignored.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < Msg.size(); ++i) {
    if (Msg[i] != '%') {
      out += Msg[i];
      continue;
    }
    // A lone "%" at the end has no specifier to read; without this check the next line would read
    // past the text.
    if (i + 1 >= Msg.size()) throw EConvertError("Format '" + Msg + "' invalid or incompatible with argument");
    const char spec = Msg[++i];
    if (spec == '%') {
      out += '%';
    } else if ((spec == 's' || spec == 'd') && next < Args.size()) {
      out += Args[next++];
    } else {
      throw EConvertError("Format '" + Msg + "' invalid or incompatible with argument");
    }
  }
  return out;
}

// 0 means the type has no icon, and Execute then loads none.
int IconOf(TMsgDlgType Type) {
  switch (Type) {
    case mtWarning: return IDI_EXCLAMATION;
    case mtError: return IDI_HAND;
    case mtInformation: return IDI_ASTERISK;
    case mtConfirmation: return IDI_QUESTION;
    default: return 0;
  }
}

}  // namespace

const std::string& SknMsgDlgButtonCaption(int Index) {
  static const std::string captions[kButtonCount] = {
      "&Ja", "&Nein", "OK", "Abbrechen", "Abbruch", "&Wiederholen", "&Ignorieren", "&Alle",
      "&Alle Nein", "A&lle Ja", "&Hilfe"};
  static const std::string none;
  // Both strings are static, so the returned reference stays valid, also for an index out of
  // range.
  return Index >= 0 && Index < kButtonCount ? captions[Index] : none;
}

TSknMessageBoxDlg::TSknMessageBoxDlg(TComponent* AOwner)
    : TSknContainerComponent(AOwner),
      captionFont3D_(new TSkn3DCaption), messageFont3D_(new TSkn3DCaption), buttonFont_(new TFont),
      captionFont_(new TFont), messageFont_(new TFont), messageAlignment_(new TSknGlyphTextLayout),
      buttonTitles_(new TStringList), hints_(new TStringList), waveLink_(new TSknChangeLink),
      glyphLink_(new TSknChangeLink) {
  // The dialog created last becomes the application's message box style.
  if (SknAppInstance) SknAppInstance->MessageBoxStyle = this;
  // One handler serves all the owned objects and both list links, so an edit inside a font or
  // string list is reported like a change of the component itself. It captures this, which is why
  // the destructor detaches it from the owned settings.
  auto changed = [this](TObject* s) { ObjectChanged(s); };
  messageFont3D_->OnChange = changed;
  captionFont3D_->OnChange = changed;
  captionFont_->OnChange = changed;
  buttonFont_->OnChange = changed;
  messageFont_->OnChange = changed;
  messageAlignment_->OnChange = changed;
  buttonTitles_->OnChange = changed;
  hints_->OnChange = changed;
  glyphLink_->OnChange = changed;
  waveLink_->OnChange = changed;
}

TSknMessageBoxDlg::~TSknMessageBoxDlg() {
  // Cleared only if it still points here; a dialog created later may have taken the place.
  if (SknAppInstance && SknAppInstance->MessageBoxStyle == this) SknAppInstance->MessageBoxStyle = nullptr;
  // The links are taken off their lists before they are deleted, or the lists would be left
  // holding dangling pointers.
  if (customGlyphList_ && glyphLink_->Sender) customGlyphList_->UnregisterChanges(glyphLink_);
  if (waveList_ && waveLink_->Sender) waveList_->UnregisterChanges(waveLink_);
  for (TSknObject* o : std::initializer_list<TSknObject*>{messageFont3D_, captionFont3D_, messageAlignment_})
    o->OnChange = nullptr;
  for (TFont* f : {captionFont_, buttonFont_, messageFont_}) f->OnChange = nullptr;
  buttonTitles_->OnChange = nullptr;
  hints_->OnChange = nullptr;
  delete glyphLink_;
  delete waveLink_;
  delete hints_;
  delete buttonTitles_;
  delete buttonFont_;
  delete captionFont_;
  delete captionFont3D_;
  delete messageFont_;
  delete messageFont3D_;
  delete messageAlignment_;
}

void TSknMessageBoxDlg::SetFont3D(int Index, TSkn3DCaption* Value) {
  (Index == 0 ? messageFont3D_ : captionFont3D_)->Assign(Value);
}

// Index 0 is the message font, 1 the caption font, anything else the button font. The font object
// stays the same and takes over the values, so its change handler remains attached.
void TSknMessageBoxDlg::SetFont(int Index, TFont* Value) {
  if (!Value) return;
  TFont* f = Index == 0 ? messageFont_ : Index == 1 ? captionFont_ : buttonFont_;
  f->Assign(*Value);
}

void TSknMessageBoxDlg::SetStrings(int Index, TStrings* Value) {
  if (!Value) return;
  (Index == 0 ? buttonTitles_ : hints_)->Assign(*Value);
}

void TSknMessageBoxDlg::SetFlag(int Index, bool Value) {
  if (Index >= 0 && Index < 4) flags_[Index] = Value;
}

// Slots 0 and 1 are the offsets for custom placement, 2 and 3 a fixed width and height (0 for
// computed), 4 the wave's index and 5 the colour count. Only the wave index refuses negative
// values, since Execute checks it against the upper bound alone.
void TSknMessageBoxDlg::SetInteger(int Index, int Value) {
  if (Index < 0 || Index > 5 || ints_[Index] == Value) return;
  if (Index == 4) {
    if (Value < 0) return;
    ints_[4] = Value;
    if (waveList_) ObjectChanged(this);
    return;
  }
  ints_[Index] = Value;
}

void TSknMessageBoxDlg::SetGlyphIndex(int Index, int Value) {
  if (Index < 0 || Index > 1 || Value < 0 || glyphIndex_[Index] == Value) return;
  glyphIndex_[Index] = Value;
  if (customGlyphList_) ObjectChanged(this);
}

void TSknMessageBoxDlg::SetCustomGlyphImageList(TSknCustomImageList* Value) {
  if (Value == customGlyphList_) return;
  // Relinking needs both the old list and the new one, so it comes before the member is
  // overwritten.
  SknRelink(this, customGlyphList_, Value, glyphLink_, ImageList());
  customGlyphList_ = Value;
  ObjectChanged(this);
}

void TSknMessageBoxDlg::SetWaveList(TSknWaveList* Value) {
  if (Value == waveList_) return;
  SknRelink(this, waveList_, Value, waveLink_);
  waveList_ = Value;
  ObjectChanged(this);
}

void TSknMessageBoxDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TSknContainerComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A list being destroyed is dropped through its setter, which also undoes the change link, so no
  // later Execute can use the dead pointer.
  if (AComponent && AComponent == waveList_) SetWaveList(nullptr);
  if (AComponent && AComponent == customGlyphList_) SetCustomGlyphImageList(nullptr);
}

void TSknMessageBoxDlg::ImageListChanged(TObject*) {
  // The same list can serve as ImageList and as glyph list. The request is renewed when ImageList
  // changes because Notification relies on hearing of the glyph list's removal.
  if (customGlyphList_) FreeNotification(customGlyphList_);
}

void TSknMessageBoxDlg::Loaded() {
  TSknContainerComponent::Loaded();
  // The count of "Internal" values belongs to one load; without the reset, the next load would
  // give its first value to the glyph list.
  internalsRead_ = 0;
}

void TSknMessageBoxDlg::DefineProperties(TFiler* Filer) {
  TSknContainerComponent::DefineProperties(Filer);
  // Both lists are stored under "Internal", told apart by position: the first value is
  // ImageList's, the second CustomGlyphImageList's. When only the custom glyph's list is a
  // default list, an empty string stands in for ImageList. Other values read as none.
  const bool glyphGlobal = SknIsGlobalList(customGlyphList_);
  const bool imageGlobal = SknIsGlobalList(ImageList());
  Filer->DefineProperty(
      "Internal",
      [this](TReader* Reader) {
        TSknCustomImageList* list = SknReadGlobalListRef(Reader);
        if (internalsRead_++ == 0) SetImageList(list);
        else SetCustomGlyphImageList(list);
      },
      [this, imageGlobal, glyphGlobal](TWriter* Writer) {
        if (imageGlobal) SknWriteGlobalListRef(Writer, ImageList());
        else Writer->WriteString("");
        if (glyphGlobal) {
          // The filer has written the property name for the first value only, so the second needs
          // its own.
          Writer->WriteName("Internal");
          SknWriteGlobalListRef(Writer, customGlyphList_);
        }
      },
      imageGlobal || glyphGlobal);
  // The older button style: read, never written.
  Filer->DefineProperty(
      "ButtonStyle",
      [this](TReader* Reader) {
        // Names are compared without regard to case, and an unknown one leaves ButtonsStyle as it
        // was.
        const std::string id = Reader->ReadIdent();
        if (SameText(id, "nbsAutoDetect")) ButtonsStyle = ubsWin40;
        else if (SameText(id, "nbsWin31")) ButtonsStyle = TSknUserButtonStyle(1);
        else if (SameText(id, "nbsWin40")) ButtonsStyle = TSknUserButtonStyle(2);
      },
      nullptr, false);
}

bool TSknMessageBoxDlg::EffectiveCtlXP() {
  return CtlXP && SknAppInstance && SknAppInstance->ThemesEnabled();
}

int TSknMessageBoxDlg::MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Btns, int) {
  // Without arguments the message is taken literally, so "100%" is no format error here. The empty
  // caption brings in the default title, and the first button shown becomes the default. The last
  // parameter is unused.
  return Execute("", Msg, {}, Btns, Type, 0);
}

// Answers without a window. An installed message hook decides; otherwise the most cautious button
// wins: Cancel, then No, then the lowest bit. Yes with No gives mrNo, OK with Help gives mrOk, and
// Help alone gives mrNone.
int TSknMessageBoxDlg::AnswerHeadless(const std::string& Caption, const std::string& Text,
                                      TMsgDlgButtons Btns, TMsgDlgType Type, int DefaultButton) {
  TMessageRequest request;
  request.Type = Type;
  request.Caption = Caption;
  request.Text = Text;
  request.Buttons = Btns;
  request.DefaultButton = DefaultButton;
  for (int i = 0; i < kButtonCount; ++i)
    if (Btns & (1u << i)) request.ButtonCaptions.push_back(Entry(buttonTitles_, i, SknMsgDlgButtonCaption(i)));
  // The hook can be read only by swapping it out. It is put back before being called, so it is in
  // place for a message raised inside the hook.
  TMessageHook hook = SetMessageHook(nullptr);
  SetMessageHook(hook);
  if (hook) return hook(request);
  if (Btns & mbCancel) return mrCancel;
  if (Btns & mbNo) return mrNo;
  for (int i = 0; i < kButtonCount; ++i)
    if (Btns & (1u << i)) return kModalResults[i];
  return mrNone;
}

int TSknMessageBoxDlg::Execute(const std::string& Caption, const std::string& Msg,
                               const std::vector<std::string>& Args, TMsgDlgButtons Btns,
                               TMsgDlgType Type, int DefaultButton) {
  // 1. Caption and buttons.
  std::string caption = !Caption.empty() ? Caption : !captionTitle_.empty() ? captionTitle_ : Application->Title();
  // Masking comes before the test for zero, so a set holding nothing but unknown bits also falls
  // back to the component's buttons.
  Btns &= 0x7FF;
  if (Btns == 0) Btns = buttons_;
  const std::string text = Args.empty() ? Msg : FormatMessage(Msg, Args);
  if (!SknMessageBoxHook && !CanShowDialogs())
    return AnswerHeadless(caption, text, Btns, Type, DefaultButton);

  // 2. The form, freed with everything on it whatever happens.
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetColor(Color);
  form->SetKeyPreview(true);
  TForm* box = form.get();
  // Escape answers mrCancel even when the box has no Cancel button. Key preview, set above, lets
  // the form see the key before the focused control does.
  form->OnKeyDown = [box](TObject*, Word& Key, TShiftState) {
    if (Key == VK_ESCAPE) box->SetModalResult(mrCancel);
  };
  form->SetVisible(false);
  form->SetPosition(poDesigned);

  // 3. The caption bar's styler, enabled at the end when asked for.
  auto* styler = new TSknFormStyler(box);
  styler->SetEnabled(false);
  styler->SetOptions(fsAdjustRect | fsUseDefaultFont | fsUseFormCaption);
  styler->SetColors(TSknColorCount(ints_[5] & 0xFF));
  styler->SetFont(captionFont_);
  styler->SetFont3D(captionFont3D_);
  styler->SetAlignment(CaptionAlignment);

  // 4. The background panel.
  auto* back = new TSknBackPanel(box);
  back->SetParent(box);
  back->SetParentColor(true);
  back->SetAlign(alClient);
  back->SetImageList(ImageList());
  back->SetListIndex(ListIndex());
  back->SetImageIndex(ImageIndex());

  // 5. Caption, border, and room for the text to size itself.
  form->SetCaption(caption);
  form->SetBorderStyle(bsDialog);
  form->SetShowHint(ShowHints());
  form->SetBounds(0, 0, Screen->Width(), Screen->Height());

  // 6. The icon of the message type on the form's colour.
  TSknBitmapList* icons = nullptr;
  if (!CustomGlyph()) {
    icons = new TSknBitmapList(box);
    TBitmap picture;
    if (TIcon* icon = IconOf(Type) ? LoadIcon(nullptr, IconOf(Type)) : nullptr)
      SknIconToBitmap(&picture, icon, Color);
    icons->Items(icons->AddItem(nullptr))->SetBitmap(&picture);
  }

  // 7. The text beside the icon.
  auto* label = new TSknGlyphLabel(box);
  label->SetParent(back);
  label->SetBounds(0, 0, label->Width(), label->Height());
  label->Font()->Assign(*messageFont_);
  label->Font()->SetCharset(messageFont_->Charset());
  label->SetFont3D(messageFont3D_);
  label->SetCaption(text);
  label->SetMultiLine(true);
  label->SetTransparent(true);
  label->SetShowHint(ShowHints());
  label->SetHint(Entry(hints_, kMessageHintIndex, ""));
  label->SetAlignment(messageAlignment_);
  if (CustomGlyph()) {
    label->SetImageList(customGlyphList_);
    label->SetListIndex(CustomGlyphListIndex());
    label->SetImageIndex(CustomGlyphImageIndex());
  } else {
    label->SetImageList(icons);
    label->SetListIndex(0);
    label->SetImageIndex(0);
  }
  TSknGlyphTextLayout* layout = label->Alignment();
  // These margins come on top of the configured alignment and also enter the width computed below.
  layout->SetOffsetY(layout->OffsetY() + 3);
  layout->SetOffsetX(layout->OffsetX() + 10);
  if (!label->ImageMissing()) layout->SetSpacing(layout->Spacing() + 4);
  // Auto-size is on just long enough to measure the text. Width and height must be read before the
  // label is aligned to the client area, where its size follows the form. A label 200 wide with
  // OffsetX 10 gives W = 220.
  label->SetAutoSize(true);
  int W = label->Width() + 2 * layout->OffsetX();
  int H = GetSystemMetrics(SM_CYCAPTION) + label->Height() + 10;
  label->SetAlign(alClient);
  label->SetAutoSize(false);

  // 8. The button panel.
  TSknSimplePanel* panel = nullptr;
  if (Btns != 0) {
    panel = new TSknSimplePanel(box);
    panel->SetParent(back);
    panel->SetParentColor(true);
    panel->SetTransparent(true);
    panel->SetAlign(alBottom);
    panel->SetTop(H);
    panel->SetHeight(47);
  }
  // 9. How many buttons.
  const int N = std::popcount(Btns);

  // 10. The "Don't show again" box.
  if (ShowAgainBox && panel) {
    auto* again = new TSknCheckBox(box);
    again->SetParent(panel);
    again->SetAutoSize(false);
    again->SetCaption(SknShowAgainCaption);
    again->SetLeft(layout->OffsetX() + ShowAgainOffsetX);
    again->SetTop(ShowAgainOffsetY + 50);
    // The box asks the opposite of ShowAgain, so the value is inverted here and again in the click
    // handler. The handler writes at once, so the choice holds even if the message is then
    // cancelled.
    again->SetChecked(!ShowAgain);
    again->SetTransparent(true);
    again->SetFlat(true);
    again->OnClick = [this, again](TObject*) { ShowAgain = !again->Checked(); };
    again->SetCtlXP(EffectiveCtlXP());
    again->SetAutoSize(true);
    // With a width of 120 and a left of 10, the box needs 134; if W is smaller it becomes 120 + 20
    // + 7 = 147.
    if (again->Width() + again->Left() + 4 > W) W = again->Width() + 2 * again->Left() + 7;
    panel->SetHeight(panel->Height() + again->Height() + ShowAgainOffsetY + 6);
  }

  // 11., 12. The outer size.
  if (panel) H += panel->Height();
  // Each button takes 80 pixels, 75 for itself and 5 for the gap. Three buttons need 260, so a W
  // of 220 grows to 266.
  if (N * 80 + 20 > W) W = N * 80 + 26;
  form->SetHeight(H);
  form->SetWidth(W);
  // A fixed size replaces the computed one, even if the text or buttons need more; only the
  // title's width is still enforced afterwards.
  if (ints_[2] != 0) form->SetWidth(ints_[2] + 4);
  if (ints_[3] != 0) form->SetHeight(ints_[3] + 20);
  // Never narrower than its title: the window manager's bar, or the styled one in its own font.
  int title = TitleBarWidth(caption);
  if (CaptionFill()) {
    // The bitmap merely lends a canvas on which the caption font can be measured.
    TBitmap measure;
    measure.Canvas()->Font()->Assign(*captionFont_);
    title = std::max(title, measure.Canvas()->TextWidth(caption) + 3 * GetSystemMetrics(SM_CYCAPTION) + 2 * 16);
  }
  if (form->Width() < title) form->SetWidth(title);

  // 13., 14. The buttons, centred.
  int X = (form->Width() - N * 80) / 2 - 5;
  int created = 0;
  for (int i = 0; i < kButtonCount; ++i) {
    if (!(Btns & (1u << i))) continue;
    auto* button = new TSknButton(box);
    button->SetParent(panel);
    // DefaultButton counts the buttons actually shown, not their bits: with No and Cancel, 1 means
    // Cancel. A number outside that range leaves the box without a default button.
    if (created == DefaultButton) {
      button->SetDefault(true);
      box->SetActiveControl(button);
      // The focus holds only once the window is shown: it is given again then.
      box->OnShow = [button](TObject*) {
        if (button->CanFocus()) button->SetFocus();
      };
    }
    if (i == kHelpIndex) {
      button->OnClick = [this](TObject* Sender) {
        if (OnHelpClick) OnHelpClick(Sender);
      };
    }
    button->SetCaption(Entry(buttonTitles_, i, SknMsgDlgButtonCaption(i)));
    button->SetHint(Entry(hints_, i, ""));
    ++created;
    button->SetShowHint(ShowHints());
    button->Font()->Assign(*buttonFont_);
    button->SetColor(clBtnFace);
    button->SetModalResult(kModalResults[i]);
    button->SetCtlXP(EffectiveCtlXP());
    button->SetButtonStyle(ButtonsStyle);
    button->SetWidth(75);
    // With a form width of 266 and three buttons, X starts at 8, so the buttons stand at 13, 93
    // and 173. The width of 75 and the gap of 5 must agree with the 80 used for sizing and
    // centring.
    button->SetBounds(X + 5, 10, button->Width(), button->Height());
    X += button->Width() + 5;
  }

  // 15. Placement.
  TRect area = SknReferenceRect(IsDesigning() ? brScreen : relatePos_);
  if (position_ == bpCustom) {
    area.Left += ints_[0];
    area.Top += ints_[1];
  }
  // Comes after the last change of size made here, because a centred box would otherwise end up
  // off centre.
  SknPlaceWindow(box->Handle(), area, position_);

  // 16. The styled caption bar.
  if (CaptionFill()) {
    styler->SetOptions(styler->Options() | fsCheckSystemGradient);
    styler->SetEnabled(true);
  }

  // 17. The sound, played while the box opens.
  if (PlayWave() && waveList_ && ints_[4] < waveList_->Count())
    if (TSknWaveListItem* item = waveList_->Items(ints_[4])) item->Wave()->Play();

  // 18., 19.
  if (OnCustomize) OnCustomize(box);
  if (SknMessageBoxHook) SknMessageBoxHook(this, box);
  return box->ShowModal();
}

}  // namespace korvane::widgets
