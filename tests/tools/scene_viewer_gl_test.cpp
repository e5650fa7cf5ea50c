// scene-viewer on the test display, as a user runs it: it writes only the shot it was asked for
// (no model beside the program, no log, no temporary folder left), and the texture scene shows
// its default picture and finds the pictures of Test/.
#include <QImage>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/run_tool.h"

namespace {

namespace fs = std::filesystem;
using korvane::test::RunTool;
using korvane::test::ToolRun;
using korvane::test::ToolSetting;

class SceneViewer : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("korvane_viewer_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    for (const char* sub : {"cwd", "home", "tmp"}) fs::create_directories(dir / sub);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A shot of the scene; its picture (null when the run failed).
  QImage Shot(const std::string& scene, const std::vector<std::string>& more = {},
             const std::string& label = "") {
    const std::string file = (dir / (scene + label + ".png")).string();
    std::vector<std::string> args = {"--scene", scene, "--shot", file, "--frames", "4"};
    args.insert(args.end(), more.begin(), more.end());
    const ToolRun r = RunTool("scene-viewer", args,
                              ToolSetting{(dir / "cwd").string(),
                                          {{"KORVANE_HOME", (dir / "home").string()},
                                           {"TMPDIR", (dir / "tmp").string()}},
                                          {}});
    EXPECT_EQ(r.status, 0) << scene << "\n" << r.err;
    EXPECT_EQ(r.err.find("found nowhere"), std::string::npos) << r.err;
    QImage picture(QString::fromStdString(file));
    if (!picture.isNull()) {
      fs::create_directories(KORVANE_ARTIFACTS);
      picture.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/viewer_" + scene + label + ".png"));
    }
    return picture;
  }
  static bool Empty(const fs::path& folder) { return fs::is_empty(folder); }
};

TEST_F(SceneViewer, TheSkinnedSceneWritesNothingBesideTheProgram) {
  const fs::path tube = fs::read_symlink("/proc/self/exe").parent_path() / "Data" / "viewer_tube.x";
  fs::remove(tube);  // left by an older viewer
  const QImage picture = Shot("skinned");
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(fs::exists(tube));
  // The two tubes are drawn (orange) on the floor.
  int orange = 0;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) {
      const QRgb c = picture.pixel(x, y);
      orange += qRed(c) > 120 && qRed(c) > qGreen(c) + 30 && qGreen(c) > qBlue(c) + 30;
    }
  EXPECT_GT(orange, 500);
  EXPECT_TRUE(Empty(dir / "home")) << "the viewer wrote into the user's folder";
  EXPECT_TRUE(Empty(dir / "tmp")) << "the temporary folder stayed";
  EXPECT_TRUE(Empty(dir / "cwd"));
}

TEST_F(SceneViewer, TheTextureSceneShowsItsDefaultAndTheTestPictures) {
  // The square's middle: the picture, not the plain white of a missing one.
  for (const auto& [more, name] :
       {std::pair{std::vector<std::string>{}, "_default"},
        std::pair{std::vector<std::string>{"--texture", "grid.dds"}, "_grid"},
        std::pair{std::vector<std::string>{"--texture", "Test/box.tga"}, "_box"}}) {
    const QImage picture = Shot("texture", more, name);
    ASSERT_FALSE(picture.isNull()) << name;
    std::set<QRgb> colours;
    int white = 0, pixels = 0;
    for (int y = 260; y < 380; y += 3)
      for (int x = 340; x < 460; x += 3) {
        const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
        colours.insert(c);
        white += c == 0xFFFFFF;
        ++pixels;
      }
    EXPECT_LT(white, pixels / 10) << name;
    EXPECT_GT(colours.size(), 3u) << name;
  }
  EXPECT_TRUE(Empty(dir / "home"));
}

TEST_F(SceneViewer, TheFieldsStandOnTheTerrainAndTheBackgroundFillsTheSky) {
  const QImage fields = Shot("fields"), background = Shot("background");
  ASSERT_FALSE(fields.isNull());
  ASSERT_FALSE(background.isNull());
  // Green plants on the brown terrain.
  int green = 0;
  for (int y = 0; y < fields.height(); y += 2)
    for (int x = 0; x < fields.width(); x += 2) {
      const QRgb c = fields.pixel(x, y);
      green += qGreen(c) > qRed(c) + 20 && qGreen(c) >= qBlue(c);
    }
  EXPECT_GT(green, 2000);
  // Above the hills the tiled sky picture replaces the plain sky colour, in more than one shade.
  int changed = 0;
  std::set<QRgb> shades;
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < fields.width(); x += 4) {
      changed += fields.pixel(x, y) != background.pixel(x, y);
      shades.insert(background.pixel(x, y) & 0xF0F0F0);
    }
  EXPECT_GT(changed, 30 * 150);
  EXPECT_GT(shades.size(), 5u);
}

TEST_F(SceneViewer, TheEnvironmentScenesShowTheGameBoardAndCountItsObjects) {
  for (const char* scene : {"env9", "env0"}) {
    const std::string file = (dir / (std::string(scene) + ".png")).string();
    const ToolRun r = RunTool("scene-viewer",
                              {"--scene", scene, "--design", "5", "--material", "8", "--shot", file, "--frames", "4",
                               "--counts"},
                              ToolSetting{(dir / "cwd").string(), {{"KORVANE_HOME", (dir / "home").string()}}, {}});
    ASSERT_EQ(r.status, 0) << scene << "\n" << r.err;
    // The 32 pieces and the board base, one board with its 32 labels, the game's 21 sounds or
    // none without a sound device.
    EXPECT_NE(r.out.find("counts 0=33 1=0 3=0 4=0 5=32 6=0 7=1 9=0 10=0 "), std::string::npos) << r.out;
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
    fs::create_directories(KORVANE_ARTIFACTS);
    picture.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/viewer_" + scene + ".png"));
    // Something lit stands in the middle of the view (the board and the pieces take less of it
    // since the start view rises until every piece can be clicked).
    int lit = 0;
    for (int y = 200; y < 420; y += 4)
      for (int x = 200; x < 600; x += 4) lit += qGray(picture.pixel(x, y)) > 40;
    EXPECT_GT(lit, 600) << scene;
  }
}

// The planet and the space station seen wide, as White's player would look round: the planet's
// ground, platform, table, sparkles and fog, the station's hall with its screens, ships and
// background; lit in the middle, with stars in the dark above.
TEST_F(SceneViewer, TheSpaceEnvironmentsShowTheirSurroundingsUnderStars) {
  const struct {
    const char* scene;
    const char* counts;  // objects, MD2 figures, images, texts, terrains ... particle systems
  } cases[] = {{"env4", "counts 0=2 1=32 3=0 4=0 5=32 6=0 7=2 9=0 10=9 "},
               {"env5", "counts 0=5 1=35 3=0 4=6 5=32 6=0 7=1 9=0 10=0 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const std::string file = (dir / (std::string(c.scene) + "_wide.png")).string();
    const ToolRun r = RunTool("scene-viewer",
                              {"--scene", c.scene, "--design", "8", "--sets", "8,8", "--camera", "wide", "--shot", file,
                               "--frames", "4", "--counts"},
                              ToolSetting{(dir / "cwd").string(), {{"KORVANE_HOME", (dir / "home").string()}}, {}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.counts), std::string::npos) << r.out;
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
    fs::create_directories(KORVANE_ARTIFACTS);
    picture.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/viewer_" + c.scene + "_wide.png"));
    int lit = 0;
    for (int y = 200; y < 420; y += 4)
      for (int x = 200; x < 600; x += 4) lit += qGray(picture.pixel(x, y)) > 40;
    EXPECT_GT(lit, 4000) << "the surroundings are lit";
    // Stars: single bright points in the dark band along the top.
    int dark = 0, stars = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const int g = qGray(picture.pixel(x, y));
        dark += g < 30;
        stars += g > 120;
      }
    EXPECT_GT(dark, picture.width() * 20) << "a dark sky";
    EXPECT_GT(stars, 20) << "with stars";
  }
}

}  // namespace
