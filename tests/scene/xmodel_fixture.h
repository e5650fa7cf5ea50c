// A program folder of the test's own (Data/, Textures/) with an engine on the null device over
// it, and writers of small text .x files: quads with one material each, spheres, frame trees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "scene/xfile.h"
#include "scene/xmesh.h"
#include "scene/xobject.h"

namespace korvane::engine::testing {

using namespace d3d9;

// A scale of one and the origin, for the objects the tests load.
inline const D3DVECTOR kOne{1, 1, 1}, kZero{0, 0, 0};

struct XMaterial {
  XMaterial() = default;
  XMaterial(float R, float G, float B, float A, std::string Texture = "")
      : r(R), g(G), b(B), a(A), texture(std::move(Texture)) {}
  float r = 1, g = 1, b = 1, a = 1;
  std::string texture;  // empty: none
};

inline std::string MaterialText(const XMaterial& m) {
  std::ostringstream o;
  o << "  Material {\n   " << m.r << ";" << m.g << ";" << m.b << ";" << m.a
    << ";;\n   20;\n   1;1;1;;\n   0;0;0;;\n";
  if (!m.texture.empty()) o << "   TextureFilename { \"" << m.texture << "\"; }\n";
  o << "  }\n";
  return o.str();
}

// One Mesh object: quads side by side along x (quad i spans x = 2i .. 2i + 1 at z = Z, facing
// -z), quad i with material i, normals and texture coordinates.
inline std::string QuadsMesh(const std::vector<XMaterial>& materials, const std::string& name = "",
                             float z = 0, std::size_t quads = 0) {
  // An explicit quad count wins; otherwise there is one quad per material and at least one.
  const std::size_t n = quads ? quads : std::max<std::size_t>(materials.size(), 1);
  std::ostringstream o;
  o << "Mesh " << name << " {\n " << n * 4 << ";\n";
  for (std::size_t q = 0; q < n; ++q) {
    const float x = float(2 * q);
    // Seen from -z the corners run clockwise from the lower left, which Direct3D takes as a front
    // face by default.
    const float c[4][2] = {{x, 0}, {x, 1}, {x + 1, 1}, {x + 1, 0}};
    for (int k = 0; k < 4; ++k)
      o << " " << c[k][0] << ";" << c[k][1] << ";" << z << ";" << (q + 1 == n && k == 3 ? ";\n" : ",\n");
  }
  o << " " << n * 2 << ";\n";
  for (std::size_t q = 0; q < n; ++q) {
    const std::size_t b = q * 4;
    o << " 3;" << b << "," << b + 1 << "," << b + 2 << ";,\n";
    o << " 3;" << b << "," << b + 2 << "," << b + 3 << ";" << (q + 1 == n ? ";\n" : ",\n");
  }
  o << " MeshNormals {\n  1;\n  0;0;-1;;\n  " << n * 2 << ";\n";
  for (std::size_t f = 0; f < n * 2; ++f) o << "  3;0,0,0;" << (f + 1 == n * 2 ? ";\n" : ",\n");
  // The texture's v runs down while y runs up: the lower left corner gets (0, 1), the upper right
  // (1, 0).
  o << " }\n MeshTextureCoords {\n  " << n * 4 << ";\n";
  for (std::size_t v = 0; v < n * 4; ++v)
    o << "  " << ((v % 4) >= 2 ? 1 : 0) << ";" << ((v % 4) == 1 || (v % 4) == 2 ? 0 : 1) << ";"
      << (v + 1 == n * 4 ? ";\n" : ",\n");
  o << " }\n";
  if (!materials.empty()) {
    o << " MeshMaterialList {\n  " << materials.size() << ";\n  " << n * 2 << ";\n";
    // Faces 2i and 2i + 1 take material i, and the cap gives quads beyond the list the last
    // material.
    for (std::size_t f = 0; f < n * 2; ++f)
      o << "  " << std::min(f / 2, materials.size() - 1) << (f + 1 == n * 2 ? ";;\n" : ",\n");
    for (const XMaterial& m : materials) o << MaterialText(m);
    o << " }\n";
  }
  o << "}\n";
  return o.str();
}

// A closed UV sphere of radius R around Centre (positions and normals, one material).
inline std::string SphereMesh(int slices, int stacks, float r = 1) {
  std::vector<float> p;
  std::vector<int> f;
  for (int i = 0; i <= stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // The angle th runs from 0 at the top pole to pi at the bottom, so each pole is a whole ring
      // of vertices at one point. 24 slices and 12 stacks give 13 * 24 = 312 vertices.
      const double th = M_PI * i / stacks, ph = 2 * M_PI * j / slices;
      p.insert(p.end(), {float(r * std::sin(th) * std::cos(ph)), float(r * std::cos(th)),
                         float(r * std::sin(th) * std::sin(ph))});
    }
  // The modulo joins the last slice to the first, so no seam vertices are doubled: with 24 slices
  // at(0, 24) is 0.
  auto at = [&](int i, int j) { return i * slices + (j % slices); };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      f.insert(f.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      f.insert(f.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  std::ostringstream o;
  const std::size_t nv = p.size() / 3, nf = f.size() / 3;
  o << "Mesh {\n " << nv << ";\n";
  for (std::size_t v = 0; v < nv; ++v)
    o << " " << p[3 * v] << ";" << p[3 * v + 1] << ";" << p[3 * v + 2] << ";" << (v + 1 == nv ? ";\n" : ",\n");
  o << " " << nf << ";\n";
  for (std::size_t i = 0; i < nf; ++i)
    o << " 3;" << f[3 * i] << "," << f[3 * i + 1] << "," << f[3 * i + 2] << ";" << (i + 1 == nf ? ";\n" : ",\n");
  // Around the origin a position divided by the radius is its unit normal, so r must not be zero.
  // The normals then use the same face indices as the positions.
  o << " MeshNormals {\n  " << nv << ";\n";
  for (std::size_t v = 0; v < nv; ++v)
    o << "  " << p[3 * v] / r << ";" << p[3 * v + 1] / r << ";" << p[3 * v + 2] / r << ";" << (v + 1 == nv ? ";\n" : ",\n");
  o << "  " << nf << ";\n";
  for (std::size_t i = 0; i < nf; ++i)
    o << "  3;" << f[3 * i] << "," << f[3 * i + 1] << "," << f[3 * i + 2] << ";" << (i + 1 == nf ? ";\n" : ",\n");
  o << " }\n MeshMaterialList {\n  1;\n  1;\n  0;;\n" << MaterialText({}) << " }\n}\n";
  return o.str();
}

inline std::string FrameText(const std::string& name, const std::string& body,
                             const float* translation = nullptr) {
  std::ostringstream o;
  o << "Frame " << name << " {\n";
  // The three floats go into the last row of an identity matrix. Without them no matrix is written
  // at all.
  if (translation)
    o << " FrameTransformMatrix {\n  1,0,0,0,0,1,0,0,0,0,1,0," << translation[0] << ","
      << translation[1] << "," << translation[2] << ",1;;\n }\n";
  o << body << "}\n";
  return o.str();
}

inline std::string XFileText(const std::string& body) { return "xof 0303txt 0032\n" + body; }

class XModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("xmodel_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    for (const char* sub : {"Textures", "Data", "home"}) std::filesystem::create_directories(dir_ / sub);
    setenv("KORVANE_HOME", (dir_ / "home").c_str(), 1);
    savedDir_ = settings::ProgramDir();
    settings::SetProgramDir(dir_.string());
    UseBackend(BackendKind::Null);
    ResetNullConfig();
    FailTestsOnDrawViolations();
    // The hook records each message and answers OK. It holds this, so TearDown must remove it
    // before the fixture goes.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      messages_.push_back(r.Text);
      return int(vcl::mrOk);
    });
    // Configure runs after the reset and before the test calls Start, so a derived class changes
    // fresh defaults and the engine starts with its changes.
    Configure(NullConfig());
  }
  void TearDown() override {
    // The scene is ended while the device still exists, and Cleanup comes before the delete. A
    // test that never called Start has a null engine_ and skips both.
    if (inScene_) engine_->Device->EndScene();
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    vcl::SetMessageHook(nullptr);
    ResetNullConfig();
    settings::SetProgramDir(savedDir_);
    std::filesystem::remove_all(dir_);
  }
  virtual void Configure(NullSettings&) {}

  TEngine& Start() {
    engine_ = new TEngine;
    // The global is set before Init so that code reached from Init can use it.
    TheEngine = engine_;
    engine_->Init(nullptr);
    EXPECT_TRUE(engine_->Initialized);
    // Calls logged during Init are dropped, so a test counts only what follows.
    NullLog().Clear();
    return *engine_;
  }
  void BeginScene() {
    ASSERT_EQ(engine_->Device->BeginScene(), D3D_OK);
    // Set only after BeginScene has succeeded, so TearDown does not end a scene that was never
    // opened.
    inScene_ = true;
  }
  void Write(const std::string& relative, const std::string& text) const {
    // Binary mode keeps the bytes as given, which the pack file needs. The target folder must
    // exist already.
    std::ofstream out(dir_ / relative, std::ios::binary);
    out << text;
  }
  // A 4 x 4 BMP in Textures/.
  void WriteTexture(const std::string& name) const {
    // 54 bytes of headers and 4 rows of 12 bytes make 102. A row of 12 is already a multiple of
    // four, so it needs no padding.
    std::vector<uint8_t> b(54 + 4 * 4 * 3, 0x80);
    std::fill(b.begin(), b.begin() + 54, uint8_t(0));
    auto put32 = [&](std::size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    b[26] = 1;
    b[28] = 24;
    put32(34, 48);
    std::ofstream out(dir_ / "Textures" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // The index must come from a successful load: -1 would turn into a huge std::size_t and read
  // outside the list.
  TXFile* Model(int32_t index) const { return engine_->XFiles[std::size_t(index)]; }
  TD3DObject* Object(int32_t index) const { return engine_->Objects[std::size_t(index)]; }

  std::filesystem::path dir_;
  std::string savedDir_;
  TEngine* engine_ = nullptr;
  bool inScene_ = false;
  std::vector<std::string> messages_;
};

// Start index of every indexed draw in the log, in order.
inline std::vector<UINT> DrawStarts() {
  // For a mesh from QuadsMesh a start of 12 means quad 2, at 6 indices per quad.
  std::vector<UINT> starts;
  for (const LoggedCall* c : NullLog().Draws()) starts.push_back(c->draw.start);
  return starts;
}

}  // namespace korvane::engine::testing
