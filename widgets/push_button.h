// The push button with a window of its own (units SknCustomButton, SknButton): a platform push
// button (default and cancel keys, ModalResult, keyboard focus) whose face the library draws in
// one of the button styles, with glyph, FX caption, hot tracking, auto-repeat and a drop-down
// menu, through the platform's owner-draw notification. Its transparent styles show the
// background its parent (or its form's provider) offers around the face.
#pragma once

#include <string>

#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/background.h"
#include "widgets/button_face.h"
#include "widgets/captions.h"
#include "widgets/controller.h"
#include "widgets/glyph.h"
#include "widgets/image_list.h"
#include "widgets/object.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

class TSknCustomButton : public vcl::TButton, public ISknBackground {
 public:
  explicit TSknCustomButton(TComponent* AOwner);
  ~TSknCustomButton() override;

  TSknAboutVar About;

  TSknButtonLayout* ButtonLayout() { return buttonLayout_; }
  TSknFxCaption* FontFX() { return fontFX_; }
  TSknGlyph* GlyphObject() { return glyph_; }
  TBitmap* Glyph() { return glyph_->Glyph(); }
  void SetGlyph(TBitmap* Value) { glyph_->SetGlyph(Value); }
  TSknUserButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TSknUserButtonStyle Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  bool UseCaption() const { return useCaption_; }
  void SetUseCaption(bool Value);
  bool RepeatedClick() const { return repeatedClick_; }
  void SetRepeatedClick(bool Value);
  int RepeatingDelay() const { return repeatingDelay_; }
  void SetRepeatingDelay(int Value) { repeatingDelay_ = Value; }
  int RepeatingInterval() const { return repeatingInterval_; }
  void SetRepeatingInterval(int Value) { repeatingInterval_ = Value; }
  bool HideHint() const { return hideHint_; }
  void SetHideHint(bool Value) { hideHint_ = Value; }
  bool CtlXP() const { return ctlXP_; }
  void SetCtlXP(bool Value);
  // The glyph taken from picture ImageIndex of list item ListIndex (cleared when it is missing).
  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int Value);
  virtual void ImageListChanged(TObject* Sender);
  bool UseGlobalTimer() const { return useGlobalTimer_; }
  void SetUseGlobalTimer(bool Value) { useGlobalTimer_ = Value; }

  // Drawn as the form's active default button.
  bool DefaultLook() const { return defaultLook_; }
  bool MouseOver() const { return mouseOver_; }
  // 0 up, 1 disabled, 2 hot, 4 down, as at the last drawing.
  vcl::Byte DrawState() const { return drawState_; }
  bool MenuShowing() const { return menuShowing_; }

  // Visual styles are not available: never themed, so TransparentStyle follows the style alone.
  bool IsThemed() const { return false; }
  bool TransparentStyle() const;
  virtual void GetThemeClassName(std::string& Name);

  void Dispatch(vcl::TMessage& Message) override;
  void DefineProperties(vcl::TFiler* Filer) override;

  // ISknBackground: the parent's background, seen by a transparent style; no children.
  vcl::TBitmap* GetBackgroundBitmap() override { return SknParentBackgroundBitmap(this); }
  bool HasBackground() override { return SknHasParentBackground(this); }
  // Copies the background under the button's point Offset into Rect; false when there is none.
  bool PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, vcl::TPoint Offset) override;
  bool IsTransparent() override { return TransparentStyle(); }
  vcl::TPoint MapToBackground(vcl::TPoint P) override;
  vcl::HPALETTE GetBackgroundPalette() override { return SknParentBackgroundPalette(this); }
  void BackgroundChanged() override { Invalidate(); }
  vcl::TControl* GetBackgroundChild(int) override { return nullptr; }
  int GetBackgroundChildCount() override { return 0; }

  vcl::TNotifyEvent OnMouseEnter, OnMouseExit;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault) override;
  void Click() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void Loaded() override;
  // Hiding clears the hot look and stops repeating.
  void VisibleChanged() override;
  virtual void DrawCaptionAndGlyph(TCanvas* Canvas, const TRect& Rect, vcl::UINT TextFlags);
  virtual void DrawItem(const vcl::TDrawItemStruct& DrawItemStruct);
  virtual void DoRepeatClick();
  // A change of Font, FontFX, the layout or the glyph.
  void FontObjectChanged(TObject* Source);
  void FontChanged() override;
  void EnabledChanged() override;
  // Opens DropDownMenu below (or right of) the button while it shows pushed.
  void DropDown();
  void StopRepeat();
  void Redraw();

  vcl::TPopupMenu* dropDownMenu_ = nullptr;
  int dropDownIndent_ = 0;
  bool dropDownRight_ = false;
  vcl::TNotifyEvent onDropDown_;

 private:
  TSknButtonLayout* buttonLayout_;
  TSknFxCaption* fontFX_;
  TSknGlyph* glyph_;
  TSknCustomImageList* imageList_ = nullptr;
  TSknChangeLink* imageLink_;
  int imageIndex_ = 0;
  int listIndex_ = 0;
  TCanvas* drawCanvas_ = nullptr;  // the item's canvas while drawing
  bool menuShowing_ = false;
  bool defaultLook_ = false;
  bool mouseOver_ = false;
  bool multiLine_ = false;
  bool repeatedClick_ = false;
  int repeatingDelay_ = 500;
  int repeatingInterval_ = 100;
  vcl::Byte drawState_ = 0;
  TSknUserButtonStyle buttonStyle_ = ubsWin40;
  bool repeating_ = false;
  bool hideHint_ = true;
  bool useCaption_ = true;
  bool ctlXP_ = true;
  bool useGlobalTimer_ = false;
};

class TSknButton : public TSknCustomButton {
 public:
  explicit TSknButton(TComponent* AOwner);
  vcl::TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
  void SetDropDownMenu(vcl::TPopupMenu* Value);
  int DropDownIndent() const { return dropDownIndent_; }
  void SetDropDownIndent(int Value) { dropDownIndent_ = Value; }
  bool DropDownRight() const { return dropDownRight_; }
  void SetDropDownRight(bool Value) { dropDownRight_ = Value; }
  vcl::TNotifyEvent& OnDropDown() { return onDropDown_; }
};

}  // namespace korvane::widgets
