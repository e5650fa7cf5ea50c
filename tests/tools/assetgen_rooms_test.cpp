// The files of the room, the garden and the cellar kitchen: every model and picture they name
// is written and loads through the program's own readers (asset-info reports no error), and the
// pictures with alpha carry it.
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/settings/paths.h"
#include "tests/tools/run_tool.h"

namespace korvane::assetgen::test {
namespace {

const char* const kModels[] = {
    "room1.x",  "room1d.x", "room1w.x", "room1s.x",  "room1f.x", "room11.x",  "room12.x", "room13.x",
    "room14.x", "room15.x", "room16.x", "room17.x",  "room18.x", "room19.x",  "room20.x", "table1.x",
    "env4f.x",  "bank.x",   "stuhl.x",  "berg2.x",   "huette.x", "felsen.x",  "tree09.x", "tree03.x",
    "tree19.x", "table.x",  "room3.x",  "room31.x",  "book.x",   "bucket.x",  "chest2.x", "ofen.x",
    "schemel.x", "candle.x", "table2.x"};
const char* const kPictures[] = {"wall0.jpg",    "wall0b.jpg",   "marble15.jpg", "ggrass.jpg",  "wood.jpg",
                                 "berg.jpg",     "stone8.jpg",   "watermarble.jpg", "woodn.jpg", "skyb2.jpg",
                                 "skyb3.jpg",    "sky3.jpg",     "plant5.tga",   "chunk_19.tga", "tree08.tga",
                                 "walln.jpg",    "floor.jpg",    "floorn.jpg",   "bucketi.jpg", "30an.jpg",
                                 "fire.jpg",     "spider.jpg",   "shine.tga",    "room1f.jpg",  "room12.jpg",
                                 "room3.jpg"};

TEST(AssetgenRooms, EveryFileOfTheThreeEnvironmentsLoads) {
  const std::string dir = settings::ProgramDir();
  std::vector<std::string> args;
  for (const char* m : kModels) args.push_back(dir + "/Data/" + m);
  for (const char* p : kPictures) args.push_back(dir + "/Textures/" + p);
  const korvane::test::ToolRun run = korvane::test::RunTool("asset-info", args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
  for (const char* m : kModels) EXPECT_NE(run.out.find(std::string(m) + ": mesh "), std::string::npos) << m;
  // The fire atlas holds 4 x 4 frames; the plants and the billboard tree are cut out by alpha.
  EXPECT_EQ(QImage(QString::fromStdString(dir + "/Textures/fire.jpg")).width(), 512);
  for (const char* alpha : {"plant5.tga", "chunk_19.tga", "tree08.tga", "plant0.tga"}) {
    // An uncompressed 32-bit TGA: both cut-out and covered pixels.
    const std::string bytes = korvane::test::ReadWhole(dir + "/Textures/" + alpha);
    ASSERT_GT(bytes.size(), 18u) << alpha;
    EXPECT_EQ(bytes[2], 2) << alpha;
    EXPECT_EQ(bytes[16], 32) << alpha;
    // They multiply the scene and keep it by 1 - alpha: a cut-out texel with a colour would
    // lighten the scene along every filtered edge, so cut-out texels are black.
    int clear = 0, covered = 0, colouredClear = 0;
    for (std::size_t i = 18 + std::size_t(static_cast<unsigned char>(bytes[0])) + 3; i < bytes.size(); i += 4) {
      clear += bytes[i] == 0;
      covered += static_cast<unsigned char>(bytes[i]) == 255;
      colouredClear += bytes[i] == 0 && (bytes[i - 1] != 0 || bytes[i - 2] != 0 || bytes[i - 3] != 0);
    }
    EXPECT_EQ(colouredClear, 0) << alpha;
    EXPECT_GT(clear, 100) << alpha;
    EXPECT_GT(covered, 100) << alpha;
  }
}

}  // namespace
}  // namespace korvane::assetgen::test
