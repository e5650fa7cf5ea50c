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

// A text .x model of the boxes given as (min, max), 12 triangles each, one material.
[[maybe_unused]] std::string BoxesModel(const std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>>& boxes) {
  static constexpr int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                       {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                       {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  const std::size_t n = boxes.size();
  std::string s = "xof 0303txt 0032\nMesh Boxes {\n" + std::to_string(8 * n) + ";\n";
  char line[160];
  for (std::size_t b = 0; b < n; ++b)
    for (int k = 0; k < 8; ++k) {
      const auto& [lo, hi] = boxes[b];
      std::snprintf(line, sizeof line, "%g;%g;%g;%s\n", double(k & 1 ? hi.x : lo.x),
                    double(k & 2 ? hi.y : lo.y), double(k & 4 ? hi.z : lo.z),
                    b + 1 == n && k == 7 ? ";" : ",");
      s += line;
    }
  s += std::to_string(12 * n) + ";\n";
  for (std::size_t b = 0; b < n; ++b)
    for (int f = 0; f < 12; ++f) {
      const int o = int(8 * b);
      std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", o + faces[f][0], o + faces[f][1],
                    o + faces[f][2], b + 1 == n && f == 11 ? ";" : ",");
      s += line;
    }
  s += "MeshMaterialList { 1; " + std::to_string(12 * n) + ";";
  for (std::size_t f = 0; f < 12 * n; ++f) s += f + 1 == 12 * n ? " 0;;" : " 0,";
  s += "\nMaterial { 0.8;0.6;0.4;1.0;; 20.0; 1;1;1;; 0;0;0;; }\n}\n}\n";
  return s;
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
