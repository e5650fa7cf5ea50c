// Image lists (units SknCustomImageList, SknImageList): a container of picture lists. A control
// names the list plus ListIndex (the item) and ImageIndex (the picture in it). TSknImageList's
// items are strips of equally sized cells with an optional monochrome mask strip.
//
// Item record after the list-item header: Int32 Height, Int32 Width, Int32 AllocBy, byte Masked,
// Int32 Count, then when Count > 0 the image strip (bitmap blob at the pixel format's colours)
// and, when masked, the mask strip (2 colours).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vcl/graphics.h"
#include "widgets/bitmap_draw.h"
#include "widgets/container.h"

namespace korvane::widgets {

using vcl::TPoint;

// Widest strip of cells.
constexpr int SknMaxStripWidth = 32768;

// Registers the image-list classes for stored forms (once; the constructors call it).
void SknRegisterImageListClasses();

class TSknCustomImageList : public TSknCustomContainer {
 public:
  explicit TSknCustomImageList(TComponent* AOwner) : TSknCustomContainer(AOwner) {}

  TSknSavePixelFormat DefaultPixelFormat() const { return defaultPixelFormat_; }
  void SetDefaultPixelFormat(TSknSavePixelFormat Value) { defaultPixelFormat_ = Value; }

  // The queries answer the documented defaults for a ListIndex at or past Count; a negative
  // ListIndex, or a picture index outside the item, raises EListError.
  virtual TCanvas* GetCanvas(int ListIndex) = 0;
  virtual void GetImageRect(int ListIndex, int ImageIndex, TRect& Rect) = 0;
  // Which 0: width, 1: height of a picture.
  virtual int GetDimension(int ListIndex, int Which) = 0;
  virtual int GetImageCount(int ListIndex) = 0;
  virtual bool IsValidImage(int ListIndex, int ImageIndex) = 0;
  virtual void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) = 0;
  virtual bool GetMasked(int ListIndex) = 0;
  virtual vcl::HPALETTE GetPalette(int ListIndex) = 0;
  virtual TColor GetTransparentColor(int ListIndex, int ImageIndex) = 0;
  virtual TColor GetPixel(TPoint Point, int ListIndex, int ImageIndex) = 0;
  virtual void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) = 0;
  virtual void DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int ListIndex,
                         int ImageIndex, TRect& OutRect) = 0;
  virtual void DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags,
                           TColor TransparentColor, int Offset, int ListIndex,
                           int ImageIndex) = 0;

  void Assign(TPersistent* Source) override;

 protected:
  // EListError for a negative index; false at or past Count.
  bool ListIndexInRange(int ListIndex);

 private:
  TSknSavePixelFormat defaultPixelFormat_ = spfDefault;
};

class TSknImageListItem : public TSknListItem {
 public:
  explicit TSknImageListItem(TComponent* AOwner);
  // Without owner; EInvalidGraphicOperation "Ungültige Bildgröße" for a size below 1.
  static TSknImageListItem* CreateSize(int AWidth, int AHeight);
  ~TSknImageListItem() override;

  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int Value) { allocBy_ = Value < 1 ? 1 : Value; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Equal values and values below 1 are ignored; a new cell size discards the pictures.
  void SetWidth(int Value) { SetSize(0, Value); }
  void SetHeight(int Value) { SetSize(1, Value); }
  bool Masked() const { return masked_; }
  void SetMasked(bool Value);
  TSknSavePixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TSknSavePixelFormat Value) { pixelFormat_ = Value; }
  TColor BackgroundColor() const { return bkColor_; }
  void SetBackgroundColor(TColor Value) { bkColor_ = Value; }
  TColor BlendColor() const { return blendColor_; }
  void SetBlendColor(TColor Value) { blendColor_ = Value; }
  // 0: 75 % pattern, 1: 50 % checkerboard, 2: plain (through the background colour unless
  // clNone), 3: masked directly; others draw nothing.
  vcl::Byte DrawingStyle() const { return drawingStyle_; }
  void SetDrawingStyle(vcl::Byte Value) { drawingStyle_ = Value; }
  // 0: draw the image, 1: draw the mask.
  vcl::Byte ImageType() const { return imageType_; }
  void SetImageType(vcl::Byte Value) { imageType_ = Value; }
  int UsedWidth() const { return usedWidth_; }
  TBitmap* ImageStrip() { return image_; }
  TBitmap* MaskStrip() { return mask_; }
  bool CellHasMask(int Index);

  void ClearImages();
  // Appends an empty cell, growing the strips by AllocBy cells when needed; a strip that would
  // pass SknMaxStripWidth raises "Zu viele Bilder" and leaves the item unchanged.
  int AllocCell();
  // -1 when Image (or a given Mask of a masked item) is missing; "Ungültige Bildgröße" for a
  // bitmap whose height is not Height or whose width is not a multiple of Width.
  int Add(TBitmap* Image, TBitmap* Mask);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(int Index, TBitmap* Bitmap, TColor TransparentColor);
  void AddImagesFrom(TSknImageListItem* Source);
  // Cell queries raise EListError for an index outside the cells.
  void GetCellRect(int Index, TRect& Rect);
  void CopyCell(int Index, TBitmap* Bitmap);
  TColor GetTransparentColor(int Index);
  TColor GetPixel(TPoint Point, int Index);
  int ImageCount() const { return int(cells_.size()); }
  bool IsEmpty() override { return cells_.empty(); }
  void Clear() override { ClearImages(); }
  void Draw(TCanvas* Canvas, int X, int Y, int Index);
  void DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int Index, TRect& OutRect);
  void DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags, TColor TransparentColor,
                   int Offset, int Index);

  void Assign(TPersistent* Source) override;
  Byte GetFlags() override;
  // A broken record raises and leaves the item as it was.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // The older layout of the read-only property "Bitmap": Int32 Count, the image strip and,
  // when masked, the mask strip, in the item's compressed setting.
  void ReadLegacyBitmap(TStream& Stream);
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  struct Cell {
    std::int16_t X = 0;
    bool HasMask = false;
  };
  void SetSize(int Which, int Value);
  bool SizeCheck(TBitmap* Bitmap);
  void CheckIndex(int Index);
  // The strips and cells of Count pictures read from the two blobs (either layout).
  void AdoptStrips(int Count, TBitmap& Image, TBitmap* Mask);
  void DrawMasked(TCanvas* Canvas, int X, int Y, int Index);

  int allocBy_ = 4;
  int height_ = 16;
  int usedWidth_ = 0;
  int width_ = 16;
  TSknSavePixelFormat pixelFormat_ = spfDefault;
  TColor bkColor_ = vcl::clNone;
  TColor blendColor_ = vcl::clNone;
  vcl::Byte drawingStyle_ = 2;
  TBitmap* image_;
  TBitmap* mask_;
  std::vector<Cell> cells_;
  vcl::Byte imageType_ = 0;
  bool masked_ = false;
};

class TSknImageList : public TSknCustomImageList {
 public:
  explicit TSknImageList(TComponent* AOwner);
  TSknImageListItem* Items(int Index) override;
  void Assign(TPersistent* Source) override;

  TCanvas* GetCanvas(int ListIndex) override;
  void GetImageRect(int ListIndex, int ImageIndex, TRect& Rect) override;
  int GetDimension(int ListIndex, int Which) override;
  int GetImageCount(int ListIndex) override;
  bool IsValidImage(int ListIndex, int ImageIndex) override;
  void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) override;
  bool GetMasked(int ListIndex) override;
  vcl::HPALETTE GetPalette(int ListIndex) override;
  TColor GetTransparentColor(int ListIndex, int ImageIndex) override;
  TColor GetPixel(TPoint Point, int ListIndex, int ImageIndex) override;
  void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) override;
  void DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int ListIndex, int ImageIndex,
                 TRect& OutRect) override;
  void DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags, TColor TransparentColor,
                   int Offset, int ListIndex, int ImageIndex) override;
};

}  // namespace korvane::widgets
