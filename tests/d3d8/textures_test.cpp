// Textures and cube maps of the older build on the null device: finding by name and alpha flag,
// the order of the sources, the colour key, replacing and reloading in place, the depth state of
// a selected texture, and cube maps from the pack, the textures folder and as render targets.
#include <fstream>

#include "d3d8/textures.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/engine_fixture.h"
#include "tests/platform/picture_files.h"

namespace korvane::d3d8 {
namespace {

// Loads small generated pictures through the engine and checks which entry, colour and device
// state come out. The fixture points the program folder at a temporary tree; tests put pictures
// into its Textures and Resources folders or into a pack with WritePack, then load them by name.
// Every source gets its own flat colour where it matters, so Texel can tell which one was used.
// Indexes are checked exactly, since entries are numbered by their place in the engine's lists and
// freed places are used again. WritePack needs the engine made by SetUp, as it refills that
// engine's index.
std::vector<uint8_t> Bmp1x2(uint32_t top, uint32_t bottom) {
  test_pictures::PixelImage img;
  img.width = 1;
  img.height = 2;
  img.pixels = {top, bottom};
  return test_pictures::WriteBMP(img, 24, true);
}

// Makes one 2 x 2 picture of a single colour per face; a count other than 6 gives a file that is
// no complete cube map.
std::vector<uint8_t> Cube(int faces, uint32_t colour) {
  std::vector<test_pictures::PixelImage> images(static_cast<std::size_t>(faces));
  for (auto& f : images) {
    f.width = f.height = 2;
    f.pixels.assign(4, colour);
  }
  return test_pictures::WriteDDS(images, 32, false, true);
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be loaded at once.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                             std::streamsize(data.size()));
}

class TextureTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_);
    // The program folder is a setting outside the fixture; the old value is kept so that TearDown
    // can put it back for later tests.
    savedProgramDir_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
    Make();
    engine_->OnProgress = [](const std::string& t) { gProgress.push_back(t); };
    // The list is static and outlives a single test, so it is emptied here; gProgress.front() is
    // then the first message of the test's own loads.
    gProgress.clear();
  }
  void TearDown() override {
    settings::SetProgramDir(savedProgramDir_);
    OlderEngineTest::TearDown();
  }
  // Writes the data pack with these entries and reads its index into the engine.
  void WritePack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> pack;
    for (const auto& [name, data] : entries) {
      // An entry is the data's size in 4 bytes, a zero byte, a name field of 100 bytes and the
      // data. The 3 bytes of "d.bmp" thus take 4 + 1 + 100 + 3 = 108 bytes.
      test_pictures::Put32(pack, uint32_t(data.size()));
      pack.push_back(0);
      std::vector<uint8_t> field(100, 0);
      // The name field starts with the length, 5 for "d.bmp", followed by the characters and zero
      // padding. That leaves room for at most 99 characters.
      field[0] = uint8_t(name.size());
      std::copy(name.begin(), name.end(), field.begin() + 1);
      pack.insert(pack.end(), field.begin(), field.end());
      pack.insert(pack.end(), data.begin(), data.end());
    }
    WriteBytes(program_ / "Data" / "data.pak", pack);
    // Entries of an earlier pack would otherwise stay in the index beside the new ones.
    engine_->PakIndex.clear();
    engine::ReadPakIndex((program_ / "Data" / "data.pak").string(), engine_->PakIndex);
  }
  // The top-left texel of a texture entry (0 without a texture).
  uint32_t Texel(int32_t index, int y = 0) {
    IDirect3DTexture8* t = engine_->Textures[std::size_t(index)]->Texture;
    if (!t) return 0;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes, so the row is stepped to on a byte pointer before the cast. Reading 4
    // bytes as one value expects a 32-bit texel with alpha on top.
    const uint32_t v =
        *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
    t->UnlockRect(0);
    return v;
  }

  static inline std::vector<std::string> gProgress;
  std::filesystem::path program_;
  std::string savedProgramDir_;
};

TEST_F(TextureTest, FoundByNameAndFlagTheOtherFlagUnderAStarAndAMissingFileLeavesNoEntry) {
  WriteBytes(program_ / "Textures" / "Board.bmp", Bmp1x2(0xFF00FF00, 0xFF0000FF));
  TEngine& e = *engine_;
  EXPECT_EQ(e.LoadTexture("board.bmp", 0, 0), 0);
  EXPECT_EQ(gProgress.front(), "Load Texture board.bmp from Ressource");
  // Names are matched without regard to case, so this finds entry 0 instead of loading again.
  EXPECT_EQ(e.LoadTexture("BOARD.BMP", 0, 0), 0);
  EXPECT_EQ(e.LoadTexture("board.bmp", 1, 0), 1);
  EXPECT_EQ(e.Textures[1]->Name, "*board.bmp");
  EXPECT_EQ(e.LoadTexture("board.bmp", 1, 0), 1) << "the star entry is found again";
  EXPECT_EQ(e.Textures.size(), 2u);
  EXPECT_EQ(e.Textures[0]->FromFile, 1);
  // Finding the entry a second time has not raised Count.
  EXPECT_EQ(e.Textures[0]->Count, 0);
  EXPECT_EQ(e.Textures[0]->Info.Width, 1u);

  EXPECT_EQ(e.LoadTexture("missing.bmp", 0, 0), -1);
  EXPECT_TRUE(d3d8::FAILED(LastResult));
  EXPECT_EQ(e.Textures.size(), 2u);
  // A freed slot is taken again, and a failed load gives it back empty.
  ASSERT_TRUE(e.DeleteObject(KindTexture, 0));
  EXPECT_EQ(e.LoadTexture("missing.bmp", 0, 0), -1);
  // The freed place stays in the list as null rather than being erased, so the star entry keeps
  // index 1.
  EXPECT_EQ(e.Textures[0], nullptr);
  EXPECT_EQ(e.LoadTexture("board.bmp", 0, 0), 0);
}

TEST_F(TextureTest, SourcesInOrderAndTheNameIsNeverAPath) {
  // Four different colours, one for each kind of source, so the texel read back names the source
  // that won.
  const uint32_t user = 0xFFFF0000, program = 0xFF00FF00, packed = 0xFF0000FF,
                 resource = 0xFFFFFF00;
  WriteBytes(home_ / "Textures" / "a.bmp", Bmp1x2(user, user));
  WriteBytes(program_ / "Textures" / "a.bmp", Bmp1x2(program, program));
  WriteBytes(program_ / "Textures" / "b.bmp", Bmp1x2(program, program));
  WriteBytes(program_ / "Resources" / "b.bmp", Bmp1x2(resource, resource));
  WriteBytes(program_ / "Resources" / "c.bmp", Bmp1x2(resource, resource));
  WriteBytes(program_ / "Resources" / "d.bmp", Bmp1x2(resource, resource));
  WritePack({{"c.bmp", Bmp1x2(packed, packed)}, {"d.bmp", {1, 2, 3}}});
  // These 11 bytes are fewer than a BMP file header's 14, so the picture cannot be read.
  WriteBytes(program_ / "Textures" / "bad.bmp", {'B', 'M', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1});
  const std::filesystem::path outside = home_ / "outside.bmp";
  // The file exists and is a good picture, so a -1 shows that the name was refused, not that
  // nothing was there. From home_/Textures, "../outside.bmp" would lead right to it.
  WriteBytes(outside, Bmp1x2(user, user));
  TEngine& e = *engine_;
  struct Case {
    std::string name;
    uint32_t texel;  // 0: no texture
  } cases[] = {
      {"a.bmp", user},         // the user's folder before the program's
      {"b.bmp", program},      // the textures folder before a resource
      {"c.bmp", packed},       // the pack before a resource
      {"d.bmp", resource},     // a pack entry that cannot be read falls to the resource
      {"sub/d.bmp", resource}, // a resource is named without folder and extension
      {outside.string(), 0},   // never opened as a path
      {"../outside.bmp", 0},
      {"bad.bmp", 0},  // a wrong header: no texture, no entry
  };
  for (const Case& c : cases) {
    const int32_t i = e.LoadTexture(c.name, 0, 0);
    if (c.texel == 0) {
      EXPECT_EQ(i, -1) << c.name;
      // The failed load must not leave an entry behind that a later search by name would find.
      EXPECT_EQ(e.FindTexture(c.name), -1) << c.name;
      continue;
    }
    ASSERT_GE(i, 0) << c.name;
    // Alpha is masked out, as the colour alone tells the source.
    EXPECT_EQ(Texel(i) & 0xFFFFFF, c.texel & 0xFFFFFF) << c.name;
  }
}

TEST_F(TextureTest, TheColourKeyIsUsedOnlyWithTheAlphaFlag) {
  const uint32_t key = 0xFF102030;
  WriteBytes(program_ / "Textures" / "k.bmp", Bmp1x2(key, 0xFFFFFFFF));
  TEngine& e = *engine_;
  // The same colour in two byte orders: vcl::RGB gives 0x302010, while the texture's key is
  // 0xFF102030. D3DX compares alpha too, so the key must carry the FF of an opaque texel.
  const vcl::TColor keyColour = vcl::RGB(0x10, 0x20, 0x30);
  const int32_t plain = e.LoadTexture("k.bmp", 0, keyColour);
  const int32_t keyed = e.LoadTexture("k.bmp", 1, keyColour);
  EXPECT_EQ(Texel(plain) >> 24, 0xFFu);
  EXPECT_EQ(Texel(keyed) >> 24, 0u) << "the key's texel is transparent";
  EXPECT_EQ(Texel(keyed, 1), 0xFFFFFFFFu);
  EXPECT_EQ(TextureColorKey(1, keyColour), key);
  // D3DX takes a key of 0 as no colour keying.
  EXPECT_EQ(TextureColorKey(0, keyColour), 0u);
}

TEST_F(TextureTest, ReplaceAndReloadWorkInPlaceAndRefuseIndexesOutsideTheList) {
  WriteBytes(program_ / "Textures" / "one.bmp", Bmp1x2(0xFFFF0000, 0xFFFF0000));
  WriteBytes(program_ / "Textures" / "two.bmp", Bmp1x2(0xFF00FF00, 0xFF00FF00));
  TEngine& e = *engine_;
  ASSERT_EQ(e.LoadTexture("one.bmp", 0, 0), 0);
  vcl::TBitmap* bitmap = new vcl::TBitmap(3, 5, vcl::pf24bit);
  bitmap->Canvas()->Brush()->SetColor(vcl::RGB(0, 0, 255));
  bitmap->Canvas()->FillRect(vcl::TRect(0, 0, 3, 5));
  // One below the list, one past its single entry, and far beyond it.
  for (int16_t bad : {int16_t(-1), int16_t(1), int16_t(300)}) {
    EXPECT_FALSE(e.ReplaceTextureFromBitmap(bitmap, "x", bad, 0, 0));
    EXPECT_FALSE(e.ReloadTexture("two.bmp", bad, 0, 0));
  }
  EXPECT_EQ(e.Textures.size(), 1u);
  EXPECT_EQ(Texel(0) & 0xFFFFFF, 0xFF0000u);

  // With an empty name the entry takes the new picture but keeps its old name; ReloadTexture below
  // changes the name as well.
  EXPECT_TRUE(e.ReplaceTextureFromBitmap(bitmap, "", 0, 0, 0));
  EXPECT_EQ(e.Textures[0]->Name, "one.bmp");
  EXPECT_EQ(Texel(0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(e.Textures[0]->Info.Width, 3u) << "the bitmap's own size, no power of two";
  EXPECT_TRUE(e.ReloadTexture("two.bmp", 0, 0, 0));
  EXPECT_EQ(e.Textures[0]->Name, "two.bmp");
  EXPECT_EQ(Texel(0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(e.ReloadTexture("gone.bmp", 0, 0, 0));
  EXPECT_EQ(e.Textures[0]->Texture, nullptr) << "a failed reload leaves the entry without texture";

  // From a bitmap: found by name (replaced only when asked), else a new entry.
  EXPECT_EQ(e.CreateTextureFromBitmap(bitmap, "pic", 1, 0, 0, 0), 1);
  EXPECT_EQ(e.Textures[1]->FromFile, 0);
  EXPECT_EQ(e.CreateTextureFromBitmap(bitmap, "PIC", 1, 0, 0, 0), 1);
  vcl::TBitmap* none = nullptr;
  // A null pointer and a bitmap without a size are both turned down before an entry is left in the
  // list.
  EXPECT_EQ(e.CreateTextureFromBitmap(none, "other", 0, 0, 0, 0), -1);
  vcl::TBitmap* empty = new vcl::TBitmap;
  EXPECT_EQ(e.CreateTextureFromBitmap(empty, "empty", 0, 0, 0, 0), -1);
  EXPECT_EQ(e.Textures.size(), 2u);
  delete empty;
  delete bitmap;
}

TEST_F(TextureTest, AnAlphaTextureKeepsDepthOffUntilAnotherIsSelected) {
  WriteBytes(program_ / "Textures" / "t.bmp", Bmp1x2(0xFF808080, 0xFF808080));
  TEngine& e = *engine_;
  const int32_t opaque = e.LoadTexture("t.bmp", 0, 0), blended = e.LoadTexture("t.bmp", 1, 0);
  auto state = [&](D3DRENDERSTATETYPE s) {
    // 99 is no value expected here, so a query that writes nothing cannot pass for 0 or 1.
    DWORD v = 99;
    e.Device->GetRenderState(s, &v);
    return v;
  };
  e.SetTexture(blended);
  EXPECT_EQ(state(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(state(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(state(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  e.SetTexture(-1);
  // Only indexes 0 and 1 exist, so -1 and 99 miss on both sides and the blended texture's states
  // stay in force.
  e.SetTexture(99);
  EXPECT_EQ(state(D3DRS_ZENABLE), 0u) << "a bad index changes nothing";
  // Selecting the opaque texture is what brings depth testing back and ends blending.
  e.SetTexture(opaque);
  EXPECT_EQ(state(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), 0u);
}

TEST_F(TextureTest, CubeMapsFromThePackOrTheTexturesFolderAndRenderTargetsAcrossAReset) {
  TEngine& e = *engine_;
  WriteBytes(program_ / "Textures" / "env.dds", Cube(6, 0xFF0000C8));
  WriteBytes(program_ / "Textures" / "five.dds", Cube(5, 0xFF0000C8));
  // "env.dds" is in the pack and in the folder, but the pack's 3 bytes are no cube map;
  // "packed.dds" is in the pack alone.
  WritePack({{"env.dds", {9, 9, 9}}, {"packed.dds", Cube(6, 0xFF00C800)}});
  EXPECT_EQ(e.LoadCubicEnv("", 0), -1);
  EXPECT_EQ(e.LoadCubicEnv("env.dds", 0), 0) << "an unreadable pack entry falls to the folder";
  EXPECT_EQ(e.LoadCubicEnv("ENV.DDS", 0), 0);
  EXPECT_EQ(e.LoadCubicEnv("packed.dds", 0), 1);
  EXPECT_EQ(e.LoadCubicEnv("five.dds", 0), -1) << "five faces are no cube map";
  EXPECT_EQ(e.LoadCubicEnv("none.dds", 0), -1);
  EXPECT_EQ(e.CubicEnvs.size(), 2u);

  EXPECT_EQ(e.ReloadCubicEnv("none.dds", 1, 0), -1);
  EXPECT_EQ(e.CubicEnvs[1]->Name, "none.dds") << "the new name stays without texture";
  EXPECT_EQ(e.CubicEnvs[1]->Texture, nullptr);
  EXPECT_EQ(e.ReloadCubicEnv("packed.dds", 1, 0), 1);
  EXPECT_NE(e.CubicEnvs[1]->Texture, nullptr);
  // Index 2 is one past the two entries, so even a name that loads is refused.
  EXPECT_EQ(e.ReloadCubicEnv("env.dds", 2, 0), -1);

  // With the second argument 1 the cube map is made as a render target; no file named "mirror" has
  // been written.
  const int32_t target = e.LoadCubicEnv("mirror", 1);
  ASSERT_EQ(target, 2);
  // A plain pointer without a reference of its own, so the test does not keep the target alive
  // through the reset. It must not be used after that.
  IDirect3DCubeTexture8* cube = e.CubicEnvs[2]->Texture;
  ASSERT_NE(cube, nullptr);
  D3DSURFACE_DESC desc{};
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  IDirect3DCubeTexture8* loaded = e.CubicEnvs[0]->Texture;
  // Direct3D refuses a reset while anything in the default pool is still held, so the target has
  // to be released first and made anew afterwards.
  ASSERT_EQ(e.ResetDevice(), D3D_OK) << "the render target does not hold the reset up";
  EXPECT_NE(e.CubicEnvs[2]->Texture, nullptr);
  // The same pointer as before shows that the cube map was kept, not loaded again.
  EXPECT_EQ(e.CubicEnvs[0]->Texture, loaded) << "a loaded cube map stays";
}

TEST_F(TextureTest, PicturesLoadOnlyFromASourceThatWasRead) {
  WriteBytes(program_ / "Textures" / "p.bmp", Bmp1x2(0xFF00FF00, 0xFF00FF00));
  WritePack({{"cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}}});
  vcl::TBitmap* bitmap = nullptr;
  EXPECT_FALSE(LoadPicture(bitmap, "missing.bmp"));
  EXPECT_FALSE(LoadPicture(bitmap, "cut.jpg")) << "a JPEG cut in the middle";
  // A failed load leaves the caller's pointer null, so there is nothing to delete; after a
  // successful one the caller owns the bitmap.
  EXPECT_EQ(bitmap, nullptr);
  ASSERT_TRUE(LoadPicture(bitmap, "p.bmp"));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 1);
  EXPECT_EQ(bitmap->Height(), 2);
  delete bitmap;
}

}  // namespace
}  // namespace korvane::d3d8
