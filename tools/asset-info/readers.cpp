// The kinds of file asset-info knows, asked in this order. Each reader lives in its own file.
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

AssetReader TextureReader();

const std::vector<AssetReader>& AssetReaders() {
  static const std::vector<AssetReader> readers = {
      TextureReader(),
  };
  return readers;
}

}  // namespace korvane::tools
