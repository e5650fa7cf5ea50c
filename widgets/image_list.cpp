/*
 * Stores equally sized images side by side in one horizontal strip bitmap per item, with a
 * parallel 1-bit mask strip when the item is masked. A cell table holds the x position of each
 * image, and the used width tells how much of the strip is taken; the rest is spare room. Cells
 * come from AllocCell, or in bulk from AddImagesFrom and AdoptStrips, which keep table, used width
 * and strips in step. The list classes pick an item by list index and pass the call on.
 */
#include "widgets/image_list.h"

#include <memory>

#include "platform/vcl/filer.h"
#include "platform/vcl/sysutils.h"
#include "widgets/sknstreams.h"

namespace korvane::widgets {

using vcl::EInvalidGraphicOperation;
using vcl::EListError;
using vcl::EReadError;

namespace {

const char* const kBadSize = "Ungültige Bildgröße";
const char* const kTooMany = "Zu viele Bilder";

[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

// Registers the streaming properties once: the static's initialiser runs on the first call and
// later calls do nothing. The accessors cast without checking, so each must be registered for the
// class it casts to or a descendant.
void SknRegisterImageListClasses() {
  static const bool done = [] {
    using vcl::TPropInfo;
    auto intProp = [](const char* name, long long def, auto get, auto set) {
      TPropInfo p;
      p.Name = name;
      p.Kind = vcl::pkInteger;
      p.HasDefault = true;
      p.Default = def;
      p.GetOrd = get;
      p.SetOrd = set;
      return p;
    };
    auto item = [](TObject* o) { return static_cast<TSknImageListItem*>(o); };
    TPropInfo masked = intProp(
        "Masked", 0, [=](TObject* o) -> long long { return item(o)->Masked(); },
        [=](TObject* o, long long v) { item(o)->SetMasked(v != 0); });
    masked.Kind = vcl::pkBoolean;
    TPropInfo description;
    description.Name = "Description";
    description.Kind = vcl::pkString;
    description.GetStr = [=](TObject* o) { return item(o)->Description(); };
    description.SetStr = [=](TObject* o, const std::string& v) { item(o)->SetDescription(v); };
    vcl::RegisterComponentClass<TSknImageListItem>(
        "TSknImageListItem", "TSknListItem",
        {intProp("AllocBy", 4, [=](TObject* o) -> long long { return item(o)->AllocBy(); },
                 [=](TObject* o, long long v) { item(o)->SetAllocBy(int(v)); }),
         intProp("Height", 16, [=](TObject* o) -> long long { return item(o)->Height(); },
                 [=](TObject* o, long long v) { item(o)->SetHeight(int(v)); }),
         intProp("Width", 16, [=](TObject* o) -> long long { return item(o)->Width(); },
                 [=](TObject* o, long long v) { item(o)->SetWidth(int(v)); }),
         masked, description});
    TPropInfo compressed;
    compressed.Name = "DefaultCompressed";
    compressed.Kind = vcl::pkBoolean;
    compressed.HasDefault = true;
    compressed.GetOrd = [](TObject* o) -> long long {
      return static_cast<TSknCustomContainer*>(o)->DefaultCompressed();
    };
    compressed.SetOrd = [](TObject* o, long long v) {
      static_cast<TSknCustomContainer*>(o)->SetDefaultCompressed(v != 0);
    };
    TPropInfo format;
    format.Name = "DefaultPixelFormat";
    format.Kind = vcl::pkEnum;
    format.Names = {"spfDefault", "spfMono", "spf4bit", "spf8bit", "spf16bit"};
    format.HasDefault = true;
    format.GetOrd = [](TObject* o) -> long long {
      return static_cast<TSknCustomImageList*>(o)->DefaultPixelFormat();
    };
    format.SetOrd = [](TObject* o, long long v) {
      if (v >= 0 && v <= spf16bit)
        static_cast<TSknCustomImageList*>(o)->SetDefaultPixelFormat(TSknSavePixelFormat(v));
    };
    vcl::RegisterClass("TSknCustomImageList", "TSknCustomContainer", nullptr,
                       {compressed, format});
    vcl::RegisterComponentClass<TSknImageList>("TSknImageList", "TSknCustomImageList");
    return true;
  }();
  (void)done;
}

// ---- TSknCustomImageList

bool TSknCustomImageList::ListIndexInRange(int ListIndex) {
  // A negative index throws, while one past the end gives false, so callers such as GetImageCount
  // can answer it with a fallback value.
  if (ListIndex < 0) IndexError(ListIndex);
  return ListIndex < Count();
}

void TSknCustomImageList::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknCustomImageList*>(Source);
  // The direct copy is for a source of exactly the same class; other types go to the base class.
  // Assigning a list to itself must stop before Clear, which would empty the source too.
  if (other && typeid(*other) == typeid(*this)) {
    if (other == this) return;
    BeginUpdate();
    Clear();
    SetDefaultCompressed(other->DefaultCompressed());
    defaultPixelFormat_ = other->defaultPixelFormat_;
    CopyItems(other);
    EndUpdate(true);
    return;
  }
  TSknCustomContainer::Assign(Source);
}

// ---- TSknImageListItem

TSknImageListItem::TSknImageListItem(TComponent* AOwner)
    : TSknListItem(AOwner), image_(new TBitmap()), mask_(new TBitmap()) {
  image_->SetSize(0, height_);
  mask_->SetSize(0, height_);
}

// Returns an item without an owner, so the caller has to delete it or hand it on. ClearImages
// brings the strips, built for the default height, to the new one.
TSknImageListItem* TSknImageListItem::CreateSize(int AWidth, int AHeight) {
  if (AWidth < 1 || AHeight < 1) throw EInvalidGraphicOperation(kBadSize);
  auto* item = new TSknImageListItem(nullptr);
  item->width_ = AWidth;
  item->height_ = AHeight;
  item->ClearImages();
  return item;
}

TSknImageListItem::~TSknImageListItem() {
  delete image_;
  delete mask_;
}

bool TSknImageListItem::CellHasMask(int Index) {
  CheckIndex(Index);
  return cells_[std::size_t(Index)].HasMask;
}

void TSknImageListItem::CheckIndex(int Index) {
  if (Index < 0 || Index >= int(cells_.size())) IndexError(Index);
}

// Changing either dimension discards the stored images, because cell positions and strip height
// are laid out for the old size. Zero and negative values are ignored without an error.
void TSknImageListItem::SetSize(int Which, int Value) {
  int& field = Which == 0 ? width_ : height_;
  if (Value == field || Value <= 0) return;
  field = Value;
  ClearImages();
  Change();
}

void TSknImageListItem::SetMasked(bool Value) {
  if (Value == masked_) return;
  masked_ = Value;
  if (!masked_) {
    mask_->SetSize(0, height_);
    mask_->Dormant();
  } else {
    mask_->SetPixelFormat(vcl::pf1bit);
    mask_->SetSize(image_->Width(), height_);
  }
  for (Cell& c : cells_) c.HasMask = masked_;
  Change();
}

// Gives the emptied strips the current height and mask format, so it has to run after those fields
// change. If an update was already open on entry, closing it is left to the caller.
void TSknImageListItem::ClearImages() {
  const bool wasUpdating = Updating();
  BeginUpdate();
  image_->SetPixelFormat(vcl::pf24bit);
  image_->SetSize(0, height_);
  if (masked_) mask_->SetPixelFormat(vcl::pf1bit);
  mask_->SetSize(0, height_);
  if (!masked_) mask_->Dormant();
  usedWidth_ = 0;
  cells_.clear();
  if (!wasUpdating) EndUpdate(false);
}

// Grows the strip by allocBy_ cells when the next one does not fit. With width 16 and allocBy_ 4
// the first cell widens an empty strip to 64, the next three fit, and the fifth takes it to 128.
// The limit is tested on the grown width, spare cells included.
int TSknImageListItem::AllocCell() {
  // Everything is checked before anything changes, so a refused cell leaves the item as it was.
  const int used = usedWidth_ + width_;
  if (image_->Width() < used) {
    const long long newWidth = (long long)image_->Width() + (long long)allocBy_ * width_;
    if (newWidth > SknMaxStripWidth) throw EInvalidGraphicOperation(kTooMany);
    image_->SetSize(int(newWidth), height_);
    if (masked_) mask_->SetSize(int(newWidth), height_);
  }
  usedWidth_ = used;
  const int index = int(cells_.size());
  cells_.push_back(Cell{std::int16_t(width_ * index), masked_});
  return index;
}

// Has three outcomes: false for null, true for a fitting bitmap, an exception for a wrong size. At
// width 16 a bitmap 48 pixels wide is accepted and one of 40 refused.
bool TSknImageListItem::SizeCheck(TBitmap* Bitmap) {
  if (!Bitmap) return false;
  if (Bitmap->Height() == height_ && Bitmap->Width() > 0 && Bitmap->Width() % width_ == 0)
    return true;
  throw EInvalidGraphicOperation(kBadSize);
}

// Without image and mask it just reserves a cell; a mask without an image gives -1. Both bitmaps
// are checked before AllocCell, so a wrong size does not leave a blank cell behind.
int TSknImageListItem::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image && !Mask) return AllocCell();
  if (!SizeCheck(Image)) return -1;
  if (masked_ && Mask && !SizeCheck(Mask)) return -1;
  const int index = AllocCell();
  Replace(index, Image, Mask);
  return index;
}

void TSknImageListItem::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  if (!SizeCheck(Image)) return;
  if (masked_ && Mask && !SizeCheck(Mask)) return;
  Cell& cell = cells_[std::size_t(Index)];
  // The source rectangle is one cell wide, so of a wider bitmap the leftmost cell is taken.
  const TRect dest(cell.X, 0, cell.X + width_, height_), src(0, 0, width_, height_);
  image_->Canvas()->SetCopyMode(vcl::cmSrcCopy);
  image_->Canvas()->CopyRect(dest, Image->Canvas(), src);
  if (masked_) {
    cell.HasMask = Mask != nullptr;
    mask_->Canvas()->SetCopyMode(vcl::cmSrcCopy);
    if (Mask) {
      mask_->Canvas()->CopyRect(dest, Mask->Canvas(), src);
    } else {
      // Black mask pixels make the AND step of DrawMasked clear the background, so a cell without
      // its own mask is drawn as a full opaque rectangle.
      mask_->Canvas()->Brush()->SetColor(vcl::clBlack);
      mask_->Canvas()->FillRect(dest);
    }
    mask_->SetPixelFormat(vcl::pf1bit);
  }
  Change();
}

// Derives the mask from TransparentColor and stores both parts through Replace. An unmasked item
// has nowhere to keep a mask, so it stores the bitmap as it is and ignores the colour.
void TSknImageListItem::ReplaceMasked(int Index, TBitmap* Bitmap, TColor TransparentColor) {
  if (!SizeCheck(Bitmap)) return;
  if (!masked_) {
    Replace(Index, Bitmap, nullptr);
    return;
  }
  TBitmap image, mask;
  SknMakeBitmapMask(Bitmap, &mask, &image, TransparentColor);
  Replace(Index, &image, &mask);
}

// Appends the source's cells as one block. With two 16 pixel cells in use and three to come, the
// used width becomes 80 and the block lands at 32 to 80. The strip grows to just that width,
// without the spare cells AllocCell adds.
void TSknImageListItem::AddImagesFrom(TSknImageListItem* Source) {
  if (!Source) return;
  if (Source->width_ != width_ || Source->height_ != height_)
    throw EInvalidGraphicOperation(kBadSize);
  const int count = Source->ImageCount();
  if (count == 0) return;
  const long long newUsed = (long long)count * width_ + usedWidth_;
  if (newUsed > SknMaxStripWidth) throw EInvalidGraphicOperation(kTooMany);
  BeginUpdate();
  if (image_->Width() < newUsed) {
    image_->SetSize(int(newUsed), height_);
    if (masked_) mask_->SetSize(int(newUsed), height_);
  }
  const TRect src(0, 0, count * width_, height_);
  const TRect dest(usedWidth_, 0, usedWidth_ + count * width_, height_);
  image_->Canvas()->SetCopyMode(vcl::cmSrcCopy);
  image_->Canvas()->CopyRect(dest, Source->image_->Canvas(), src);
  if (masked_ && Source->masked_) {
    mask_->Canvas()->SetCopyMode(vcl::cmSrcCopy);
    mask_->Canvas()->CopyRect(dest, Source->mask_->Canvas(), src);
  }
  for (const Cell& c : Source->cells_)
    cells_.push_back(Cell{std::int16_t(width_ * int(cells_.size())), c.HasMask});
  usedWidth_ = int(newUsed);
  EndUpdate(true);
}

// Does the index check for the methods that draw, copy or read a cell; a bad index throws before
// they touch a bitmap or canvas.
void TSknImageListItem::GetCellRect(int Index, TRect& Rect) {
  CheckIndex(Index);
  const int x = cells_[std::size_t(Index)].X;
  Rect = TRect(x, 0, x + width_, height_);
}

void TSknImageListItem::CopyCell(int Index, TBitmap* Bitmap) {
  TRect cell;
  GetCellRect(Index, cell);
  if (!Bitmap) return;
  Bitmap->SetSize(width_, height_);
  Bitmap->Canvas()->SetCopyMode(vcl::cmSrcCopy);
  Bitmap->Canvas()->CopyRect(TRect(0, 0, width_, height_), image_->Canvas(), cell);
}

TColor TSknImageListItem::GetTransparentColor(int Index) {
  TRect cell;
  GetCellRect(Index, cell);
  return image_->Canvas()->Pixels(cell.Left, height_ - 1);
}

TColor TSknImageListItem::GetPixel(TPoint Point, int Index) {
  TRect cell;
  GetCellRect(Index, cell);
  return image_->Canvas()->Pixels(cell.Left + Point.X, Point.Y);
}

// The AND pass keeps the background where the mask is white and blackens it where the mask is
// black; the OR pass then adds the image. The image has to be black under white mask pixels, or
// its colours would mix with the background there.
void TSknImageListItem::DrawMasked(TCanvas* Canvas, int X, int Y, int Index) {
  TRect cell;
  GetCellRect(Index, cell);
  const TRect dest(X, Y, X + width_, Y + height_);
  const vcl::TCopyMode old = Canvas->CopyMode();
  Canvas->SetCopyMode(vcl::SRCAND);
  Canvas->CopyRect(dest, mask_->Canvas(), cell);
  Canvas->SetCopyMode(vcl::SRCPAINT);
  Canvas->CopyRect(dest, image_->Canvas(), cell);
  Canvas->SetCopyMode(old);
}

// Masked items with imageType_ 0 follow drawingStyle_: 0 and 1 go through a temporary bitmap with
// an optional blend pattern, 2 through the same bitmap without one if bkColor_ is set, else
// straight onto the canvas like 3, and higher values draw nothing. In the other cases the mask
// strip (imageType_ 1 on a masked item) or the image strip is copied as a plain rectangle.
void TSknImageListItem::Draw(TCanvas* Canvas, int X, int Y, int Index) {
  TRect cell;
  GetCellRect(Index, cell);
  if (!Canvas) return;
  if (masked_ && imageType_ == 0) {
    const bool pattern = drawingStyle_ <= 1;
    const bool throughBack = pattern || (drawingStyle_ == 2 && bkColor_ != vcl::clNone);
    if (drawingStyle_ > 3) return;
    if (!throughBack) {
      DrawMasked(Canvas, X, Y, Index);
      return;
    }
    TBitmap temp;
    SknFillBitmap(&temp, TRect(0, 0, width_, height_), bkColor_);
    DrawMasked(temp.Canvas(), 0, 0, Index);
    if (pattern && blendColor_ != vcl::clNone) {
      const TColor blend = vcl::ColorToRGB(blendColor_);
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
          // Style 1 paints a checkerboard, half the pixels; style 0 paints wherever x or y is
          // even, three of every four, leaving those with both odd.
          const bool paint = drawingStyle_ == 1 ? (x % 2) != (y % 2) : (x % 2 == 0 || y % 2 == 0);
          if (paint) temp.Canvas()->SetPixels(x, y, blend);
        }
    }
    Canvas->Draw(X, Y, &temp);
    return;
  }
  TBitmap* from = masked_ && imageType_ == 1 ? mask_ : image_;
  Canvas->CopyRect(TRect(X, Y, X + width_, Y + height_), from->Canvas(), cell);
}

void TSknImageListItem::DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int Index,
                                  TRect& OutRect) {
  TRect cell;
  GetCellRect(Index, cell);
  OutRect = TRect();
  if (masked_) {
    SknDrawGlyph(Canvas, Rect, image_->Canvas(), OutRect, mask_->Canvas(), nullptr, 0,
                 Word(Flags | sdfMasked), cell);
  } else {
    const TColor key = (GetTransparentColor(Index) & 0x00FFFFFF) | 0x02000000;
    SknDrawGlyph(Canvas, Rect, image_->Canvas(), OutRect, nullptr, nullptr, key, Flags, cell);
  }
}

void TSknImageListItem::DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags,
                                    TColor TransparentColor, int Offset, int Index) {
  TRect cell, drawn;
  GetCellRect(Index, cell);
  if (masked_)
    SknDrawGlyphClipped(Canvas, Rect, image_->Canvas(), drawn, mask_->Canvas(), 0,
                        Word(Flags | sdfMasked), cell, Offset);
  else
    SknDrawGlyphClipped(Canvas, Rect, image_->Canvas(), drawn, nullptr, TransparentColor, Flags,
                        cell, Offset);
}

void TSknImageListItem::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknImageListItem*>(Source);
  if (!other) {
    TSknListItem::Assign(Source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  AssignHeader(other);
  pixelFormat_ = other->pixelFormat_;
  allocBy_ = other->allocBy_;
  bkColor_ = other->bkColor_;
  blendColor_ = other->blendColor_;
  drawingStyle_ = other->drawingStyle_;
  // Sizes are written to the fields directly and before ClearImages, which resizes the strips by
  // them; AddImagesFrom then finds matching sizes and does not throw.
  height_ = other->height_;
  imageType_ = other->imageType_;
  width_ = other->width_;
  if (masked_ != other->masked_) SetMasked(other->masked_);
  ClearImages();
  AddImagesFrom(other);
  EndUpdate(true);
}

Byte TSknImageListItem::GetFlags() {
  return Byte(TSknListItem::GetFlags() | SknPixelFormatFlag(pixelFormat_));
}

// The order of the fields has to match LoadFromStream. An item without images ends after its
// count, with no strips.
void TSknImageListItem::SaveToStream(TStream& Stream) {
  WriteHeader(Stream);
  SknWriteInt32(Stream, height_);
  SknWriteInt32(Stream, width_);
  SknWriteInt32(Stream, allocBy_);
  SknWriteByte(Stream, masked_ ? 1 : 0);
  const int count = ImageCount();
  SknWriteInt32(Stream, count);
  if (count == 0) return;
  // Spare room is cut off before writing: five 16 pixel cells in a strip of 128 go out as 80. The
  // strip stays trimmed, and the next AllocCell grows it again.
  image_->SetSize(count * width_, height_);
  SknWriteBitmap(Stream, *image_, Compressed(), SknPixelFormatColors(pixelFormat_));
  if (masked_) {
    mask_->SetSize(count * width_, height_);
    SknWriteBitmap(Stream, *mask_, Compressed(), 2);
  }
}

// Rebuilds the cell table for strips that were read whole. Callers check the strips first and must
// have set width_, height_ and masked_, since positions and mask flags come from them.
void TSknImageListItem::AdoptStrips(int Count, TBitmap& Image, TBitmap* Mask) {
  image_->Assign(Image);
  if (Mask) {
    mask_->Assign(*Mask);
    mask_->SetPixelFormat(vcl::pf1bit);
  } else {
    mask_->SetSize(0, height_);
  }
  cells_.clear();
  for (int i = 0; i < Count; ++i) cells_.push_back(Cell{std::int16_t(i * width_), masked_});
  usedWidth_ = Count * width_;
}

namespace {
// A strip read from a record must hold Count cells of the stated size.
void CheckStrip(const TBitmap& Strip, int Count, int W, int H) {
  if (Strip.Height() != H || Strip.Width() < Count * W)
    throw EReadError("Image list strip does not match its cells");
}
}  // namespace

// Reads and checks the whole record into locals before replacing any image, so a broken stream
// leaves the old images in place. The header is the exception, and so backup keeps the old one for
// the catch block to restore.
void TSknImageListItem::LoadFromStream(TStream& Stream) {
  TSknImageListItem backup(nullptr);
  backup.AssignHeader(this);
  try {
    const Byte flags = ReadHeader(Stream);
    const std::int32_t h = SknReadInt32(Stream), w = SknReadInt32(Stream);
    const std::int32_t allocBy = SknReadInt32(Stream);
    const bool masked = SknReadByte(Stream) != 0;
    const std::int32_t count = SknReadInt32(Stream);
    // The product is taken in 64 bits, as two large values from the stream could overflow an int
    // and slip under the limit.
    if (h < 1 || w < 1 || count < 0 || (long long)count * w > SknMaxStripWidth)
      throw EReadError("Image list record out of range");
    TBitmap image, mask;
    if (count > 0) {
      SknReadBitmap(Stream, image, flags & sknfCompressed);
      CheckStrip(image, count, w, h);
      if (masked) {
        SknReadBitmap(Stream, mask, flags & sknfCompressed);
        CheckStrip(mask, count, w, h);
      }
    }
    BeginUpdate();
    pixelFormat_ = SknPixelFormatFromFlags(flags);
    height_ = h;
    width_ = w;
    // With a step of 0 AllocCell would not widen the strip, so the value is raised to at least 1.
    allocBy_ = allocBy < 1 ? 1 : allocBy;
    masked_ = masked;
    ClearImages();
    if (count > 0) AdoptStrips(count, image, masked ? &mask : nullptr);
    EndUpdate(false);
  } catch (...) {
    AssignHeader(&backup);
    throw;
  }
  // Stands outside the try, so an exception thrown by a change handler does not bring back the old
  // header.
  Change();
}

// This form holds a count and the strips but no sizes, so width, height, masking and compression
// must have been set before it is read. A strip that fails its check leaves the images untouched.
void TSknImageListItem::ReadLegacyBitmap(TStream& Stream) {
  const std::int32_t count = SknReadInt32(Stream);
  if (count < 0 || (long long)count * width_ > SknMaxStripWidth)
    throw EReadError("Image list record out of range");
  TBitmap image, mask;
  if (count > 0) {
    SknReadBitmap(Stream, image, Compressed());
    CheckStrip(image, count, width_, height_);
    if (masked_) {
      SknReadBitmap(Stream, mask, Compressed());
      CheckStrip(mask, count, width_, height_);
    }
  }
  BeginUpdate();
  ClearImages();
  if (count > 0) AdoptStrips(count, image, masked_ ? &mask : nullptr);
  EndUpdate(true);
}

void TSknImageListItem::DefineProperties(vcl::TFiler* Filer) {
  TSknListItem::DefineProperties(Filer);
  // Read but not written: there is no writer, and the last argument says there is nothing to
  // store.
  Filer->DefineBinaryProperty(
      "Bitmap", [this](TStream& s) { ReadLegacyBitmap(s); }, nullptr, false);
}

// ---- TSknImageList

TSknImageList::TSknImageList(TComponent* AOwner) : TSknCustomImageList(AOwner) {
  SknRegisterImageListClasses();
  ItemClass = [](TComponent* o) { return new TSknImageListItem(o); };
  SetContainerKind(0);
}

TSknImageListItem* TSknImageList::Items(int Index) {
  return static_cast<TSknImageListItem*>(TSknCustomContainer::Items(Index));
}

void TSknImageList::Assign(TPersistent* Source) { TSknCustomImageList::Assign(Source); }

TCanvas* TSknImageList::GetCanvas(int ListIndex) { return Items(ListIndex)->ImageStrip()->Canvas(); }

void TSknImageList::GetImageRect(int ListIndex, int ImageIndex, TRect& Rect) {
  Items(ListIndex)->GetCellRect(ImageIndex, Rect);
}

int TSknImageList::GetDimension(int ListIndex, int Which) {
  if (!ListIndexInRange(ListIndex)) return 0;
  if (Which == 0) return Items(ListIndex)->Width();
  if (Which == 1) return Items(ListIndex)->Height();
  return 0;
}

// Tells a list index past the end, -1, from an item without images, 0.
int TSknImageList::GetImageCount(int ListIndex) {
  if (!ListIndexInRange(ListIndex)) return -1;
  return Items(ListIndex)->ImageCount();
}

bool TSknImageList::IsValidImage(int ListIndex, int ImageIndex) {
  if (!ListIndexInRange(ListIndex)) return false;
  return ImageIndex >= 0 && ImageIndex < Items(ListIndex)->ImageCount();
}

void TSknImageList::GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) {
  Items(ListIndex)->CopyCell(ImageIndex, Bitmap);
}

bool TSknImageList::GetMasked(int ListIndex) { return Items(ListIndex)->Masked(); }

vcl::HPALETTE TSknImageList::GetPalette(int ListIndex) {
  // True-colour strips carry no palette handle.
  if (!ListIndexInRange(ListIndex)) return nullptr;
  return nullptr;
}

TColor TSknImageList::GetTransparentColor(int ListIndex, int ImageIndex) {
  // White stands in for a list index past the end; a bad image index in an existing item throws.
  if (!ListIndexInRange(ListIndex)) return 0xFFFFFF;
  return Items(ListIndex)->GetTransparentColor(ImageIndex);
}

TColor TSknImageList::GetPixel(TPoint Point, int ListIndex, int ImageIndex) {
  if (!ListIndexInRange(ListIndex)) return 0xFFFFFF;
  return Items(ListIndex)->GetPixel(Point, ImageIndex);
}

// No range test here: ListIndex goes to Items as it is, and the item checks ImageIndex even when
// Canvas is null.
void TSknImageList::Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) {
  Items(ListIndex)->Draw(Canvas, X, Y, ImageIndex);
}

void TSknImageList::DrawGlyph(TCanvas* Canvas, const TRect& Rect, Word Flags, int ListIndex,
                              int ImageIndex, TRect& OutRect) {
  Items(ListIndex)->DrawGlyph(Canvas, Rect, Flags, ImageIndex, OutRect);
}

void TSknImageList::DrawClipped(TCanvas* Canvas, const TRect& Rect, Word Flags,
                                TColor TransparentColor, int Offset, int ListIndex,
                                int ImageIndex) {
  Items(ListIndex)->DrawClipped(Canvas, Rect, Flags, TransparentColor, Offset, ImageIndex);
}

}  // namespace korvane::widgets
