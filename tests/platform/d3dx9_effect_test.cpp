// Effects on the null device: the shipped effect files, parameters by name, member and element,
// values, passes driving the device (render states, textures, sampler states, the program and
// its uniforms), state restoring, the state manager, and broken files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/d3d9/device.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace korvane::d3dx9 {
namespace {

using namespace d3d9;

// The effect files of the source tree (tests/<folder>/data is three levels below it).
const std::string kShaders =
    std::filesystem::path(KORVANE_TEST_DATA).parent_path().parent_path().parent_path().string() + "/data/Shader/";

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string and no error, so a caller has to check the size, as the damage test below does.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The effect most tests here load. `tex` is declared before `env`, which fixes their units as 0
// and 1, and only `tex` has sampler states. `Plain` has one pass, `Blend` two, and `One` sets five
// render states; the tests below count on these numbers, so an edit here means checking them.
const char kSmall[] = R"(
shared {
  struct L { vec3 pos; vec4 diffuse; };
  uniform mat4 wvp;
  uniform float time, scale;
  uniform L lights[3];
  uniform bool on;
  uniform sampler2D tex;
  uniform samplerCube env;
}
sampler tex { MinFilter = Linear; AddressU = Clamp; }
vertex V { void main() { gl_Position = wvp * vec4(inPosition, 1.0); } }
fragment F { void main() { gl_FragColor = lights[0].diffuse * time; } }
technique Plain { pass { VertexShader = V; FragmentShader = F; } }
technique Blend {
  pass One { VertexShader = V; FragmentShader = F; AlphaBlendEnable = true; SrcBlend = SrcAlpha;
             DestBlend = InvSrcAlpha; ZWriteEnable = false; CullMode = None; }
  pass Two { VertexShader = V; FragmentShader = F; AlphaTestEnable = true; AlphaRef = 8; AlphaFunc = Greater; }
}
)";

// Holds one effect per test. A test that makes several releases each by hand and sets `effect`
// back to null, since TearDown releases whatever non-null pointer it finds.
class EffectTest : public NullDeviceTest {
 protected:
  // The effect was created on `device`, so it goes before the base class tears down its own part.
  void TearDown() override {
    if (effect) effect->Release();
    NullDeviceTest::TearDown();
  }
  // Compiles `text` into `effect` and returns the raw result, so that failures can be tested too.
  // The length is passed explicitly, without the terminating zero. The old value of `effect` isn't
  // released, so it should be null on entry.
  HRESULT Make(const std::string& text, std::string* messages = nullptr) {
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    // A load without messages may leave this null, and then `*messages` stays as the caller had
    // it. The text is copied out before the buffer is released, because the pointer belongs to the
    // buffer.
    if (errors) {
      if (messages) *messages = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    return hr;
  }
  // Reads the device's own record of its state, which the public interface doesn't offer. The cast
  // is unchecked and relies on the fixture's `device` being a `Device`.
  const DeviceState& State() { return static_cast<Device*>(device)->State(); }
  // The uniform of that GLSL name in the program binding the device holds, or null.
  const ProgramUniform* Uniform(const char* name) {
    // The binding is read from the device again on each call, so a lookup after a parameter change
    // or after End sees the current program and not an earlier one.
    const ProgramBinding& b = State().program;
    for (UINT i = 0; i < b.uniformCount; ++i)
      if (std::strcmp(b.uniforms[i].name, name) == 0) return &b.uniforms[i];
    return nullptr;
  }
  // Null whenever no effect is owned; the failure tests also use that to check that a refused load
  // hands out nothing.
  ID3DXEffect* effect = nullptr;
};

// Checks that the names the shipped files are used by exist. Each file must offer its technique
// plain and with the suffix `Trans`, plus the common lighting parameters and those special to it.
TEST_F(EffectTest, ShippedFilesHaveTheirTechniquesAndParameters) {
  // Dotted names such as `material.ambient` reach a structure's member in one lookup from the top
  // level, with no parent handle. That works for single structures; the array `lights` is reached
  // through its elements further down.
  const char* const lighting[] = {"worldMatrix", "worldViewProjectionMatrix", "worldInverseTransposeMatrix",
                                  "cameraPos", "globalAmbient", "material.ambient", "material.diffuse",
                                  "material.specular", "material.emissive", "material.shininess", "light.dir",
                                  "light.pos", "light.ambient", "light.diffuse", "light.specular",
                                  "light.spotInnerCone", "light.spotOuterCone", "light.radius", "colorMapTexture"};
  struct Case {
    const char* file;
    const char* technique;
    std::vector<const char*> extra;
  } cases[] = {{"lights.fx", "PerPixelPointLighting", {}},
               {"bmap.fx", "NormalMappingPointLighting", {"normalMapTexture"}},
               {"pmap.fx", "ParallaxNormalMappingPointLighting", {"scaleBias", "normalMapTexture", "heightMapTexture"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, (kShaders + c.file).c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors), D3D_OK);
    // A clean load must give no message buffer at all, not an empty one.
    EXPECT_EQ(errors, nullptr);
    EXPECT_NE(effect->GetTechniqueByName(c.technique), nullptr);
    EXPECT_NE(effect->GetTechniqueByName((std::string(c.technique) + "Trans").c_str()), nullptr);
    for (const char* name : lighting) EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
    for (const char* name : c.extra) EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
    // In an array the element handle comes first, and the member is then looked up relative to it.
    D3DXHANDLE lights = effect->GetParameterByName(nullptr, "lights");
    EXPECT_NE(effect->GetParameterByName(effect->GetParameterElement(lights, 0), "diffuse"), nullptr);
    // An undeclared name gives a null handle, which shows that the lookups above can fail and
    // aren't met by some catch-all handle.
    EXPECT_EQ(effect->GetParameterByName(nullptr, "gTime"), nullptr);
    // Released and cleared in each round: the next file overwrites the pointer, and TearDown would
    // otherwise release the last effect a second time.
    effect->Release();
    effect = nullptr;
  }
}

// Follows values from the setters to the uniforms on the device. The first half works on handles
// and type checks alone; the second begins a pass and reads the program binding.
TEST_F(EffectTest, ParametersByMemberAndElementHoldTheirValues) {
  ASSERT_EQ(Make(kSmall), D3D_OK);
  D3DXHANDLE lights = effect->GetParameterByName(nullptr, "lights");
  ASSERT_NE(lights, nullptr);
  // `lights` has three elements, 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ(effect->GetParameterElement(lights, 3), nullptr);
  D3DXHANDLE second = effect->GetParameterElement(lights, 1);
  D3DXHANDLE diffuse = effect->GetParameterByName(second, "diffuse");
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(effect->GetParameterByName(nullptr, "lights.diffuse"), nullptr);  // an array has no members
  EXPECT_EQ(effect->GetParameterByName(second, "nothing"), nullptr);

  // Four floats are 16 bytes, exactly one vec4. The call with 20 bytes must be refused on its size
  // before the data is read, because this array ends after 16.
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  EXPECT_EQ(effect->SetValue(diffuse, colour, 16), D3D_OK);
  EXPECT_EQ(effect->SetValue(diffuse, colour, 20), D3DERR_INVALIDCALL);  // larger than a vec4
  D3DXHANDLE time = effect->GetParameterByName(nullptr, "time");
  EXPECT_EQ(effect->SetFloat(time, 2.5f), D3D_OK);
  float back = 0;
  EXPECT_EQ(effect->GetFloat(time, &back), D3D_OK);
  EXPECT_EQ(back, 2.5f);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  D3DXHANDLE wvp = effect->GetParameterByName(nullptr, "wvp");
  EXPECT_EQ(effect->SetMatrix(wvp, &m), D3D_OK);
  // `time` is a single float: a setter of the wrong type is refused rather than converted, both
  // here for a matrix and below for a texture.
  EXPECT_EQ(effect->SetMatrix(time, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetBool(effect->GetParameterByName(nullptr, "on"), TRUE), D3D_OK);
  EXPECT_EQ(effect->SetTexture(time, nullptr), D3DERR_INVALIDCALL);
  // Handles that are not the effect's are refused, never followed.
  const char bogus[64] = {};
  // A D3DXHANDLE is a plain character pointer, so the compiler accepts this buffer as one. The
  // setter, the element lookup and the technique choice each have to recognise that it isn't
  // theirs.
  EXPECT_EQ(effect->SetFloat(bogus, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->GetParameterElement(bogus, 0), nullptr);
  EXPECT_EQ(effect->SetTechnique(bogus), D3DERR_INVALIDCALL);

  // The device's program binding carries every value under its GLSL name; samplers carry units.
  ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Plain")), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 1u);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  ASSERT_NE(State().program.program, nullptr);
  // An array of structures is flattened into one uniform per member, named as GLSL names it. This
  // is the value set through the handles of element 1 above, so index 2 holds 0.75.
  const ProgramUniform* u = Uniform("lights[1].diffuse");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->type, ProgramUniform::Float);
  EXPECT_EQ(u->components, 4);
  EXPECT_EQ(u->floats[2], 0.75f);
  u = Uniform("wvp");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->type, ProgramUniform::Matrix);
  // Row four, column one is index 3 * 4 + 0 = 12, and the translation was (1, 2, 3), so 1 is
  // expected. A transposed matrix would have it at index 3.
  EXPECT_EQ(u->floats[12], 1.0f);  // Direct3D's layout: the translation in the fourth row
  EXPECT_EQ(Uniform("on")->ints[0], 1);
  // Units follow the order of declaration: `tex` gets 0 and `env` gets 1, though neither has a
  // texture set.
  EXPECT_EQ(Uniform("tex")->ints[0], 0);
  EXPECT_EQ(Uniform("env")->ints[0], 1);
  // A value set inside the pass is what the next draw reads.
  effect->SetFloat(time, 7.0f);
  // Nothing is called between SetFloat and this check, so the new value has to reach the binding
  // without a separate commit step.
  EXPECT_EQ(Uniform("time")->floats[0], 7.0f);
  EXPECT_EQ(effect->EndPass(), D3D_OK);
  EXPECT_EQ(effect->End(), D3D_OK);
  // Begin was given no flags, so End puts back what was there before it: no program.
  EXPECT_EQ(State().program.program, nullptr);
}

// Walks through a whole Begin to End run twice, first with the states saved and restored, then
// without. The calls out of order in between must be refused and leave the run intact.
TEST_F(EffectTest, PassesSetStatesThroughTheDeviceAndEndRestoresThem) {
  ASSERT_EQ(Make(kSmall), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "tex"), texture), D3D_OK);
  ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Blend")), D3D_OK);
  EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);  // before Begin
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 2u);
  // A second Begin and a change of technique are both refused while a run is open; the passes that
  // follow still belong to `Blend`.
  EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Plain")), D3DERR_INVALIDCALL);

  ASSERT_EQ(effect->Pass(0), D3D_OK);  // the per-pass form without EndPass
  // The log shows that the calls reached the null backend, while State() shows what the device
  // holds. Both are checked, since either could be right without the other.
  EXPECT_NE(NullLog().Find("SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}), nullptr);
  EXPECT_NE(NullLog().Find("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}), nullptr);
  EXPECT_NE(NullLog().Find("SetRenderState", {D3DRS_ZWRITEENABLE, FALSE}), nullptr);
  EXPECT_EQ(State().renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  // `tex` has unit 0, so its texture and the states of its `sampler` block land in stage 0 of the
  // device.
  EXPECT_EQ(State().textures[0].texture, texture);
  EXPECT_EQ(State().samplerStates[0][D3DSAMP_MINFILTER], DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(State().samplerStates[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
  // Moves straight on from pass 0: in this form the next Pass call takes the place of an EndPass.
  ASSERT_EQ(effect->Pass(1), D3D_OK);
  EXPECT_EQ(State().renderStates[D3DRS_ALPHAREF], 8u);
  EXPECT_EQ(State().renderStates[D3DRS_ALPHAFUNC], DWORD(D3DCMP_GREATER));
  // `Blend` has passes 0 and 1, so 2 is one past the end.
  EXPECT_EQ(effect->Pass(2), D3DERR_INVALIDCALL);

  ASSERT_EQ(effect->End(), D3D_OK);
  // The test touched no state before Begin, so the restored values are Direct3D's defaults: no
  // blending, depth writes on, counter-clockwise culling, point filter and wrapping.
  // AlphaTestEnable was set by the second pass only and must come back as well.
  EXPECT_EQ(State().renderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
  EXPECT_EQ(State().renderStates[D3DRS_ZWRITEENABLE], DWORD(TRUE));
  EXPECT_EQ(State().renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  EXPECT_EQ(State().renderStates[D3DRS_ALPHATESTENABLE], DWORD(FALSE));
  EXPECT_EQ(State().samplerStates[0][D3DSAMP_MINFILTER], DWORD(D3DTEXF_POINT));
  EXPECT_EQ(State().samplerStates[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(State().textures[0].texture, nullptr);
  EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);

  // BeginPass ... EndPass, and no restoring when asked not to.
  ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);  // one pass at a time
  EXPECT_EQ(effect->EndPass(), D3D_OK);
  // No pass is open any more, so a second EndPass has nothing to end.
  EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
  ASSERT_EQ(effect->End(), D3D_OK);
  // Blending stays on after End, because this run was begun without saving. The first run ended
  // with FALSE here.
  EXPECT_EQ(State().renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
  texture->Release();
}

// A state manager that accepts what it is given, forwards nothing to a device and counts just the
// two kinds of call the test below looks at.
class CountingManager final : public ID3DXEffectStateManager {
 public:
  // The object lives on the test's stack, so counting references would serve no purpose and
  // Release must not delete it. The constant 1 stands for an object still alive.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryInterface(const void*, void**) override { return E_NOTIMPL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
  HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3D_OK; }
  HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3D_OK; }
  HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override {
    ++renderStates;
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override {
    ++textures;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT SetNPatchMode(float) override { return D3D_OK; }
  HRESULT SetFVF(DWORD) override { return D3D_OK; }
  HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
  int renderStates = 0, textures = 0;
};

// With a manager set, the states of a pass go to it and not to the device; the program binding is
// the exception.
TEST_F(EffectTest, AStateManagerTakesThePassStatesInsteadOfTheDevice) {
  ASSERT_EQ(Make(kSmall), D3D_OK);
  CountingManager manager;
  ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
  ID3DXEffectStateManager* got = nullptr;
  EXPECT_EQ(effect->GetStateManager(&got), D3D_OK);
  EXPECT_EQ(got, &manager);
  effect->SetTechnique(effect->GetTechniqueByName("Blend"));
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->Pass(0), D3D_OK);
  // One call for each state written in pass `One`: AlphaBlendEnable, SrcBlend, DestBlend,
  // ZWriteEnable and CullMode. The two shader entries aren't render states.
  EXPECT_EQ(manager.renderStates, 5);
  // One call per sampler uniform, `tex` and `env`, even though the test gave neither a texture.
  EXPECT_EQ(manager.textures, 2);
  // Counted before End, so it covers what Begin and Pass did themselves.
  EXPECT_EQ(NullLog().Count("SetRenderState"), 0u);
  EXPECT_NE(State().program.program, nullptr);  // the program still goes to the device
  effect->End();
  // The manager dies with this function, but the effect lives until TearDown. Detaching it here
  // keeps the effect from holding a pointer to a dead object.
  effect->SetStateManager(nullptr);
}

TEST_F(EffectTest, FilesAreFoundWithoutRegardToCaseAndMissingOnesFail) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  auto folder = std::filesystem::temp_directory_path() / ("korvane_fx_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary, destroyed at the end of this statement, so the file is written out
  // and closed before the load below opens it.
  std::ofstream(folder / "Lights.FX") << kSmall;
  ID3DXBuffer* errors = nullptr;
  // The name on disk is `Lights.FX`. On a file system that tells case apart, a plain open of
  // `lights.fx` would fail, so the loader has to search the folder.
  EXPECT_EQ(D3DXCreateEffectFromFileA(device, (folder / "lights.fx").c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors), D3D_OK);
  ASSERT_NE(effect, nullptr);
  effect->Release();
  effect = nullptr;
  // A missing file gives E_FAIL, unlike a file that is found but can't be parsed, which gives
  // D3DXERR_INVALIDDATA. A message buffer comes with it all the same.
  EXPECT_EQ(D3DXCreateEffectFromFileA(device, (folder / "none.fx").c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors), E_FAIL);
  EXPECT_EQ(effect, nullptr);
  ASSERT_NE(errors, nullptr);
  errors->Release();
  D3DXMACRO macro{"A", "1"};
  // The same text loads elsewhere without a macro, so the refusal is due to the macro alone.
  // `sizeof kSmall - 1` leaves out the terminating zero.
  EXPECT_EQ(D3DXCreateEffect(device, kSmall, sizeof kSmall - 1, &macro, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
  std::filesystem::remove_all(folder);
}

TEST_F(EffectTest, BrokenFilesGiveTheirMessageWithTheLine) {
  const std::string vf = "vertex V { void main() {} }\nfragment F { void main() {} }\n";
  // `message` is a part of the expected text, with the line number only where a case is there to
  // test it. The nested arrays ask for 64 * 64 * 64 = 262,144 floats, which tests the total and
  // not a single array size.
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {vf + "technique T { pass { VertexShader = V; FragmentShader = F; }\n", "unterminated technique 'T'"},
      {vf + "technique T { pass { VertexShader = V; FragmentShader = F; FogEnable = true; } }", "(3): unknown render state 'FogEnable'"},
      {vf + "technique T {\n pass { VertexShader = V; } }", "(4): a pass needs a VertexShader and a FragmentShader"},
      {vf + "technique T { pass { VertexShader = W; FragmentShader = F; } }", "no vertex shader 'W'"},
      {vf + "technique T { pass { VertexShader = V; FragmentShader = F; ZWriteEnable = maybe; } }", "true or false expected"},
      {vf + "technique T { }", "technique 'T' has no pass"},
      {vf, "no technique"},
      {"shared { uniform mat3 m; }\n" + vf, "(1): unknown type 'mat3'"},
      {"shared { uniform float a; uniform vec2 a; }", "'a' declared twice"},
      {"shared { uniform float a[100]; }", "array size out of range"},
      {"shared { struct S { float f[64]; }; struct T { S s[64]; }; uniform T t[64]; }", "too many parameters"},
      {"shared { struct S { }; }", "structure 'S' has no members"},
      {"shared { uniform sampler2D a, b, c, d, e; }", "more than 4 samplers"},
      {"shared { attribute vec3 p; }", "vertex inputs are the device's own"},
      {"shared { uniform float a; }\nsampler a { MinFilter = Linear; }", "(2): 'a' is not a sampler uniform"},
      {"shared { uniform sampler2D a; }\nsampler a { MinFilter = Cubic; }", "unknown value 'Cubic'"},
      {"vertex V { void main() { }", "unterminated block"},
      {"/* open", "unterminated comment"},
      {"pass", "'shared', 'vertex', 'fragment', 'sampler' or 'technique' expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string messages;
    // Each kind of mistake gives the same error code; only the message tells them apart. `effect`
    // must stay null, or the next round would overwrite a live one.
    EXPECT_EQ(Make(c.text, &messages), D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

// Feeds 300 damaged copies of a real effect file to the parser. Each must either load and run or
// be refused with a message.
TEST_F(EffectTest, CutAndFlippedCopiesOfLightsFxNeverCrash) {
  const std::string text = ReadText(kShaders + "lights.fx");
  // Guards the loop below: with an empty text, `random() % copy.size()` would divide by zero.
  ASSERT_GT(text.size(), 1000u);
  // The fixed seed gives the same copies on each run, so a failure can be repeated.
  std::mt19937 random(23);
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string copy = text;
    // Odd rounds cut the text to a length from 0 to one less than the whole. Even rounds overwrite
    // one to four bytes with random values, which may by chance equal the old ones.
    if (round % 2) copy.resize(random() % copy.size());
    else
      for (int flips = 1 + int(random() % 4); flips > 0; --flips) copy[random() % copy.size()] = char(random() % 256);
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device, copy.data(), UINT(copy.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    // Damage can leave a file that still loads. It is then driven through its passes, so that
    // wrong data the parser let through shows up there. No technique is set, and Begin must work
    // even so.
    if (hr == D3D_OK) {
      ++loaded;
      UINT passes = 0;
      EXPECT_EQ(effect->Begin(&passes, 0), D3D_OK);
      for (UINT p = 0; p < passes; ++p) effect->Pass(p);
      effect->End();
      effect->Release();
      effect = nullptr;
    } else {
      EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
      ASSERT_NE(errors, nullptr);
      errors->Release();
    }
  }
  // At least one copy has to be refused; otherwise the damage never reached anything the parser
  // checks.
  EXPECT_LT(loaded, 300);
}

}  // namespace

}  // namespace korvane::d3dx9
