/*
 * Loads an animated frame hierarchy from an X file and draws it with indexed matrix blending. The
 * loader calls CAllocateHierarchy for the frames and mesh containers, and GenerateSkinnedMesh
 * turns a skinned container into a blended mesh at once. When the whole tree exists,
 * SetupBoneMatrixPointers ties the bones to the CombinedMatrix of their frames. Render then
 * advances the animation, multiplies the matrices down the tree and draws the containers, which
 * read the bones through those pointers, so this order must stay.
 */
#include "scene/skinned_mesh.h"

#include <cstring>

#include "engine/assets.h"
#include "engine/engine.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/dxfile.h"
#include "platform/settings/paths.h"

namespace korvane::engine {

namespace {

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

char* copyName(const char* name) {
  const char* n = name ? name : "";
  char* copy = new char[std::strlen(n) + 1];
  std::strcpy(copy, n);
  return copy;
}

// The skinning method of the last created model (only indexed blending, 0, is offered).
int SkinningMethod = 0;

// The result carries its own reference, which DestroyMeshContainer releases. A missing name or a
// failed load gives null, and the material is then drawn untextured.
d3d9::IDirect3DTexture9* textureFor(const char* file) {
  if (!TheEngine || !file || !*file) return nullptr;
  const int32_t index = TheEngine->LoadTexture(file, false, 0);
  if (index < 0 || size_t(index) >= TheEngine->Textures.size() || !TheEngine->Textures[size_t(index)]) return nullptr;
  d3d9::IDirect3DTexture9* t = TheEngine->Textures[size_t(index)]->Texture;
  if (t) t->AddRef();
  return t;
}

void showMessage(const std::string& text) {
  if (TheEngine) TheEngine->ShowMessage(text);
}

}  // namespace

// ---- CAllocateHierarchy

HRESULT CAllocateHierarchy::CreateFrame(const char* Name, D3DXFRAME** NewFrame) {
  if (!NewFrame) return d3d9::D3DERR_INVALIDCALL;
  auto* frame = new TD3DFrameDerived;
  frame->Name = copyName(Name);
  D3DXMatrixIdentity(&frame->TransformationMatrix);
  D3DXMatrixIdentity(&frame->CombinedMatrix);
  *NewFrame = frame;
  return D3D_OK;
}

HRESULT CAllocateHierarchy::CreateMeshContainer(const char* Name, const d3dx9::D3DXMESHDATA* MeshData,
                                                const d3dx9::D3DXMATERIAL* Materials, const void*,
                                                DWORD NumMaterials, const DWORD* Adjacency,
                                                d3dx9::ID3DXSkinInfo* SkinInfo, D3DXMESHCONTAINER** NewMeshContainer) {
  if (!NewMeshContainer) return d3d9::D3DERR_INVALIDCALL;
  *NewMeshContainer = nullptr;
  // Only plain meshes with an FVF are taken, since the code below tests and extends the FVF to get
  // normals; 0 means that no FVF describes the vertex layout.
  if (!MeshData || MeshData->Type != d3dx9::D3DXMESHTYPE_MESH || !MeshData->pMesh || MeshData->pMesh->GetFVF() == 0)
    return E_FAIL;
  d3dx9::ID3DXMesh* mesh = MeshData->pMesh;
  auto* c = new TD3DXMeshContainerDerived;
  c->Name = copyName(Name);
  c->MeshData.Type = d3dx9::D3DXMESHTYPE_MESH;
  const DWORD faces = mesh->GetNumFaces();
  HRESULT hr = D3D_OK;
  if (mesh->GetFVF() & d3d9::D3DFVF_NORMAL) {
    c->MeshData.pMesh = mesh;
    mesh->AddRef();
  } else {
    // Lighting needs normals: a copy with them, computed from the faces.
    hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | d3d9::D3DFVF_NORMAL, Device, &c->MeshData.pMesh);
    if (SUCCEEDED(hr)) hr = d3dx9::D3DXComputeNormals(c->MeshData.pMesh, nullptr);
  }
  // There is at least one material, so DrawMeshContainer can fall back on index 0.
  c->NumMaterials = NumMaterials > 0 ? NumMaterials : 1;
  c->pMaterials = new d3dx9::D3DXMATERIAL[c->NumMaterials]{};
  c->Textures.assign(c->NumMaterials, nullptr);
  c->pAdjacency = new DWORD[size_t(faces) * 3];
  // Without adjacency, bytes of 0xFF make each entry 0xFFFFFFFF, which D3DX reads as no neighbour
  // on that edge.
  if (Adjacency)
    std::memcpy(c->pAdjacency, Adjacency, size_t(faces) * 3 * sizeof(DWORD));
  else
    std::memset(c->pAdjacency, 0xFF, size_t(faces) * 3 * sizeof(DWORD));
  if (NumMaterials > 0 && Materials) {
    for (DWORD i = 0; i < NumMaterials; ++i) {
      c->pMaterials[i].MatD3D = Materials[i].MatD3D;
      c->Textures[i] = textureFor(Materials[i].pTextureFilename);
      // The container keeps the texture itself and not the loader's file name, so
      // DestroyMeshContainer has no name to free.
      c->pMaterials[i].pTextureFilename = nullptr;
    }
  } else {
    d3d9::D3DMATERIAL9& m = c->pMaterials[0].MatD3D;
    m.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
    m.Specular = m.Diffuse;
  }
  if (SUCCEEDED(hr) && SkinInfo) {
    c->pSkinInfo = SkinInfo;
    SkinInfo->AddRef();
    // The source of the blended mesh is the one with normals.
    c->OrigMesh = c->MeshData.pMesh;
    // OrigMesh and MeshData.pMesh now each hold a reference to one mesh. GenerateSkinnedMesh
    // releases the second and puts the blended mesh there, while OrigMesh keeps the source alive.
    c->OrigMesh->AddRef();
    const DWORD bones = SkinInfo->GetNumBones();
    c->BoneOffsetMatrices.resize(bones);
    for (DWORD b = 0; b < bones; ++b) c->BoneOffsetMatrices[b] = *SkinInfo->GetBoneOffsetMatrix(b);
    hr = GenerateSkinnedMesh(Device, c);
  }
  // A failed clone, normal computation or skinning ends here with a partly filled container;
  // DestroyMeshContainer copes with that because release and delete[] accept null.
  if (FAILED(hr)) {
    DestroyMeshContainer(c);
    return hr;
  }
  *NewMeshContainer = c;
  return D3D_OK;
}

HRESULT CAllocateHierarchy::DestroyFrame(D3DXFRAME* Frame) {
  if (!Frame) return D3D_OK;
  delete[] Frame->Name;
  delete static_cast<TD3DFrameDerived*>(Frame);
  return D3D_OK;
}

HRESULT CAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* Container) {
  if (!Container) return D3D_OK;
  auto* c = static_cast<TD3DXMeshContainerDerived*>(Container);
  delete[] c->Name;
  delete[] c->pAdjacency;
  delete[] c->pMaterials;
  for (auto*& t : c->Textures) release(t);
  release(c->BoneCombinationBuf);
  release(c->MeshData.pMesh);
  release(c->pSkinInfo);
  release(c->OrigMesh);
  delete c;
  return D3D_OK;
}

HRESULT GenerateSkinnedMesh(d3d9::IDirect3DDevice9* Device, TD3DXMeshContainerDerived* c) {
  if (!Device || !c) return d3d9::D3DERR_INVALIDCALL;
  d3d9::D3DCAPS9 caps{};
  Device->GetDeviceCaps(&caps);
  if (!c->pSkinInfo) return D3D_OK;
  release(c->MeshData.pMesh);
  release(c->BoneCombinationBuf);
  d3d9::IDirect3DIndexBuffer9* indices = nullptr;
  HRESULT hr = c->OrigMesh->GetIndexBuffer(&indices);
  if (FAILED(hr)) return hr;
  DWORD maxFace = 0;
  hr = c->pSkinInfo->GetMaxFaceInfluences(indices, c->OrigMesh->GetNumFaces(), &maxFace);
  release(indices);
  if (FAILED(hr)) return hr;
  // A triangle has three vertices with at most four weights each, so one face needs no more than
  // 12 matrices.
  maxFace = std::min<DWORD>(maxFace, 12);
  const DWORD bones = c->pSkinInfo->GetNumBones();
  DWORD options = d3dx9::D3DXMESHOPT_VERTEXCACHE;
  if (caps.MaxVertexBlendMatrixIndex + 1 < maxFace) {
    // Too few matrices on the device for one face: a palette as large as the bones need.
    c->NumPaletteEntries = std::min<DWORD>(256, bones);
    c->UseSoftwareVP = true;
    options |= d3dx9::D3DXMESH_SYSTEMMEM;
  } else {
    // Only half of the device's matrices are used, since blending normals takes matrices too. With
    // MaxVertexBlendMatrixIndex 255 and 60 bones this gives min(128, 60) = 60; with index 0 and
    // one influence per face it gives 1 / 2 = 0, which the check after this block raises to 1.
    c->NumPaletteEntries = std::min<DWORD>((caps.MaxVertexBlendMatrixIndex + 1) / 2, bones);
    c->UseSoftwareVP = false;
    options |= d3dx9::D3DXMESH_MANAGED;
  }
  if (c->NumPaletteEntries == 0) c->NumPaletteEntries = std::min<DWORD>(bones, 1);
  hr = c->pSkinInfo->ConvertToIndexedBlendedMesh(c->OrigMesh, options, c->NumPaletteEntries, c->pAdjacency, nullptr,
                                                  nullptr, nullptr, &c->NumInfl, &c->NumAttributeGroups,
                                                  &c->BoneCombinationBuf, &c->MeshData.pMesh);
  if (FAILED(hr)) return hr;
  DWORD size = 0;
  c->MeshData.pMesh->GetAttributeTable(nullptr, &size);
  c->AttributeTable.resize(size);
  if (size) c->MeshData.pMesh->GetAttributeTable(c->AttributeTable.data(), &size);
  return D3D_OK;
}

// ---- TD3DSkinnedMesh

TD3DSkinnedMesh::TD3DSkinnedMesh(d3d9::IDirect3DDevice9* Device, int Method, const std::string& Name) {
  D3DXMatrixIdentity(&ParentMatrix);
  SkinningMethod = Method;
  CAllocateHierarchy alloc(Device);
  const std::string path = settings::FindFileNoCase(settings::ProgramDir(), "Data/" + Name);
  HRESULT hr = path.empty() ? E_FAIL
                            : d3dx9::D3DXLoadMeshHierarchyFromXA(path.c_str(), d3dx9::D3DXMESH_MANAGED, Device, &alloc,
                                                                  nullptr, &RootFrame, &AnimController);
  if (FAILED(hr)) {
    if (TheEngine) TheEngine->Log("Skinned model " + Name + ": " + d3dx9::XFileLastError());
    showMessage("D3DXLoadMeshHierarchyFromX fehlgeschlagen!");
    return;
  }
  // Needs the finished tree, because a bone may name a frame loaded after the mesh that uses it.
  // On a failure here the tree stays in RootFrame until Destroy, and Loaded is not set.
  if (FAILED(SetupBoneMatrixPointers(RootFrame))) {
    showMessage("Konnte BonxMatrixPointer nicht setzten");
    return;
  }
  if (FAILED(d3dx9::D3DXFrameCalculateBoundingSphere(RootFrame, &SphereCentre, &SphereRadius))) {
    showMessage("Konnte BoundingSphere nicht erstellen");
    return;
  }
  SphereRadius /= 100;
  Loaded = true;
}

TD3DSkinnedMesh::~TD3DSkinnedMesh() { Destroy(); }

void TD3DSkinnedMesh::Destroy() {
  if (RootFrame) {
    // Freeing needs no device, as the two destroy callbacks do not use it. Clearing RootFrame
    // afterwards lets Destroy run again without freeing twice.
    CAllocateHierarchy alloc(nullptr);
    d3dx9::D3DXFrameDestroy(RootFrame, &alloc);
    RootFrame = nullptr;
  }
  release(AnimController);
}

HRESULT TD3DSkinnedMesh::SetupBoneMatrixPointers(D3DXFRAME* Frame) {
  for (D3DXFRAME* f = Frame; f; f = f->pFrameSibling) {
    for (D3DXMESHCONTAINER* mc = f->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
      auto* c = static_cast<TD3DXMeshContainerDerived*>(mc);
      if (!c->pSkinInfo) continue;
      const DWORD bones = c->pSkinInfo->GetNumBones();
      c->BoneMatrixPtrs.assign(bones, nullptr);
      for (DWORD b = 0; b < bones; ++b) {
        // The search starts at RootFrame, not at Frame, because a bone may stand in any branch.
        auto* bone = static_cast<TD3DFrameDerived*>(d3dx9::D3DXFrameFind(RootFrame, c->pSkinInfo->GetBoneName(b)));
        if (!bone) {
          if (TheEngine) TheEngine->Log(std::string("Skinned model: bone ") + c->pSkinInfo->GetBoneName(b) + " names no frame");
          return E_FAIL;
        }
        // Stores the address of the frame's matrix, not its value, so each UpdateFrameMatrices
        // reaches the skin without copying. The pointer holds only as long as the frame lives.
        c->BoneMatrixPtrs[b] = &bone->CombinedMatrix;
      }
    }
    if (f->pFrameFirstChild && FAILED(SetupBoneMatrixPointers(f->pFrameFirstChild))) return E_FAIL;
  }
  return D3D_OK;
}

HRESULT TD3DSkinnedMesh::Render(d3d9::IDirect3DDevice9* Device) {
  if (!Device || !RootFrame) return E_FAIL;
  if (AnimController) {
    d3dx9::ID3DXAnimationSet* set = nullptr;
    if (AnimationSet < 0 || FAILED(AnimController->GetAnimationSet(UINT(AnimationSet), &set))) return E_FAIL;
    HRESULT hr = AnimController->SetTrackAnimationSet(0, set);
    release(set);
    // AdvanceTime writes the new pose into the frames' TransformationMatrix, so it must come
    // before UpdateFrameMatrices.
    if (FAILED(hr) || FAILED(AnimController->AdvanceTime(TimeStep, nullptr))) return E_FAIL;
  }
  // The model is placed by the world the owner set for it.
  D3DMATRIX world{};
  if (SUCCEEDED(Device->GetTransform(d3d9::D3DTS_WORLD, &world))) ParentMatrix = world;
  UpdateFrameMatrices(RootFrame, ParentMatrix);
  SphereCentre = D3DXVECTOR3(ParentMatrix._41, ParentMatrix._42, ParentMatrix._43);
  DrawFrame(Device, RootFrame);
  // Matrix 0 of the blending palette is the same state as D3DTS_WORLD, so drawing a skin
  // overwrites the owner's world and it has to be put back.
  Device->SetTransform(d3d9::D3DTS_WORLD, &world);
  return D3D_OK;
}

void TD3DSkinnedMesh::UpdateFrameMatrices(D3DXFRAME* Frame, const D3DXMATRIX& Parent) {
  for (D3DXFRAME* f = Frame; f; f = f->pFrameSibling) {
    auto* d = static_cast<TD3DFrameDerived*>(f);
    // Vectors are rows here, so the frame's own transform stands before the parent's: a frame
    // shifted 2 along x under one shifted 3 ends at 5. Siblings share Parent; children get the
    // product.
    D3DXMatrixMultiply(&d->CombinedMatrix, &f->TransformationMatrix, &Parent);
    if (f->pFrameFirstChild) UpdateFrameMatrices(f->pFrameFirstChild, d->CombinedMatrix);
  }
}

void TD3DSkinnedMesh::DrawFrame(d3d9::IDirect3DDevice9* Device, D3DXFRAME* Frame) {
  for (D3DXFRAME* f = Frame; f; f = f->pFrameSibling) {
    for (D3DXMESHCONTAINER* mc = f->pMeshContainer; mc; mc = mc->pNextMeshContainer)
      DrawMeshContainer(Device, static_cast<TD3DXMeshContainerDerived*>(mc));
    if (f->pFrameFirstChild) DrawFrame(Device, f->pFrameFirstChild);
  }
}

void TD3DSkinnedMesh::DrawMeshContainer(d3d9::IDirect3DDevice9* Device, TD3DXMeshContainerDerived* c) {
  if (!c->MeshData.pMesh) return;
  if (!c->pSkinInfo || !c->BoneCombinationBuf) {
    // A mesh without skin is drawn with the world the owner set.
    for (DWORD i = 0; i < c->NumMaterials; ++i) {
      Device->SetMaterial(&c->pMaterials[i].MatD3D);
      Device->SetTexture(0, c->Textures[i]);
      c->MeshData.pMesh->DrawSubset(i);
    }
    return;
  }
  // A vertex's last weight is not stored but is 1 minus the others, so 4 influences need 3
  // weights. One influence needs none, but the value 0 would switch blending off, hence
  // D3DVBF_0WEIGHTS.
  Device->SetRenderState(d3d9::D3DRS_VERTEXBLEND, c->NumInfl == 1 ? DWORD(d3d9::D3DVBF_0WEIGHTS) : c->NumInfl - 1);
  if (c->NumInfl) Device->SetRenderState(d3d9::D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
  auto* table = static_cast<d3dx9::D3DXBONECOMBINATION*>(c->BoneCombinationBuf->GetBufferPointer());
  for (DWORD g = 0; g < c->NumAttributeGroups; ++g) {
    for (DWORD e = 0; e < c->NumPaletteEntries; ++e) {
      const DWORD bone = table[g].BoneId[e];
      if (bone == d3dx9::UINT_MAX_BONE || bone >= c->BoneMatrixPtrs.size() || !c->BoneMatrixPtrs[bone]) continue;
      D3DXMATRIX m;
      // The offset matrix takes a vertex from the bind pose into the bone's space, and the bone's
      // CombinedMatrix takes it on to the world.
      D3DXMatrixMultiply(&m, &c->BoneOffsetMatrices[bone], c->BoneMatrixPtrs[bone]);
      Device->SetTransform(d3d9::D3DTS_WORLDMATRIX(e), &m);
    }
    // Here g numbers a bone group, not a material: one material may be split over several groups
    // when its bones exceed the palette. AttribId leads back to the material.
    const DWORD material = table[g].AttribId < c->NumMaterials ? table[g].AttribId : 0;
    Device->SetMaterial(&c->pMaterials[material].MatD3D);
    Device->SetTexture(0, c->Textures[material]);
    c->MeshData.pMesh->DrawSubset(g);
  }
  // Left on, these states would make later draws blend by weights their vertices may not have.
  Device->SetRenderState(d3d9::D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  Device->SetRenderState(d3d9::D3DRS_VERTEXBLEND, 0);
}

}  // namespace korvane::engine
