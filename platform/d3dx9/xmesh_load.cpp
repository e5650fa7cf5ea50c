/*
 * Creates ID3DXMesh objects from .x data and writes such meshes back as .x text, with BuiltMesh as
 * the plain form between the two. A file or a block of memory is parsed and joined by
 * BuildFileMesh, a single data object goes to BuildMesh, and both ways end in MakeMesh, which
 * copies the arrays into a mesh of the device. Results for whole files go into one process-wide
 * store keyed by the file's bytes. Saving runs the other way: ReadMesh fills a BuiltMesh, the
 * materials are added, and WriteMeshText makes the text.
 */
#include "platform/d3dx9/xmesh_load.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/d3dx9/kept_outcomes.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/d3dx9/xmesh_build.h"
#include "platform/settings/paths.h"

namespace korvane::d3dx9 {

namespace {

using d3d9::FAILED;
using d3d9::SUCCEEDED;
using xfile::BuiltMesh;

// The loaders call this before they check their arguments, so on a failure the caller finds null
// pointers and a zero count instead of stale values. Any of the output pointers may itself be
// null.
void Clear(ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
           ID3DXMesh** mesh) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effectInstances) *effectInstances = nullptr;
  if (numMaterials) *numMaterials = 0;
  if (mesh) *mesh = nullptr;
}

template <typename T>
void ReleaseAll(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Records the reason and returns the code in one step, so that a failing check can be a single
// return statement.
HRESULT Invalid(const std::string& why) {
  detail::SetLastError(why);
  return D3DXERR_INVALIDDATA;
}

// Error kinds without a case of their own come out as the general parse error.
HRESULT ResultOf(xfile::Error e) {
  switch (e) {
    case xfile::Error::None: return DXFILE_OK;
    case xfile::Error::BadFileType: case xfile::Error::BadFileFormat: return DXFILEERR_BADFILETYPE;
    case xfile::Error::BadFileVersion: return DXFILEERR_BADFILEVERSION;
    case xfile::Error::BadFloatSize: return DXFILEERR_BADFILEFLOATSIZE;
    case xfile::Error::NoTemplate: return DXFILEERR_NOTEMPLATE;
    case xfile::Error::BadArraySize: return DXFILEERR_BADARRAYSIZE;
    default: return DXFILEERR_PARSEERROR;
  }
}

// Alpha is passed separately because the specular and emissive arrays hold only three floats.
d3d9::D3DCOLORVALUE Colour(const float* rgb, float alpha) { return {rgb[0], rgb[1], rgb[2], alpha}; }

// The D3DXMATERIAL array followed by the texture names it points to, in one buffer.
HRESULT MaterialBuffer(const std::vector<xfile::MeshMaterial>& list, ID3DXBuffer** out) {
  // Sizes the array and the names together. Two materials of which one has the texture "a.bmp"
  // need 2 * sizeof(D3DXMATERIAL) + 6 bytes, the sixth being the terminator.
  size_t bytes = list.size() * sizeof(D3DXMATERIAL);
  for (const auto& m : list)
    if (!m.texture.empty()) bytes += m.texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  auto* materials = reinterpret_cast<D3DXMATERIAL*>(base);
  // The names lie behind the last array element, so each pTextureFilename is valid only as long as
  // the buffer itself lives.
  char* names = reinterpret_cast<char*>(base + list.size() * sizeof(D3DXMATERIAL));
  for (size_t i = 0; i < list.size(); ++i) {
    const xfile::MeshMaterial& m = list[i];
    D3DXMATERIAL& d = materials[i];
    // Zeroes the members that have no counterpart in MeshMaterial, such as the ambient colour.
    d = D3DXMATERIAL{};
    d.MatD3D.Diffuse = Colour(m.diffuse, m.diffuse[3]);
    d.MatD3D.Specular = Colour(m.specular, 1.0f);
    d.MatD3D.Emissive = Colour(m.emissive, 1.0f);
    d.MatD3D.Power = m.power;
    d.pTextureFilename = nullptr;
    if (!m.texture.empty()) {
      std::memcpy(names, m.texture.c_str(), m.texture.size() + 1);
      d.pTextureFilename = names;
      names += m.texture.size() + 1;
    }
  }
  return d3d9::S_OK;
}

// Copies a built mesh into a new ID3DXMesh and hands out what the caller asked for.
HRESULT MakeMesh(const BuiltMesh& b, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                 ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** out) {
  if (b.FaceCount() == 0) return Invalid("the mesh has no faces");
  // 65,535 vertices have indices up to 65,534 and stay narrow; with 65,536 the mesh is created
  // with D3DXMESH_32BIT.
  bool wide = b.vertexCount > 0xFFFF;
  DWORD meshOptions = options | (wide ? D3DXMESH_32BIT : 0);
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacencyBuffer = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  HRESULT hr = D3DXCreateMeshFVF(b.FaceCount(), b.vertexCount, meshOptions, b.fvf, device, &mesh);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  // From here each step runs only while hr is a success, so the first failure skips the remaining
  // steps and reaches the one cleanup below with its code intact.
  if (SUCCEEDED(hr = mesh->LockVertexBuffer(0, &data))) {
    std::memcpy(data, b.vertices.data(), b.vertices.size());
    mesh->UnlockVertexBuffer();
  }
  if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockIndexBuffer(0, &data))) {
    if (wide) {
      std::memcpy(data, b.indices.data(), b.indices.size() * 4);
    } else {
      auto* p = static_cast<uint16_t*>(data);
      for (uint32_t i : b.indices) *p++ = static_cast<uint16_t>(i);
    }
    mesh->UnlockIndexBuffer();
  }
  DWORD* attributes = nullptr;
  if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockAttributeBuffer(0, &attributes))) {
    std::memcpy(attributes, b.attributes.data(), b.attributes.size() * 4);
    mesh->UnlockAttributeBuffer();
  }
  if (SUCCEEDED(hr) && adjacency && SUCCEEDED(hr = D3DXCreateBuffer(DWORD(b.adjacency.size() * 4), &adjacencyBuffer)))
    std::memcpy(adjacencyBuffer->GetBufferPointer(), b.adjacency.data(), b.adjacency.size() * 4);
  // Without materials the buffer stays null, which is how the caller sees that the file named
  // none.
  if (SUCCEEDED(hr) && materials && !b.materials.empty()) hr = MaterialBuffer(b.materials, &materialBuffer);
  // The caller's pointers have not been written yet, so releasing the local objects is enough and
  // the outputs keep the nulls from Clear.
  if (FAILED(hr)) {
    ReleaseAll(mesh);
    ReleaseAll(adjacencyBuffer);
    ReleaseAll(materialBuffer);
    return hr;
  }
  *out = mesh;
  // The references pass to the caller here, who has to release them. The material count is given
  // even when the material buffer was not asked for.
  if (adjacency) *adjacency = adjacencyBuffer;
  if (materials) *materials = materialBuffer;
  if (numMaterials) *numMaterials = static_cast<DWORD>(b.materials.size());
  return d3d9::S_OK;
}

// The meshes built from whole files, by the files' bytes.
KeptOutcomes<BuiltMesh>& Built() {
  // Never destroyed: a file may be loaded until the last exit.
  static auto* kept = new KeptOutcomes<BuiltMesh>(64u << 20);
  return *kept;
}

// The key is the bytes alone: options and device matter only in MakeMesh, so one kept mesh serves
// different ones. Failures return before Keep, so a bad file is parsed again on each load.
HRESULT LoadFromBytes(const void* bytes, size_t size, DWORD options, IDirect3DDevice9* device,
                      ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** mesh) {
  const std::string_view file(static_cast<const char*>(bytes), size);
  BuiltMesh built;
  if (!Built().Find(file, built)) {
    xfile::Document doc;
    xfile::ParseResult r = xfile::ParseDocument(bytes, size, xfile::StandardTemplates(), doc);
    if (!r.ok()) {
      detail::SetLastError(r.message);
      return ResultOf(r.error);
    }
    std::string error;
    if (!xfile::BuildFileMesh(doc, built, error)) {
      // BuildFileMesh reports a missing mesh only through its text, so this string must match its
      // message exactly; otherwise such a file would be answered with D3DXERR_INVALIDDATA.
      bool none = doc.objects.empty() || error == "the file holds no mesh";
      detail::SetLastError(error);
      return none ? D3DXERR_LOADEDMESHHASNODATA : D3DXERR_INVALIDDATA;
    }
    // Counts what the entry weighs against the store's limit; the four index arrays hold 4-byte
    // values. One triangle with three position-only vertices and three source points gives 36 + 4
    // * (3 + 1 + 3 + 3) = 76 bytes, before materials.
    std::size_t builtBytes = built.vertices.size() + 4 * (built.indices.size() + built.attributes.size() +
                                                          built.adjacency.size() + built.sourcePoint.size());
    for (const xfile::MeshMaterial& m : built.materials) builtBytes += sizeof m + m.texture.size();
    // Done before MakeMesh, so a load that fails at the device can still spare the next one the
    // parse. The key is a copy because the caller's bytes may be gone after the call.
    Built().Keep(std::string(file), built, builtBytes);
  }
  HRESULT hr = MakeMesh(built, options, device, adjacency, materials, numMaterials, mesh);
  if (SUCCEEDED(hr)) detail::SetLastError("");
  return hr;
}

}  // namespace

// Meshes already handed out are unaffected, since MakeMesh copied the data into their own buffers.
void ForgetLoadedMeshes() { Built().Clear(); }

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                          ID3DXMesh** mesh) {
  Clear(adjacency, materials, effectInstances, numMaterials, mesh);
  if (!fileName || !device || !mesh) return d3d9::D3DERR_INVALIDCALL;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    detail::SetLastError(std::string("cannot open ") + fileName);
    return DXFILEERR_FILENOTFOUND;
  }
  // The whole file is read first because its bytes are also the key to the kept mesh.
  std::vector<char> bytes;
  if (!settings::ReadAll(in, bytes)) {
    detail::SetLastError(std::string("cannot read ") + fileName);
    return DXFILEERR_BADFILE;
  }
  return LoadFromBytes(bytes.data(), bytes.size(), options, device, adjacency, materials, numMaterials, mesh);
}

HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
  Clear(adjacency, materials, effectInstances, numMaterials, mesh);
  // Null memory passes only with size 0, which is then handled as an empty file.
  if ((!memory && size) || !device || !mesh) return d3d9::D3DERR_INVALIDCALL;
  return LoadFromBytes(memory, size, options, device, adjacency, materials, numMaterials, mesh);
}

// Builds from the object on every call, without the store, and gathers no matrices from frames
// around it.
HRESULT D3DXLoadMeshFromXof(IDirectXFileData* meshData, DWORD options, IDirect3DDevice9* device,
                            ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh) {
  Clear(adjacency, materials, effectInstances, numMaterials, mesh);
  if (!meshData || !device || !mesh) return d3d9::D3DERR_INVALIDCALL;
  // Stays in scope until the build is done, as object is a plain pointer that owns nothing.
  std::shared_ptr<const xfile::Document> doc;
  const xfile::DataObject* object = detail::ObjectOf(meshData, &doc);
  if (!object) return d3d9::D3DERR_INVALIDCALL;
  // The type is compared by GUID, not by name, and an object without a type is refused too.
  if (!object->type || object->type->guid != xfile::StandardTemplates().Find("Mesh")->guid)
    return Invalid("the object is no Mesh");
  BuiltMesh built;
  std::string error;
  if (!xfile::BuildMesh(*object, built, error)) return Invalid(object->name.empty() ? error : object->name + ": " + error);
  HRESULT hr = MakeMesh(built, options, device, adjacency, materials, numMaterials, mesh);
  if (SUCCEEDED(hr)) detail::SetLastError("");
  return hr;
}

namespace {

// Reads a mesh's vertices into the layout of a built mesh, from whatever declaration it has.
HRESULT ReadMesh(ID3DXMesh* mesh, BuiltMesh& b) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = mesh->GetDeclaration(decl);
  if (FAILED(hr)) return hr;
  // Byte offsets within the vertex; -1 marks an absent component, since 0 is a valid offset.
  int position = -1, normal = -1, colour = -1, tex = -1;
  // Stream 0xFF is the end marker of a declaration. Elements of another type, stream or usage
  // index match nothing below and are left out of the result.
  for (int i = 0; i < int(MAX_FVF_DECL_SIZE) && decl[i].Stream != 0xFF; ++i) {
    const D3DVERTEXELEMENT9& e = decl[i];
    if (e.Stream != 0) continue;
    if (e.Usage == d3d9::D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == d3d9::D3DDECLTYPE_FLOAT3)
      position = e.Offset;
    else if (e.Usage == d3d9::D3DDECLUSAGE_NORMAL && e.UsageIndex == 0 && e.Type == d3d9::D3DDECLTYPE_FLOAT3)
      normal = e.Offset;
    else if (e.Usage == d3d9::D3DDECLUSAGE_COLOR && e.UsageIndex == 0 && e.Type == d3d9::D3DDECLTYPE_D3DCOLOR)
      colour = e.Offset;
    else if (e.Usage == d3d9::D3DDECLUSAGE_TEXCOORD && e.UsageIndex == 0 && e.Type == d3d9::D3DDECLTYPE_FLOAT2)
      tex = e.Offset;
  }
  if (position < 0) return D3DXERR_INVALIDMESH;
  b.fvf = xfile::kFvfXYZ | (normal >= 0 ? xfile::kFvfNormal : 0) | (colour >= 0 ? xfile::kFvfDiffuse : 0) |
          (tex >= 0 ? xfile::kFvfTex1 : 0);
  b.vertexCount = mesh->GetNumVertices();
  // The two strides can differ: position, normal, tangent and one 2D texture coordinate take 44
  // bytes in the mesh but 32 here, as the tangent is dropped.
  DWORD faces = mesh->GetNumFaces(), stride = mesh->GetNumBytesPerVertex(), outStride = b.Stride();
  b.vertices.assign(size_t(b.vertexCount) * outStride, 0);
  void* data = nullptr;
  if (FAILED(hr = mesh->LockVertexBuffer(d3d9::D3DLOCK_READONLY, &data))) return hr;
  for (uint32_t v = 0; v < b.vertexCount; ++v) {
    const uint8_t* src = static_cast<const uint8_t*>(data) + size_t(v) * stride;
    uint8_t* dst = &b.vertices[size_t(v) * outStride];
    // Components are packed in the fixed order position, normal, colour, texture coordinate,
    // wherever the source declaration places them.
    std::memcpy(dst, src + position, 12);
    dst += 12;
    if (normal >= 0) std::memcpy(dst, src + normal, 12), dst += 12;
    if (colour >= 0) std::memcpy(dst, src + colour, 4), dst += 4;
    if (tex >= 0) std::memcpy(dst, src + tex, 8);
  }
  mesh->UnlockVertexBuffer();
  if (FAILED(hr = mesh->LockIndexBuffer(d3d9::D3DLOCK_READONLY, &data))) return hr;
  b.indices.resize(size_t(faces) * 3);
  // The mesh's own option tells the width of its indices; 16-bit ones are widened, as BuiltMesh
  // holds 32-bit values.
  if (mesh->GetOptions() & D3DXMESH_32BIT) std::memcpy(b.indices.data(), data, b.indices.size() * 4);
  else
    for (size_t i = 0; i < b.indices.size(); ++i) b.indices[i] = static_cast<const uint16_t*>(data)[i];
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  if (FAILED(hr = mesh->LockAttributeBuffer(d3d9::D3DLOCK_READONLY, &attributes))) return hr;
  b.attributes.assign(attributes, attributes + faces);
  mesh->UnlockAttributeBuffer();
  // With 4 vertices only indices 0 to 3 pass. The check comes after the last unlock, so this
  // return leaves no buffer locked.
  for (uint32_t i : b.indices)
    if (i >= b.vertexCount) return D3DXERR_INVALIDMESH;
  return d3d9::S_OK;
}

}  // namespace

HRESULT D3DXSaveMeshToX(const char* fileName, ID3DXMesh* mesh, const DWORD* /*adjacency*/,
                        const D3DXMATERIAL* materials, const void* /*effectInstances*/, DWORD numMaterials,
                        DWORD /*format*/) {
  if (!fileName || !mesh || (numMaterials && !materials)) return d3d9::D3DERR_INVALIDCALL;
  // Only the vertices, indices, subsets and materials get filled; adjacency and sourcePoint stay
  // empty.
  BuiltMesh b;
  HRESULT hr = ReadMesh(mesh, b);
  if (FAILED(hr)) return hr;
  for (DWORD i = 0; i < numMaterials; ++i) {
    const d3d9::D3DMATERIAL9& m = materials[i].MatD3D;
    xfile::MeshMaterial x;
    const float diffuse[4] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a};
    std::memcpy(x.diffuse, diffuse, sizeof diffuse);
    x.power = m.Power;
    const float specular[3] = {m.Specular.r, m.Specular.g, m.Specular.b};
    const float emissive[3] = {m.Emissive.r, m.Emissive.g, m.Emissive.b};
    std::memcpy(x.specular, specular, sizeof specular);
    std::memcpy(x.emissive, emissive, sizeof emissive);
    // A null name leaves the texture empty, which stands for none.
    if (materials[i].pTextureFilename) x.texture = materials[i].pTextureFilename;
    b.materials.push_back(std::move(x));
  }
  std::string text = xfile::WriteMeshText(b);
  // Opening truncates the file, so it waits until the mesh has been read and the text is complete;
  // a failure in ReadMesh leaves an existing file as it was.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  // The flush is part of the test because a buffered write may fail only when the data goes out,
  // for example on a full disk.
  if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
    detail::SetLastError(std::string("cannot write ") + fileName);
    return d3d9::E_FAIL;
  }
  return d3d9::S_OK;
}

}  // namespace korvane::d3dx9
