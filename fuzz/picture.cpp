// Pictures for textures: BMP, TGA, DDS and JPEG read from memory (the reader chosen by the
// leading bytes, TGA for anything else), then a mip level made from what was read.
#include <cstdint>

#include "platform/d3dx9/d3dx9image.h"

using namespace korvane::d3dx9;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    // A smaller bound than the device's keeps each run quick; the checks are the same.
    DecodedPicture picture = DecodePicture(data, size, 1024);
    if (!picture.levels.empty() && picture.levels[0].width > 1 && picture.levels[0].height > 1)
      (void)DownsampleHalf(picture.levels[0], PictureFilter::Box);
  } catch (const EImageData&) {
  }
  return 0;
}
