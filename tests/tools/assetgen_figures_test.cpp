// The animated figures assetgen writes (Data/*.md2 and their skins), read back through the
// program's MD2 reader: their frame plans against the piece sets' animation tables (and the
// older build's, for the files both name), their limits, outward faces, size on the board, the
// motion each table row means, and their skins.
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings/paths.h"
#include "scene/md2_model.h"
#include "tests/support/sanitized.h"
#include "tests/tools/run_tool.h"

namespace korvane::assetgen::test {
namespace {

namespace fs = std::filesystem;
using engine::TQuakeModel;

struct RowRange {
  int state, first, last;
};

// "1:0-3 2:4-7" -> rows.
std::vector<RowRange> Rows(const char* text) {
  std::vector<RowRange> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    RowRange r{};
    if (std::sscanf(item.c_str(), "%d:%d-%d", &r.state, &r.first, &r.last) == 3) out.push_back(r);
  }
  return out;
}

// The piece sets' table: model, skin word ("" none), row scale, changed rows, step frames
// (0 the defaults), and the older build's own rows ("-" the file is not the older build's,
// "" its defaults).
struct FigureCase {
  const char* file;
  const char* word;
  float scale;
  const char* rows;
  int step1, step2;
  const char* older;
};

const FigureCase Figures[] = {
    {"goblin.md2", "goblin", 0.011f, "", 0, 0, ""},
    {"hogman.md2", "hogm", 0.0083f, "1:0-3 2:4-7 5:12-18 4:19-24 9:0-24", 5, 7, "-"},
    {"avatar.md2", "avatar", 0.013f, "", 0, 0, ""},
    {"r5d5.md2", "slings", 0.01f, "5:16-23", 0, 0, ""},
    {"pig.md2", "pig", 0.015f, "2:0-12 1:76-91 5:13-31 4:50-74 9:0-74", 3, 7, "1:76-91 2:0-12 3:50-74 4:13-31"},
    {"hellhound.md2", "hhound", 0.015f, "1:0-25 2:26-51 5:52-77 4:89-110 9:0-110", 31, 42, "-"},
    {"ogro.md2", "ogro", 0.015f, "", 0, 0, ""},
    {"berzerka.md2", "berz", 0.014f, "1:0-3 2:4-7 5:12-18 4:19-24 9:0-24", 5, 7, "-"},
    {"turm.md2", "turm", 0.012f, "", 0, 0, ""},
    {"devestator.md2", "devest", 0.013f, "5:16-23", 0, 0, ""},
    {"zombie.md2", "zombie", 0.04f, "1:50-64 2:0-17 5:41-46 4:27-33 9:0-81", 2, 6, "1:50-64 2:0-17 3:27-33 4:41-46"},
    {"corpse.md2", "corpse", 0.015f, "1:0-39 2:40-45 5:46-53 4:84-89 9:0-89", 41, 44, "-"},
    {"moench.md2", "moench", 0.015f, "", 0, 0, ""},
    {"minotaur.md2", "mino", 0.011f, "1:0-3 2:4-7 5:30-33 4:34-37 9:0-37", 5, 7, "-"},
    {"zauberer.md2", "zauberer", 0.012f, "", 0, 0, ""},
    {"fstorm.md2", "fstorm", 0.015f, "", 0, 0, ""},
    {"skeleton.md2", "skeleton", 0.017f, "", 0, 0, ""},
    {"mummy.md2", "mummy", 0.014f, "1:0-25 2:26-51 5:52-77 4:89-139 9:0-139", 41, 43, "-"},
    {"centaur.md2", "centaur", 0.015f, "", 0, 0, ""},
    {"dogotaur.md2", "dogo", 0.011f, "1:12-15 2:20-25 5:30-34 4:35-45 9:0-45", 20, 23, "-"},
    {"khorse.md2", "khorse", 0.023f, "", 0, 0, ""},
    {"slingshot.md2", "", 0.018f, "", 0, 0, ""},
    {"sukubus.md2", "suku", 0.014f, "1:0-39 2:40-45 5:46-53 4:66-73 9:0-73", 41, 43, "1:0-39 2:40-45 3:66-73 4:46-53"},
    {"mutant.md2", "mutant", 0.014f, "1:0-25 2:26-51 5:52-77 4:89-139 9:0-139", 41, 43, "-"},
    {"hydra.md2", "hydra", 0.015f, "", 0, 0, ""},
    {"sorceres.md2", "sorc", 0.016f, "1:0-9 2:10-27 5:28-45 4:46-55 9:0-45", 15, 20, "-"},
    {"angle.md2", "angle", 0.01f, "4:25-40", 0, 0, ""},
    {"spider.md2", "spider", 0.021f, "5:16-23", 0, 0, ""},
    {"witch.md2", "witch", 0.014f, "", 0, 0, ""},
    {"spectre.md2", "spectre", 0.015f, "1:0-25 2:26-46 5:47-72 4:84-134 9:0-134", 41, 43, "-"},
    {"wraith.md2", "wraith", 0.015f, "1:0-9 2:10-15 5:16-23 7:24-27 4:28-33", 0, 0, ""},
    {"viking.md2", "viking", 0.011f, "1:0-6 2:7-10 5:29-31 7:23-28 4:32-40 9:0-40", 8, 10, "-"},
    {"sman.md2", "sman", 0.006f, "7:34-39", 0, 0, ""},
    {"ontra.md2", "ontra", 0.015f, "7:34-39", 0, 0, ""},
    {"belzebub.md2", "belzebub", 0.016f, "1:0-39 2:40-45 5:46-53 7:54-70 4:83-90 9:0-90", 0, 0, ""},
    {"drfreak.md2", "drfreak", 0.016f, "1:0-39 2:40-45 5:46-53 7:60-71 4:106-111 9:0-111", 0, 0, "-"},
};

// A row's motion, by the older build's state numbers or this build's.
enum class Motion { None, PickUp, Walk, Attack, Die, Victory };

// The victory row is played by the king that gives mate; the other pieces never play it.
Motion ThisBuild(int state, bool king) {
  switch (state) {
    case 1: return Motion::PickUp;
    case 2: return Motion::Walk;
    case 4: return Motion::Die;
    case 5: return Motion::Attack;
    case 7: return king ? Motion::Victory : Motion::None;
    default: return Motion::None;
  }
}
Motion OlderBuild(int state) {
  switch (state) {
    case 1: return Motion::PickUp;
    case 2: return Motion::Walk;
    case 3: return Motion::Die;
    case 4: return Motion::Attack;
    default: return Motion::None;
  }
}

struct Table {
  std::vector<RowRange> rows;
  int step1 = 10, step2 = 13;
};

// The default table with a model's rows written over it.
Table ThisTable(const FigureCase& c) {
  Table t;
  t.rows = Rows("0:0-0 1:0-9 2:10-15 4:24-33 5:16-23 6:24-33 7:24-33 9:0-33");
  for (const RowRange& r : Rows(c.rows))
    for (RowRange& have : t.rows)
      if (have.state == r.state) have = r;
  for (const RowRange& r : Rows(c.rows))
    if (std::none_of(t.rows.begin(), t.rows.end(), [&](const RowRange& h) { return h.state == r.state; })) t.rows.push_back(r);
  if (c.step1) t.step1 = c.step1, t.step2 = c.step2;
  return t;
}
Table OlderTable(const FigureCase& c) {
  Table t;
  t.rows = Rows("1:0-9 2:10-15 3:24-33 4:16-23");
  const std::vector<RowRange> own = Rows(c.older);
  if (!own.empty()) {
    t.rows = own;
    t.step1 = c.step1, t.step2 = c.step2;
  }
  return t;
}

int PlanFrames(const FigureCase& c) {
  int last = 0;
  for (const RowRange& r : ThisTable(c).rows) last = std::max(last, r.last);
  if (std::string(c.older) != "-")
    for (const RowRange& r : OlderTable(c).rows) last = std::max(last, r.last);
  return std::max(40, last + 1);
}

struct Box {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
};
Box FrameBox(const TQuakeModel& m, int f) {
  Box b;
  for (const auto& v : m.Frames[std::size_t(f)].Vertices) {
    const float p[3] = {v.X, v.Y, v.Z};
    for (int i = 0; i < 3; ++i) b.lo[i] = std::min(b.lo[i], p[i]), b.hi[i] = std::max(b.hi[i], p[i]);
  }
  return b;
}

class FiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = settings::ProgramDir();
    if (settings::FindFileNoCase(data_, "Data/goblin.md2").empty()) GTEST_SKIP() << "assetgen has not run";
  }
  bool Load(const std::string& file, TQuakeModel& m, std::string& bytes) {
    bytes = korvane::test::ReadWhole(fs::path(data_) / "Data" / file);
    std::string error;
    const bool ok = m.ParseMD2(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    EXPECT_TRUE(ok) << file << ": " << error;
    return ok;
  }
  std::string data_;
};

TEST_F(FiguresTest, EveryFigureLoadsWithItsPlansFramesWithinTheLimits) {
  for (const FigureCase& c : Figures) {
    SCOPED_TRACE(c.file);
    TQuakeModel m;
    std::string bytes;
    if (!Load(c.file, m, bytes)) continue;
    EXPECT_GT(m.GLCommandCount, 0);
    EXPECT_EQ(m.FrameCount(), PlanFrames(c));
    EXPECT_LE(m.Header.NumVertices, 2048);
    EXPECT_LE(m.Header.NumTriangles, 800);
    int decoded = 0;
    for (const auto& command : m.GLCommands) decoded += std::max(0, int(command.Vertices.size()) - 2);
    EXPECT_EQ(decoded, m.Header.NumTriangles);
  }
}

// Faces look out of their part: every part is a closed piece of its own vertices, so the parts
// are the groups of vertices the commands join.
TEST_F(FiguresTest, FrameZerosFacesPointAwayFromTheirPartsCentre) {
  for (const FigureCase& c : Figures) {
    SCOPED_TRACE(c.file);
    TQuakeModel m;
    std::string bytes;
    if (!Load(c.file, m, bytes)) continue;
    std::vector<int> group(std::size_t(m.Header.NumVertices));
    for (std::size_t i = 0; i < group.size(); ++i) group[i] = int(i);
    auto find = [&](int v) {
      while (group[std::size_t(v)] != v) v = group[std::size_t(v)] = group[std::size_t(group[std::size_t(v)])];
      return v;
    };
    for (const auto& command : m.GLCommands)
      for (const auto& v : command.Vertices) group[std::size_t(find(v.VertexIndex))] = find(command.Vertices.front().VertexIndex);
    std::map<int, std::array<double, 4>> centre;
    const auto& verts = m.Frames[0].Vertices;
    for (std::size_t i = 0; i < verts.size(); ++i) {
      auto& s = centre[find(int(i))];
      s[0] += verts[i].X, s[1] += verts[i].Y, s[2] += verts[i].Z, s[3] += 1;
    }
    const Box box = FrameBox(m, 0);
    const float height = box.hi[1] - box.lo[1];
    int inward = 0, faces = 0;
    std::size_t t = 0;
    for (const auto& command : m.GLCommands)
      for (std::size_t k = 2; k < command.Vertices.size(); ++k, ++t) {
        const auto& tri = m.FrameTriangles[0][t];
        const auto& s = centre[find(command.Vertices[0].VertexIndex)];
        const double cx = (tri.V[0].X + tri.V[1].X + tri.V[2].X) / 3 - s[0] / s[3];
        const double cy = (tri.V[0].Y + tri.V[1].Y + tri.V[2].Y) / 3 - s[1] / s[3];
        const double cz = (tri.V[0].Z + tri.V[1].Z + tri.V[2].Z) / 3 - s[2] / s[3];
        const double n = std::sqrt(tri.V[0].NX * tri.V[0].NX + tri.V[0].NY * tri.V[0].NY + tri.V[0].NZ * tri.V[0].NZ);
        if (n < 1e-4 * height * height) continue;  // squashed flat by the frame's 8-bit steps
        ++faces;
        inward += tri.V[0].NX * cx + tri.V[0].NY * cy + tri.V[0].NZ * cz < 0;
      }
    EXPECT_LE(inward, faces / 100) << inward << " of " << faces << " faces look inward";
  }
}

TEST_F(FiguresTest, FrameZeroStandsOnTheGroundWithinItsSquare) {
  for (const FigureCase& c : Figures) {
    SCOPED_TRACE(c.file);
    TQuakeModel m;
    std::string bytes;
    if (!Load(c.file, m, bytes)) continue;
    const Box b = FrameBox(m, 0);
    const float height = b.hi[1] - b.lo[1];
    EXPECT_NEAR(b.lo[1], 0.0f, 0.01f * height);
    // At the row's scale and the default piece size 1.4 on a square of 0.74.
    EXPECT_LE((b.hi[0] - b.lo[0]) * c.scale * 1.4f, 0.74f);
    EXPECT_LE((b.hi[2] - b.lo[2]) * c.scale * 1.4f, 0.74f);
    EXPECT_GT(height * c.scale, 0.3f);
  }
}

// The motion a row means, by its frames: the walk touches the ground at its footfalls, the
// attack reaches further toward +x than idle, the death ends low, the lift differs from idle,
// the victory moves while every frame stands tall.
void ExpectMotion(const TQuakeModel& m, Motion motion, const RowRange& r, const Table& t) {
  ASSERT_LT(r.last, m.FrameCount());
  const Box idle = FrameBox(m, 0);
  const float height = idle.hi[1] - idle.lo[1];
  switch (motion) {
    case Motion::Walk: {
      int a = t.step1, b = t.step2;
      if (a < r.first || a > r.last || b <= a || b > r.last) a = r.first, b = r.first + (r.last - r.first + 1) / 2;
      for (int f : {a, b}) EXPECT_NEAR(FrameBox(m, f).lo[1], 0.0f, 0.02f * height) << "footfall frame " << f;
      break;
    }
    case Motion::Attack: {
      float reach = -1e9f;
      for (int f = r.first; f <= r.last; ++f) reach = std::max(reach, FrameBox(m, f).hi[0]);
      EXPECT_GT(reach, idle.hi[0] + 0.05f * height) << "frames " << r.first << "-" << r.last;
      break;
    }
    case Motion::Die:
      EXPECT_LE(FrameBox(m, r.last).hi[1], 0.4f * height) << "frame " << r.last;
      break;
    case Motion::Victory:
      for (int f = r.first; f <= r.last; ++f)
        EXPECT_GE(FrameBox(m, f).hi[1], 0.85f * height) << "the victory falls at frame " << f;
      [[fallthrough]];
    case Motion::PickUp: {
      float most = 0;
      for (int f = r.first; f <= r.last; ++f)
        for (std::size_t i = 0; i < m.Frames[0].Vertices.size(); ++i) {
          const auto &p = m.Frames[std::size_t(f)].Vertices[i], &q = m.Frames[0].Vertices[i];
          most = std::max(most, std::hypot(p.X - q.X, p.Y - q.Y, p.Z - q.Z));
        }
      EXPECT_GT(most, 0.1f * height) << "frames " << r.first << "-" << r.last;
      break;
    }
    case Motion::None: break;
  }
}

TEST_F(FiguresTest, EveryRowOfBothBuildsShowsItsMotion) {
  for (const FigureCase& c : Figures) {
    SCOPED_TRACE(c.file);
    TQuakeModel m;
    std::string bytes;
    if (!Load(c.file, m, bytes)) continue;
    const Table mine = ThisTable(c);
    const bool king = c.file == std::string("wraith.md2") || c.file == std::string("viking.md2") ||
                      c.file == std::string("sman.md2") || c.file == std::string("ontra.md2") ||
                      c.file == std::string("belzebub.md2") || c.file == std::string("drfreak.md2");
    for (const RowRange& r : mine.rows) ExpectMotion(m, ThisBuild(r.state, king), r, mine);
    if (std::string(c.older) == "-") continue;
    SCOPED_TRACE("older build");
    const Table older = OlderTable(c);
    for (const RowRange& r : older.rows) ExpectMotion(m, OlderBuild(r.state), r, older);
  }
}

TEST_F(FiguresTest, EverySkinTheTableNamesLoads) {
  for (const FigureCase& c : Figures) {
    SCOPED_TRACE(c.file);
    const std::string word = c.word;
    std::vector<std::string> skins;
    if (word == "mino") skins = {"md2minow.jpg"};
    else if (!word.empty()) skins = {"md2" + word + "w.jpg", "md2" + word + "b.jpg"};
    for (const std::string& skin : skins) {
      QImage image(QString::fromStdString(data_ + "/Textures/" + skin));
      EXPECT_EQ(image.width(), 256) << skin;
      EXPECT_EQ(image.height(), 256) << skin;
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(data_) / "Textures/md2minob.jpg"));
  // White and Black of one creature are told apart: the light skin is the brighter.
  auto brightness = [&](const std::string& skin) {
    QImage image(QString::fromStdString(data_ + "/Textures/" + skin));
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) sum += qGray(image.pixel(x, y));
    return sum;
  };
  EXPECT_GT(brightness("md2ogrow.jpg"), 1.6 * brightness("md2ogrob.jpg"));
}

TEST_F(FiguresTest, TheHallsSpiderAndTheShipsLoad) {
  for (const auto& [file, skin, frames] : {std::tuple{"spinne.md2", "spinne.jpg", 11}, std::tuple{"ssail.md2", "ssail.jpg", 2},
                                           std::tuple{"stbase.md2", "stbase.jpg", 2}}) {
    SCOPED_TRACE(file);
    TQuakeModel m;
    std::string bytes;
    if (!Load(file, m, bytes)) continue;
    EXPECT_GE(m.FrameCount(), frames);
    EXPECT_FALSE(m.Empty());
    EXPECT_FALSE(QImage(QString::fromStdString(data_ + "/Textures/" + skin)).isNull());
  }
}

// asset-info's one line per figure, and the frame count a script reads from it.
TEST_F(FiguresTest, AssetInfoDescribesEveryFigure) {
  std::vector<std::string> args;
  for (const FigureCase& c : Figures) args.push_back(data_ + "/Data/" + c.file);
  const korvane::test::ToolRun run = korvane::test::RunTool("asset-info", args);
  EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
  for (const FigureCase& c : Figures) {
    const std::string line = std::string(c.file) + ": md2 " + std::to_string(PlanFrames(c)) + " frames, ";
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

// A second run of the generator writes the same figures, byte for byte. Under the sanitizers the
// build has run the generator once already and Assetgen.TwoRunsWriteTheSameBytes compares every
// file of a second whole run, these among them: a third run there would add no path.
TEST_F(FiguresTest, ASecondRunWritesTheSameBytes) {
  if (korvane::test::UnderSanitizers) GTEST_SKIP() << "compared by Assetgen.TwoRunsWriteTheSameBytes in the plain build";
  const fs::path out = fs::temp_directory_path() / ("assetgen-figures-" + std::to_string(::getpid()));
  const korvane::test::ToolRun run = korvane::test::RunTool("assetgen", {out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* file : {"Data/goblin.md2", "Data/pig.md2", "Data/spinne.md2", "Textures/md2hydraw.jpg", "Textures/md2minow.jpg"})
    EXPECT_EQ(korvane::test::ReadWhole(out / file), korvane::test::ReadWhole(fs::path(data_) / file)) << file;
  fs::remove_all(out);
}

}  // namespace
}  // namespace korvane::assetgen::test
