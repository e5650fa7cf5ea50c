// Non-visual component bases: TSknContainerComponent (a component with an image-list link) and
// the form fill (TSknCustomFormFill, TSknFormFill), which hooks its form's messages, paints the
// form's client area from a fill object or an owner-draw event, and offers the picture to the
// library's transparent controls standing directly on the form.
#pragma once

#include <functional>
#include <memory>

#include "widgets/background.h"
#include "widgets/controller.h"
#include "widgets/fill_object.h"
#include "widgets/image_list.h"
#include "widgets/wndproc_component.h"

namespace korvane::widgets {

enum TSknPaintMode : std::uint8_t { pcNone, pcControl, pcOwnerDraw };
using TSknPaintEvent =
    std::function<void(vcl::TObject* Sender, vcl::TCanvas* aCanvas, const vcl::TRect& Dest)>;

class TSknContainerComponent : public TSknCustomComponent {
 public:
  explicit TSknContainerComponent(TComponent* AOwner);
  ~TSknContainerComponent() override;
  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int Value);

 protected:
  virtual void ImageListChanged(TObject*) {}
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  TSknCustomImageList* imageList_ = nullptr;
  int imageIndex_ = 0, listIndex_ = 0;
  TSknChangeLink* link_;
};

class TSknCustomFormFill : public TSknWndProcComponent, public ISknBackground {
 public:
  explicit TSknCustomFormFill(TComponent* AOwner);
  ~TSknCustomFormFill() override;

  TSknCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(TSknCustomImageList* Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int Value);
  bool ImageMissing();
  bool DefaultFill = true;
  TSknPaintMode PaintMode() const { return paintMode_; }
  void SetPaintMode(TSknPaintMode Value);
  TSknPaintEvent OnPaint;
  bool UseCache() const { return useCache_; }
  bool NeedsRebuild() const { return needsRebuild_; }
  bool EraseOnResize() const { return eraseOnResize_; }
  vcl::TBitmap* Cache() const { return cache_.get(); }
  // How many times the cached picture was filled (kept across erases of an unchanged size).
  int CacheFills() const { return cacheFills_; }

  // ISknBackground
  vcl::TBitmap* GetBackgroundBitmap() override { return cache_.get(); }
  bool HasBackground() override { return cache_ != nullptr; }
  bool PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect, TPoint Offset) override;
  bool IsTransparent() override { return false; }
  TPoint MapToBackground(TPoint P) override { return P; }
  vcl::HPALETTE GetBackgroundPalette() override { return nullptr; }
  void BackgroundChanged() override;
  TControl* GetBackgroundChild(int Index) override;
  int GetBackgroundChildCount() override;

  void WndProc(TMessage& Message) override;
  void StartHook() override;
  void StopHook() override;

 protected:
  virtual void ImageListChanged(TObject* Sender);
  virtual bool DoPaint(vcl::HDC DC);
  virtual void Changed();
  void InvalidateForm();
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void DefineProperties(vcl::TFiler* Filer) override;
  vcl::TWinControl* Form() const;
  bool useCache_ = false, needsRebuild_ = false, eraseOnResize_ = false;
  std::unique_ptr<vcl::TBitmap> cache_;
  int cacheFills_ = 0;

 private:
  TSknCustomImageList* imageList_ = nullptr;
  int imageIndex_ = 0, listIndex_ = 0;
  TSknChangeLink* link_;
  TSknPaintMode paintMode_ = pcControl;
};

class TSknFormFill : public TSknCustomFormFill {
 public:
  // In design mode, an owner that is not a form or already holds a form fill raises
  // SknEOneInstError.
  explicit TSknFormFill(TComponent* AOwner);
  ~TSknFormFill() override;
  TSknFillObject* FillObject() const { return fillObject_; }
  void SetFillObject(TSknFillObject* Value) { fillObject_->Assign(Value); }

 protected:
  void ImageListChanged(TObject* Sender) override;
  bool DoPaint(vcl::HDC DC) override;
  void Changed() override;
  void Loaded() override;

 private:
  void ComputeEraseOnResize();
  TSknFillObject* fillObject_;
};

}  // namespace korvane::widgets
