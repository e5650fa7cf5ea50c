// The engine's holders with small fakes in place of the scene classes: slot use and deletion by
// kind, the finders, clean-up and destruction, and the two walks of the lost-device protocol.
#include <deque>
#include <string>
#include <vector>

#include "d3d8/shadow.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

// A stand-in for one scene object: its name, the result its restore gives, and whether the
// engine freed it. The engine's lists hold it through a pointer of the list's type, which
// only the fake's own operations ever read.
struct Fake {
  std::string name;
  HRESULT restore = D3D_OK;
  bool freed = false;
};

std::vector<std::string> gCalls;

std::string Call(const char* what, uint8_t holder, int32_t index) {
  return std::string(what) + " " + std::to_string(holder) + "/" + std::to_string(index);
}

template <class T>
Fake& FakeOf(T* entry) { return *reinterpret_cast<Fake*>(entry); }

// The fake operations of a list holder and of a single-object holder.
template <uint8_t Holder, class T, std::vector<T*> TEngine::*List>
THolderOps ListOps() {
  THolderOps ops;
  ops.Free = [](TEngine& e, int32_t i) {
    gCalls.push_back(Call("free", Holder, i));
    FakeOf((e.*List)[std::size_t(i)]).freed = true;
  };
  ops.Invalidate = [](TEngine&, int32_t i) { gCalls.push_back(Call("invalidate", Holder, i)); };
  ops.Restore = [](TEngine& e, int32_t i) {
    gCalls.push_back(Call("restore", Holder, i));
    return FakeOf((e.*List)[std::size_t(i)]).restore;
  };
  ops.Name = [](const TEngine& e, int32_t i) { return FakeOf((e.*List)[std::size_t(i)]).name; };
  return ops;
}

template <uint8_t Holder, class T, T* TEngine::*Object>
THolderOps SingleOps() {
  THolderOps ops;
  ops.Free = [](TEngine& e, int32_t i) {
    gCalls.push_back(Call("free", Holder, i));
    FakeOf(e.*Object).freed = true;
  };
  ops.Invalidate = [](TEngine&, int32_t i) { gCalls.push_back(Call("invalidate", Holder, i)); };
  ops.Restore = [](TEngine& e, int32_t i) {
    gCalls.push_back(Call("restore", Holder, i));
    return FakeOf(e.*Object).restore;
  };
  return ops;
}

void DeleteSeen(uint8_t kind) { gCalls.push_back("deleted " + std::to_string(kind)); }

class HolderTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    gCalls.clear();
    TEngine& e = *Make();
    // The holders get fakes with rows of their own: the real shadow quad Init made goes first.
    delete e.ShadowQuad;
    e.ShadowQuad = nullptr;
    e.Ops[KindObject] = ListOps<KindObject, TD3DObject, &TEngine::Objects>();
    e.Ops[KindSprite] = ListOps<KindSprite, TD3DSprite, &TEngine::Sprites>();
    e.Ops[KindImage] = ListOps<KindImage, TD3DImage, &TEngine::Images>();
    e.Ops[KindText3D] = ListOps<KindText3D, TD2DText, &TEngine::Texts3D>();
    e.Ops[KindTextureFont] = ListOps<KindTextureFont, TD3DTextureFont, &TEngine::TextureFonts>();
    e.Ops[KindMD2Object] = ListOps<KindMD2Object, TD3DMD2File, &TEngine::MD2Objects>();
    e.Ops[KindMD2File] = ListOps<KindMD2File, TMD2File, &TEngine::MD2Files>();
    e.Ops[KindTerrain] = ListOps<KindTerrain, TD3DTerrain, &TEngine::Terrains>();
    e.Ops[KindSimpleObject] = ListOps<KindSimpleObject, TSimpleObj, &TEngine::SimpleObjects>();
    e.Ops[KindParticleSystem] =
        ListOps<KindParticleSystem, TParticlesystem, &TEngine::ParticleSystems>();
    e.Ops[KindImageArray] = ListOps<KindImageArray, TImageArray, &TEngine::ImageArrays>();
    e.Ops[KindTexture] = ListOps<KindTexture, TTexture, &TEngine::Textures>();
    e.Ops[KindXFile] = ListOps<KindXFile, TXFile, &TEngine::XFiles>();
    e.Ops[KindSound] = ListOps<KindSound, TD3DSound, &TEngine::Sounds>();
    e.Ops[HolderCubicEnvs] = ListOps<HolderCubicEnvs, TCubicEnv, &TEngine::CubicEnvs>();
    e.Ops[HolderLights] = ListOps<HolderLights, TD3DLight, &TEngine::Lights>();
    e.Ops[KindBackground] = SingleOps<KindBackground, TD3DBackground, &TEngine::Background>();
    e.Ops[KindSky] = SingleOps<KindSky, TD3DSky, &TEngine::Sky>();
    e.Ops[HolderMirror] = SingleOps<HolderMirror, TD3DEnvMirror, &TEngine::Mirror>();
    e.Ops[HolderShadowQuad] = SingleOps<HolderShadowQuad, TD3DShadowQuad, &TEngine::ShadowQuad>();
    e.Ops[HolderSprite] = SingleOps<HolderSprite, TDXSprite, &TEngine::Sprite>();
    e.OnDeleteObject = &DeleteSeen;
  }


 public:
  // What a creator does: takes a slot, places the new object, and gives the slot back when the
  // object cannot be completed. The index, or -1.
  template <class T>
  int32_t Create(std::vector<T*>& list, const std::string& name = "", bool completes = true) {
    const int32_t slot = TakeFreeSlot(list);
    Fake& fake = fakes_.emplace_back(Fake{name});
    list[std::size_t(slot)] = reinterpret_cast<T*>(&fake);
    if (completes) return slot;
    fake.freed = true;
    GiveBackSlot(list, slot);
    return -1;
  }
  template <class T>
  T* Single(const std::string& name = "") {
    return reinterpret_cast<T*>(&fakes_.emplace_back(Fake{name}));
  }
  // One object in every holder.
  void FillAll() {
    TEngine& e = *engine_;
    Create(e.Objects), Create(e.Sprites), Create(e.Images), Create(e.Texts3D);
    Create(e.TextureFonts), Create(e.MD2Objects), Create(e.MD2Files), Create(e.Terrains);
    Create(e.SimpleObjects), Create(e.ParticleSystems), Create(e.ImageArrays);
    Create(e.Textures), Create(e.XFiles), Create(e.Sounds), Create(e.CubicEnvs), Create(e.Lights);
    e.Background = Single<TD3DBackground>();
    e.Sky = Single<TD3DSky>();
    e.Mirror = Single<TD3DEnvMirror>();
    e.ShadowQuad = Single<TD3DShadowQuad>();
    e.Sprite = Single<TDXSprite>();
    gCalls.clear();
  }

  std::deque<Fake> fakes_;
};

// The slot rules on one kind's list.
template <class T>
void CheckSlotRules(HolderTest& t, TEngine& e, uint8_t kind, std::vector<T*>& list) {
  SCOPED_TRACE(int(kind));
  gCalls.clear();
  EXPECT_EQ(t.Create(list), 0);
  EXPECT_EQ(t.Create(list), 1);
  T* second = list[1];
  EXPECT_TRUE(e.DeleteObject(kind, 0));
  EXPECT_FALSE(e.DeleteObject(kind, 0));  // the slot is empty now
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call("free", kind, 0), "deleted " + std::to_string(kind)}));
  EXPECT_EQ(list.size(), 2u);  // deletion never shortens
  EXPECT_EQ(t.Create(list), 0);
  EXPECT_EQ(list[1], second);
  EXPECT_FALSE(e.DeleteObject(kind, -1));
  EXPECT_FALSE(e.DeleteObject(kind, 2));
  // A creation that fails in a reused middle slot leaves it empty and the later ones in place.
  EXPECT_EQ(t.Create(list), 2);
  EXPECT_TRUE(e.DeleteObject(kind, 1));
  EXPECT_EQ(t.Create(list, "", false), -1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_NE(list[2], nullptr);
  // One that fails at the end shortens the list.
  EXPECT_EQ(t.Create(list), 1);
  EXPECT_EQ(t.Create(list, "", false), -1);
  EXPECT_EQ(list.size(), 3u);
}

TEST_F(HolderTest, SlotsAreReusedFirstFreeAndGivenBackOnlyByFailedCreations) {
  TEngine& e = *engine_;
  CheckSlotRules(*this, e, KindObject, e.Objects);
  CheckSlotRules(*this, e, KindTerrain, e.Terrains);
  CheckSlotRules(*this, e, KindTexture, e.Textures);
  CheckSlotRules(*this, e, KindSound, e.Sounds);
  CheckSlotRules(*this, e, KindXFile, e.XFiles);
}

TEST_F(HolderTest, KindsWithoutListAndSingleObjects) {
  TEngine& e = *engine_;
  Create(e.Objects);
  // Kind 12 has no list and 17 is no kind, whatever the index.
  EXPECT_FALSE(e.DeleteObject(KindNoList, 0));
  EXPECT_FALSE(e.DeleteObject(17, 0));
  EXPECT_FALSE(e.DeleteObject(255, 0));
  // The background and the sky are deleted only when they exist; the index plays no part.
  EXPECT_FALSE(e.DeleteObject(KindBackground, 0));
  EXPECT_FALSE(e.DeleteObject(KindSky, 0));
  EXPECT_TRUE(gCalls.empty());
  e.Background = Single<TD3DBackground>();
  e.Sky = Single<TD3DSky>();
  EXPECT_TRUE(e.DeleteObject(KindBackground, 7));
  EXPECT_TRUE(e.DeleteObject(KindSky, -1));
  EXPECT_EQ(e.Background, nullptr);
  EXPECT_EQ(e.Sky, nullptr);
  EXPECT_FALSE(e.DeleteObject(KindSky, 0));
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call("free", KindBackground, 0), "deleted 14",
                                              Call("free", KindSky, 0), "deleted 16"}));
  ASSERT_EQ(e.Objects.size(), 1u);
  EXPECT_NE(e.Objects[0], nullptr);
}

TEST_F(HolderTest, FindersCompareAndChooseAsTheirListsDo) {
  TEngine& e = *engine_;
  Create(e.Textures, "");  // a texture without a name never matches
  Create(e.Textures, "Wood.JPG");
  Create(e.Textures, "WOOD.jpg");
  EXPECT_EQ(e.FindTexture("wood.jpg"), 1);
  EXPECT_EQ(e.FindTexture("WOOD.JPG"), 1);
  EXPECT_EQ(e.FindTexture(""), -1);
  EXPECT_TRUE(e.DeleteObject(KindTexture, 1));
  EXPECT_EQ(e.FindTexture("Wood.jpg"), 2);  // empty slots are skipped
  EXPECT_EQ(e.FindTexture("stone.jpg"), -1);

  Create(e.MD2Files, "goblin.md2");
  Create(e.MD2Files, "Knight.md2");
  Create(e.MD2Files, "GOBLIN.MD2");
  EXPECT_EQ(e.FindMD2File("Goblin.md2"), 2);  // the last of two
  Create(e.XFiles, "pawn.x");
  Create(e.XFiles, "PAWN.X");
  EXPECT_EQ(e.FindXFile("pawn.x"), 1);
  Create(e.CubicEnvs, "Sky.dds");
  Create(e.CubicEnvs, "sky.dds");
  EXPECT_EQ(e.FindCubicEnv("SKY.DDS"), 0);

  Create(e.Sounds, "Move1.wav");
  Create(e.Sounds, "move1.wav");
  EXPECT_EQ(e.FindSound("move1.wav"), 1);  // sounds only in their own case
  EXPECT_EQ(e.FindSound("Move1.wav"), 0);
  EXPECT_EQ(e.FindSound("MOVE1.WAV"), -1);
}

const std::vector<uint8_t> kInvalidateOrder = {
    HolderMirror, KindBackground, HolderShadowQuad, HolderSprite, KindXFile, KindMD2File,
    KindObject, KindMD2Object, KindImage, KindText3D, KindTextureFont, KindParticleSystem,
    KindImageArray, KindSimpleObject, KindSprite, HolderLights, HolderCubicEnvs};
const std::vector<uint8_t> kRestoreOrder = {
    KindXFile, KindMD2File, KindObject, KindMD2Object, KindImage, KindText3D, KindTextureFont,
    KindParticleSystem, KindImageArray, KindSimpleObject, KindSprite, HolderLights,
    HolderMirror, KindBackground, HolderShadowQuad, HolderSprite, HolderCubicEnvs};

std::vector<std::string> Walk(const char* what, const std::vector<uint8_t>& holders) {
  std::vector<std::string> calls;
  for (uint8_t h : holders) calls.push_back(Call(what, h, 0));
  return calls;
}

TEST_F(HolderTest, LostDeviceWalksGoInTheirOrders) {
  FillAll();
  TEngine& e = *engine_;
  Create(e.Objects);
  e.Objects[0] = nullptr;  // an empty slot is skipped
  gCalls.clear();
  EXPECT_EQ(e.InvalidateDeviceObjects(), 0);
  std::vector<std::string> invalidate = Walk("invalidate", kInvalidateOrder);
  invalidate[6] = Call("invalidate", KindObject, 1);
  EXPECT_EQ(gCalls, invalidate);
  gCalls.clear();
  EXPECT_EQ(e.RestoreDeviceObjects(), 0);
  std::vector<std::string> restore = Walk("restore", kRestoreOrder);
  restore[2] = Call("restore", KindObject, 1);
  EXPECT_EQ(gCalls, restore);
  // Textures, sounds and terrains take no part (cube maps do: render targets are remade).
  for (const std::string& c : gCalls)
    for (uint8_t h : {KindTexture, KindSound, KindTerrain})
      EXPECT_EQ(c.find(" " + std::to_string(h) + "/"), std::string::npos) << c;
}

TEST_F(HolderTest, ARestoreThatFailsEndsTheWalkAndTheResetLetsAllGoAgain) {
  struct Case {
    std::size_t step;  // 0-based position in the restore order
    bool ends;
  };
  // Steps 3 to 12 report their result; the others' results are not looked at.
  const Case cases[] = {{2, true}, {6, true}, {11, true}, {0, false}, {12, false}, {15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TEngine& e = *engine_;
    FillAll();
    const uint8_t holder = kRestoreOrder[c.step];
    for (Fake& f : fakes_) f.restore = D3D_OK;
    // The fakes were made in FillAll's order; find the one of the failing holder.
    Fake* failing = nullptr;
    switch (holder) {
      case HolderMirror: failing = &FakeOf(e.Mirror); break;
      case HolderSprite: failing = &FakeOf(e.Sprite); break;
      case KindXFile: failing = &FakeOf(e.XFiles[0]); break;
      case KindObject: failing = &FakeOf(e.Objects[0]); break;
      case KindTextureFont: failing = &FakeOf(e.TextureFonts[0]); break;
      case HolderLights: failing = &FakeOf(e.Lights[0]); break;
    }
    ASSERT_NE(failing, nullptr);
    failing->restore = D3DERR_INVALIDCALL;

    const HRESULT result = e.ResetDevice();
    std::vector<std::string> expected = Walk("invalidate", kInvalidateOrder);
    const std::vector<std::string> restore = Walk("restore", kRestoreOrder);
    if (c.ends) {
      EXPECT_EQ(result, 1);
      expected.insert(expected.end(), restore.begin(), restore.begin() + long(c.step) + 1);
      const std::vector<std::string> again = Walk("invalidate", kInvalidateOrder);
      expected.insert(expected.end(), again.begin(), again.end());
      EXPECT_EQ(e.DeviceObjectsValid, 0);
    } else {
      EXPECT_EQ(result, 0);
      expected.insert(expected.end(), restore.begin(), restore.end());
      EXPECT_EQ(e.DeviceObjectsValid, 1);
    }
    EXPECT_EQ(gCalls, expected);
    // A reset with the objects already let go does not let them go twice.
    if (c.ends) {
      for (Fake& f : fakes_) f.restore = D3D_OK;
      gCalls.clear();
      EXPECT_EQ(e.ResetDevice(), 0);
      EXPECT_EQ(gCalls, Walk("restore", kRestoreOrder));
      EXPECT_EQ(e.DeviceObjectsValid, 1);
    }
    e.Cleanup();
    ASSERT_TRUE(e.Init(panel_));
    // The shadow quad's row is a fake: the real quad the new Init made goes at once.
    delete e.ShadowQuad;
    e.ShadowQuad = nullptr;
  }
}

void CleanupSeen(TEngine*) { gCalls.push_back("OnCleanup"); }

TEST_F(HolderTest, CleanupFreesInItsOrderAndSoundsGoWithTheEngine) {
  FillAll();
  TEngine& e = *engine_;
  e.LightSources.resize(2);
  e.OnCleanup = &CleanupSeen;
  e.Cleanup();
  const std::vector<std::string> expected = {
      "OnCleanup", Call("free", KindSky, 0), Call("free", HolderMirror, 0),
      Call("free", KindBackground, 0), Call("free", HolderShadowQuad, 0),
      Call("free", KindObject, 0), Call("free", KindMD2Object, 0), Call("free", KindMD2File, 0),
      Call("free", KindTerrain, 0), Call("free", KindSprite, 0), Call("free", KindImage, 0),
      Call("free", KindSimpleObject, 0), Call("free", KindText3D, 0),
      Call("free", KindTextureFont, 0), Call("free", HolderLights, 0),
      Call("free", KindParticleSystem, 0), Call("free", KindImageArray, 0),
      Call("free", KindTexture, 0), Call("free", HolderCubicEnvs, 0), Call("free", KindXFile, 0),
      Call("free", HolderSprite, 0)};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(e.Initialized, 0);
  EXPECT_EQ(e.Device, nullptr);
  EXPECT_TRUE(e.LightSources.empty());
  EXPECT_TRUE(e.Objects.empty() && e.XFiles.empty() && e.Lights.empty() && e.CubicEnvs.empty());
  EXPECT_EQ(e.Sprite, nullptr);
  EXPECT_EQ(e.ShadowQuad, nullptr);
  // Sounds survive the clean-up and go with the engine.
  ASSERT_EQ(e.Sounds.size(), 1u);
  Fake& sound = FakeOf(e.Sounds[0]);
  EXPECT_FALSE(sound.freed);
  gCalls.clear();
  delete engine_;
  engine_ = nullptr;
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call("free", KindSound, 0)}));
  EXPECT_TRUE(sound.freed);
}

}  // namespace
}  // namespace korvane::d3d8
