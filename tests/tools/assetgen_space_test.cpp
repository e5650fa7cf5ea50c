// The files of the planet and the space station: every model and picture they name is written
// and loads through the program's own readers (asset-info reports no error), the screen strips
// hold four square frames side by side that differ, and the station's stars repeat texel for
// pixel without a cut star at the edges.
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/settings/paths.h"
#include "tests/tools/run_tool.h"

namespace korvane::assetgen::test {
namespace {

const char* const kSpaceModels[] = {"env32.x", "table5.x", "env3.x", "env31.x", "env3c.x"};
const char* const kSpacePictures[] = {"hm1.jpg",    "env41.jpg",  "env41n.jpg",  "eisenb.jpg", "sky1.jpg",
                                 "table5.jpg", "env3.jpg",   "env31.jpg",   "env32.jpg",  "floor2.jpg",
                                 "floor2b.jpg", "env33.jpg", "env34.jpg",   "env35.jpg",  "env36.jpg",
                                 "env37.jpg",  "skystars.jpg", "particle1.jpg", "ssail.jpg", "stbase.jpg"};

QImage LoadPicture(const std::string& name) {
  return QImage(QString::fromStdString(settings::ProgramDir() + "/Textures/" + name));
}

TEST(AssetgenSpace, EveryFileOfTheTwoEnvironmentsLoads) {
  const std::string dir = settings::ProgramDir();
  std::vector<std::string> args;
  for (const char* m : kSpaceModels) args.push_back(dir + "/Data/" + m);
  for (const char* m : {"ssail.md2", "stbase.md2"}) args.push_back(dir + "/Data/" + m);
  for (const char* p : kSpacePictures) args.push_back(dir + "/Textures/" + p);
  args.push_back(dir + "/Sound/space.wav");
  const korvane::test::ToolRun run = korvane::test::RunTool("asset-info", args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
  for (const char* m : kSpaceModels) EXPECT_NE(run.out.find(std::string(m) + ": mesh "), std::string::npos) << m;
  EXPECT_EQ(LoadPicture("hm1.jpg").width(), 64);
}

TEST(AssetgenSpace, TheScreensAreStripsOfFourChangingFrames) {
  for (const char* name : {"env33.jpg", "env34.jpg", "env35.jpg", "env36.jpg", "env37.jpg"}) {
    SCOPED_TRACE(name);
    const QImage strip = LoadPicture(name);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.width(), 4 * strip.height());
    // Each frame differs from the next: the screen is seen to change.
    const int f = strip.height();
    for (int k = 0; k < 4; ++k) {
      const QImage a = strip.copy(k * f, 0, f, f), b = strip.copy(((k + 1) % 4) * f, 0, f, f);
      long long difference = 0;
      for (int y = 0; y < f; ++y)
        for (int x = 0; x < f; ++x) difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
      EXPECT_GT(difference, f * f / 4) << "frames " << k << " and " << (k + 1) % 4;
    }
  }
}

TEST(AssetgenSpace, TheStationsStarsRepeatWithoutCutStars) {
  const QImage stars = LoadPicture("skystars.jpg");
  ASSERT_FALSE(stars.isNull());
  EXPECT_LE(stars.width(), 256) << "small enough to repeat over the screen";
  int lit = 0, edge = 0;
  for (int y = 0; y < stars.height(); ++y)
    for (int x = 0; x < stars.width(); ++x) {
      const bool on = qGray(stars.pixel(x, y)) > 80;
      lit += on;
      edge += on && (x == 0 || y == 0 || x == stars.width() - 1 || y == stars.height() - 1);
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(edge, 0);
}

}  // namespace
}  // namespace korvane::assetgen::test
