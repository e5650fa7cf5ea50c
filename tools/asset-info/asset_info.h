// The asset-info tool's core: one reader per kind of file, each loading the file with the
// program's own loader on a null device and describing what it made. A new kind of file is a
// new reader listed in readers.cpp.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace korvane::tools {

// What a reader says of a file: `text` follows "NAME: " on the tool's line.
struct AssetReport {
  bool ok = false;
  std::string text;
};

struct AssetReader {
  const char* kind;  // "picture", "model" ...
  // Whether the reader takes a file with this lower-case extension (".bmp") and these first bytes.
  bool (*accepts)(const std::string& extension, const std::vector<std::uint8_t>& head);
  AssetReport (*describe)(d3d9::IDirect3DDevice9* device, const std::string& path);
};

// Every reader, in the order they are asked.
const std::vector<AssetReader>& AssetReaders();

// "D3DXERR_INVALIDDATA (0x88760B59)" for a result code.
std::string ResultText(d3d9::HRESULT hr);

// The report for one file ("error: ..." texts when no reader takes it or it cannot be read).
AssetReport DescribeAsset(d3d9::IDirect3DDevice9* device, const std::string& path);

// The whole tool: one line per file on `out`; 0 when every file loaded, 1 when any failed,
// 2 for no files or no device.
int RunAssetInfo(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace korvane::tools
