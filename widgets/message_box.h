// TSknMessageBoxDlg: a message box built from the library's own controls each time it is
// shown (a dialog form with a styled caption, a background panel, a glyph label with the icon
// and the text, a row of push buttons and, on request, a "Don't show again" check box).
//
// Without a screen nothing may block: with neither a screen nor SknMessageBoxHook, Execute
// hands the request to the platform's message hook (vcl::SetMessageHook) when one is set, and
// otherwise answers as the platform's boxes do without a screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "widgets/button_face.h"
#include "widgets/captions.h"
#include "widgets/form_fill.h"
#include "widgets/glyph_text_layout.h"
#include "widgets/graph.h"

namespace korvane::widgets {

class TSknWaveList;
class TSknMessageBoxDlg;

using vcl::TMsgDlgButtons;
using vcl::TMsgDlgType;

// Sees the finished box just before it is shown (tests read its controls and post keys or
// clicks); while set, the box is shown also where no screen is.
using TSknMessageBoxHook = std::function<void(TSknMessageBoxDlg* Sender, vcl::TForm* Box)>;
extern TSknMessageBoxHook SknMessageBoxHook;

// The text of the check box, and the built-in button captions by button ordinal.
extern const char* const SknShowAgainCaption;
const std::string& SknMsgDlgButtonCaption(int Index);

class TSknMessageBoxDlg : public TSknContainerComponent {
 public:
  explicit TSknMessageBoxDlg(TComponent* AOwner);
  ~TSknMessageBoxDlg() override;

  TSkn3DCaption* CaptionFont3D() const { return captionFont3D_; }
  TSkn3DCaption* MessageFont3D() const { return messageFont3D_; }
  // Index 0 MessageFont3D, 1 CaptionFont3D.
  void SetFont3D(int Index, TSkn3DCaption* Value);
  vcl::TFont* ButtonFont() const { return buttonFont_; }
  vcl::TFont* CaptionFont() const { return captionFont_; }
  vcl::TFont* MessageFont() const { return messageFont_; }
  // Index 0 MessageFont, 1 CaptionFont, 2 ButtonFont.
  void SetFont(int Index, vcl::TFont* Value);
  TSknGlyphTextLayout* MessageAlignment() const { return messageAlignment_; }
  void SetMessageAlignment(TSknGlyphTextLayout* Value) { messageAlignment_->Assign(Value); }
  vcl::TStringList* ButtonTitles() const { return buttonTitles_; }
  vcl::TStringList* Hints() const { return hints_; }
  // Index 0 ButtonTitles, 1 Hints.
  void SetStrings(int Index, vcl::TStrings* Value);

  bool ShowHints() const { return flags_[0]; }
  bool CustomGlyph() const { return flags_[1]; }
  bool PlayWave() const { return flags_[2]; }
  bool CaptionFill() const { return flags_[3]; }
  // Index 0 ShowHints, 1 CustomGlyph, 2 PlayWave, 3 CaptionFill.
  void SetFlag(int Index, bool Value);
  TMsgDlgButtons Buttons() const { return buttons_; }
  void SetButtons(TMsgDlgButtons Value) { buttons_ = Value & 0x7FF; }
  const std::string& CaptionTitle() const { return captionTitle_; }
  void SetCaptionTitle(const std::string& Value) { captionTitle_ = Value; }
  TSknDlgPosition Position() const { return position_; }
  void SetPosition(TSknDlgPosition Value) { position_ = Value; }
  TSknDlgPosRel RelatePos() const { return relatePos_; }
  void SetRelatePos(TSknDlgPosRel Value) { relatePos_ = Value; }
  int BoxLeft() const { return ints_[0]; }
  int BoxTop() const { return ints_[1]; }
  int BoxWidth() const { return ints_[2]; }
  int BoxHeight() const { return ints_[3]; }
  int WaveIndex() const { return ints_[4]; }
  int Colors() const { return ints_[5]; }
  // Index 0 BoxLeft, 1 BoxTop, 2 BoxWidth, 3 BoxHeight, 4 WaveIndex, 5 Colors.
  void SetInteger(int Index, int Value);
  int CustomGlyphListIndex() const { return glyphIndex_[0]; }
  int CustomGlyphImageIndex() const { return glyphIndex_[1]; }
  // Index 0 CustomGlyphListIndex, 1 CustomGlyphImageIndex.
  void SetGlyphIndex(int Index, int Value);
  TSknCustomImageList* CustomGlyphImageList() const { return customGlyphList_; }
  void SetCustomGlyphImageList(TSknCustomImageList* Value);
  TSknWaveList* WaveList() const { return waveList_; }
  void SetWaveList(TSknWaveList* Value);

  bool CtlXP = true;
  bool ShowAgain = true;
  bool ShowAgainBox = false;
  int ShowAgainOffsetX = 0, ShowAgainOffsetY = 0;
  TColor Color = vcl::clBtnFace;
  TMsgDlgType DlgType = vcl::mtCustom;
  TSknUserButtonStyle ButtonsStyle = ubsWin40;
  vcl::TAlignment CaptionAlignment = vcl::taLeftJustify;
  TNotifyEvent OnCustomize, OnHelpClick;

  // CtlXP where themes are in use: never here.
  bool EffectiveCtlXP();
  int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
  // Args are the format arguments of Msg; without any, Msg is shown as it stands.
  int Execute(const std::string& Caption, const std::string& Msg,
              const std::vector<std::string>& Args, TMsgDlgButtons Buttons, TMsgDlgType DlgType,
              int DefaultButton);

 protected:
  void DefineProperties(vcl::TFiler* Filer) override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  // A new image list drops the free notification of the old one, which the custom glyphs may
  // still use: it is taken again.
  void ImageListChanged(TObject* Sender) override;
  void Loaded() override;

 private:
  // The answer where nothing can be shown: the platform's hook, else Cancel, No or the first.
  int AnswerHeadless(const std::string& Caption, const std::string& Text, TMsgDlgButtons Buttons,
                     TMsgDlgType DlgType, int DefaultButton);
  TSkn3DCaption* captionFont3D_;
  TSkn3DCaption* messageFont3D_;
  vcl::TFont* buttonFont_;
  vcl::TFont* captionFont_;
  vcl::TFont* messageFont_;
  TSknGlyphTextLayout* messageAlignment_;
  vcl::TStringList* buttonTitles_;
  vcl::TStringList* hints_;
  bool flags_[4] = {false, false, false, false};
  std::string captionTitle_;
  int glyphIndex_[2] = {0, 0};
  TSknCustomImageList* customGlyphList_ = nullptr;
  TSknWaveList* waveList_ = nullptr;
  TMsgDlgButtons buttons_ = vcl::mbOK;
  int ints_[6] = {0, 0, 0, 0, 0, 32};
  TSknDlgPosition position_ = bpCenter;
  TSknDlgPosRel relatePos_ = brScreen;
  TSknChangeLink* waveLink_;
  TSknChangeLink* glyphLink_;
  int internalsRead_ = 0;  // the stored "Internal" values read so far: the first is ImageList's
};

}  // namespace korvane::widgets
