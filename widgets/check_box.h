// TSknButtonControl, the windowed base of check-box-like controls (a caption with 3D text
// effects beside a state glyph from a glyph cache, focus marking), and the three-state check box
// TSknCustomCheckBox / TSknCheckBox. Themed cells are never drawn: there are no visual styles.
#pragma once

#include <string>

#include "platform/vcl/actnlist.h"
#include "widgets/captions.h"
#include "widgets/glyph_text_layout.h"
#include "widgets/panels.h"

namespace korvane::widgets {

enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TSknButtonControl : public TSknCustomPanel, public ISknFacePressable, public ISknFaceEditable {
 public:
  explicit TSknButtonControl(TComponent* AOwner);
  ~TSknButtonControl() override;

  TSknGlyphTextLayout* Alignment() const { return alignment_; }
  void SetAlignment(TSknGlyphTextLayout* Value) { alignment_->Assign(Value); }
  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }
  bool AutoSize() const { return autoSize_; }
  bool GlyphFlat() const { return glyphFlat_; }
  bool GlyphTransparent() const { return glyphTransparent_; }
  // Index 0 AutoSize, 1 GlyphTransparent, 2 GlyphFlat.
  void SetBoolean(int Index, bool Value);
  void SetAutoSize(bool Value) { SetBoolean(0, Value); }
  void SetGlyphTransparent(bool Value) { SetBoolean(1, Value); }
  void SetGlyphFlat(bool Value) { SetBoolean(2, Value); }
  TSknGlyphTextFocusStyle FocusStyle() const { return focusStyle_; }
  void SetFocusStyle(TSknGlyphTextFocusStyle Value);
  TColor FocusColor() const { return focusColor_; }
  void SetFocusColor(TColor Value);
  bool UseFocusColor() const { return useFocusColor_; }
  void SetUseFocusColor(bool Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  vcl::Byte GlyphSize() const { return glyphSize_; }
  void SetGlyphSize(vcl::Byte Value);
  TColor GlyphTransparentColor() const { return glyphTransparentColor_; }
  void SetGlyphTransparentColor(TColor Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value) { readOnly_ = Value; }

  bool DownGlyph = false;
  bool UseBitmap = false;
  bool ClicksDisabled = false;
  bool FreeCacheAfterPaint = true;
  TNotifyEvent OnChange;

  bool MouseIsDown() const { return mouseIsDown_; }
  vcl::TBitmap* GlyphCache() const { return glyphCache_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // The rectangles of the last layout: content, text and glyph.
  const vcl::TRect& ContentRect() const { return contentRect_; }
  const vcl::TRect& TextRect() const { return textRect_; }
  const vcl::TRect& GlyphRect() const { return glyphRect_; }

  // ISknFaceEditable, ISknFacePressable
  bool FaceModified() override { return false; }
  bool FaceReadOnly() override { return readOnly_; }
  bool FaceWrongData() override { return false; }
  bool FacePressed() override { return mouseIsDown_; }

  bool SupportsThemes() override { return true; }
  void GetFocusRect(vcl::TRect& Rect);
  void DrawFocus(vcl::TCanvas* Canvas, const vcl::TRect& Rect);
  void FreeGlyphCache();
  virtual void RecreateGlyphCache();
  virtual void AdjustAutoSize();
  virtual bool GetChecked() { return false; }
  virtual void SetChecked(bool) {}
  void Dispatch(vcl::TMessage& Message) override;
  void WndProc(vcl::TMessage& Message) override;

 protected:
  using TSknCustomControl::Changed;
  void Changed(TObject* Sender) override;
  virtual void BuildGlyphCache() {}
  virtual void TextChangedHook() {}
  virtual bool CanToggle() { return !readOnly_; }
  virtual bool HasDownGlyph() { return DownGlyph; }
  // Lays out and draws caption and glyph; WithFocus off only measures. GlyphRect receives the
  // focus rectangle of the layout.
  virtual void DrawContent(vcl::TCanvas* Canvas, bool WithFocus, vcl::TRect& GlyphRect) = 0;
  virtual void DrawGlyph(vcl::TCanvas* Canvas) = 0;
  // Under a glyph drawn on its own: the parent's background where it shows through, else the
  // control's colour.
  void ClearGlyphArea(vcl::TCanvas* Canvas, const vcl::TRect& Rect);
  void PaintControl();
  void Paint() override;
  void Loaded() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void DoMouseEnter() override;
  void DoMouseExit() override;
  void DoExit() override;
  void ThemeChanged() override;
  void StoreRects(const vcl::TRect& Content, const vcl::TRect& Text, const vcl::TRect& Glyph);
  // A custom action's Checked reaches the control (unless defaults are checked and the control
  // is already checked).
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  vcl::TControlActionLink* CreateActionLink() override;

  vcl::TBitmap* glyphCache_ = nullptr;
  int cellWidth_ = 0, cellHeight_ = 0;
  vcl::Byte glyphSize_ = 13;
  bool mouseIsDown_ = false;

 private:
  TSknGlyphTextLayout* alignment_;
  TSkn3DCaption* font3D_;
  bool autoSize_ = false, glyphFlat_ = false, glyphTransparent_ = false;
  TSknGlyphTextFocusStyle focusStyle_ = fcText;
  TColor focusColor_ = vcl::clGray;
  bool useFocusColor_ = false, readOnly_ = false, multiLine_ = true;
  TColor glyphTransparentColor_ = vcl::clOlive;
  vcl::TRect contentRect_, textRect_, glyphRect_;
};

// Keeps a button control's Checked in step with its action.
class TSknButtonActionLink : public vcl::TWinControlActionLink {
 public:
  void AssignClient(TObject* AClient) override;
  bool IsCheckedLinked() const override;
  void SetChecked(bool Value) override;

 private:
  TSknButtonControl* button_ = nullptr;
};

class TSknCustomCheckBox : public TSknButtonControl {
 public:
  explicit TSknCustomCheckBox(TComponent* AOwner);

  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState Value);
  bool Checked() const { return state_ == cbChecked; }
  void SetCheckedState(bool Value);
  bool GetChecked() override { return Checked(); }
  void SetChecked(bool Value) override { SetCheckedState(Value); }
  vcl::Byte GlyphNumber() const { return glyphNumber_; }
  void SetGlyphNumber(vcl::Byte Value);
  vcl::Byte CellsPerState() const { return cellsPerState_; }
  // The cache cell of the current state, enabling, mouse and focus.
  int GlyphIndex();
  virtual TCheckBoxState GetPaintState() { return state_; }
  virtual void Toggle();
  void RecreateGlyphCache() override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void BuildGlyphCache() override;
  void DrawContent(vcl::TCanvas* Canvas, bool WithFocus, vcl::TRect& GlyphRect) override;
  void DrawGlyph(vcl::TCanvas* Canvas) override;
  void Click() override;
  void DoEnter() override;
  void FlatChanged() override;
  void ImageListChanged(TObject* Sender) override;
  vcl::TRect CellRect(int Index);

 private:
  bool allowGrayed_ = false;
  TCheckBoxState state_ = cbUnchecked;
  vcl::Byte cellsPerState_ = 3, glyphNumber_ = 3;
};

class TSknCheckBox : public TSknCustomCheckBox {
 public:
  using TSknCustomCheckBox::TSknCustomCheckBox;
};

}  // namespace korvane::widgets
