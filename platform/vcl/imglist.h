// Image lists: pictures of one size, added from strips and drawn by index.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"

namespace korvane::vcl {

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner);  // 16 x 16 pictures
  ~TCustomImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new picture size empties the list.
  void SetSize(int AWidth, int AHeight);
  int Count() const { return int(images_.size()); }

  // Cuts Image into pictures of Width from the left (a narrower rest is left out; a strip lower
  // than Height is filled with black below) and adds them; answers the index of the first, -1
  // when none fits. AddMasked draws the pixels of MaskColor transparently.
  int Add(TBitmap* Image);
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);  // EListError outside the list
  void Clear();

  // Draws picture Index with its top-left corner at (X, Y); nothing for an index outside.
  void Draw(TCanvas* Canvas, int X, int Y, int Index);
  // Image becomes a copy of picture Index (Width x Height); nothing for an index outside.
  void GetBitmap(int Index, TBitmap* Image);

  TNotifyEvent OnChange;

 private:
  int AddCells(TBitmap* Image, bool masked, TColor maskColor);
  void Changed();
  int width_ = 16, height_ = 16;
  std::vector<std::unique_ptr<TBitmap>> images_;
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace korvane::vcl
