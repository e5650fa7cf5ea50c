// Texture loading on the null device: every format into a texture with its source description,
// mip chains by filter, colour keys, cube faces, resources, files and broken input.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/platform/picture_files.h"

namespace korvane::d3dx9 {
namespace {

using namespace d3d9;
using namespace korvane::test_pictures;
using TexBytes = std::vector<std::uint8_t>;

// Builds small pictures in memory, passes them to the D3DX loading calls on the null device, and
// compares the returned codes, descriptions and locked texels with the pictures they came from.
// Most loads go through Load, which fills in the default arguments, and Texel reads the result
// back; the cube, resource and file tests call the library directly. A texture that was handed out
// is given back with Release before its pointer is filled again. LastTextureError is shared
// between calls, so it is read straight after the load it belongs to.
class TextureTest : public NullDeviceTest {
 protected:
  // Loads with the defaults the program uses (full chain, source format, managed pool).
  HRESULT Load(const TexBytes& file, IDirect3DTexture9** tex, D3DXIMAGE_INFO* info = nullptr, D3DCOLOR key = 0,
               DWORD mipFilter = D3DX_DEFAULT) {
    // A key of 0 switches colour keying off, so a real key has to carry its alpha too: opaque
    // black is 0xFF000000, not 0.
    return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               mipFilter, key, info, nullptr, tex);
  }
  // Works only for formats of four bytes per texel. Rows are Pitch bytes apart, which may be more
  // than width * 4, so the row offset must come from the lock: with a pitch of 16, texel (2, 3)
  // lies at 3 * 16 + 2 * 4 = 56. The level is unlocked before returning, so the same level can be
  // read again.
  static std::uint32_t Texel(IDirect3DTexture9* tex, UINT level, int x, int y) {
    D3DLOCKED_RECT r{};
    EXPECT_EQ(D3D_OK, tex->LockRect(level, &r, nullptr, D3DLOCK_READONLY));
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(r.pBits) + y * r.Pitch + x * 4, 4);
    tex->UnlockRect(level);
    return v;
  }
  // COM has no call that only reads the count, so a reference is added and dropped again; Release
  // returns what is left, and the count ends as it began.
  ULONG DeviceRefs() {
    device->AddRef();
    return device->Release();
  }
};

// Red grows with x and blue with y, so all 16 texels differ and a swapped axis or channel shows
// up. Texel (2, 3) has red 80 and blue 180, which is 0xFF5000B4.
PixelImage Checker() {
  PixelImage img(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) img.at(x, y) = 0xFF000000 | std::uint32_t(x * 40) << 16 | std::uint32_t(y * 60);
  return img;
}

TEST_F(TextureTest, EachFormatGivesItsSourceDescriptionAndTexels) {
  QImage jpegSource(8, 4, QImage::Format_RGB888);
  jpegSource.fill(QColor(0, 0, 255));
  PixelImage alpha = Checker();
  // One texel with alpha 0x40 gives the TGA case something other than opaque pixels.
  alpha.at(0, 0) = 0x40FF0000;
  struct Case {
    const char* name;
    TexBytes file;
    D3DFORMAT sourceFormat, textureFormat;
    D3DXIMAGE_FILEFORMAT kind;
    UINT width, height, levels;
  };
  // The source format describes the file and the texture format what it becomes: 24-bit and
  // palette pictures both widen to X8R8G8B8. Levels count the halvings down to 1 × 1, so 4 × 4
  // gives 3 (4, 2, 1) and 8 × 4 gives 4 (8 × 4, 4 × 2, 2 × 1, 1 × 1).
  const Case cases[] = {
      {"bmp24", WriteBMP(Checker(), 24, false), D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_BMP, 4, 4, 3},
      {"bmp8", WriteBMP(Checker(), 8, true), D3DFMT_P8, D3DFMT_X8R8G8B8, D3DXIFF_BMP, 4, 4, 3},
      {"tga32", WriteTGA(alpha, 32, false, true), D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_TGA, 4, 4, 3},
      {"dds32", WriteDDS({Checker()}, 32, false, false), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_DDS, 4, 4, 3},
      {"jpeg", vcl::EncodeJPEG(jpegSource, 90), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_JPG, 8, 4, 4},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3D_OK, Load(c.file, &tex, &info)) << c.name << ": " << LastTextureError();
    EXPECT_EQ(c.width, info.Width) << c.name;
    EXPECT_EQ(c.height, info.Height) << c.name;
    EXPECT_EQ(1u, info.Depth) << c.name;
    // This is the count stored in the file, one for each of these pictures, although the texture
    // itself gets a full chain.
    EXPECT_EQ(1u, info.MipLevels) << c.name;
    EXPECT_EQ(c.sourceFormat, info.Format) << c.name;
    EXPECT_EQ(D3DRTYPE_TEXTURE, info.ResourceType) << c.name;
    EXPECT_EQ(c.kind, info.ImageFileFormat) << c.name;
    EXPECT_EQ(c.levels, tex->GetLevelCount()) << c.name;
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(c.textureFormat, desc.Format) << c.name;
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool) << c.name;
    EXPECT_EQ(c.width, desc.Width) << c.name;
    // The JPEG holds another picture and is lossy, and the TGA was written from the changed copy,
    // so neither is compared with Checker. For the rest the whole 32 bits must match, which means
    // the unused top byte of an X8 texel has to be 0xFF.
    if (c.kind != D3DXIFF_JPG && c.kind != D3DXIFF_TGA) {
      EXPECT_EQ(Checker().at(2, 3), Texel(tex, 0, 2, 3)) << c.name;
    }
    tex->Release();
  }
}

TEST_F(TextureTest, MipLevelsFollowTheFilter) {
  IDirect3DTexture9* tex = nullptr;
  const TexBytes file = WriteBMP(Checker(), 32, false);
  ASSERT_EQ(D3D_OK, Load(file, &tex));
  // Box: level 1 texel (0, 0) averages the top-left 2 × 2 block; level 2 is 1 × 1.
  const std::uint32_t avg = 0xFF000000 | std::uint32_t((0 + 40 + 1) / 2) << 16 | std::uint32_t((0 + 60 + 1) / 2);
  // Red averages 0 and 40 to 20 and blue 0 and 60 to 30, so the texel is 0xFF14001E. The two rows
  // of the block share their reds and the two columns their blues, so two values per channel are
  // enough.
  EXPECT_EQ(avg, Texel(tex, 1, 0, 0));
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(2, &desc);
  EXPECT_EQ(1u, desc.Width);
  tex->Release();
  ASSERT_EQ(D3D_OK, Load(file, &tex, nullptr, 0, D3DX_FILTER_POINT));
  // Point sampling takes every second texel without mixing: (1, 1) of level 1 is (2, 2) of level
  // 0, 0xFF500078.
  EXPECT_EQ(Checker().at(2, 2), Texel(tex, 1, 1, 1));
  tex->Release();
  ASSERT_EQ(D3D_OK, Load(file, &tex, nullptr, 0, D3DX_FILTER_NONE));
  EXPECT_EQ(Checker().at(1, 1), Texel(tex, 1, 1, 1));  // the corner, unscaled
  tex->Release();
  // A level count asked for is kept.
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, 1, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                        D3DX_DEFAULT, 0, nullptr, nullptr, &tex));
  // With one level requested, the default mip filter must not add a chain.
  EXPECT_EQ(1u, tex->GetLevelCount());
  tex->Release();
}

TEST_F(TextureTest, ColourKeyMakesOnlyTheKeyTransparent) {
  // Black is the key, and 0xFF010101 differs from it by one step in each channel, so a match with
  // any tolerance would be caught.
  PixelImage img(2, 2, 0xFF000000);
  img.at(1, 0) = 0xFF010101;
  img.at(0, 1) = 0xFFFFFFFF;
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, Load(WriteBMP(img, 24, false), &tex, nullptr, 0xFF000000));
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  // The same 24-bit file without a key becomes X8R8G8B8, which has no room for transparency; the
  // key forces a format with alpha.
  EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
  // A keyed texel loses its colour as well as its alpha and becomes plain zero.
  EXPECT_EQ(0x00000000u, Texel(tex, 0, 0, 0));
  EXPECT_EQ(0xFF010101u, Texel(tex, 0, 1, 0));
  EXPECT_EQ(0xFFFFFFFFu, Texel(tex, 0, 0, 1));
  tex->Release();
}

TEST_F(TextureTest, CubeFacesLoadInDirect3DOrder) {
  std::vector<PixelImage> faces;
  // Each image gets a colour of its own: the level picks the channel (blue, green, red) and the
  // face its strength. The largest, 6 * 0x20 = 0xC0, still fits a byte, so no face spills into the
  // next channel.
  for (std::uint32_t f = 0; f < 6; ++f) {
    faces.push_back(PixelImage(4, 4, 0xFF000000 | (f + 1) * 0x20));
    faces.push_back(PixelImage(2, 2, 0xFF000000 | (f + 1) * 0x2000));
    faces.push_back(PixelImage(1, 1, 0xFF000000 | (f + 1) * 0x200000));
  }
  // The list holds the whole chain of one face before the next face begins, three levels each, and
  // the check below indexes it the same way.
  const TexBytes file = WriteDDS(faces, 32, false, true, 3);
  IDirect3DCubeTexture9* cube = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3D_OK, D3DXCreateCubeTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                            D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &cube))
      << LastTextureError();
  EXPECT_EQ(D3DRTYPE_CUBETEXTURE, info.ResourceType);
  EXPECT_EQ(3u, info.MipLevels);
  EXPECT_EQ(3u, cube->GetLevelCount());
  for (UINT f = 0; f < 6; ++f) {
    for (UINT level = 0; level < 3; ++level) {
      D3DLOCKED_RECT r{};
      ASSERT_EQ(D3D_OK, cube->LockRect(D3DCUBEMAP_FACES(f), level, &r, nullptr, D3DLOCK_READONLY));
      std::uint32_t v;
      std::memcpy(&v, r.pBits, 4);
      // Face 4 at level 2 is entry 4 * 3 + 2 = 14, coloured 0xFFA00000.
      EXPECT_EQ(faces[f * 3 + level].pixels[0], v) << "face " << f << " level " << level;
      cube->UnlockRect(D3DCUBEMAP_FACES(f), level);
    }
  }
  cube->Release();
  // A flat picture is no cube map.
  const TexBytes flat = WriteBMP(Checker(), 24, false);
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateCubeTextureFromFileInMemory(device, flat.data(), UINT(flat.size()), &cube));
  // The pointer still held the released cube before this call, so null here shows that a failing
  // load clears its output.
  EXPECT_EQ(nullptr, cube);
}

TEST_F(TextureTest, FilesResourcesAndEmptyTextures) {
  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("d3dx9tex" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Resources");
  const TexBytes file = WriteTGA(Checker(), 24, true, false);
  // The stream is a temporary, so it is closed and its bytes are flushed at the end of this
  // statement, before anything loads the file.
  std::ofstream(dir / "Resources" / "Wood.TGA", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                                         std::streamsize(file.size()));
  const std::string saved = settings::ProgramDir();
  // The program directory is global state. Up to the restore below the checks are EXPECT and not
  // ASSERT, so a failed one still reaches the restore and the clean-up.
  settings::SetProgramDir(dir.string());
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  // The name is given without its extension and in another case than the file's, and still has to
  // find Wood.TGA under Resources.
  EXPECT_EQ(D3D_OK, D3DXCreateTextureFromResourceEx(device, nullptr, "wood", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                    0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                    &info, nullptr, &tex));
  EXPECT_EQ(D3DXIFF_TGA, info.ImageFileFormat);
  if (tex) tex->Release();
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromResourceEx(device, nullptr, "marble", D3DX_DEFAULT,
                                                                 D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                                 nullptr, nullptr, &tex));
  const std::string path = (dir / "Resources" / "Wood.TGA").string();
  EXPECT_EQ(D3D_OK, D3DXCreateTextureFromFile(device, path.c_str(), &tex));
  if (tex) tex->Release();
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFile(device, (dir / "missing.bmp").string().c_str(), &tex));
  EXPECT_NE(std::string::npos, LastTextureError().find("missing.bmp"));
  settings::SetProgramDir(saved);
  std::filesystem::remove_all(dir);

  // An empty render target as the mirror asks for it.
  ASSERT_EQ(D3D_OK, D3DXCreateTexture(device, 128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &tex));
  EXPECT_EQ(1u, tex->GetLevelCount());
  tex->Release();
  ASSERT_EQ(D3D_OK, D3DXCreateTexture(device, 16, 16, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &tex));
  // A level count of 0 asks for the full chain: 16, 8, 4, 2, 1.
  EXPECT_EQ(5u, tex->GetLevelCount());
  tex->Release();
}

TEST_F(TextureTest, PicturesBeyondTheDeviceLimitAreRefused) {
  IDirect3DTexture9* tex = nullptr;
  const TexBytes wide = WriteBMP(PixelImage(8, 1), 24, false);
  // The picture is only 8 × 1; it is the requested size of 8192 × 8192 that gets refused.
  EXPECT_EQ(D3DXERR_INVALIDDATA,
            D3DXCreateTextureFromFileInMemoryEx(device, wide.data(), UINT(wide.size()), 8192, 8192, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &tex));
  EXPECT_NE(std::string::npos, LastTextureError().find("limit"));
  EXPECT_EQ(nullptr, tex);
}

// Lowers both size caps to 32, so that small pictures are enough to go past them.
class SmallDeviceTest : public TextureTest {
  void Configure(NullSettings& s) override { s.caps.MaxTextureWidth = s.caps.MaxTextureHeight = 32; }
};

TEST_F(SmallDeviceTest, SourceLargerThanTheDeviceIsInvalidData) {
  IDirect3DTexture9* tex = nullptr;
  // Only the width is too large, and that is enough. A BMP is refused here and not shrunk, unlike
  // the JPEG in the next test.
  EXPECT_EQ(D3DXERR_INVALIDDATA, Load(WriteBMP(PixelImage(64, 2), 24, false), &tex));
  EXPECT_NE(std::string::npos, LastTextureError().find("exceeds the limit of 32"));
  EXPECT_EQ(nullptr, tex);
}

// A JPEG larger than the device takes becomes a texture of the picture at 1/2, 1/4 or 1/8; its
// source description keeps the file's size.
TEST_F(SmallDeviceTest, JpegLargerThanTheDeviceIsDecodedScaledDown) {
  QImage source(128, 64, QImage::Format_RGB888);
  source.fill(QColor(0, 200, 0));
  const TexBytes file = vcl::EncodeJPEG(source, 90);
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3D_OK, Load(file, &tex, &info));
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  // Half size would still be 64 wide, so the picture is taken at a quarter: 128 × 64 becomes 32 ×
  // 16, with six levels down to 1 × 1.
  EXPECT_EQ(32u, desc.Width);
  EXPECT_EQ(16u, desc.Height);
  EXPECT_EQ(6u, tex->GetLevelCount());
  // The shift brings green into the low byte; the tolerance of 8 allows for JPEG loss.
  EXPECT_NEAR(200, int(Texel(tex, 0, 5, 5) >> 8 & 0xFF), 8);
  EXPECT_EQ(128u, info.Width);
  EXPECT_EQ(64u, info.Height);
  tex->Release();
}

// The info of a picture comes from its header: a header claiming 16384 x 16384 over the data of
// 16 x 8 pixels (and bytes enough for its blocks) reads, while the picture itself cannot load.
TEST_F(TextureTest, ImageInfoReadsTheHeaderAlone) {
  QImage source(16, 8, QImage::Format_RGB888);
  source.fill(QColor(90, 90, 90));
  TexBytes huge = WithClaimedJpegSize(vcl::EncodeJPEG(source, 90), 16384, 16384);
  // Copied before the padding is added, so it has the same header claim with only the data of the
  // small picture behind it.
  const TexBytes tooShort = huge;
  huge.resize(huge.size() + (1u << 20), 0);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(huge.data(), UINT(huge.size()), &info));
  EXPECT_EQ(16384u, info.Width);
  EXPECT_EQ(16384u, info.Height);
  EXPECT_EQ(1u, info.MipLevels);
  EXPECT_EQ(D3DFMT_X8R8G8B8, info.Format);
  EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("d3dx9info" + std::to_string(::getpid()) + ".jpg")).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), std::streamsize(huge.size()));
  // Cleared so that the checks on the file version cannot pass on values left from the memory
  // version.
  info = {};
  EXPECT_EQ(D3D_OK, D3DXGetImageInfoFromFile(path.c_str(), &info));
  EXPECT_EQ(16384u, info.Width);
  std::filesystem::remove(path);

  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXGetImageInfoFromFileInMemory(tooShort.data(), UINT(tooShort.size()), &info));
  EXPECT_NE(std::string::npos, LastTextureError().find("too short")) << LastTextureError();
  IDirect3DTexture9* tex = nullptr;
  // Readable info is no promise of a loadable picture: the bytes accepted above fail here.
  EXPECT_EQ(D3DXERR_INVALIDDATA, Load(huge, &tex));
  EXPECT_EQ(nullptr, tex);
}

TEST_F(TextureTest, BrokenFilesFailWithoutLeavingTexturesBehind) {
  QImage jpegSource(8, 8, QImage::Format_RGB888);
  jpegSource.fill(QColor(9, 8, 7));
  std::vector<PixelImage> faces(6, PixelImage(2, 2, 0xFF123456));
  const TexBytes valid[] = {WriteBMP(Checker(), 4, false), WriteTGA(Checker(), 32, true, true),
                         WriteDDS({PixelImage(2, 2, 5), PixelImage(1, 1, 6)}, 24, false, false),
                         WriteDDS(faces, 32, true, true), vcl::EncodeJPEG(jpegSource, 70)};
  const ULONG refsBefore = DeviceRefs();
  // A fixed seed makes each run damage the files in the same way, so a failure can be repeated.
  std::mt19937 random(7);
  int failed = 0;
  for (const TexBytes& file : valid) {
    for (int round = 0; round < 120; ++round) {
      TexBytes copy = file;
      // Odd rounds cut the file to a random shorter length, possibly to nothing; even rounds flip
      // a single bit. Each file gets 60 of each kind.
      if (round % 2) copy.resize(random() % copy.size());
      else copy[random() % copy.size()] ^= std::uint8_t(1u << (random() % 8));
      IDirect3DTexture9* tex = nullptr;
      IDirect3DCubeTexture9* cube = nullptr;
      const HRESULT hr = Load(copy, &tex);
      // A flipped bit may hit only pixel data and leave a loadable file, so both outcomes are
      // allowed; a failure must leave no texture and give a reason.
      if (FAILED(hr)) {
        ++failed;
        EXPECT_EQ(nullptr, tex);
        EXPECT_FALSE(LastTextureError().empty());
      } else {
        tex->Release();
      }
      if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(device, copy.data(), UINT(copy.size()), &cube)))
        cube->Release();
    }
  }
  // Guards the test itself: if no load failed, the checks in the failure branch would never have
  // run.
  EXPECT_GT(failed, 0);
  // A living texture holds a reference to its device, so one left behind by a failed load would
  // show as a higher count.
  EXPECT_EQ(refsBefore, DeviceRefs());
}

}  // namespace
}  // namespace korvane::d3dx9
