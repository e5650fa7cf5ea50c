// TSknCustomControl: the base of the library's windowed controls. Background protocol shared with
// the windowless bases, flat and sunken borders, per-state looks from a face controller, an image
// list, and moving or sizing the control by dragging it.
//
// This platform has no non-client area: a border drawn "over the window" is drawn on the
// control's own canvas. The platform's CreateWnd/DestroyWnd hooks open and close the (never
// present) theme handles; RecreateWnd runs them again.
#pragma once

#include "widgets/control_bases.h"
#include "widgets/face_controller.h"

namespace korvane::widgets {

class TSkn3DCaption;
class TSknFillObject;

// Lets code move or size a control by dragging without knowing its class. The lock is separate
// from the two enable flags: in TSknCustomControl it suspends both kinds of dragging and leaves
// the flags as they were, so unlocking restores the former behaviour.
class ISknMoveSizeControl {
 public:
  virtual ~ISknMoveSizeControl() = default;
  virtual bool GetMoveEnabled() = 0;
  virtual void SetMoveEnabled(bool Value) = 0;
  virtual bool GetSizeEnabled() = 0;
  virtual void SetSizeEnabled(bool Value) = 0;
  virtual bool GetMoveSizeLocked() = 0;
  virtual void SetMoveSizeLocked(bool Value) = 0;
  virtual void GetMoveArea(vcl::TRect& Rect) = 0;
  virtual TNotifyEvent GetOnMove() = 0;
  virtual void SetOnMove(TNotifyEvent Value) = 0;
};

// Keeps two sets of looks apart: the Face* methods report the control's own settings to the
// controller, and the GetFace* methods return the look to paint with, which is the controller's
// when one is set. Drawing code should use GetFace*, or the per-state look is lost. Changes to the
// effect or images pass through Changed, while changes behind the control arrive through
// BackgroundChanged, which also drops the effect's buffer.
class TSknCustomControl : public vcl::TCustomControl,
                          public ISknThemedControl,
                          public ISknFaceControl,
                          public ISknBackground,
                          public ISknMoveSizeControl {
 public:
  explicit TSknCustomControl(TComponent* AOwner);
  ~TSknCustomControl() override;

  TSknAboutVar About;
  // Applies when a hit test is answered with a move or size code, so the control comes forward at
  // that moment and not when it has actually moved.
  bool BringToFrontOnMove = true;
  // When true, a point over a child control does not start a move; sizing is not affected.
  bool ExcludeChildrenFromMove = false;
  // Width handed to the border hit test; it has no effect while SizeGrip is on, as the grip area
  // is tested instead.
  vcl::Byte SizeBorderWidth = 4;
  TNotifyEvent OnAfterEnter, OnAfterExit, OnMouseExit;

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  bool BackFXPass() const { return backFXPass_; }
  void SetBackFXPass(bool Value);
  TSknBitmapEffectObject* BackFX() const { return backFX_; }
  // Assigns into the effect object the control owns, so the OnChange handler set in the
  // constructor stays attached to it.
  void SetBackFX(TSknBitmapEffectObject* Value) { backFX_->Assign(Value); }
  TSknFaceController* FaceController() const { return faceController_; }
  void SetFaceController(TSknFaceController* Value);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool Value);
  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* List);
  int ImageIndex() const { return index_[0]; }
  int ListIndex() const { return index_[1]; }
  void SetIndex(int Which, int Value);
  void SetImageIndex(int Value) { SetIndex(0, Value); }
  void SetListIndex(int Value) { SetIndex(1, Value); }
  bool ImageMissing();
  bool MouseOver() const { return mouseOver_; }
  bool HasFocus() const { return hasFocus_; }
  bool FaceHot() const { return faceHot_; }
  bool Moving() const { return moving_; }
  bool RepaintOnChange() const { return repaintOnChange_; }
  // Governs only the Invalidate in Changed. Setters that call Invalidate themselves, and
  // BackgroundChanged, repaint regardless of it.
  void SetRepaintOnChange(bool Value) { repaintOnChange_ = Value; }

  bool GetCtlXP() override { return ctlXP_; }
  void SetCtlXP(bool Value) override;
  bool SupportsThemes() override { return false; }
  bool IsThemed();

  // Calls nest, and each needs its own EndUpdate; only the one that brings the count to 0 can
  // report the change.
  void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate(bool Repaint);
  bool IsUpdating() const { return updateCount_ > 0; }
  void PaintBackgroundRect(const vcl::TRect& Rect);

  // ISknMoveSizeControl
  bool GetMoveEnabled() override { return moveEnabled_; }
  void SetMoveEnabled(bool Value) override { moveEnabled_ = Value; }
  bool GetSizeEnabled() override { return sizeEnabled_; }
  void SetSizeEnabled(bool Value) override { sizeEnabled_ = Value; }
  bool GetMoveSizeLocked() override { return moveSizeLocked_; }
  void SetMoveSizeLocked(bool Value) override { moveSizeLocked_ = Value; }
  // The whole client area can be dragged unless a descendant narrows it. Rect is in client
  // coordinates, like the point it is compared with.
  void GetMoveArea(vcl::TRect& Rect) override { Rect = ClientRect(); }
  TNotifyEvent GetOnMove() override { return onMove_; }
  void SetOnMove(TNotifyEvent Value) override { onMove_ = std::move(Value); }

  // ISknFaceControl
  bool FaceFocused() override { return Focused(); }
  // These methods must return the control's own values. Calling a GetFace* method here would go
  // back to the controller that is asking and could recurse without end.
  bool FaceMouseOver() override { return mouseOver_; }
  bool FaceTransparent() override { return transparent_; }
  bool FaceCtlXP() override { return ctlXP_; }
  bool FaceThemeCtlXP() override { return ctlXP_; }
  bool FaceCtl3D() override { return Ctl3D(); }
  bool FaceEnabled() override { return Enabled(); }
  TColor FaceColor() override { return Color(); }

  // ISknBackground
  vcl::TBitmap* GetBackgroundBitmap() override;
  bool HasBackground() override { return SknHasParentBackground(this); }
  // False means nothing was drawn, and the paint methods then fill with a solid colour. An
  // override that returns true has to have covered the whole rectangle, because no fill follows.
  bool PaintBackground(vcl::TCanvas*, const vcl::TRect&, TPoint) override { return false; }
  bool IsTransparent() override { return transparent_; }
  TPoint MapToBackground(TPoint P) override { return P; }
  vcl::HPALETTE GetBackgroundPalette() override { return SknParentBackgroundPalette(this); }
  void BackgroundChanged() override;
  TControl* GetBackgroundChild(int Index) override { return Controls(Index); }
  int GetBackgroundChildCount() override { return ControlCount(); }

  // Theme part and state of the classic edit look: 1 normal, 2 hot, 4 disabled, 5 focused,
  // 6 read-only; the later tests win.
  void GetThemePartState(std::string& ClassName, int& Part, int& State);

  void Dispatch(vcl::TMessage& Message) override;
  using vcl::TCustomControl::Canvas;

 protected:
  void CreateWnd() override { OpenThemeHandles(); }
  void DestroyWnd() override { CloseThemeHandles(); }
  virtual void ThemeChanged();
  virtual bool ThemeParentBackgroundAllowed() { return true; }
  virtual bool UseThemeParentBackground() { return false; }
  virtual void OpenThemeHandles() {}  // never themed here: both handles stay 0
  virtual void CloseThemeHandles() {}
  virtual void DoMove();
  virtual void GetSizeGripArea(vcl::TRect& Rect) { Rect = ClientRect(); }
  vcl::TFont* GetFaceFont();
  TSkn3DCaption* GetFaceFont3D();
  bool GetFaceTransparent();
  bool GetFaceCtlXP();
  TColor GetFaceColor();
  TSknFillObject* GetFaceFillObject();
  TSknBitmapEffectObject* GetFaceBackFX();
  bool GetFaceThemeCtlXP();
  bool GetFaceCtl3D();
  TSknBevel* GetFaceBevel();
  virtual void BackFXPassChanged() {}
  virtual void FlatChanged() {}
 public:
  // Uses the transparency the controller gives for the current state, so the answer can change
  // with the look while transparent_ stays the same. With no background behind the control it is
  // false even when transparent.
  virtual bool UsesParentBackground() { return GetFaceTransparent() && HasBackground(); }
 protected:
  virtual void PaintControlBackground();
  virtual void Changed(TObject* Sender);
  void Changed() override { Changed(nullptr); }
  virtual bool ShowDesignFrame() { return true; }
  virtual bool IsReadOnly() { return false; }
  virtual void ImageListChanged(TObject* Sender) { Changed(Sender); }
  virtual void DoMouseEnter();
  virtual void DoMouseExit();
  virtual void DrawFlatBorder();
  virtual void DrawSunkenBorder();
  // The move/size answer to a hit test at P (client coordinates) after the default answer.
  int MoveSizeHitTest(TPoint P, int Inherited);

  void MouseEnter() override;
  void MouseLeave() override;
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  void WMEraseBkgnd(vcl::TMessage& Message) override;
  void WMSize(vcl::TMessage& Message) override;
  virtual void WMMove(vcl::TMessage& Message);
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void DefineProperties(vcl::TFiler* Filer) override;
  void DrawDesignFrame();
  // While true, PaintControlBackground draws nothing, on the understanding that the background is
  // already there; WMEraseBkgnd resets it.
  bool ThemeParentPainted = false;

 private:
  bool transparent_ = false, flat_ = false, backFXPass_ = false, sizeGrip_ = false;
  // hasFocus_ follows DoEnter and DoExit, while Focused() asks the platform, so the two can differ
  // during a focus change. faceHot_ can outlast mouseOver_: a leave reported with the cursor still
  // inside clears only mouseOver_.
  bool ctlXP_ = true, mouseOver_ = false, hasFocus_ = false, faceHot_ = false;
  // moving_ is set by a hit test answered with HTCAPTION and cleared by the next WMMove, so a move
  // with no such hit test before it raises no OnMove.
  bool moving_ = false, moveEnabled_ = false, sizeEnabled_ = false, moveSizeLocked_ = false;
  bool repaintOnChange_ = true;
  int updateCount_ = 0;
  // Not owned: the destructor does not delete it, and Notification sets it to null when the list
  // is freed.
  TSknCustomImageList* imageList_ = nullptr;
  // Slot 0 is the image index, slot 1 the list index; SetIndex keeps both from going negative.
  int index_[2] = {0, 0};
  TSknChangeLink* imageLink_;
  // Owned and present from construction to destruction, which is why GetFaceBackFX can use it as
  // its last resort.
  TSknBitmapEffectObject* backFX_;
  // Not owned. The control is registered with it as a panel and has to be unregistered before
  // either pointer is dropped, except when the controller itself is being destroyed.
  TSknFaceController* faceController_ = nullptr;
  TNotifyEvent onMove_;
};

}  // namespace korvane::widgets
