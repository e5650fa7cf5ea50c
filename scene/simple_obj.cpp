/*
 * Draws and shadows a unit cube whose size and place come from the object's transform alone. The
 * constructor creates the mesh, and SetColour swaps it for a clone that carries the colour in its
 * vertices. Render moves the object on and draws the mesh through its effects, or through the
 * fixed pipeline when none drew. UpdateShadowVolumes works on a welded mesh of its own, which
 * recolouring leaves alone.
 */
#include "scene/simple_obj.h"

#include <cstring>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/mesh_tools.h"
#include "engine/object_lists.h"
#include "scene/effect_file.h"

namespace korvane::engine {

namespace {
d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

void release(ID3DXMesh*& mesh) {
  if (mesh) mesh->Release();
  mesh = nullptr;
}
}  // namespace

TSimpleObj::TSimpleObj(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                       const D3DVECTOR& ASize, D3DCOLOR AColour)
    : TRenderobject(ATag) {
  Kind = KindBox;
  LocalBox = TBoundingBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  // Must run before the mesh is created, because it releases Mesh; SetColour must run after,
  // because it writes into the vertices. Without a device Mesh stays null and Render draws
  // nothing.
  SetBoxDefaults();
  SetPosition(APosition);
  SetRotation(ARotation);
  SetScale(ASize);
  if (auto* device = engineDevice()) D3DXCreateBox(device, 1, 1, 1, &Mesh, nullptr);
  SetColour(AColour);
}

TSimpleObj::~TSimpleObj() {
  release(Mesh);
  release(ShadowMesh);
}

void TSimpleObj::SetBoxDefaults() {
  Wireframe = false;
  Colour = DefaultColour;
  release(Mesh);
  Material = MaterialRGBA(1, 1, 0, 1);
}

void TSimpleObj::SetColour(D3DCOLOR Value) {
  Colour = Value;
  Material = MaterialFromColor(Value);
  if (!Mesh) return;
  ID3DXMesh* clone = nullptr;
  if (Mesh->CloneMeshFVF(D3DXMESH_MANAGED, ColourFVF, engineDevice(), &clone) < 0 || !clone)
    return;
  void* data = nullptr;
  if (clone->LockVertexBuffer(0, &data) >= 0) {
    const DWORD stride = clone->GetNumBytesPerVertex();
    auto* bytes = static_cast<uint8_t*>(data);
    // The position takes three floats, so the diffuse colour of ColourFVF starts at byte 12 of
    // each vertex.
    for (DWORD v = 0; v < clone->GetNumVertices(); ++v)
      std::memcpy(bytes + std::size_t(v) * stride + 12, &Value, sizeof Value);
    clone->UnlockVertexBuffer();
  }
  release(Mesh);
  Mesh = clone;
}

void TSimpleObj::FitToBox(const D3DVECTOR& Min, const D3DVECTOR& Max) {
  // The cube has side 1 and is centred on its origin, so the extent is the scale and the middle
  // the position: Min (0, 0, 0) and Max (2, 4, 6) give Scale (2, 4, 6) and Position (1, 2, 3).
  Scale = VecSub(Max, Min);
  Position = VecAdd(Min, VecScale(Scale, 0.5f));
  UpdateWorldMatrix();
}

int32_t TSimpleObj::Render() {
  auto* device = engineDevice();
  if (!Visible || !Mesh || !device) return 0;
  Update();
  // Effect path: one run of the technique's passes per entry (outside the mirror pass); the
  // fixed-function path when no entry drew.
  if (!Effects.empty() && !(TheEngine->PassFlags & 32)) {
    int32_t drawn = 0;
    bool effectDrew = false;
    for (const TEffect& entry : Effects) {
      if (!IsValidIndex(TheEngine->EffectFiles, entry.EffectIndex)) continue;
      ID3DXEffect* effect = nullptr;
      TheEngine->EffectFiles[std::size_t(entry.EffectIndex)]->GetEffect(effect);
      if (!effect) continue;
      EffectParams.World = World;
      EffectParams.Material = Material;
      EffectParams.Tex0 = Texture;
      EffectParams.Tex1 = EffectParams.Tex2 = -1;
      EffectParams.EffectIndex = entry.EffectIndex;
      TheEngine->SetEffectParams(&EffectParams);
      UINT passes = 0;
      if (effect->SetTechnique(effect->GetTechniqueByName(entry.Technique.c_str())) >= 0 &&
          effect->Begin(&passes, 0) >= 0) {
        for (UINT p = 0; p < passes; ++p) {
          effect->Pass(p);
          Mesh->DrawSubset(0);
        }
        effect->End();
        // Each pass draws the whole mesh, so 24 vertices in 2 passes count as 48.
        drawn += int32_t(Mesh->GetNumVertices() * passes);
        effectDrew = true;
      }
      effect->Release();
    }
    if (effectDrew) return drawn;
  }
  device->SetTransform(D3DTS_WORLD, &World);
  device->SetMaterial(&Material);
  d3d9::IDirect3DTexture9* texture = nullptr;
  if (Texture >= 0 && IsValidIndex(TheEngine->Textures, Texture))
    texture = TheEngine->Textures[std::size_t(Texture)]->Texture;
  device->SetTexture(0, texture);
  const int32_t drawn = int32_t(Mesh->GetNumVertices());
  Mesh->DrawSubset(0);
  return drawn;
}

bool TSimpleObj::UpdateShadowVolumes() {
  if (!CastShadow || !Mesh) return false;
  if (!ShadowMesh) {
    if (Mesh->CloneMeshFVF(D3DXMESH_MANAGED, Mesh->GetFVF(), engineDevice(), &ShadowMesh) < 0 ||
        !ShadowMesh) {
      ShadowMesh = nullptr;
      // Keeps a mesh that cannot be cloned from being tried again at every call.
      CastShadow = false;
      return false;
    }
    // Welding lets neighbouring faces share vertex numbers. No Corners are passed below, so an
    // edge between two faces turned away from the light cancels only when both name it by the same
    // indices.
    OptimizeMesh(ShadowMesh, kOptimizeReorder | kOptimizeWeldAll, 1.0f);
    if (!ShadowMesh) {
      CastShadow = false;
      return false;
    }
  }
  void *vertices = nullptr, *indices = nullptr;
  if (ShadowMesh->LockVertexBuffer(0, &vertices) < 0) return false;
  if (ShadowMesh->LockIndexBuffer(0, &indices) < 0) {
    ShadowMesh->UnlockVertexBuffer();
    return false;
  }
  const bool result =
      BuildShadowVolumes(vertices, static_cast<const uint16_t*>(indices),
                         int32_t(ShadowMesh->GetNumBytesPerVertex()), int32_t(ShadowMesh->GetNumFaces()));
  // The buffers stay locked until the volumes are built, because the build reads through both
  // pointers.
  ShadowMesh->UnlockIndexBuffer();
  ShadowMesh->UnlockVertexBuffer();
  return result;
}

}  // namespace korvane::engine
