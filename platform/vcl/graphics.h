// Drawing: pens, brushes, fonts, the canvas over QPainter, bitmaps with Windows-layout scan lines,
// JPEG pictures through libjpeg, icons and the picture container.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

class QImage;
class QPainter;
class QPainterPath;
class QFont;
class QPaintDevice;

namespace korvane::vcl {

class TCanvas;

// Pens, brushes and fonts report every change through OnChange (the canvas or control that owns
// them listens).
class TGraphicsObject : public TObject {
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed() { if (OnChange) OnChange(this); }
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor,
                pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                   bsDiagCross };

class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; Changed(); }
  int Width() const { return width_; }
  void SetWidth(int w) { width_ = w < 1 ? 1 : w; Changed(); }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s) { style_ = s; Changed(); }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m) { mode_ = m; Changed(); }
  void Assign(const TPen& other);

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

class TBitmap;

class TBrush : public TGraphicsObject {
 public:
  ~TBrush() override;
  TColor Color() const { return color_; }
  // Setting a colour makes a clear brush solid again, as the toolkit does.
  void SetColor(TColor c) { color_ = c; if (style_ == bsClear) style_ = bsSolid; Changed(); }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s) { style_ = s; Changed(); }
  // A pattern bitmap (copied); null clears it.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(TBitmap* b);
  void Assign(const TBrush& other);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  std::unique_ptr<TBitmap> bitmap_;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> l) { for (auto f : l) bits_ |= f; }
  constexpr bool Contains(TFontStyle f) const { return (bits_ & f) != 0; }
  constexpr TFontStyles& operator<<(TFontStyle f) { bits_ |= f; return *this; }
  constexpr TFontStyles& operator>>(TFontStyle f) { bits_ &= ~unsigned(f); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr unsigned Bits() const { return bits_; }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

 private:
  unsigned bits_ = 0;
};
enum TFontPitch { fpDefault, fpVariable, fpFixed };
// How letters are drawn: the toolkit's choice, with smoothed edges, or in the font colour only
// (no in-between colours at the edges, for pictures whose black is transparent).
enum TFontQuality { fqDefault, fqAntialiased, fqNonAntialiased };
using TFontCharset = Byte;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;

// Screen resolution the layer assumes for point sizes (Height = -Size * 96 / 72).
constexpr int PixelsPerInch = 96;

class TFont : public TGraphicsObject {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; Changed(); }
  // Size in points; Height in pixels (negative = character height, as the toolkit stores it).
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int h) { height_ = h; Changed(); }
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; Changed(); }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s) { style_ = s; Changed(); }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch p) { pitch_ = p; Changed(); }
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset c) { charset_ = c; Changed(); }
  // Text angle in tenths of a degree, counter-clockwise (the escapement of the system font).
  int Orientation() const { return orientation_; }
  void SetOrientation(int tenths) { orientation_ = tenths; Changed(); }
  TFontQuality Quality() const { return quality_; }
  void SetQuality(TFontQuality q) { quality_ = q; Changed(); }
  void Assign(const TFont& other);
  bool operator==(const TFont& o) const;

  // The Qt font this font stands for: the name mapped to an installed family, pixel-sized.
  QFont ToQFont() const;

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;  // 8 points
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontPitch pitch_ = fpDefault;
  TFontCharset charset_ = DEFAULT_CHARSET;
  int orientation_ = 0;
  TFontQuality quality_ = fqDefault;
};

// The installed family that stands for a font name of the program (Arial, Tahoma, MS Sans Serif
// -> DejaVu Sans; Courier New -> DejaVu Sans Mono; Times New Roman -> DejaVu Serif ...).
std::string MapFontName(const std::string& name);

// ---- Copy modes (the raster operation codes)
using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = 0x00000042, cmDstInvert = 0x00550009, cmMergeCopy = 0x00C000CA,
                    cmMergePaint = 0x00BB0226, cmNotSrcCopy = 0x00330008,
                    cmNotSrcErase = 0x001100A6, cmPatCopy = 0x00F00021, cmPatInvert = 0x005A0049,
                    cmPatPaint = 0x00FB0A09, cmSrcAnd = 0x008800C6, cmSrcCopy = 0x00CC0020,
                    cmSrcErase = 0x00440328, cmSrcInvert = 0x00660046, cmSrcPaint = 0x00EE0086,
                    cmWhiteness = 0x00FF0062;
// Brush where the source is white (its 1 bits), destination where it is black: D xor (S and
// (P xor D)). Copying a monochrome picture with it paints the brush through the picture's white.
constexpr TCopyMode ROP_DSPDxax = 0x00E20746;
constexpr DWORD SRCCOPY = cmSrcCopy, SRCAND = cmSrcAnd, SRCPAINT = cmSrcPaint,
                SRCINVERT = cmSrcInvert, NOTSRCCOPY = cmNotSrcCopy, MERGECOPY = cmMergeCopy,
                BLACKNESS = cmBlackness, WHITENESS = cmWhiteness, DSTINVERT = cmDstInvert,
                PATCOPY = cmPatCopy;

// ---- DrawEdge / DrawText flags
constexpr UINT BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002, BDR_RAISEDINNER = 0x0004,
               BDR_SUNKENINNER = 0x0008, BDR_OUTER = 0x0003, BDR_INNER = 0x000C,
               BDR_RAISED = 0x0005, BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
               EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
               EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008,
               BF_TOPLEFT = BF_TOP | BF_LEFT, BF_TOPRIGHT = BF_TOP | BF_RIGHT,
               BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT, BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
               BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM, BF_DIAGONAL = 0x0010,
               BF_MIDDLE = 0x0800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
               BF_MONO = 0x8000;
constexpr UINT DT_TOP = 0x0000, DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002,
               DT_VCENTER = 0x0004, DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010,
               DT_SINGLELINE = 0x0020, DT_EXPANDTABS = 0x0040, DT_NOCLIP = 0x0100,
               DT_CALCRECT = 0x0400, DT_NOPREFIX = 0x0800, DT_EDITCONTROL = 0x2000,
               DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_WORD_ELLIPSIS = 0x40000;

// Where a canvas draws: the layer's bitmaps and controls provide the picture to paint into.
class TCanvasHost {
 public:
  virtual ~TCanvasHost() = default;
  // The picture to draw into (may be reallocated between drawing runs; the host then calls
  // TCanvas::ReleasePainter first). Null when there is nothing to draw on yet.
  virtual QImage* CanvasImage() = 0;
  // Offset of the canvas's (0,0) in the picture and the clip in canvas coordinates
  // (an empty clip means no clip).
  virtual TPoint CanvasOrigin() { return {}; }
  virtual TRect CanvasClip() { return {}; }
  // A one-bit picture: its black pixels are 0, its white ones 1 when copied onto colour.
  virtual bool CanvasMonochrome() { return false; }
  // Called after drawing touched `r` (canvas coordinates).
  virtual void CanvasChanged(const TRect& r) = 0;
};

// Draws with pen, brush and font into its host's picture, or into a borrowed QPainter while a
// Qt widget paints (owner-drawn items). Coordinates follow the toolkit: right and bottom edges of
// rectangles are exclusive, LineTo leaves out its end point.
class TCanvas : public TObject {
 public:
  explicit TCanvas(TCanvasHost* host = nullptr);
  ~TCanvas() override;

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  HDC Handle() { return this; }
  bool HandleAllocated() const;
  // The area drawing reaches, in canvas coordinates.
  TRect ClipRect();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int w, int h);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void FloodFill(int x, int y, TColor color, bool surface);  // fsSurface when `surface`
  TColor Pixels(int x, int y);  // clNone outside the picture
  void SetPixels(int x, int y, TColor c);
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  TPoint TextExtent(const std::string& text);
  void Draw(int x, int y, class TGraphic* graphic);
  void StretchDraw(const TRect& r, class TGraphic* graphic);
  // Copies srcRect of `source` scaled into dest, combined by CopyMode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& srcRect);
  // Copies with every pixel of `color` replaced by the brush.
  void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor color);
  void DrawFocusRect(const TRect& r);
  void Refresh() {}
  // Serialises drawing from several threads on one canvas.
  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }
  bool TryLock() { return lock_.try_lock(); }

  TNotifyEvent OnChange, OnChanging;

  // ---- For the layer's own code
  // Ends the painter kept open between calls so the host may read, resize or show its picture.
  void ReleasePainter();
  // Draws into `painter` (already positioned) until DetachPainter.
  void AttachPainter(QPainter* painter);
  void DetachPainter();
  // Limits drawing to `clip` (canvas coordinates) while a paint message is handled; empty = none.
  void SetPaintClip(const TRect& clip);
  // The device's colours for one-bit copies: a monochrome source copied onto a colour canvas
  // gives the text colour for 0 (black) and the background colour for 1 (white).
  TColor BkColor() const { return bkColor_; }
  void SetBkColorValue(TColor c) { bkColor_ = c; }
  TColor TextColor() const { return textColor_; }
  void SetTextColorValue(TColor c) { textColor_ = c; }
  // A rectangle every drawing is clipped to, on top of the paint clip (canvas coordinates).
  void SetUserClip(const TRect& clip) { userClip_ = clip; hasUserClip_ = true; }
  void ClearUserClip() { hasUserClip_ = false; }
  bool HasUserClip() const { return hasUserClip_; }
  const TRect& UserClip() const { return userClip_; }
  // A copy of the host picture's area `r` (canvas coordinates), flushed.
  QImage CopyImage(const TRect& r);
  // The painter to draw with, set up for this canvas (origin, clip); null when nothing to draw on.
  QPainter* BeginDraw();
  void EndDraw(const TRect& touched);
  // Extra pixels after every character of the text drawn and measured (SetTextCharacterExtra).
  int CharExtra() const { return charExtra_; }
  void SetCharExtraValue(int extra) { charExtra_ = extra; }
  // The Qt font text is measured and drawn with: Font() plus the character extra.
  QFont TextFont() const;
  // The text path (BeginPath): while it is open, text output adds outlines to it and paints
  // nothing; it is kept closed until StrokePath uses it up.
  bool PathOpen() const { return pathOpen_; }
  QPainterPath* TextPath() { return path_.get(); }
  void BeginTextPath();
  bool EndTextPath();
  bool StrokeTextPath();

 private:
  void ApplyPen(QPainter& p);
  void ApplyBrush(QPainter& p);
  void ApplyFont(QPainter& p);
  void ApplyPenMode(QPainter& p);
  void BlitImage(const TRect& dest, const QImage& src, TCopyMode mode);
  TCanvasHost* host_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_;
  QPainter* external_ = nullptr;     // borrowed from a Qt paint event
  QPainter* active_ = nullptr;       // the painter of the running operation
  TRect paintClip_;
  TRect userClip_;
  bool hasUserClip_ = false;
  TColor bkColor_ = clWhite, textColor_ = clBlack;
  std::recursive_mutex lock_;
  int charExtra_ = 0;
  std::unique_ptr<QPainterPath> path_;
  bool pathOpen_ = false;
  // The paint clip and the user clip together; false when neither applies.
  bool CombinedClip(TRect& clip) const;
};

void DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags);
void DrawFocusRect(HDC dc, const TRect& r);
// Returns the text height; with DT_CALCRECT only measures and widens/heightens r.
int DrawText(HDC dc, const std::string& text, TRect& r, UINT format);
// DrawText with DT_EDITCONTROL: with DT_WORDBREAK a word wider than the rectangle is broken
// between characters instead of running past the edge. Text drawn while a path is open goes
// into the path.
int DrawTextEx(HDC dc, const std::string& text, TRect& r, UINT format);
// The text at a point, with no options (no opaque box, no clip rectangle); the pen position
// stays where it was. Honours the font's orientation, the character extra and an open path.
bool ExtTextOut(HDC dc, int x, int y, const std::string& text);
// Extra spacing after every character, honoured by drawing and measuring on that canvas;
// answers the previous value.
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// Text outlines as a path: between BeginPath and EndPath text output (TextOut, ExtTextOut,
// DrawText, DrawTextEx) adds its outlines to the canvas's path instead of painting;
// StrokePath draws the closed path's outline with the pen and discards it. Each answers false
// when out of order (no dc, no path begun, path still open).
bool BeginPath(HDC dc);
bool EndPath(HDC dc);
bool StrokePath(HDC dc);
// Text metrics of the canvas's font. TMPF_TRUETYPE is set for a font that maps to an installed
// scalable font, except the old bitmap-font names (MS Sans Serif, MS Serif, System, Fixedsys,
// Terminal, Courier, Small Fonts), which answer as the bitmap fonts they were.
struct TTextMetric {
  int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
      tmAveCharWidth = 0, tmMaxCharWidth = 0;
  Byte tmPitchAndFamily = 0;
};
constexpr Byte TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04;
bool GetTextMetrics(HDC dc, TTextMetric& tm);
// True for the old bitmap-font names above (compared without case).
bool IsBitmapFontName(const std::string& name);
// Fills with a colour (not the brush).
void FillRectColor(HDC dc, const TRect& r, TColor c);
// The device's background and text colours; both answer the previous colour (clNone for no dc).
TColor SetBkColor(HDC dc, TColor c);
TColor SetTextColor(HDC dc, TColor c);
TColor GetBkColor(HDC dc);
TColor GetTextColor(HDC dc);

// ---- Rectangular clipping. A region here is one rectangle; the answers are the region kinds.
struct HRGN__;
using HRGN = HRGN__*;
constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Frees a region; false for nullptr or a handle that is not a live region.
bool DeleteObject(HRGN Region);
// The canvas's clip becomes the region (a copy); nullptr removes it.
int SelectClipRgn(HDC dc, HRGN Region);
// The canvas's clip becomes its intersection with the rectangle.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// ---- Colour tables. Our canvases are true colour: a palette is kept only as its list of
// entries; selecting and realising it change nothing, and a palette-relative colour
// (0x02BBGGRR) draws as its RGB.
struct TPaletteEntry {
  Byte Red = 0, Green = 0, Blue = 0, Flags = 0;
};
constexpr Byte PC_RESERVED = 0x01, PC_EXPLICIT = 0x02, PC_NOCOLLAPSE = 0x04;
// nullptr for an empty entry list.
HPALETTE CreatePalette(Word Version, const std::vector<TPaletteEntry>& Entries);
// The entries of a live palette (empty for nullptr or a deleted one).
std::vector<TPaletteEntry> GetPaletteEntries(HPALETTE Palette);
// Answers the palette selected before, which on our canvases is always the default (nullptr).
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, bool ForceBackground);
// Number of system entries changed: always 0.
UINT RealizePalette(HDC DC);
// Frees a palette; false for nullptr or a handle that is not a live palette.
bool DeleteObject(HPALETTE Palette);

// ---- Graphics
class TGraphic : public TObject {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int w) = 0;
  virtual void SetHeight(int h) = 0;
  virtual bool Empty() const = 0;
  // Files and streams: errors raise EInvalidGraphic / EFOpenError.
  virtual void LoadFromStream(TStream& s) = 0;
  virtual void SaveToStream(TStream& s) = 0;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool t) { transparent_ = t; Changed(); }
  virtual void Assign(const TGraphic* source) = 0;
  // The picture as 32-bit ARGB with transparency applied (used to draw it).
  virtual QImage ToImage() const = 0;
  TNotifyEvent OnChange;

 protected:
  void Changed() { if (OnChange) OnChange(this); }
  bool transparent_ = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit,
                    pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A device-independent picture. Storage follows PixelFormat; ScanLine(row) points at row `row`
// (top-down) laid out as a Windows DIB of that format: pf1bit MSB-first palette bits, pf8bit
// palette indices, pf15bit x-5-5-5 and pf16bit 5-6-5 little-endian words, pf24bit B,G,R bytes,
// pf32bit B,G,R,A bytes; rows padded to 4 bytes. pf4bit storage is not offered: Qt has no
// 4-bit image format, so 4-bit files load as pf8bit and choosing pf4bit raises
// EInvalidGraphicOperation.
class TBitmap : public TGraphic, private TCanvasHost {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  ~TBitmap() override;

  int Width() const override;
  int Height() const override;
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  void SetSize(int w, int h);
  bool Empty() const override;
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat f);
  bool Monochrome() const { return format_ == pf1bit; }
  // Monochrome as a device-dependent copy makes it: pixels of the canvas's brush colour (the
  // conversion's background colour) become white, all others black. PixelFormat pf1bit instead
  // maps every pixel to the nearer of black and white.
  void SetMonochrome(bool m);
  void* ScanLine(int row);
  int BytesPerScanLine() const;
  // Palette of pf1bit/pf8bit bitmaps (colours as TColor).
  std::vector<TColor> Palette() const;
  void SetPalette(const std::vector<TColor>& colours);

  TCanvas* Canvas() { return &canvas_; }
  // The transparent colour is the bottom-left pixel in tmAuto, else the fixed colour.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c) { transparentColor_ = c; mode_ = tmFixed; Changed(); }
  TTransparentMode TransparentMode() const { return mode_; }
  void SetTransparentMode(TTransparentMode m) { mode_ = m; Changed(); }

  void LoadFromStream(TStream& s) override;  // BMP (any depth Qt reads)
  void SaveToStream(TStream& s) override;    // BMP of the current pixel format
  // Loads "<ProgramDir>/Resources/<name>[.bmp]" (name without regard to case);
  // EResNotFound when there is none.
  void LoadFromResourceName(const std::string& name);
  // The program's bitmap resource by number: "<ProgramDir>/Resources/<Ident>[.bmp]".
  void LoadFromResourceID(int Ident);
  // The bitmap becomes monochrome: pixels of TransparentColor white, all others black.
  void Mask(TColor TransparentColor);
  void Assign(const TGraphic* source) override;
  void Assign(const TBitmap& source) { Assign(static_cast<const TGraphic*>(&source)); }
  QImage ToImage() const override;
  // Direct access for the layer (flushes pending canvas drawing first).
  const QImage& Image() const;
  void SetImage(const QImage& image);  // adopts image, picking the matching pixel format
  void FreeImage() {}
  void Dormant() {}

 private:
  QImage* CanvasImage() override;
  void CanvasChanged(const TRect& r) override;
  bool CanvasMonochrome() override { return format_ == pf1bit; }
  // Ends canvas drawing and brings the storage up to date with it.
  void Flush() const;
  void Reformat(TPixelFormat f);
  void MakeWorkCurrent() const;
  void Touch();
  // After image_ was replaced: drops the stale work picture and announces the change.
  void StorageReplaced();
  // Storage in the format's layout; the canvas paints on a 32-bit work picture (for pf32bit the
  // storage itself). `newer_` says which of the two holds the latest pixels.
  mutable std::unique_ptr<QImage> image_;
  mutable std::unique_ptr<QImage> work_;
  mutable std::unique_ptr<QImage> cache_;  // drawn form (transparency applied)
  enum Newer { kInSync, kStorageNewer, kWorkNewer };
  mutable Newer newer_ = kInSync;
  mutable unsigned version_ = 1, cacheVersion_ = 0;
  int emptyWidth_ = 0, emptyHeight_ = 0;  // the size asked for while one side is still 0
  TCanvas canvas_;
  TPixelFormat format_ = pf24bit;
  TColor transparentColor_ = clDefault;
  TTransparentMode mode_ = tmAuto;
};

// JPEG pictures through libjpeg; a damaged or truncated file raises EJPEG on load.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override;   // raise EInvalidGraphicOperation: a JPEG is not resized in place
  void SetHeight(int) override;
  bool Empty() const override;
  void LoadFromStream(TStream& s) override;
  void SaveToStream(TStream& s) override;
  void Assign(const TGraphic* source) override;
  QImage ToImage() const override;
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int q) { quality_ = q; }
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool g) { grayscale_ = g; }
  // The decoded picture as a 24-bit bitmap.
  void AssignTo(TBitmap& bitmap) const;

 private:
  std::unique_ptr<QImage> image_;
  int quality_ = 90;
  bool grayscale_ = false;
};

// A JPEG's size as its header gives it, read by libjpeg without decoding the picture.
struct TJPEGHeader {
  int Width = 0;
  int Height = 0;
  int Components = 0;
};
// Throws EJPEG with libjpeg's message for a broken header, and for a file that cannot be
// decoded: arithmetic-coded, or too short to hold a picture of its size (each 8 x 8 block of
// each component takes at least one bit), so that a small file never makes a huge picture.
TJPEGHeader ReadJPEGHeader(const std::uint8_t* data, std::size_t size);
// Receives the decoded size and returns where the rows go: width pixels each, one after another.
using JPEGRows = std::function<std::uint32_t*(int width, int height)>;
// Decodes at 1/`scale` of the picture's size (1, 2, 4 or 8; libjpeg scales while decoding) into
// 32-bit pixels 0xFFRRGGBB, after the checks of ReadJPEGHeader; throws EJPEG on broken data.
void DecodeJPEG32(const std::uint8_t* data, std::size_t size, int scale, const JPEGRows& rows);
// Decodes JPEG bytes into a 32-bit RGB picture (at most 32768 on a side); throws EJPEG as above.
QImage DecodeJPEG(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> EncodeJPEG(const QImage& image, int quality);

// An icon (PNG, ICO, BMP read by Qt).
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override;
  void SetHeight(int) override;
  bool Empty() const override;
  void LoadFromStream(TStream& s) override;
  void SaveToStream(TStream& s) override;
  void Assign(const TGraphic* source) override;
  QImage ToImage() const override;

 private:
  std::unique_ptr<QImage> image_;
};

// Holds one graphic of any kind; Bitmap() turns it into a bitmap on first use.
class TPicture : public TObject {
 public:
  TPicture();
  ~TPicture() override;
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(TGraphic* g);  // copies g
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // By extension: .bmp, .jpg/.jpeg, .ico/.png; errors raise EInvalidGraphic / EFOpenError.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  void Assign(const TPicture* source);
  void Assign(const TGraphic* source) { SetGraphic(const_cast<TGraphic*>(source)); }
  TNotifyEvent OnChange;

 private:
  void Adopt(std::unique_ptr<TGraphic> g);
  void GraphicChanged(TObject*);
  std::unique_ptr<TGraphic> graphic_;
};

// Reads a resource file "<ProgramDir>/Resources/<name>" (or with one of the extensions tried in
// order); returns the path or throws EResNotFound.
std::string FindResourceFile(const std::string& name, std::initializer_list<const char*> exts);
// A text resource: "<ProgramDir>/Resources/<name>[.txt]"; EResNotFound when missing.
std::string LoadResourceString(const std::string& name);

}  // namespace korvane::vcl
