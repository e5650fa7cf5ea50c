// Picture readers for texture loading: BMP, TGA, DDS and JPEG decoded from a byte buffer into
// plain 32-bit ARGB pixels, plus the mip-chain filters and the colour key.
//
// Every reader works on a byte buffer alone and checks each size its header gives against the data
// before it allocates, so a broken file costs nothing beyond what its bytes can fill and ends in
// EImageData with a readable reason. The header can be read alone (ReadPictureInfo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::d3dx9 {

// A broken, truncated or unsupported picture.
class EImageData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// File kinds as D3DXIMAGE_FILEFORMAT numbers them.
enum class ImageFileKind : std::uint32_t { BMP = 0, JPG = 1, TGA = 2, PNG = 3, DDS = 4 };

// One level of a picture: width × height pixels, row by row from the top, each 0xAARRGGBB.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  PixelImage() = default;
  PixelImage(int w, int h, std::uint32_t fill = 0)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
  std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// What a file's header says about its picture: kind, source format, size and levels (a cube map
// has six faces of `levelCount` levels each).
struct PictureInfo {
  ImageFileKind kind = ImageFileKind::BMP;
  std::uint32_t format = 0;   // the source's D3DFORMAT number (R8G8B8, X8R8G8B8, A8R8G8B8, P8 ...)
  bool hasAlpha = false;      // the pixels carry real alpha
  bool cube = false;
  int width = 0;
  int height = 0;
  int levelCount = 1;
};

// A decoded file. `levels` holds the file's own mip levels (one for all but DDS); a cube map holds
// six faces, face by face in Direct3D's order (+X, -X, +Y, -Y, +Z, -Z). `width` and `height` are
// the file's; a JPEG beyond the caller's limit is decoded at 1/2, 1/4 or 1/8 of that (`scale`),
// so its levels are smaller.
struct DecodedPicture : PictureInfo {
  int scale = 1;
  std::vector<PixelImage> levels;

  const PixelImage& Level(int face, int level) const { return levels[std::size_t(face * levelCount + level)]; }
};

// Largest side any reader decodes; callers pass the device's limit when it is smaller.
constexpr int kMaxPictureSide = 16384;

// Source format numbers the readers report (Direct3D's D3DFORMAT values).
namespace picture_format {
constexpr std::uint32_t R8G8B8 = 20;
constexpr std::uint32_t A8R8G8B8 = 21;
constexpr std::uint32_t X8R8G8B8 = 22;
constexpr std::uint32_t R5G6B5 = 23;
constexpr std::uint32_t X1R5G5B5 = 24;
constexpr std::uint32_t A1R5G5B5 = 25;
constexpr std::uint32_t A8B8G8R8 = 32;
constexpr std::uint32_t X8B8G8R8 = 33;
constexpr std::uint32_t P8 = 41;
}  // namespace picture_format

// The header alone, checked as the readers check it (the data must be long enough for the pixels
// its header claims, a JPEG's through libjpeg's header read), without decoding anything; no
// limit on the size beyond the format's own. Throws EImageData.
PictureInfo ReadPictureInfo(const std::uint8_t* data, std::size_t size);

// Each reader throws EImageData on anything it cannot read, before decoding. `maxSide` bounds
// width and height: BMP, TGA and DDS beyond it are refused, a JPEG is decoded scaled down to fit
// (refused when even 1/8 of it does not).
DecodedPicture DecodeBMP(const std::uint8_t* data, std::size_t size, int maxSide = kMaxPictureSide);
DecodedPicture DecodeTGA(const std::uint8_t* data, std::size_t size, int maxSide = kMaxPictureSide);
DecodedPicture DecodeDDS(const std::uint8_t* data, std::size_t size, int maxSide = kMaxPictureSide);
DecodedPicture DecodeJPG(const std::uint8_t* data, std::size_t size, int maxSide = kMaxPictureSide);
// Chooses the reader by the leading bytes (TGA, having no signature, last).
DecodedPicture DecodePicture(const std::uint8_t* data, std::size_t size, int maxSide = kMaxPictureSide);

// Mip and resize filters, numbered as D3DX_FILTER_* (the low byte of a filter argument).
enum class PictureFilter : std::uint32_t { None = 1, Point = 2, Linear = 3, Triangle = 4, Box = 5 };
// The filter named by the low byte of a D3DX filter value; `fallback` for D3DX_DEFAULT and unknown values.
PictureFilter FilterFromFlags(std::uint32_t flags, PictureFilter fallback);

// Number of levels of a full chain down to 1 × 1.
int FullMipCount(int width, int height);
// The next smaller level (each side halved, at least 1) made from `src` with `filter`.
// Point takes the top-left texel of each 2 × 2 block, Box and Linear (and Triangle) average it,
// None takes the source's top-left corner unscaled.
PixelImage DownsampleHalf(const PixelImage& src, PictureFilter filter);
// `src` at another size: Point samples the nearest texel, the others interpolate linearly;
// None copies the overlapping corner and leaves the rest transparent black.
PixelImage Resample(const PixelImage& src, int width, int height, PictureFilter filter);
// Every texel whose colour equals the key's colour (alpha ignored) becomes 0x00000000.
void ApplyColorKey(PixelImage& image, std::uint32_t key);

}  // namespace korvane::d3dx9
