/*
 * Does the program's drawing on top of Qt: colours, rectangles, pens, brushes, fonts, a canvas,
 * handle-based drawing functions, and bitmaps, icons and pictures with their loading and saving. A
 * drawing call on a canvas runs BeginDraw, which picks an attached painter or the thread's shared
 * painter on the host's image and sets origin and clip, then applies pen, brush or font, draws,
 * and passes the touched rectangle to EndDraw, which tells host and listeners. A bitmap is such a
 * host: it keeps its pixels in their stored format and, except at 32 bits, a second RGB32 image
 * for the canvas, with a flag saying which is newer. The shared painter holds a plain pointer to
 * its image, so it has to be released before that image is replaced or destroyed.
 */
#include "platform/vcl/graphics.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/settings/paths.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

using detail::Q;
using detail::QR;

// ---- Colours

namespace {

constexpr std::uint32_t kSysColors[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};  // 0xRRGGBB

}  // namespace

DWORD GetSysColor(int index) {
  if (index < 0 || index > 30) return 0;
  std::uint32_t rgb = kSysColors[index];
  // The table holds red in the high byte, so the entry is taken apart and rebuilt through RGB.
  // Index 13, 0x0078D7, gives red 0, green 120 and blue 215. The first shift needs no mask because
  // no entry uses the top byte.
  return DWORD(RGB(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
}

// A top byte of 0xFF marks a system colour whose number is in the low byte: 0xFF00000D looks up
// entry 13. The two "no colour" values become black, and other values lose their top byte, so
// callers get plain red, green and blue back.
TColor ColorToRGB(TColor color) {
  if ((std::uint32_t(color) & 0xFF000000u) == 0xFF000000u) return TColor(GetSysColor(color & 0xFF));
  if (color == clNone || color == clDefault) return clBlack;
  return color & 0xFFFFFF;
}

namespace detail {
// Drawing code turns a TColor into a Qt colour here, so system colours are resolved at the moment
// of drawing and need no separate lookup by the caller.
QColor QC(TColor c) {
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
}  // namespace detail
using detail::QC;

// The new rectangle is built before dest is written, so dest may be the same object as a or b, as
// several callers here rely on. (0,0,10,10) with (5,5,20,20) gives (5,5,10,10). Without overlap
// dest becomes all zeros, not an inside-out rectangle.
bool IntersectRect(TRect& dest, const TRect& a, const TRect& b) {
  dest = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom));
  if (dest.IsEmpty()) { dest = TRect(); return false; }
  return true;
}

// An empty rectangle is left out of the union, as its corner would otherwise stretch the result
// towards it. FloodFill depends on dest being allowed to be the same object as a when it gathers
// its touched area.
bool UnionRect(TRect& dest, const TRect& a, const TRect& b) {
  if (a.IsEmpty()) dest = b;
  else if (b.IsEmpty()) dest = a;
  else dest = Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                   std::max(a.Bottom, b.Bottom));
  return !dest.IsEmpty();
}

void OffsetRect(TRect& r, int dx, int dy) { r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy; }
void InflateRect(TRect& r, int dx, int dy) { r.Left -= dx; r.Right += dx; r.Top -= dy; r.Bottom += dy; }

// ---- Pens, brushes, fonts

void TPen::Assign(const TPen& o) {
  color_ = o.color_; width_ = o.width_; style_ = o.style_; mode_ = o.mode_;
  Changed();
}

// Defined here, where TBitmap is a complete type, because the unique_ptr holding the pattern
// bitmap needs that to delete it.
TBrush::~TBrush() = default;

void TBrush::SetBitmap(TBitmap* b) {
  // The brush makes its own copy of the pattern, so the caller goes on owning b. Null takes the
  // pattern away and the brush style counts again.
  if (b) { bitmap_ = std::make_unique<TBitmap>(); bitmap_->Assign(b); }
  else bitmap_.reset();
  Changed();
}

void TBrush::Assign(const TBrush& o) {
  color_ = o.color_; style_ = o.style_;
  if (o.bitmap_) { bitmap_ = std::make_unique<TBitmap>(); bitmap_->Assign(o.bitmap_.get()); }
  else bitmap_.reset();
  Changed();
}

// A negative height is the character height and converts straight to points; a positive one is the
// whole line cell, of which 0.86 is taken as character height. At 96 pixels per inch, -11 gives
// 8.25, rounded to 8, and 13 gives 13 * 0.86 * 0.75 = 8.39, also 8.
int TFont::Size() const {
  if (height_ < 0) return int(std::lround(-height_ * 72.0 / PixelsPerInch));
  return int(std::lround(height_ * 0.86 * 72.0 / PixelsPerInch));
}

// Stores the size as a negative height, the form that Size converts without the cell factor. At 96
// pixels per inch 8 points are 10.67 pixels, stored as -11, and Size rounds that back to 8.
void TFont::SetSize(int points) {
  height_ = -int(std::lround(points * double(PixelsPerInch) / 72.0));
  Changed();
}

void TFont::Assign(const TFont& o) {
  name_ = o.name_; height_ = o.height_; color_ = o.color_; style_ = o.style_;
  pitch_ = o.pitch_; charset_ = o.charset_; orientation_ = o.orientation_;
  quality_ = o.quality_;
  Changed();
}

// charset_ takes no part, so fonts that differ in nothing else compare equal; ToQFont does not
// read it either.
bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
         pitch_ == o.pitch_ && orientation_ == o.orientation_ && quality_ == o.quality_;
}

// Maps a requested font to one of three DejaVu families by looking for known words in the
// lower-case name. Fixed-width words are tried first, so "Lucida Console" becomes the mono font,
// "Times New Roman" the serif one, and a name without a match the sans one.
std::string MapFontName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower((unsigned char)c));
  static const char* monos[] = {"courier", "mono", "consolas", "lucida console", "fixedsys",
                                "terminal", "typewriter"};
  static const char* serifs[] = {"times", "georgia", "garamond", "book antiqua", "palatino",
                                 "roman", "century", "bookman"};
  for (const char* m : monos)
    if (lower.find(m) != std::string::npos) return "DejaVu Sans Mono";
  // A name containing "sans" skips the serif words, otherwise one that holds both kinds of word
  // would come out as serif. The plain name "serif" is compared whole, so that it is not found
  // inside other names.
  if (lower.find("sans") == std::string::npos) {
    for (const char* s : serifs)
      if (lower.find(s) != std::string::npos) return "DejaVu Serif";
    if (lower == "serif") return "DejaVu Serif";
  }
  if (lower.rfind("dejavu", 0) == 0) return name;
  return "DejaVu Sans";
}

QFont TFont::ToQFont() const {
  QFont f(Q(MapFontName(name_)));
  // The same height rule as in Size, but in pixels: -13 gives 13, 16 gives 13.76 rounded to 14,
  // and an unset height of 0 falls back to 11.
  int px = height_ < 0 ? -height_ : height_ > 0 ? int(std::lround(height_ * 0.86)) : 11;
  f.setPixelSize(std::max(1, px));
  f.setBold(style_.Contains(fsBold));
  f.setItalic(style_.Contains(fsItalic));
  f.setUnderline(style_.Contains(fsUnderline));
  f.setStrikeOut(style_.Contains(fsStrikeOut));
  if (pitch_ == fpFixed) f.setFixedPitch(true);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  if (quality_ == fqNonAntialiased) f.setStyleStrategy(QFont::NoAntialias);
  if (quality_ == fqAntialiased) f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// ---- The painter slot: one QPainter per thread stays open on the picture last drawn on, so that
// runs of small drawing calls do not begin and end a painter each time.

namespace {

// Between calls the two pointers are both set or both null. The slot owns the painter but not the
// image, and recognises the image by its address alone, so whoever frees or replaces an image must
// call ReleaseImagePainter first. The destructor ends the painter when the thread exits.
struct PainterSlot {
  QPainter* painter = nullptr;
  QImage* image = nullptr;
  ~PainterSlot() { delete painter; }
};
thread_local PainterSlot tSlot;

// Returns the thread's painter on img, reusing the open one when it is already there and ending it
// when it stands on another image. A reused painter still carries the pen, clip, transform and
// mode of the last call, which is why BeginDraw sets them afresh.
QPainter* AcquirePainter(QImage* img) {
  if (tSlot.image != img) {
    if (tSlot.painter) { tSlot.painter->end(); delete tSlot.painter; tSlot.painter = nullptr; }
    tSlot.image = nullptr;
    tSlot.painter = new QPainter();
    // Beginning can fail, for example on a null image. The slot is then left empty, so the next
    // call starts over, and the caller gets null.
    if (!tSlot.painter->begin(img)) {
      delete tSlot.painter;
      tSlot.painter = nullptr;
      return nullptr;
    }
    tSlot.image = img;
  }
  return tSlot.painter;
}

bool PainterOpenOn(const QImage* img) { return tSlot.image == img && tSlot.painter; }

}  // namespace

// Does nothing unless the painter of the calling thread is open on this very image. The slot is
// per thread, so a painter opened on another thread is not reached from here.
void ReleaseImagePainter(const QImage* img) {
  if (img && tSlot.image == img) {
    tSlot.painter->end();
    delete tSlot.painter;
    tSlot.painter = nullptr;
    tSlot.image = nullptr;
  }
}

// ---- TCanvas

TCanvas::TCanvas(TCanvasHost* host) : host_(host) {
  font_.SetColor(clBlack);
}

TCanvas::~TCanvas() {
  if (host_) ReleasePainter();
}

bool TCanvas::HandleAllocated() const {
  return external_ || (host_ && host_->CanvasImage() && !host_->CanvasImage()->isNull());
}

void TCanvas::ReleasePainter() {
  if (!host_) return;
  // Asking the host for its image can cost a full conversion, since a bitmap may have to build its
  // RGB32 copy. The question is therefore skipped when this thread has no painter open.
  if (tSlot.image) {
    QImage* img = host_->CanvasImage();
    if (img) ReleaseImagePainter(img);
  }
}

// The painter is borrowed. While it is attached, drawing goes to it and the host's image is left
// alone, Pixels answers clNone, and FloodFill does nothing. It has to be detached before its owner
// ends or deletes it.
void TCanvas::AttachPainter(QPainter* painter) { external_ = painter; }
void TCanvas::DetachPainter() { external_ = nullptr; }
void TCanvas::SetPaintClip(const TRect& clip) { paintClip_ = clip; }

// Joins the user's clip with the clip of the current paint pass and returns whether either
// applies. With a true result an empty rectangle means "draw nothing", which is why hasUserClip_
// is kept apart from the rectangle. An empty paintClip_, by contrast, means no limit.
bool TCanvas::CombinedClip(TRect& clip) const {
  if (hasUserClip_) {
    clip = userClip_;
    if (!paintClip_.IsEmpty() && !IntersectRect(clip, clip, paintClip_)) clip = TRect{};
    return true;
  }
  clip = paintClip_;
  return !paintClip_.IsEmpty();
}

// The result is in the caller's coordinates, so the image bounds are shifted back by the origin: a
// 100x50 image with origin (10,20) gives (-10,-20,90,30). That is then narrowed by the host's clip
// and the canvas's own clip.
TRect TCanvas::ClipRect() {
  TRect r;
  if (external_) {
    QRect w = external_->window();
    r = Rect(0, 0, w.width(), w.height());
  } else if (host_) {
    QImage* img = host_->CanvasImage();
    if (img) {
      TPoint o = host_->CanvasOrigin();
      r = Rect(-o.X, -o.Y, img->width() - o.X, img->height() - o.Y);
    }
    TRect c = host_->CanvasClip();
    if (!c.IsEmpty()) IntersectRect(r, r, c);
  }
  TRect own;
  if (CombinedClip(own) && !IntersectRect(r, r, own)) r = TRect{};
  return r;
}

// Opens one drawing step. A non-null result must be matched by EndDraw, which undoes the save made
// on an attached painter; after null the caller returns without EndDraw. Null means there is no
// host, or no image that can be painted on.
QPainter* TCanvas::BeginDraw() {
  if (OnChanging) OnChanging(this);
  if (external_) {
    external_->save();
    TRect own;
    // Intersecting keeps the clip that the painter's owner has already set; replacing it would let
    // drawing spill outside the area being painted.
    if (CombinedClip(own)) external_->setClipRect(QR(own), Qt::IntersectClip);
    active_ = external_;
    return external_;
  }
  if (!host_) return nullptr;
  QImage* img = host_->CanvasImage();
  if (!img || img->isNull()) return nullptr;
  QPainter* p = AcquirePainter(img);
  if (!p) return nullptr;
  // Clears what the previous call left behind, such as the rotation used by TextOut. The shift by
  // the origin comes before the clip is set, because the clip rectangles are in the caller's
  // coordinates and Qt applies the current transform to them.
  p->resetTransform();
  TPoint o = host_->CanvasOrigin();
  p->translate(o.X, o.Y);
  const TRect hostClip = host_->CanvasClip();
  TRect clip = hostClip;
  TRect own;
  const bool ownClip = CombinedClip(own);
  // The two clips treat emptiness differently: an empty host clip means unlimited, an empty own
  // clip means nothing may be drawn. Host clip (0,0,50,50) with own clip (40,40,90,90) leaves
  // (40,40,50,50), and disjoint clips leave an empty one that is still set.
  if (ownClip) {
    if (clip.IsEmpty()) clip = own;
    else if (!IntersectRect(clip, clip, own)) clip = TRect{};
  }
  if (!hostClip.IsEmpty() || ownClip)
    p->setClipRect(QR(clip));  // an empty intersection clips everything away
  else
    p->setClipping(false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->setOpacity(1.0);
  active_ = p;
  return p;
}

// touched is in the caller's coordinates. The host hears of the change when its own image was
// drawn on, and a bitmap needs that to mark its canvas copy as newer and to outdate cached
// pictures. An attached painter gets its saved state back instead.
void TCanvas::EndDraw(const TRect& touched) {
  if (active_ && active_ == external_) external_->restore();
  active_ = nullptr;
  if (!external_ && host_) host_->CanvasChanged(touched);
  if (OnChange) OnChange(this);
}

// The mode is set on the painter, not on the pen, so a shape that is filled in the same call has
// its inside combined in the same way: a Rectangle with pmXor inverts through both outline and
// fill. Modes without a case draw normally.
void TCanvas::ApplyPenMode(QPainter& p) {
  switch (pen_.Mode()) {
    case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNot: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case pmMerge: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case pmMask: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case pmNotCopy: p.setCompositionMode(QPainter::RasterOp_NotSource); break;
    case pmMaskPenNot: p.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination); break;
    case pmMaskNotPen: p.setCompositionMode(QPainter::RasterOp_NotSourceAndDestination); break;
    case pmMergePenNot: p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination); break;
    case pmMergeNotPen: p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination); break;
    case pmNotMerge: p.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination); break;
    case pmNotMask: p.setCompositionMode(QPainter::RasterOp_NotSourceOrNotDestination); break;
    default: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
}

void TCanvas::ApplyPen(QPainter& p) {
  p.setBackgroundMode(Qt::TransparentMode);  // only a hatched brush fills gaps (ApplyBrush)
  // Returning here leaves the normal mode from BeginDraw in force, so a shape without an outline
  // is filled plainly whatever mode the pen names.
  if (pen_.Style() == psClear || pen_.Mode() == pmNop) { p.setPen(Qt::NoPen); return; }
  // These two modes fix the colour and ignore the one set on the pen; ApplyPenMode then treats
  // them as ordinary drawing.
  QColor c = pen_.Mode() == pmBlack ? QColor(Qt::black)
             : pen_.Mode() == pmWhite ? QColor(Qt::white) : QC(pen_.Color());
  QPen pen(c);
  pen.setWidth(pen_.Width() <= 1 ? 0 : pen_.Width());  // 0 = one-pixel cosmetic pen
  switch (pen_.Style()) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  pen.setCapStyle(pen_.Width() <= 1 ? Qt::SquareCap : Qt::RoundCap);
  pen.setJoinStyle(pen_.Width() <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
  p.setPen(pen);
  ApplyPenMode(p);
}

// Call it after ApplyPen, which switches the background to transparent; a hatched brush needs it
// opaque again. A non-empty pattern bitmap wins over the style, so even bsClear fills with it.
void TCanvas::ApplyBrush(QPainter& p) {
  QColor c = QC(brush_.Color());
  // Hatched brushes fill their gaps with the device's background colour.
  const bool hatched = !(brush_.Bitmap() && !brush_.Bitmap()->Empty()) &&
                       brush_.Style() != bsSolid && brush_.Style() != bsClear;
  p.setBackgroundMode(hatched ? Qt::OpaqueMode : Qt::TransparentMode);
  if (hatched) p.setBackground(QBrush(QC(bkColor_)));
  if (brush_.Bitmap() && !brush_.Bitmap()->Empty()) {
    p.setBrush(QBrush(brush_.Bitmap()->ToImage()));
    return;
  }
  switch (brush_.Style()) {
    case bsClear: p.setBrush(Qt::NoBrush); break;
    case bsHorizontal: p.setBrush(QBrush(c, Qt::HorPattern)); break;
    case bsVertical: p.setBrush(QBrush(c, Qt::VerPattern)); break;
    case bsFDiagonal: p.setBrush(QBrush(c, Qt::BDiagPattern)); break;
    case bsBDiagonal: p.setBrush(QBrush(c, Qt::FDiagPattern)); break;
    case bsCross: p.setBrush(QBrush(c, Qt::CrossPattern)); break;
    case bsDiagCross: p.setBrush(QBrush(c, Qt::DiagCrossPattern)); break;
    default: p.setBrush(QBrush(c)); break;
  }
}

void TCanvas::ApplyFont(QPainter& p) {
  p.setBackgroundMode(Qt::TransparentMode);  // text never fills behind itself
  p.setFont(TextFont());
  // Qt draws text with the pen, so this replaces whatever ApplyPen set. The next shape is not
  // affected because it applies its own pen again.
  p.setPen(QC(font_.Color()));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

// The pen position moves before anything else, so it is right even when nothing can be drawn or
// the line has no length. Later LineTo calls go on from there.
void TCanvas::LineTo(int x, int y) {
  TPoint from = penPos_;
  penPos_ = {x, y};
  int dx = x - from.X, dy = y - from.Y;
  if (dx == 0 && dy == 0) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  // The end point is not drawn: stop one step short along the major axis.
  int adx = std::abs(dx), ady = std::abs(dy);
  // From (0,0) to (10,5) x is the major axis: the end becomes (9, 5 * 9 / 10 = 4.5), rounded to
  // (9,5). A following LineTo starts on the pixel left out, so a joint is painted once, which
  // matters for pmXor where a second pass would undo it. Wide pens run the full length.
  double ex, ey;
  if (adx >= ady) {
    ex = x - (dx > 0 ? 1 : -1);
    ey = from.Y + double(dy) * (adx - 1) / adx;
  } else {
    ey = y - (dy > 0 ? 1 : -1);
    ex = from.X + double(dx) * (ady - 1) / ady;
  }
  if (pen_.Width() > 1) p->drawLine(QPointF(from.X, from.Y), QPointF(x, y));
  else p->drawLine(QPoint(from.X, from.Y), QPoint(int(std::lround(ex)), int(std::lround(ey))));
  int w = pen_.Width();
  EndDraw(Rect(std::min(from.X, x) - w, std::min(from.Y, y) - w, std::max(from.X, x) + w + 1,
               std::max(from.Y, y) + w + 1));
}

// The right and bottom edges lie outside the shape. Corners may come in either order and are
// swapped; a rectangle with no width or height is not drawn. Qt's outline covers one pixel more
// than its size, so (0,0,10,10) is passed on with size 9 and covers pixels 0 to 9.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ApplyBrush(*p);
  if (pen_.Style() == psClear || pen_.Mode() == pmNop || pen_.Width() <= 1) {
    // A clear pen (ApplyPen set none) leaves one pixel less on the right and bottom, as the
    // system draws it; a thin pen covers exactly that outline.
    p->drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  } else {
    // A wide outline is moved inwards by half its width so that it stays within the rectangle. For
    // (0,0,20,20) and width 4 the path runs from 1.5 to 17.5, and two pixels to either side cover
    // -0.5 to 19.5, which are pixels 0 to 19.
    double h = pen_.Width() / 2.0;
    p->drawRect(QRectF(x1 + h - 0.5, y1 + h - 0.5, x2 - x1 - 2 * h, y2 - y1 - 2 * h));
  }
  EndDraw(Rect(x1, y1, x2, y2));
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h) {
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ApplyBrush(*p);
  // w and h are the full size of the corner ellipse, while Qt takes radii, hence the halves.
  p->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), w / 2.0, h / 2.0);
  EndDraw(Rect(x1, y1, x2, y2));
}

void TCanvas::FillRect(const TRect& r) {
  // A pattern bitmap makes the brush a pattern brush whatever its style.
  const bool pattern = brush_.Bitmap() && !brush_.Bitmap()->Empty();
  if (r.IsEmpty() || (brush_.Style() == bsClear && !pattern)) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyBrush(*p);
  p->fillRect(QR(r), p->brush());
  EndDraw(r);
}

// Uses the brush colour, not the pen, and draws a frame one pixel thick inside r. The corners are
// painted twice, which does no harm as the colour is opaque and the mode normal.
void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  QColor c = QC(brush_.Color());
  p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
  EndDraw(r);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ApplyBrush(*p);
  p->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  EndDraw(Rect(x1, y1, x2, y2));
}

namespace {
// Screen y grows downwards while angles are counted counter-clockwise, so y is negated. From
// centre (50,50) the point (50,0) straight above gives 90 degrees.
double AngleOf(double cx, double cy, int x, int y) {
  return std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
}

// Start and span, in sixteenths of a degree, of the counter-clockwise arc of the ellipse in
// (x1,y1)-(x2,y2) that runs from the ray towards (x3,y3) to the ray towards (x4,y4).
struct ArcAngles {
  int start, span;
};
// An end angle at or before the start goes once round: from 90 to 0 degrees the difference is -90,
// so the span is 270, returned as 1440 and 4320 sixteenths. Two equal rays give 360, the whole
// ellipse.
ArcAngles AnglesOf(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  double a1 = AngleOf(cx, cy, x3, y3), a2 = AngleOf(cx, cy, x4, y4);
  double span = a2 - a1;
  if (span <= 0) span += 360;
  return {int(a1 * 16), int(span * 16)};
}
}  // namespace

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ArcAngles a = AnglesOf(x1, y1, x2, y2, x3, y3, x4, y4);
  p->drawArc(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), a.start, a.span);
  EndDraw(Rect(x1, y1, x2, y2));
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ApplyBrush(*p);
  ArcAngles a = AnglesOf(x1, y1, x2, y2, x3, y3, x4, y4);
  p->drawPie(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), a.start, a.span);
  EndDraw(Rect(x1, y1, x2, y2));
}

namespace {
// Needs at least one point, which the callers ensure by returning below two. The extra one on the
// right and bottom makes those edges exclusive: (2,3) and (8,5) grown by 1 give (1,2,10,7).
TRect BoundsOf(const std::vector<TPoint>& pts, int grow) {
  TRect r(pts[0].X, pts[0].Y, pts[0].X, pts[0].Y);
  for (const TPoint& pt : pts) {
    r.Left = std::min(r.Left, pt.X); r.Top = std::min(r.Top, pt.Y);
    r.Right = std::max(r.Right, pt.X); r.Bottom = std::max(r.Bottom, pt.Y);
  }
  InflateRect(r, grow, grow);
  r.Right++; r.Bottom++;
  return r;
}
}  // namespace

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  ApplyBrush(*p);
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  // Qt closes the outline itself. With the odd-even rule an area enclosed twice stays open, so the
  // middle of a five-pointed star drawn in one stroke is not filled.
  p->drawPolygon(poly, Qt::OddEvenFill);
  EndDraw(BoundsOf(points, pen_.Width()));
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  if (pen_.Width() <= 1) {
    // Thin lines follow LineTo: each segment leaves out its end point, so the last point of
    // the line is not drawn.
    MoveTo(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    return;
  }
  QPainter* p = BeginDraw();
  if (!p) return;
  ApplyPen(*p);
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  p->drawPolyline(poly);
  // LineTo moves the pen on the thin path; this path draws in one go and has to set the position
  // itself, so that both end at the last point.
  penPos_ = points.back();
  EndDraw(BoundsOf(points, pen_.Width()));
}

// Reads straight from the host's image and answers clNone where there is no pixel to read: outside
// the image, outside the host's clip, or with a painter attached. The canvas's own clip limits
// drawing, not reading.
TColor TCanvas::Pixels(int x, int y) {
  if (external_ || !host_) return clNone;
  QImage* img = host_->CanvasImage();
  if (!img || img->isNull()) return clNone;
  TRect clip = host_->CanvasClip();
  if (!clip.IsEmpty() && !clip.Contains({x, y})) return clNone;
  TPoint o = host_->CanvasOrigin();
  int px = x + o.X, py = y + o.Y;
  if (px < 0 || py < 0 || px >= img->width() || py >= img->height()) return clNone;
  return detail::FromQColor(QColor::fromRgb(img->pixel(px, py)));
}

void TCanvas::SetPixels(int x, int y, TColor c) {
  if (external_ || !host_) {
    QPainter* p = BeginDraw();
    if (p) { p->fillRect(x, y, 1, 1, QC(c)); EndDraw(Rect(x, y, x + 1, y + 1)); }
    return;
  }
  QImage* img = host_->CanvasImage();
  if (!img || img->isNull()) return;
  TRect clip = host_->CanvasClip();
  if (!clip.IsEmpty() && !clip.Contains({x, y})) return;
  TRect own;
  if (CombinedClip(own) && !own.Contains({x, y})) return;
  TPoint o = host_->CanvasOrigin();
  int px = x + o.X, py = y + o.Y;
  if (px < 0 || py < 0 || px >= img->width() || py >= img->height()) return;
  // With a painter open on the image the pixel goes through that painter, avoiding an end and a
  // restart for each pixel in a loop. px and py already include the origin, so the transform is
  // reset, and the clip is dropped because it was checked above.
  if (PainterOpenOn(img)) {
    QPainter* p = tSlot.painter;
    p->save();
    p->resetTransform();
    p->setClipping(false);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(px, py, 1, 1, QC(c));
    p->restore();
  } else {
    img->setPixel(px, py, QC(c).rgb());
  }
  host_->CanvasChanged(Rect(x, y, x + 1, y + 1));
  if (OnChange) OnChange(this);
}

// With surface true it fills the connected area that has the given colour; with false it fills
// outwards until it meets that colour as a border. The new colour comes from the brush, and the
// area is limited to ClipRect.
void TCanvas::FloodFill(int x, int y, TColor color, bool surface) {
  if (external_ || !host_) return;
  QImage* img = host_->CanvasImage();
  if (!img || img->isNull()) return;
  // The pixels below are written directly into the image, so the painter has to be off it first.
  ReleaseImagePainter(img);
  TRect area = ClipRect();
  TPoint o = host_->CanvasOrigin();
  if (!area.Contains({x, y})) return;
  QRgb target = QC(color).rgb() | 0xFF000000u;
  QRgb fill = QC(brush_.Color()).rgb() | 0xFF000000u;
  auto px = [&](int cx, int cy) { return img->pixel(cx + o.X, cy + o.Y) | 0xFF000000u; };
  auto inside = [&](int cx, int cy) {
    if (!area.Contains({cx, cy})) return false;
    QRgb v = px(cx, cy);
    // Treating filled pixels as outside is what ends the search. It also means that a start point
    // that already has the fill colour changes nothing.
    if (v == fill) return false;
    return surface ? v == target : v != target;
  };
  if (!inside(x, y)) return;
  std::vector<TPoint> stack{{x, y}};
  TRect touched(x, y, x + 1, y + 1);
  while (!stack.empty()) {
    TPoint pt = stack.back();
    stack.pop_back();
    // One pixel can be pushed from several neighbours and be filled before its turn, so it is
    // tested again when taken from the stack. The run is then widened to both sides, filled, and
    // its neighbours above and below are queued.
    if (!inside(pt.X, pt.Y)) continue;
    int l = pt.X, r = pt.X;
    while (inside(l - 1, pt.Y)) --l;
    while (inside(r + 1, pt.Y)) ++r;
    for (int cx = l; cx <= r; ++cx) {
      img->setPixel(cx + o.X, pt.Y + o.Y, fill);
      if (inside(cx, pt.Y - 1)) stack.push_back({cx, pt.Y - 1});
      if (inside(cx, pt.Y + 1)) stack.push_back({cx, pt.Y + 1});
    }
    UnionRect(touched, touched, Rect(l, pt.Y, r + 1, pt.Y + 1));
  }
  host_->CanvasChanged(touched);
  if (OnChange) OnChange(this);
}

// The pen position moves to the end of the text even if nothing is drawn. While a path is open the
// letters are added to it as outlines and no pixel changes.
void TCanvas::TextOut(int x, int y, const std::string& text) {
  QFont f = TextFont();
  QFontMetrics fm(f);
  QString s = Q(text);
  int w = fm.horizontalAdvance(s), h = fm.height();
  penPos_ = {x + w, y};
  if (text.empty()) return;
  if (pathOpen_) {
    detail::AddTextToPath(*path_, f, s, x, y, font_.Orientation());
    return;
  }
  QPainter* p = BeginDraw();
  if (!p) return;
  p->translate(x, y);
  // Orientation is in tenths of a degree counter-clockwise, Qt turns clockwise in degrees: 900
  // becomes -90 and the text runs upwards. Background and text are drawn after the turn, so both
  // follow it.
  if (font_.Orientation() != 0) p->rotate(-font_.Orientation() / 10.0);
  if (brush_.Style() != bsClear) p->fillRect(0, 0, w, h, QC(brush_.Color()));
  ApplyFont(*p);
  p->drawText(0, fm.ascent(), s);
  // Turned text stays within w + h of its start, since the far corner of its box is no further
  // away than that. The square around (x,y) therefore covers it at whatever angle.
  TRect touched = font_.Orientation() ? Rect(x - w - h, y - w - h, x + w + h, y + w + h)
                                      : Rect(x, y, x + w, y + h);
  EndDraw(touched);
}

// Unlike TextOut this fills the whole of r with the brush, clips the text to r and leaves the pen
// position where it was.
void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  QPainter* p = BeginDraw();
  if (!p) return;
  p->setClipRect(QR(r), Qt::IntersectClip);
  if (brush_.Style() != bsClear) p->fillRect(QR(r), QC(brush_.Color()));
  ApplyFont(*p);
  QFontMetrics fm(p->font());
  p->drawText(x, y + fm.ascent(), Q(text));
  EndDraw(r);
}

int TCanvas::TextWidth(const std::string& text) {
  return QFontMetrics(TextFont()).horizontalAdvance(Q(text));
}

// The height is that of a line in the font and does not depend on the text, so an empty string
// gives it too.
int TCanvas::TextHeight(const std::string& text) {
  (void)text;
  return QFontMetrics(TextFont()).height();
}

TPoint TCanvas::TextExtent(const std::string& text) { return {TextWidth(text), TextHeight(text)}; }

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  QImage img = graphic->ToImage();
  TRect dest = Bounds(x, y, img.width(), img.height());
  // The plain copy goes through Qt's normal drawing, which respects transparent pixels in icons
  // and transparent bitmaps. Other modes go to BlitImage, which drops the alpha and combines whole
  // rectangles.
  if (copyMode_ == cmSrcCopy) {
    QPainter* p = BeginDraw();
    if (!p) return;
    p->drawImage(x, y, img);
    EndDraw(dest);
  } else {
    BlitImage(dest, img, copyMode_);
  }
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty() || r.IsEmpty()) return;
  QImage img = graphic->ToImage();
  if (copyMode_ == cmSrcCopy) {
    QPainter* p = BeginDraw();
    if (!p) return;
    p->drawImage(QR(r), img);
    EndDraw(r);
  } else {
    BlitImage(r, img, copyMode_);
  }
}

// The copy has the size of r, with black where r reaches outside the picture. It is a separate
// image in RGB32, so callers can edit its rows as 32-bit pixels.
QImage TCanvas::CopyImage(const TRect& r) {
  if (!host_) return QImage();
  QImage* img = host_->CanvasImage();
  if (!img || img->isNull()) return QImage();
  TPoint o = host_->CanvasOrigin();
  // Reading from the picture needs no end of painting: the raster painter writes straight into it.
  return img->copy(r.Left + o.X, r.Top + o.Y, r.Width(), r.Height())
      .convertToFormat(QImage::Format_RGB32);
}

namespace {
bool KnownCopyMode(TCopyMode mode) {
  switch (mode) {
    case cmBlackness: case cmDstInvert: case cmMergeCopy: case cmMergePaint: case cmNotSrcCopy:
    case cmNotSrcErase: case cmPatCopy: case cmPatInvert: case cmPatPaint: case cmSrcAnd:
    case cmSrcCopy: case cmSrcErase: case cmSrcInvert: case cmSrcPaint: case cmWhiteness:
    case ROP_DSPDxax:
      return true;
    default: return false;
  }
}
}  // namespace

void TCanvas::BlitImage(const TRect& dest, const QImage& srcIn, TCopyMode mode) {
  // A raster operation we do not draw is an error to see, not a plain copy.
  if (!KnownCopyMode(mode))
    throw EInvalidGraphicOperation("Unknown copy mode " + std::to_string(mode));
  if (dest.IsEmpty()) return;
  QImage src = srcIn;
  if (src.size() != QSize(dest.Width(), dest.Height()) && mode != cmBlackness &&
      mode != cmWhiteness && mode != cmPatCopy && mode != cmDstInvert)
    src = src.scaled(dest.Width(), dest.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // The loops below read rows as 32-bit pixels, so this format is required. They change a copy;
  // the caller's image stays as it was.
  src = src.convertToFormat(QImage::Format_RGB32);
  QPainter* p = BeginDraw();
  if (!p) return;
  QRect qd = QR(dest);
  QPainter::CompositionMode cm = QPainter::CompositionMode_SourceOver;
  switch (mode) {
    case cmBlackness: p->fillRect(qd, Qt::black); EndDraw(dest); return;
    case cmWhiteness: p->fillRect(qd, Qt::white); EndDraw(dest); return;
    case cmPatCopy: p->fillRect(qd, QC(brush_.Color())); EndDraw(dest); return;
    case cmDstInvert:
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      p->fillRect(qd, Qt::white);
      EndDraw(dest);
      return;
    case cmPatInvert:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p->fillRect(qd, QC(brush_.Color()));
      EndDraw(dest);
      return;
    case cmPatPaint: {
      // Brush OR NOT source OR destination.
      QRgb b = QC(brush_.Color()).rgb();
      // Brush and source are merged here, the destination is added by the raster mode. Per
      // channel, source 0xF0 and brush 0x80 give 0x0F | 0x80 = 0x8F, and over a destination of
      // 0x10 that becomes 0x9F. Inverting also clears the alpha, so it is set again.
      for (int y = 0; y < src.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) row[x] = (~row[x] | b) | 0xFF000000u;
      }
      cm = QPainter::RasterOp_SourceOrDestination;
      break;
    }
    case ROP_DSPDxax: {
      // (S and P) or (not S and D), in two raster passes: clear D under S, then add S and P.
      p->setCompositionMode(QPainter::RasterOp_NotSourceAndDestination);
      // This pass needs the source as it came in, so it must run before the rows are changed. A
      // white source pixel clears the destination and ends up as the brush colour; a black one
      // leaves the destination alone.
      p->drawImage(qd.topLeft(), src);
      QRgb b = QC(brush_.Color()).rgb();
      for (int y = 0; y < src.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) row[x] = (row[x] & b) | 0xFF000000u;
      }
      cm = QPainter::RasterOp_SourceOrDestination;
      break;
    }
    case cmSrcCopy: cm = QPainter::CompositionMode_Source; break;
    case cmSrcAnd: cm = QPainter::RasterOp_SourceAndDestination; break;
    case cmSrcPaint: cm = QPainter::RasterOp_SourceOrDestination; break;
    case cmSrcInvert: cm = QPainter::RasterOp_SourceXorDestination; break;
    case cmNotSrcCopy: cm = QPainter::RasterOp_NotSource; break;
    case cmSrcErase: cm = QPainter::RasterOp_SourceAndNotDestination; break;
    case cmNotSrcErase: cm = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case cmMergePaint: cm = QPainter::RasterOp_NotSourceOrDestination; break;
    case cmMergeCopy: {
      // Source AND brush colour.
      QRgb b = QC(brush_.Color()).rgb();
      for (int y = 0; y < src.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) row[x] = (row[x] & b) | 0xFF000000u;
      }
      // The mode stays at normal drawing, which is a plain copy here because the loop made the
      // pixels opaque.
      break;
    }
    default: break;
  }
  p->setCompositionMode(cm);
  p->drawImage(qd.topLeft(), src);
  EndDraw(dest);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& srcRect) {
  if (!source || dest.IsEmpty() || srcRect.IsEmpty()) return;
  // The source is copied out before anything is drawn, so a canvas can copy onto itself even where
  // the two rectangles overlap.
  QImage img = source->CopyImage(srcRect);
  if (img.isNull()) return;
  const bool srcMono = source->host_ && source->host_->CanvasMonochrome();
  const bool dstMono = host_ && host_->CanvasMonochrome();
  if (srcMono && !dstMono) {
    // One-bit source on colour: 0 takes the text colour, 1 the background colour.
    QRgb zero = QC(textColor_).rgb() | 0xFF000000u, one = QC(bkColor_).rgb() | 0xFF000000u;
    for (int y = 0; y < img.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) row[x] = qGray(row[x]) >= 128 ? one : zero;
    }
  }
  BlitImage(dest, img, copyMode_);
}

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor color) {
  if (!bitmap || bitmap->Empty()) return;
  QImage img = bitmap->ToImage().copy(QR(src)).convertToFormat(QImage::Format_RGB32);
  // Top bytes are forced to 0xFF on both sides so that only the colour decides the match. Matching
  // pixels take the brush colour, and the result is copied plainly whatever CopyMode is set.
  QRgb key = QC(color).rgb() | 0xFF000000u;
  QRgb fill = QC(brush_.Color()).rgb() | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] | 0xFF000000u) == key) row[x] = fill;
  }
  BlitImage(dest, img, cmSrcCopy);
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (r.IsEmpty()) return;
  QPainter* p = BeginDraw();
  if (!p) return;
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Every other pixel of the frame inverted, so that drawing it twice removes it.
  QColor white(255, 255, 255);
  for (int x = r.Left; x < r.Right; x += 2) {
    p->fillRect(x, r.Top, 1, 1, white);
    // In a rectangle one pixel high the top and bottom rows are the same, and inverting a pixel
    // twice would make it vanish. The column loop guards a width of one in the same way.
    if (r.Bottom - 1 != r.Top) p->fillRect(x, r.Bottom - 1, 1, 1, white);
  }
  // The rows above have already handled the corners, so the columns start two below the top, which
  // keeps the every-other pattern, and stop before the last row.
  for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
    p->fillRect(r.Left, y, 1, 1, white);
    if (r.Right - 1 != r.Left) p->fillRect(r.Right - 1, y, 1, 1, white);
  }
  EndDraw(r);
}

// ---- Edges and text

void FillRectColor(HDC dc, const TRect& r, TColor c) {
  if (!dc || r.IsEmpty()) return;
  QPainter* p = dc->BeginDraw();
  if (!p) return;
  p->fillRect(QR(r), QC(c));
  dc->EndDraw(r);
}

struct HPALETTE__ {
  Word version = 0;
  std::vector<TPaletteEntry> entries;
};

namespace {
// The handles given out and not yet deleted. Functions look a handle up here before following it,
// so a deleted or foreign pointer is refused instead of read. The set has no lock, so palettes
// belong to one thread.
std::set<HPALETTE>& LivePalettes() {
  static std::set<HPALETTE> live;
  return live;
}
}  // namespace

// The caller owns the handle and frees it with DeleteObject. Without entries no palette is made
// and the result is null.
HPALETTE CreatePalette(Word Version, const std::vector<TPaletteEntry>& Entries) {
  if (Entries.empty()) return nullptr;
  auto* p = new HPALETTE__{Version, Entries};
  LivePalettes().insert(p);
  return p;
}

std::vector<TPaletteEntry> GetPaletteEntries(HPALETTE Palette) {
  if (!LivePalettes().count(Palette)) return {};
  return Palette->entries;
}

HPALETTE SelectPalette(HDC, HPALETTE, bool) { return nullptr; }

// Returns the old colour so that the caller can put it back. The background colour fills the gaps
// of hatched brushes and stands for the 1 bits when CopyRect copies from a one-bit bitmap; the
// text colour stands for the 0 bits.
TColor SetBkColor(HDC dc, TColor c) {
  if (!dc) return clNone;
  TColor old = dc->BkColor();
  dc->SetBkColorValue(c);
  return old;
}

TColor SetTextColor(HDC dc, TColor c) {
  if (!dc) return clNone;
  TColor old = dc->TextColor();
  dc->SetTextColorValue(c);
  return old;
}

TColor GetBkColor(HDC dc) { return dc ? dc->BkColor() : clNone; }
TColor GetTextColor(HDC dc) { return dc ? dc->TextColor() : clNone; }

struct HRGN__ {
  TRect rect;
};

namespace {
// Does for region handles what LivePalettes does for palettes, and has the same rules.
std::set<HRGN>& LiveRegions() {
  static std::set<HRGN> live;
  return live;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Corners are put in order, so (10,10,0,0) makes the region (0,0,10,10).
  auto* r = new HRGN__{Rect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                           std::max(top, bottom))};
  LiveRegions().insert(r);
  return r;
}

bool DeleteObject(HRGN Region) {
  if (!LiveRegions().erase(Region)) return false;
  delete Region;
  return true;
}

int SelectClipRgn(HDC dc, HRGN Region) {
  if (!dc) return RGN_ERROR;
  // A null handle removes the user clip, while an empty region sets one inside which nothing is
  // drawn. The return value tells the two apart.
  if (!Region) {
    dc->ClearUserClip();
    return SIMPLEREGION;
  }
  if (!LiveRegions().count(Region)) return RGN_ERROR;
  dc->SetUserClip(Region->rect);
  return Region->rect.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// Can only narrow the clip: (0,0,50,50) followed by (40,40,90,90) leaves (40,40,50,50). Without a
// user clip the rectangle becomes the clip, and a disjoint one leaves it empty, so drawing stops
// until the clip is cleared or replaced.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return RGN_ERROR;
  TRect r = Rect(left, top, right, bottom);
  if (dc->HasUserClip() && !IntersectRect(r, r, dc->UserClip())) r = TRect{};
  dc->SetUserClip(r);
  return r.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

UINT RealizePalette(HDC) { return 0; }

bool DeleteObject(HPALETTE Palette) {
  if (!LivePalettes().erase(Palette)) return false;
  delete Palette;
  return true;
}

// Draws up to two rings of one pixel, the outer and then the inner, and optionally fills the
// middle. A ring whose colour is clNone is skipped. When both the raised and the sunken bit of a
// ring are set, raised wins.
void DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags) {
  if (!dc) return;
  struct Pair { TColor tl, br; };
  Pair outer{clNone, clNone}, inner{clNone, clNone};
  bool soft = flags & BF_SOFT;
  if (flags & BF_MONO) {
    if (edge & BDR_OUTER) outer = {clWindowFrame, clWindowFrame};
    if (edge & BDR_INNER) inner = {clWindow, clWindow};
  } else if (flags & BF_FLAT) {
    if (edge & BDR_OUTER) outer = {clBtnShadow, clBtnShadow};
    if (edge & BDR_INNER) inner = {clBtnFace, clBtnFace};
  } else {
    if (edge & BDR_RAISEDOUTER) outer = {soft ? clBtnHighlight : cl3DLight, cl3DDkShadow};
    else if (edge & BDR_SUNKENOUTER) outer = {soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight};
    if (edge & BDR_RAISEDINNER) inner = {soft ? cl3DLight : clBtnHighlight, clBtnShadow};
    else if (edge & BDR_SUNKENINNER) inner = {soft ? clBtnShadow : cl3DDkShadow, cl3DLight};
  }
  QPainter* p = dc->BeginDraw();
  if (!p) return;
  TRect rr = r;
  auto ring = [&](const Pair& pr) {
    if (pr.tl == clNone || rr.IsEmpty()) return;
    int w = rr.Width(), h = rr.Height();
    // Right and bottom are drawn after left and top and so own the corners they share. The
    // rectangle then shrinks on the sides that were asked for: two full rings turn (0,0,20,20)
    // into (2,2,18,18), where the next ring or the middle goes.
    if (flags & BF_LEFT) p->fillRect(rr.Left, rr.Top, 1, h, QC(pr.tl));
    if (flags & BF_TOP) p->fillRect(rr.Left, rr.Top, w, 1, QC(pr.tl));
    if (flags & BF_RIGHT) p->fillRect(rr.Right - 1, rr.Top, 1, h, QC(pr.br));
    if (flags & BF_BOTTOM) p->fillRect(rr.Left, rr.Bottom - 1, w, 1, QC(pr.br));
    if (flags & BF_LEFT) rr.Left++;
    if (flags & BF_TOP) rr.Top++;
    if (flags & BF_RIGHT) rr.Right--;
    if (flags & BF_BOTTOM) rr.Bottom--;
  };
  ring(outer);
  ring(inner);
  if ((flags & BF_MIDDLE) && !rr.IsEmpty())
    p->fillRect(QR(rr), QC((flags & BF_MONO) ? clWindow : clBtnFace));
  // Reports the full rectangle, so it has to come before BF_ADJUST shrinks r to what is left
  // inside.
  dc->EndDraw(r);
  if (flags & BF_ADJUST) r = rr;
}

void DrawFocusRect(HDC dc, const TRect& r) {
  if (dc) dc->DrawFocusRect(r);
}

// Translates the DT_ flags to Qt's and draws or, with DT_CALCRECT, only measures. It returns the
// height of the text in either case, also when there is nothing to draw on. Vertical centring and
// bottom alignment count for single-line text alone.
int DrawText(HDC dc, const std::string& text, TRect& r, UINT format) {
  if (!dc) return 0;
  if (dc->PathOpen()) return detail::DrawTextLaidOut(dc, text, r, format);
  QFont f = dc->TextFont();
  QFontMetrics fm(f);
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  flags |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
  QString s = Q(text);
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    // Shortening needs a known width, so it is left out when measuring, where r is the result and
    // not the limit.
    if (!(format & DT_CALCRECT)) s = fm.elidedText(s, mode, r.Width(), flags);
  }
  // An empty rectangle would leave the text no room, so without word wrap it is measured in a very
  // large box instead.
  QRect bounding = fm.boundingRect(QR(r).isEmpty() && !(format & DT_WORDBREAK)
                                       ? QRect(r.Left, r.Top, 1 << 20, 1 << 20) : QR(r),
                                   flags, s);
  if (format & DT_CALCRECT) {
    int w = bounding.width(), h = bounding.height();
    // An empty text has no width but still takes one line of height. The top left corner of r is
    // kept, and the right and bottom edges are moved to fit.
    if (text.empty()) { w = 0; h = fm.height(); }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return h;
  }
  QPainter* p = dc->BeginDraw();
  if (!p) return bounding.height();
  p->setFont(f);
  if (dc->Brush()->Style() != bsClear) p->fillRect(bounding, QC(dc->Brush()->Color()));
  p->setPen(QC(dc->Font()->Color()));
  p->drawText(QR(r), flags, s);
  dc->EndDraw((format & DT_NOCLIP) ? detail::TR(bounding.united(QR(r))) : r);
  return bounding.height();
}

// ---- TGraphic

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  try {
    LoadFromStream(f);
  } catch (const EInvalidGraphic& e) {
    // Adds the file name to the message and keeps the type, for example "a.bmp: Bitmap image is
    // not valid". Errors from opening the file pass through unchanged.
    throw EInvalidGraphic(fileName + ": " + e.what());
  }
}

void TGraphic::SaveToFile(const std::string& fileName) {
  // The picture is written to memory first, so an error in SaveToStream, such as for an empty
  // bitmap, comes before the file is touched.
  TMemoryStream m;
  SaveToStream(m);
  m.SaveToFile(fileName);
}

// ---- TBitmap

namespace {

// These layouts match the rows of a BMP file, with 24-bit pixels as blue, green, red, so
// SaveToStream can copy rows without converting them. Formats without a case are stored as 24-bit.
QImage::Format NativeFormat(TPixelFormat f) {
  switch (f) {
    case pf1bit: return QImage::Format_Mono;
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf32bit: return QImage::Format_RGB32;
    default: return QImage::Format_BGR888;
  }
}

QList<QRgb> DefaultPalette(TPixelFormat f) {
  QList<QRgb> table;
  if (f == pf1bit) {
    table << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    return table;
  }
  // The 16 classic colours, then a 6x6x6 colour cube, then grays.
  static const int vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                 {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                 {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (auto& c : vga) table << qRgb(c[0], c[1], c[2]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) table << qRgb(r * 51, g * 51, b * 51);
  while (table.size() < 256) {
    // The first 16 + 216 = 232 entries are taken, which leaves 24 grays: entry 232 gets 0, entry
    // 244 gets 12 * 255 / 23 = 133 and entry 255 gets 255.
    int v = (table.size() - 232) * 255 / 23;
    table << qRgb(v, v, v);
  }
  return table;
}

bool Paletted(TPixelFormat f) { return f == pf1bit || f == pf8bit; }

// Converts to the stored format, using the default palette when the table is empty. An image that
// already has the right format and palette is returned as it is, keeping its indexes; otherwise
// colours map to palette entries without dithering.
QImage ToNative(const QImage& src, TPixelFormat f, const QList<QRgb>& table) {
  if (Paletted(f)) {
    QList<QRgb> t = table.isEmpty() ? DefaultPalette(f) : table;
    if (src.format() == NativeFormat(f) && src.colorTable() == t) return src;
    return src.convertToFormat(NativeFormat(f), t, Qt::ThresholdDither | Qt::AvoidDither);
  }
  return src.convertToFormat(NativeFormat(f));
}

}  // namespace

TBitmap::TBitmap() : canvas_(this) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : canvas_(this) {
  format_ = format == pfDevice || format == pfCustom ? pf24bit : format;
  if (format_ == pf4bit) throw EInvalidGraphicOperation("4-bit bitmaps are not supported");
  SetSize(width, height);
}

// The painter slot may still point at either image, so it is released before they are freed.
TBitmap::~TBitmap() {
  if (work_) ReleaseImagePainter(work_.get());
  if (image_) ReleaseImagePainter(image_.get());
}

int TBitmap::Width() const { return image_ ? image_->width() : emptyWidth_; }
int TBitmap::Height() const { return image_ ? image_->height() : emptyHeight_; }
bool TBitmap::Empty() const { return !image_ || image_->isNull(); }
void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

// Resizing keeps the old picture at the top left, cut off or extended with white, and keeps its
// palette. Negative sizes count as 0, and a size of 0 either way drops the picture.
void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == Width() && h == Height() && image_) return;
  Flush();
  if (w == 0 || h == 0) {
    image_.reset();
    // Clears the remembered sizes, so they must be stored after it. On a new bitmap SetWidth(40)
    // leaves 40x0 without an image, and SetHeight(30) then reads the width 40 back and makes
    // 40x30.
    StorageReplaced();
    // Kept so that setting the width and then the height makes a picture of both.
    emptyWidth_ = w;
    emptyHeight_ = h;
    return;
  }
  QImage fresh(w, h, QImage::Format_RGB32);
  if (fresh.isNull()) throw EOutOfResources("Not enough memory for a bitmap of " +
                                            std::to_string(w) + "x" + std::to_string(h));
  fresh.fill(Qt::white);  // a new bitmap is white, as the toolkit's canvas starts
  if (image_ && !image_->isNull()) {
    QPainter p(&fresh);
    p.drawImage(0, 0, image_->convertToFormat(QImage::Format_RGB32));
  }
  QList<QRgb> table = image_ ? image_->colorTable() : QList<QRgb>();
  image_ = std::make_unique<QImage>(ToNative(fresh, format_, table));
  StorageReplaced();
}

void TBitmap::SetPixelFormat(TPixelFormat f) {
  if (f == pfDevice || f == pfCustom) f = pf24bit;
  if (f == pf4bit)
    throw EInvalidGraphicOperation("4-bit bitmaps are not supported; use pf8bit");
  if (f == format_) return;
  Reformat(f);
}

// Colours pass through RGB32. No palette is handed on, so a change to a format with a palette uses
// the default one.
void TBitmap::Reformat(TPixelFormat f) {
  Flush();
  format_ = f;
  if (image_) {
    QImage rgb = image_->convertToFormat(QImage::Format_RGB32);
    image_ = std::make_unique<QImage>(ToNative(rgb, f, {}));
  }
  StorageReplaced();
}

void TBitmap::Touch() {
  // The version goes up before listeners are told, so that one calling ToImage at once gets the
  // new picture and not the cached one.
  ++version_;
  Changed();
}

// Follows each replacement of image_. It drops the canvas copy, which shows the old pixels, and so
// needs a Flush beforehand: that ends a painter on the copy and saves drawing that is to be kept.
void TBitmap::StorageReplaced() {
  emptyWidth_ = emptyHeight_ = 0;
  work_.reset();
  newer_ = kInSync;
  Touch();
}

// Ends painters on both images and writes canvas drawing back into the stored pixels. Code that
// reads or replaces image_ calls it first. It is const because reading methods need it too. With a
// palette, drawn colours become palette entries at this point.
void TBitmap::Flush() const {
  if (work_) ReleaseImagePainter(work_.get());
  if (image_) ReleaseImagePainter(image_.get());
  if (newer_ == kWorkNewer && work_ && image_) {
    *image_ = ToNative(*work_, format_, image_->colorTable());
    newer_ = kInSync;
  }
}

// Builds the RGB32 copy on first use and again after ScanLine has handed out the stored pixels.
// 32-bit bitmaps need no copy, as the canvas paints on their storage.
void TBitmap::MakeWorkCurrent() const {
  if (!image_ || format_ == pf32bit) return;
  if (!work_ || newer_ == kStorageNewer) {
    if (work_) ReleaseImagePainter(work_.get());
    work_ = std::make_unique<QImage>(image_->convertToFormat(QImage::Format_RGB32));
    newer_ = kInSync;
  }
}

QImage* TBitmap::CanvasImage() {
  if (!image_ || image_->isNull()) return nullptr;
  if (format_ == pf32bit) return image_.get();
  MakeWorkCurrent();
  return work_.get();
}

void TBitmap::CanvasChanged(const TRect&) {
  if (format_ != pf32bit) newer_ = kWorkNewer;
  Touch();
}

// The caller may write through the pointer, so the canvas copy is marked out of date and the
// version raised in advance. Get the pointer again after drawing, resizing or a format change, as
// the storage may have moved, and after ToImage, as later writes through an old pointer do not
// outdate its cache.
void* TBitmap::ScanLine(int row) {
  if (!image_ || row < 0 || row >= image_->height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  Flush();
  if (format_ != pf32bit) newer_ = kStorageNewer;
  ++version_;
  return image_->scanLine(row);
}

int TBitmap::BytesPerScanLine() const {
  return image_ ? int(image_->bytesPerLine()) : 0;
}

std::vector<TColor> TBitmap::Palette() const {
  std::vector<TColor> out;
  if (!image_) return out;
  Flush();
  for (QRgb c : image_->colorTable()) out.push_back(RGB(qRed(c), qGreen(c), qBlue(c)));
  return out;
}

// Pixel indexes stay, so the picture changes colour with its palette. Flush comes first, since
// canvas drawing has to be turned into indexes under the old palette. Short lists are filled up
// with black to 2 or 256 entries; bitmaps without a palette ignore the call.
void TBitmap::SetPalette(const std::vector<TColor>& colours) {
  if (!Paletted(format_) || !image_) return;
  Flush();
  QList<QRgb> table;
  for (TColor c : colours) table << QC(c).rgb();
  int needed = format_ == pf1bit ? 2 : 256;
  while (table.size() < needed) table << qRgb(0, 0, 0);
  image_->setColorTable(table);
  StorageReplaced();
}

// Without a fixed colour the bottom left pixel decides: in a bitmap 16 high that is (0,15).
TColor TBitmap::TransparentColor() const {
  if (mode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  const QImage& img = Image();
  return detail::FromQColor(QColor::fromRgb(img.pixel(0, img.height() - 1)));
}

const QImage& TBitmap::Image() const {
  Flush();
  static const QImage empty;
  return image_ ? *image_ : empty;
}

void TBitmap::SetImage(const QImage& image) {
  Flush();
  if (image.isNull()) {
    image_.reset();
    StorageReplaced();
    return;
  }
  // The bitmap takes on the format nearest to that of the image, so SetImage can change the pixel
  // format. Layouts not listed are stored as 24-bit.
  switch (image.format()) {
    case QImage::Format_Mono: case QImage::Format_MonoLSB: format_ = pf1bit; break;
    case QImage::Format_Indexed8: format_ = pf8bit; break;
    case QImage::Format_RGB555: format_ = pf15bit; break;
    case QImage::Format_RGB16: format_ = pf16bit; break;
    case QImage::Format_RGB32: case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: format_ = pf32bit; break;
    default: format_ = pf24bit; break;
  }
  QImage src = image;
  if (format_ == pf32bit && image.hasAlphaChannel())
    src = image.convertToFormat(QImage::Format_ARGB32);
  QList<QRgb> table = src.colorTable();
  if (format_ == pf32bit) {
    src = src.convertToFormat(QImage::Format_ARGB32);
    src.reinterpretAsFormat(QImage::Format_RGB32);  // keep the alpha byte, as a 32-bit DIB does
  }
  image_ = std::make_unique<QImage>(ToNative(src, format_, table));
  StorageReplaced();
}

QImage TBitmap::ToImage() const {
  if (!image_) return QImage();
  // The cached picture is good as long as the version has not moved, so repeated drawing of an
  // unchanged bitmap costs no conversion.
  if (cache_ && cacheVersion_ == version_) return *cache_;
  QImage base;
  if (format_ == pf32bit) {
    // base shares its pixels with the bitmap. Once the painter is ended, the next drawing call has
    // to begin a new one, and Qt separates the two images then, so the picture returned here keeps
    // its content.
    ReleaseImagePainter(image_.get());
    base = *image_;
  } else if (work_ && newer_ != kStorageNewer) {
    ReleaseImagePainter(work_.get());
    base = *work_;
  } else {
    base = image_->convertToFormat(QImage::Format_RGB32);
  }
  if (transparent_) {
    QImage masked = base.convertToFormat(QImage::Format_ARGB32);
    TColor tc = TransparentColor();
    // Compared without the top byte, since the colour alone decides. Matching pixels become fully
    // transparent and the others fully opaque, whatever alpha they had.
    QRgb key = QC(tc).rgb() & 0xFFFFFFu;
    for (int y = 0; y < masked.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
      for (int x = 0; x < masked.width(); ++x)
        row[x] = (row[x] & 0xFFFFFFu) == key ? 0u : (row[x] | 0xFF000000u);
    }
    base = masked;
  }
  cache_ = std::make_unique<QImage>(base);
  cacheVersion_ = version_;
  return base;
}

void TBitmap::Assign(const TGraphic* source) {
  if (source == this) return;
  if (!source) { SetSize(0, 0); return; }
  // Another bitmap is taken over with its format, palette and transparency settings. It is flushed
  // first so that what was drawn on its canvas comes along.
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    Flush();
    b->Flush();
    format_ = b->format_;
    image_ = b->image_ ? std::make_unique<QImage>(*b->image_) : nullptr;
    transparent_ = b->transparent_;
    transparentColor_ = b->transparentColor_;
    mode_ = b->mode_;
    StorageReplaced();
    return;
  }
  QImage img = source->ToImage();
  Flush();
  format_ = pf24bit;
  // Other graphics arrive as a finished picture and are stored as 24-bit, which has no room for
  // alpha.
  image_ = img.isNull() ? nullptr : std::make_unique<QImage>(img.convertToFormat(QImage::Format_BGR888));
  StorageReplaced();
}

namespace {

// BMP numbers are stored low byte first: 0x36 0x04 reads as 0x0436 = 1078. The caller must have
// checked that the bytes are there.
unsigned BmpU16(const std::string& data, std::size_t o) {
  return unsigned((unsigned char)data[o]) | unsigned((unsigned char)data[o + 1]) << 8;
}
std::uint32_t BmpU32(const std::string& data, std::size_t o) { return BmpU16(data, o) | BmpU16(data, o + 2) << 16; }

// Checks a BMP's header against its bytes before Qt reads it: Qt makes the whole picture first
// and then reads row after row until the data ends, so a header claiming millions of rows over
// a few bytes would cost seconds and hundreds of megabytes. Returns the reason it is refused, or
// nullptr when the data can hold the picture. Run-length data is held to 128 pixels a byte (a
// two-byte run gives at most 255).
const char* BitmapDataProblem(const std::string& data) {
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return "no bitmap header";
  const std::uint32_t offBits = BmpU32(data, 10);
  const std::uint32_t headerSize = BmpU32(data, 14);
  std::int64_t width, height;
  unsigned bits, compression = 0;
  // The short 12-byte header holds 16-bit sizes and no compression field. Other headers need at
  // least 40 bytes, so with the 14 bytes before them the data has to reach 54.
  if (headerSize == 12) {
    width = BmpU16(data, 18);
    height = BmpU16(data, 20);
    bits = BmpU16(data, 24);
  } else {
    if (headerSize < 40 || data.size() < 54) return "no bitmap header";
    width = std::int32_t(BmpU32(data, 18));
    height = std::int32_t(BmpU32(data, 22));
    bits = BmpU16(data, 28);
    compression = BmpU32(data, 30);
  }
  // A negative height means that the rows are stored top down. The values are 64 bits wide, so
  // even the lowest 32-bit number can be negated.
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || bits == 0 || bits > 32) return "no pixels";
  // A pixel offset beyond the end counts as nothing available; plain subtraction would wrap round
  // to a huge number.
  const std::uint64_t available = offBits < data.size() ? data.size() - offBits : 0;
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (compression == 1 || compression == 2) return pixels <= 128 * available ? nullptr : "run-length data is too short";
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, rounded up to 8 words or 32
  // bytes, so 5 rows need 160 bytes. The 64-bit product cannot overflow with 32-bit sizes and at
  // most 32 bits per pixel.
  const std::uint64_t rowBytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
  return rowBytes * std::uint64_t(height) <= available ? nullptr : "pixel data is shorter than the header says";
}

}  // namespace

// Takes the rest of the stream, so nothing stored behind the bitmap can be read afterwards. The
// bitmap itself is changed after decoding has succeeded; when an exception is thrown here it keeps
// its old picture.
void TBitmap::LoadFromStream(TStream& s) {
  std::string data = s.ReadRest();
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
    throw EInvalidGraphic("Bitmap image is not valid");
  if (const char* problem = BitmapDataProblem(data))
    throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + problem);
  auto u16 = [&](std::size_t o) { return BmpU16(data, o); };
  auto u32 = [&](std::size_t o) { return BmpU32(data, o); };
  unsigned headerSize = u32(14);
  unsigned bits = headerSize == 12 ? u16(24) : u16(28);
  unsigned compression = headerSize >= 40 ? u32(30) : 0;
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()), "BMP") ||
      img.isNull())
    throw EInvalidGraphic("Bitmap image is not valid");
  TPixelFormat f;
  switch (bits) {
    case 1: f = pf1bit; break;
    case 4: case 8: f = pf8bit; break;  // 4-bit files become 8-bit (no 4-bit storage)
    // With compression 3 the colour masks follow the header at offset 54. A red mask of 0xF800 is
    // five bits at the top, the 5-6-5 layout; 16-bit files without it are kept as 5-5-5.
    case 16: f = (compression == 3 && data.size() >= 58 && u32(54) == 0xF800) ? pf16bit : pf15bit; break;
    case 32: f = pf32bit; break;
    default: f = pf24bit; break;
  }
  Flush();
  format_ = f;
  QList<QRgb> table = img.colorTable();
  // Files may list fewer than 256 colours. Filling up with black makes the table the same as the
  // one given to ToNative below, which then keeps the pixel indexes instead of matching colours
  // anew.
  if (f == pf8bit && img.format() == QImage::Format_Indexed8) {
    while (table.size() < 256) table << qRgb(0, 0, 0);
    img.setColorTable(table);
  }
  if (f == pf32bit) img = img.convertToFormat(QImage::Format_RGB32);
  image_ = std::make_unique<QImage>(ToNative(img, f, table));
  StorageReplaced();
}

void TBitmap::SaveToStream(TStream& s) {
  Flush();
  if (!image_) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
  const QImage& img = *image_;
  int bits = format_ == pf1bit ? 1 : format_ == pf8bit ? 8 : format_ == pf15bit || format_ == pf16bit ? 16
             : format_ == pf32bit ? 32 : 24;
  int w = img.width(), h = img.height();
  int stride = ((w * bits + 31) / 32) * 4;
  int colours = bits <= 8 ? (1 << bits) : 0;
  int masks = format_ == pf16bit ? 12 : 0;
  // Pixels start after both headers, the masks and the palette: 14 + 40 + 256 * 4 = 1078 for
  // 8-bit, 66 for 5-6-5 with its 12 mask bytes, and 54 for 24-bit.
  std::uint32_t offset = 14 + 40 + masks + colours * 4;
  std::uint32_t fileSize = offset + std::uint32_t(stride) * std::uint32_t(h);
  std::vector<std::uint8_t> out;
  auto put16 = [&](unsigned v) { out.push_back(std::uint8_t(v)); out.push_back(std::uint8_t(v >> 8)); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  out.push_back('B'); out.push_back('M');
  put32(fileSize); put32(0); put32(offset);
  put32(40); put32(std::uint32_t(w)); put32(std::uint32_t(h)); put16(1); put16(unsigned(bits));
  put32(format_ == pf16bit ? 3 : 0); put32(std::uint32_t(stride) * std::uint32_t(h));
  put32(3780); put32(3780); put32(std::uint32_t(colours)); put32(0);
  if (masks) { put32(0xF800); put32(0x07E0); put32(0x001F); }
  QList<QRgb> table = img.colorTable();
  for (int i = 0; i < colours; ++i) {
    QRgb c = i < table.size() ? table[i] : 0;
    out.push_back(std::uint8_t(qBlue(c))); out.push_back(std::uint8_t(qGreen(c)));
    out.push_back(std::uint8_t(qRed(c))); out.push_back(0);
  }
  // Only the pixels' bytes of each row: the image's own row padding is never initialised, and
  // the file's padding stays zero so that the same picture always saves the same bytes.
  const qsizetype used = std::min<qsizetype>((qsizetype(w) * bits + 7) / 8, img.bytesPerLine());
  // The height is written as a positive number, which in a BMP means bottom row first, so the loop
  // runs upwards.
  for (int y = h - 1; y >= 0; --y) {
    const uchar* row = img.constScanLine(y);
    std::size_t at = out.size();
    // Adds a whole zeroed row and then copies the used bytes over it. Ten pixels of 1 bit use 2
    // bytes of a 4-byte row, and the other 2 stay zero.
    out.resize(at + std::size_t(stride), 0);
    std::memcpy(out.data() + at, row, std::size_t(used));
  }
  s.WriteBuffer(out.data(), std::int64_t(out.size()));
}

void TBitmap::LoadFromResourceName(const std::string& name) {
  std::string path = FindResourceFile(name, {"", ".bmp"});
  LoadFromFile(path);
}

void TBitmap::LoadFromResourceID(int Ident) { LoadFromResourceName(std::to_string(Ident)); }

// Switching on makes a mask from the canvas brush colour, so set the brush first. Switching off
// gives 24-bit, whatever the format was.
void TBitmap::SetMonochrome(bool m) {
  if (!m) {
    SetPixelFormat(pf24bit);
    return;
  }
  if (format_ == pf1bit) return;
  Mask(canvas_.Brush()->Color());
}

// Pixels of the given colour become white and the rest black, stored with 1 bit each. Without a
// picture just the format changes.
void TBitmap::Mask(TColor TransparentColor) {
  if (!image_) {
    SetPixelFormat(pf1bit);
    return;
  }
  Flush();
  QImage rgb = image_->convertToFormat(QImage::Format_RGB32);
  const QRgb key = QC(TransparentColor).rgb() | 0xFF000000u;
  for (int y = 0; y < rgb.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(rgb.scanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      row[x] = (row[x] | 0xFF000000u) == key ? 0xFFFFFFFFu : 0xFF000000u;
  }
  format_ = pf1bit;
  image_ = std::make_unique<QImage>(ToNative(rgb, pf1bit, {}));
  StorageReplaced();
}

// ---- TIcon

TIcon::TIcon() = default;
TIcon::~TIcon() = default;
int TIcon::Width() const { return image_ ? image_->width() : 0; }
int TIcon::Height() const { return image_ ? image_->height() : 0; }
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
bool TIcon::Empty() const { return !image_ || image_->isNull(); }

void TIcon::LoadFromStream(TStream& s) {
  std::string data = s.ReadRest();
  // Data that starts like a BMP gets the same size check as a bitmap. Other data goes straight to
  // Qt, which tells the format from the content. On failure the old icon is kept.
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M' && BitmapDataProblem(data))
    throw EInvalidGraphic("Icon image is not valid");
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(data.size())) || img.isNull())
    throw EInvalidGraphic("Icon image is not valid");
  image_ = std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32));
  Changed();
}

void TIcon::SaveToStream(TStream& s) {
  if (!image_) throw EInvalidGraphicOperation("Cannot save an empty icon");
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  image_->save(&buf, "PNG");  // icons are written as PNG: Qt writes no ICO without a plugin
  s.WriteBuffer(bytes.constData(), bytes.size());
}

void TIcon::Assign(const TGraphic* source) {
  if (source == this) return;
  // ToImage of a transparent bitmap already has its key colour made transparent, so the icon keeps
  // the see-through parts.
  image_ = source && !source->Empty() ? std::make_unique<QImage>(source->ToImage()) : nullptr;
  Changed();
}

QImage TIcon::ToImage() const { return image_ ? *image_ : QImage(); }

// ---- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Takes ownership and destroys the graphic held before, so pointers to that one become invalid.
// The new graphic reports its changes through this picture, in place of a handler it may have had,
// and listeners are told of the swap.
void TPicture::Adopt(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  if (graphic_) graphic_->OnChange = [this](TObject* s) { GraphicChanged(s); };
  GraphicChanged(this);
}

void TPicture::GraphicChanged(TObject*) {
  if (OnChange) OnChange(this);
}

// Stores a copy, and the caller keeps g. The copy is finished before the old graphic goes, so
// passing the picture's own graphic works. Types other than bitmap and JPEG are kept as an icon.
void TPicture::SetGraphic(TGraphic* g) {
  if (!g) { Adopt(nullptr); return; }
  std::unique_ptr<TGraphic> copy;
  if (dynamic_cast<TBitmap*>(g)) copy = std::make_unique<TBitmap>();
  else if (dynamic_cast<TJPEGImage*>(g)) copy = std::make_unique<TJPEGImage>();
  else copy = std::make_unique<TIcon>();
  copy->Assign(g);
  copy->SetTransparent(g->Transparent());
  Adopt(std::move(copy));
}

// Asking for the bitmap converts what the picture holds: an icon or JPEG is replaced for good by a
// bitmap of it, and an empty picture gets an empty bitmap. The picture owns the result.
TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
  auto b = std::make_unique<TBitmap>();
  if (graphic_) b->Assign(graphic_.get());
  Adopt(std::move(b));
  return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);  // a dot in a folder name is no extension
  for (char& c : ext) c = char(std::tolower((unsigned char)c));
  std::unique_ptr<TGraphic> g;
  if (ext == ".bmp" || ext == ".dib") g = std::make_unique<TBitmap>();
  else if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") g = std::make_unique<TJPEGImage>();
  else if (ext == ".ico" || ext == ".png" || ext == ".cur") g = std::make_unique<TIcon>();
  else throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  // Loading comes before Adopt, so a file that cannot be read leaves the present graphic in place.
  // PNG files load as icons, which keep their alpha.
  g->LoadFromFile(fileName);
  Adopt(std::move(g));
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (!graphic_) throw EInvalidGraphicOperation("Cannot save an empty picture");
  // The graphic held decides the file's format, not the extension: an icon is written as PNG under
  // whatever name is given.
  graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture* source) {
  if (source == this) return;
  SetGraphic(source ? source->graphic_.get() : nullptr);
}

// ---- Resources

std::string FindResourceFile(const std::string& name, std::initializer_list<const char*> exts) {
  std::string dir = settings::ProgramDir() + "/Resources";
  // Endings are tried in the order given. Callers here list the empty one first, so a file with
  // exactly this name wins over one with an ending added.
  for (const char* ext : exts) {
    std::string found = settings::FindFileNoCase(dir, name + ext);
    if (!found.empty()) return found;
  }
  throw EResNotFound("Resource " + name + " not found");
}

std::string LoadResourceString(const std::string& name) {
  std::string path = FindResourceFile(name, {"", ".txt"});
  // Binary mode keeps the bytes as they are in the file, line ends included.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EResNotFound("Resource " + name + " cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvane::vcl
