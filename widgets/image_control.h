// Image controls (units SknBaseImage and SknNImage): a windowless control that shows a bitmap
// inside an optional bevel, placed by a style, optionally transparent by a colour, with the
// BackFX effects applied to the drawn copy. An image can show another image's bitmap (Control),
// so one stored picture serves several controls.
#pragma once

#include "widgets/control_bases.h"

namespace korvane::widgets {

// The SknDrawBitmap flags of a style; bit 0 (clipping) is inverted when the control has no
// bevel. sbKeepWidth carries the keep-height bit and sbKeepHeight the keep-width bit.
Word SknImageStyleFlags(TSknBitmapStyle Style, bool HasBevel);

// Transparency settings of an image.
class TSknTransparent : public TSknObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TSknTransparentMode Mode() const { return mode_; }
  void SetMode(TSknTransparentMode Value);
  // Copies Color and Mode from another TSknTransparent with one notification.
  void Assign(TPersistent* Source) override;

 private:
  TColor color_ = vcl::clBtnFace;
  TSknTransparentMode mode_ = tpNone;
};

class TSknBaseImage : public TSknGraphicControl {
 public:
  explicit TSknBaseImage(TComponent* AOwner);
  // Skips selecting the picture's palette (palettes change no pixel here either way).
  bool QuickDraw() const { return quickDraw_; }
  void SetQuickDraw(bool Value);
  TSknBitmapStyle Style() const { return style_; }
  void SetStyle(TSknBitmapStyle Value);

 protected:
  // Runs before painting; true when it resized the control (the resize repaints).
  virtual bool DoAutoSize() { return false; }

 private:
  bool quickDraw_ = true;
  TSknBitmapStyle style_ = sbNone;
};

class TSknCustomNImage : public TSknBaseImage {
 public:
  explicit TSknCustomNImage(TComponent* AOwner);
  ~TSknCustomNImage() override;

  vcl::TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(vcl::TGraphic* Value);
  // Another image whose bitmap is shown instead of the own one; the image itself is ignored.
  TSknCustomNImage* Control() const { return control_; }
  void SetControl(TSknCustomNImage* Value);
  TSknTransparent* TransparentStyle() const { return transparentStyle_; }
  void SetTransparentStyle(TSknTransparent* Value) { transparentStyle_->Assign(Value); }
  // No palette for an empty picture, else the picture's (true-colour pictures have none).
  vcl::HPALETTE GetPalette();

  // The picture to show: Control's bitmap when Control is set, else the own Bitmap. It is
  // borrowed and stays its owner's. Temporary is a scratch bitmap offered by a copy paint;
  // a query may draw into it and return it instead.
  virtual vcl::TBitmap* GetPicture(vcl::TBitmap* Temporary);
  // The paint of a repeated copy of the control, for containers that draw it again elsewhere
  // (the platform itself never does): the query gets a temporary bitmap, which is freed after
  // drawing; a borrowed picture never is.
  void PaintAsCopy();

 protected:
  bool DoAutoSize() override;
  bool ShowDesignFrame() override;
  void Paint() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  bool PictureEmpty();
  void PaintPicture(vcl::TBitmap* Picture);
  vcl::TBitmap* bitmap_;
  TSknCustomNImage* control_ = nullptr;
  TSknTransparent* transparentStyle_;
};

class TSknNImage : public TSknCustomNImage {
 public:
  using TSknCustomNImage::TSknCustomNImage;
};

}  // namespace korvane::widgets
