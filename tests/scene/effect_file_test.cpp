// Effect files of the catalogue: the parameter lists by kind with their codes and handles, the
// shared list, the effect's references, and the state manager that changes nothing.
#include <filesystem>
#include <string>

#include "platform/d3d9/null_gtest.h"
#include "scene/effect_file.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;
using korvane::engine::TEffectFile;

namespace {

// Three parent_path steps climb from the test data directory: /r/a/b/c would give /r/data/Shader/.
// The macro must not end in a slash, since the first step would then strip only that. The trailing
// slash here lets Load append a bare file name.
const std::string kShaders =
    std::filesystem::path(KORVANE_TEST_DATA).parent_path().parent_path().parent_path().string() + "/data/Shader/";

class EffectFileTest : public NullDeviceTest {
 protected:
  void TearDown() override {
    // The fixture's references go before the base class's TearDown, so nothing it does to the
    // device can precede their release.
    for (ID3DXEffect* e : effects) e->Release();
    NullDeviceTest::TearDown();
  }
  // The fixture keeps the one reference it gets, so a caller must not release the result. A failed
  // load is recorded and returns null without ending the test, which is why callers check the
  // pointer.
  ID3DXEffect* Load(const char* file) {
    ID3DXEffect* e = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, (kShaders + file).c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    if (e) effects.push_back(e);
    return e;
  }
  ID3DXEffect* FromText(const std::string& text) {
    ID3DXEffect* e = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    if (e) effects.push_back(e);
    return e;
  }
  std::vector<ID3DXEffect*> effects;
};

TEST_F(EffectFileTest, EachKindBindsItsListInOrder) {
  ID3DXEffect* lights = Load("lights.fx");
  ASSERT_NE(lights, nullptr);
  // The length depends on the kind alone: the same effect is bound under all ten kinds, and names
  // it lacks still take up an entry.
  const std::size_t lengths[] = {2, 4, 19, 20, 22, 14, 14, 2, 16, 5};
  for (uint8_t kind = 0; kind < 10; ++kind) {
    TEffectFile file(lights, kind);
    EXPECT_EQ(file.GetParams().size(), lengths[kind]) << int(kind);
    EXPECT_EQ(file.GetKind(), kind);
  }
  EXPECT_TRUE(TEffectFile(lights, 10).GetParams().empty());
  // The lighting list against lights.fx: every name is there, codes in the table's order.
  TEffectFile two(lights, 2);
  // The order is not ascending: 15 stands before 14 and 28 before 27, so sorting the list by code
  // would fail here.
  const uint8_t codes[] = {15, 14, 16, 19, 24, 25, 26, 28, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
  for (std::size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(two.GetParams()[i].Code, codes[i]) << i;
    EXPECT_NE(two.GetParams()[i].Handle, nullptr) << i;
  }
  // Entry 5 holds code 25. The dotted name reaches a member of a struct parameter.
  EXPECT_EQ(two.GetParams()[5].Handle, lights->GetParameterByName(nullptr, "material.ambient"));

  ID3DXEffect* bmap = Load("bmap.fx");
  TEffectFile three(bmap, 3);
  EXPECT_EQ(three.GetParams().back().Code, 39);
  EXPECT_EQ(three.GetParams().back().Handle, bmap->GetParameterByName(nullptr, "normalMapTexture"));
  // Two null handles would also compare equal above, so the match counts only together with this
  // check.
  EXPECT_NE(three.GetParams().back().Handle, nullptr);

  ID3DXEffect* pmap = Load("pmap.fx");
  TEffectFile four(pmap, 4);
  ASSERT_EQ(four.GetParams().size(), 22u);
  EXPECT_EQ(four.GetParams()[4].Code, 22);
  EXPECT_EQ(four.GetParams()[4].Handle, pmap->GetParameterByName(nullptr, "scaleBias"));
  EXPECT_EQ(four.GetParams()[20].Code, 39);
  EXPECT_EQ(four.GetParams()[21].Code, 40);
  for (const auto& p : four.GetParams()) EXPECT_NE(p.Handle, nullptr) << int(p.Code);
}

TEST(EffectCatalogue, KindsNameTheirFilesAndShaderVersions) {
  EXPECT_STREQ(engine::EffectCatalogueEntry(1)->File, "wave.fx");
  EXPECT_FLOAT_EQ(engine::EffectCatalogueEntry(1)->MinVS, 1.1f);
  EXPECT_FLOAT_EQ(engine::EffectCatalogueEntry(1)->MinPS, 0.0f);
  EXPECT_STREQ(engine::EffectCatalogueEntry(4)->File, "pmap.fx");
  EXPECT_FLOAT_EQ(engine::EffectCatalogueEntry(7)->MinPS, 2.0f);
  EXPECT_STREQ(engine::EffectCatalogueEntry(9)->File, "glass.fx");
  // One past the last kind gives null, so a caller has to test the entry before reading its
  // fields.
  EXPECT_EQ(engine::EffectCatalogueEntry(10), nullptr);
}

TEST_F(EffectFileTest, MissingNamesKeepTheirEntryWithANullHandle) {
  // The text declares gWVP and nothing else for the list of kind 0 to find, so the first entry
  // resolves and the second does not.
  ID3DXEffect* e = FromText(
      "shared { uniform mat4 gWVP; }\n"
      "vertex V { void main() { gl_Position = gWVP * vec4(inPosition, 1.0); } }\n"
      "fragment F { void main() { gl_FragColor = vec4(1.0); } }\n"
      "technique T { pass { VertexShader = V; FragmentShader = F; } }\n");
  ASSERT_NE(e, nullptr);
  TEffectFile zero(e, 0);
  ASSERT_EQ(zero.GetParams().size(), 2u);
  EXPECT_NE(zero.GetParams()[0].Handle, nullptr);
  EXPECT_EQ(zero.GetParams()[1].Code, 23);
  EXPECT_EQ(zero.GetParams()[1].Handle, nullptr);
  // The list handed out is the file's own.
  zero.GetParams()[1].Code = 99;
  // Had GetParams returned a copy, the write would have gone to a temporary and this would read 23
  // again.
  EXPECT_EQ(zero.GetParams()[1].Code, 99);
}

TEST_F(EffectFileTest, TheFileHoldsAReferenceAndGetEffectAddsOne) {
  ID3DXEffect* e = Load("lights.fx");
  ASSERT_NE(e, nullptr);
  // Made on the heap so that its destructor runs in the middle of the test, where the count can be
  // read.
  auto* file = new TEffectFile(e, 2);
  ID3DXEffect* got = nullptr;
  file->GetEffect(got);
  EXPECT_EQ(got, e);
  EXPECT_EQ(e->AddRef(), 4u);  // ours, the file's, GetEffect's and this one
  e->Release();
  got->Release();
  EXPECT_EQ(file->OnLostDevice(), D3D_OK);
  EXPECT_EQ(file->OnResetDevice(), D3D_OK);
  delete file;
  // The fixture's reference plus this one: the destructor gave back exactly one, and the lost and
  // reset calls left the count alone.
  EXPECT_EQ(e->AddRef(), 2u);
  e->Release();
}

TEST_F(EffectFileTest, TheStateManagerChangesNothing) {
  engine::TEffectStateManager manager;
  // The count stays at 1 whatever is called, so Release cannot destroy the manager and its
  // lifetime is up to whoever declared it.
  EXPECT_EQ(manager.AddRef(), 1u);
  EXPECT_EQ(manager.Release(), 1u);
  EXPECT_EQ(manager.SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
  EXPECT_EQ(manager.SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(manager.SetPixelShaderConstantF(0, nullptr, 0), D3D_OK);
  // An effect given it sends its pass states there instead of the device.
  ID3DXEffect* e = Load("lights.fx");
  ASSERT_NE(e, nullptr);
  e->SetStateManager(&manager);
  e->SetTechnique(e->GetTechniqueByName("PerPixelPointLightingTrans"));
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->Pass(0), D3D_OK);
  EXPECT_EQ(NullLog().Count("SetRenderState"), 0u);
  e->End();
  // The manager dies with this function while the effect lives until TearDown, so it must be
  // detached or the effect would keep a dangling pointer.
  e->SetStateManager(nullptr);
}

}  // namespace
