// The asset-info tool on files written by the test: one line per file, errors named, exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/platform/picture_files.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {
namespace {

using namespace korvane::test_pictures;

class AssetInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that go on at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("asset-info-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Runs even when an ASSERT ends the test early, so the folder does not stay behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(AssetInfoTest, OneLinePerFileAndExitOneWhenAnyFailed) {
  // The expected 4 levels are the halvings 8x4, 4x2, 2x1 and 1x1.
  const std::string good = Write("Good.bmp", WriteBMP(PixelImage(8, 4, 0xFF336699), 24, false));
  std::vector<std::uint8_t> bytes = WriteTGA(PixelImage(4, 4, 0xFF000000), 32, false, false);
  const std::string alpha = Write("alpha.tga", bytes);
  const std::string cube = Write("sky.dds", WriteDDS(std::vector<PixelImage>(6, PixelImage(2, 2)), 32, false, true));
  bytes = WriteBMP(PixelImage(8, 8), 24, false);
  // Half of the file keeps the header, which still promises all the pixel rows, so the loader
  // fails on the missing data.
  bytes.resize(bytes.size() / 2);
  const std::string cut = Write("cut.bmp", bytes);
  const std::string text = Write("notes.txt", {'h', 'i'});
  const std::string missing = (dir_ / "missing.jpg").string();

  const std::string folder = dir_.string();
  // The name holds a real escape character, which must come out as the text \x1B. With only two
  // bytes of content the file also fails to load.
  const std::string escaped = Write("evil\x1b[2J.bmp", {'B', 'M'});

  // Files that load are described on `out`, the others on `err`, each in the order given.
  std::ostringstream out, err;
  EXPECT_EQ(1, RunAssetInfo({good, alpha, cube, cut, text, missing, folder, escaped}, out, err));
  const std::vector<std::string> loaded = {
      good + ": texture 8x4, 4 levels, D3DFMT_X8R8G8B8",
      alpha + ": texture 4x4, 3 levels, D3DFMT_A8R8G8B8",
      cube + ": cube texture 2x2, 2 levels, D3DFMT_X8R8G8B8",
  };
  const std::vector<std::string> failed = {
      cut + ": error: D3DXERR_INVALIDDATA (0x88760B59): BMP: pixel data is shorter than the header says",
      text + ": error: no reader for this kind of file",
      missing + ": error: No such file or directory",
      folder + ": error: is a folder",
      folder + "/evil\\x1B[2J.bmp: error: ",
  };
  for (const auto& [stream, lines] : {std::pair{&out, loaded}, std::pair{&err, failed}}) {
    std::istringstream in(stream->str());
    std::string line;
    for (const std::string& want : lines) {
      ASSERT_TRUE(std::getline(in, line));
      // Only the beginning is compared, because the last entry leaves the loader's own wording
      // open.
      EXPECT_EQ(want, line.substr(0, want.size()));
    }
    // No line may be left over, which shows that no file is reported twice or on the wrong stream.
    EXPECT_FALSE(std::getline(in, line)) << line;
  }
  EXPECT_EQ(err.str().find('\x1b'), std::string::npos);

  std::ostringstream quiet;
  EXPECT_EQ(0, RunAssetInfo({good, cube}, quiet, err));
  EXPECT_EQ(2, RunAssetInfo({}, quiet, err));
}

}  // namespace
}  // namespace korvane::tools
