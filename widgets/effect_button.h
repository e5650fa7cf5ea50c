// The picture button (units SknCustom3DButton, Skn3DEffectButton): its whole face comes from one
// bitmap of six equally wide cells stored in the form, an image and a mask for each of three
// looks (up, down, disabled). The mask gives the button any outline; the rest of the rectangle
// shows the parent's background. TSknClip holds and cuts the cell bitmap.
//
// Cells: 0 up image (also hot), 1 down image, 2 disabled image, 3 up mask, 4 down mask,
// 5 disabled mask. Masks are black where the button is solid and white elsewhere; images are
// black outside the button.
#pragma once

#include <memory>

#include "widgets/button_face.h"
#include "widgets/graphic_button.h"

namespace korvane::widgets {

class TSknClip : public vcl::TObject {
 public:
  ~TSknClip() override { Clear(); }

  bool OwnsBitmap() const { return ownsBitmap_; }
  vcl::Byte CellCount() const { return cellCount_; }
  TBitmap* Bitmap() const { return bitmap_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // Stored values, taken as they are.
  void SetCellWidthValue(int Value) { cellWidth_ = Value; }
  void SetCellHeightValue(int Value) { cellHeight_ = Value; }

  bool IsEmpty() const { return cellCount_ == 0 && !bitmap_; }
  vcl::HPALETTE GetPalette() const { return nullptr; }
  // 0 clears; otherwise the bitmap is made when missing and the cell width follows its width.
  void SetCellCount(vcl::Byte N);
  void Clear();
  // The bitmap, made when missing (for reading a stored one into it).
  TBitmap* NeedBitmap();
  // Another clip's cells, bitmap copied.
  void Assign(const TSknClip& Source);
  // Target becomes cell Index; nothing without a bitmap or for an index past the cells (a
  // negative one counts as 0). A failing copy is swallowed.
  void GetCell(int Index, TBitmap* Target);

 private:
  bool ownsBitmap_ = false;
  vcl::Byte cellCount_ = 0;
  TBitmap* bitmap_ = nullptr;
  int cellWidth_ = 0, cellHeight_ = 0;
};

class TSknCustom3DButton : public TSknBaseGraphicButton {
 public:
  explicit TSknCustom3DButton(TComponent* AOwner);
  ~TSknCustom3DButton() override;

  TSknButtonFace* ButtonFace() const { return buttonFace_; }
  TSknSavePixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TSknSavePixelFormat Value) { pixelFormat_ = Value; }
  TSknClip* Clip() const { return clip_; }
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool Value) { compressed_ = Value; }
  bool QuickDraw() const { return quickDraw_; }
  void SetQuickDraw(bool Value);

  // Only the up mask decides (for every state): solid where black. Outside the mask's cell
  // nothing is solid and nothing is read.
  bool PointInButton(int X, int Y) override;

 protected:
  using TSknBaseGraphicButton::Changed;
  void Changed(TObject* Sender) override;
  bool GlyphStored() override { return !ImageList(); }
  void Paint() override;
  void Loaded() override;
  // "CellCount", "CellWidth" and "CellBitmap" (a Compressed byte, then the bitmap blob), all
  // written only with cells.
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  void ReadCellBitmap(vcl::TStream& Stream);
  // The cells as they were before a stored form began to change them, put back when its cell
  // bitmap does not load.
  void SaveCells();
  void WriteCellBitmap(vcl::TStream& Stream);

  TSknButtonFace* buttonFace_;
  TSknSavePixelFormat pixelFormat_ = spfDefault;
  TSknClip* clip_;
  std::unique_ptr<TSknClip> savedCells_;
  bool compressed_ = false;
  bool quickDraw_ = true;
};

class TSkn3DEffectButton : public TSknCustom3DButton {
 public:
  explicit TSkn3DEffectButton(TComponent* AOwner);
};

}  // namespace korvane::widgets
