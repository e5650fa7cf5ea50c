/*
 * Draws the pictures of the program's shell with Qt and saves them under Textures and Resources:
 * the splash screen, the mouse cursors, the panel and environment bitmaps, and the wooden strips
 * of the board's frame. Each picture is painted into a QImage, turned into a Picture by FromImage
 * and passed to a JPEG or BMP writer. Wood grain goes the other way first, from a generated
 * Picture through ToImage into a tile. The cursors bypass Picture: their file is put together byte
 * by byte.
 */
#include "tools/assetgen/shell_pictures.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/files.h"
#include "tools/assetgen/gui_application.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

// RGB32 keeps no transparency, so the alpha of the Picture is lost here.
QImage ToImage(const Picture& p) {
  QImage image(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Color& c = p.at(x, y);
      image.setPixelColor(x, y, QColor::fromRgbF(c.r, c.g, c.b));
    }
  return image;
}

// An RGB32 image yields alpha 1 everywhere; only a format with an alpha channel carries
// transparency over.
Picture FromImage(const QImage& image) {
  Picture p(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      p.at(x, y) = Color{float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
    }
  return p;
}

// The size is in pixels, not points, so text fits its fixed boxes whatever the screen's
// resolution. Qt puts another family in place of a missing one, which changes the shapes of the
// letters and symbols.
QFont Font(int pixels, bool bold) {
  QFont font("DejaVu Sans");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Dark walnut, the frame's wood.
QImage FrameWood(int width, int height, std::uint32_t seed) {
  const Picture wood = Wood(256, Color{0.45f, 0.27f, 0.14f}, Color{0.25f, 0.13f, 0.06f}, seed, 9);
  QImage tile = ToImage(wood);
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // The 256-pixel tile repeats from the top left corner to fill strips longer than itself.
  p.drawTiledPixmap(0, 0, width, height, QPixmap::fromImage(tile));
  // A bevel: light along the top and left edges, dark along the bottom and right.
  p.setPen(QColor(200, 160, 110));
  p.drawLine(0, 0, width - 1, 0);
  p.drawLine(0, 0, 0, height - 1);
  // Drawn after the light lines, so the top right and bottom left corner pixels, which both pairs
  // share, end up dark.
  p.setPen(QColor(40, 20, 8));
  p.drawLine(0, height - 1, width - 1, height - 1);
  p.drawLine(width - 1, 0, width - 1, height - 1);
  return image;
}

// Letters or numbers centred on the squares along a strip, `offset` pixels in.
void Coordinates(QImage& image, const std::string& marks, bool vertical, int offset) {
  // The painter ends when the function returns, so the caller can read the image straight
  // afterwards.
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(Font(22, true));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Square i covers the pixels from offset + i * kFrameSquare on, and the mark sits in its
    // middle. A strip that also spans a corner of the frame must pass that corner's length as the
    // offset.
    const int centre = offset + int(i) * kFrameSquare + kFrameSquare / 2;
    const QRect box = vertical ? QRect(0, centre - kFrameSquare / 2, image.width(), kFrameSquare)
                               : QRect(centre - kFrameSquare / 2, 0, kFrameSquare, image.height());
    const QString text = QString(QChar(marks[i]));
    // A dark copy one pixel down and right goes first; the light mark over it then stands out from
    // the grain.
    p.setPen(QColor(30, 15, 5));
    p.drawText(box.translated(1, 1), Qt::AlignCenter, text);
    p.setPen(QColor(240, 220, 170));
    p.drawText(box, Qt::AlignCenter, text);
  }
}

// Set 1 has White at the bottom, so its ranks read 8 to 1 downwards and its files a to h; set 2 is
// the same board turned half round. The left strip covers both corners and therefore starts its
// marks b pixels in, while the lower strip is just as long as the board and starts at 0.
void WriteFrame(const std::filesystem::path& root) {
  const int board = 8 * kFrameSquare, b = kFrameThickness;
  for (int set = 1; set <= 2; ++set) {
    const bool whiteBelow = set == 1;
    QImage left = FrameWood(b, board + 2 * b, 71);
    Coordinates(left, whiteBelow ? "87654321" : "12345678", true, b);
    WriteJPEG(root, "Textures/Borderl" + std::to_string(set) + ".jpg", FromImage(left), 90);
    QImage below = FrameWood(board, b, 73);
    Coordinates(below, whiteBelow ? "abcdefgh" : "hgfedcba", false, 0);
    WriteJPEG(root, "Textures/Borderu" + std::to_string(set) + ".jpg", FromImage(below), 90);
  }
  // These two strips carry no marks, so they do not depend on the set and are written once.
  WriteBMP(root, "Resources/Bordero.bmp", FromImage(FrameWood(board + b, b, 75)));
  WriteBMP(root, "Resources/Borderr.bmp", FromImage(FrameWood(b, board + b, 77)));
}

void WriteSplash(const std::filesystem::path& root) {
  const int w = 632, h = 453;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(12, 16, 40));
  sky.setColorAt(0.55, QColor(40, 30, 70));
  sky.setColorAt(1, QColor(8, 6, 14));
  p.fillRect(0, 0, w, h, sky);
  // A board in perspective, its far edge at the horizon.
  const double horizon = 250, nearY = h + 40, farHalf = 150, nearHalf = 420, cx = w / 2.0;
  auto point = [&](double u, double v) {  // u, v in 0..1 across and toward the viewer
    // Depth runs from 1/3.2 at the far edge (v = 0) to 1 at the near edge, and the next line
    // stretches that range over horizon to nearY. Halfway, v = 0.5 gives 1/2.1 = 0.476, so y is
    // about 308 rather than the midpoint 371.5: far rows come out thinner. If 2.2 changes, both
    // 3.2s must follow it.
    const double depth = 1.0 / (1.0 + 2.2 * (1 - v));
    const double y = horizon + (nearY - horizon) * (depth - 1.0 / 3.2) / (1 - 1.0 / 3.2);
    // The half width grows linearly with y, which keeps the board's sides straight. The near edge,
    // 840 wide at y = 493, falls outside the picture and is cut off.
    const double half = farHalf + (nearHalf - farHalf) * (y - horizon) / (nearY - horizon);
    return QPointF(cx + (u - 0.5) * 2 * half, y);
  };
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      QPolygonF cell;
      cell << point(col / 8.0, row / 8.0) << point((col + 1) / 8.0, row / 8.0)
           << point((col + 1) / 8.0, (row + 1) / 8.0) << point(col / 8.0, (row + 1) / 8.0);
      const bool light = (row + col) % 2 == 0;
      p.setPen(Qt::NoPen);
      p.setBrush(light ? QColor(226, 200, 150) : QColor(110, 66, 34));
      p.drawPolygon(cell);
    }
  // Two kings facing each other, each with its shadow.
  p.setFont(Font(150, false));
  // Text is drawn with the pen, which the squares switched off. The shadows lie 6 pixels right of
  // and below the kings and must come first.
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(QRect(70, 150, 200, 200), Qt::AlignCenter, QString::fromUtf8("\u265A"));
  p.drawText(QRect(374, 150, 200, 200), Qt::AlignCenter, QString::fromUtf8("\u265A"));
  p.setPen(QColor(245, 240, 230));
  // Both sides use the same solid glyph; only the pen's colour tells them apart.
  p.drawText(QRect(64, 144, 200, 200), Qt::AlignCenter, QString::fromUtf8("\u265A"));
  p.setPen(QColor(70, 60, 64));
  p.drawText(QRect(368, 144, 200, 200), Qt::AlignCenter, QString::fromUtf8("\u265A"));
  // The title.
  QPainterPath title;
  // The text is laid out at the origin, then measured and moved so that the middle of its box
  // lands on (cx, 110). As a path it can have both an outline and a fill.
  title.addText(0, 0, Font(84, true), "Korvane");
  const QRectF box = title.boundingRect();
  title.translate(cx - box.center().x(), 110 - box.center().y());
  p.setPen(QPen(QColor(60, 30, 0), 4));
  p.setBrush(QColor(250, 200, 90));
  p.drawPath(title);
  p.setPen(QColor(210, 210, 230));
  p.setFont(Font(20, false));
  p.drawText(QRect(0, 160, w, 30), Qt::AlignCenter, "3D Chess");
  p.end();
  WriteBMP(root, "Resources/splash.bmp", FromImage(image));
}

// A .cur file: one 32 x 32 32-bit picture with its hot spot and an opaque-where-drawn mask.
void WriteCursor(const std::filesystem::path& root, const std::string& name, const QImage& image, int hotX,
                 int hotY) {
  const int size = 32;
  std::vector<std::uint8_t> bytes;
  auto u16 = [&](int v) {
    bytes.push_back(std::uint8_t(v & 0xFF));
    bytes.push_back(std::uint8_t(v >> 8 & 0xFF));
  };
  // The format is little-endian, so the low byte goes first.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i) & 0xFF));
  };
  // A mask row is 32 pixels at one bit each, 4 bytes, which already meets the 4-byte row
  // alignment. The total is 40 + 4096 + 128 = 4264 bytes.
  const std::uint32_t maskRow = 4, pictureBytes = 40 + size * size * 4 + size * maskRow;
  u16(0), u16(2), u16(1);  // a cursor directory with one entry
  bytes.push_back(size), bytes.push_back(size), bytes.push_back(0), bytes.push_back(0);
  // The picture starts at byte 22, after the 6-byte header and one 16-byte entry.
  u16(hotX), u16(hotY), u32(pictureBytes), u32(22);
  // The height is given as 64 because it counts the colour rows and the mask rows together.
  u32(40), u32(size), u32(size * 2), u16(1), u16(32), u32(0), u32(size * size * 4 + size * maskRow), u32(0), u32(0),
      u32(0), u32(0);
  for (int y = size - 1; y >= 0; --y)  // bottom-up
    for (int x = 0; x < size; ++x) {
      const QColor c = image.pixelColor(x, y);
      bytes.push_back(std::uint8_t(c.blue())), bytes.push_back(std::uint8_t(c.green()));
      bytes.push_back(std::uint8_t(c.red())), bytes.push_back(std::uint8_t(c.alpha()));
    }
  for (int y = size - 1; y >= 0; --y) {
    std::uint32_t bits = 0;  // set where transparent, most significant bit first
    for (int x = 0; x < size; ++x)
      if (image.pixelColor(x, y).alpha() == 0) bits |= 1u << (31 - x);
    for (int i = 3; i >= 0; --i) bytes.push_back(std::uint8_t(bits >> (8 * i) & 0xFF));
  }
  WriteFile(root, "Resources/" + name, bytes);
}

// The point `at` is the left end of the text's baseline, not the top of the glyph.
QImage CursorPicture(const char* glyph, int pixels, QPointF at) {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addText(at, Font(pixels, false), QString::fromUtf8(glyph));
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::white);
  p.drawPath(path);
  return image;
}

void WriteCursors(const std::filesystem::path& root) {
  // A pointing hand, a closed hand, and a hand with a stopwatch (busy).
  WriteCursor(root, "hand1.cur", CursorPicture("\u261D", 28, QPointF(3, 28)), 12, 2);
  WriteCursor(root, "hand2.cur", CursorPicture("\u270A", 26, QPointF(3, 27)), 14, 10);
  QImage busy = CursorPicture("\u261D", 22, QPointF(0, 30));
  QPainter p(&busy);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(250, 230, 120));
  // The dial spans x 14 to 30 and y 3 to 19, inside the 32-pixel picture; the smaller hand leaves
  // it room.
  p.drawEllipse(QPointF(22, 11), 8, 8);
  p.drawLine(QPointF(22, 11), QPointF(22, 6));
  p.drawLine(QPointF(22, 11), QPointF(26, 11));
  p.drawRect(QRectF(20.5, 0.5, 3, 2));
  p.end();
  WriteCursor(root, "hand3.cur", busy, 8, 8);
}

// The bitmap lists: two panel pictures, the panels' stretched background, and a picture for
// each of the ten environments (0 the 2D board).
void WriteBitmapLists(const std::filesystem::path& root) {
  // The third, behind the options, file and chat panels, is in the control column's slate
  // (40, 44, 52): a little lighter at the top, darker at the bottom, with a raised rim, so the
  // panels' light texts read on it as on the column.
  const QColor panels[3][2] = {{QColor(70, 50, 30), QColor(30, 20, 12)},
                               {QColor(40, 60, 90), QColor(12, 20, 36)},
                               {QColor(50, 55, 64), QColor(30, 33, 40)}};
  for (int i = 0; i < 3; ++i) {
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 256);
    g.setColorAt(0, panels[i][0]);
    g.setColorAt(1, panels[i][1]);
    p.fillRect(image.rect(), g);
    if (i == 2) {
      p.setPen(QPen(QColor(78, 84, 96), 2));
      p.drawLine(1, 1, 254, 1);
      p.drawLine(1, 1, 1, 254);
      p.setPen(QPen(QColor(16, 18, 22), 2));
      p.drawLine(1, 254, 254, 254);
      p.drawLine(254, 1, 254, 254);
    }
    p.end();
    WriteBMP(root, "Resources/bmplist" + std::to_string(i + 1) + ".bmp", FromImage(image));
  }
  const QColor skies[10] = {QColor(200, 170, 120), QColor(20, 20, 30),   QColor(90, 140, 200),
                            QColor(60, 90, 50),    QColor(150, 120, 90), QColor(40, 40, 80),
                            QColor(70, 50, 40),    QColor(120, 140, 170), QColor(20, 50, 70),
                            QColor(50, 10, 10)};
  for (int i = 0; i < 10; ++i) {
    QImage image(96, 64, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, skies[i].lighter(130));
    g.setColorAt(1, skies[i].darker(180));
    p.fillRect(image.rect(), g);
    // A small board in each, flat for the 2D board.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        // Both boards are 40 wide and centred across the 96 pixels. The flat one has square cells
        // from y = 12 to 52; the others have cells 6 high from y = 32 to 56, leaving sky above.
        const QRectF cell = i == 0 ? QRectF(28 + c * 10, 12 + r * 10, 10, 10) : QRectF(28 + c * 10, 32 + r * 6, 10, 6);
        p.fillRect(cell, (r + c) % 2 ? QColor(110, 66, 34) : QColor(226, 200, 150));
      }
    p.setPen(Qt::white);
    p.setFont(Font(12, true));
    p.drawText(QRect(2, 0, 30, 16), Qt::AlignLeft, i == 0 ? "2D" : QString::number(i));
    p.end();
    WriteBMP(root, "Resources/env" + std::to_string(i) + ".bmp", FromImage(image));
  }
}

}  // namespace

void WriteShellPictures(const std::filesystem::path& root) {
  // Must come first: QPixmap and font drawing need a running GUI application. The writers below
  // share no state.
  EnsureGuiApplication();
  WriteSplash(root);
  WriteCursors(root);
  WriteBitmapLists(root);
  WriteFrame(root);
}

}  // namespace korvane::assetgen
