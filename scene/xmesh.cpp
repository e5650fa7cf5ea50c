/*
 * Holds one mesh as a system-memory master and derives from it the device copy that is drawn and
 * the mesh used for shadows. Loading fills the master, its materials and textures and the shadow
 * mesh; the device copy is made afterwards by RestoreResources, and without it nothing is drawn.
 * Changes to scale or texture coordinates are written into the master, and the device copy is then
 * cloned afresh. Render draws one subset per material, through fixed-function stages or, when
 * effect parameters are given, through an effect. Normal mapping swaps the device copy for one
 * with a tangent layout, into which light vectors are written before a bump-mapped draw.
 */
#include "scene/xmesh.h"

#include <algorithm>
#include <cstring>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/mesh_tools.h"
#include "engine/object_lists.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"
#include "scene/effect_file.h"
#include "scene/light.h"

namespace korvane::engine {

namespace {

IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The file Data/<name> beside the program (case ignored), or "".
std::string dataFile(const std::string& name) {
  if (name.empty()) return {};
  return settings::FindFileNoCase(settings::ProgramDir(), "Data/" + name);
}

IDirect3DTexture9* textureAt(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->Textures, index)
             ? TheEngine->Textures[std::size_t(index)]->Texture
             : nullptr;
}

IDirect3DCubeTexture9* cubeAt(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->CubicEnvs, index)
             ? TheEngine->CubicEnvs[std::size_t(index)]->CubeTexture
             : nullptr;
}

// The tangent-space layout of a normal-mapped device copy: position, normal, the light vector
// as a colour, one texture coordinate and the tangent (52 bytes).
const D3DVERTEXELEMENT9 kTangentLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END()};

// Byte offset of the first texture coordinate in the mesh's vertices, -1 when it has none.
int texCoordOffset(ID3DXMesh* mesh) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (FAILED(mesh->GetDeclaration(decl))) return -1;
  // Stream 0xFF marks the end of a declaration. With a position and a normal of 12 bytes each
  // ahead of it, the coordinate is found at offset 24.
  for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e)
    if (e->Usage == D3DDECLUSAGE_TEXCOORD && e->UsageIndex == 0 && e->Type == D3DDECLTYPE_FLOAT2)
      return e->Offset;
  return -1;
}

// A model-space light for the bump mapping.
struct ModelLight {
  D3DXVECTOR3 Position;
  bool On = false;
};

// Sources are tried in order: the engine's LightSources, then its Lights, then one default light.
// Lights that are off are listed too, so a scene whose lights are all off does not fall back to
// the default.
std::vector<ModelLight> modelSpaceLights(const D3DXMATRIX& inverseWorld) {
  std::vector<ModelLight> lights;
  auto add = [&](const D3DVECTOR& p, bool on) {
    D3DXVECTOR3 local;
    const D3DXVECTOR3 world(p);
    D3DXVec3TransformCoord(&local, &world, &inverseWorld);
    lights.push_back({local, on});
  };
  if (!TheEngine->LightSources.empty()) {
    for (const TLightSource& s : TheEngine->LightSources) add(s.Position, s.On != 0);
  } else if (CountEntries(TheEngine->Lights) > 0) {
    for (const TD3DLight* l : TheEngine->Lights)
      if (l) add(l->StagedPosition, l->Enabled);
  } else {
    // This position is already in model space, so it skips the transform and stays at the same
    // place on the model however the object is turned.
    lights.push_back({D3DXVECTOR3(0, 2, 0), true});
  }
  return lights;
}

}  // namespace

TD3DMesh::~TD3DMesh() {
  ReleaseResources();
  FreeMesh();
}

// Called on load and again on restore, because state blocks do not survive a device reset; old
// ones are released first so they do not leak. Without a device nothing is recorded, which is why
// the draw code tests the blocks for null.
void TD3DMesh::RecordStateBlocks() {
  IDirect3DDevice9* d = engineDevice();
  if (!d) return;
  release(TextureBlock);
  release(BumpBlock);
  release(SaveBlock);

  d->BeginStateBlock();
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Pixels with an alpha of 7 or less out of 255 are dropped, those with 8 or more are drawn.
  d->SetRenderState(D3DRS_ALPHAREF, 8);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  for (DWORD s = 0; s < 3; ++s) {
    d->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
  }
  d->EndStateBlock(&TextureBlock);

  d->BeginStateBlock();
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // Stage 0 takes the dot product of the normal map and the light vector in the vertex colour,
  // stage 1 multiplies by the base texture and stage 2 adds the environment map, matching the
  // textures SetupTextures binds.
  const DWORD ops[3] = {D3DTOP_DOTPRODUCT3, D3DTOP_MODULATE, D3DTOP_ADD};
  for (DWORD s = 0; s < 3; ++s) {
    d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(s, D3DTSS_COLOROP, ops[s]);
    d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(s, D3DTSS_COLORARG2, s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT);
  }
  d->EndStateBlock(&BumpBlock);

  // Recorded only to capture and apply: the states a draw may change.
  d->BeginStateBlock();
  for (D3DRENDERSTATETYPE rs :
       {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
        D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE, D3DRS_DIFFUSEMATERIALSOURCE}) {
    DWORD v = 0;
    d->GetRenderState(rs, &v);
    d->SetRenderState(rs, v);
  }
  for (DWORD s = 0; s < 3; ++s)
    for (D3DTEXTURESTAGESTATETYPE ts : {D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                                        D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_TEXCOORDINDEX}) {
      DWORD v = 0;
      d->GetTextureStageState(s, ts, &v);
      d->SetTextureStageState(s, ts, v);
    }
  for (D3DTEXTURESTAGESTATETYPE ts : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2}) {
    DWORD v = 0;
    d->GetTextureStageState(0, ts, &v);
    d->SetTextureStageState(0, ts, v);
  }
  DWORD op = 0;
  d->GetTextureStageState(1, D3DTSS_COLOROP, &op);
  d->SetTextureStageState(1, D3DTSS_COLOROP, op);
  d->EndStateBlock(&SaveBlock);
}

HRESULT TD3DMesh::LoadFromFile(const std::string& AName, uint16_t AOptions, float ShadowRatio) {
  RecordStateBlocks();
  HRESULT hr = E_FAIL;
  Name = AName.substr(0, 255);
  IDirect3DDevice9* d = engineDevice();
  DWORD count = 0;
  const std::string file = dataFile(Name);
  std::vector<uint8_t> packed;
  if (!file.empty()) {
    hr = D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_SYSTEMMEM, d, &Adjacency, &MaterialBuffer,
                            nullptr, &count, &Mesh);
  } else if (ReadPackedFile(Name, packed)) {
    hr = D3DXLoadMeshFromXInMemory(packed.data(), DWORD(packed.size()), D3DXMESH_SYSTEMMEM, d,
                                   &Adjacency, &MaterialBuffer, nullptr, &count, &Mesh);
  }
  if (FAILED(hr)) return hr;
  MaterialCount = count;
  Options = AOptions;
  if (Options != 0) OptimizeMesh(Mesh, Options, 1.0f);
  ReadMaterials();
  CreateShadowMesh(ShadowRatio);
  return hr;
}

HRESULT TD3DMesh::LoadFromXof(IDirectXFileData* Data, uint16_t AOptions, float ShadowRatio) {
  RecordStateBlocks();
  DWORD count = 0;
  const HRESULT hr = D3DXLoadMeshFromXof(Data, D3DXMESH_SYSTEMMEM, engineDevice(), &Adjacency,
                                         &MaterialBuffer, nullptr, &count, &Mesh);
  if (FAILED(hr)) return hr;
  MaterialCount = count;
  Options = AOptions;
  if (Options != 0) OptimizeMesh(Mesh, Options, 1.0f);
  if (MaterialBuffer) ReadMaterials();
  CreateShadowMesh(ShadowRatio);
  return hr;
}

void TD3DMesh::ReadMaterials() {
  Materials.assign(MaterialCount, D3DMATERIAL9{});
  TextureNames.assign(MaterialCount, std::string());
  // -1 marks a material without a texture. FreeMesh gives back the entries that are 0 or above,
  // one release for each successful LoadTexture here.
  Textures.assign(MaterialCount, -1);
  if (!MaterialBuffer) return;
  const auto* m = static_cast<const D3DXMATERIAL*>(MaterialBuffer->GetBufferPointer());
  for (uint32_t i = 0; i < MaterialCount; ++i) {
    Materials[i] = m[i].MatD3D;
    // A .x material carries no ambient colour, so without this copy the mesh would not respond to
    // ambient light.
    Materials[i].Ambient = Materials[i].Diffuse;
    if (m[i].pTextureFilename && m[i].pTextureFilename[0] && TheEngine) {
      TextureNames[i] = std::string(m[i].pTextureFilename).substr(0, 255);
      Textures[i] = TheEngine->LoadTexture(TextureNames[i], false, 0);
    }
  }
}

// Prefers a ready-made file named after the mesh: for "tree.x" it looks for "Data/tree.xsh".
// Otherwise the master is cloned. Either result then goes through OptimizeMesh with the ratio held
// between 0.1 and 1, so 0.02 counts as 0.1.
void TD3DMesh::CreateShadowMesh(float Ratio) {
  release(ShadowMesh);
  Ratio = std::clamp(Ratio, 0.1f, 1.0f);
  const std::string file = dataFile(Name + "sh");
  if (!file.empty()) {
    // A shadow file that does not parse leaves no shadow mesh (the device copy stands in).
    if (FAILED(D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_MANAGED, engineDevice(), nullptr,
                                  nullptr, nullptr, nullptr, &ShadowMesh)))
      ShadowMesh = nullptr;
  } else if (Mesh) {
    if (FAILED(Mesh->CloneMeshFVF(D3DXMESH_MANAGED, Mesh->GetFVF(), engineDevice(), &ShadowMesh)))
      ShadowMesh = nullptr;
  }
  if (ShadowMesh) OptimizeMesh(ShadowMesh, kOptimizeReorder | kOptimizeWeldAll, Ratio);
}

// The caller gets its own reference and must release it. The result is null when neither mesh
// exists.
ID3DXMesh* TD3DMesh::GetShadowMesh() {
  ID3DXMesh* m = ShadowMesh ? ShadowMesh : DeviceMesh;
  if (m) m->AddRef();
  return m;
}

// Call it after the master's vertex buffer is unlocked, since it copies the master as it stands.
// On failure DeviceMesh is null and Render returns 0.
bool TD3DMesh::RebuildDeviceMesh() {
  release(DeviceMesh);
  if (!Mesh || FAILED(Mesh->CloneMeshFVF(0, Mesh->GetFVF(), engineDevice(), &DeviceMesh))) {
    DeviceMesh = nullptr;
    return false;
  }
  if (NormalMapping) {
    // SetNormalMapping returns early when the flag already matches, so the flag is cleared first
    // to make it build the tangent copy again.
    NormalMapping = false;
    SetNormalMapping(true);
  }
  return true;
}

HRESULT TD3DMesh::RestoreResources() {
  release(DeviceMesh);
  if (!Mesh || FAILED(Mesh->CloneMeshFVF(0, Mesh->GetFVF(), engineDevice(), &DeviceMesh))) {
    DeviceMesh = nullptr;
    return D3D_OK;
  }
  RecordStateBlocks();
  if (NormalMapping) {
    NormalMapping = false;
    SetNormalMapping(true);
  }
  return D3D_OK;
}

// Frees the device copy and the state blocks, which must be gone before the device can be reset.
// The master is in system memory and the shadow mesh in managed memory, so both are kept across a
// reset.
HRESULT TD3DMesh::ReleaseResources() {
  release(DeviceMesh);
  release(SaveBlock);
  release(TextureBlock);
  release(BumpBlock);
  return D3D_OK;
}

void TD3DMesh::FreeMesh() {
  release(Mesh);
  release(DeviceMesh);
  release(ShadowMesh);
  Materials.clear();
  TextureNames.clear();
  if (TheEngine)
    for (int32_t t : Textures)
      if (t >= 0) TheEngine->ReleaseResource(KindTexture, t);
  Textures.clear();
  Tangents.clear();
  Normals.clear();
  Binormals.clear();
  release(Adjacency);
  release(MaterialBuffer);
  MaterialCount = 0;
}

// Returns false when there is no device copy, or when the layout or its clone fails. A device
// lacking the texture operations gives true with NormalMapping still false, so a caller that needs
// the tangent layout must read the flag, as SetupTextures does.
bool TD3DMesh::SetNormalMapping(bool On) {
  if (!DeviceMesh) return false;
  if (NormalMapping == On) return true;
  Tangents.clear();
  Normals.clear();
  Binormals.clear();
  IDirect3DDevice9* d = engineDevice();
  D3DCAPS9 caps{};
  if (d) d->GetDeviceCaps(&caps);
  const DWORD needed = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X;
  if (On && (caps.TextureOpCaps & needed) == needed) {
    IDirect3DVertexDeclaration9* decl = nullptr;
    // Made just to learn whether the device accepts the layout; CloneMesh takes the element array,
    // so the declaration is released right after.
    if (FAILED(d->CreateVertexDeclaration(kTangentLayout, &decl))) return false;
    ID3DXMesh* clone = nullptr;
    const HRESULT hr = DeviceMesh->CloneMesh(D3DXMESH_SYSTEMMEM, kTangentLayout, d, &clone);
    decl->Release();
    if (FAILED(hr)) return false;
    DeviceMesh->Release();
    DeviceMesh = clone;
    if (Options != 0) OptimizeMesh(DeviceMesh, Options, 1.0f);
    // Computed after optimising, because WriteLightVectors matches these arrays to the vertices by
    // index and a later reordering would break the match.
    ComputeMeshTangents(DeviceMesh, &Tangents, &Normals, &Binormals);
    NormalMapping = true;
    return true;
  }
  if (NormalMapping && Mesh) {
    ID3DXMesh* clone = nullptr;
    if (SUCCEEDED(Mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, Mesh->GetFVF(), d, &clone))) {
      DeviceMesh->Release();
      DeviceMesh = clone;
    }
  }
  NormalMapping = false;
  return true;
}

int32_t TD3DMesh::Render(bool Transparent, int32_t Texture, int32_t EnvTexture, int32_t Texture2,
                         int32_t ExtraTexture, const D3DMATERIAL9* Material,
                         TEffectParams* Params) {
  IDirect3DDevice9* d = engineDevice();
  if (!DeviceMesh || !d) return 0;
  const bool opaquePass = (TheEngine->PassFlags & 4) != 0;
  if (opaquePass) Transparent = false;
  if (Params) return RenderEffect(Transparent, Texture, Material, *Params);

  auto alphaOf = [&](uint32_t i) { return Material ? Material->Diffuse.a : Materials[i].Diffuse.a; };
  // Opaque subsets come first so that translucent ones blend over them: alpha 1.0 is drawn in pass
  // 0, alpha 0.5 in pass 1. An override Material lends its alpha to all subsets, which puts them
  // in the same pass.
  auto inPass = [&](int pass, uint32_t i) {
    if (opaquePass) return pass == 0;
    return pass == 0 ? alphaOf(i) >= 1.0f : alphaOf(i) != 1.0f;
  };
  if (SaveBlock) SaveBlock->Capture();
  if (Transparent) {
    // Colours are added, so 0.3 drawn over 0.5 gives 0.8. Depth writes are off so that these
    // subsets do not hide what is drawn behind them later.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  }
  for (int pass = 0; pass < 2; ++pass) {
    bool started = false;
    for (uint32_t i = 0; i < MaterialCount; ++i) {
      if (!inPass(pass, i)) continue;
      // The blend states of a pass are set at its first subset, so a pass without subsets changes
      // nothing.
      if (!started && !Transparent) {
        if (pass == 0) {
          d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        } else {
          d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
          d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
          d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        }
      }
      started = true;
      d->SetMaterial(Material ? Material : &Materials[i]);
      const int32_t t = Texture >= 0 ? Texture : Textures[i];
      if (t < 0 && EnvTexture < 0 && Texture2 < 0 && ExtraTexture < 0)
        d->SetTexture(0, nullptr);
      else
        SetupTextures(t, EnvTexture, Texture2, ExtraTexture);
      // SetupTextures may have replaced DeviceMesh by switching on normal mapping, so the member
      // is read again here and must not be cached before the loop.
      DeviceMesh->DrawSubset(i);
    }
  }
  if (SaveBlock) SaveBlock->Apply();
  return int32_t(DeviceMesh->GetNumVertices());
}

int32_t TD3DMesh::RenderEffect(bool Transparent, int32_t Texture, const D3DMATERIAL9* Material,
                               TEffectParams& Params) {
  const int32_t count = int32_t(DeviceMesh->GetNumVertices());
  if (!IsValidIndex(TheEngine->EffectFiles, Params.EffectIndex)) return count;
  ID3DXEffect* effect = nullptr;
  TheEngine->EffectFiles[std::size_t(Params.EffectIndex)]->GetEffect(effect);
  if (!effect) return count;
  const bool opaquePass = (TheEngine->PassFlags & 4) != 0;
  // Drawing happens every frame for every object: the names are built in storage kept between
  // draws, so a frame allocates nothing.
  static std::string technique, trans;
  technique.assign(Params.Technique);
  trans.assign(technique).append("Trans");
  for (int pass = 0; pass < 2; ++pass) {
    const std::string* name = &technique;
    // A technique "Glow" is tried as "GlowTrans" in the second pass or when Transparent is set; if
    // the effect has no such technique, the plain name is used.
    if ((pass == 1 || Transparent) && effect->GetTechniqueByName(trans.c_str())) name = &trans;
    bool techniqueSet = false;
    for (uint32_t i = 0; i < MaterialCount; ++i) {
      const float a = Material ? Material->Diffuse.a : Materials[i].Diffuse.a;
      const bool drawn = opaquePass ? pass == 0 : (pass == 0 ? a >= 1.0f : a != 1.0f);
      if (!drawn) continue;
      if (!techniqueSet) {
        // Looked up at the first subset that draws; a missing or refused technique ends this pass,
        // and the outer loop goes on.
        D3DXHANDLE h = effect->GetTechniqueByName(name->c_str());
        if (!h || FAILED(effect->SetTechnique(h))) break;
        techniqueSet = true;
      }
      // Overwrites the caller's Material and Tex0, so after the call Params holds the values of
      // the last subset tried. They are sent before Begin so that the passes use them.
      Params.Material = Material ? *Material : Materials[i];
      Params.Tex0 = Texture >= 0 ? Texture : Textures[i];
      TheEngine->SetEffectParams(&Params);
      UINT passes = 0;
      if (FAILED(effect->Begin(&passes, 0))) continue;
      for (UINT p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        DeviceMesh->DrawSubset(i);
        effect->EndPass();
      }
      effect->End();
    }
  }
  effect->Release();
  return count;
}

// Fills the stages without gaps. With T 5 and Env 2, stage 0 holds texture 5 and stage 1 the cube
// map; adding Extra 7 puts texture 7 on stage 1 and moves the cube map to stage 2. With Env but no
// T the cube map takes stage 0 and Extra is unused. T2 selects bump mapping, where Extra is unused
// too.
void TD3DMesh::SetupTextures(int32_t T, int32_t Env, int32_t T2, int32_t Extra) {
  IDirect3DDevice9* d = engineDevice();
  if (T2 >= 0) {
    if (!NormalMapping) SetNormalMapping(true);
    // Without the tangent layout (a device without the operations) there is nowhere to put the
    // light vectors: the subset is textured plainly instead.
    if (NormalMapping) {
      if (!WriteLightVectors()) return;
      if (BumpBlock) BumpBlock->Apply();
      d->SetTexture(0, textureAt(T2));
      d->SetTexture(1, T >= 0 ? textureAt(T) : nullptr);
      d->SetTexture(2, Env >= 0 ? cubeAt(Env) : nullptr);
      return;
    }
  }
  // Applied before the choices below, which override parts of it, such as the alpha test and the
  // settings of the cube map's stage.
  if (TextureBlock) TextureBlock->Apply();
  DWORD s = 0;
  if (Env < 0) {
    if (T >= 0) {
      d->SetTexture(0, textureAt(T));
      s = 1;
    }
    d->SetTexture(s, Extra >= 0 ? textureAt(Extra) : nullptr);
    d->SetTexture(2, nullptr);
    return;
  }
  if (T < 0) {
    d->SetTexture(1, nullptr);
  } else {
    d->SetTexture(0, textureAt(T));
    s = 1;
    if (Extra < 0) {
      d->SetTexture(2, nullptr);
    } else {
      d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      d->SetTexture(1, textureAt(Extra));
      s = 2;
    }
  }
  d->SetTexture(s, cubeAt(Env));
  d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// The light vector of every vertex in its tangent space, as the vertex colour; the last light
// that is on wins.
bool TD3DMesh::WriteLightVectors() {
  IDirect3DDevice9* d = engineDevice();
  D3DXMATRIX world, inverse;
  d->GetTransform(D3DTS_WORLD, &world);
  D3DXMatrixInverse(&inverse, nullptr, &world);
  const std::vector<ModelLight> lights = modelSpaceLights(inverse);
  void* data = nullptr;
  if (FAILED(DeviceMesh->LockVertexBuffer(0, &data))) return false;
  const uint32_t n = DeviceMesh->GetNumVertices();
  const uint32_t stride = DeviceMesh->GetNumBytesPerVertex();
  auto* bytes = static_cast<uint8_t*>(data);
  // Vertices beyond the shortest of these arrays have no full tangent frame and keep the colour
  // they had.
  const std::size_t known = std::min<std::size_t>({n, Tangents.size(), Normals.size(), Binormals.size()});
  for (const ModelLight& light : lights) {
    if (!light.On) continue;
    for (std::size_t v = 0; v < known; ++v) {
      uint8_t* vertex = bytes + v * stride;
      D3DXVECTOR3 p;
      std::memcpy(&p, vertex, sizeof p);
      // For a light at (0, 2, 0) and a vertex at the origin with tangent (1, 0, 0), binormal (0,
      // 0, 1) and normal (0, 1, 0), the dot products are 0, 0 and 2, which normalise to (0, 0, 1),
      // straight along the normal.
      const D3DXVECTOR3 l = VecSub(light.Position, p);
      const D3DXVECTOR3 t(Tangents[v]), b(Binormals[v]), nn(Normals[v]);
      const D3DXVECTOR3 local = VecNormalize(
          D3DXVECTOR3(D3DXVec3Dot(&l, &t), D3DXVec3Dot(&l, &b), D3DXVec3Dot(&l, &nn)));
      const D3DCOLOR c = NormalToColor(local);
      // 24 is the offset of the colour in kTangentLayout; the two must change together.
      std::memcpy(vertex + 24, &c, sizeof c);
    }
  }
  DeviceMesh->UnlockVertexBuffer();
  return true;
}

// Scales positions in place, so factors multiply over calls: 2 and then 3 gives 6. It relies on
// the position being the first 12 bytes of a vertex. The shadow mesh has its own buffer and so is
// scaled separately.
HRESULT TD3DMesh::ScaleVertices(const D3DVECTOR& S) {
  if (!Mesh) return E_FAIL;
  void* data = nullptr;
  if (FAILED(Mesh->LockVertexBuffer(0, &data))) return E_FAIL;
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, S.x, S.y, S.z);
  const uint32_t stride = Mesh->GetNumBytesPerVertex();
  auto* bytes = static_cast<uint8_t*>(data);
  for (uint32_t v = 0; v < Mesh->GetNumVertices(); ++v) {
    D3DXVECTOR3 p, q;
    std::memcpy(&p, bytes + std::size_t(v) * stride, sizeof p);
    D3DXVec3TransformCoord(&q, &p, &m);
    std::memcpy(bytes + std::size_t(v) * stride, &q, sizeof q);
  }
  Mesh->UnlockVertexBuffer();
  if (!RebuildDeviceMesh()) return E_FAIL;
  if (ShadowMesh && SUCCEEDED(ShadowMesh->LockVertexBuffer(0, &data))) {
    const uint32_t ss = ShadowMesh->GetNumBytesPerVertex();
    bytes = static_cast<uint8_t*>(data);
    for (uint32_t v = 0; v < ShadowMesh->GetNumVertices(); ++v) {
      float* p = reinterpret_cast<float*>(bytes + std::size_t(v) * ss);
      p[0] *= S.x;
      p[1] *= S.y;
      p[2] *= S.z;
    }
    ShadowMesh->UnlockVertexBuffer();
  }
  return D3D_OK;
}

// The coordinate is found from the mesh's layout; the device copy is rebuilt like after a
// reset, so a normal-mapped copy keeps its tangent layout.
void TD3DMesh::ScrollTexture(float DU, float DV) {
  if (!Mesh) return;
  const int offset = texCoordOffset(Mesh);
  if (offset < 0) return;
  void* data = nullptr;
  if (FAILED(Mesh->LockVertexBuffer(0, &data))) return;
  const uint32_t stride = Mesh->GetNumBytesPerVertex();
  auto* bytes = static_cast<uint8_t*>(data);
  for (uint32_t v = 0; v < Mesh->GetNumVertices(); ++v) {
    float uv[2];
    uint8_t* at = bytes + std::size_t(v) * stride + offset;
    std::memcpy(uv, at, sizeof uv);
    // Offsets pile up in the master and are not wrapped: 0.9 scrolled by 0.2 becomes 1.1.
    uv[0] += DU;
    uv[1] += DV;
    std::memcpy(at, uv, sizeof uv);
  }
  Mesh->UnlockVertexBuffer();
  RebuildDeviceMesh();
}

// Writes the master, so scaling and scrolling done since loading are included. Materials come from
// the loaded buffer and not from Materials, so the ambient colour set by ReadMaterials is left
// out.
HRESULT TD3DMesh::SaveToFile(const std::string& FileName) {
  if (!Mesh) return E_FAIL;
  const auto* adjacency =
      Adjacency ? static_cast<const DWORD*>(Adjacency->GetBufferPointer()) : nullptr;
  const auto* materials =
      MaterialBuffer ? static_cast<const D3DXMATERIAL*>(MaterialBuffer->GetBufferPointer())
                     : nullptr;
  return D3DXSaveMeshToXA(FileName.c_str(), Mesh, adjacency, materials, nullptr,
                          materials ? MaterialCount : 0, D3DXF_FILEFORMAT_BINARY);
}

}  // namespace korvane::engine
