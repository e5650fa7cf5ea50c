// The panel family: windowed containers with a bevel, a background of colour, an image-list
// picture or a fill object, an FX caption, and the background service for transparent children.
// TSknCustomPanel -> TSknCustomBevelPanel -> TSknCustomParentPanel -> TSknCustomPanelFill.
#pragma once

#include "widgets/captions.h"
#include "widgets/custom_control.h"
#include "widgets/fill_object.h"

namespace korvane::widgets {

class TSknCustomPanel : public TSknCustomControl {
 public:
  explicit TSknCustomPanel(TComponent* AOwner);
  bool Locked = false;  // stored; no behaviour
};

class TSknCustomBevelPanel : public TSknCustomPanel {
 public:
  explicit TSknCustomBevelPanel(TComponent* AOwner);
  ~TSknCustomBevelPanel() override;
  bool NoHandleUpdate = false;
  TSknBevel* Bevel() const { return bevel_; }
  void SetBevel(TSknBevel* Value) { bevel_->Assign(Value); }
  // The square of the scroll-bar sizes at the lower right inside the bevel.
  vcl::TRect SizeGripRect();
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  using TSknCustomControl::Changed;
  void Changed(TObject* Sender) override;
  bool ShowDesignFrame() override;
  vcl::TRect AlignClientRect() const override;
  void GetSizeGripArea(vcl::TRect& Rect) override { Rect = SizeGripRect(); }
  void Paint() override;
  void DrawSizeGrip();
  // A flat panel shows its bevel only while hot or focused: both borders repaint.
  void DrawFlatBorder() override;
  void DrawSunkenBorder() override;
  void DoMouseEnter() override;
  void DoMouseExit() override;
  void DoEnter() override;
  void DoExit() override;
  bool BevelShown();

 private:
  TSknBevel* bevel_;
};

class TSknCustomParentPanel : public TSknCustomBevelPanel {
 public:
  explicit TSknCustomParentPanel(TComponent* AOwner);
  ~TSknCustomParentPanel() override;
  bool QuickDraw = false;
  bool FDSupport() const { return fdSupport_; }
  void SetFDSupport(bool Value);
  // The panel's rendered background, or nullptr.
  vcl::TBitmap* Buffer() const { return buffer_; }
  virtual void BuildBackground(bool Force);

  vcl::TBitmap* GetBackgroundBitmap() override;
  bool HasBackground() override;
  bool PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, TPoint Offset) override;
  TPoint MapToBackground(TPoint P) override;
  vcl::HPALETTE GetBackgroundPalette() override { return nullptr; }
  void BackgroundChanged() override;
  bool UsesParentBackground() override;

 protected:
  using TSknCustomControl::Changed;
  void Changed(TObject* Sender) override;
  void ImageListChanged(TObject* Sender) override;
  bool ShowDesignFrame() override;
  void Paint() override;
  void Loaded() override;
  void WMSize(vcl::TMessage& Message) override;
  void WMMove(vcl::TMessage& Message) override;
  // The background passes through from the parent (a transparent panel).
  bool PassesBackground();
  // Makes the buffer Width x Height unless it already covers the client area (or Force).
  bool PrepareBuffer(bool Force);
  void FreeBuffer();
  vcl::TBitmap* buffer_ = nullptr;

 private:
  bool fdSupport_ = false;
};

class TSknCustomPanelFill : public TSknCustomParentPanel {
 public:
  explicit TSknCustomPanelFill(TComponent* AOwner);
  ~TSknCustomPanelFill() override;
  TSknAlignment Alignment() const { return alignment_; }
  void SetAlignment(TSknAlignment Value);
  TSknFxCaption* FontFX() const { return fontFX_; }
  void SetFontFX(TSknFxCaption* Value) { fontFX_->Assign(Value); }
  TSknFillObject* FillObject() const { return fill_; }
  void SetFillObject(TSknFillObject* Value) { fill_->Assign(Value); }
  bool TransparentBorder() const { return transparentBorder_; }
  void SetTransparentBorder(bool Value);
  void BuildBackground(bool Force) override;

 protected:
  using TSknCustomControl::Changed;
  void Changed(TObject* Sender) override;
  void ImageListChanged(TObject* Sender) override;
  bool ShowDesignFrame() override;
  void Paint() override;
  void WMSize(vcl::TMessage& Message) override;
  virtual void DrawCaption(const vcl::TRect& Rect, TSknAlignment Alignment);
  TSknFillObject* EffectiveFill();
  void FontChanged() override { Changed(fontFX_); }
  void TextChanged() override { Changed(nullptr); }
  void EnabledChanged() override { Changed(nullptr); }

 private:
  TSknAlignment alignment_ = agCenter;
  TSknFxCaption* fontFX_;
  TSknFillObject* fill_;
  bool transparentBorder_ = false;
};

// The published forms.
class TSknPanelFill : public TSknCustomPanelFill {
 public:
  using TSknCustomPanelFill::TSknCustomPanelFill;
};

class TSknBackPanel : public TSknCustomParentPanel {
 public:
  using TSknCustomParentPanel::TSknCustomParentPanel;
};

}  // namespace korvane::widgets
