// The asset caches on the null device: where textures, cube maps and pictures are found,
// sharing by name and reference, bitmaps placed and scaled into power-of-two textures, materials,
// and the texture and material state calls.
#include "tests/engine/asset_fixture.h"

#include <cstring>
#include <memory>

#include "engine/globals.h"

namespace korvane::engine::testing {
namespace {

// The texel at (x, y) of level 0 as 0xRRGGBB.
uint32_t Texel(IDirect3DTexture9* t, int x, int y) {
  D3DLOCKED_RECT lr{};
  if (FAILED(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, 4);
  t->UnlockRect(0);
  return v & 0xFFFFFF;
}

// ---- Lookup

TEST_F(AssetTest, TextureLookupOrder) {
  // Textures/ beats the pack; names ignore case on disk and in the pack; of two pack records
  // differing in case the later one counts; resources come last; a pack entry whose data run
  // past the end of the file is not loaded.
  WriteFile("Textures/Bauer0.BMP", BmpBytes(2, 2, vcl::clRed));
  WriteFile("Textures/both.bmp", BmpBytes(4, 2, vcl::clRed));
  WriteFile("Resources/Res.bmp", BmpBytes(16, 2, vcl::clRed));
  WritePack({{"both.bmp", BmpBytes(8, 8, vcl::clBlue)},
             {"Case.bmp", BmpBytes(8, 8, vcl::clBlue)},
             {"CASE.BMP", BmpBytes(32, 8, vcl::clBlue)},
             {"cut.bmp", BmpBytes(8, 8, vcl::clBlue)}},
            /*claimedExtra=*/100);
  TEngine& e = Start();
  struct Case {
    const char* name;
    int width;  // 0: not found
  } cases[] = {
      {"bauer0.bmp", 2}, {"BOTH.bmp", 4}, {"case.bmp", 32}, {"sub/res.jpg", 16},
      {"cut.bmp", 0},    {"nowhere.bmp", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = e.Textures.size();
    const int32_t i = e.LoadTexture(c.name, false, 0);
    if (c.width == 0) {
      EXPECT_EQ(i, -1);
      EXPECT_EQ(e.Textures.size(), before);  // no half-made entry stays
      continue;
    }
    ASSERT_GE(i, 0);
    EXPECT_EQ(int(e.Textures[i]->Info.Width), c.width);
    EXPECT_NE(e.Textures[i]->Texture, nullptr);
    EXPECT_EQ(e.Textures[i]->Placement, 1);
  }
  EXPECT_EQ(e.LoadTexture("", false, 0), -1);
}

TEST_F(AssetTest, PackRemovedAfterIndexFailsQuietly) {
  WritePack({{"gone.bmp", BmpBytes(4, 4, vcl::clBlue)}});
  TEngine& e = Start();
  std::filesystem::remove(Path("Data/data.pak"));
  EXPECT_EQ(e.LoadTexture("gone.bmp", false, 0), -1);
  vcl::TBitmap b;
  EXPECT_FALSE(LoadPicture(&b, "gone.bmp", false, 0));
  EXPECT_TRUE(e.Textures.empty());
}

// ---- Sharing and release

TEST_F(AssetTest, SharingByNameAndColourKey) {
  WriteFile("Textures/fire.bmp", BmpBytes(4, 4, vcl::clRed));
  TEngine& e = Start();
  const int32_t a = e.LoadTexture("fire.bmp", false, 0);
  ASSERT_EQ(e.LoadTexture("FIRE.BMP", false, 0), a);
  EXPECT_EQ(e.Textures[a]->RefCount, 2);

  // The keyed variant is a "*" entry that later keyed requests share.
  const int32_t k = e.LoadTexture("fire.bmp", true, vcl::clRed);
  ASSERT_GE(k, 0);
  EXPECT_NE(k, a);
  EXPECT_EQ(e.Textures[k]->GetName(), "*fire.bmp");
  EXPECT_TRUE(e.Textures[k]->ColorKeyed);
  EXPECT_EQ(e.LoadTexture("fire.bmp", true, vcl::clRed), k);
  EXPECT_EQ(e.Textures[k]->RefCount, 2);
  EXPECT_EQ(e.Textures.size(), 2u);
  // The colour key made the red texels transparent.
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(e.Textures[k]->Texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*static_cast<const uint32_t*>(lr.pBits), 0u);
  e.Textures[k]->Texture->UnlockRect(0);

  // Two references: the first release keeps the texture, the second frees it and a later load
  // takes the slot again.
  EXPECT_FALSE(e.ReleaseResource(KindTexture, a));
  ASSERT_NE(e.Textures[a], nullptr);
  EXPECT_TRUE(e.ReleaseResource(KindTexture, a));
  EXPECT_EQ(e.Textures[a], nullptr);
  EXPECT_EQ(e.Textures.size(), 2u);
  EXPECT_FALSE(e.ReleaseResource(KindTexture, a));
  EXPECT_FALSE(e.ReleaseResource(KindTexture, -1));
  EXPECT_FALSE(e.ReleaseResource(KindTexture, 7));
  EXPECT_FALSE(e.ReleaseResource(2, k));
  EXPECT_EQ(e.LoadTexture("fire.bmp", false, 0), a);
}

// ---- Bitmaps

TEST_F(AssetTest, BitmapPlacedInPowerOfTwoTexture) {
  TEngine& e = Start();
  struct Case {
    uint8_t placement;
    int left, top;
  } cases[] = {{1, 106, 28}, {6, 0, 0}, {9, 212, 56}, {4, 212, 28}, {13, 106, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.placement));
    std::unique_ptr<vcl::TBitmap> b(Filled(300, 200, vcl::clRed));
    b->Canvas()->Brush()->SetColor(vcl::clBlue);  // the padding's colour
    const std::string name = "bmp" + std::to_string(c.placement);
    const int32_t i = e.CreateTextureFromBitmap(b.get(), name, false, 0, false, c.placement);
    ASSERT_GE(i, 0);
    EXPECT_EQ(LastResult, D3D_OK);
    TTexture* t = e.Textures[i];
    EXPECT_EQ(t->Placement, c.placement);
    EXPECT_EQ(t->Info.Width, 512u);
    EXPECT_EQ(t->Info.Height, 256u);
    EXPECT_EQ(Texel(t->Texture, c.left, c.top), 0xFF0000u);
    EXPECT_EQ(Texel(t->Texture, c.left + 299, c.top + 199), 0xFF0000u);
    if (c.left > 0) {
      EXPECT_EQ(Texel(t->Texture, c.left - 1, c.top), 0x0000FFu);
    }
    if (c.top > 0) {
      EXPECT_EQ(Texel(t->Texture, c.left, c.top - 1), 0x0000FFu);
    }
    if (c.left + 300 < 512) {
      EXPECT_EQ(Texel(t->Texture, c.left + 300, c.top), 0x0000FFu);
    }
  }
  EXPECT_EQ(e.CreateTextureFromBitmap(nullptr, "none", false, 0, false, 1), -1);
}

TEST_F(AssetTest, LargeBitmapScaledDownInPlace) {
  NullConfig().caps.MaxTextureWidth = 256;
  NullConfig().caps.MaxTextureHeight = 256;
  TEngine& e = Start();
  // Width first, then height; a picture already low enough after the width step keeps its
  // height (1000 x 300 must not grow wider again).
  struct Case {
    int w, h, scaledW, scaledH;
  } cases[] = {{1000, 100, 256, 26},
               {100, 1000, 26, 256},
               {1000, 2000, 128, 256},
               {1000, 300, 256, 77},
               {256, 256, 256, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::unique_ptr<vcl::TBitmap> b(Filled(c.w, c.h, vcl::clRed));
    const int32_t i = e.CreateTextureFromBitmap(b.get(), "big" + std::to_string(c.w * 7 + c.h),
                                                false, 0, false, 6);
    ASSERT_GE(i, 0) << d3dx9::LastTextureError();
    EXPECT_EQ(b->Width(), c.scaledW);  // the caller's bitmap is changed
    EXPECT_EQ(b->Height(), c.scaledH);
    EXPECT_EQ(int(e.Textures[i]->Info.Width), NextPowerOfTwo(c.scaledW));
    EXPECT_EQ(int(e.Textures[i]->Info.Height), NextPowerOfTwo(c.scaledH));
  }
}

TEST_F(AssetTest, BitmapNameSharedOrReplaced) {
  TEngine& e = Start();
  std::unique_ptr<vcl::TBitmap> red(Filled(4, 4, vcl::clRed)), green(Filled(4, 4, vcl::clLime));
  const int32_t i = e.CreateTextureFromBitmap(red.get(), "Img3", false, 0, false, 1);
  ASSERT_GE(i, 0);
  EXPECT_EQ(e.CreateTextureFromBitmap(green.get(), "IMG3", false, 0, false, 1), i);
  EXPECT_EQ(e.Textures[i]->RefCount, 2);
  EXPECT_EQ(Texel(e.Textures[i]->Texture, 0, 0), 0xFF0000u);
  // With Replace the picture is uploaded again; count and placement stay.
  EXPECT_EQ(e.CreateTextureFromBitmap(green.get(), "img3", false, 0, true, 9), i);
  EXPECT_EQ(e.Textures[i]->RefCount, 2);
  EXPECT_EQ(e.Textures[i]->Placement, 1);
  EXPECT_EQ(Texel(e.Textures[i]->Texture, 0, 0), 0x00FF00u);
  EXPECT_TRUE(e.ReplaceTextureFromBitmap(red.get(), "Renamed", int16_t(i), true, vcl::clBlue));
  EXPECT_EQ(e.Textures[i]->GetName(), "Renamed");
  EXPECT_TRUE(e.Textures[i]->ColorKeyed);
  EXPECT_FALSE(e.ReplaceTextureFromBitmap(red.get(), "", int16_t(i + 1), false, 0));
  EXPECT_FALSE(e.ReplaceTextureFromBitmap(red.get(), "", -1, false, 0));
}

// ---- Materials

TEST_F(AssetTest, Materials) {
  TEngine& e = Start();
  D3DMATERIAL9 zero{};
  EXPECT_EQ(e.CreateMaterial("black", zero), -1);
  EXPECT_TRUE(e.Materials.empty());
  const D3DMATERIAL9 m = MaterialRGBA(0.5f, 0.25f, 1.0f, 1.0f);
  EXPECT_EQ(e.CreateMaterial("", m), -1);
  const int32_t a = e.CreateMaterial("wood", m), b = e.CreateMaterial("wood", m);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);  // a name is never reused
  EXPECT_EQ(e.Materials[b]->RefCount, 1);

  EXPECT_TRUE(e.SetMaterial(b));
  D3DMATERIAL9 set{};
  e.Device->GetMaterial(&set);
  EXPECT_EQ(std::memcmp(&set, &m, sizeof m), 0);
  NullLog().Clear();
  EXPECT_FALSE(e.SetMaterial(-1));
  EXPECT_FALSE(e.SetMaterial(2));
  EXPECT_TRUE(NullLog().Calls().empty());
}

// ---- Texture state

TEST_F(AssetTest, SetTextureStates) {
  WriteFile("Textures/a.bmp", BmpBytes(2, 2, vcl::clRed));
  TEngine& e = Start();
  const int32_t plain = e.LoadTexture("a.bmp", false, 0);
  const int32_t keyed = e.LoadTexture("a.bmp", true, vcl::clBlack);
  NullLog().Clear();
  e.SetTexture(0, -1);
  e.SetTexture(0, 5);
  EXPECT_TRUE(NullLog().Calls().empty()) << NullLog().Text();

  e.SetTexture(1, keyed);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}), 1u);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}), 1u);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}), 1u);
  EXPECT_EQ(NullLog().Count("SetTextureStageState", {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}), 1u);
  IDirect3DBaseTexture9* bound = nullptr;
  e.Device->GetTexture(1, &bound);
  EXPECT_EQ(bound, e.Textures[keyed]->Texture);
  if (bound) bound->Release();

  NullLog().Clear();
  e.SetTexture(0, plain);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_ALPHABLENDENABLE, FALSE}), 1u);
  EXPECT_EQ(NullLog().Count("SetTextureStageState"), 0u);
}

// ---- Cube maps

// A cube DDS of edge 4, 32-bit, one level, every face one colour.
std::vector<uint8_t> CubeDds() {
  std::vector<uint8_t> f(128 + 6 * 4 * 4 * 4, 0);
  auto put = [&](std::size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  put(0, 0x20534444);            // "DDS "
  put(4, 124);                   // header size
  put(8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
  put(12, 4);                    // height
  put(16, 4);                    // width
  put(20, 16);                   // pitch
  put(28, 1);                    // levels
  put(76, 32);                   // pixel format size
  put(80, 0x41);                 // RGB with alpha
  put(88, 32);                   // bits
  put(92, 0x00FF0000);
  put(96, 0x0000FF00);
  put(100, 0x000000FF);
  put(104, 0xFF000000);
  put(108, 0x1008);              // texture, complex
  put(112, 0x200 | 0xFC00);      // cube map, all faces
  for (std::size_t i = 128; i < f.size(); i += 4) put(i, 0xFF336699);
  return f;
}

TEST_F(AssetTest, CubeMaps) {
  WritePack({{"Sky.dds", CubeDds()}});
  WriteFile("Textures/room.dds", CubeDds());
  TEngine& e = Start();
  const int32_t sky = e.LoadCubicEnv("sky.dds", false);
  ASSERT_GE(sky, 0);
  EXPECT_NE(e.CubicEnvs[sky]->CubeTexture, nullptr);
  const int32_t countBefore = e.CubicEnvs[sky]->RefCount;
  EXPECT_EQ(e.LoadCubicEnv("SKY.DDS", false), sky);
  EXPECT_EQ(e.CubicEnvs[sky]->RefCount, countBefore);  // found, not counted
  const int32_t room = e.LoadCubicEnv("Room.dds", false);
  EXPECT_EQ(room, 1);

  EXPECT_EQ(e.LoadCubicEnv("missing.dds", false), -1);
  EXPECT_LT(LastResult, 0);
  EXPECT_EQ(e.CubicEnvs.size(), 2u);
  EXPECT_EQ(e.LoadCubicEnv("", false), -1);

  // Reloading under another name keeps the slot; a failed reload keeps the entry, empty.
  EXPECT_EQ(e.ReloadCubicEnv("room.dds", int16_t(sky), false), sky);
  EXPECT_EQ(e.CubicEnvs[sky]->GetName(), "room.dds");
  EXPECT_EQ(e.ReloadCubicEnv("missing.dds", int16_t(room), false), -1);
  ASSERT_NE(e.CubicEnvs[room], nullptr);
  EXPECT_EQ(e.CubicEnvs[room]->CubeTexture, nullptr);
  EXPECT_EQ(e.ReloadCubicEnv("room.dds", 9, false), -1);
}

// ---- Pictures

TEST_F(AssetTest, LoadPictureReadersAndSteps) {
  const std::vector<uint8_t> jpeg = JpegBytes(6, 5);
  WriteFile("Textures/photo.JPG", jpeg);
  WriteFile("Textures/photo.jpeg", jpeg);  // not ".JPG": the bitmap reader refuses it
  WriteFile("Textures/broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});
  WriteFile("Textures/broken.bmp", {'B', 'M', 1, 2, 3});
  WriteFile("Resources/Dot.bmp", BmpBytes(3, 3, vcl::clRed));
  WriteFile("Resources/nojpeg.bmp", BmpBytes(3, 3, vcl::clRed));
  WritePack({{"packed.bmp", BmpBytes(7, 2, vcl::clBlue)}});
  Start();
  struct Case {
    const char* name;
    int width;  // 0: false
    bool logged;
  } cases[] = {
      {"PHOTO.jpg", 6, false}, {"photo.jpeg", 0, true},  {"broken.jpg", 0, true},
      {"broken.bmp", 0, true}, {"dir/dot.bmp", 3, false}, {"nojpeg.jpg", 0, false},
      {"packed.bmp", 7, false}, {"nothing.bmp", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(TEngine::LogFileName());
    vcl::TBitmap b(1, 1);
    EXPECT_EQ(LoadPicture(&b, c.name, false, 0), c.width > 0);
    if (c.width > 0) {
      EXPECT_EQ(b.Width(), c.width);
    }
    EXPECT_EQ(std::filesystem::exists(TEngine::LogFileName()), c.logged);
  }

  vcl::TBitmap* made = nullptr;
  ASSERT_TRUE(LoadPictureBitmap(made, "packed.bmp", true, vcl::clBlue));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Transparent());
  EXPECT_EQ(made->TransparentColor(), vcl::clBlue);
  delete made;
}

}  // namespace
}  // namespace korvane::engine::testing
