// 3D effect buttons.
#include "widgets/effect_button.h"

#include <memory>

#include "platform/vcl/filer.h"
#include "widgets/bitmap_draw.h"
#include "widgets/container.h"
#include "widgets/sknstreams.h"

namespace korvane::widgets {

// ---- TSknClip

void TSknClip::SetCellCount(vcl::Byte N) {
  if (N == cellCount_) return;
  if (N == 0) {
    if (bitmap_) Clear();
    cellCount_ = 0;
    return;
  }
  if (!bitmap_) {
    bitmap_ = new TBitmap();
    ownsBitmap_ = true;
  }
  // The cells share the width equally, rounded down: a bitmap 303 wide with 6 cells gives 50 each
  // and leaves 3 columns unused. An empty bitmap, as when a form is being loaded, leaves the cell
  // width alone.
  if (bitmap_->Width() > 0) cellWidth_ = bitmap_->Width() / N;
  cellHeight_ = bitmap_->Height();
  // The picture is redrawn on a fresh bitmap and copied back into the same object, so pointers
  // taken from Bitmap() stay valid.
  TBitmap fresh(bitmap_->Width(), bitmap_->Height());
  if (!bitmap_->Empty()) fresh.Canvas()->Draw(0, 0, bitmap_);
  bitmap_->Assign(fresh);
  cellCount_ = N;
}

// The bitmap is deleted without asking ownsBitmap_, since this class creates each one it holds.
// Pointers taken from Bitmap() end here.
void TSknClip::Clear() {
  ownsBitmap_ = false;
  delete bitmap_;
  bitmap_ = nullptr;
  cellWidth_ = cellHeight_ = 0;
  cellCount_ = 0;
}

TBitmap* TSknClip::NeedBitmap() {
  if (!bitmap_) {
    bitmap_ = new TBitmap();
    ownsBitmap_ = true;
  }
  return bitmap_;
}

void TSknClip::Assign(const TSknClip& Source) {
  // Source must be a different clip, because the old bitmap goes before the copy is made. The
  // sizes are then copied as stored instead of being worked out again from the width.
  Clear();
  if (Source.bitmap_) NeedBitmap()->Assign(*Source.bitmap_);
  cellCount_ = Source.cellCount_;
  cellWidth_ = Source.cellWidth_;
  cellHeight_ = Source.cellHeight_;
}

void TSknClip::GetCell(int Index, TBitmap* Target) {
  if (!Target || !bitmap_ || bitmap_->Width() == 0 || Index > cellCount_ - 1) return;
  if (Index < 0) Index = 0;
  try {
    Target->SetSize(cellWidth_, cellHeight_);
    Target->Canvas()->SetCopyMode(vcl::cmSrcCopy);
    // The cells lie side by side in one row: with a width of 50, cell 3 covers the columns from
    // 150 up to but not including 200.
    const TRect cell(Index * cellWidth_, 0, (Index + 1) * cellWidth_, cellHeight_);
    Target->Canvas()->CopyRect(TRect(0, 0, cellWidth_, cellHeight_), bitmap_->Canvas(), cell);
  } catch (const std::exception&) {
    // A cell that cannot be copied leaves the target as far as it got.
  }
}

// ---- TSknCustom3DButton

TSknCustom3DButton::TSknCustom3DButton(TComponent* AOwner)
    : TSknBaseGraphicButton(AOwner), buttonFace_(new TSknButtonFace), clip_(new TSknClip) {
  // csOpaque tells the VCL that the button covers its rectangle itself; with cells, Paint does so
  // by drawing the background into the work bitmap first.
  ControlStyle = (ControlStyle & ~unsigned(csClickEvents)) | csOpaque;
  SetTransparent(false);
  SetBounds(Left(), Top(), 50, 50);
}

TSknCustom3DButton::~TSknCustom3DButton() {
  delete clip_;
  delete buttonFace_;
}

void TSknCustom3DButton::SetQuickDraw(bool Value) {
  if (Value == quickDraw_) return;
  quickDraw_ = Value;
  Invalidate();
}

void TSknCustom3DButton::Changed(TObject*) { Invalidate(); }

bool TSknCustom3DButton::PointInButton(int X, int Y) {
  TBitmap* b = clip_->Bitmap();
  // Without a bitmap the whole rectangle counts as solid, so a button with no picture can still be
  // clicked.
  if (!b) return true;
  // Mouse positions reach one pixel past the up mask on the last column and row; there, and
  // anywhere else outside the mask's cell, the button is not solid and nothing is read.
  const int x = X + 3 * clip_->CellWidth();
  // The cell width is tested as well as the bitmap's: with 50 wide cells, X = 50 would read column
  // 200, which already belongs to the down mask.
  if (X < 0 || Y < 0 || X >= clip_->CellWidth() || x >= b->Width() || Y >= b->Height())
    return false;
  return b->Canvas()->Pixels(x, Y) == vcl::clBlack;
}

void TSknCustom3DButton::Paint() {
  if (!Parent()) return;
  TCanvas* c = Canvas();
  const TRect whole(0, 0, Width(), Height());
  // Without cells the button is a plain frame with its caption, so it can still be seen and
  // placed.
  if (clip_->IsEmpty()) {
    if (!Transparent()) {
      c->Brush()->SetStyle(vcl::bsSolid);
      c->Brush()->SetColor(Color());
      c->FillRect(ClientRect());
    }
    c->Pen()->SetStyle(vcl::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(vcl::clBtnText);
    c->Brush()->SetStyle(vcl::bsClear);
    c->Rectangle(whole);
    DrawCaptionAndGlyph(c, whole);
    return;
  }
  // unique_ptr frees the work bitmaps also when drawing raises.
  auto b = std::make_unique<TBitmap>(Width(), Height());
  TCanvas* bc = b->Canvas();
  if (UsesParentBackground()) {
    PaintBackground(bc, ClientRect(), TPoint{0, 0});
  } else {
    bc->Brush()->SetStyle(vcl::bsSolid);
    bc->Brush()->SetColor(Color());
    bc->FillRect(ClientRect());
  }
  // A mask lies three cells after its image. Disabled is tested first, so a latched button that is
  // disabled shows the disabled picture.
  int image = 0, mask = 3;
  if (!Enabled()) {
    image = 2;
    mask = 5;
  } else if (State() == bsLatched || State() == bsPushed || State() == bsMenuOpen) {
    image = 1;
    mask = 4;
  }
  auto imageCell = std::make_unique<TBitmap>();
  auto maskCell = std::make_unique<TBitmap>();
  clip_->GetCell(image, imageCell.get());
  clip_->GetCell(mask, maskCell.get());
  // GetCell leaves its target empty when the cell does not exist, for example mask 3 with only 3
  // cells; the background and caption are then drawn alone.
  if (!imageCell->Empty() && !maskCell->Empty()) {
    TRect drawn;
    const TColor colour = imageCell->Canvas()->Pixels(0, b->Height() - 1);
    SknDrawGlyph(bc, ClientRect(), imageCell->Canvas(), drawn, maskCell->Canvas(), nullptr,
                 colour, sdfMasked, TRect(0, 0, imageCell->Width(), imageCell->Height()));
  }
  TRect text(0, 0, b->Width(), b->Height());
  if (State() == bsLatched || State() == bsPushed || State() == bsMenuOpen)
    text = TRect(1, 1, b->Width() + 1, b->Height() + 1);
  DrawCaptionAndGlyph(bc, text);
  // Palettes change no pixel on true-colour canvases, so QuickDraw selects none either way.
  c->Draw(0, 0, b.get());
}

void TSknCustom3DButton::SaveCells() {
  // Only the first call takes a copy. CellCount, CellWidth and CellBitmap each call this, and a
  // later copy would already hold changed values.
  if (savedCells_) return;
  savedCells_ = std::make_unique<TSknClip>();
  savedCells_->Assign(*clip_);
}

void TSknCustom3DButton::ReadCellBitmap(vcl::TStream& Stream) {
  SaveCells();
  TBitmap fresh;
  bool compressed = false;
  try {
    compressed = SknReadByte(Stream) != 0;
    SknReadBitmap(Stream, fresh, compressed);
  } catch (...) {
    // The count and width read before it go back with the cells.
    clip_->Assign(*savedCells_);
    savedCells_.reset();
    throw;
  }
  // From here on the load has succeeded, so the copy is dropped before the new values are taken
  // over. The form stores no cell height; it comes from the bitmap.
  savedCells_.reset();
  compressed_ = compressed;
  clip_->NeedBitmap()->Assign(fresh);
  clip_->SetCellHeightValue(clip_->Bitmap()->Height());
}

void TSknCustom3DButton::Loaded() {
  TSknBaseGraphicButton::Loaded();
  // A form may hold a count or width but no bitmap; the copy left over from that must not be
  // restored by a later load.
  savedCells_.reset();
}

void TSknCustom3DButton::WriteCellBitmap(vcl::TStream& Stream) {
  SknWriteByte(Stream, compressed_ ? 1 : 0);
  SknWriteBitmap(Stream, *clip_->Bitmap(), compressed_, SknPixelFormatColors(pixelFormat_));
}

void TSknCustom3DButton::DefineProperties(vcl::TFiler* Filer) {
  TSknBaseGraphicButton::DefineProperties(Filer);
  // Requiring both a count and a bitmap lets WriteCellBitmap use the bitmap without a null check.
  // CellCount comes first because setting it may work out a width, which the stored CellWidth then
  // replaces.
  const bool cells = clip_->CellCount() != 0 && clip_->Bitmap();
  Filer->DefineProperty(
      "CellCount",
      [this](vcl::TReader* Reader) {
        const long long n = Reader->ReadInteger();
        // Checked before the cast to Byte, where 256 would become 0 and clear the cells.
        if (n < 0 || n > 255) throw vcl::EReadError("CellCount out of range");
        SaveCells();
        clip_->SetCellCount(vcl::Byte(n));
      },
      [this](vcl::TWriter* Writer) { Writer->WriteInteger(clip_->CellCount()); }, cells);
  Filer->DefineProperty(
      "CellWidth", [this](vcl::TReader* Reader) {
        const long long w = Reader->ReadInteger();
        if (w < 0 || w > 0xFFFF) throw vcl::EReadError("CellWidth out of range");
        SaveCells();
        clip_->SetCellWidthValue(int(w));
      },
      [this](vcl::TWriter* Writer) { Writer->WriteInteger(clip_->CellWidth()); }, cells);
  Filer->DefineBinaryProperty(
      "CellBitmap", [this](vcl::TStream& Stream) { ReadCellBitmap(Stream); },
      [this](vcl::TStream& Stream) { WriteCellBitmap(Stream); }, cells);
}

// ---- TSkn3DEffectButton

TSkn3DEffectButton::TSkn3DEffectButton(TComponent* AOwner) : TSknCustom3DButton(AOwner) {
  SetQuickDraw(false);
}

}  // namespace korvane::widgets
