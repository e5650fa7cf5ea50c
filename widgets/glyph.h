// Button glyphs (unit SknGlyph): one bitmap of up to five equally wide pictures, turned into the
// masked image each paint state needs (missing ones built on demand: an embossed disabled look,
// a grey relief for hot-tracking buttons). All glyphs of one cell size share one image list,
// kept in a process-wide cache, so a row of equal buttons holds one set of images.
#pragma once

#include <array>
#include <vector>

#include "widgets/image_list.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

// Paint states of the buttons: 0 up, 1 disabled, 2 hot, 3 latched, 4 held down, 6 menu open,
// 7 disabled while latched; 5 and 8 pass through.
using TSknNumGlyphs = vcl::Byte;  // 1..5

// An image list shared by every glyph of one cell size; slots are handed out and taken back.
class TSknGlyphList : public TSknImageListItem {
 public:
  TSknGlyphList(int AWidth, int AHeight);

  int UsedCount() const { return used_; }
  // The first free slot; a new empty image when every allocated one is in use.
  int AllocateSlot();
  int AddGlyph(TBitmap* Bitmap, TColor TransparentColor);
  // The image stays allocated for reuse.
  void ReleaseSlot(int Index);
  bool SlotUsed(int Index) const;

 private:
  int used_ = 0;
  std::vector<bool> slots_;
};

class TSknGlyphCache : public vcl::TObject {
 public:
  ~TSknGlyphCache() override;
  // The first list of that cell size, else a new masked one.
  TSknGlyphList* GetList(int AWidth, int AHeight);
  // Frees the list when no slot of it is used any more.
  void ReturnList(TSknGlyphList* List);
  bool IsEmpty() const { return lists_.empty(); }
  int Count() const { return int(lists_.size()); }

 private:
  std::vector<TSknGlyphList*> lists_;
};

// The cache: created by the first glyph, freed when the last one goes while it holds no list.
extern TSknGlyphCache* GlyphCache;

class TSknGlyph : public vcl::TObject {
 public:
  TSknGlyph();
  ~TSknGlyph() override;

  TBitmap* Glyph() const { return glyph_; }
  // Nothing more for nullptr or a bitmap without height; a width that is a whole multiple of the
  // height sets the number of pictures (below 6, else 1); any other width keeps it.
  void SetGlyph(TBitmap* Value);
  TSknNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TSknNumGlyphs Value);
  // 0 plain, 1 the relief look for hot-tracking buttons.
  vcl::Byte Style() const { return style_; }
  void SetStyle(vcl::Byte Value);
  TColor TransparentColor() const { return transparentColor_; }
  TSknGlyphList* GlyphList() const { return list_; }
  vcl::TNotifyEvent OnChange;

  void ReleaseImages();
  // The list image of a paint state, built when missing; -1 for an empty glyph bitmap.
  int GetStateImage(vcl::Byte State);
  // The state's image with the caption by Layout; only the caption for an empty glyph.
  void Draw(TCanvas* Canvas, const std::string& Text, vcl::UINT DrawTextFlags, bool WordWrap,
            Word Flags, TSknGlyphTextLayout* Layout, vcl::Byte State, const TRect& Rect,
            TSkn3DCaption* Caption);

 private:
  void GlyphChanged();

  TBitmap* glyph_;
  std::array<int, 9> indexes_;
  TSknGlyphList* list_ = nullptr;
  TSknNumGlyphs numGlyphs_ = 1;
  vcl::Byte style_ = 0;
  TColor transparentColor_ = vcl::clNone;
};

// Dest becomes Source in a grey relief: white, highlight, shadow or black by each pixel's colour
// sum against the average of the picture; pixels of the background (Source's pixel (0, 0)) stay.
void SknCreateReliefBitmap(TBitmap* Dest, TBitmap* Source);
// The embossed disabled look of Source into Dest (Source's size): the black parts of the picture
// in the shadow colour over a highlight copy one pixel lower right, on Source's transparent
// colour.
void SknCreateDisabledBitmap(TBitmap* Dest, TBitmap* Source, int X, int Y);
// Fades every pixel but the transparent colour three fifths of the way to a light grey: the
// look of a latched picture on a button that cannot be used.
void SknGreyBitmap(TBitmap* Picture, TColor Transparent);

}  // namespace korvane::widgets
