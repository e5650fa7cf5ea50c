// The files of the vault, the pillared hall and the haunted hall: every model and picture they
// name is written and loads through the program's own readers (asset-info reports no error), and
// the skeleton is cut out by its alpha.
#include <string>
#include <vector>

#include "platform/settings/paths.h"
#include "tests/tools/run_tool.h"

namespace korvane::assetgen::test {
namespace {

const char* const kHallModels[] = {"env2.x",     "env2a.x",    "env2b.x",     "env2c.x",     "cage.x",    "table.x",
                               "env21.x",    "saeule.x",   "gatepost.x",  "env21b.x",    "env21d.x",  "env2c2.x",
                               "env2f.x",    "env2e.x",    "envhr1.x",    "envhr2.x",    "envhr3.x",  "envhr4.x",
                               "door4.x",    "khalter.x",  "kerze.x",     "kerzen.x",    "cndlhold3.x", "cndlhold4.x",
                               "chimney.x",  "shelves.x",  "stool1.x"};
const char* const kHallPictures[] = {"Platte8.jpg",  "bPlatte2.jpg", "stonew.jpg",   "stoneoldbb.jpg", "stonewal.jpg",
                                 "stonewallb.jpg", "cage.jpg",   "dirtb.jpg",    "backg6.jpg",     "marblewb.jpg",
                                 "rahmen6.jpg",  "black8.jpg",   "deko1.jpg",    "deko2.jpg",      "door121.jpg",
                                 "backg2.jpg",   "backg3.jpg",   "wall0b.jpg",   "walln.jpg",      "gothic14.jpg",
                                 "carpet3.jpg",  "carpet1.jpg",  "carpet2.jpg",  "spider.jpg",     "skelimg.tga",
                                 "shine.tga"};

TEST(AssetgenHalls, EveryFileOfTheThreeEnvironmentsLoads) {
  const std::string dir = settings::ProgramDir();
  std::vector<std::string> args;
  for (const char* m : kHallModels) args.push_back(dir + "/Data/" + m);
  for (const char* p : kHallPictures) args.push_back(dir + "/Textures/" + p);
  args.push_back(dir + "/Data/spinne.md2");
  const korvane::test::ToolRun run = korvane::test::RunTool("asset-info", args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
  for (const char* m : kHallModels) EXPECT_NE(run.out.find(std::string(m) + ": mesh "), std::string::npos) << m;
  // The skeleton: an uncompressed 32-bit TGA with clear (black) and covered pixels.
  const std::string bytes = korvane::test::ReadWhole(dir + "/Textures/skelimg.tga");
  ASSERT_GT(bytes.size(), 18u);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[16], 32);
  int clear = 0, covered = 0, colouredClear = 0;
  for (std::size_t i = 18 + std::size_t(static_cast<unsigned char>(bytes[0])) + 3; i < bytes.size(); i += 4) {
    clear += bytes[i] == 0;
    covered += static_cast<unsigned char>(bytes[i]) == 255;
    colouredClear += bytes[i] == 0 && (bytes[i - 1] != 0 || bytes[i - 2] != 0 || bytes[i - 3] != 0);
  }
  EXPECT_EQ(colouredClear, 0);
  EXPECT_GT(clear, 1000);
  EXPECT_GT(covered, 1000);
}

}  // namespace
}  // namespace korvane::assetgen::test
