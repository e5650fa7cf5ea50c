// Image controls.
#include "widgets/image_control.h"

#include <exception>
#include <memory>

#include "widgets/bitmap_draw.h"

namespace korvane::widgets {

// Looks the style up in the table and flips the clipping bit for a control without a bevel. With
// sbCenter that turns 9 into 8, while sbStretch goes from 16 to 17, so the flip can add clipping
// as well as remove it. A style past sbKeepHeight is treated as sbNone.
Word SknImageStyleFlags(TSknBitmapStyle Style, bool HasBevel) {
  static constexpr Word kFlags[] = {
      1,     // sbNone
      1,     // sbAutosize
      9,     // sbCenter: clip, centre
      16,    // sbStretch
      33,    // sbTile: clip, tile
      1552,  // sbKeepAspRatio: stretch keeping both sides
      529,   // sbKeepWidth: clip, stretch, keep-height bit
      1041,  // sbKeepHeight: clip, stretch, keep-width bit
  };
  Word flags = Style <= sbKeepHeight ? kFlags[Style] : kFlags[sbNone];
  if (!HasBevel) flags ^= sdfClip;
  return flags;
}

// ---- TSknTransparent

void TSknTransparent::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  Change();
}

void TSknTransparent::SetMode(TSknTransparentMode Value) {
  if (mode_ == Value) return;
  mode_ = Value;
  Change();
}

void TSknTransparent::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknTransparent*>(Source);
  if (!other) {
    TSknObject::Assign(Source);
    return;
  }
  // The fields are written directly because SetColor and SetMode would each send their own
  // notification.
  color_ = other->color_;
  mode_ = other->mode_;
  Change();
}

// ---- TSknBaseImage

TSknBaseImage::TSknBaseImage(TComponent* AOwner) : TSknGraphicControl(AOwner) {
  ControlStyle |= csReplicatable;
}

void TSknBaseImage::SetQuickDraw(bool Value) {
  if (quickDraw_ == Value) return;
  quickDraw_ = Value;
  Refresh();
}

void TSknBaseImage::SetStyle(TSknBitmapStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  Refresh();
}

// ---- TSknCustomNImage

TSknCustomNImage::TSknCustomNImage(TComponent* AOwner)
    : TSknBaseImage(AOwner), bitmap_(new vcl::TBitmap), transparentStyle_(new TSknTransparent) {
  SetColor(vcl::clWindow);
  // Edits made straight to the bitmap or to the transparency settings repaint the control through
  // these handlers.
  bitmap_->OnChange = [this](TObject*) { Refresh(); };
  transparentStyle_->OnChange = [this](TObject*) { Refresh(); };
}

TSknCustomNImage::~TSknCustomNImage() {
  // The handlers capture this, so they are detached first; a change sent while the objects are
  // being deleted would otherwise call Refresh on a half-destroyed control.
  bitmap_->OnChange = nullptr;
  transparentStyle_->OnChange = nullptr;
  delete bitmap_;
  delete transparentStyle_;
}

// Palettes change no pixel on our true-colour canvases, so there is no palette change to report.
void TSknCustomNImage::SetBitmap(vcl::TGraphic* Value) {
  if (Value)
    bitmap_->Assign(Value);
  else
    bitmap_->SetSize(0, 0);
  Refresh();
}

// Keeps a free notification on the shown image, so that Notification can clear the pointer when
// that image is destroyed first. Null goes back to the own bitmap.
void TSknCustomNImage::SetControl(TSknCustomNImage* Value) {
  if (Value == this || Value == control_) return;
  if (control_) RemoveFreeNotification(control_);
  control_ = Value;
  if (control_) FreeNotification(control_);
  Refresh();
}

void TSknCustomNImage::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknBaseImage::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == control_) {
    control_ = nullptr;
    // During its own destruction the control drops the pointer without asking for a repaint.
    if (!IsDestroying()) Refresh();
  }
}

vcl::TBitmap* TSknCustomNImage::GetPicture(vcl::TBitmap*) {
  // Follows a single link: if A shows B and B shows C, A gets B's own bitmap, not C's.
  return control_ ? control_->Bitmap() : bitmap_;
}

bool TSknCustomNImage::PictureEmpty() {
  vcl::TBitmap* pic = GetPicture(nullptr);
  return !pic || pic->Empty();
}

vcl::HPALETTE TSknCustomNImage::GetPalette() { return nullptr; }

bool TSknCustomNImage::ShowDesignFrame() { return PictureEmpty(); }

// Sizes the control to picture plus bevel: a 32 by 16 picture with an extent of 4 asks for 36 by
// 20, and an empty picture counts as 20 by 20. Returning false once the size fits is what lets the
// repaint after a resize go on to draw.
bool TSknCustomNImage::DoAutoSize() {
  if (Style() != sbAutosize) return false;
  const int e = BevelExtent2();
  vcl::TBitmap* pic = GetPicture(nullptr);
  const bool none = !pic || pic->Empty();
  const int w = (none ? 20 : pic->Width()) + e, h = (none ? 20 : pic->Height()) + e;
  if (w == Width() && h == Height()) return false;
  SetBounds(Left(), Top(), w, h);
  return true;
}

void TSknCustomNImage::Paint() {
  if (IsLoading() || DoAutoSize()) return;
  PaintPicture(GetPicture(nullptr));
}

void TSknCustomNImage::PaintAsCopy() {
  if (IsLoading() || DoAutoSize()) return;
  auto temporary = std::make_unique<vcl::TBitmap>();
  // The picture is drawn and left to its owner; only the temporary goes here.
  PaintPicture(GetPicture(temporary.get()));
}

// Paints background, bevel and picture in that order, since PaintBevel also yields the inner
// rectangle the picture goes into. A transparent control with neither picture nor bevel is left to
// the base class.
void TSknCustomNImage::PaintPicture(vcl::TBitmap* Picture) {
  vcl::TCanvas* c = Canvas();
  const bool hasPicture = Picture && !Picture->Empty();
  if (!Transparent()) {
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
  } else if (!hasPicture && BevelExtent() == 0) {
    TSknBaseGraphicControl::Paint();
    return;
  }
  vcl::TRect inner;
  Bevel()->PaintBevel(c, ClientRect(), inner, Transparent());
  if (!hasPicture) return;

  Word flags = 0;
  TColor color = 0;
  switch (transparentStyle_->Mode()) {
    case tpRestoreBack: flags = sdfTransparent; color = Picture->TransparentColor(); break;
    // The copy's own transparent colour gives way to this colour.
    case tpTransparentColor: flags = sdfBrushCopy; color = transparentStyle_->Color(); break;
    case tpRBTranspColor: flags = sdfTransparent; color = transparentStyle_->Color(); break;
    default: break;
  }
  flags |= SknImageStyleFlags(Style(), BevelExtent() != 0);
  if (!QuickDraw()) {
    vcl::SelectPalette(c->Handle(), GetPalette(), true);
    vcl::RealizePalette(c->Handle());
  }
  try {
    // Works on a 24-bit copy, because BackFX changes pixels and Picture may belong to another
    // control that shows it too.
    vcl::TBitmap work;
    work.SetPixelFormat(vcl::pf24bit);
    work.SetSize(Picture->Width(), Picture->Height());
    const vcl::TRect whole(0, 0, Picture->Width(), Picture->Height());
    work.Canvas()->SetCopyMode(vcl::SRCCOPY);
    work.Canvas()->CopyRect(whole, Picture->Canvas(), whole);
    if (BackFX()->IsActive()) BackFX()->ApplyTo(&work);
    // Our canvas clips in the control's own coordinates, so the clip needs no origin offset.
    SknDrawBitmap(c, inner, &work, color, 0, flags);
  } catch (const std::exception&) {
    // A picture that cannot be drawn leaves the control as it is, usable.
  }
}

}  // namespace korvane::widgets
