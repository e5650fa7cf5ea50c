// The shipped effect files on the GL device: a quad lit per pixel by a point light near its
// top-left corner with lights.fx, bmap.fx and pmap.fx; vertices without normals are lit by the
// face's own, those with normals by theirs; a normal map with relief changes the lighting;
// parallax moves the colour map's texels. Pictures are saved for a look.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_backend.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9math.h"
#include "tests/support_gl/gl_window.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

constexpr int kEffectSize = 64;

const std::string kShaders =
    std::filesystem::path(KORVANE_TEST_DATA).parent_path().parent_path().parent_path().string() + "/data/Shader/";

struct Vertex {
  float x, y, z, nx, ny, nz, u, v, tx, ty, tz;
};
const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END()};
// The same vertices read without their normals.
const D3DVERTEXELEMENT9 kElementsWithoutNormals[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};

struct FileCase {
  const char* file;
  const char* technique;
};
constexpr FileCase kFiles[] = {{"lights.fx", "PerPixelPointLighting"},
                               {"bmap.fx", "NormalMappingPointLighting"},
                               {"pmap.fx", "ParallaxNormalMappingPointLighting"}};

int Brightness(DWORD c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

class EffectGl : public ::testing::Test {
 protected:
  GlWindow window{kEffectSize, kEffectSize};
  IDirect3DDevice9* dev = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  std::vector<IDirect3DTexture9*> textures;

  void SetUp() override {
    gl::SetErrorChecks(true);
    gl::ResetErrors();
    dev = window.OpenDevice();
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : textures) t->Release();
    if (declaration) declaration->Release();
    window.Close();
    EXPECT_EQ(gl::ErrorCount(), 0) << gl::FirstError();
  }

  // A texture of w x h texels given by a function of the texel.
  template <class F>
  IDirect3DTexture9* Texture(UINT w, UINT h, F texel) {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch))[x] = texel(x, y);
    tex->UnlockRect(0);
    textures.push_back(tex);
    return tex;
  }

  ID3DXEffect* Load(const char* file) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(dev, (kShaders + file).c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    return effect;
  }

  void Set(ID3DXEffect* e, const char* name, std::initializer_list<float> values) {
    std::vector<float> v(values);
    EXPECT_EQ(e->SetValue(e->GetParameterByName(nullptr, name), v.data(), UINT(v.size() * 4)), D3D_OK) << name;
  }

  // A white colour map, flat normal map and level height map for whichever the effect reads.
  void FlatMaps(ID3DXEffect* e) {
    e->SetTexture(e->GetParameterByName(nullptr, "colorMapTexture"), Texture(2, 2, [](UINT, UINT) { return 0xFFFFFFFFu; }));
    if (D3DXHANDLE h = e->GetParameterByName(nullptr, "normalMapTexture"))
      e->SetTexture(h, Texture(2, 2, [](UINT, UINT) { return 0xFF8080FFu; }));
    if (D3DXHANDLE h = e->GetParameterByName(nullptr, "heightMapTexture"))
      e->SetTexture(h, Texture(2, 2, [](UINT, UINT) { return 0xFF000000u; }));
    if (e->GetParameterByName(nullptr, "scaleBias")) Set(e, "scaleBias", {0.04f, -0.02f});
  }

  // The quad (-1, -1)..(1, 1) facing a camera at (0, 0, -3), lit by a white point light near its
  // top-left corner, drawn with the effect's technique; the pixels, rows top-down. The vertices'
  // normal is `normal`, read through `decl` (default: the declaration with normals).
  std::vector<DWORD> Draw(ID3DXEffect* e, const char* technique, float eyeX = 0.0f,
                          IDirect3DVertexDeclaration9* decl = nullptr, D3DXVECTOR3 normal = {0, 0, -1}) {
    D3DXMATRIX world, view, projection, wvp;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 eye(eyeX, 0, -3), at(eyeX, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 0.1f, 100.0f);
    D3DXMatrixMultiply(&wvp, &world, &view);
    D3DXMatrixMultiply(&wvp, &wvp, &projection);
    EXPECT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "worldMatrix"), &world), D3D_OK);
    EXPECT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "worldInverseTransposeMatrix"), &world), D3D_OK);
    EXPECT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "worldViewProjectionMatrix"), &wvp), D3D_OK);
    Set(e, "cameraPos", {eye.x, eye.y, eye.z});
    Set(e, "globalAmbient", {0.05f, 0.05f, 0.05f, 1});
    Set(e, "material.ambient", {1, 1, 1, 1});
    Set(e, "material.diffuse", {1, 1, 1, 1});
    Set(e, "material.specular", {0, 0, 0, 1});
    Set(e, "material.emissive", {0, 0, 0, 1});
    Set(e, "material.shininess", {8});
    Set(e, "light.pos", {-0.8f, 0.8f, -0.4f});
    Set(e, "light.diffuse", {1, 1, 1, 1});
    Set(e, "light.ambient", {0, 0, 0, 1});
    Set(e, "light.radius", {3});
    const float nx = normal.x, ny = normal.y, nz = normal.z;
    const Vertex quad[4] = {{-1, 1, 0, nx, ny, nz, 0, 0, 1, 0, 0},
                            {1, 1, 0, nx, ny, nz, 1, 0, 1, 0, 0},
                            {-1, -1, 0, nx, ny, nz, 0, 1, 1, 0, 0},
                            {1, -1, 0, nx, ny, nz, 1, 1, 1, 0, 0}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    dev->SetVertexDeclaration(decl ? decl : declaration);
    EXPECT_EQ(e->SetTechnique(e->GetTechniqueByName(technique)), D3D_OK);
    UINT passes = 0;
    EXPECT_EQ(e->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
      EXPECT_EQ(e->BeginPass(p), D3D_OK);
      EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
      e->EndPass();
    }
    e->End();
    dev->EndScene();
    return window.ReadBackBuffer(dev);
  }

  static DWORD At(const std::vector<DWORD>& p, int x, int y) { return p[std::size_t(y * kEffectSize + x)]; }
  void Save(const std::vector<DWORD>& p, const std::string& name) const { window.Save(p, name, 4); }
  // Where the brightest pixel is.
  static void Brightest(const std::vector<DWORD>& p, int& bx, int& by) {
    int best = -1;
    for (int y = 0; y < kEffectSize; ++y)
      for (int x = 0; x < kEffectSize; ++x)
        if (Brightness(At(p, x, y)) > best) {
          best = Brightness(At(p, x, y));
          bx = x;
          by = y;
        }
  }
  static int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += std::abs(Brightness(a[i]) - Brightness(b[i])) > 24;
    return n;
  }
};

TEST_F(EffectGl, EachFileLightsTheQuadPerPixelTowardTheLight) {
  std::vector<DWORD> first;
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.file);
    ID3DXEffect* e = Load(c.file);
    ASSERT_NE(e, nullptr);
    FlatMaps(e);
    auto p = Draw(e, c.technique);
    Save(p, std::string("effect_") + c.file + ".png");
    int bx = -1, by = -1;
    Brightest(p, bx, by);
    EXPECT_LT(bx, kEffectSize / 2);
    EXPECT_LT(by, kEffectSize / 2);
    // Lit by the light near the top-left, dark far from it, black off the quad.
    EXPECT_GT(Brightness(At(p, 14, 14)), Brightness(At(p, 50, 50)) + 100);
    EXPECT_GT(Brightness(At(p, 50, 50)), 0);
    EXPECT_EQ(At(p, 0, 0) & 0xFFFFFF, 0u);
    // Flat maps light the same as plain per-pixel lighting.
    if (first.empty()) first = p;
    else EXPECT_LT(Differing(first, p), 8);
    e->Release();
  }
}

// Vertices without normals are lit by the face's own normal, the same as by normals along it;
// vertices with normals by their normals, not the face's.
TEST_F(EffectGl, VerticesWithAndWithoutNormalsAreEachLitByTheirOwn) {
  IDirect3DVertexDeclaration9* withoutNormals = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(kElementsWithoutNormals, &withoutNormals), D3D_OK);
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.file);
    ID3DXEffect* e = Load(c.file);
    ASSERT_NE(e, nullptr);
    FlatMaps(e);
    auto faceNormal = Draw(e, c.technique, 0.0f, withoutNormals);
    auto alongFace = Draw(e, c.technique);
    // Normals leaning away from the light darken the corner it stands at.
    auto leaning = Draw(e, c.technique, 0.0f, nullptr, {0.6f, -0.6f, -0.5f});
    Save(faceNormal, std::string("effect_no_normals_") + c.file + ".png");
    EXPECT_LT(Differing(faceNormal, alongFace), 8);
    EXPECT_GT(Brightness(At(faceNormal, 14, 14)), 3 * 150);
    EXPECT_GT(Differing(faceNormal, leaning), 200);
    EXPECT_LT(Brightness(At(leaning, 14, 14)), Brightness(At(faceNormal, 14, 14)) - 100);
    // Drawing without normals again after drawing with them takes the face's normal again.
    EXPECT_LT(Differing(faceNormal, Draw(e, c.technique, 0.0f, withoutNormals)), 8);
    e->Release();
  }
  withoutNormals->Release();
}

TEST_F(EffectGl, ReliefInTheNormalMapChangesTheLighting) {
  IDirect3DTexture9* white = Texture(2, 2, [](UINT, UINT) { return 0xFFFFFFFFu; });
  IDirect3DTexture9* flat = Texture(2, 2, [](UINT, UINT) { return 0xFF8080FFu; });
  // Stripes of normals leaning left and right.
  IDirect3DTexture9* ridges = Texture(8, 8, [](UINT x, UINT) { return x % 2 ? 0xFF2080C0u : 0xFFE080C0u; });
  ID3DXEffect* e = Load("bmap.fx");
  ASSERT_NE(e, nullptr);
  D3DXHANDLE normals = e->GetParameterByName(nullptr, "normalMapTexture");
  e->SetTexture(e->GetParameterByName(nullptr, "colorMapTexture"), white);
  e->SetTexture(normals, flat);
  auto plain = Draw(e, "NormalMappingPointLighting");
  e->SetTexture(normals, ridges);
  auto relief = Draw(e, "NormalMappingPointLighting");
  Save(relief, "effect_bmap_ridges.png");
  EXPECT_GT(Differing(plain, relief), 200);
  e->Release();
}

TEST_F(EffectGl, ParallaxShiftsTexelsWithTheView) {
  IDirect3DTexture9* checker = Texture(8, 8, [](UINT x, UINT y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF202020u; });
  IDirect3DTexture9* flat = Texture(2, 2, [](UINT, UINT) { return 0xFF8080FFu; });
  IDirect3DTexture9* high = Texture(2, 2, [](UINT, UINT) { return 0xFFFFFFFFu; });
  ID3DXEffect* e = Load("pmap.fx");
  ASSERT_NE(e, nullptr);
  e->SetTexture(e->GetParameterByName(nullptr, "colorMapTexture"), checker);
  e->SetTexture(e->GetParameterByName(nullptr, "normalMapTexture"), flat);
  e->SetTexture(e->GetParameterByName(nullptr, "heightMapTexture"), high);
  Set(e, "scaleBias", {0.0f, 0.0f});
  auto still = Draw(e, "ParallaxNormalMappingPointLighting");
  Set(e, "scaleBias", {0.1f, 0.0f});
  auto shifted = Draw(e, "ParallaxNormalMappingPointLighting");
  Save(still, "effect_pmap_still.png");
  Save(shifted, "effect_pmap_shifted.png");
  EXPECT_GT(Differing(still, shifted), 200);
  e->Release();
}

TEST_F(EffectGl, ABrokenShaderGivesTheCompilerMessages) {
  const char text[] = "shared { uniform vec4 c; }\n"
                      "vertex V { void main() { gl_Position = vec4(inPosition, 1.0); } }\n"
                      "fragment F { void main() {\n gl_FragColor = undeclaredThing; } }\n"
                      "technique T { pass { VertexShader = V; FragmentShader = F; } }\n";
  ID3DXEffect* e = nullptr;
  ID3DXBuffer* errors = nullptr;
  EXPECT_EQ(D3DXCreateEffect(dev, text, sizeof text - 1, nullptr, nullptr, 0, nullptr, &e, &errors), D3DXERR_INVALIDDATA);
  EXPECT_EQ(e, nullptr);
  ASSERT_NE(errors, nullptr);
  std::string messages = static_cast<const char*>(errors->GetBufferPointer());
  EXPECT_NE(messages.find("undeclaredThing"), std::string::npos) << messages;
  EXPECT_NE(messages.find(":4"), std::string::npos) << messages;  // the file's line
  errors->Release();
}

}  // namespace
