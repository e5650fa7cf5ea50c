#include "tools/assetgen/label_pictures.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <string>

#include "tools/assetgen/gui_application.h"
#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr int LabelSize = 64;
constexpr int IconSize = 32;

// Text's outline scaled to fill `fill` of a size x size square, centred.
QPainterPath Centred(const QString& text, const QFont& font, int size, double fill) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  path.setFillRule(Qt::WindingFill);
  const QRectF box = path.boundingRect();
  const double scale = size * fill / std::max(box.width(), box.height());
  QTransform t;
  t.translate(size / 2.0, size / 2.0);
  t.scale(scale, scale);
  t.translate(-box.center().x(), -box.center().y());
  return t.map(path);
}

Picture ToPicture(const QImage& image) {
  Picture p(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      p.at(x, y) = Color{float(c.redF()), float(c.greenF()), float(c.blueF()), 1};
    }
  return p;
}

Picture Label(char ch) {
  QImage image(LabelSize, LabelSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(200);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(Centred(QString(QChar(ch)), font, LabelSize, 0.72), QColor(235, 235, 225));
  p.end();
  return ToPicture(image);
}

// A king on pure blue. Edges are not smoothed: a blended pixel would keep a blue fringe that
// the transparent colour does not remove.
Picture CheckIcon(bool white) {
  QImage image(IconSize, IconSize, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 255));
  QFont font("DejaVu Sans");
  font.setPixelSize(200);
  const QPainterPath body = Centred(QString(QChar(u'\u265A')), font, IconSize, 0.9);
  const QPainterPath lines = Centred(QString(QChar(u'\u2654')), font, IconSize, 0.9);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (white) {
    p.fillPath(body, QColor(250, 250, 245));
    p.fillPath(lines, QColor(20, 20, 20));
  } else {
    p.fillPath(body, QColor(15, 15, 15));
    p.strokePath(body, QPen(QColor(200, 200, 200), 1.0));
  }
  p.end();
  return ToPicture(image);
}

// A font picture of 16 x 16 cells of 32 pixels, character code c in column c mod 16 and row
// c div 16: each printable character light on black in the left half of its cell, as the
// texture font advances half a cell a character.
Picture FontPicture() {
  constexpr int cell = 32;
  QImage image(16 * cell, 16 * cell, QImage::Format_RGB32);
  image.fill(Qt::black);
  QFont font("DejaVu Sans Mono");
  font.setBold(true);
  font.setPixelSize(24);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(QColor(240, 240, 230));
  for (int c = 33; c < 127; ++c)
    p.drawText(QRect((c % 16) * cell, (c / 16) * cell, cell / 2 + 2, cell), Qt::AlignCenter,
               QString(QChar(c)));
  p.end();
  return ToPicture(image);
}

}  // namespace

void WriteLabelPictures(const std::filesystem::path& root) {
  EnsureGuiApplication();
  for (char ch : std::string("12345678ABCDEFGH"))
    WriteJPEG(root, std::string("Textures/F") + ch + ".jpg", Label(ch));
  WriteBMP(root, "Textures/schachw.bmp", CheckIcon(true));
  WriteBMP(root, "Textures/schachs.bmp", CheckIcon(false));
  WriteBMP(root, "Test/texfont.bmp", FontPicture());
}

}  // namespace korvane::assetgen
