// asset-info on .x models: the mesh line with its counts, bounds and texture names, and errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/asset-info/asset_info.h"

namespace korvane::tools {
namespace {

TEST(AssetInfoModels, MeshLineAndErrors) {
  const auto dir = std::filesystem::temp_directory_path() / ("asset-info-x-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  // Two faces of four corners become 4 triangles, and their materials 0 and 1 make 2 subsets. The
  // fifth vertex alone has a height, 0.5, which sets the upper z bound. The second material names
  // no texture.
  const std::string good = write("Piece.x", R"(xof 0303txt 0032
Mesh {
  6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0.5;, 2;1;0;;
  2; 4;0,3,4,1;, 4;1,4,5,2;;
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "marble.jpg"; } }
    Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
)");
  // The one face refers to vertex 7 while the mesh has 3, so the text parses and the error comes
  // from checking the indices.
  const std::string broken = write("broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }");
  // The first four bytes and the extension are right, so the reader takes the file and the loader
  // itself refuses the binary form.
  const std::string binary = write("binary.x", "xof 0303bin 0032");
  std::ostringstream out;  // descriptions and errors in one stream, in the order given
  EXPECT_EQ(1, RunAssetInfo({good, broken, binary}, out, out));
  std::istringstream lines(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, good + ": mesh 6 vertices, 4 triangles, 2 subsets, 2 materials, bounds (0 0 0)-(2 1 0.5), "
                         "textures: marble.jpg, (none)");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, broken + ": error: D3DXERR_INVALIDDATA (0x88760B59): face 0 uses vertex 7 of 3");
  ASSERT_TRUE(std::getline(lines, line));
  // Searching back from position 0 can match only at the start, so this tests the beginning and
  // leaves the hex code open.
  EXPECT_EQ(line.rfind(binary + ": error: DXFILEERR_BADFILETYPE", 0), 0u) << line;
  EXPECT_NE(line.find("only text"), std::string::npos) << line;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvane::tools
