/*
 * Loads a .x model and keeps it as a tree of frames that is drawn, scaled, searched and released
 * by walking it. TXFile's constructor runs Load, which fills the root according to the mode, then
 * gives the meshes their device copies, and last bakes in the load scale. Later calls on TXFile go
 * to the root frame, whose methods loop along the sibling chain and recurse into the first child,
 * so a walk begun at a frame can also reach the siblings after it. A change of shadow detail is
 * flagged first and carried out at the next Render.
 */
#include "scene/xfile.h"

#include <cstring>
#include <vector>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "platform/settings/paths.h"
#include "scene/skinned_mesh.h"
#include "scene/xmesh.h"

namespace korvane::engine {

namespace {

bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// An object's name through the parser's two-step call, cut to 255 characters.
std::string objectName(IDirectXFileObject* object) {
  // The first call passes no buffer and asks for the size; an unnamed object or a failed call
  // gives an empty name.
  DWORD length = 0;
  if (FAILED(object->GetName(nullptr, &length)) || length == 0) return {};
  std::vector<char> buffer(length + 1, 0);
  if (FAILED(object->GetName(buffer.data(), &length))) return {};
  std::string name(buffer.data());
  return name.substr(0, 255);
}

}  // namespace

// ---- TD3DFrame

TD3DFrame::TD3DFrame() { D3DXMatrixIdentity(&Matrix); }

TD3DFrame::~TD3DFrame() {
  ReleaseResources();
  FreeChildren();
}

// Siblings are looped over and children recursed into, so the call depth follows the depth of the
// tree, not the number of frames. The meshes' results are dropped, so one failure does not stop
// the rest.
HRESULT TD3DFrame::RestoreResources() {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->SkinnedMesh) f->SkinnedMesh->RestoreResources();
    if (f->Mesh) f->Mesh->RestoreResources();
    if (f->FirstChild) f->FirstChild->RestoreResources();
  }
  return D3D_OK;
}

HRESULT TD3DFrame::ReleaseResources() {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->SkinnedMesh) f->SkinnedMesh->ReleaseResources();
    if (f->Mesh) f->Mesh->ReleaseResources();
    if (f->FirstChild) f->FirstChild->ReleaseResources();
  }
  return D3D_OK;
}

// Also deletes this frame's own meshes and the siblings after it. Pointers are cleared as their
// objects go, so a later call, such as the destructor's after an explicit one, finds nothing to
// free.
void TD3DFrame::FreeChildren() {
  delete Mesh;
  Mesh = nullptr;
  delete SkinnedMesh;
  SkinnedMesh = nullptr;
  delete FirstChild;
  FirstChild = nullptr;
  // The sibling chain is freed one by one, so a long chain needs no deep recursion.
  TD3DFrame* next = NextSibling;
  NextSibling = nullptr;
  while (next) {
    TD3DFrame* after = next->NextSibling;
    // Without this cut the destructor of next would delete the rest of the chain itself, and after
    // would point to freed memory.
    next->NextSibling = nullptr;
    delete next;
    next = after;
  }
}

int32_t TD3DFrame::Render(bool Transparent, int32_t Texture, int32_t EnvTexture,
                          int32_t Texture2, int32_t ExtraTexture, const D3DMATERIAL9* Material,
                          TEffectParams* Params) {
  int32_t drawn = 0;
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    // A skinned draw adds nothing to the count, drawn or failed.
    if (f->SkinnedMesh && TheEngine && TheEngine->Device) f->SkinnedMesh->Render(TheEngine->Device);
    if (f->Mesh)
      drawn += f->Mesh->Render(Transparent, Texture, EnvTexture, Texture2, ExtraTexture,
                               Material, Params);
    if (f->FirstChild)
      drawn += f->FirstChild->Render(Transparent, Texture, EnvTexture, Texture2, ExtraTexture,
                                     Material, Params);
  }
  return drawn;
}

void TD3DFrame::ScaleVertices(const D3DVECTOR& S) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->Mesh) f->Mesh->ScaleVertices(S);
    if (f->FirstChild) f->FirstChild->ScaleVertices(S);
  }
}

void TD3DFrame::CreateShadowMeshes(float Ratio) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->Mesh) f->Mesh->CreateShadowMesh(Ratio);
    if (f->FirstChild) f->FirstChild->CreateShadowMeshes(Ratio);
  }
}

// Stops at the first mesh that refuses, for instance one without a device copy; frames visited
// before it keep the new setting.
bool TD3DFrame::SetNormalMapping(bool On) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->Mesh && !f->Mesh->SetNormalMapping(On)) return false;
    if (f->FirstChild && !f->FirstChild->SetNormalMapping(On)) return false;
  }
  return true;
}

void TD3DFrame::ScrollTexture(const std::string& FrameName, float DU, float DV) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->Mesh && (FrameName.empty() || FrameName == f->Name)) {
      f->Mesh->ScrollTexture(DU, DV);
      return;
    }
    if (f->FirstChild) f->FirstChild->ScrollTexture(FrameName, DU, DV);
  }
}

// Searches depth first and the first match wins. LoadFrame prepends children, so of two siblings
// sharing a name the one later in the file is reached first.
TD3DFrame* TD3DFrame::FindFrame(const std::string& AName) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    if (f->Name == AName) return f;
    if (f->FirstChild)
      if (TD3DFrame* found = f->FirstChild->FindFrame(AName)) return found;
  }
  return nullptr;
}

// The frame's child and sibling links are read after the callback returns, so the callback must
// not delete the frame it is given; children it adds there are visited too.
bool TD3DFrame::ForEachFrame(void* Data, TFrameCallback Callback, void* Owner) {
  for (TD3DFrame* f = this; f; f = f->NextSibling) {
    Callback(Owner, f, Data);
    if (f->FirstChild) f->FirstChild->ForEachFrame(Data, Callback, Owner);
  }
  return true;
}

// ---- TXFile

TXFile::TXFile(const std::string& AName, const D3DVECTOR& Scale, uint8_t AMode, uint16_t AOptions,
               float AShadowRatio)
    : TRefObject(AName),
      Root(new TD3DFrame),
      Mode(AMode),
      SingleMesh(AMode == 0),
      Options(AOptions),
      ShadowRatio(AShadowRatio),
      LoadScale(Scale) {
  // The order matters: device copies are cloned from what Load read, and ScaleVertices then
  // rebuilds them from the scaled vertices.
  Loaded = SUCCEEDED(Load());
  RestoreDeviceObjects();
  if (Loaded && (Scale.x != 1 || Scale.y != 1 || Scale.z != 1)) Root->ScaleVertices(Scale);
}

TXFile::~TXFile() {
  InvalidateDeviceObjects();
  delete Root;
  Root = nullptr;
}

HRESULT TXFile::RestoreDeviceObjects() {
  if (Root) Root->RestoreResources();
  return D3D_OK;
}

HRESULT TXFile::InvalidateDeviceObjects() {
  if (Root) Root->ReleaseResources();
  return D3D_OK;
}

HRESULT TXFile::Load() {
  Root->Name = "root";
  switch (Mode) {
    case 0:
      Root->Mesh = new TD3DMesh;
      return Root->Mesh->LoadFromFile(Name, Options, ShadowRatio);
    case 1:
      return LoadHierarchy();
    case 2:
      if (!TheEngine || !TheEngine->Device) return E_FAIL;
      Root->SkinnedMesh = new TD3DSkinnedMesh(TheEngine->Device, 0, Name);
      Root->SkinnedMesh->TimeStep = 0.01f;
      Root->SkinnedMesh->AnimationSet = 1;
      return Root->SkinnedMesh->Loaded ? Root->SkinnedMesh->Load() : E_FAIL;
    default:
      return E_FAIL;
  }
}

// A file found nowhere, or one the parser refuses, is reported as not loaded (like a single
// mesh); a file that reads gives its frames even when one of its meshes fails.
HRESULT TXFile::LoadHierarchy() {
  IDirectXFile* file = nullptr;
  if (FAILED(DirectXFileCreate(&file))) return E_FAIL;
  HRESULT hr = file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  IDirectXFileEnumObject* enumerator = nullptr;
  std::vector<uint8_t> packed;
  DXFILELOADMEMORY memory;
  const std::string path = settings::FindFileNoCase(settings::ProgramDir(), "Data/" + Name);
  if (SUCCEEDED(hr)) {
    if (!path.empty()) {
      hr = file->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &enumerator);
    } else if (ReadPackedFile(Name, packed)) {
      // The parser gets a pointer into packed, which is declared at function level and so outlives
      // the enumerator released below.
      memory.lpMemory = packed.data();
      memory.dSize = DWORD(packed.size());
      hr = file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY | DXFILELOAD_FROMRESOURCE,
                                  &enumerator);
    } else {
      hr = E_FAIL;
    }
  }
  // Top-level objects are hung on the root: a mesh outside any frame becomes the root's own, and a
  // top-level matrix sets the root's Matrix.
  if (SUCCEEDED(hr) && enumerator) {
    IDirectXFileData* object = nullptr;
    HRESULT step = D3D_OK;
    while (SUCCEEDED(step) && SUCCEEDED(enumerator->GetNextDataObject(&object)) && object) {
      step = LoadFrame(object, Root);
      release(object);
    }
  }
  release(enumerator);
  release(file);
  return SUCCEEDED(hr) ? D3D_OK : hr;
}

// Handles one object by its type. A mesh or matrix belongs to Parent, while a frame becomes a new
// child whose own objects are read by recursion. Other types return D3D_OK, so the caller's loop
// goes on past them.
HRESULT TXFile::LoadFrame(IDirectXFileData* Object, TD3DFrame* Parent) {
  const GUID* type = nullptr;
  if (FAILED(Object->GetType(&type)) || !type) return D3D_OK;
  if (sameGuid(*type, TID_D3DRMMesh)) return LoadFrameMesh(Object, Parent);
  if (sameGuid(*type, TID_D3DRMFrameTransformMatrix)) {
    DWORD size = 0;
    void* data = nullptr;
    // Data shorter than the 64 bytes of a D3DMATRIX is ignored and Matrix stays as it was, the
    // identity unless an earlier object set it.
    if (SUCCEEDED(Object->GetData(nullptr, &size, &data)) && data && size >= sizeof(D3DMATRIX))
      std::memcpy(&Parent->Matrix, data, sizeof(D3DMATRIX));
    return D3D_OK;
  }
  if (!sameGuid(*type, TID_D3DRMFrame)) return D3D_OK;
  auto* frame = new TD3DFrame;
  frame->Name = objectName(Object);
  // Inserting at the head needs no search for the end of the list: frames A, B, C become the chain
  // C, B, A.
  frame->NextSibling = Parent->FirstChild;
  Parent->FirstChild = frame;
  for (;;) {
    IDirectXFileObject* child = nullptr;
    if (FAILED(Object->GetNextObject(&child)) || !child) return D3D_OK;
    IDirectXFileData* data = nullptr;
    HRESULT hr = D3D_OK;
    // A child may also be a reference or a binary object; those do not answer this query and are
    // passed over.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data))) &&
        data) {
      hr = LoadFrame(data, frame);
      data->Release();
    }
    child->Release();
    if (FAILED(hr)) return hr;
  }
}

HRESULT TXFile::LoadFrameMesh(IDirectXFileData* Object, TD3DFrame* Frame) {
  if (Frame->Mesh) return D3D_OK;  // one mesh a frame: later ones are skipped
  // The mesh is attached before it loads and the result is dropped, so after a failure the frame
  // keeps an empty mesh that draws nothing, and later meshes of that frame are still skipped.
  Frame->Mesh = new TD3DMesh;
  Frame->Mesh->Name = objectName(Object);
  Frame->Mesh->LoadFromXof(Object, Options, ShadowRatio);
  return D3D_OK;
}

TD3DMesh* TXFile::GetMesh() const { return Root ? Root->Mesh : nullptr; }

int32_t TXFile::Render(bool Transparent, int32_t Texture, int32_t EnvTexture, int32_t Texture2,
                       int32_t ExtraTexture, const D3DMATERIAL9* Material,
                       TEffectParams* Params) {
  if (!Root) return 0;
  // Rebuilding here and not in SetShadowDetail lets several changes between two draws cost a
  // single rebuild.
  if (ShadowRebuild) {
    Root->CreateShadowMeshes(ShadowRatio);
    ShadowRebuild = false;
  }
  return Root->Render(Transparent, Texture, EnvTexture, Texture2, ExtraTexture, Material, Params);
}

void TXFile::SetMeshScale(const D3DVECTOR& S) {
  if (!Root || S.x == 0 || S.y == 0 || S.z == 0) return;  // a zero scale cannot be undone
  // The vertices already carry MeshScale, so just the ratio is applied: going from 2 to 3
  // multiplies by 1.5, which gives 3 and not 6.
  const D3DVECTOR ratio{S.x / MeshScale.x, S.y / MeshScale.y, S.z / MeshScale.z};
  Root->ScaleVertices(ratio);
  MeshScale = S;
}

void TXFile::SetShadowDetail(float Ratio) {
  if (Ratio > 0 && Ratio != ShadowRatio && Root) {
    ShadowRatio = Ratio;
    ShadowRebuild = true;
  }
}

void TXFile::ScrollTexture(const std::string& FrameName, float DU, float DV) {
  if (Root) Root->ScrollTexture(FrameName, DU, DV);
}

bool TXFile::SetNormalMapping(bool On) { return Root ? Root->SetNormalMapping(On) : true; }

TD3DFrame* TXFile::FindFrame(const std::string& FrameName) const {
  return Root ? Root->FindFrame(FrameName) : nullptr;
}

bool TXFile::ForEachFrame(void* Data, TFrameCallback Callback, void* Owner) {
  return Root ? Root->ForEachFrame(Data, Callback, Owner) : true;
}

bool TXFile::SaveAs(const std::string& FileName) {
  if (Mode != 0 || !GetMesh()) return false;
  return SUCCEEDED(GetMesh()->SaveToFile(FileName));
}

bool TXFile::Save() {
  std::string name = Name;
  // Both kinds of slash count, so "models/tree.x" and "models\tree.x" both become "tree.x".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return SaveAs(name);
}

}  // namespace korvane::engine
