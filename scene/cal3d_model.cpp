/*
 * Plays Cal3D skeletal models and draws them through Direct3D 9. A scene object finds its shared
 * model by index, advances it by the engine's frame time, sets the world matrix and lets the model
 * draw. The model walks the runtime's selected submeshes and copies the skinned output of each
 * into a short-lived D3DX mesh. Scene objects with the same index share one animated instance, so
 * each of their draws advances the same pose. The model owns both the instance and the core data
 * beneath it.
 */
#include "scene/cal3d_model.h"

#include <cstring>

#include <list>

#include <cal3d/cal3d.h>
#include <cal3d/coretrack.h>

#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::engine {

namespace {

// The vertex of a drawn submesh: position, normal, one (u, v).
struct TCalVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
// Eight 4-byte floats with no padding: the vertices are copied into the mesh as raw bytes, so the
// layout must match kCalFVF exactly.
static_assert(sizeof(TCalVertex) == 32);
constexpr DWORD kCalFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

// Maps a byte range of 0-255 to 0-1, keeping the component order: 51 becomes 0.2 and 255 becomes
// 1.
D3DCOLORVALUE colourOf(const unsigned char (&c)[4]) {
  return D3DCOLORVALUE{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

// One submesh of the selected renderer state as a managed mesh, drawn and dropped. False when
// the submesh has no vertex (the caller stops the frame's drawing there).
bool drawSubmesh(CalRenderer& renderer, IDirect3DDevice9* device, int32_t& drawn) {
  unsigned char ambient[4], diffuse[4], specular[4];
  renderer.getAmbientColor(ambient);
  renderer.getDiffuseColor(diffuse);
  renderer.getSpecularColor(specular);
  D3DMATERIAL9 material{};
  material.Ambient = colourOf(ambient);
  material.Diffuse = colourOf(diffuse);
  material.Specular = colourOf(specular);
  material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
  material.Power = renderer.getShininess();
  device->SetMaterial(&material);

  const int vertexCount = renderer.getVertexCount();
  if (vertexCount <= 0) return false;
  const int faceCount = renderer.getFaceCount();
  std::vector<float> positions(std::size_t(vertexCount) * 3), normals(positions.size());
  std::vector<float> uvs(std::size_t(vertexCount) * 2);
  renderer.getVertices(positions.data());
  renderer.getNormals(normals.data());
  // With no texture map the count is 0, and the loop below then leaves (u, v) at (0, 0).
  const int uvCount = renderer.getMapCount() > 0 ? renderer.getTextureCoordinates(0, uvs.data()) : 0;
  std::vector<CalIndex> faces(std::size_t(faceCount > 0 ? faceCount : 0) * 3);
  if (faceCount > 0) renderer.getFaces(faces.data());

  std::vector<TCalVertex> vertices(static_cast<std::size_t>(vertexCount));
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    TCalVertex& v = vertices[i];
    v = TCalVertex{positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2],
                   normals[i * 3],   normals[i * 3 + 1],   normals[i * 3 + 2],
                   0,                0};
    if (int(i) < uvCount) {
      v.u = uvs[i * 2];
      v.v = uvs[i * 2 + 1];
    }
  }
  // 16-bit indices: a face naming a vertex past the submesh or past 65,535 skips the submesh.
  std::vector<WORD> indices(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // With 24 vertices the highest usable index is 23. Returning true instead of false lets the
    // caller go on to the next submesh.
    if (faces[i] < 0 || int(faces[i]) >= vertexCount || faces[i] > 65535) return true;
    indices[i] = WORD(faces[i]);
  }
  if (faceCount <= 0) return true;

  ID3DXMesh* mesh = nullptr;
  if (FAILED(D3DXCreateMeshFVF(DWORD(faceCount), DWORD(vertexCount), D3DXMESH_MANAGED, kCalFVF,
                               device, &mesh)) ||
      !mesh)
    return true;
  void* data = nullptr;
  if (!FAILED(mesh->LockIndexBuffer(0, &data)) && data) {
    std::memcpy(data, indices.data(), indices.size() * sizeof(WORD));
    mesh->UnlockIndexBuffer();
  }
  // Cleared so that the test below judges this lock and not the pointer left by the index buffer.
  data = nullptr;
  if (!FAILED(mesh->LockVertexBuffer(0, &data)) && data) {
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TCalVertex));
    mesh->UnlockVertexBuffer();
  }
  // No attribute ids are written, so the draw relies on all faces lying in subset 0. A failed draw
  // is not counted.
  if (!FAILED(mesh->DrawSubset(0))) ++drawn;
  mesh->Release();
  return true;
}

}  // namespace

// ---- TCal3DModel

// The Cal3D library frees an animation with its core model but not the tracks it holds (nor
// their keyframes), whether its loader made them or a program built them.
void TCal3DModel::FreeCore(CalCoreModel* Core) {
  if (!Core) return;
  for (int id = 0; id < Core->getCoreAnimationCount(); ++id) {
    CalCoreAnimation* animation = Core->getCoreAnimation(id);
    if (!animation) continue;
    std::list<CalCoreTrack*>& tracks = animation->getListCoreTrack();
    for (CalCoreTrack* track : tracks) {
      track->destroy();
      delete track;
    }
    // The list must not keep pointers to deleted tracks when the core model, and the animation
    // with it, is freed below.
    tracks.clear();
  }
  delete Core;
}


// Attaching comes before the material set, which Cal3D applies to the meshes attached at that
// moment. The cycle starts at full weight with no fade-in.
TCal3DModel::TCal3DModel(const std::string& Name, CalCoreModel* Core)
    : TRefObject(Name), CoreModel(Core) {
  if (!CoreModel) return;
  Model = new CalModel(CoreModel);
  for (int id = 0; id < CoreModel->getCoreMeshCount(); ++id) Model->attachMesh(id);
  Model->setMaterialSet(0);
  if (CoreModel->getCoreAnimationCount() > 0) Model->getMixer()->blendCycle(0, 1.0f, 0.0f);
}

TCal3DModel::~TCal3DModel() {
  // The instance refers to the core model's data, so it goes first.
  delete Model;
  FreeCore(CoreModel);
}

CalCoreModel* TCal3DModel::LoadCore(const std::string& Name, const std::string& Skeleton,
                                    const std::vector<std::string>& Meshes,
                                    const std::vector<std::string>& Animations) {
  auto* core = new CalCoreModel(Name);
  // The skeleton comes first because meshes and animations are loaded against it. After one
  // failure the remaining files are skipped, and the partly filled core is freed here; on success
  // the caller owns the result.
  bool ok = core->loadCoreSkeleton(Skeleton);
  for (const std::string& file : Meshes)
    if (ok && core->loadCoreMesh(file) < 0) ok = false;
  for (const std::string& file : Animations)
    if (ok && core->loadCoreAnimation(file) < 0) ok = false;
  if (ok) return core;
  FreeCore(core);
  return nullptr;
}

void TCal3DModel::Update(float Seconds) {
  if (Model) Model->update(Seconds);
}

int32_t TCal3DModel::Render() {
  if (!Model || !TheEngine || !TheEngine->Device) return 0;
  CalRenderer* renderer = Model->getRenderer();
  if (!renderer || !renderer->beginRendering()) return 0;
  int32_t drawn = 0;
  // Selecting must precede drawSubmesh, whose queries read the renderer's current selection.
  for (int m = 0; m < renderer->getMeshCount(); ++m)
    for (int s = 0; s < renderer->getSubmeshCount(m); ++s)
      if (renderer->selectMeshSubmesh(m, s) && !drawSubmesh(*renderer, TheEngine->Device, drawn))
        return drawn;  // a submesh without vertices ends this frame's drawing
  renderer->endRendering();
  return drawn;
}

// ---- TD3DCal3D

TD3DCal3D::TD3DCal3D(int32_t AModelIndex, uint8_t AGroup, int32_t ATag) : TRenderobject(ATag) {
  Kind = KindCal3DObject;
  Group = AGroup;
  ModelIndex = AModelIndex;
  if (TCal3DModel* model = ModelObject()) model->IncRef();
}

// The reference is given back through ModelIndex, so the index has to name the same entry from
// construction to destruction.
TD3DCal3D::~TD3DCal3D() {
  if (TCal3DModel* model = ModelObject()) model->DecRef();
}

// A non-null result also proves that TheEngine exists, which the callers below rely on.
TCal3DModel* TD3DCal3D::ModelObject() const {
  return TheEngine && IsValidIndex(TheEngine->Cal3DModels, ModelIndex)
             ? TheEngine->Cal3DModels[std::size_t(ModelIndex)]
             : nullptr;
}

void TD3DCal3D::UpdateAnimation() {
  if (TCal3DModel* model = ModelObject()) model->Update(float(TheEngine->FrameTime));
}

int32_t TD3DCal3D::Render() {
  TCal3DModel* model = ModelObject();
  if (!model) return 0;
  UpdateAnimation();
  TheEngine->Device->SetTransform(D3DTS_WORLD, &World);
  model->Render();
  return 0;
}

}  // namespace korvane::engine
