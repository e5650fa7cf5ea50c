/*
 * Holds equally sized bitmaps cut from wider strips. Add and AddMasked share AddCells, which
 * differs between them only in marking a transparent colour on each new bitmap; Draw and GetBitmap
 * then work by index. Changes to the list or the picture size end in Changed, which fires OnChange
 * if it is set.
 */
#include "platform/vcl/imglist.h"

#include <algorithm>
#include <string>

#include "platform/vcl/sysutils.h"

namespace korvane::vcl {

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  // Setting the size already in force keeps the pictures and fires no event.
  if (AWidth == width_ && AHeight == height_) return;
  width_ = AWidth;
  height_ = AHeight;
  images_.clear();
  Changed();
}

int TCustomImageList::Add(TBitmap* Image) { return AddCells(Image, false, clNone); }

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  return AddCells(Image, true, MaskColor);
}

int TCustomImageList::AddCells(TBitmap* Image, bool masked, TColor maskColor) {
  if (!Image || width_ <= 0 || height_ <= 0) return -1;
  // Whole pictures only: at width 16 a 50-pixel strip gives 3 and its last 2 columns are dropped,
  // while a 15-pixel one gives 0 and is refused.
  const int cells = Image->Width() / width_;
  if (cells == 0) return -1;
  const int first = Count();
  for (int i = 0; i < cells; ++i) {
    auto cell = std::make_unique<TBitmap>(width_, height_, pf24bit);
    cell->Canvas()->Brush()->SetColor(clBlack);
    cell->Canvas()->FillRect(Rect(0, 0, width_, height_));
    // A lower strip is copied at its own height, without stretching: for 10 rows in a 16-high
    // picture, rows 10 to 15 keep the black fill. A taller strip loses its lower rows.
    const int h = std::min(height_, Image->Height());
    cell->Canvas()->CopyRect(Rect(0, 0, width_, h), Image->Canvas(),
                             Rect(i * width_, 0, (i + 1) * width_, h));
    if (masked) {
      cell->SetTransparentColor(maskColor);
      cell->SetTransparent(true);
    }
    images_.push_back(std::move(cell));
  }
  Changed();
  return first;
}

void TCustomImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    throw EListError("Image index out of bounds (" + std::to_string(Index) + ")");
  images_.erase(images_.begin() + Index);
  Changed();
}

void TCustomImageList::Clear() {
  if (images_.empty()) return;
  images_.clear();
  Changed();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  Canvas->Draw(X, Y, images_[std::size_t(Index)].get());
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return;
  Image->Assign(*images_[std::size_t(Index)]);
  // The copy is handed out opaque, so pixels of the mask colour show as that colour in it.
  Image->SetTransparent(false);
}

void TCustomImageList::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace korvane::vcl
