// The background post-processing of skinned controls (units SknAlphaObject and
// SknBitmapEffectObject): TSknAlphaObject blends a fill over a bitmap by a strength;
// TSknBitmapEffectObject (the BackFX property) flips, greys, inverts, brightens and blends a
// background, optionally keeping the result so repeated paints skip the work.
#pragma once

#include <string>

#include "widgets/controller.h"
#include "widgets/fill_object.h"
#include "widgets/image_list.h"
#include "widgets/object.h"

namespace korvane::widgets {

using TSknBrightness = short;  // -255..255

class TSknAlphaObject : public TSknObject {
 public:
  TSknAlphaObject();
  ~TSknAlphaObject() override;

  // nullptr once the list is gone (it detached our change link).
  TSknCustomImageList* ImageList() const { return link_->Sender ? imageList_ : nullptr; }
  // Follows the list through a change link; the fill's list picture is refreshed.
  void SetImageList(TSknCustomImageList* List);
  float Strength() const { return strength_; }
  void SetStrength(float Value);
  int ImageIndex() const { return index_[0]; }
  int ListIndex() const { return index_[1]; }
  // Index 0 ImageIndex, 1 ListIndex.
  void SetIndex(int Index, int Value);
  void SetImageIndex(int Value) { SetIndex(0, Value); }
  void SetListIndex(int Value) { SetIndex(1, Value); }
  bool Transparent() const { return transparent_; }
  TSknFillObject* FillObject() const { return fill_; }
  void SetFillObject(TSknFillObject* Value) { fill_->Assign(Value); }

  // The list's picture at (ListIndex, ImageIndex) into the fill's list bitmap, or an empty one.
  void UpdatePicture();
  // A fill style is set and the strength is not 1.
  bool IsActive() const;
  // Bitmap (made 24-bit) becomes fill + (Bitmap - fill) * Strength.
  void ApplyTo(TBitmap* Bitmap);
  void Assign(TPersistent* Source) override;
  // "{Disabled}" or "{Enabled (grad), strength: 0.250}".
  std::string GetDisplayText() override;
  // "Internal": the global container's default list the object uses, as its reference string.
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  TSknCustomImageList* imageList_ = nullptr;
  float strength_ = 0.6f;
  int index_[2] = {0, 0};
  bool transparent_ = false;
  TSknFillObject* fill_;
  TSknChangeLink* link_;
};

class TSknBitmapEffectObject : public TSknObject {
 public:
  TSknBitmapEffectObject();
  ~TSknBitmapEffectObject() override;

  TSknAlphaObject* AlphaBlend() const { return alpha_; }
  void SetAlphaBlend(TSknAlphaObject* Value) { alpha_->Assign(Value); }
  // Indexes: 0 FlipVertical, 1 FlipHorizontal, 2 GrayScale, 3 Invert, 4 Buffered, 5 Monochrome.
  bool Flag(int Index) const;
  void SetFlag(int Index, bool Value);
  bool FlipVertical() const { return flipV_; }
  void SetFlipVertical(bool V) { SetFlag(0, V); }
  bool FlipHorizontal() const { return flipH_; }
  void SetFlipHorizontal(bool V) { SetFlag(1, V); }
  bool GrayScale() const { return gray_; }
  void SetGrayScale(bool V) { SetFlag(2, V); }
  bool Invert() const { return invert_; }
  void SetInvert(bool V) { SetFlag(3, V); }
  bool Buffered() const { return buffered_; }
  void SetBuffered(bool V) { SetFlag(4, V); }
  bool Monochrome() const { return mono_; }
  void SetMonochrome(bool V) { SetFlag(5, V); }
  TSknBrightness Brightness() const { return brightness_; }
  void SetBrightness(TSknBrightness Value);
  // The processed result kept while Buffered; nullptr otherwise.
  TBitmap* Buffer() const { return buffer_; }
  bool BufferValid() const { return bufferValid_; }

  void ObjectChanged(TObject* Sender) override;
  void InvalidateBuffer() { bufferValid_ = false; }
  bool IsActive() const;
  // Every step in place over the whole bitmap (or the kept result while it is valid).
  void ApplyTo(TBitmap* Bitmap);
  // SourceRect of Source copied to Dest at (0, 0), then processed over DestRect.
  void ApplyToRect(TBitmap* Source, const TRect& SourceRect, const TRect& DestRect, TBitmap* Dest);
  void Assign(TPersistent* Source) override;
  // The active parts, "{alpha,FV,FH,GS,INV,B}", or "{Disabled}".
  std::string GetDisplayText() override;

 private:
  void KeepResult(TBitmap* Bitmap);
  TSknAlphaObject* alpha_;
  bool bufferValid_ = false;
  bool invert_ = false, buffered_ = false, gray_ = false, flipV_ = false, mono_ = false,
       flipH_ = false;
  TBitmap* buffer_ = nullptr;
  TSknBrightness brightness_ = 0;
};

void SknRegisterEffectClasses();

}  // namespace korvane::widgets
