// Button glyphs and the glyph cache.
#include "widgets/glyph.h"

#include <cmath>
#include <memory>

namespace korvane::widgets {

// Glyphs are not counted: any glyph's destructor frees the cache once it holds no list, even while
// other glyphs without images live on. The pointer can therefore be null at any use, and
// GetStateImage creates the cache again when it needs one.
TSknGlyphCache* GlyphCache = nullptr;

// ---- TSknGlyphList

TSknGlyphList::TSknGlyphList(int AWidth, int AHeight) : TSknImageListItem(nullptr) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

// Marks the slot as taken but leaves used_ alone; AddGlyph does the counting. With slots used,
// free, used it returns 1; with all three used and a new cell 3 from AllocCell, slots_ grows to
// four entries.
int TSknGlyphList::AllocateSlot() {
  int index = -1;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      index = int(i);
      break;
    }
  if (index < 0) {
    index = AllocCell();
    if (int(slots_.size()) <= index) slots_.resize(std::size_t(index) + 1, false);
  }
  slots_[std::size_t(index)] = true;
  return index;
}

int TSknGlyphList::AddGlyph(TBitmap* Bitmap, TColor TransparentColor) {
  const int index = AllocateSlot();
  ReplaceMasked(index, Bitmap, TransparentColor);
  ++used_;
  return index;
}

void TSknGlyphList::ReleaseSlot(int Index) {
  // Ignoring a free or out-of-range index keeps a second release from lowering used_ twice, which
  // would let ReturnList delete a list still in use.
  if (!SlotUsed(Index)) return;
  --used_;
  slots_[std::size_t(Index)] = false;
}

bool TSknGlyphList::SlotUsed(int Index) const {
  return Index >= 0 && Index < int(slots_.size()) && slots_[std::size_t(Index)];
}

// ---- TSknGlyphCache

TSknGlyphCache::~TSknGlyphCache() {
  for (TSknGlyphList* l : lists_) delete l;
}

// Both dimensions must match exactly. The cache keeps ownership, so callers give the list back
// through ReturnList and do not delete it.
TSknGlyphList* TSknGlyphCache::GetList(int AWidth, int AHeight) {
  for (TSknGlyphList* l : lists_)
    if (l->Width() == AWidth && l->Height() == AHeight) return l;
  auto* l = new TSknGlyphList(AWidth, AHeight);
  l->SetMasked(true);
  lists_.push_back(l);
  return l;
}

void TSknGlyphCache::ReturnList(TSknGlyphList* List) {
  // Other glyphs of the same cell size may still hold slots here, so the list goes only when the
  // count reaches zero.
  if (!List || List->UsedCount() != 0) return;
  for (auto it = lists_.begin(); it != lists_.end(); ++it)
    if (*it == List) {
      lists_.erase(it);
      delete List;
      return;
    }
}

// ---- TSknGlyph

TSknGlyph::TSknGlyph() : glyph_(new TBitmap()) {
  // -1 marks a state image that has not been built yet.
  indexes_.fill(-1);
  glyph_->OnChange = [this](vcl::TObject*) { GlyphChanged(); };
  if (!GlyphCache) GlyphCache = new TSknGlyphCache();
}

TSknGlyph::~TSknGlyph() {
  // The handler captures this, so it is detached before the bitmap goes.
  glyph_->OnChange = nullptr;
  delete glyph_;
  // Must come before the test below, because returning the list is what can leave the cache empty.
  ReleaseImages();
  if (GlyphCache && GlyphCache->IsEmpty()) {
    delete GlyphCache;
    GlyphCache = nullptr;
  }
}

void TSknGlyph::SetGlyph(TBitmap* Value) {
  ReleaseImages();
  if (Value)
    glyph_->Assign(*Value);
  else
    glyph_->SetSize(0, 0);
  // Also keeps the modulo below from dividing by a zero height.
  if (!Value || Value->Height() == 0) return;
  transparentColor_ = glyph_->TransparentColor();
  const int w = glyph_->Width(), h = glyph_->Height();
  // A 64x16 strip gives 4 pictures, 96x16 gives 6 and so falls back to 1, and 40x16 leaves the
  // number as it was. A width of 0 gives 0, which SetNumGlyphs ignores.
  if (w % h == 0) {
    const int n = w / h;
    SetNumGlyphs(TSknNumGlyphs(n < 6 ? n : 1));
  }
}

void TSknGlyph::SetNumGlyphs(TSknNumGlyphs Value) {
  // Zero is refused because GetStateImage divides the strip's width by this number.
  if (Value == 0 || Value == numGlyphs_) return;
  ReleaseImages();
  numGlyphs_ = Value;
}

void TSknGlyph::SetStyle(vcl::Byte Value) {
  if (Value == style_) return;
  // The style decides how slot 0 is built and which slot a state without its own picture uses, so
  // the built images no longer fit.
  ReleaseImages();
  style_ = Value;
}

void TSknGlyph::ReleaseImages() {
  for (int& i : indexes_) {
    if (i == -1) continue;
    if (list_) list_->ReleaseSlot(i);
    i = -1;
  }
  if (GlyphCache) GlyphCache->ReturnList(list_);
  // ReturnList may just have deleted the list, so the pointer must not be kept.
  list_ = nullptr;
}

void TSknGlyph::GlyphChanged() {
  transparentColor_ = glyph_->TransparentColor();
  // The built images were cut from the old picture. They go before OnChange runs, so a handler
  // that draws at once gets new ones.
  ReleaseImages();
  if (OnChange) OnChange(this);
}

int TSknGlyph::GetStateImage(vcl::Byte State) {
  int slot;
  // A strip with a latched picture shows a latched button that is disabled as that picture
  // greyed (its own slot of the list), so the button still tells its state while unavailable.
  const bool greyedLatched = State == 7 && numGlyphs_ >= 4 && style_ != 1;
  // Maps the state to an index slot. With 4 plain pictures, state 3 uses slot 3, state 4 falls
  // back to slot 0, and state 7 takes slot 5, which no other state reaches with up to five
  // pictures. With one picture in style 1, state 6 uses slot 4 and states 2 to 5 share slot 2.
  if (greyedLatched)
    slot = 5;
  else if (State == 1 || State == 7)
    slot = 1;
  else if (State >= numGlyphs_)
    slot = style_ == 1 ? (State == 6 ? 4 : 2) : 0;
  else
    slot = State;
  if (indexes_[std::size_t(slot)] != -1) return indexes_[std::size_t(slot)];
  if (glyph_->Width() == 0 || glyph_->Height() == 0) return -1;

  const int w = glyph_->Width() / numGlyphs_, h = glyph_->Height();
  // A strip narrower than its number of pictures, such as 3 pixels for 4, has no cell to cut.
  if (w == 0) return -1;
  if (!list_) {
    if (!GlyphCache) GlyphCache = new TSknGlyphCache();
    list_ = GlyphCache->GetList(w, h);
  }
  // Unique pointers free the work bitmaps also when building an image raises.
  auto cell = std::make_unique<TBitmap>(w, h);
  cell->Canvas()->SetCopyMode(vcl::cmSrcCopy);
  const TRect whole(0, 0, w, h);
  int index;
  if (greyedLatched) {
    // The latched picture is the fourth one: with 16-pixel cells it spans x from 48 to 64.
    cell->Canvas()->CopyRect(whole, glyph_->Canvas(), TRect(3 * w, 0, 4 * w, h));
    SknGreyBitmap(cell.get(), transparentColor_);
    index = list_->AddGlyph(cell.get(), transparentColor_);
  } else if (slot < numGlyphs_ && !(slot == 0 && style_ == 1)) {
    // The strip has its own picture for this slot; slot 2 with 16-pixel cells is cut from x 32 to
    // 48.
    cell->Canvas()->CopyRect(whole, glyph_->Canvas(), TRect(slot * w, 0, (slot + 1) * w, h));
    index = list_->AddGlyph(cell.get(), transparentColor_);
  } else {
    // No picture of its own, so the first one is the source: slot 0 gets here only in style 1 and
    // becomes the relief, slot 1 becomes the disabled look, and higher slots keep the picture
    // unchanged.
    cell->Canvas()->CopyRect(whole, glyph_->Canvas(), whole);
    if (slot == 0) {
      auto relief = std::make_unique<TBitmap>();
      SknCreateReliefBitmap(relief.get(), cell.get());
      index = list_->AddGlyph(relief.get(), transparentColor_);
    } else if (slot == 1) {
      auto disabled = std::make_unique<TBitmap>(w, h);
      SknCreateDisabledBitmap(disabled.get(), cell.get(), 0, 0);
      index = list_->AddGlyph(disabled.get(), transparentColor_);
    } else {
      index = list_->AddGlyph(cell.get(), transparentColor_);
    }
  }
  indexes_[std::size_t(slot)] = index;
  return index;
}

void TSknGlyph::Draw(TCanvas* Canvas, const std::string& Text, vcl::UINT DrawTextFlags,
                     bool WordWrap, Word Flags, TSknGlyphTextLayout* Layout, vcl::Byte State,
                     const TRect& Rect, TSkn3DCaption* Caption) {
  // Has to run before list_ is tested, since it may be what creates the list.
  const int index = GetStateImage(State);
  TRect glyphRect;
  if (index < 0 || !list_) {
    SknDrawTextAndGlyph(Canvas, Text, Caption, Rect, nullptr, glyphRect, nullptr,
                        transparentColor_, Layout, WordWrap, true, true, Flags, DrawTextFlags);
    return;
  }
  list_->GetCellRect(index, glyphRect);
  SknDrawTextAndGlyph(Canvas, Text, Caption, Rect, list_->ImageStrip()->Canvas(), glyphRect,
                      list_->MaskStrip()->Canvas(), list_->GetTransparentColor(index), Layout,
                      WordWrap, true, true, Flags, DrawTextFlags);
}

// ---- Free routines

void SknCreateReliefBitmap(TBitmap* Dest, TBitmap* Source) {
  if (!Dest || !Source) return;
  Dest->Assign(*Source);
  const int w = Source->Width(), h = Source->Height();
  if (w == 0 || h == 0) return;
  TCanvas* src = Source->Canvas();
  const TColor background = vcl::ColorToRGB(src->Pixels(0, 0));
  auto sum = [](TColor c) { return int(vcl::GetRValue(c)) + vcl::GetGValue(c) + vcl::GetBValue(c); };
  long long total = 0, count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = src->Pixels(x, y);
      if (c == background) continue;
      total += sum(c);
      ++count;
    }
  // Rounded half to even, as the classic Round is.
  const int offset = count ? int(std::nearbyint(double(total) / double(count) - 200.0)) : 0;
  const TColor highlight = vcl::ColorToRGB(vcl::clBtnHighlight);
  const TColor shadow = vcl::ColorToRGB(vcl::clBtnShadow);
  TCanvas* dst = Dest->Canvas();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = src->Pixels(x, y);
      if (c == background) continue;
      // The offset shifts the thresholds with the picture's brightness. An average sum of 300
      // gives offset 100: white above 650, highlight above 350, shadow above 150, black below.
      const int s = sum(c);
      dst->SetPixels(x, y, s > offset + 550   ? vcl::clWhite
                           : s > offset + 250 ? highlight
                           : s > offset + 50  ? shadow
                                              : vcl::clBlack);
    }
}

void SknGreyBitmap(TBitmap* Picture, TColor Transparent) {
  if (!Picture) return;
  TCanvas* c = Picture->Canvas();
  const TColor key = vcl::ColorToRGB(Transparent);
  // Three fifths of the way to a light grey: the picture's shapes stay, its contrast goes.
  const auto fade = [](int v) { return (2 * v + 3 * 200 + 2) / 5; };
  for (int y = 0; y < Picture->Height(); ++y)
    for (int x = 0; x < Picture->Width(); ++x) {
      const TColor p = vcl::ColorToRGB(c->Pixels(x, y));
      if (p == key) continue;
      // The added 2 rounds the division by 5 to the nearest value, so a channel of 0 becomes 120
      // and 255 becomes 222.
      TColor g = vcl::RGB(fade(vcl::GetRValue(p)), fade(vcl::GetGValue(p)), fade(vcl::GetBValue(p)));
      // A faded pixel that hits the key would turn transparent. With key (200, 200, 200), a pixel
      // (201, 201, 201) fades to exactly that and is stored as (200, 200, 201).
      if (g == key) g = vcl::RGB(vcl::GetRValue(g), vcl::GetGValue(g), vcl::GetBValue(g) ^ 1);
      c->SetPixels(x, y, g);
    }
}

void SknCreateDisabledBitmap(TBitmap* Dest, TBitmap* Source, int X, int Y) {
  if (!Dest || !Source) return;
  const int w = Source->Width(), h = Source->Height();
  TBitmap mono;
  mono.Assign(*Source);
  // Set before the conversion: black is then the background colour, and the black pixels become
  // the white bits that the copies below stamp.
  mono.Canvas()->Brush()->SetColor(vcl::clBlack);
  mono.SetMonochrome(true);
  Dest->SetSize(w, h);
  TCanvas* c = Dest->Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(Source->TransparentColor());
  c->FillRect(TRect(0, 0, w, h));
  c->SetBkColorValue(vcl::clWhite);
  c->SetTextColorValue(vcl::clBlack);
  const vcl::TCopyMode old = c->CopyMode();
  // This operation computes D ^ (S & (P ^ D)): the brush colour lands where the mask is white, and
  // Dest stays where it is black.
  c->SetCopyMode(vcl::ROP_DSPDxax);
  c->Brush()->SetColor(vcl::clBtnHighlight);
  // The highlight goes first so that the shadow covers it where they overlap; only the lower right
  // edge stays visible.
  c->CopyRect(TRect(X + 1, Y + 1, X + 1 + w, Y + 1 + h), mono.Canvas(), TRect(0, 0, w, h));
  c->Brush()->SetColor(vcl::clBtnShadow);
  c->CopyRect(TRect(X, Y, X + w, Y + h), mono.Canvas(), TRect(0, 0, w, h));
  // Later copies onto Dest's canvas would otherwise still go through the mask operation.
  c->SetCopyMode(old);
}

}  // namespace korvane::widgets
