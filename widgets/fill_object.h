// Fill objects (units SknShapeFill and SknFillObject): how a control's background is filled —
// not at all, with a brush, a bitmap brush, a bitmap placed, centred, stretched or tiled, a
// picture the owner took from a bitmap list, or a gradient. TSknShapeFill holds the description;
// TSknFillObject adds the brush, the placement of an unscaled bitmap and the options, and paints.
#pragma once

#include <string>

#include "platform/vcl/graphics.h"
#include "widgets/gradient.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

enum TSknFillOption : unsigned { foFillInner = 1u << 0, foQuickDraw = 1u << 1, foGrUseBitmap = 1u << 2 };
using TSknFillOptions = unsigned;  // bits of TSknFillOption

class TSknShapeFill : public TSknObject {
 public:
  TSknShapeFill();
  ~TSknShapeFill() override;

  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* Value) { bitmap_->Assign(Value); }
  TSknGradient* Gradient() const { return gradient_; }
  void SetGradient(TSknGradient* Value) { gradient_->Assign(Value); }
  TSknFillStyle Style() const { return style_; }
  void SetStyle(TSknFillStyle Value);
  TSknTileMode TileMode() const { return tileMode_; }
  void SetTileMode(TSknTileMode Value);
  // The picture the owner took from its bitmap list for sfBitmapList; no notification.
  TBitmap* ListBitmap() const { return listBitmap_; }
  void SetListBitmap(TBitmap* Value) { listBitmap_->Assign(Value); }

  bool IsEmpty() const;
  // False when the fill covers the whole area by itself (brushes, tiled pictures).
  bool NeedsBackground() const;
  vcl::HPALETTE GetPalette() const;
  void Assign(TPersistent* Source) override;
  // "{Disabled}", "{BitmapBrush}", "{Brush}", "{Bitmap}", "{BitmapList}" or "{Gradient}".
  std::string GetDisplayText() override;
  // "Bitmap": the picture as a BMP, written when it is not empty.
  void DefineProperties(vcl::TFiler* Filer) override;

 protected:
  // Used by descendants that set their own default style without a notification.
  void StoreStyle(TSknFillStyle Value) { style_ = Value; }

 private:
  TBitmap* bitmap_;
  TSknGradient* gradient_;
  TSknFillStyle style_ = sfBrush;
  TSknTileMode tileMode_ = tmTile;
  TBitmap* listBitmap_;
};

class TSknFillObject : public TSknShapeFill {
 public:
  TSknFillObject();
  ~TSknFillObject() override;

  TSknAlignment Alignment() const { return alignment_; }
  // Offsets and alignment notify only where they count: sfBitmap or sfBitmapList with tmNone.
  void SetAlignment(TSknAlignment Value);
  int OffsetX() const { return offset_[0]; }
  int OffsetY() const { return offset_[1]; }
  void SetOffset(int Index, int Value);
  void SetOffsetX(int Value) { SetOffset(0, Value); }
  void SetOffsetY(int Value) { SetOffset(1, Value); }
  vcl::TBrush* Brush() const { return brush_; }
  void SetBrush(vcl::TBrush* Value) { if (Value) brush_->Assign(*Value); }
  TSknFillOptions Options() const { return options_; }
  void SetOptions(TSknFillOptions Value);

  // Copies everything but Alignment and the offsets.
  void Assign(TPersistent* Source) override;
  // Paints the fill into Rect; BackColor fills around and under pictures (foFillInner) and the
  // gaps of hatched brushes. True when the style painted something.
  bool Fill(TCanvas* Canvas, const TRect& Rect, TColor BackColor);

 private:
  void FillBackground(TCanvas* Canvas, const TRect& Rect, TColor BackColor);
  TSknAlignment alignment_ = agTopLeft;
  int offset_[2] = {0, 0};
  vcl::TBrush* brush_;
  TSknFillOptions options_ = foFillInner | foGrUseBitmap;
};

// Registers TSknShapeFill and TSknFillObject with their stored properties (the brush is stored
// by the platform's own TBrush table).
void SknRegisterFillClasses();

}  // namespace korvane::widgets
