// The kinds of file asset-info knows, asked in this order. Each reader lives in its own file.
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

AssetReader TextureReader();
AssetReader ModelReader();
AssetReader SoundReader();
AssetReader MidiReader();
AssetReader MD2Reader();

const std::vector<AssetReader>& AssetReaders() {
  static const std::vector<AssetReader> readers = {
      TextureReader(),
      ModelReader(),
      SoundReader(),
      MidiReader(),
      MD2Reader(),
  };
  return readers;
}

}  // namespace korvane::tools
