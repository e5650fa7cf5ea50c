/*
 * Makes 2D and cube textures from picture files, resources or memory blocks, and reads picture
 * facts without making a texture. The file and resource entry points reduce to a byte block, which
 * is decoded, planned against the device's limits, built into a full set of mip images in memory,
 * and only then created on the device and filled level by level. Requests carry the caller's raw
 * arguments, default markers included, until the planning step settles them. Failures return a
 * code and leave a message for the calling thread, which a later success clears.
 */
#include "platform/d3dx9/d3dx9tex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "platform/d3dx9/d3dx9image.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace korvane::d3dx9 {

using namespace d3d9;

namespace {

// One message per thread, so loads on different threads do not overwrite each other's reason.
thread_local std::string lastError;

// Stores the message and hands the code back, so a failing path can do both in its return
// statement.
HRESULT Fail(HRESULT hr, const std::string& why) {
  lastError = why;
  return hr;
}

// Files larger than this are not pictures we could make a texture of.
constexpr std::uintmax_t kMaxFileBytes = 512u << 20;

// Learns the size by seeking to the end, then reads everything in one call. An empty file counts
// as read; the callers pass its size of 0 on, and it is refused there as a picture without data.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out) {
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the stream cannot tell its position, so the sign is tested before the
  // value is turned unsigned.
  if (size < 0 || std::uintmax_t(size) > kMaxFileBytes) return false;
  in.seekg(0);
  out.resize(std::size_t(size));
  return size == 0 || bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Describes the source picture, not the texture made from it. The casts need the decoder's format
// and kind numbers to equal the D3D and D3DX enumerators.
D3DXIMAGE_INFO InfoOf(const PictureInfo& pic) {
  return {UINT(pic.width), UINT(pic.height), 1, UINT(pic.levelCount), D3DFORMAT(pic.format),
          pic.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, D3DXIMAGE_FILEFORMAT(pic.kind)};
}

// The longest side allowed: the decoder's own limit, lowered by the device's width and height
// limits. A limit reported as 0 counts as none, and the cut to 2^30 keeps a huge DWORD from
// turning negative as an int.
int MaxSide(IDirect3DDevice9* device) {
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return kMaxPictureSide;
  int side = kMaxPictureSide;
  if (caps.MaxTextureWidth) side = std::min<int>(side, int(std::min<DWORD>(caps.MaxTextureWidth, 1u << 30)));
  if (caps.MaxTextureHeight) side = std::min<int>(side, int(std::min<DWORD>(caps.MaxTextureHeight, 1u << 30)));
  return side;
}

bool IsDefaultSize(UINT v) { return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE; }

// Scales one 8-bit channel to fewer bits with rounding instead of dropping the low bits. For 5
// bits, 128 gives (128 * 31 + 127) / 255 = 16 and 255 gives 31.
std::uint32_t Channel(std::uint32_t px, int shift, int bits) {
  const std::uint32_t v = px >> shift & 0xFF;
  return (v * ((1u << bits) - 1) + 127) / 255;
}

// Writes one row of ARGB pixels in a texture format; false for formats we cannot write.
bool PackRow(D3DFORMAT format, const std::uint32_t* src, std::uint8_t* dst, int width) {
  if (format == D3DFMT_A8R8G8B8) {  // the common cases: the pixels as they stand
    std::memcpy(dst, src, std::size_t(width) * 4);
    return true;
  }
  if (format == D3DFMT_X8R8G8B8) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = src[x] | 0xFF000000u;
      std::memcpy(dst + 4 * x, &v, 4);
    }
    return true;
  }
  const UINT bytes = FormatBytesPerPixel(format);
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = src[x];
    const std::uint32_t a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    std::uint32_t v;
    switch (format) {
      case D3DFMT_A8R8G8B8: v = p; break;
      case D3DFMT_X8R8G8B8: v = p | 0xFF000000; break;
      case D3DFMT_A8B8G8R8: v = a << 24 | b << 16 | g << 8 | r; break;
      case D3DFMT_X8B8G8R8: v = 0xFF000000 | b << 16 | g << 8 | r; break;
      case D3DFMT_R8G8B8:
        // Three bytes per pixel, blue first; continue skips the general writer below, as the bytes
        // are already in place.
        dst[3 * x] = std::uint8_t(b), dst[3 * x + 1] = std::uint8_t(g), dst[3 * x + 2] = std::uint8_t(r);
        continue;
      case D3DFMT_R5G6B5: v = Channel(p, 16, 5) << 11 | Channel(p, 8, 6) << 5 | Channel(p, 0, 5); break;
      case D3DFMT_X1R5G5B5: v = 0x8000 | Channel(p, 16, 5) << 10 | Channel(p, 8, 5) << 5 | Channel(p, 0, 5); break;
      case D3DFMT_A1R5G5B5:
        // One bit of alpha: 128 and above is opaque, 127 and below is transparent.
        v = (a >= 128 ? 0x8000u : 0u) | Channel(p, 16, 5) << 10 | Channel(p, 8, 5) << 5 | Channel(p, 0, 5);
        break;
      case D3DFMT_A4R4G4B4: v = Channel(p, 24, 4) << 12 | Channel(p, 16, 4) << 8 | Channel(p, 8, 4) << 4 | Channel(p, 0, 4); break;
      case D3DFMT_X4R4G4B4: v = 0xF000 | Channel(p, 16, 4) << 8 | Channel(p, 8, 4) << 4 | Channel(p, 0, 4); break;
      case D3DFMT_A8: dst[x] = std::uint8_t(a); continue;
      // The weights add up to 256, so the shift by 8 divides by their sum and white stays 255;
      // pure green gives (255 * 150 + 128) >> 8 = 149.
      case D3DFMT_L8: dst[x] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8); continue;
      // Reached at the first pixel, before anything is written, because the format is the same for
      // the whole row.
      default: return false;
    }
    // Lowest byte first, whatever the host's byte order: a full red R5G6B5 pixel, 0xF800, is
    // stored as 00 F8.
    for (UINT k = 0; k < bytes; ++k) dst[bytes * UINT(x) + k] = std::uint8_t(v >> (8 * k));
  }
  return true;
}

// Tries one pixel through PackRow, so the list of writable formats is kept in one place. Four
// bytes hold the widest pixel PackRow writes; a wider format added there needs a larger buffer
// here.
bool CanPack(D3DFORMAT format) {
  std::uint32_t px = 0;
  std::uint8_t out[4];
  return PackRow(format, &px, out, 1);
}

// What the caller asked for, still with default markers in the sizes, level count, format and
// filters. For a cube, width is the edge length.
struct Request {
  UINT width, height, mipLevels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD filter, mipFilter;
  D3DCOLOR colorKey;
};

// The levels of one face as the request wants them: key applied, resized, chain completed.
std::vector<PixelImage> BuildLevels(DecodedPicture& pic, int face, const Request& req, int width,
                                    int height, int levels) {
  const PictureFilter filter = FilterFromFlags(req.filter, PictureFilter::Triangle);
  const PictureFilter mipFilter = FilterFromFlags(req.mipFilter, PictureFilter::Box);
  const PixelImage& top = pic.Level(face, 0);
  // Settled before the loop, since level 0 is moved out of the picture there.
  const bool sameSize = width == top.width && height == top.height;
  std::vector<PixelImage> out;
  for (int level = 0; level < levels; ++level) {
    PixelImage img;
    if (level == 0) {
      // Levels lie face by face, so with 3 levels per face, face 2 starts at index 6. The move
      // empties that entry, so building the same face a second time would find no pixels.
      img = std::move(pic.levels[std::size_t(face * pic.levelCount)]);  // each face is built once
      // The key goes on before the resize, while its colour is not yet blended with neighbouring
      // pixels.
      if (req.colorKey) ApplyColorKey(img, req.colorKey);
      if (!sameSize) img = Resample(img, width, height, filter);
    } else if (sameSize && level < pic.levelCount) {
      // Stored levels fit only when the top was not resized. If the picture has 3 levels and 5 are
      // wanted, levels 1 and 2 are copied and levels 3 and 4 are made by halving.
      img = pic.Level(face, level);
      // A stored level has not seen the key yet; a halved one comes from an image that already
      // has.
      if (req.colorKey) ApplyColorKey(img, req.colorKey);
    } else {
      // Halves the level just finished, so the order of the loop matters; level 0 takes the first
      // branch, so there is always one to halve.
      img = DownsampleHalf(out.back(), mipFilter);
    }
    out.push_back(std::move(img));
  }
  return out;
}

// The settled size, level count and format, with no default markers left. Building, creating and
// uploading all work from these same values, which keeps the images and the texture levels in
// step.
struct Plan {
  int width = 0, height = 0, levels = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Turns the request into definite values, or fails before the device is asked for anything. It
// reads the size of the picture's first level, so it has to run before BuildLevels moves that
// level out.
HRESULT PlanTexture(const DecodedPicture& pic, const Request& req, int maxSide, Plan& plan) {
  // By default the size of what was decoded: a JPEG beyond the device's limit was scaled down.
  const PixelImage& top = pic.levels.front();
  // The cut to 2^30 keeps an oversized request positive as an int, so it meets the limit test
  // below instead of slipping under it as a negative number.
  plan.width = IsDefaultSize(req.width) ? top.width : int(std::min<UINT>(req.width, 1u << 30));
  plan.height = IsDefaultSize(req.height) ? top.height : int(std::min<UINT>(req.height, 1u << 30));
  if (plan.width > maxSide || plan.height > maxSide)
    return Fail(D3DXERR_INVALIDDATA, "texture of " + std::to_string(plan.width) + "x" + std::to_string(plan.height) +
                                         " exceeds the device's limit of " + std::to_string(maxSide));
  const int full = FullMipCount(plan.width, plan.height);
  // No choice goes beyond the full chain. With a full chain of 9, a request for 12 gives 9, and
  // D3DX_FROM_FILE on a picture holding 4 levels gives 4.
  if (req.mipLevels == 0 || req.mipLevels == D3DX_DEFAULT) plan.levels = full;
  else if (req.mipLevels == D3DX_FROM_FILE) plan.levels = std::min(full, pic.levelCount);
  else plan.levels = int(std::min<UINT>(req.mipLevels, UINT(full)));
  // A colour key needs somewhere to store transparency, so it brings in an alpha format even when
  // the picture has no alpha.
  const bool keyed = req.colorKey != 0;
  if (req.format == D3DFMT_UNKNOWN || req.format == D3DFMT_FROM_FILE)
    plan.format = pic.hasAlpha || keyed ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  else
    plan.format = req.format;
  // Upload ignores the result of PackRow, so an unwritable format must be stopped here.
  if (!CanPack(plan.format))
    return Fail(D3DERR_INVALIDCALL, "pictures cannot be loaded into a texture of format " + FormatName(plan.format));
  return D3D_OK;
}

// Copies the images into the texture's levels. The lock and unlock steps are passed in, so a 2D
// texture and one face of a cube share the loop. The format must have passed CanPack, and each
// image must have the size of its level. When a lock fails, the levels before it are already
// unlocked and the caller releases the texture.
template <typename Lock, typename Unlock>
HRESULT Upload(const std::vector<PixelImage>& levels, D3DFORMAT format, Lock lock, Unlock unlock) {
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const PixelImage& img = levels[level];
    D3DLOCKED_RECT rect{};
    HRESULT hr = lock(UINT(level), &rect);
    if (FAILED(hr)) return Fail(hr, "a texture level cannot be locked");
    auto* bits = static_cast<std::uint8_t*>(rect.pBits);
    // Row by row, because the device may pad its rows: 3 pixels of R5G6B5 take 6 bytes, yet the
    // pitch may be 8.
    for (int y = 0; y < img.height; ++y)
      PackRow(format, &img.pixels[std::size_t(y) * std::size_t(img.width)], bits + std::ptrdiff_t(y) * rect.Pitch, img.width);
    unlock(UINT(level));
  }
  return D3D_OK;
}

// Turns the decoder's exceptions into false plus a message. Callers then return their code
// directly, without Fail, so that the decoder's own reason is kept.
bool Decode(const void* data, UINT size, int maxSide, DecodedPicture& pic) {
  try {
    pic = DecodePicture(static_cast<const std::uint8_t*>(data), size, maxSide);
    return true;
  } catch (const EImageData& e) {
    lastError = e.what();
  } catch (const std::bad_alloc&) {
    lastError = "picture: not enough memory";
  }
  return false;
}

bool ReadInfo(const void* data, UINT size, PictureInfo& info) {
  try {
    info = ReadPictureInfo(static_cast<const std::uint8_t*>(data), size);
    return true;
  } catch (const EImageData& e) {
    lastError = e.what();
  }
  return false;
}

// The shared path of the 2D loaders. The result pointer is cleared early and set at the very end,
// so after a failure past the argument check it holds null, and info is left untouched.
HRESULT TextureFromMemory(IDirect3DDevice9* device, const void* data, UINT size, const Request& req,
                          D3DXIMAGE_INFO* info, IDirect3DTexture9** texture) {
  if (!device || !texture) return Fail(D3DERR_INVALIDCALL, "no device or no result pointer");
  *texture = nullptr;
  if (!data || size == 0) return Fail(D3DXERR_INVALIDDATA, "picture: no data");
  DecodedPicture pic;
  if (!Decode(data, size, MaxSide(device), pic)) return D3DXERR_INVALIDDATA;
  Plan plan;
  HRESULT hr = PlanTexture(pic, req, MaxSide(device), plan);
  if (FAILED(hr)) return hr;
  std::vector<PixelImage> levels;
  try {
    // All pixel work is done before the texture exists, so running out of memory here leaves
    // nothing to release.
    levels = BuildLevels(pic, 0, req, plan.width, plan.height, plan.levels);
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY, "picture: not enough memory");
  }
  IDirect3DTexture9* made = nullptr;
  hr = device->CreateTexture(UINT(plan.width), UINT(plan.height), UINT(plan.levels), req.usage, plan.format,
                             req.pool, &made, nullptr);
  // A success code without a texture is treated as a failure too, and reported as E_FAIL.
  if (FAILED(hr) || !made) return Fail(FAILED(hr) ? hr : E_FAIL, "the device refused the texture");
  hr = Upload(
      levels, plan.format, [&](UINT l, D3DLOCKED_RECT* r) { return made->LockRect(l, r, nullptr, 0); },
      [&](UINT l) { made->UnlockRect(l); });
  if (FAILED(hr)) {
    // The caller has not been given the texture yet, so this reference has to be dropped here.
    made->Release();
    return hr;
  }
  // Level 0 has been moved out by now, but InfoOf reads only the picture's descriptive fields.
  if (info) *info = InfoOf(pic);
  *texture = made;
  lastError.clear();
  return D3D_OK;
}

// Follows the same steps as TextureFromMemory, with six faces that share one plan. Every face is
// built before the cube is created, and a failure on any face releases the whole cube.
HRESULT CubeFromMemory(IDirect3DDevice9* device, const void* data, UINT dataSize, const Request& req,
                       D3DXIMAGE_INFO* info, IDirect3DCubeTexture9** texture) {
  if (!device || !texture) return Fail(D3DERR_INVALIDCALL, "no device or no result pointer");
  *texture = nullptr;
  if (!data || dataSize == 0) return Fail(D3DXERR_INVALIDDATA, "picture: no data");
  PictureInfo header;
  if (!ReadInfo(data, dataSize, header)) return D3DXERR_INVALIDDATA;
  // Tested before the costly decoding, and it also guards the loops below, which take six faces
  // for granted.
  if (!header.cube) return Fail(D3DXERR_INVALIDDATA, "picture is not a cube map");
  DecodedPicture pic;
  if (!Decode(data, dataSize, MaxSide(device), pic)) return D3DXERR_INVALIDDATA;
  Plan plan;
  Request square = req;
  // A cube has a single edge length, so the width stands for both sides and any height in the
  // request is dropped.
  square.height = req.width;
  HRESULT hr = PlanTexture(pic, square, MaxSide(device), plan);
  if (FAILED(hr)) return hr;
  std::vector<std::vector<PixelImage>> faces;
  try {
    for (int f = 0; f < 6; ++f) faces.push_back(BuildLevels(pic, f, square, plan.width, plan.height, plan.levels));
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY, "picture: not enough memory");
  }
  IDirect3DCubeTexture9* made = nullptr;
  hr = device->CreateCubeTexture(UINT(plan.width), UINT(plan.levels), req.usage, plan.format, req.pool, &made, nullptr);
  if (FAILED(hr) || !made) return Fail(FAILED(hr) ? hr : E_FAIL, "the device refused the cube texture");
  // Stops at the first face that fails, with its code left in hr for the test after the loop.
  for (int f = 0; f < 6 && SUCCEEDED(hr); ++f) {
    // The D3D face numbers run from 0 to 5 as +X, -X, +Y, -Y, +Z, -Z, so the picture's faces must
    // be stored in that order.
    const auto face = D3DCUBEMAP_FACES(f);
    hr = Upload(
        faces[std::size_t(f)], plan.format,
        [&](UINT l, D3DLOCKED_RECT* r) { return made->LockRect(face, l, r, nullptr, 0); },
        [&](UINT l) { made->UnlockRect(face, l); });
  }
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  if (info) *info = InfoOf(pic);
  *texture = made;
  lastError.clear();
  return D3D_OK;
}

Request MakeRequest(UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                    DWORD filter, DWORD mipFilter, D3DCOLOR colorKey) {
  return {width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey};
}

// Used by the short loaders: size from the picture, full mip chain, format chosen by whether there
// is alpha, managed pool and no colour key.
const Request kDefaults{D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                        D3DX_DEFAULT, D3DX_DEFAULT, 0};

}  // namespace

// The reference is to the calling thread's message, and its text changes with that thread's next
// load; copy it to keep it.
const std::string& LastTextureError() { return lastError; }

// Also names formats that PackRow cannot write, such as the DXT ones, so that a refusal can say
// which format was asked for; the rest appear as their number.
std::string FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return "D3DFMT_R8G8B8";
    case D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "D3DFMT_A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "D3DFMT_A4R4G4B4";
    case D3DFMT_X4R4G4B4: return "D3DFMT_X4R4G4B4";
    case D3DFMT_A8B8G8R8: return "D3DFMT_A8B8G8R8";
    case D3DFMT_X8B8G8R8: return "D3DFMT_X8B8G8R8";
    case D3DFMT_A8: return "D3DFMT_A8";
    case D3DFMT_L8: return "D3DFMT_L8";
    case D3DFMT_P8: return "D3DFMT_P8";
    case D3DFMT_DXT1: return "D3DFMT_DXT1";
    case D3DFMT_DXT3: return "D3DFMT_DXT3";
    case D3DFMT_DXT5: return "D3DFMT_DXT5";
    case D3DFMT_UNKNOWN: return "D3DFMT_UNKNOWN";
    default: return "D3DFMT " + std::to_string(DWORD(format));
  }
}

// Makes an empty texture. There is no picture to take defaults from, so an open size becomes 256,
// an open format becomes A8R8G8B8, and an open or too large level count becomes the full chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!device || !texture) return Fail(D3DERR_INVALIDCALL, "no device or no result pointer");
  *texture = nullptr;
  if (IsDefaultSize(width)) width = 256;
  if (IsDefaultSize(height)) height = 256;
  const UINT full = UINT(FullMipCount(int(std::min<UINT>(width, 1u << 30)), int(std::min<UINT>(height, 1u << 30))));
  if (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels > full) mipLevels = full;
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = D3DFMT_A8R8G8B8;
  const HRESULT hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
  if (FAILED(hr)) return Fail(hr, "the device refused the texture");
  lastError.clear();
  return hr;
}

// The palette pointer is accepted but not written to.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*, IDirect3DTexture9** texture) {
  return TextureFromMemory(device, data, size,
                           MakeRequest(width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey),
                           srcInfo, texture);
}

HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const char* file, UINT width, UINT height,
                                    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                    PALETTEENTRY* palette, IDirect3DTexture9** texture) {
  // Cleared here as well, since an unreadable file returns before the memory loader gets to do it.
  if (texture) *texture = nullptr;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes))
    return Fail(D3DXERR_INVALIDDATA, std::string("cannot read the file ") + (file ? file : "(none)"));
  return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), width, height, mipLevels,
                                             usage, format, pool, filter, mipFilter, colorKey, srcInfo, palette,
                                             texture);
}

// Resources are looked up as files, by the bare name first in the list and then with the usual
// picture extensions. The module handle plays no part, and a missing resource comes back as an
// error code, not as an exception.
HRESULT D3DXCreateTextureFromResourceEx(IDirect3DDevice9* device, HMODULE, const char* resource, UINT width,
                                        UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                        PALETTEENTRY* palette, IDirect3DTexture9** texture) {
  if (texture) *texture = nullptr;
  std::string path;
  try {
    path = vcl::FindResourceFile(resource ? resource : "", {"", ".bmp", ".jpg", ".jpeg", ".tga", ".dds"});
  } catch (const vcl::EResNotFound&) {
    return Fail(D3DXERR_INVALIDDATA, std::string("no resource named ") + (resource ? resource : "(none)"));
  }
  return D3DXCreateTextureFromFileEx(device, path.c_str(), width, height, mipLevels, usage, format, pool, filter,
                                     mipFilter, colorKey, srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromFile(IDirect3DDevice9* device, const char* file, IDirect3DTexture9** texture) {
  const Request& d = kDefaults;
  return D3DXCreateTextureFromFileEx(device, file, d.width, d.height, d.mipLevels, d.usage, d.format, d.pool,
                                     d.filter, d.mipFilter, d.colorKey, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
  return TextureFromMemory(device, data, size, kDefaults, nullptr, texture);
}

// The one size is passed as both width and height; the palette pointer is not used.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** texture) {
  return CubeFromMemory(device, data, dataSize,
                        MakeRequest(size, size, mipLevels, usage, format, pool, filter, mipFilter, colorKey), srcInfo,
                        texture);
}

HRESULT D3DXCreateCubeTextureFromFileEx(IDirect3DDevice9* device, const char* file, UINT size, UINT mipLevels,
                                        DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                        IDirect3DCubeTexture9** texture) {
  if (texture) *texture = nullptr;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes))
    return Fail(D3DXERR_INVALIDDATA, std::string("cannot read the file ") + (file ? file : "(none)"));
  return D3DXCreateCubeTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), size, mipLevels, usage,
                                                 format, pool, filter, mipFilter, colorKey, srcInfo, palette, texture);
}

// The default width serves as the cube's edge, so the size comes from the picture.
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice9* device, const char* file, IDirect3DCubeTexture9** texture) {
  const Request& d = kDefaults;
  return D3DXCreateCubeTextureFromFileEx(device, file, d.width, d.mipLevels, d.usage, d.format, d.pool, d.filter,
                                         d.mipFilter, d.colorKey, nullptr, nullptr, texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture) {
  return CubeFromMemory(device, data, size, kDefaults, nullptr, texture);
}

// Needs no device and decodes no pixels, so it can report on pictures whose format or size could
// not become a texture.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!info) return Fail(D3DERR_INVALIDCALL, "no result pointer");
  if (!data || size == 0) return Fail(D3DXERR_INVALIDDATA, "picture: no data");
  PictureInfo header;
  if (!ReadInfo(data, size, header)) return D3DXERR_INVALIDDATA;
  *info = InfoOf(header);
  lastError.clear();
  return D3D_OK;
}

HRESULT D3DXGetImageInfoFromFile(const char* file, D3DXIMAGE_INFO* info) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes))
    return Fail(D3DXERR_INVALIDDATA, std::string("cannot read the file ") + (file ? file : "(none)"));
  return D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), info);
}

}  // namespace korvane::d3dx9
