/*
 * Paints the four message-box icons and the two strips of check-box and radio-button cells pixel
 * by pixel, then writes each as a bitmap below the given root. The drawing helpers change the
 * caller's Picture in place and later strokes overwrite earlier ones, so each shape goes from
 * background to mark. An icon starts on the key colour and gets a disc or triangle, then its sign.
 * Cells are painted into one shared strip, each shifted by its own x offset.
 */
#include "tools/assetgen/dialog_pictures.h"

#include <cmath>
#include <string>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

const Color kTransparent = Rgb(255, 0, 255);
const Color kWhite = Rgb(255, 255, 255), kBlack = Rgb(0, 0, 0), kFace = Rgb(192, 192, 192),
            kShadow = Rgb(128, 128, 128), kDark = Rgb(64, 64, 64);

// A sign drawn by rows: '#' takes the colour, anything else is left.
void Stamp(Picture& p, int left, int top, std::initializer_list<const char*> rows, Color c) {
  int y = top;
  for (const char* row : rows) {
    // A row ends at its terminating zero, so rows may differ in length. Nothing is clipped here:
    // the caller picks left and top so that the sign fits the picture.
    for (int x = 0; row[x]; ++x)
      if (row[x] == '#') p.at(left + x, y) = c;
    ++y;
  }
}

void Disc(Picture& p, float cx, float cy, float r, Color fill, Color rim) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Distances run from pixel centres, hence the half. With cx = 16 in a 32-pixel picture,
      // columns 15 and 16 are equally far away and the disc comes out symmetric.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d <= r) p.at(x, y) = d > r - 1.2f ? rim : fill;
    }
}

Picture Hand() {
  Picture p(32, 32, kTransparent);
  Disc(p, 16, 16, 14, Rgb(220, 30, 30), Rgb(128, 0, 0));
  // A white cross, two pixels thick.
  for (int i = 0; i < 12; ++i)
    for (int t = 0; t < 2; ++t) {
      p.at(10 + i + t, 10 + i) = kWhite;
      p.at(10 + i + t, 21 - i) = kWhite;
    }
  return p;
}

Picture Question() {
  Picture p(32, 32, kTransparent);
  Disc(p, 16, 16, 14, Rgb(40, 90, 200), Rgb(0, 40, 128));
  Stamp(p, 11, 7, {"..####..", ".######.", "##....##", "......##", ".....##.", "....##..",
                   "...##...", "...##...", "...##...", "........", "...##...", "...##..."},
        kWhite);
  return p;
}

Picture Exclamation() {
  Picture p(32, 32, kTransparent);
  const Color yellow = Rgb(250, 210, 0), rim = Rgb(128, 96, 0);
  for (int y = 2; y < 30; ++y) {
    // The half-width grows from 0 at row 2 to 14 at row 29. Row 2 stays empty, because the nearest
    // pixel centre is 0.5 from the axis; row 3 has half = 0.52 and gets two rim pixels.
    const float half = (y - 2) * 14.0f / 27.0f;
    for (int x = 0; x < 32; ++x) {
      const float d = std::fabs(x + 0.5f - 16.0f);
      if (d <= half) p.at(x, y) = (d > half - 1.2f || y == 29) ? rim : yellow;
    }
  }
  Stamp(p, 14, 10, {"####", "####", ".##.", ".##.", ".##.", ".##.", ".##.", "....", ".##.",
                    ".##."},
        kBlack);
  return p;
}

Picture Asterisk() {
  Picture p(32, 32, kTransparent);
  Disc(p, 16, 16, 14, Rgb(40, 90, 200), Rgb(0, 40, 128));
  Stamp(p, 13, 7, {"..##..", "..##..", "......", "####..", "..##..", "..##..", "..##..",
                   "..##..", "..##..", "..##..", "######"},
        kWhite);
  return p;
}

// One check-box cell at x: frame, interior and mark.
void CheckCell(Picture& p, int x0, bool checked, bool threeState, bool inactive, bool flat) {
  const int n = kCheckCellSize;
  auto at = [&](int x, int y) -> Color& { return p.at(x0 + x, y); };
  const Color interior = (inactive || threeState) ? kFace : kWhite;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) at(x, y) = interior;
  if (flat) {
    for (int i = 0; i < n; ++i) at(i, 0) = at(i, n - 1) = at(0, i) = at(n - 1, i) = kShadow;
  } else {
    for (int i = 0; i < n; ++i) {
      at(i, 0) = at(0, i) = kShadow;          // outer top and left
      at(i, n - 1) = at(n - 1, i) = kWhite;   // outer bottom and right
    }
    for (int i = 1; i < n - 1; ++i) {
      at(i, 1) = at(1, i) = kDark;            // inner top and left
      at(i, n - 2) = at(n - 2, i) = kFace;    // inner bottom and right
    }
    // These two corners lie on both a shaded and a light edge, and the loop's last pass, i = n -
    // 1, left them in shadow. They are set again so that the light edge wins.
    at(n - 1, 0) = kWhite;
    at(0, n - 1) = kWhite;
  }
  if (!checked) return;
  const Color mark = (inactive || threeState) ? kShadow : kBlack;
  // The mark is 7 x 7 and covers 3 to 9 of the 13 pixels, which leaves one free pixel inside the
  // two-pixel sunken frame.
  Stamp(p, x0 + 3, 3, {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."},
        mark);
}

// One radio-button cell at x: a round frame and interior on the key colour, with a dot when
// checked. The classic cell is sunken (shadow and dark arcs above left, light ones below right).
void RadioCell(Picture& p, int x0, bool checked, bool inactive, bool flat) {
  const int n = kRadioCellSize;
  const float c = n / 2.0f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = x + 0.5f - c, dy = y + 0.5f - c, d = std::hypot(dx, dy);
      if (d > c) continue;
      const bool upperLeft = dx + dy < 0;
      Color col = inactive ? kFace : kWhite;
      if (flat) {
        if (d > c - 1.2f) col = kShadow;
      } else if (d > c - 1.2f) {
        col = upperLeft ? kShadow : kWhite;
      } else if (d > c - 2.2f) {
        col = upperLeft ? kDark : kFace;
      }
      // Drawn last, over the interior. A radius of 2.3 takes in offsets such as (2, 1) at 2.24 but
      // not (2, 2), giving a 5 x 5 dot without its corners.
      if (checked && d <= 2.3f) col = inactive ? kShadow : kBlack;
      p.at(x0 + x, y) = col;
    }
}

}  // namespace

void WriteDialogPictures(const std::filesystem::path& root) {
  WriteBMP(root, "Resources/SYSICON32513.bmp", Hand());
  WriteBMP(root, "Resources/SYSICON32514.bmp", Question());
  WriteBMP(root, "Resources/SYSICON32515.bmp", Exclamation());
  WriteBMP(root, "Resources/SYSICON32516.bmp", Asterisk());
  Picture cells(kCheckCellSize * kCheckCells, kCheckCellSize, kFace);
  for (int i = 0; i < kCheckCells; ++i) {
    const bool flat = i >= 6;
    // For example i = 9 gives flat, kind = 3 / 2 = 1 and an odd index: a flat, checked, inactive
    // cell.
    const int kind = (i % 6) / 2;  // unchecked, checked, three-state checked
    CheckCell(cells, i * kCheckCellSize, kind > 0, kind == 2, i % 2 == 1, flat);
  }
  WriteBMP(root, "Resources/CHECKCELLS.bmp", cells);
  // The key colour has to be there beforehand, as RadioCell skips the pixels outside its circle.
  Picture radio(kRadioCellSize * kRadioCells, kRadioCellSize, kTransparent);
  for (int i = 0; i < kRadioCells; ++i)
    RadioCell(radio, i * kRadioCellSize, (i % 4) >= 2, i % 2 == 1, i >= 4);
  WriteBMP(root, "Resources/RADIOCELLS.bmp", radio);
}

}  // namespace korvane::assetgen
