// The older build's .x model, its frame tree, and the engine's model loader.
#include "d3d8/xfile.h"

#include "d3d8/engine.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

namespace {

// These rows index the list unchecked, so the caller must pass the slot of a live model. freeXFile
// leaves the old pointer in the slot.
void freeXFile(TEngine& e, int32_t i) { delete e.XFiles[std::size_t(i)]; }
std::string xFileName(const TEngine& e, int32_t i) { return e.XFiles[std::size_t(i)]->GetName(); }
void invalidateXFile(TEngine& e, int32_t i) { e.XFiles[std::size_t(i)]->InvalidateDeviceObjects(); }
HRESULT restoreXFile(TEngine& e, int32_t i) { return e.XFiles[std::size_t(i)]->RestoreDeviceObjects(); }

}  // namespace

// ---- Frames

TD3DFrame::TD3DFrame() { d3dx8::D3DXMatrixIdentity(&Matrix); }

// Device objects go first, while the child and sibling links still stand, because the walk needs
// them to reach the whole subtree.
TD3DFrame::~TD3DFrame() {
  InvalidateDeviceObjects();
  Clear();
}

// Deleting the child or sibling runs its destructor, which clears its own subtree in turn. The
// pointers are nulled because ~TXFile calls Clear and then deletes the root, whose destructor
// calls it again; otherwise the same memory would be freed twice.
HRESULT TD3DFrame::Clear() {
  delete Mesh;
  delete Child;
  delete Sibling;
  Mesh = nullptr;
  Child = Sibling = nullptr;
  return 0;
}

HRESULT TD3DFrame::RestoreDeviceObjects() {
  if (Mesh) Mesh->RestoreDeviceObjects();
  if (Child) Child->RestoreDeviceObjects();
  if (Sibling) Sibling->RestoreDeviceObjects();
  return 0;
}

HRESULT TD3DFrame::InvalidateDeviceObjects() {
  if (Mesh) Mesh->ReleaseResources();
  if (Child) Child->InvalidateDeviceObjects();
  if (Sibling) Sibling->InvalidateDeviceObjects();
  return 0;
}

void TD3DFrame::ScaleVertices(const D3DXVECTOR3& Factors) {
  if (Mesh) Mesh->ScaleVertices(Factors);
  if (Child) Child->ScaleVertices(Factors);
  if (Sibling) Sibling->ScaleVertices(Factors);
}

void TD3DFrame::ForEach(TFrameCallback Callback, void* Data) {
  Callback(*this, Data);
  if (Child) Child->ForEach(Callback, Data);
  if (Sibling) Sibling->ForEach(Callback, Data);
}

void TD3DFrame::Render(IDirect3DDevice8* Device, bool Opaque, bool Transparent, int32_t Texture,
                       int32_t Texture2, int32_t BumpTexture, int32_t Texture3,
                       const D3DMATERIAL8* Material) {
  D3DXMATRIX found;
  Device->GetTransform(D3DTS_WORLD, &found);
  // D3DX uses row vectors, so Matrix applies first and the parent's world second. With a move of 1
  // here and 10 in the parent, the mesh and the child land at 11.
  const D3DXMATRIX world = Matrix * found;
  Device->SetTransform(D3DTS_WORLD, &world);
  if (Mesh) Mesh->Render(Opaque, Transparent, Texture, Texture2, BumpTexture, Texture3, Material);
  if (Child)
    Child->Render(Device, Opaque, Transparent, Texture, Texture2, BumpTexture, Texture3, Material);
  // The sibling shares this frame's parent, so it must start from 10 in that example, not from 11.
  Device->SetTransform(D3DTS_WORLD, &found);
  if (Sibling)
    Sibling->Render(Device, Opaque, Transparent, Texture, Texture2, BumpTexture, Texture3,
                    Material);
}

// ---- Models

TXFile::TXFile(TEngine& AEngine, const std::string& AName, const D3DXVECTOR3& LoadScale,
               uint8_t ASingleMesh, uint8_t AGroup)
    : Name(AName.substr(0, 255)),
      Root(new TD3DFrame),
      SingleMesh(ASingleMesh),
      Group(AGroup),
      Engine_(AEngine) {
  const std::size_t dot = Name.find_last_of('.');
  BaseName = dot == std::string::npos ? Name : Name.substr(0, dot);
  Loaded = Load() >= 0 ? 1 : 0;
  RestoreDeviceObjects();
  // Later SetMeshScale calls count from the size after this step, as VertexScale does not record
  // it: a load scale of 3 followed by SetMeshScale(2) gives 6 times the file's size.
  if (Loaded && (LoadScale.x != 1.0f || LoadScale.y != 1.0f || LoadScale.z != 1.0f))
    Root->ScaleVertices(LoadScale);
}

TXFile::~TXFile() {
  InvalidateDeviceObjects();
  Root->Clear();
  delete Root;
}

HRESULT TXFile::Load() {
  Root->Name = "root";
  // Every model is read as one mesh on the root frame, whatever the option says: a frame
  // hierarchy is never asked for in this program.
  delete Root->Mesh;
  // The new mesh stays on the frame even when reading fails, so a non-null RootMesh() does not
  // prove a loaded model; Loaded does.
  Root->Mesh = new TD3DMesh(Engine_);
  return Root->Mesh->LoadFromFile(Name);
}

d3dx8::ID3DXMesh* TXFile::GetMesh() const {
  d3dx8::ID3DXMesh* mesh = RootMesh() ? RootMesh()->DrawMesh : nullptr;
  // The caller must Release a non-null result, as BuildShadowVolumes does on each of its exits.
  if (mesh) mesh->AddRef();
  return mesh;
}

// Going from 2 to 3 scales by 1.5, and asking for 3 again scales by 1. Several objects can thus
// request the same size of a shared model without it growing.
void TXFile::SetMeshScale(const D3DXVECTOR3& Scale) {
  if (Scale.x == 0.0f || Scale.y == 0.0f || Scale.z == 0.0f) return;
  if (Root)
    Root->ScaleVertices(D3DXVECTOR3{Scale.x / VertexScale.x, Scale.y / VertexScale.y,
                                    Scale.z / VertexScale.z});
  VertexScale = Scale;
}

bool TXFile::SetNormalMapping(bool On) {
  return RootMesh() ? RootMesh()->SetNormalMapping(On) : true;
}

void TXFile::SetLightSources(const engine::TLightSourceArray& Sources) {
  if (RootMesh()) RootMesh()->SetLightSources(Sources);
}

HRESULT TXFile::RestoreDeviceObjects() { return Root ? Root->RestoreDeviceObjects() : 0; }
HRESULT TXFile::InvalidateDeviceObjects() { return Root ? Root->InvalidateDeviceObjects() : 0; }

void TXFile::Render(bool Transparent, int32_t Texture, int32_t Texture2, int32_t BumpTexture,
                    int32_t Texture3, const D3DMATERIAL8* Material) {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d || !Root) return;
  D3DXMATRIX found;
  d->GetTransform(D3DTS_WORLD, &found);
  const D3DXMATRIX world = found * Root->Matrix;
  d->SetTransform(D3DTS_WORLD, &world);
  if (Transparent) {
    // Set before the opaque part is drawn, so both parts add their colour to what is already on
    // the target.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  }
  // Draws the root's mesh and child directly, since Root->Render would multiply Root->Matrix in a
  // second time.
  auto part = [&](bool opaque) {
    if (Root->Mesh)
      Root->Mesh->Render(opaque, !opaque, Texture, Texture2, BumpTexture, Texture3, Material);
    if (Root->Child)
      Root->Child->Render(d, opaque, !opaque, Texture, Texture2, BumpTexture, Texture3, Material);
  };
  part(true);
  if (!Transparent) {
    // Alpha blending starts with the second part: a source of 0.8 at alpha 0.25 over 0.4 gives 0.2
    // + 0.3 = 0.5.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  part(false);
  // These are fixed values, not the ones found on entry: a caller that had blending on must set it
  // again.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetTransform(D3DTS_WORLD, &found);
}

void FillXFileOps(THolderOps& XFiles) {
  XFiles.Free = &freeXFile;
  XFiles.Name = &xFileName;
  XFiles.Invalidate = &invalidateXFile;
  XFiles.Restore = &restoreXFile;
}

// ---- The engine's loader

int32_t TEngine::LoadXFile(const std::string& Name, const D3DXVECTOR3& LoadScale, uint8_t Option,
                           uint8_t Group) {
  // A loaded model is shared as it is, with the scale it was first loaded with.
  if (const int32_t found = FindXFile(Name); found >= 0) return found;
  const int32_t slot = TakeFreeSlot(XFiles);
  auto* model = new TXFile(*this, Name, LoadScale, Option, Group);
  XFiles[std::size_t(slot)] = model;
  if (!model->Loaded) {
    vcl::ShowMessage("Can not create xFile!");
    delete model;
    GiveBackSlot(XFiles, slot);
    return -1;
  }
  return slot;
}

}  // namespace korvane::d3d8
