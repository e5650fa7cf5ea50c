// The older build's MD2 model: one animated model read by the reader both builds share
// (engine/md2_format.h), its key frames turned into one triangle list per frame at load, and the
// managed mesh that holds the frame now shown. Any number of instances (d3d8/md2_object.h) share
// one model through the engine's model list (kind 6), whose slot `TMD2File` owns it.
//
// A file the reader refuses leaves the model empty and not loaded, with its name kept and one
// line in the engine log; its instances draw nothing, are never hit and cast no shadow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/md2_format.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8mesh.h"

namespace korvane::d3d8 {

using engine::TGLCommand;
using engine::TMD2Frame;
using engine::TMD2Header;
using engine::TTriangleArray;
using engine::TVertexNormalTex;
using d3dx8::D3DXVECTOR3;
using d3dx8::ID3DXMesh;
using d3dx8::BYTE;

class TEngine;
struct THolderOps;

// Three corners in the order the mesh's vertex buffer takes them.
struct TModelTriangle {
  TVertexNormalTex V[3];
};
static_assert(sizeof(TModelTriangle) == 96);
using TModelFrame = std::vector<TModelTriangle>;

constexpr DWORD MD2MeshFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
constexpr std::size_t MD2IndexListSize = 65001;

class TQuakeModel {
 public:
  // Empty: no name, not loaded, header zeroed, mesh slot -1, mesh frame -1; both state blocks
  // recorded when the engine has a device.
  explicit TQuakeModel(TEngine& AEngine);
  ~TQuakeModel();
  TQuakeModel(const TQuakeModel&) = delete;
  TQuakeModel& operator=(const TQuakeModel&) = delete;

  // The data-pack entry Name, else <ProgramDir>/Data/Name. False when neither exists (the name
  // is not stored), when the ident is not "IDP2" and when the reader refuses the file (one log
  // line); the name is stored whenever a file or entry was found.
  bool LoadFromFile(const std::string& AName);
  // Reads a file from memory into the model; false, with the model empty and the reason in
  // Error, for a file the reader refuses.
  bool ParseMD2(const uint8_t* Data, std::size_t Size, std::string& Error);

  HRESULT InvalidateDeviceObjects();  // 0
  HRESULT RestoreDeviceObjects();     // 0
  // The corner positions at a frame value: the key frame or the blend that BuildFrameMesh draws
  // for it. Without a device the list is left as it was.
  void GetFrameTriangles(float Frame, TTriangleArray& Triangles) const;
  // The system-memory copy of the mesh, made (or refilled in place) when missing or stale.
  void CloneMesh();
  void RecordStateBlocks();
  // Sizes list F to the triangle count and fills a key frame's list from the GL commands.
  void BuildFrameTriangles(int32_t F);
  // Brings the mesh to the frame value; nothing when it moved less than 0.00001.
  void BuildFrameMesh(float Frame);
  // Draws the frame value between the two state blocks with the material (the model's own when
  // null), seen through when Transparency is above 0.
  void Render(const D3DMATERIAL8* AMaterial, float Frame, float Transparency);
  // A managed copy of the current frame's mesh in M: M's own buffers are refilled while its
  // sizes match, else M is released and made anew. False (M left alone) without a mesh.
  bool CloneCurrentMesh(ID3DXMesh*& M);

  int32_t FrameCount() const { return int32_t(Frames.size()); }
  int32_t TriangleCount() const { return Header.NumTriangles; }
  // Nothing to draw, hit or shadow.
  bool Empty() const { return Frames.empty() || Header.NumTriangles <= 0; }

  std::string Name;
  bool Loaded = false;
  TMD2Header Header;
  std::vector<TGLCommand> GLCommands;
  int32_t PrimitiveCount = 0;  // the closing zero-count entry included
  std::vector<TMD2Frame> Frames;
  std::array<uint16_t, MD2IndexListSize> IndexList{};  // entry i holds i
  D3DMATERIAL8 Material{};
  ID3DXMesh* Mesh = nullptr;
  ID3DXMesh* SystemMesh = nullptr;  // the system-memory copy
  bool Interpolation = false;
  std::vector<TModelFrame> FrameTriangles;  // one per key frame, then the scratch list
  int32_t MeshSlot = -1;
  float MeshFrame = -1.0f;
  DWORD DrawStateBlock = 0, SaveStateBlock = 0;
  int32_t MeshFills = 0;  // vertex-buffer fills of the mesh so far (tests, benchmarks)

 private:
  void Clear();  // everything read from a file, and the meshes
  TEngine& Engine_;
  bool SystemMeshStale_ = false;  // the mesh was refilled since the copy was made
};

// One entry of the engine's model list: the name under which the model was asked for, and the
// model it owns.
class TMD2File {
 public:
  TMD2File(TEngine& AEngine, const std::string& AName);
  std::string Name;  // up to 255 characters
  TQuakeModel Model;
};

// The row of the model holder (kind 6).
void FillMD2FileOps(THolderOps& Files);

}  // namespace korvane::d3d8
