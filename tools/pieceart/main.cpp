// pieceart: draws the fourteen built-in piece sets of the 2D board and its teaching-mark
// picture, and writes them as C++ constant data for the chess library.
//
// Each set is a black-and-white picture of 12 x G by 2 x G pixels (G the set's cell size):
// the upper row holds the twelve pieces (white pawn, rook, bishop, knight, queen, king, then
// the black ones), the lower row the silhouette of each piece. The picture is stored as a
// stream of run lengths, column by column from the left, each column from the top, runs
// alternating white, black, white ... (a run of 0 only switches the colour). Every set's stream
// has the fixed length the board's data format gives it.
//
// The pieces come from the chess symbols of the DejaVu fonts, scaled into the cell; the sets
// differ in font, weight, outline thickness, size and the way the black pieces are drawn.
// Usage: pieceart OUTPUT.cpp [PREVIEW_FOLDER]
// Output is deterministic: the same fonts give the same bytes. It draws offscreen and needs no
// display.

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "tools/cli/command_line.h"

namespace {

namespace cli = korvane::cli;

const char kUsage[] =
    "usage: pieceart OUTPUT.cpp [PREVIEW_FOLDER]\n"
    "Draws the built-in piece sets of the 2D board and writes them as C++ data to OUTPUT.cpp\n"
    "(replaced only when complete); with PREVIEW_FOLDER, an existing folder, also one PNG\n"
    "picture of each set there.\n"
    "Exit status: 0 done, 1 a set could not be drawn or a file could not be written, 2 bad\n"
    "arguments.\n";

// How one set looks.
struct SetStyle {
  const char* name;    // the set's name in the board's enumeration
  int cell;            // cell size G in pixels
  int length;          // the stream length in bytes that the board's data format fixes
  const char* family;  // font family holding the chess symbols
  int weight;          // QFont weight
  int stretch;         // QFont stretch (100 normal, 87 semi-condensed, 75 condensed)
  double margin;       // free room above the tallest piece, as a fraction of the cell
  double stroke;       // extra pen width around every line of the glyphs, in pixels
  int rim;             // white pieces: outer contour thickened to this many pixels (0 = font's)
  bool solidBlack;     // black pieces: solid silhouette with the white glyph's inner lines cut
                       // out in white; otherwise the font's own black glyph
};

// Enumeration order of the board's piece sets F32 .. WinboardF80.
const SetStyle Styles[] = {
    {"F32", 32, 2518, "DejaVu Sans", QFont::Normal, 100, 0.06, 0.3, 1, false},
    {"WinboardF21", 21, 1976, "DejaVu Sans", QFont::Normal, 100, 0.04, 0.4, 0, false},
    {"WinboardF25", 25, 2394, "DejaVu Sans", QFont::Bold, 100, 0.05, 0.5, 1, true},
    {"WinboardF29", 29, 2910, "DejaVu Sans", QFont::Normal, 87, 0.06, 0.6, 1, false},
    {"WinboardF33", 33, 3330, "DejaVu Sans", QFont::Normal, 100, 0.07, 0.5, 2, true},
    {"WinboardF37", 37, 3766, "DejaVu Sans Mono", QFont::Normal, 100, 0.06, 0.4, 1, false},
    {"WinboardF40", 40, 4188, "DejaVu Sans", QFont::Bold, 100, 0.08, 0.9, 2, true},
    {"WinboardF45", 45, 4856, "DejaVu Sans", QFont::Normal, 75, 0.07, 0.7, 1, false},
    {"WinboardF49", 49, 5260, "DejaVu Sans", QFont::Normal, 100, 0.10, 1.2, 2, true},
    {"WinboardF54", 54, 5410, "DejaVu Sans Mono", QFont::Bold, 100, 0.08, 0.8, 2, false},
    {"WinboardF58", 58, 5842, "DejaVu Sans", QFont::Normal, 100, 0.06, 1.0, 3, true},
    {"WinboardF64", 64, 6420, "DejaVu Sans", QFont::Bold, 87, 0.09, 1.4, 2, false},
    {"WinboardF72", 72, 7740, "DejaVu Sans", QFont::Normal, 100, 0.08, 1.6, 3, true},
    {"WinboardF80", 80, 8160, "DejaVu Sans Mono", QFont::Normal, 100, 0.10, 1.5, 3, false},
};

// A black-and-white picture, true = black.
struct Mono {
  int w = 0, h = 0;
  std::vector<char> px;
  Mono(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
  char& at(int x, int y) { return px[size_t(y) * w + x]; }
  char at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// Fills the path (and strokes it with the extra pen) into a G x G cell, black where the
// antialiased coverage reaches about 40 %.
Mono renderPath(const QPainterPath& path, int g, double stroke) {
  QImage img(g, g, QImage::Format_Grayscale8);
  img.fill(255);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(stroke > 0 ? QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                        : QPen(Qt::NoPen));
    p.setBrush(Qt::black);
    p.drawPath(path);
  }
  Mono m(g, g);
  for (int y = 0; y < g; ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < g; ++x) m.at(x, y) = line[x] < 155;
  }
  return m;
}

// Silhouette: every pixel not reachable from the cell border through pixels that are white
// in all the given pictures.
Mono silhouette(const std::vector<const Mono*>& parts, int g) {
  Mono blocked(g, g);
  for (const Mono* m : parts)
    for (size_t i = 0; i < blocked.px.size(); ++i) blocked.px[i] |= m->px[i];
  Mono outside(g, g);
  std::deque<std::pair<int, int>> queue;
  auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= g || y >= g || outside.at(x, y) || blocked.at(x, y)) return;
    outside.at(x, y) = 1;
    queue.emplace_back(x, y);
  };
  for (int i = 0; i < g; ++i) {
    push(i, 0);
    push(i, g - 1);
    push(0, i);
    push(g - 1, i);
  }
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    push(x + 1, y);
    push(x - 1, y);
    push(x, y + 1);
    push(x, y - 1);
  }
  Mono sil(g, g);
  for (size_t i = 0; i < sil.px.size(); ++i) sil.px[i] = !outside.px[i];
  return sil;
}

// Distance (8-neighbour steps) of every silhouette pixel from the outside; 0 outside.
std::vector<int> insideDistance(const Mono& sil) {
  const int g = sil.w;
  std::vector<int> dist(sil.px.size(), 0);
  std::deque<std::pair<int, int>> queue;
  for (int y = 0; y < g; ++y)
    for (int x = 0; x < g; ++x) {
      if (!sil.at(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= g || ny >= g || !sil.at(nx, ny)) edge = true;
        }
      if (edge) {
        dist[size_t(y) * g + x] = 1;
        queue.emplace_back(x, y);
      }
    }
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    int d = dist[size_t(y) * g + x];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= g || ny >= g || !sil.at(nx, ny)) continue;
        int& nd = dist[size_t(ny) * g + nx];
        if (nd == 0) {
          nd = d + 1;
          queue.emplace_back(nx, ny);
        }
      }
  }
  return dist;
}

// Clears the 8-connected groups of set pixels smaller than `minimum`: stray specks that
// would look like dirt on a small piece.
void dropSpecks(Mono& m, int minimum) {
  std::vector<char> seen(m.px.size(), 0);
  for (int y0 = 0; y0 < m.h; ++y0)
    for (int x0 = 0; x0 < m.w; ++x0) {
      if (!m.at(x0, y0) || seen[size_t(y0) * m.w + x0]) continue;
      std::vector<std::pair<int, int>> group{{x0, y0}};
      seen[size_t(y0) * m.w + x0] = 1;
      for (size_t i = 0; i < group.size(); ++i) {
        auto [x, y] = group[i];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h || !m.at(nx, ny)) continue;
            char& s = seen[size_t(ny) * m.w + nx];
            if (!s) {
              s = 1;
              group.emplace_back(nx, ny);
            }
          }
      }
      if (int(group.size()) < minimum)
        for (auto [x, y] : group) m.at(x, y) = 0;
    }
}

// Draws one set into a 12G x 2G picture.
Mono drawSet(const SetStyle& style) {
  const int g = style.cell;
  QFont font(QString::fromLatin1(style.family));
  font.setPixelSize(400);
  font.setWeight(QFont::Weight(style.weight));
  font.setStretch(style.stretch);

  // Glyphs: white king U+2654 .. white pawn U+2659, black ones 6 further. Board order is
  // pawn, rook, bishop, knight, queen, king.
  const int glyphOf[6] = {5, 2, 3, 4, 1, 0};
  QPainterPath white[6], black[6];
  QRectF bounds;
  for (int k = 0; k < 6; ++k) {
    white[k].addText(0, 0, font, QString(QChar(char16_t(0x2654 + glyphOf[k]))));
    black[k].addText(0, 0, font, QString(QChar(char16_t(0x265A + glyphOf[k]))));
    bounds = bounds.united(white[k].boundingRect()).united(black[k].boundingRect());
  }
  // One scale for the whole set so that the pieces keep their relative sizes; the lowest
  // point of any glyph stands one pixel above the cell's bottom.
  const double room = g * (1.0 - style.margin) - 1.0 - style.stroke;
  const double scale = room / std::max(bounds.height(), bounds.width() * 1.04);

  Mono set(12 * g, 2 * g);
  for (int k = 0; k < 6; ++k) {
    // Both colours are centred on the white glyph so that picture and silhouette agree.
    QRectF wr = white[k].boundingRect();
    QTransform t;
    t.translate(g / 2.0 - wr.center().x() * scale,
                g - 1.0 - style.stroke / 2 - bounds.bottom() * scale);
    t.scale(scale, scale);
    Mono w = renderPath(t.map(white[k]), g, style.stroke);
    Mono b = renderPath(t.map(black[k]), g, style.stroke);
    Mono sil = silhouette({&w, &b}, g);
    std::vector<int> dist = insideDistance(sil);
    // Inner lines of the white glyph, cut out of the solid black piece: the glyph's pixels
    // deeper inside than its outer contour is thick (measured from the left on every row).
    std::vector<int> runs;
    for (int y = 0; y < g; ++y) {
      int x = 0;
      while (x < g && !sil.at(x, y)) ++x;
      int run = 0;
      while (x + run < g && w.at(x + run, y)) ++run;
      if (run > 0) runs.push_back(run);
    }
    std::sort(runs.begin(), runs.end());
    const int contour = runs.empty() ? 1 : runs[runs.size() / 2];
    Mono details(g, g);
    for (size_t i = 0; i < details.px.size(); ++i)
      details.px[i] = sil.px[i] && w.px[i] && dist[i] > std::max(style.rim, contour) + 1;
    dropSpecks(details, std::max(4, g / 3));

    for (int y = 0; y < g; ++y)
      for (int x = 0; x < g; ++x) {
        const size_t i = size_t(y) * g + x;
        const bool in = sil.px[i];
        const int d = dist[i];
        // White piece: the glyph's lines, with the outer contour at least `rim` thick.
        bool wp = in && (w.px[i] || (style.rim > 0 && d <= style.rim));
        // Black piece: the font's filled glyph, or the silhouette with inner lines cut out.
        bool bp;
        if (style.solidBlack)
          bp = in && !details.px[i];
        else
          bp = in && (b.px[i] || (style.rim > 0 && d <= style.rim));
        set.at(k * g + x, y) = wp;
        set.at((k + 6) * g + x, y) = bp;
        set.at(k * g + x, g + y) = in;
        set.at((k + 6) * g + x, g + y) = in;
      }
  }
  return set;
}

// Run lengths, column by column, beginning with white; a run longer than 255 is split by a
// zero run of the other colour. The stream is then filled up to `length` bytes with empty run
// pairs (0, 0: two colour switches that paint nothing) at the start of the columns, spread
// evenly, so that it decodes to the same picture. Empty when the picture needs more bytes
// than `length`, or an odd number fewer.
std::vector<unsigned char> encode(const Mono& set, size_t length) {
  std::vector<std::vector<unsigned char>> columns(size_t(set.w));
  size_t total = 0;
  for (int x = 0; x < set.w; ++x) {
    std::vector<unsigned char>& out = columns[size_t(x)];
    bool colour = false;  // the colour of the current run: false white
    int y = 0;
    while (y < set.h) {
      int n = 0;
      while (y + n < set.h && bool(set.at(x, y + n)) == colour) ++n;
      y += n;
      while (n > 255) {
        out.push_back(255);
        out.push_back(0);
        n -= 255;
      }
      out.push_back(static_cast<unsigned char>(n));
      colour = !colour;
    }
    total += out.size();
  }
  if (total > length || (length - total) % 2 != 0) return {};
  const size_t pairs = (length - total) / 2;
  std::vector<unsigned char> stream;
  stream.reserve(length);
  for (size_t x = 0; x < columns.size(); ++x) {
    const size_t here = pairs / columns.size() + (x < pairs % columns.size() ? 1 : 0);
    stream.insert(stream.end(), 2 * here, 0);
    stream.insert(stream.end(), columns[x].begin(), columns[x].end());
  }
  return stream;
}

void writeBytes(QTextStream& s, const std::vector<unsigned char>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    s << (i % 24 == 0 ? "\n   " : "") << ' ' << int(bytes[i]) << ',';
  }
  s << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("pieceart", kUsage);
  if (const int status = line.Parse(argc, argv, 1, 2); status != cli::kRun) return status;
  const std::string outName = line.Operands()[0];
  const std::string previewName = line.Operands().size() > 1 ? line.Operands()[1] : "";
  if (!previewName.empty()) {
    struct stat st {};
    if (::stat(previewName.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "pieceart: the preview folder %s is no folder\n",
                   cli::PrintableName(previewName).c_str());
      return cli::kExitFaults;
    }
  }
  // Drawing needs fonts, not a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QString preview = QString::fromLocal8Bit(previewName.c_str());

  QString text;
  QTextStream s(&text);
  s << "// Generated by tools/pieceart: the built-in piece sets of the 2D board as run-length\n"
       "// streams, and the teaching-mark picture. Do not edit.\n"
       "#include \"chess/piece_sets.h\"\n\n"
       "namespace korvane::chess {\n"
       "namespace {\n";
  int index = 0;
  for (const SetStyle& style : Styles) {
    QFont probe(QString::fromLatin1(style.family));
    if (!QFontMetricsF(probe).inFont(QChar(char16_t(0x265A)))) {
      std::fprintf(stderr, "pieceart: font %s has no chess symbols\n", style.family);
      return 1;
    }
    Mono set = drawSet(style);
    std::vector<unsigned char> bytes = encode(set, size_t(style.length));
    if (bytes.empty()) {
      std::fprintf(stderr, "pieceart: %s does not fit a stream of %d bytes\n", style.name,
                   style.length);
      return 1;
    }
    s << "// " << style.name << ": cell " << style.cell << ", " << bytes.size() << " bytes\n";
    s << "const uint8_t Stream" << index << "[] = {";
    writeBytes(s, bytes);
    s << "};\n";
    if (!preview.isEmpty()) {
      QImage img(set.w, set.h, QImage::Format_Grayscale8);
      for (int y = 0; y < set.h; ++y)
        for (int x = 0; x < set.w; ++x) img.scanLine(y)[x] = set.at(x, y) ? 0 : 255;
      const QString file = preview + QStringLiteral("/%1.png").arg(QString::fromLatin1(style.name));
      if (!img.save(file)) {
        std::fprintf(stderr, "pieceart: cannot write %s\n",
                     cli::PrintableName(file.toLocal8Bit().toStdString()).c_str());
        return cli::kExitFaults;
      }
    }
    ++index;
  }
  s << "}  // namespace\n\n";
  s << "const std::array<TPieceSetStream, BuiltinSetCount> BuiltinPieceSets = {{\n";
  for (int i = 0; i < index; ++i)
    s << "    {" << Styles[i].cell << ", Stream" << i << ", sizeof(Stream" << i << ")},\n";
  s << "}};\n\n";

  // The teaching mark: a black square with a one-pixel yellow border, as colour values
  // 0x00BBGGRR, row by row.
  s << "const std::array<uint32_t, DotSize * DotSize> DotPixels = {{";
  for (int y = 0; y < 15; ++y) {
    s << "\n   ";
    for (int x = 0; x < 15; ++x) {
      const bool border = x == 0 || y == 0 || x == 14 || y == 14;
      s << (border ? " 0x0000FFFF," : " 0x00000000,");
    }
  }
  s << "\n}};\n\n}  // namespace korvane::chess\n";
  s.flush();

  std::string error;
  if (!cli::ReplaceFile(outName, text.toUtf8().toStdString(), error)) {
    std::fprintf(stderr, "pieceart: cannot write %s: %s\n", cli::PrintableName(outName).c_str(),
                 error.c_str());
    return cli::kExitFaults;
  }
  return cli::kExitOk;
}
