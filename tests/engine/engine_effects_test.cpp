// The engine's effect catalogue on the null device: which kinds load on which device, sharing
// and compiling once, compile errors, and the values SetEffectParams uploads by code.
#include <filesystem>
#include <string>

#include "asset_fixture.h"
#include "engine/effect_params.h"
#include "scene/effect_file.h"

namespace korvane::engine::testing {
namespace {

namespace fs = std::filesystem;
using d3dx9::D3DXHANDLE;
using d3dx9::ID3DXEffect;

// Climbs three levels from the test data folder and goes down to the program's own shaders, so
// these tests compile the files it ships.
const fs::path kShaders = fs::path(KORVANE_TEST_DATA).parent_path().parent_path().parent_path() / "data/Shader";

// Small effect files for kinds whose files the program does not ship.
const char kWave[] = R"(
shared { uniform mat4 matWorld; uniform mat4 matWorldViewProj; uniform float time;
         uniform sampler2D Tex0; }
vertex VS { void main() { gl_Position = matWorldViewProj * vec4(inPosition, time); } }
fragment FS { void main() { gl_FragColor = texture2D(Tex0, vec2(0.0)); } }
technique Wave { pass { VertexShader = VS; FragmentShader = FS; } }
)";
// The matrix product has no geometric meaning; what counts is that the five shared parameters
// exist under these names, as TextureCodes expects all five to be found.
const char kGlass[] = R"(
shared { uniform mat4 world; uniform mat4 wvp; uniform mat4 worldIT; uniform mat4 viewI;
         uniform samplerCube cubeMap; }
vertex VS { void main() { gl_Position = wvp * world * worldIT * viewI * vec4(inPosition, 1.0); } }
fragment FS { void main() { gl_FragColor = textureCube(cubeMap, vec3(1.0)); } }
technique Glass { pass { VertexShader = VS; FragmentShader = FS; } }
)";

// Fixture for the effect tests. It copies the shipped shaders into the test's own folder, where a
// test may rename, delete or break them, and records message boxes so that error reports can be
// checked without anyone clicking them away.
class EngineEffectsTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    fs::create_directories(dir_ / "Shader");
    for (const char* f : {"lights.fx", "bmap.fx", "pmap.fx"}) fs::copy_file(kShaders / f, dir_ / "Shader" / f);
    // The hook answers each box with OK at once and stores caption and text joined by a bar, so a
    // box without a caption starts with the bar. It captures the fixture, whose vectors it fills.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Caption + "|" + r.Text);
      types_.push_back(r.Type);
      return int(vcl::mrOk);
    });
  }
  void Text(const std::string& relative, const std::string& text) {
    WriteFile(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // An engine whose device reports the given shader versions.
  TEngine& StartWith(unsigned vs, unsigned vsMinor, unsigned ps, unsigned psMinor) {
    TEngine& e = Start();
    // The reported versions are overwritten after the start, which works because LoadEffect reads
    // them when called. 0 stands for no shaders of that sort at all, which is different from a low
    // version.
    e.DeviceCaps.VertexShaderVersion = vs || vsMinor ? D3DVS_VERSION(vs, vsMinor) : 0;
    e.DeviceCaps.PixelShaderVersion = ps || psMinor ? D3DPS_VERSION(ps, psMinor) : 0;
    return e;
  }
  ID3DXEffect* Effect(TEngine& e, int32_t index) {
    ID3DXEffect* fx = nullptr;
    e.EffectFiles[std::size_t(index)]->GetEffect(fx);
    // GetEffect adds a reference for the caller, given back here at once. The pointer returned is
    // thus borrowed and must not be used after Cleanup or once the engine has dropped the effect.
    fx->Release();  // the engine keeps its own reference
    return fx;
  }
  template <class T>
  static T Get(ID3DXEffect* fx, D3DXHANDLE h) {
    // Starts from zeros, so a failed read gives a defined value besides the failed expectation. T
    // must match the parameter's size, because its size is what is passed to GetValue.
    T value{};
    EXPECT_EQ(fx->GetValue(h, &value, sizeof(T)), D3D_OK);
    return value;
  }
  std::vector<std::string> boxes_;
  std::vector<vcl::TMsgDlgType> types_;
};

// Both wave files are written, so a refusal of kind 0 comes from the shader versions and not from
// a missing file. Refused kinds leave no entry behind: after four calls the list holds one effect.
TEST_F(EngineEffectsTest, KindsLoadOnlyWhereFileAndShaderVersionsAllow) {
  Text("Shader/wave.fx", kWave);
  Text("Shader/waves.fx", kWave);
  TEngine& e = StartWith(1, 1, 0, 0);
  EXPECT_GE(e.LoadEffect(1), 0);   // vertex shaders 1.1, no pixel shaders needed
  EXPECT_EQ(e.LoadEffect(0), -1);  // needs 2.0 / 2.0
  EXPECT_EQ(e.LoadEffect(2), -1);
  EXPECT_EQ(e.LoadEffect(10), -1);  // no such kind
  ASSERT_EQ(e.EffectFiles.size(), 1u);
  EXPECT_EQ(e.EffectFiles[0]->GetKind(), 1);

  // No shader support: nothing loads, not even the kind already compiled.
  e.DeviceCaps.VertexShaderVersion = e.DeviceCaps.PixelShaderVersion = 0;
  // The versions are checked before the list of compiled effects, so kind 1 is refused although
  // its entry still exists. Refusals of this sort are silent: no box was shown.
  EXPECT_EQ(e.LoadEffect(1), -1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(EngineEffectsTest, FileInfoFindsTheFileWithoutRegardToCase) {
  fs::rename(dir_ / "Shader/lights.fx", dir_ / "Shader/LIGHTS.FX");
  TEngine& e = StartWith(2, 0, 2, 0);
  std::string path;
  // Starting at -1 shows that the call really writes both versions, for unknown kinds as well.
  float vs = -1, ps = -1;
  EXPECT_TRUE(e.GetEffectFileInfo(2, path, vs, ps));
  EXPECT_EQ(path, Path("Shader/LIGHTS.FX"));
  EXPECT_FLOAT_EQ(vs, 2.0f);
  EXPECT_FLOAT_EQ(ps, 2.0f);
  EXPECT_FALSE(e.GetEffectFileInfo(5, path, vs, ps));  // water.fx is not there
  // A known kind without a file still gives the expected path and the versions it needs, so a
  // caller can name what is missing. An unknown kind clears all three outputs, leaving nothing
  // from the call before.
  EXPECT_EQ(path, Path("Shader/water.fx"));
  EXPECT_FLOAT_EQ(vs, 1.1f);
  EXPECT_FALSE(e.GetEffectFileInfo(10, path, vs, ps));
  EXPECT_EQ(path, "");
  EXPECT_EQ(vs, 0.0f);
  EXPECT_EQ(ps, 0.0f);
}

TEST_F(EngineEffectsTest, OneKindIsCompiledOnceAndShared) {
  TEngine& e = StartWith(2, 0, 2, 0);
  EXPECT_EQ(e.FindEffect(2), -1);
  // The index follows the order of loading, not the kind: kind 3 loaded first gets 0, kind 2 gets
  // 1. Callers have to keep the returned index or ask FindEffect for it.
  const int32_t bmap = e.LoadEffect(3);
  const int32_t lights = e.LoadEffect(2);
  EXPECT_EQ(bmap, 0);
  EXPECT_EQ(lights, 1);
  fs::remove(dir_ / "Shader/lights.fx");  // a second compile would fail now
  EXPECT_EQ(e.LoadEffect(2), lights);
  EXPECT_EQ(e.FindEffect(2), lights);
  EXPECT_EQ(e.EffectFiles.size(), 2u);
  e.Cleanup();
  EXPECT_TRUE(e.EffectFiles.empty());
}

TEST_F(EngineEffectsTest, BrokenFileShowsItsMessagesOnceAndIsNotCompiledAgain) {
  // Broken on purpose: an unknown state in the pass and a closing brace missing at the end.
  Text("Shader/lights.fx", "shared { uniform mat4 worldMatrix; }\ntechnique T { pass { Bogus = 1; } ");
  TEngine& e = StartWith(2, 0, 2, 0);
  EXPECT_EQ(e.LoadEffect(2), -1);
  // One failure shows two boxes in a fixed order: the compiler's messages first, then the failed
  // call, which has no caption.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].rfind("Compile error in shader|", 0), 0u) << boxes_[0];
  EXPECT_EQ(types_[0], vcl::mtWarning);
  EXPECT_NE(boxes_[0].find("lights.fx("), std::string::npos) << boxes_[0];  // file(line): text
  EXPECT_EQ(boxes_[1], "|CreateEffectFromFile: The data is invalid.");
  // Every piece asks for the kind: no more boxes, no new compile even once the file is mended.
  fs::copy_file(kShaders / "lights.fx", dir_ / "Shader/lights.fx", fs::copy_options::overwrite_existing);
  // The failure is remembered for the kind, so LoadEffect gives -1 without touching the file
  // again. Without this, each object asking for the effect would bring up the boxes anew.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.LoadEffect(2), -1);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_GE(e.LoadEffect(3), 0);  // other kinds are unaffected
  std::ifstream log(TEngine::LogFileName());
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("Compile error in shader"), std::string::npos);
}

TEST_F(EngineEffectsTest, InvalidEffectIndexGivesFalse) {
  TEngine& e = StartWith(2, 0, 2, 0);
  TEffectParams p;
  EXPECT_FALSE(e.SetEffectParams(nullptr));
  EXPECT_FALSE(e.SetEffectParams(&p));  // -1
  // Nothing is loaded yet, so even 0 lies outside the list. After the load below 0 becomes valid,
  // while 1, just past the end, is still refused.
  for (int32_t index : {0, 1, -2, 1000}) {
    p.EffectIndex = index;
    EXPECT_FALSE(e.SetEffectParams(&p)) << index;
  }
  ASSERT_EQ(e.LoadEffect(2), 0);
  p.EffectIndex = 0;
  EXPECT_TRUE(e.SetEffectParams(&p));
  p.EffectIndex = 1;
  EXPECT_FALSE(e.SetEffectParams(&p));
}

TEST_F(EngineEffectsTest, LightingValuesGoWhereTheCodesSay) {
  TEngine& e = StartWith(2, 0, 2, 0);
  const int32_t index = e.LoadEffect(4);
  ASSERT_GE(index, 0);
  ID3DXEffect* fx = Effect(e, index);

  // The colour is packed as alpha, red, green, blue: 0x80402010 has alpha 0x80 and red 0x40, which
  // the effect should receive as 128/255 and 64/255.
  e.Device->SetRenderState(D3DRS_AMBIENT, 0x80402010);
  e.Eye = D3DXVECTOR3(1, 2, 3);
  // Must follow the change of the eye, so that the view matrix fits it; the expected matrix
  // product below is built from the same view and projection.
  e.SetupView();
  // The argument serves as both x position and red, so each light can be told apart in either
  // value. Radius and cone are set even for lights that are off, to show that the upload leaves
  // them out.
  auto light = [](float r, bool on) {
    TLightSource l{};
    l.Position = {r, 5, 0};
    l.Direction = {0, -1, 0};
    l.Diffuse = {r, 0.5f, 0.25f, 1};
    l.Ambient = {0.1f, 0.1f, 0.1f, 1};
    l.Radius = 7;
    l.OuterCone = 0.5f;
    l.On = on;
    return l;
  };
  e.LightSources = {light(0.9f, true), light(0.3f, false), light(0.6f, false)};

  TEffectParams p;
  p.EffectIndex = index;
  D3DXMatrixTranslation(reinterpret_cast<D3DXMATRIX*>(&p.World), 4, 0, 0);
  p.Material.Diffuse = {0.2f, 0.4f, 0.6f, 0.8f};
  p.Material.Power = 12;
  p.ScaleBias[0] = 0.04f;
  p.ScaleBias[1] = -0.02f;
  // Tex0 stays -1: the colour map gets the default texture.
  EXPECT_TRUE(e.SetEffectParams(&p));

  D3DXMATRIX wv, wvp;
  const D3DXMATRIX world(p.World), view(e.View), projection(e.Projection);
  // Vectors are rows here, so the product runs world, view, projection from left to right; another
  // order would give a different matrix.
  D3DXMatrixMultiply(&wv, &world, &view);
  D3DXMatrixMultiply(&wvp, &wv, &projection);
  const auto gotWVP = Get<D3DXMATRIX>(fx, fx->GetParameterByName(nullptr, "worldViewProjectionMatrix"));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(gotWVP.m[r][c], wvp.m[r][c], 1e-5f) << r << c;
  const auto invT = Get<D3DXMATRIX>(fx, fx->GetParameterByName(nullptr, "worldInverseTransposeMatrix"));
  // World moves by 4 along x, so its inverse holds -4 in row 3, column 0. Transposing takes that
  // to row 0, column 3.
  EXPECT_FLOAT_EQ(invT.m[0][3], -4.0f);  // the inverse's translation, transposed

  const auto eye = Get<D3DVECTOR>(fx, fx->GetParameterByName(nullptr, "cameraPos"));
  EXPECT_EQ(eye.z, 3.0f);
  const auto ambient = Get<D3DCOLORVALUE>(fx, fx->GetParameterByName(nullptr, "globalAmbient"));
  EXPECT_FLOAT_EQ(ambient.r, 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(ambient.a, 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(Get<D3DCOLORVALUE>(fx, fx->GetParameterByName(nullptr, "material.diffuse")).g, 0.4f);
  EXPECT_FLOAT_EQ(Get<float>(fx, fx->GetParameterByName(nullptr, "material.shininess")), 12.0f);
  const auto sb = Get<D3DXVECTOR2>(fx, fx->GetParameterByName(nullptr, "scaleBias"));
  EXPECT_FLOAT_EQ(sb.y, -0.02f);

  // Light 0 on the bound handle and on lights[0]; lights that are off are black.
  const auto diffuse = Get<D3DCOLORVALUE>(fx, fx->GetParameterByName(nullptr, "light.diffuse"));
  EXPECT_FLOAT_EQ(diffuse.r, 0.9f);
  D3DXHANDLE lights = fx->GetParameterByName(nullptr, "lights");
  // Lights that are off lose their red, green and blue but keep alpha 1, so black here means
  // opaque black and not all zeros.
  const float expected[3][4] = {{0.9f, 0.5f, 0.25f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  for (UINT i = 0; i < 3; ++i) {
    D3DXHANDLE element = fx->GetParameterElement(lights, i);
    const auto c = Get<D3DCOLORVALUE>(fx, fx->GetParameterByName(element, "diffuse"));
    EXPECT_EQ(c.r, expected[i][0]) << i;
    EXPECT_EQ(c.g, expected[i][1]) << i;
    EXPECT_EQ(c.a, expected[i][3]) << i;
    const auto pos = Get<D3DVECTOR>(fx, fx->GetParameterByName(element, "pos"));
    EXPECT_EQ(pos.x, e.LightSources[i].Position.x) << i;  // positions even when off
    EXPECT_EQ(Get<float>(fx, fx->GetParameterByName(element, "radius")), i == 0 ? 7.0f : 0.0f) << i;
  }

  d3d9::IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(fx->GetTexture(fx->GetParameterByName(nullptr, "colorMapTexture"), &bound), D3D_OK);
  // The default texture stands in for a missing colour map. GetTexture adds a reference, which is
  // released below.
  EXPECT_EQ(bound, e.DefaultTexture);
  if (bound) bound->Release();
}

TEST_F(EngineEffectsTest, TextureCodes) {
  Text("Shader/glass.fx", kGlass);
  Text("Shader/wave.fx", kWave);
  TEngine& e = StartWith(2, 0, 2, 0);
  const int32_t glass = e.LoadEffect(9), wave = e.LoadEffect(1);
  ASSERT_GE(glass, 0);
  ASSERT_GE(wave, 0);
  EXPECT_EQ(e.EffectFiles[std::size_t(glass)]->GetParams().size(), 5u);
  ID3DXEffect* g = Effect(e, glass);
  ID3DXEffect* w = Effect(e, wave);
  // Gives the reference back before returning, so the pointer is good for comparing and should not
  // be used to reach the texture.
  auto bound = [](ID3DXEffect* fx, const char* name) {
    d3d9::IDirect3DBaseTexture9* t = nullptr;
    EXPECT_EQ(fx->GetTexture(fx->GetParameterByName(nullptr, name), &t), D3D_OK);
    if (t) t->Release();
    return t;
  };
  TEffectParams p;
  p.EffectIndex = glass;
  // Binds a texture beforehand, so that the null found after the upload proves the parameter was
  // cleared and had not simply been empty from the start.
  g->SetTexture(g->GetParameterByName(nullptr, "cubeMap"), e.DefaultTexture);
  EXPECT_TRUE(e.SetEffectParams(&p));
  EXPECT_EQ(bound(g, "cubeMap"), nullptr);  // a cube index of -1 binds none
  p.CubeTex = 3;  // no such cube map
  // An index of -1 means no cube map and succeeds, whereas 3 names one that does not exist and
  // turns the result false.
  EXPECT_FALSE(e.SetEffectParams(&p));

  WriteFile("Textures/fire.bmp", BmpBytes(4, 4, vcl::clRed));
  const int32_t fire = e.LoadTexture("fire.bmp", false, 0);
  ASSERT_GE(fire, 0);
  p.EffectIndex = wave;
  p.Tex0 = fire;
  EXPECT_TRUE(e.SetEffectParams(&p));
  EXPECT_EQ(bound(w, "Tex0"), e.Textures[std::size_t(fire)]->Texture);
  p.Tex0 = fire + 5;  // not a loaded texture: nothing bound, the upload reports it
  EXPECT_FALSE(e.SetEffectParams(&p));
  // The texture bound by the previous upload is cleared and not left in place, so a wrong index
  // cannot go on showing an old picture.
  EXPECT_EQ(bound(w, "Tex0"), nullptr);
}

TEST_F(EngineEffectsTest, MissingParameterTurnsTheResultFalse) {
  Text("Shader/waves.fx", R"(
shared { uniform mat4 gWVP; }
vertex VS { void main() { gl_Position = gWVP * vec4(inPosition, 1.0); } }
fragment FS { void main() { gl_FragColor = vec4(1.0); } }
technique Waves { pass { VertexShader = VS; FragmentShader = FS; } }
)");
  TEngine& e = StartWith(2, 0, 2, 0);
  // Loading succeeds although the file lacks a parameter the kind expects; the gap shows only when
  // values are uploaded.
  const int32_t index = e.LoadEffect(0);
  ASSERT_GE(index, 0);
  const TArrEffectParam& list = e.EffectFiles[std::size_t(index)]->GetParams();
  // The list follows what the kind expects, not what the file declares: two entries for one
  // declared parameter. The absent one keeps its code with a null handle, and that alone is enough
  // to make SetEffectParams return false.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Code, 23);
  EXPECT_EQ(list[1].Handle, nullptr);
  TEffectParams p;
  p.EffectIndex = index;
  EXPECT_FALSE(e.SetEffectParams(&p));
}

TEST_F(EngineEffectsTest, StateManagerLivesWithTheEngine) {
  TEngine& e = Start();
  // No effect has been loaded at this point, so the manager comes with the started engine and not
  // with the first effect.
  EXPECT_NE(e.EffectStateManager, nullptr);
}

}  // namespace
}  // namespace korvane::engine::testing
