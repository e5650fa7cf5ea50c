// Text extras of the canvas: spacing between characters, text outlines as paths, text laid out
// line by line (for character breaking and for paths), ExtTextOut and the text metrics.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

using detail::Q;
using detail::QC;
using detail::QR;

// Measuring, laying out and drawing here all take their font from this method, so the extra
// spacing counts the same in widths as on screen.
QFont TCanvas::TextFont() const {
  QFont f = font_.ToQFont();
  if (charExtra_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra_);
  return f;
}

// A path that was recorded but not yet stroked is dropped, and recording starts again from empty.
void TCanvas::BeginTextPath() {
  path_ = std::make_unique<QPainterPath>();
  pathOpen_ = true;
}

// Ending only stops the recording; the path stays stored until StrokeTextPath takes it.
bool TCanvas::EndTextPath() {
  if (!pathOpen_) return false;
  pathOpen_ = false;
  return true;
}

bool TCanvas::StrokeTextPath() {
  if (pathOpen_ || !path_) return false;
  // Moving the path out uses it up even when BeginDraw fails below, so a second stroke without a
  // new path returns false.
  std::unique_ptr<QPainterPath> path = std::move(path_);
  if (path->isEmpty()) return true;
  QPainter* p = BeginDraw();
  if (!p) return false;
  ApplyPen(*p);
  p->setBrush(Qt::NoBrush);
  p->strokePath(*path, p->pen());
  const QRect b = path->boundingRect().toAlignedRect();
  // The margin covers the pen's thickness plus a pixel for smoothing. QRect's right() is the last
  // pixel inside while TRect's Right lies one past it, hence the further + 1: columns 10 to 29
  // with a pen of width 1 give w = 2 and a changed area from 8 to 32.
  const int w = pen_.Width() + 1;
  EndDraw(Rect(b.left() - w, b.top() - w, b.right() + w + 1, b.bottom() + w + 1));
  return true;
}

namespace detail {

// addText places the baseline, so the outline is first lowered by the ascent to put the text's top
// left corner at the origin. The rotation then turns about that corner before the move to (x, y).
// Qt turns clockwise for positive angles, hence the minus: 900 tenths becomes -90 degrees and the
// text runs upwards.
void AddTextToPath(QPainterPath& path, const QFont& font, const QString& text, int x, int y,
                   int tenths) {
  QPainterPath outline;
  outline.addText(0, QFontMetrics(font).ascent(), font, text);
  QTransform m;
  m.translate(x, y);
  if (tenths != 0) m.rotate(-tenths / 10.0);
  path.addPath(m.map(outline));
}

namespace {

// "&x" shows x (underlined on the system; here without the underline), "&&" shows "&".
QString StripPrefixes(const QString& s) {
  // "a&&b&c&" gives "a&bc": the character after an ampersand is copied unseen, so the second of a
  // pair survives, and a lone one at the end vanishes.
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&')) {
      if (i + 1 < s.size()) out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// Owns the layouts, which must outlive the QTextLine values taken from them, as those only refer
// back to their layout.
struct LaidText {
  std::vector<std::unique_ptr<QTextLayout>> paragraphs;
  double width = 0, height = 0;
};

// Line positions run on through all paragraphs, starting at y = 0, so a caller adds only the top
// of the block and its own horizontal alignment.
void LayText(LaidText& out, const QFont& font, const std::string& text, const TRect& r,
             UINT format) {
  QFontMetrics fm(font);
  QString s = Q(text);
  if (!(format & DT_NOPREFIX)) s = StripPrefixes(s);
  const bool single = format & DT_SINGLELINE;
  // This must come before the single-line replacements, or a CR LF pair would turn into two spaces
  // instead of one.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (single) {
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) &&
        !(format & DT_CALCRECT))
      s = fm.elidedText(s, (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight,
                        r.Width());
  }
  const bool wrap = (format & DT_WORDBREAK) && !single;
  QTextOption option;
  option.setWrapMode(!wrap ? QTextOption::NoWrap
                     : (format & DT_EDITCONTROL) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                 : QTextOption::WordWrap);
  if (format & DT_EXPANDTABS) option.setTabStopDistance(8 * fm.horizontalAdvance(QLatin1Char('x')));
  // Unwrapped lines get a width no real text reaches; wrapped ones get at least 1, even for an
  // empty or inverted rectangle.
  const double lineWidth = wrap ? std::max(1, r.Width()) : 1e7;
  double y = 0;
  const QStringList paragraphs = single ? QStringList{s} : s.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    auto layout = std::make_unique<QTextLayout>(para, font);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(lineWidth);
      line.setPosition(QPointF(0, y));
      y += fm.height();
      out.width = std::max(out.width, line.naturalTextWidth());
    }
    layout->endLayout();
    out.paragraphs.push_back(std::move(layout));
  }
  out.height = y;
}

}  // namespace

int DrawTextLaidOut(HDC dc, const std::string& text, TRect& r, UINT format) {
  const QFont font = dc->TextFont();
  QFontMetrics fm(font);
  LaidText laid;
  LayText(laid, font, text, r, format);
  const int height = text.empty() ? fm.height() : int(std::ceil(laid.height));
  // Measuring ends here with nothing drawn. Left and Top stay, and fractional sizes round up so
  // that the text fits: a width of 40.2 sets Right to Left + 41.
  if (format & DT_CALCRECT) {
    r.Right = r.Left + (text.empty() ? 0 : int(std::ceil(laid.width)));
    r.Bottom = r.Top + height;
    return height;
  }
  int top = r.Top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = r.Top + (r.Height() - height) / 2;
    else if (format & DT_BOTTOM) top = r.Bottom - height;
  }
  // Alignment uses each line's own natural width, so the lines of a centred block are centred
  // separately.
  auto lineLeft = [&](const QTextLine& line) {
    const double w = line.naturalTextWidth();
    if (format & DT_CENTER) return r.Left + (r.Width() - w) / 2;
    if (format & DT_RIGHT) return r.Right - w;
    return double(r.Left);
  };
  // While a path is being recorded the glyph outlines go into it and the canvas stays untouched;
  // clipping and colours play no part.
  if (dc->PathOpen()) {
    for (const auto& layout : laid.paragraphs)
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // The glyph positions already include the line's place in the layout, so only the
        // alignment and the block's top are added.
        const QPointF origin(lineLeft(line) - line.x(), top);
        for (const QGlyphRun& run : line.glyphRuns()) {
          const QRawFont raw = run.rawFont();
          const QList<quint32> glyphs = run.glyphIndexes();
          const QList<QPointF> positions = run.positions();
          for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
            dc->TextPath()->addPath(raw.pathForGlyph(glyphs[g]).translated(origin + positions[g]));
        }
      }
    return height;
  }
  if (text.empty()) return height;
  QPainter* p = dc->BeginDraw();
  if (!p) return height;
  if (!(format & DT_NOCLIP)) p->setClipRect(QR(r), Qt::IntersectClip);
  QRectF touched;
  for (const auto& layout : laid.paragraphs)
    for (int i = 0; i < layout->lineCount(); ++i) {
      // The whole background is measured and filled before any glyph is drawn, so that no line's
      // fill can cover parts of its neighbours. The union is one rectangle: shorter lines get
      // background as wide as the widest.
      const QTextLine line = layout->lineAt(i);
      touched |= QRectF(lineLeft(line), top + line.y(), line.naturalTextWidth(), fm.height());
    }
  if (dc->Brush()->Style() != bsClear) p->fillRect(touched, QC(dc->Brush()->Color()));
  p->setFont(font);
  p->setPen(QC(dc->Font()->Color()));
  for (const auto& layout : laid.paragraphs)
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      line.draw(p, QPointF(lineLeft(line) - line.x(), top));
    }
  const QRect t = touched.toAlignedRect();
  // Built from left plus width because QRect's right() would come out one pixel short.
  TRect changed = Rect(t.left(), t.top(), t.left() + t.width(), t.top() + t.height());
  if (!(format & DT_NOCLIP) && !IntersectRect(changed, changed, r)) changed = TRect{};
  dc->EndDraw(changed);
  return height;
}

}  // namespace detail

int DrawTextEx(HDC dc, const std::string& text, TRect& r, UINT format) {
  if (!dc) return 0;
  const bool breakWords =
      (format & DT_EDITCONTROL) && (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  // Only path recording and character breaking need the layout code; DrawText gets the rest,
  // without the edit-control flag.
  if (dc->PathOpen() || breakWords) return detail::DrawTextLaidOut(dc, text, r, format);
  return DrawText(dc, text, r, format & ~DT_EDITCONTROL);
}

// The pen position is put back afterwards, so the caller finds it unchanged.
bool ExtTextOut(HDC dc, int x, int y, const std::string& text) {
  if (!dc) return false;
  const TPoint pos = dc->PenPos();
  dc->TextOut(x, y, text);
  dc->SetPenPos(pos);
  return true;
}

int SetTextCharacterExtra(HDC dc, int extra) {
  // The lowest int signals a missing canvas, since 0 and small negative spacings are valid
  // answers.
  if (!dc) return int(0x80000000u);
  const int previous = dc->CharExtra();
  dc->SetCharExtraValue(extra);
  return previous;
}

int GetTextCharacterExtra(HDC dc) { return dc ? dc->CharExtra() : int(0x80000000u); }

bool BeginPath(HDC dc) {
  if (!dc) return false;
  dc->BeginTextPath();
  return true;
}

bool EndPath(HDC dc) { return dc && dc->EndTextPath(); }

bool StrokePath(HDC dc) { return dc && dc->StrokeTextPath(); }

bool IsBitmapFontName(const std::string& name) {
  static const char* const kBitmapFonts[] = {"MS Sans Serif", "MS Serif", "System", "Fixedsys",
                                             "Terminal", "Courier", "Small Fonts"};
  for (const char* b : kBitmapFonts) {
    const std::string n = b;
    // Comparing sizes first keeps std::equal from reading past the end of name; the casts are
    // needed because tolower is undefined for negative char values.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char c) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(c));
        }))
      return true;
  }
  return false;
}

bool GetTextMetrics(HDC dc, TTextMetric& tm) {
  if (!dc) return false;
  const QFont font = dc->TextFont();
  const QFontMetrics fm(font);
  const QFontInfo info(font);
  tm = TTextMetric{};
  tm.tmHeight = fm.height();
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  // A cell height of 16 with a pixel size of 13 gives 3; fonts whose cell is smaller than their
  // pixel size give 0.
  tm.tmInternalLeading = std::max(0, fm.height() - info.pixelSize());
  tm.tmExternalLeading = fm.leading();
  tm.tmAveCharWidth = fm.averageCharWidth();
  tm.tmMaxCharWidth = fm.maxWidth();
  // The bit named "fixed pitch" is set for variable-pitch fonts, as the system defines it.
  if (!info.fixedPitch()) tm.tmPitchAndFamily |= TMPF_FIXED_PITCH;
  // The first test looks at the requested name, the second at the family Qt really chose, so a
  // bitmap font name is never reported as TrueType even when a scalable font replaces it.
  if (!IsBitmapFontName(dc->Font()->Name()) && QFontDatabase::isScalable(info.family()))
    tm.tmPitchAndFamily |= TMPF_VECTOR | TMPF_TRUETYPE;
  return true;
}

}  // namespace korvane::vcl
