// asset-info on MD2 files: the sizes of a good file, the parser's reason for a broken one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/scene/md2_fixture.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {
namespace {

using namespace engine::testing;

TEST(MD2Info, SizesOfAGoodFileAndTheReasonForABrokenOne) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("asset-info-md2-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  MD2Spec spec;
  spec.frames.assign(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  spec.commands = {Strip({0, 1, 2, 3}), MD2Command{}};
  std::vector<std::uint8_t> bytes = MD2Bytes(spec);
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& b) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
  };
  const std::string good = write("good.md2", bytes);
  PutI32(bytes, 24, 5000);
  const std::string broken = write("broken.md2", bytes);

  std::ostringstream out;  // descriptions and errors in one stream, in the order given
  EXPECT_EQ(1, RunAssetInfo({good, broken}, out, out));
  EXPECT_EQ(out.str(), good + ": md2 2 frames, 4 vertices, 2 triangles, 0 skin 64x64\n" + broken +
                           ": error: vertex count out of range\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvane::tools
