#include "tools/assetgen/strips.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/assetgen/gui_application.h"
#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr int Cell = 64;

// How the pieces of one strip look: the body's colours top to bottom, the lines drawn on it,
// and for the animated sets a small mark of their creatures in the cell's corner.
struct StripStyle {
  QColor whiteTop, whiteBottom, whiteLines;
  QColor blackTop, blackBottom, blackLines;
  const char16_t* mark = nullptr;  // one symbol of DejaVu Sans, or none
  QColor markColour = QColor();
};

// The outline of a chess symbol scaled to stand in a cell with a small margin.
QPainterPath Glyph(char16_t symbol, const QFont& font, const QRectF& solidBox) {
  QPainterPath path;
  path.addText(0, 0, font, QString(QChar(symbol)));
  path.setFillRule(Qt::WindingFill);  // as fonts are drawn: overlapping strokes stay filled
  const double scale = (Cell * 0.86) / std::max(solidBox.width(), solidBox.height());
  QTransform t;
  t.translate(Cell / 2.0, Cell * 0.95);
  t.scale(scale, scale);
  t.translate(-solidBox.center().x(), -solidBox.bottom());
  return t.map(path);
}

// The outline symbol of a kind (its lines) and its solid symbol, placed in a cell.
struct PiecePaths {
  QPainterPath lines, solid;
};

PiecePaths Paths(int kind) {
  static const char16_t outlined[6] = {u'\u2659', u'\u2656', u'\u2657', u'\u2658', u'\u2655', u'\u2654'};
  static const char16_t solid[6] = {u'\u265F', u'\u265C', u'\u265D', u'\u265E', u'\u265B', u'\u265A'};
  QFont font("DejaVu Sans");
  font.setPixelSize(200);
  QPainterPath raw;
  raw.addText(0, 0, font, QString(QChar(solid[kind])));
  const QRectF box = raw.boundingRect();
  return {Glyph(outlined[kind], font, box), Glyph(solid[kind], font, box)};
}

// Where the piece covers its cell: everything the symbols draw and everything they enclose
// (the solid symbols leave holes in their bands and arches).
std::vector<bool> Inside(const PiecePaths& paths) {
  QImage mask(Cell, Cell, QImage::Format_Grayscale8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.fillPath(paths.lines, Qt::white);
    p.fillPath(paths.solid, Qt::white);
  }
  // Flood the background from the border; what it cannot reach belongs to the piece.
  std::vector<bool> outside(std::size_t(Cell) * Cell, false);
  std::vector<int> stack;
  auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= Cell || y >= Cell) return;
    const std::size_t i = std::size_t(y) * Cell + std::size_t(x);
    if (outside[i] || qGray(mask.pixel(x, y)) >= 128) return;
    outside[i] = true;
    stack.push_back(int(i));
  };
  for (int i = 0; i < Cell; ++i) {
    push(i, 0), push(i, Cell - 1), push(0, i), push(Cell - 1, i);
  }
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int x = i % Cell, y = i / Cell;
    push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
  }
  std::vector<bool> inside(outside.size());
  for (std::size_t i = 0; i < inside.size(); ++i) inside[i] = !outside[i];
  return inside;
}

double Luma(const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); }

// The boards' dark squares go down to a mean luma of about 30 of 255 (dark metal, dark wood,
// black stone). Black's body stays below that at its lightest, both gradient ends darkened alike
// so the look keeps its tint and shading: a body as light as the square would vanish into it and
// leave only the light lines, read as an outlined white piece.
constexpr double BlackBodyLuma = 20 / 255.0;

QColor Darkened(const QColor& c, double factor) {
  return QColor::fromRgbF(float(c.redF() * factor), float(c.greenF() * factor), float(c.blueF() * factor));
}

// One piece in cell C of Image: the body in the colour's gradient, the symbol's lines over it,
// the army's mark in the corner.
void DrawPiece(QImage& image, int c, int kind, bool white, const StripStyle& style) {
  const PiecePaths paths = Paths(kind);
  const std::vector<bool> inside = Inside(paths);
  QColor top = white ? style.whiteTop : style.blackTop, bottom = white ? style.whiteBottom : style.blackBottom;
  if (!white) {
    const double lightest = std::max(Luma(top), Luma(bottom));
    if (lightest > BlackBodyLuma) {
      top = Darkened(top, BlackBodyLuma / lightest);
      bottom = Darkened(bottom, BlackBodyLuma / lightest);
    }
  }
  for (int y = 0; y < Cell; ++y) {
    const double t = double(y) / (Cell - 1);
    const QColor row = QColor::fromRgbF(float(top.redF() + (bottom.redF() - top.redF()) * t),
                                        float(top.greenF() + (bottom.greenF() - top.greenF()) * t),
                                        float(top.blueF() + (bottom.blueF() - top.blueF()) * t));
    for (int x = 0; x < Cell; ++x)
      if (inside[std::size_t(y) * Cell + std::size_t(x)]) image.setPixelColor(c * Cell + x, y, row);
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(c * Cell, 0);
  painter.fillPath(paths.lines, white ? style.whiteLines : style.blackLines);
  if (style.mark) {
    // A round badge in the army's colour with the sign light on it: the sign's thin strokes
    // alone would fall apart into loose specks where the strip's edge cut drops their smoothing.
    const QRectF badge(Cell - 19, 1, 18, 18);
    painter.setPen(QPen(white ? style.whiteLines : style.blackLines, 1.0));
    painter.setBrush(style.markColour);
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont markFont("DejaVu Sans");
    markFont.setPixelSize(13);
    painter.setFont(markFont);
    painter.setPen(white ? style.whiteTop : style.blackTop.lighter(400));
    painter.drawText(badge, Qt::AlignCenter, QString(QChar(*style.mark)));
  }
}

// Pieces drawn smooth on a clear picture, then set on pure blue: a pixel is the piece's or the
// blue, never a blend of both, so the board's transparent colour leaves no fringe.
Picture Strip(int cells, bool whiteFirst, bool both, const StripStyle& style) {
  QImage image(cells * Cell, Cell, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int c = 0; c < cells; ++c) DrawPiece(image, c, c % 6, both ? c < 6 : whiteFirst, style);
  Picture p(image.width(), image.height(), Color{0, 0, 1});
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = QColor::fromRgba(image.pixel(x, y));
      if (c.alpha() >= 128) p.at(x, y) = Color{float(c.redF()), float(c.greenF()), float(c.blueF())};
    }
  return p;
}

}  // namespace

void WriteStrips(const std::filesystem::path& root) {
  EnsureGuiApplication();
  // The static sets' strips by the materials' looks: classic, wood, iron, silver, gold, marble,
  // stone, clear glass, yellow glass. Black's pieces are dark in every one (a darker metal of the
  // same kind, darkened further by DrawPiece), so that the sides stand apart on either square.
  const StripStyle materials[9] = {
      {QColor(250, 248, 240), QColor(215, 208, 190), QColor(40, 36, 30), QColor(70, 64, 58), QColor(25, 22, 20), QColor(205, 200, 190)},
      {QColor(238, 205, 150), QColor(196, 150, 92), QColor(70, 40, 15), QColor(120, 72, 38), QColor(62, 34, 16), QColor(230, 190, 130)},
      {QColor(200, 204, 210), QColor(140, 145, 152), QColor(35, 36, 40), QColor(70, 72, 78), QColor(28, 29, 32), QColor(190, 192, 198)},
      {QColor(250, 252, 255), QColor(185, 190, 200), QColor(60, 64, 72), QColor(80, 84, 94), QColor(34, 36, 42), QColor(235, 238, 245)},
      {QColor(255, 232, 140), QColor(205, 150, 45), QColor(90, 60, 10), QColor(110, 76, 24), QColor(52, 32, 8), QColor(250, 215, 120)},
      {QColor(250, 250, 252), QColor(205, 205, 212), QColor(90, 92, 100), QColor(60, 62, 66), QColor(15, 15, 17), QColor(200, 200, 205)},
      {QColor(226, 220, 205), QColor(168, 160, 142), QColor(60, 56, 48), QColor(84, 78, 70), QColor(40, 37, 33), QColor(210, 204, 192)},
      {QColor(225, 240, 255), QColor(160, 200, 240), QColor(40, 80, 130), QColor(70, 120, 190), QColor(25, 55, 110), QColor(190, 220, 250)},
      {QColor(255, 250, 190), QColor(235, 210, 90), QColor(110, 90, 20), QColor(170, 140, 40), QColor(100, 75, 10), QColor(250, 235, 160)},
  };
  for (int i = 0; i < 9; ++i)
    WriteBMP(root, "Textures/fig2d" + std::to_string(i) + ".bmp", Strip(12, true, true, materials[i]));

  // The animated sets: each colour's six pieces on a strip of their own, tinted for the armies
  // and marked with a sign of their creatures (fantasy, medieval, science fiction, horror).
  const StripStyle armies[4] = {
      {QColor(225, 245, 200), QColor(140, 190, 110), QColor(30, 60, 20), QColor(90, 120, 60), QColor(30, 50, 20), QColor(200, 230, 170), u"\u2618", QColor(30, 120, 40)},
      {QColor(250, 235, 200), QColor(200, 170, 110), QColor(90, 30, 20), QColor(130, 40, 35), QColor(60, 15, 12), QColor(240, 200, 140), u"\u2694", QColor(150, 30, 25)},
      {QColor(215, 245, 255), QColor(120, 180, 210), QColor(20, 60, 90), QColor(70, 100, 130), QColor(20, 35, 55), QColor(150, 230, 255), u"\u2699", QColor(20, 130, 190)},
      {QColor(240, 235, 220), QColor(180, 165, 140), QColor(60, 20, 60), QColor(95, 50, 100), QColor(35, 12, 40), QColor(215, 190, 225), u"\u2620", QColor(110, 30, 120)},
  };
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(9 + i);
    WriteBMP(root, "Textures/fig2d" + n + "w.bmp", Strip(6, true, false, armies[i]));
    WriteBMP(root, "Textures/fig2d" + n + "s.bmp", Strip(6, false, false, armies[i]));
    // The older build's 2D board takes both colours from one strip of twelve.
    WriteBMP(root, "Textures/fig2d" + n + ".bmp", Strip(12, true, true, armies[i]));
  }
}

}  // namespace korvane::assetgen
