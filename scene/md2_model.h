// The shared data of one animated model in the MD2 format: the key frames of its vertex
// animation turned into one triangle list per frame at load time, and the mesh that draws the
// blend of two frames. Any number of animated instances (scene/md2_object.h) share one model;
// each asks it to build the mesh of its own time and to draw it.
//
// MD2 files are outside input, read by the reader both builds share (engine/md2_format.h): a
// file it refuses leaves the model empty and one line goes to the engine log.
#pragma once

#include "engine/current_build.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/md2_format.h"
#include "engine/resources.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::engine {

// The vertex of the drawn mesh: position, normal, one texture coordinate (FVF 0x112).
struct TModelVertex {
  float X = 0, Y = 0, Z = 0;
  float NX = 0, NY = 0, NZ = 0;
  float U = 0, V = 0;
};
struct TModelTriangle {
  TModelVertex V[3];
};
static_assert(sizeof(TModelVertex) == 32 && sizeof(TModelTriangle) == 96);
using TModelFrame = std::vector<TModelTriangle>;

constexpr DWORD MD2VertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class TQuakeModel : public TRefObject {
 public:
  // Empty, with its state blocks recorded when the engine has a device.
  TQuakeModel();
  ~TQuakeModel() override;
  TQuakeModel(const TQuakeModel&) = delete;
  TQuakeModel& operator=(const TQuakeModel&) = delete;

  // <ProgramDir>/Data/<Name>, else the pack entry Name. True when an "IDP2" file was found and
  // read whole; a broken file leaves the model empty (logged). The name is kept either way
  // once a file or entry was found.
  bool LoadFromFile(const std::string& Name);
  // Reads an MD2 file from memory into the model; the bytes are only read, never kept. False,
  // with the model left empty and the reason in Error, for a file the loader refuses.
  bool ParseMD2(const uint8_t* Data, std::size_t Size, std::string& Error);

  // Builds the mesh for Time and draws it with the fixed pipeline (the caller's texture and
  // world); the triangle count, 0 without a device or triangles.
  int32_t Render(int32_t FrameA, int32_t FrameB, float Time, const D3DMATERIAL9* AMaterial,
                 float Transparency);
  // Builds the mesh for Time and draws subset 0 with the caller's states (one effect pass).
  int32_t RenderPass(int32_t FrameA, int32_t FrameB, float Time);
  // The corner positions at Time: the frame, or the blend, that BuildMesh draws for it.
  void GetTriangles(TTriangleArray& Triangles, float Time) const;
  // A new managed copy of the shadow mesh of the last build; false without one.
  bool CloneCurrentMesh(ID3DXMesh*& M);
  HRESULT InvalidateDeviceObjects();
  HRESULT RestoreDeviceObjects();
  // Frees the frames, commands, triangle lists, meshes and state blocks.
  void Destroy();

  // Fills FrameTriangles[F] from frame F's vertices and the GL commands (F = the frame count
  // only sizes the blend entry).
  void BuildFrameTriangles(int32_t F);
  // The mesh for Time: frame Time when it is whole, else FrameA blended into FrameB (-1: the
  // frames around Time) into the blend entry. Skipped when Time is the last build's.
  void BuildMesh(int32_t FrameA, int32_t FrameB, float Time);
  void CloneMesh();
  void RecordStateBlocks();

  int32_t FrameCount() const { return int32_t(Frames.size()); }
  int32_t TriangleCount() const { return Header.NumTriangles; }
  // A model without frames or triangles draws nothing, is never hit and casts no shadow.
  bool Empty() const { return Frames.empty() || Header.NumTriangles <= 0; }

  TMD2Header Header;
  std::vector<TGLCommand> GLCommands;
  int32_t GLCommandCount = 0;
  std::vector<TMD2Frame> Frames;
  std::vector<uint16_t> Indices;  // Indices[i] = i for the 3 × triangle count vertices
  D3DMATERIAL9 Material;
  ID3DXMesh* Mesh = nullptr;
  ID3DXMesh* ShadowMesh = nullptr;
  bool Interpolate = false;
  std::vector<TModelFrame> FrameTriangles;  // one per frame plus the blend entry
  float ScaleFactor = 1.0f;
  int32_t CurrentFrame = -1;
  float LastTime = -1.0f;
  d3d9::IDirect3DStateBlock9* DrawStates = nullptr;
  d3d9::IDirect3DStateBlock9* SavedStates = nullptr;
  bool WeldShadow = true;
  uint8_t ShadowQuality = 2;
  // Whether ShadowMesh was welded; when not, its vertex i is corner i of Mesh, and ShadowCorners
  // names for each corner the first corner made from the same file vertex (the shadow volumes'
  // edges meet there, see TD3DShadowVolume::Build).
  bool ShadowWelded = false;
  std::vector<uint32_t> ShadowCorners;
  int32_t MeshBuilds = 0;  // vertex-buffer uploads so far (tests, benchmarks)
  // Changes whenever FrameTriangles are built or freed (unique over all models): what an
  // instance keeps of them is current while its stamp equals this.
  uint32_t FramesStamp = 0;

 private:
  // The shadow weld. Corners made from one file vertex stand at the same place in every frame
  // and blend, so the corners are grouped by file vertex once per model (unfilled triangles form
  // one more group) and a build welds only the groups, merging those that coincide.
  void BuildWeldGroups();
  // ShadowMesh welded from Mesh by the groups; false (nothing made) when a corner does not
  // stand where its group does, which leaves the weld to the mesh library.
  bool WeldByGroups(d3d9::IDirect3DDevice9* Device);

  bool MessageShown = false;  // "No GLCommands" once per model
  std::vector<uint32_t> CornerGroup;       // per mesh vertex (corner): its group
  std::vector<uint32_t> GroupFirstCorner;  // per group: its first corner
  std::vector<uint32_t> WeldTable, WeldTarget, WeldKept;  // reused by every weld
  // The weld the last build dropped: the next weld of the same size refills it, so a walking
  // figure's frame makes no mesh.
  ID3DXMesh* SpareShadowMesh = nullptr;
};

}  // namespace korvane::engine
