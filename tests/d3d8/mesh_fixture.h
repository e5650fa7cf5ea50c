// Small text .x models written by the mesh and model tests into a private program folder's
// Data/, and an older-build engine to load them with.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "d3d8/mesh.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

struct TestMaterial {
  TestMaterial(float a, std::string t = {}) : alpha(a), texture(std::move(t)) {}
  float alpha;
  std::string texture;  // none when empty
};

// One triangle per material, side by side along x (triangle i at x = 2i), facing -z, u along +x;
// face i uses material i. Without materials the file has no material list.
[[maybe_unused]] std::string TriangleModel(const std::vector<TestMaterial>& materials,
                                           int triangles = 0) {
  const int n = materials.empty() ? (triangles ? triangles : 1) : int(materials.size());
  std::string s = "xof 0303txt 0032\nMesh Test {\n" + std::to_string(3 * n) + ";\n";
  char line[160];
  for (int i = 0; i < n; ++i) {
    const float x = 2.0f * float(i);
    std::snprintf(line, sizeof line, "%g;0;0;,\n%g;1;0;,\n%g;0;0;%s\n", x, x, x + 1,
                  i + 1 == n ? ";" : ",");
    s += line;
  }
  s += std::to_string(n) + ";\n";
  for (int i = 0; i < n; ++i)
    s += "3;" + std::to_string(3 * i) + "," + std::to_string(3 * i + 1) + "," +
         std::to_string(3 * i + 2) + ";" + (i + 1 == n ? ";\n" : ",\n");
  s += "MeshNormals { 1; 0;0;-1;; " + std::to_string(n) + ";";
  for (int i = 0; i < n; ++i) s += std::string(" 3;0,0,0;") + (i + 1 == n ? ";" : ",");
  s += " }\nMeshTextureCoords { " + std::to_string(3 * n) + ";";
  for (int i = 0; i < n; ++i) s += std::string(" 0;1;, 0;0;, 1;1;") + (i + 1 == n ? ";" : ",");
  s += " }\n";
  if (!materials.empty()) {
    s += "MeshMaterialList { " + std::to_string(n) + "; " + std::to_string(n) + ";";
    for (int i = 0; i < n; ++i) s += " " + std::to_string(i) + (i + 1 == n ? ";;" : ",");
    for (const TestMaterial& m : materials) {
      std::snprintf(line, sizeof line, "\nMaterial { 0.8;0.6;0.4;%g;; 20.0; 1;1;1;; 0;0;0;;",
                    double(m.alpha));
      s += line;
      if (!m.texture.empty()) s += " TextureFilename { \"" + m.texture + "\"; }";
      s += " }";
    }
    s += "\n}\n";
  }
  return s + "}\n";
}

// A mesh with a position list but no faces.
const char kNoFaces[] = "xof 0303txt 0032\nMesh Empty {\n0;;\n0;;\n}\n";

class MeshFixture : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_ / "Data");
    savedProgramDir_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
  }
  void TearDown() override {
    settings::SetProgramDir(savedProgramDir_);
    OlderEngineTest::TearDown();
  }
  void WriteModel(const std::string& name, const std::string& text) {
    std::ofstream(program_ / "Data" / name, std::ios::binary) << text;
  }
  // A texture entry of one colour under Name (found again by the models' materials).
  int32_t MakeTexture(const std::string& name, vcl::TColor colour) {
    vcl::TBitmap bitmap(4, 4);
    bitmap.Canvas()->Brush()->SetColor(colour);
    bitmap.Canvas()->FillRect(vcl::TRect(0, 0, 4, 4));
    vcl::TBitmap* picture = &bitmap;
    return engine_->CreateTextureFromBitmap(picture, name, 0, 0, 0, 0);
  }
  // The positions of the loaded (system-memory) copy.
  static std::vector<D3DXVECTOR3> Positions(d3dx8::ID3DXMesh* mesh) {
    std::vector<D3DXVECTOR3> out;
    BYTE* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(0, &data))) return out;
    for (DWORD k = 0; k < mesh->GetNumVertices(); ++k) {
      D3DXVECTOR3 p;
      std::memcpy(&p, data + std::size_t(k) * mesh->GetNumBytesPerVertex(), sizeof p);
      out.push_back(p);
    }
    mesh->UnlockVertexBuffer();
    return out;
  }

  std::filesystem::path program_;
  std::string savedProgramDir_;
};

}  // namespace
}  // namespace korvane::d3d8
