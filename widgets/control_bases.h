// The bases of the library's windowless controls: TSknControl (theme switch, enter/exit events,
// bounds reports, the background protocol), TSknBaseControl (image list and BackFX),
// TSknBaseGraphicControl (Transparent) and TSknGraphicControl (a bevel).
#pragma once

#include <functional>

#include "platform/vcl/controls.h"
#include "widgets/background.h"
#include "widgets/bevel.h"
#include "widgets/controller.h"
#include "widgets/effect_object.h"
#include "widgets/image_list.h"
#include "widgets/messages.h"

namespace korvane::widgets {

// Control style flags: the platform's, kept in the platform control's ControlStyle.
using TSknControlStyleFlag = vcl::TControlStyleFlag;
using vcl::csAcceptsControls, vcl::csCaptureMouse, vcl::csClickEvents, vcl::csSetCaption,
    vcl::csOpaque, vcl::csDoubleClicks, vcl::csReplicatable;

using vcl::WM_NCHITTEST;
// Values equal the Win32 hit-test codes. HTCLIENT is the plain answer for a point inside a
// control; TSknCustomControl answers HTCAPTION to have a press there treated like one on a title
// bar, which drags the control.
constexpr int HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2;

// The theme switch, reachable without knowing the control's base: TSknControl and
// TSknCustomControl both implement it, although neither derives from the other. SupportsThemes is
// answered apart from GetCtlXP, so the switch can be on in a control that is never themed.
class ISknThemedControl {
 public:
  virtual ~ISknThemedControl() = default;
  virtual bool GetCtlXP() = 0;
  virtual void SetCtlXP(bool Value) = 0;
  virtual bool SupportsThemes() = 0;
};

using TSknBoundsChangeEvent = std::function<void(vcl::TObject* Sender, vcl::Byte Changes)>;

// Answers the background protocol for a control that has no children and does not show its parent:
// IsTransparent is false, the child count is 0, the palette is null and BackgroundChanged does
// nothing. TSknBaseControl and TSknBaseGraphicControl override the answers that transparency
// changes.
class TSknControl : public vcl::TGraphicControl, public ISknThemedControl, public ISknBackground {
 public:
  explicit TSknControl(TComponent* AOwner);

  TSknAboutVar About;
  TNotifyEvent OnMouseExit;  // OnMouseEnter is the platform's member

  bool GetCtlXP() override { return ctlXP_; }
  void SetCtlXP(bool Value) override;
  bool SupportsThemes() override { return false; }
  bool IsThemed();
  // Reports 1 for a resize, 2 for a move, 3 for both; nothing while loading.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  vcl::TRect ClientToScreenRect(const vcl::TRect& R) const;
  using vcl::TGraphicControl::Canvas;

  // ISknBackground
  vcl::TBitmap* GetBackgroundBitmap() override;
  bool HasBackground() override;
  bool PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, TPoint Offset) override;
  bool IsTransparent() override { return false; }
  TPoint MapToBackground(TPoint P) override;
  vcl::HPALETTE GetBackgroundPalette() override { return nullptr; }
  void BackgroundChanged() override {}
  TControl* GetBackgroundChild(int) override { return nullptr; }
  int GetBackgroundChildCount() override { return 0; }

  void Dispatch(vcl::TMessage& Message) override;

 protected:
  TSknBoundsChangeEvent OnBoundsChange;
  virtual void ThemeChanged();
  virtual void BoundsChanged(vcl::Byte Changes);
  using vcl::TGraphicControl::BoundsChanged;
  virtual void DoMouseEnter();
  virtual void DoMouseExit();
  virtual void Changed(TObject* Sender);
  // The platform's parameterless notification is routed into the overload with a sender, so a
  // descendant overrides only that one. Sender is nullptr on this path and must be tested before
  // use.
  void Changed() override { Changed(nullptr); }
  virtual bool ShowDesignFrame() { return true; }
  void MouseEnter() override;
  void MouseLeave() override;
  void DrawDesignFrame();
  void FillBackground();

 private:
  bool ctlXP_ = false;
};

class TSknBaseControl : public TSknControl {
 public:
  explicit TSknBaseControl(TComponent* AOwner);
  ~TSknBaseControl() override;

  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* List);
  int ImageIndex() const { return index_[0]; }
  int ListIndex() const { return index_[1]; }
  // Which is the slot in index_: 0 for the image index, 1 for the list index.
  void SetIndex(int Which, int Value);
  void SetImageIndex(int Value) { SetIndex(0, Value); }
  void SetListIndex(int Value) { SetIndex(1, Value); }
  TSknBitmapEffectObject* BackFX() const { return backFX_; }
  // Assign works on the effect object the control already has, so the pointer that BackFX()
  // returns stays the same.
  void SetBackFX(TSknBitmapEffectObject* Value) { backFX_->Assign(Value); }
  bool ImageMissing();

  void BackgroundChanged() override;
  // False because this class has no transparency setting; TSknBaseGraphicControl, which has one,
  // overrides it.
  virtual bool UsesParentBackground() { return false; }

 protected:
  virtual void ImageListChanged(TObject* Sender);
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  TSknCustomImageList* imageList_ = nullptr;
  int index_[2] = {0, 0};
  TSknChangeLink* imageLink_;
  TSknBitmapEffectObject* backFX_;
};

class TSknBaseGraphicControl : public TSknBaseControl {
 public:
  explicit TSknBaseGraphicControl(TComponent* AOwner);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // Replaces the fixed false of TSknControl, so a caller that holds only the ISknBackground
  // interface sees the current setting.
  bool IsTransparent() override { return transparent_; }
  bool UsesParentBackground() override;
  // A transparent control has its parent repaint what lies behind it; an opaque one paints now.
  void Refresh();
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  using TSknControl::Changed;
  void Changed(TObject* Sender) override;
  void MakeOpaque();
  void Paint() override;

 private:
  // Starts true, whereas the flag of the same name in TSknCustomControl starts false.
  bool transparent_ = true;
};

class TSknGraphicControl : public TSknBaseGraphicControl {
 public:
  explicit TSknGraphicControl(TComponent* AOwner);
  ~TSknGraphicControl() override;
  TSknBevel* Bevel() const { return bevel_; }
  void SetBevel(TSknBevel* Value);
  // Reads bevel_ without a null test, so the bevel has to exist for as long as the control can be
  // measured.
  int BevelExtent() const { return bevel_->BevelWidth(); }
  // The bevel's share of a whole width or height, counted on two opposite sides: a BevelWidth of 3
  // gives 6.
  int BevelExtent2() const { return 2 * bevel_->BevelWidth(); }

 protected:
  void Paint() override;

 private:
  TSknBevel* bevel_;
};

}  // namespace korvane::widgets
