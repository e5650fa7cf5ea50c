// MD2 models: read whole by the reader both builds share, which refuses a file beyond its limits.
#include <fstream>
#include <iterator>

#include "engine/md2_format.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

namespace {

// Either sign is enough. A file named .md2 with wrong first bytes is still taken, so the user gets
// the parser's reason instead of "no reader". The size is tested before the bytes because the head
// may be shorter than four.
bool AcceptsMD2(const std::string& extension, const std::vector<std::uint8_t>& head) {
  return extension == ".md2" ||
         (head.size() >= 4 && head[0] == 'I' && head[1] == 'D' && head[2] == 'P' && head[3] == '2');
}

// The device goes unused, since the model is parsed from memory alone.
AssetReport DescribeMD2(d3d9::IDirect3DDevice9*, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, "error: cannot open the file"};
  // The extra parentheses keep this from being read as the declaration of a function.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  engine::TMD2Data model;
  std::string error;
  if (!engine::ReadMD2(bytes.data(), bytes.size(), 1.0f, model, error))
    return {false, "error: " + error};
  const engine::TMD2Header& h = model.Header;
  return {true, "md2 " + std::to_string(h.NumFrames) + " frames, " + std::to_string(h.NumVertices) +
                    " vertices, " + std::to_string(h.NumTriangles) + " triangles, " +
                    std::to_string(h.NumSkins) + " skin " + std::to_string(h.SkinWidth) + "x" +
                    std::to_string(h.SkinHeight)};
}

}  // namespace

AssetReader MD2Reader() { return {"md2 model", AcceptsMD2, DescribeMD2}; }

}  // namespace korvane::tools
