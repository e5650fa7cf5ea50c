/*
 * Implements the mesh object and the free functions that build, convert, optimise, clean, weld,
 * simplify and ray-test it. Most operations follow one path: Read copies the buffers into a
 * MeshData with 32-bit indices, a meshops routine works on that copy, and Write stores the result,
 * remaking the buffers when the counts change. Ray tests skip the copy and work on the locked
 * buffers, or on cached boxes and positions that stay valid only while writes go through the mesh.
 * Drawing uses the attribute table if there is one and otherwise runs of equal attributes. The
 * free functions reach the mesh through Own, which refuses foreign implementations.
 */
#include "platform/d3dx9/d3dx9mesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx9/mesh_algorithms.h"

namespace korvane::d3dx9 {

using namespace d3d9;
using meshops::MeshData;

namespace {

// The low 17 bits of a flags word are mesh creation options. Optimize splits its flags here: these
// bits go to CloneMesh and the rest to OptimizeInplace.
constexpr DWORD kMeshOptionBits = 0x1FFFF;

D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
  return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

bool IsEnd(const D3DVERTEXELEMENT9& e) { return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED; }

// The result ends with the end marker even for a null declaration, so callers can walk it without
// a length. Reading stops after MAXD3DDECLLENGTH elements when the input has no marker of its own.
std::vector<D3DVERTEXELEMENT9> CopyDeclaration(const D3DVERTEXELEMENT9* decl) {
  std::vector<D3DVERTEXELEMENT9> out;
  for (UINT i = 0; decl && i < MAXD3DDECLLENGTH && !IsEnd(decl[i]); ++i) out.push_back(decl[i]);
  out.push_back(D3DDECL_END());
  return out;
}

// The Method field is not compared, so two declarations that differ only there count as the same.
bool SameElements(const std::vector<D3DVERTEXELEMENT9>& a, const std::vector<D3DVERTEXELEMENT9>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Stream != b[i].Stream || a[i].Offset != b[i].Offset || a[i].Type != b[i].Type ||
        a[i].Usage != b[i].Usage || a[i].UsageIndex != b[i].UsageIndex)
      return false;
  return true;
}

// Zero stands for "no vertex format describes this layout"; BindForDrawing then sets a declaration
// object instead.
DWORD FVFOf(const std::vector<D3DVERTEXELEMENT9>& decl) {
  DWORD fvf = 0;
  return SUCCEEDED(D3DXFVFFromDeclarator(decl.data(), &fvf)) ? fvf : 0;
}

// The managed bit wins when both bits are set, and neither bit means the default pool.
D3DPOOL PoolFor(DWORD options, DWORD managedBit, DWORD systemBit) {
  if (options & managedBit) return D3DPOOL_MANAGED;
  if (options & systemBit) return D3DPOOL_SYSTEMMEM;
  return D3DPOOL_DEFAULT;
}

DWORD UsageFor(DWORD options, DWORD dynamicBit, DWORD softwareBit, D3DPOOL pool) {
  DWORD usage = 0;
  // Direct3D 9 refuses dynamic usage on managed resources, so the bit is dropped outside the
  // default pool rather than letting buffer creation fail.
  if ((options & dynamicBit) && pool == D3DPOOL_DEFAULT) usage |= D3DUSAGE_DYNAMIC;
  if (options & softwareBit) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

// Copies `count` vertices from one layout to another: components both have are carried over
// (float vectors of different widths share their common part), the rest is zero.
void ConvertVertices(const std::uint8_t* src, const std::vector<D3DVERTEXELEMENT9>& from, UINT fromStride,
                     std::uint8_t* dst, const std::vector<D3DVERTEXELEMENT9>& to, UINT toStride, DWORD count) {
  // Clearing first is what gives unmatched components their zero. A FLOAT2 source copied into a
  // FLOAT3 target fills 8 of the 12 bytes and leaves z at 0; a FLOAT3 copied into a FLOAT4 leaves
  // w at 0, not 1.
  std::memset(dst, 0, std::size_t(count) * toStride);
  for (const D3DVERTEXELEMENT9& t : to) {
    if (IsEnd(t) || t.Stream != 0) continue;
    const D3DVERTEXELEMENT9* match = nullptr;
    // Elements are paired by usage and usage index, not by offset or order. The loop does not stop
    // at a match, so the last of several equal elements is taken.
    for (const D3DVERTEXELEMENT9& f : from)
      if (!IsEnd(f) && f.Stream == 0 && f.Usage == t.Usage && f.UsageIndex == t.UsageIndex) match = &f;
    if (!match) continue;
    UINT bytes = 0;
    // Equal types are copied whole. The types FLOAT1 to FLOAT4 are the lowest type values, so the
    // comparison admits just those to the partial copy; other type pairs are not converted and
    // stay zero.
    if (match->Type == t.Type) bytes = DeclTypeSize(t.Type);
    else if (match->Type <= D3DDECLTYPE_FLOAT4 && t.Type <= D3DDECLTYPE_FLOAT4)
      bytes = std::min(DeclTypeSize(match->Type), DeclTypeSize(t.Type));
    if (!bytes) continue;
    for (DWORD v = 0; v < count; ++v)
      std::memcpy(dst + std::size_t(v) * toStride + t.Offset, src + std::size_t(v) * fromStride + match->Offset, bytes);
  }
}

// Holds one reference to the device and to each of its two buffers, and keeps the face attributes
// in ordinary memory, since the device has no buffer for them. The cached data (face runs,
// position box, face boxes, declaration object) is built when first needed, so code that changes
// vertices, indices, attributes or layout must clear the matching flag.
class Mesh final : public ID3DXMesh {
 public:
  static HRESULT Create(IDirect3DDevice9* device, DWORD faces, DWORD vertices, DWORD options,
                        const D3DVERTEXELEMENT9* declaration, Mesh** out) {
    *out = nullptr;
    if (!device || !declaration || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> decl = CopyDeclaration(declaration);
    const UINT stride = D3DXGetDeclVertexSize(decl.data(), 0);
    if (stride == 0) return D3DERR_INVALIDCALL;
    // A 16-bit mesh may have at most 65535 vertices, which keeps the highest index at 65534. Write
    // repeats this test because new contents can bring more vertices.
    if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF) return D3DERR_INVALIDCALL;
    // The products are formed in 64 bits so that they cannot wrap before the comparison. Faces are
    // charged 12 bytes, three 32-bit indices, even for a 16-bit mesh, which caps them at
    // 178,956,970. With a 32-byte vertex the cap is 67,108,863 vertices.
    if (std::uint64_t(vertices) * stride > 0x7FFFFFFF || std::uint64_t(faces) * 12 > 0x7FFFFFFF)
      return E_OUTOFMEMORY;
    auto* mesh = new (std::nothrow) Mesh(device, options & kMeshOptionBits, std::move(decl), stride);
    if (!mesh) return E_OUTOFMEMORY;
    HRESULT hr = mesh->AllocateBuffers(faces, vertices);
    if (FAILED(hr)) {
      // The mesh was born with one reference, so this deletes it. The destructor copes with the
      // buffers still being null.
      mesh->Release();
      return hr;
    }
    *out = mesh;
    return D3D_OK;
  }

  // IUnknown
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ID3DXBaseMesh
  HRESULT DrawSubset(DWORD attribId) override {
    HRESULT hr = BindForDrawing();
    if (FAILED(hr)) return hr;
    // The first range with the attribute is drawn and ends the call, so a table must hold one
    // range per attribute; SetTableFrom ensures this by insisting on sorted faces. Direct3D wants
    // the first index, hence FaceStart times 3.
    for (const D3DXATTRIBUTERANGE& r : table_) {
      if (r.AttribId != attribId) continue;
      if (r.FaceCount == 0) return D3D_OK;
      return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount, r.FaceStart * 3,
                                           r.FaceCount);
    }
    if (!table_.empty()) return D3D_OK;  // a table without this attribute: nothing to draw
    // Without a table one attribute may be scattered over several runs. Attributes 0,0,1,1,1,0
    // give runs starting at faces 0, 2 and 5, so drawing subset 0 takes two calls, at index 0 and
    // index 15. Each call names the whole vertex range because the runs do not record which
    // vertices they use.
    for (const FaceRun& run : FaceRuns()) {
      if (run.attribId != attribId) continue;
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, run.start * 3, run.count);
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }
  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return vertices_; }
  DWORD GetFVF() override { return fvf_; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
    if (!declaration) return D3DERR_INVALIDCALL;
    // The end marker is part of decl_, so the caller's array needs room for one entry more than
    // D3DXGetDeclLength reports.
    std::copy(decl_.begin(), decl_.end(), declaration);
    return D3D_OK;
  }
  DWORD GetNumBytesPerVertex() override { return stride_; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }

  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) override {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl))) return D3DERR_INVALIDCALL;
    return CloneMesh(options, decl, device, cloneMesh);
  }

  HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                    ID3DXMesh** cloneMesh) override {
    if (!cloneMesh) return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    // The source is read before the copy is made, so a failed lock costs no new mesh. A null
    // device means the copy lives on this mesh's device.
    MeshData data;
    HRESULT hr = Read(data);
    if (FAILED(hr)) return hr;
    Mesh* copy = nullptr;
    hr = Create(device ? device : device_, faces_, vertices_, options, declaration, &copy);
    if (FAILED(hr)) return hr;
    // The copy's own Layout describes the target format, and its stride sizes the vertices.
    // Indices and attributes do not depend on the vertex layout and are moved over unchanged.
    MeshData converted = copy->Layout();
    converted.vertices.resize(std::size_t(vertices_) * copy->stride_);
    ConvertVertices(data.vertices.data(), decl_, stride_, converted.vertices.data(), copy->decl_, copy->stride_,
                    vertices_);
    converted.indices = std::move(data.indices);
    converted.attributes = std::move(data.attributes);
    hr = copy->Write(converted);
    if (FAILED(hr)) {
      copy->Release();
      return hr;
    }
    // This has to come after Create and Write, as AllocateBuffers empties the table. Face and
    // vertex numbers are the same in both meshes, so the ranges still fit.
    copy->table_ = table_;
    *cloneMesh = copy;
    return D3D_OK;
  }

  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    bufferShared_ = true;  // written where this mesh cannot see it: no cached bounds from now on
    vb_->AddRef();
    *buffer = vb_;
    return D3D_OK;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    indicesShared_ = true;  // as the vertex buffer's: no cached face boxes from now on
    ib_->AddRef();
    *buffer = ib_;
    return D3D_OK;
  }
  HRESULT LockVertexBuffer(DWORD flags, void** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    const HRESULT hr = vb_->Lock(0, 0, data, flags);
    // While a writable lock is open the caller can change positions at any moment, so RayHits
    // neither uses nor builds boxes until the count returns to zero. Read-only locks leave the
    // cache alone.
    if (SUCCEEDED(hr) && !(flags & D3DLOCK_READONLY)) {
      ++writeLocks_;
      boundsKnown_ = faceBoxesKnown_ = false;
    }
    return hr;
  }
  HRESULT UnlockVertexBuffer() override {
    const HRESULT hr = vb_->Unlock();
    // A write ends here: the bounds are taken afresh on the next ray test.
    if (writeLocks_ > 0) --writeLocks_;
    boundsKnown_ = faceBoxesKnown_ = false;
    return hr;
  }
  HRESULT LockIndexBuffer(DWORD flags, void** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    const HRESULT hr = ib_->Lock(0, 0, data, flags);
    if (SUCCEEDED(hr) && !(flags & D3DLOCK_READONLY)) {
      ++indexWriteLocks_;
      // The position box does not depend on the indices, so it survives an index write; the face
      // boxes do not.
      faceBoxesKnown_ = false;
    }
    return hr;
  }
  HRESULT UnlockIndexBuffer() override {
    const HRESULT hr = ib_->Unlock();
    if (indexWriteLocks_ > 0) --indexWriteLocks_;
    faceBoxesKnown_ = false;
    return hr;
  }

  // Meant to be called twice: first with a null table to learn the size, then with an array of at
  // least that many entries. The size is not used as a capacity for the copy.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (size) *size = DWORD(table_.size());
    if (table) std::copy(table_.begin(), table_.end(), table);
    return D3D_OK;
  }

  HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override {
    if (!adjacency) return D3DERR_INVALIDCALL;
    MeshData data;
    HRESULT hr = Read(data);
    if (FAILED(hr)) return hr;
    std::vector<std::uint32_t> reps(vertices_);
    // Null point representatives mean that each vertex stands for itself.
    for (DWORD v = 0; v < vertices_; ++v) reps[v] = pointReps ? pointReps[v] : v;
    const std::vector<std::uint32_t> adj = meshops::AdjacencyFromReps(data, reps);
    std::copy(adj.begin(), adj.end(), adjacency);
    return D3D_OK;
  }

  HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override {
    if (!pointReps) return D3DERR_INVALIDCALL;
    MeshData data;
    HRESULT hr = Read(data);
    if (FAILED(hr)) return hr;
    // Vertices meet where adjacent faces have corners at the same place.
    std::vector<std::uint32_t> reps(vertices_);
    for (DWORD v = 0; v < vertices_; ++v) reps[v] = v;
    // Finds the representative of a group, shortening the path as it climbs. Groups are joined by
    // hanging the larger root under the smaller, so a representative is the lowest vertex number
    // of its group. Joining 5 with 9 and then 2 with 9 sets reps[9] = 5 and reps[5] = 2, and all
    // three end at 2.
    auto root = [&](std::uint32_t v) {
      while (reps[v] != v) v = reps[v] = reps[reps[v]];
      return v;
    };
    if (adjacency && data.IndicesValid()) {
      for (DWORD f = 0; f < faces_; ++f)
        for (DWORD k = 0; k < 3; ++k) {
          const DWORD g = adjacency[3 * f + k];
          // An edge without a neighbour holds a number beyond the face count, so this test skips
          // open edges as well as bad entries.
          if (g >= faces_) continue;
          for (DWORD a = 0; a < 3; ++a)
            for (DWORD b = 0; b < 3; ++b) {
              const std::uint32_t va = data.indices[3 * f + a], vb = data.indices[3 * g + b];
              const meshops::Vec3 pa = data.Position(va), pb = data.Position(vb);
              // The comparison is exact, so corners that differ by a rounding error stay apart.
              // Joining two vertices already in one group writes a root onto itself and changes
              // nothing.
              if (pa.x == pb.x && pa.y == pb.y && pa.z == pb.z) {
                const std::uint32_t ra = root(va), rb = root(vb);
                reps[std::max(ra, rb)] = std::min(ra, rb);
              }
            }
        }
    }
    for (DWORD v = 0; v < vertices_; ++v) pointReps[v] = root(v);
    return D3D_OK;
  }

  HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override {
    if (!adjacency) return D3DERR_INVALIDCALL;
    MeshData data;
    HRESULT hr = Read(data);
    if (FAILED(hr)) return hr;
    if (!data.IndicesValid()) return D3DXERR_INVALIDMESH;
    const std::vector<std::uint32_t> adj = meshops::Adjacency(data, epsilon);
    std::copy(adj.begin(), adj.end(), adjacency);
    return D3D_OK;
  }

  HRESULT UpdateSemantics(const D3DVERTEXELEMENT9* declaration) override {
    std::vector<D3DVERTEXELEMENT9> decl = CopyDeclaration(declaration);
    // The vertex bytes stay where they are and are merely read differently, so the new layout must
    // have the same size. A 32-byte vertex can take another 32-byte layout but not a 24-byte one.
    if (!declaration || D3DXGetDeclVertexSize(decl.data(), 0) != stride_) return D3DERR_INVALIDCALL;
    decl_ = std::move(decl);
    fvf_ = FVFOf(decl_);
    boundsKnown_ = faceBoxesKnown_ = false;  // the position may lie elsewhere in the vertex now
    // The old declaration object describes the former layout; the next draw that needs one creates
    // it from decl_.
    ReleaseDeclaration();
    return D3D_OK;
  }

  // ID3DXMesh
  HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    // The cached runs are dropped both here and on unlock: a draw between the two calls may
    // rebuild them from half-written attributes.
    runsKnown_ = false;
    return D3D_OK;
  }
  HRESULT UnlockAttributeBuffer() override {
    runsKnown_ = false;
    return D3D_OK;
  }

  HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                   ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) override {
    if (!optMesh) return D3DERR_INVALIDCALL;
    *optMesh = nullptr;
    ID3DXMesh* copy = nullptr;
    // The copy's pools and index width come from the flags passed in, not from the options of this
    // mesh. The source mesh is left as it was.
    HRESULT hr = CloneMesh(flags & kMeshOptionBits, decl_.data(), device_, &copy);
    if (FAILED(hr)) return hr;
    hr = copy->OptimizeInplace(flags & ~kMeshOptionBits, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
      copy->Release();
      return hr;
    }
    *optMesh = copy;
    return D3D_OK;
  }

  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          ID3DXBuffer** vertexRemap) override {
    if (vertexRemap) *vertexRemap = nullptr;
    MeshData data;
    HRESULT hr = Read(data);
    if (FAILED(hr)) return hr;
    if (!data.IndicesValid()) return D3DXERR_INVALIDMESH;
    std::vector<std::uint32_t> faceOrder, vertexOrder;
    // faceOrder comes back as new face to old face, and data is rearranged in place. Nothing
    // reaches the buffers before Write, so a failure up to here leaves the mesh unchanged.
    meshops::Optimize(data, flags, faceOrder, vertexOrder);
    hr = Write(data);
    if (FAILED(hr)) return hr;
    // This must follow Write, which can clear the table through AllocateBuffers.
    if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) SetTableFrom(data);
    if (adjacencyOut) {
      // The faces keep their corner order, so adjacency only needs the faces renumbered.
      std::vector<std::uint32_t> newFace(faceOrder.size());
      // Inverts the order to get old face to new face. With faceOrder {2, 0, 1}, newFace is {1, 2,
      // 0}: new face 0 takes the neighbours of old face 2, and a neighbour recorded there as old
      // face 0 is written as 1.
      for (std::uint32_t f = 0; f < faceOrder.size(); ++f) newFace[faceOrder[f]] = f;
      // The input is copied before any output is written, so the caller may pass one array for
      // both.
      const std::vector<std::uint32_t> before = adjacencyIn ? std::vector<std::uint32_t>(adjacencyIn, adjacencyIn + data.indices.size())
                                                            : std::vector<std::uint32_t>();
      // With no input the adjacency is computed from the rearranged data and already uses the new
      // face numbers, which is why the loop copies it without renumbering.
      const std::vector<std::uint32_t> computed = adjacencyIn ? std::vector<std::uint32_t>() : meshops::Adjacency(data, 0);
      for (std::uint32_t f = 0; f < faceOrder.size(); ++f)
        for (int k = 0; k < 3; ++k) {
          if (!adjacencyIn) {
            adjacencyOut[3 * f + k] = computed[3 * f + k];
            continue;
          }
          const DWORD old = before[3 * faceOrder[f] + k];
          adjacencyOut[3 * f + k] = old < newFace.size() ? newFace[old] : meshops::kNone;
        }
    }
    if (faceRemap) std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
    if (vertexRemap) return MakeBuffer(vertexOrder, vertexRemap);
    return D3D_OK;
  }

  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override {
    if (!table && size) return D3DERR_INVALIDCALL;
    // The sums are 64-bit because a 32-bit one could wrap: a start of 0xFFFFFFFF with a count of 2
    // would come out as 1 and pass. The whole table is checked before the old one is replaced.
    for (DWORD i = 0; i < size; ++i)
      if (std::uint64_t(table[i].FaceStart) + table[i].FaceCount > faces_ ||
          std::uint64_t(table[i].VertexStart) + table[i].VertexCount > vertices_)
        return D3DERR_INVALIDCALL;
    table_.assign(table, table + size);
    return D3D_OK;
  }

  // Own helpers, used by the free D3DX functions below.
  MeshData Layout() const {
    // Describes the format alone and leaves vertices, indices and attributes empty. Elements
    // outside stream 0 are left out, as the mesh has a single vertex buffer.
    MeshData data;
    data.stride = stride_;
    for (const D3DVERTEXELEMENT9& e : decl_) {
      if (IsEnd(e) || e.Stream != 0) continue;
      data.elements.push_back({e.Offset, e.Type, e.Usage, e.UsageIndex});
      if ((e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT) && e.UsageIndex == 0)
        data.positionOffset = e.Offset;
    }
    return data;
  }

  // Fills data with a full copy, so callers may change it freely and the mesh sees nothing until
  // Write. It locks the buffers directly and read-only, which leaves the ray-test caches valid.
  // Indices are widened to 32 bits whatever the mesh uses and are not range-checked; callers ask
  // IndicesValid for that.
  HRESULT Read(MeshData& data) {
    data = Layout();
    void* bits = nullptr;
    HRESULT hr = vb_->Lock(0, 0, &bits, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const auto* v = static_cast<const std::uint8_t*>(bits);
    data.vertices.assign(v, v + std::size_t(vertices_) * stride_);
    vb_->Unlock();
    hr = ib_->Lock(0, 0, &bits, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    data.indices.resize(std::size_t(faces_) * 3);
    if (options_ & D3DXMESH_32BIT) {
      std::memcpy(data.indices.data(), bits, data.indices.size() * 4);
    } else {
      const auto* i16 = static_cast<const std::uint16_t*>(bits);
      for (std::size_t i = 0; i < data.indices.size(); ++i) data.indices[i] = i16[i];
    }
    ib_->Unlock();
    data.attributes.assign(attributes_.begin(), attributes_.end());
    return D3D_OK;
  }

  // The ray's hits on the buffers as they lie, without copying them (the ground and pick tests
  // run every frame). A ray that passes the box of the positions meets no face: the picks test
  // every object of the scene, and most lie beside the ray.
  HRESULT RayHits(const meshops::Vec3& origin, const meshops::Vec3& direction, meshops::RayHit& nearest,
                  std::uint32_t& count, std::vector<meshops::RayHit>* all) {
    count = 0;
    meshops::FaceView view;
    view.vertexCount = vertices_;
    view.stride = stride_;
    for (const D3DVERTEXELEMENT9& e : decl_) {
      if (!IsEnd(e) && e.Stream == 0 && (e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT) &&
          e.UsageIndex == 0)
        view.positionOffset = e.Offset;
    }
    view.faceCount = faces_;
    // The box is only trusted while every write to the positions passes through this mesh.
    const bool boxed = !bufferShared_ && writeLocks_ == 0 && !ExhaustiveRayTests;
    // A box already taken spares the locks too.
    if (boxed && boundsKnown_ && boundsUsable_ && meshops::RayMissesBox(origin, direction, boundsMin_, boundsMax_))
      return D3D_OK;
    // Face boxes depend on positions as well as indices, so they need every condition of the
    // position box and the same two conditions for the index buffer.
    const bool grouped = boxed && !indicesShared_ && indexWriteLocks_ == 0;
    // The faces kept beside their boxes: the ray meets the copy and locks nothing.
    if (grouped && faceBoxesKnown_ && faceBoxesUsable_ && !keptPositions_.empty()) {
      meshops::FaceView kept;
      kept.vertices = reinterpret_cast<const std::uint8_t*>(keptPositions_.data());
      kept.vertexCount = vertices_;
      kept.stride = sizeof(meshops::Vec3);
      kept.indices32 = keptIndices_.data();
      kept.faceCount = faces_;
      count = meshops::RayHits(kept, origin, direction, nearest, all, &faceBoxes_);
      return D3D_OK;
    }
    void* vertexBits = nullptr;
    void* indexBits = nullptr;
    HRESULT hr = vb_->Lock(0, 0, &vertexBits, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    view.vertices = static_cast<const std::uint8_t*>(vertexBits);
    // Built under the lock that this ray needs anyway. An unusable result is remembered too, so a
    // mesh with a non-finite position is not scanned again for each ray.
    if (boxed && !boundsKnown_) {
      boundsUsable_ = meshops::PositionBox(view, boundsMin_, boundsMax_);
      boundsKnown_ = true;
    }
    // The earlier test could not run if the box was unknown, so the ray is tested again here,
    // before the index buffer is locked.
    if (boxed && boundsUsable_ && meshops::RayMissesBox(origin, direction, boundsMin_, boundsMax_)) {
      vb_->Unlock();
      return D3D_OK;
    }
    hr = ib_->Lock(0, 0, &indexBits, D3DLOCK_READONLY);
    if (FAILED(hr)) {
      vb_->Unlock();
      return hr;
    }
    if (options_ & D3DXMESH_32BIT) view.indices32 = static_cast<const std::uint32_t*>(indexBits);
    else view.indices16 = static_cast<const std::uint16_t*>(indexBits);
    // Runs once after a change to positions or indices. KeepFaces must come after faceBoxesUsable_
    // is set, because it reads that flag, and before the unlocks, because it copies from the
    // locked memory.
    if (grouped && !faceBoxesKnown_) {
      faceBoxesUsable_ = meshops::BuildFaceBoxes(view, faceBoxes_);
      faceBoxesKnown_ = true;
      KeepFaces(view);
    }
    // A null box pointer makes the test go without face boxes; this is the path for shared
    // buffers, open write locks and ExhaustiveRayTests.
    count = meshops::RayHits(view, origin, direction, nearest, all, grouped && faceBoxesUsable_ ? &faceBoxes_ : nullptr);
    ib_->Unlock();
    vb_->Unlock();
    return D3D_OK;
  }

  // Copies the positions and indices for the next rays where the buffers keep their contents on
  // their own (managed or system memory; a default-pool buffer may be lost with the device).
  void KeepFaces(const meshops::FaceView& view) {
    // Emptying both arrays first matters: RayHits takes an empty keptPositions_ as the sign that
    // it must lock the buffers.
    keptPositions_.clear();
    keptIndices_.clear();
    const bool keeps = PoolFor(options_, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM) != D3DPOOL_DEFAULT &&
                       PoolFor(options_, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM) != D3DPOOL_DEFAULT;
    if (!faceBoxesUsable_ || !keeps) return;
    keptPositions_.resize(view.vertexCount);
    // Picks the position out of each interleaved vertex and packs the results tightly. Copying
    // bytes avoids any demand on the alignment of the position within the vertex.
    for (std::uint32_t v = 0; v < view.vertexCount; ++v)
      std::memcpy(&keptPositions_[v], view.vertices + std::size_t(v) * view.stride + view.positionOffset,
                  sizeof(meshops::Vec3));
    keptIndices_.resize(std::size_t(view.faceCount) * 3);
    for (std::size_t i = 0; i < keptIndices_.size(); ++i)
      keptIndices_[i] = view.indices32 ? view.indices32[i] : view.indices16[i];
  }

  // Stores new contents; buffers are remade when the counts change.
  HRESULT Write(const MeshData& data) {
    const DWORD vertices = data.VertexCount(), faces = data.FaceCount();
    if (vertices == 0 || faces == 0) return D3DXERR_INVALIDMESH;
    if (!(options_ & D3DXMESH_32BIT) && vertices > 0xFFFF) return D3DERR_INVALIDCALL;
    // Remaking the buffers also resets the attributes and the table; the attributes are restored
    // below, while the table is left to the caller. With equal counts the buffers and the table
    // stay.
    if (vertices != vertices_ || faces != faces_) {
      HRESULT hr = AllocateBuffers(faces, vertices);
      if (FAILED(hr)) return hr;
    }
    void* bits = nullptr;
    // Cleared before the locks, so that a write failing halfway cannot leave boxes that describe
    // the old contents.
    boundsKnown_ = faceBoxesKnown_ = false;
    HRESULT hr = vb_->Lock(0, 0, &bits, 0);
    if (FAILED(hr)) return hr;
    std::memcpy(bits, data.vertices.data(), data.vertices.size());
    vb_->Unlock();
    hr = ib_->Lock(0, 0, &bits, 0);
    if (FAILED(hr)) return hr;
    if (options_ & D3DXMESH_32BIT) {
      std::memcpy(bits, data.indices.data(), data.indices.size() * 4);
    } else {
      auto* i16 = static_cast<std::uint16_t*>(bits);
      for (std::size_t i = 0; i < data.indices.size(); ++i) i16[i] = std::uint16_t(data.indices[i]);
    }
    ib_->Unlock();
    attributes_.assign(data.attributes.begin(), data.attributes.end());
    // Faces without an attribute get 0 and surplus attributes are cut off, so attributes_ holds
    // one entry per face, as FaceRuns and LockAttributeBuffer rely on.
    attributes_.resize(faces, 0);
    runsKnown_ = false;
    return D3D_OK;
  }

  // The table of a mesh whose faces are grouped by attribute; none otherwise.
  void SetTableFrom(const MeshData& data) {
    table_.clear();
    // Attributes 0,0,1,0 would need two ranges for attribute 0, of which DrawSubset would draw the
    // first alone. Such a mesh keeps an empty table and is drawn by runs.
    if (!std::is_sorted(data.attributes.begin(), data.attributes.end())) return;
    for (const meshops::AttributeRange& r : meshops::AttributeTable(data))
      table_.push_back({r.attribId, r.faceStart, r.faceCount, r.vertexStart, r.vertexCount});
  }
  void KeepTableIfGrouped(const MeshData& data) {
    if (!table_.empty()) SetTableFrom(data);
  }

  // Stores each value in 4 bytes and hands the buffer's reference to the caller.
  static HRESULT MakeBuffer(const std::vector<std::uint32_t>& values, ID3DXBuffer** out) {
    HRESULT hr = D3DXCreateBuffer(DWORD(values.size() * 4), out);
    if (FAILED(hr)) return hr;
    if (!values.empty()) std::memcpy((*out)->GetBufferPointer(), values.data(), values.size() * 4);
    return D3D_OK;
  }

  IDirect3DDevice9* Device() const { return device_; }
  const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return decl_; }

 private:
  // Takes the device reference that the destructor gives back. The buffers are not made here,
  // because a constructor could not return their HRESULT.
  Mesh(IDirect3DDevice9* device, DWORD options, std::vector<D3DVERTEXELEMENT9> decl, UINT stride)
      : device_(device), options_(options), decl_(std::move(decl)), stride_(stride) {
    device_->AddRef();
    fvf_ = FVFOf(decl_);
  }
  ~Mesh() override {
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    ReleaseDeclaration();
    device_->Release();
  }

  // Makes both new buffers before letting go of the old ones, so a failure leaves the mesh with
  // its former contents. On success the buffers are uninitialised, all attributes are 0 and the
  // table is empty; the caller must fill them.
  HRESULT AllocateBuffers(DWORD faces, DWORD vertices) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    const D3DPOOL vbPool = PoolFor(options_, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM);
    const D3DPOOL ibPool = PoolFor(options_, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM);
    HRESULT hr = device_->CreateVertexBuffer(
        vertices * stride_, UsageFor(options_, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING, vbPool), fvf_,
        vbPool, &vb, nullptr);
    if (FAILED(hr)) return hr;
    const bool wide = options_ & D3DXMESH_32BIT;
    // The size is three indices per face at 2 or 4 bytes each: 12 faces take 72 bytes in a 16-bit
    // mesh and 144 in a 32-bit one.
    hr = device_->CreateIndexBuffer(faces * 3 * (wide ? 4 : 2),
                                    UsageFor(options_, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING, ibPool),
                                    wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, ibPool, &ib, nullptr);
    if (FAILED(hr)) {
      vb->Release();
      return hr;
    }
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    vb_ = vb;
    ib_ = ib;
    boundsKnown_ = faceBoxesKnown_ = false;
    faces_ = faces;
    vertices_ = vertices;
    attributes_.assign(faces, 0);
    runsKnown_ = false;
    table_.clear();
    return D3D_OK;
  }

  // Sets the vertex layout, the vertex buffer and the index buffer on the device, leaving all
  // other state to the caller. The declaration object is created at the first draw that needs it
  // and kept until the layout changes or the mesh is destroyed.
  HRESULT BindForDrawing() {
    HRESULT hr;
    if (fvf_) {
      hr = device_->SetFVF(fvf_);
    } else {
      if (!declObject_) {
        hr = device_->CreateVertexDeclaration(decl_.data(), &declObject_);
        if (FAILED(hr)) return hr;
      }
      hr = device_->SetVertexDeclaration(declObject_);
    }
    if (FAILED(hr)) return hr;
    hr = device_->SetStreamSource(0, vb_, 0, stride_);
    if (FAILED(hr)) return hr;
    return device_->SetIndices(ib_);
  }

  void ReleaseDeclaration() {
    if (declObject_) declObject_->Release();
    declObject_ = nullptr;
  }

  // Starts at 1 for the creator, who must not add a reference of its own. The counter is a plain
  // integer, so calls from several threads need outside locking.
  ULONG refs_ = 1;
  IDirect3DDevice9* device_;
  DWORD options_;
  std::vector<D3DVERTEXELEMENT9> decl_;
  UINT stride_;
  DWORD fvf_ = 0;
  DWORD faces_ = 0, vertices_ = 0;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  d3d9::IDirect3DVertexDeclaration9* declObject_ = nullptr;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  // The runs of faces of one attribute, in face order, for drawing a mesh without a table: found
  // once after each write of the attributes instead of at every draw of every frame.
  struct FaceRun {
    DWORD attribId, start, count;
  };
  std::vector<FaceRun> runs_;
  bool runsKnown_ = false;
  const std::vector<FaceRun>& FaceRuns() {
    if (runsKnown_) return runs_;
    runs_.clear();
    // Each pass starts a run at f and ends it at the first different attribute, so the runs cover
    // all faces without gaps or overlap. The inner loop advances at least once, which guarantees
    // progress.
    for (DWORD f = 0; f < faces_;) {
      DWORD end = f;
      while (end < faces_ && attributes_[end] == attributes_[f]) ++end;
      runs_.push_back({attributes_[f], f, end - f});
      f = end;
    }
    runsKnown_ = true;
    return runs_;
  }
  // The box of the positions for the ray tests, taken when first needed after a write; unusable
  // when a position is not finite (its faces are then tested one by one, as without a box).
  bool boundsKnown_ = false, boundsUsable_ = false, bufferShared_ = false;
  // Counts writable vertex locks still open; the boxes are bypassed while it is above zero.
  int writeLocks_ = 0;
  meshops::Vec3 boundsMin_, boundsMax_;
  // The boxes of runs of faces, taken with the bounds, also only while every write to the
  // indices passes through this mesh.
  bool faceBoxesKnown_ = false, faceBoxesUsable_ = false, indicesShared_ = false;
  int indexWriteLocks_ = 0;
  meshops::FaceBoxes faceBoxes_;
  // With usable face boxes: the positions and indices they were taken from (empty when the
  // buffers are in the default pool).
  std::vector<meshops::Vec3> keptPositions_;
  std::vector<std::uint32_t> keptIndices_;
};

// The functions below work on meshes made here; anything else is refused.
Mesh* Own(ID3DXBaseMesh* mesh) { return dynamic_cast<Mesh*>(mesh); }

// Makes a mesh with the options, layout and device of the model but with the contents of data,
// which must use the model's vertex stride. The attribute table is not carried over; callers set
// it. On failure out is null and nothing needs releasing.
HRESULT NewMeshLike(Mesh* model, const MeshData& data, Mesh** out) {
  HRESULT hr = Mesh::Create(model->Device(), data.FaceCount(), data.VertexCount(), model->GetOptions(),
                            model->Declaration().data(), out);
  if (FAILED(hr)) return hr;
  hr = (*out)->Write(data);
  if (FAILED(hr)) {
    (*out)->Release();
    *out = nullptr;
  }
  return hr;
}

}  // namespace

// ---- Vertex formats and declarations

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
  // The elements are gathered in a local list and copied out at the end, so a refused format
  // leaves the caller's array untouched.
  if (!declaration) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> out;
  WORD offset = 0;
  // Places each element directly after the previous one, so the order of the calls below fixes the
  // layout. Position, normal and one two-component texture coordinate land at offsets 0, 12 and
  // 24, for a vertex of 32 bytes.
  auto add = [&](BYTE type, BYTE usage, BYTE index = 0) {
    out.push_back(Element(offset, type, usage, index));
    offset = WORD(offset + DeclTypeSize(type));
  };
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  switch (position) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION); break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5: {
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
      // The XYZB codes go up in steps of 2, so XYZB3 gives 3 betas. If the last beta holds packed
      // indices, two remain as weights, stored as FLOAT2 and followed by the index element.
      int betas = int((position - D3DFVF_XYZB1) / 2 + 1);
      const bool lastIndices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
      if (lastIndices) --betas;
      // The widest float type has four components, so XYZB5 is accepted only when its fifth beta
      // holds the indices.
      if (betas > 4) return D3DERR_INVALIDCALL;
      if (betas > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + betas - 1), D3DDECLUSAGE_BLENDWEIGHT);
      if (lastIndices)
        add(fvf & D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES);
      break;
    }
    default: return D3DERR_INVALIDCALL;
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (texCount > 8) return D3DERR_INVALIDCALL;
  for (DWORD i = 0; i < texCount; ++i) {
    // Each texture coordinate set has a 2-bit size code starting at bit 16, and the codes do not
    // follow the number of components: 0 means two, 1 three, 2 four and 3 one. Set 1 is read from
    // bits 18 and 19.
    static const BYTE types[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    add(types[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
  }
  out.push_back(D3DDECL_END());
  std::copy(out.begin(), out.end(), declaration);
  return D3D_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
  if (!declaration || !fvf) return D3DERR_INVALIDCALL;
  const std::vector<D3DVERTEXELEMENT9> decl = CopyDeclaration(declaration);
  DWORD result = 0;
  // weights counts betas as the position codes do, with packed indices as one more. A FLOAT3
  // weight (type value 2, so 3 betas) plus a UBYTE4 index element gives 4, which becomes XYZB4.
  int texCount = 0, weights = 0;
  for (const D3DVERTEXELEMENT9& e : decl) {
    if (IsEnd(e)) break;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION: result |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ; break;
      case D3DDECLUSAGE_POSITIONT: result |= D3DFVF_XYZRHW; break;
      case D3DDECLUSAGE_BLENDWEIGHT: weights += int(e.Type) + 1; break;
      case D3DDECLUSAGE_BLENDINDICES:
        ++weights;
        result |= e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
        break;
      case D3DDECLUSAGE_NORMAL: result |= D3DFVF_NORMAL; break;
      case D3DDECLUSAGE_PSIZE: result |= D3DFVF_PSIZE; break;
      case D3DDECLUSAGE_COLOR: result |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
      case D3DDECLUSAGE_TEXCOORD: {
        static const DWORD sizes[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                       D3DFVF_TEXTUREFORMAT4};
        if (e.Type > D3DDECLTYPE_FLOAT4 || e.UsageIndex > 7) return D3DERR_INVALIDCALL;
        result |= sizes[e.Type] << (16 + 2 * e.UsageIndex);
        // The count follows the highest index, not the number of elements. A declaration with just
        // set 2 yields a count of 3 and is then refused by the comparison at the end, which
        // rebuilds three sets.
        texCount = std::max(texCount, int(e.UsageIndex) + 1);
        break;
      }
      default: return D3DERR_INVALIDCALL;
    }
  }
  if (weights > 0) {
    // Blend formats replace the plain XYZ code, so weights cannot go with a transformed or
    // four-component position. Five betas are the most the codes can express.
    if ((result & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || weights > 5) return D3DERR_INVALIDCALL;
    result = (result & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + DWORD(weights - 1) * 2);
  }
  result |= DWORD(texCount) << D3DFVF_TEXCOUNT_SHIFT;
  // Only a declaration laid out exactly as its vertex format would be has one.
  D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
  // The switch above ignores streams, offsets and order, and this round trip catches them. A
  // normal placed before the position gives the same flags, but rebuilding puts the position
  // first, so the declaration is refused.
  if (FAILED(D3DXDeclaratorFromFVF(result, check)) || !SameElements(CopyDeclaration(check), decl))
    return D3DERR_INVALIDCALL;
  *fvf = result;
  return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  return SUCCEEDED(D3DXDeclaratorFromFVF(fvf, decl)) ? D3DXGetDeclVertexSize(decl, 0) : 0;
}

// Takes the furthest end of an element in the stream, not the sum of sizes. A FLOAT3 at offset 0
// and a FLOAT2 at 16 give 24, gap included, while padding after the last element is not seen. A
// null declaration or an unused stream gives 0, which Mesh::Create refuses.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
  UINT size = 0;
  for (UINT i = 0; declaration && i < MAXD3DDECLLENGTH && !IsEnd(declaration[i]); ++i)
    if (declaration[i].Stream == stream)
      size = std::max<UINT>(size, declaration[i].Offset + DeclTypeSize(declaration[i].Type));
  return size;
}

// The end marker is not counted, so a copy of the declaration needs one entry more.
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
  UINT n = 0;
  while (declaration && n < MAXD3DDECLLENGTH && !IsEnd(declaration[n])) ++n;
  return n;
}

// ---- Creation

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  Mesh* made = nullptr;
  // Create sets its result to null before any check, so the caller's pointer is null whenever this
  // fails.
  const HRESULT hr = Mesh::Create(device, numFaces, numVertices, options, declaration, &made);
  *mesh = made;
  return hr;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(fvf, decl))) return D3DERR_INVALIDCALL;
  return D3DXCreateMesh(numFaces, numVertices, options, decl, device, mesh);
}

HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (adjacency) *adjacency = nullptr;
  // Written as a negated comparison so that NaN is refused along with negative sizes; zero is
  // allowed and gives a flat box.
  if (!(width >= 0) || !(height >= 0) || !(depth >= 0)) return D3DERR_INVALIDCALL;
  ID3DXMesh* made = nullptr;
  // Six sides of two triangles make 12 faces, and four corners per side make 24 vertices: corners
  // are not shared between sides because each side has its own normal.
  HRESULT hr = D3DXCreateMeshFVF(12, 24, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &made);
  if (FAILED(hr)) return hr;
  const MeshData box = meshops::MakeBox(width, height, depth);
  hr = Own(made)->Write(box);
  if (SUCCEEDED(hr) && adjacency) hr = Mesh::MakeBuffer(meshops::Adjacency(box, 0), adjacency);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *mesh = made;
  return D3D_OK;
}

// ---- Operations

HRESULT D3DXCleanMesh(DWORD cleanType, ID3DXMesh* meshIn, const DWORD* adjacencyIn, ID3DXMesh** meshOut,
                      DWORD* adjacencyOut, ID3DXBuffer** errorsAndWarnings) {
  if (errorsAndWarnings) *errorsAndWarnings = nullptr;
  if (!meshOut) return D3DERR_INVALIDCALL;
  *meshOut = nullptr;
  Mesh* in = Own(meshIn);
  if (!in) return D3DERR_INVALIDCALL;
  MeshData data;
  HRESULT hr = in->Read(data);
  if (FAILED(hr)) return hr;
  if (!data.IndicesValid()) {
    if (errorsAndWarnings) {
      // sizeof counts the closing zero, so the buffer holds a complete C string. Failing to create
      // the buffer does not change the error returned.
      static const char text[] = "the index buffer names vertices beyond the vertex count";
      if (SUCCEEDED(D3DXCreateBuffer(sizeof text, errorsAndWarnings)))
        std::memcpy((*errorsAndWarnings)->GetBufferPointer(), text, sizeof text);
    }
    return D3DXERR_INVALIDMESH;
  }
  std::vector<std::uint32_t> adjacency;
  if (adjacencyIn) adjacency.assign(adjacencyIn, adjacencyIn + std::size_t(data.FaceCount()) * 3);
  else adjacency = meshops::Adjacency(data, 0);
  // Bow ties are the one kind of cleaning done; with other flags the result is a plain copy. The
  // adjacency is passed along with the data and is what the caller gets back in adjacencyOut.
  if (cleanType & D3DXCLEAN_BOWTIES) meshops::SplitBowties(data, adjacency);
  Mesh* out = nullptr;
  hr = NewMeshLike(in, data, &out);
  if (FAILED(hr)) return hr;
  DWORD size = 0;
  in->GetAttributeTable(nullptr, &size);
  // The new mesh gets a table if the input had one, rebuilt from the new data because the vertex
  // ranges may have changed.
  if (size) out->SetTableFrom(data);
  if (adjacencyOut) std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
  *meshOut = out;
  return D3D_OK;
}

HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons, const DWORD* adjacencyIn,
                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
  if (vertexRemap) *vertexRemap = nullptr;
  Mesh* m = Own(mesh);
  if (!m) return D3DERR_INVALIDCALL;
  MeshData data;
  HRESULT hr = m->Read(data);
  if (FAILED(hr)) return hr;
  if (!data.IndicesValid()) return D3DXERR_INVALIDMESH;
  meshops::WeldTolerances tolerances;
  if (epsilons) {
    tolerances.position = epsilons->Position, tolerances.blendWeights = epsilons->BlendWeights;
    tolerances.normal = epsilons->Normal, tolerances.pointSize = epsilons->PSize;
    tolerances.specular = epsilons->Specular, tolerances.diffuse = epsilons->Diffuse;
    std::copy(epsilons->Texcoord, epsilons->Texcoord + 8, tolerances.texcoord);
    tolerances.tangent = epsilons->Tangent, tolerances.binormal = epsilons->Binormal;
    tolerances.tessFactor = epsilons->TessFactor;
  }
  // Welds data in place and returns the new number of each old vertex. Without epsilons the
  // default tolerances of WeldTolerances apply.
  const std::vector<std::uint32_t> oldToNew = meshops::Weld(data, tolerances, flags & 7);
  hr = m->Write(data);
  if (FAILED(hr)) return hr;
  m->KeepTableIfGrouped(data);
  if (adjacencyOut) {
    if (adjacencyIn) {
      // Faces keep their numbers here, as the identity faceRemap below also shows, so the given
      // adjacency is passed through. The copy is skipped when both pointers are the same array.
      if (adjacencyIn != adjacencyOut) std::copy(adjacencyIn, adjacencyIn + std::size_t(data.FaceCount()) * 3, adjacencyOut);
    }
    else {
      const std::vector<std::uint32_t> adj = meshops::Adjacency(data, 0);
      std::copy(adj.begin(), adj.end(), adjacencyOut);
    }
  }
  if (faceRemap)
    for (DWORD f = 0; f < data.FaceCount(); ++f) faceRemap[f] = f;
  if (vertexRemap) {
    std::vector<std::uint32_t> newToOld(data.VertexCount(), meshops::kNone);
    // Walks from the last vertex down, so the lowest old vertex of a welded group is written last
    // and wins. With oldToNew {0, 1, 0}, entry 0 is first set to 2 and then to 0, giving {0, 1}.
    // Old vertices whose new number is out of range are passed over.
    for (std::uint32_t v = oldToNew.size(); v-- > 0;)
      if (oldToNew[v] < newToOld.size()) newToOld[oldToNew[v]] = v;
    return Mesh::MakeBuffer(newToOld, vertexRemap);
  }
  return D3D_OK;
}

HRESULT D3DXSimplifyMesh(ID3DXMesh* meshIn, const DWORD*, const D3DXATTRIBUTEWEIGHTS*, const float*, DWORD minValue,
                         DWORD options, ID3DXMesh** meshOut) {
  if (!meshOut) return D3DERR_INVALIDCALL;
  *meshOut = nullptr;
  Mesh* in = Own(meshIn);
  if (!in || !(options & (D3DXMESHSIMP_VERTEX | D3DXMESHSIMP_FACE))) return D3DERR_INVALIDCALL;
  MeshData data;
  HRESULT hr = in->Read(data);
  if (FAILED(hr)) return hr;
  if (!data.IndicesValid()) return D3DXERR_INVALIDMESH;
  // A closed surface has about twice as many faces as vertices.
  const DWORD minVertices = options & D3DXMESHSIMP_VERTEX ? minValue : std::max<DWORD>(3, minValue / 2);
  // The routine takes a vertex target, so a face target is halved first: 1000 faces become 500
  // vertices, and the floor of 3 still allows one triangle. The face count reached is therefore
  // approximate. If both option bits are set, the value is read as vertices.
  const MeshData simplified = meshops::Simplify(data, minVertices);
  Mesh* out = nullptr;
  hr = NewMeshLike(in, simplified, &out);
  if (FAILED(hr)) return hr;
  // Unlike D3DXCleanMesh, this builds a table even if the input had none, provided the faces are
  // sorted by attribute.
  out->SetTableFrom(simplified);
  *meshOut = out;
  return D3D_OK;
}

HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD*) {
  Mesh* m = Own(mesh);
  if (!m) return D3DERR_INVALIDCALL;
  MeshData data;
  HRESULT hr = m->Read(data);
  if (FAILED(hr)) return hr;
  // The layout must already have a place for normals; a mesh without one has to be cloned into a
  // wider layout first.
  if (data.Find(D3DDECLUSAGE_NORMAL) < 0) return D3DERR_INVALIDCALL;
  if (!data.IndicesValid()) return D3DXERR_INVALIDMESH;
  meshops::ComputeNormals(data);
  return m->Write(data);
}

// While true, RayHits neither uses nor builds boxes and goes through the locked buffers for each
// ray. Boxes taken earlier are kept and serve again once it is false.
bool ExhaustiveRayTests = false;

HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* distance, ID3DXBuffer** allHits,
                      DWORD* countOfHits) {
  if (allHits) *allHits = nullptr;
  Mesh* m = Own(mesh);
  if (!m || !rayPos || !rayDir) return D3DERR_INVALIDCALL;
  meshops::RayHit nearest;
  std::uint32_t count = 0;
  std::vector<meshops::RayHit> hits;
  // Asking for all hits makes RayHits collect them in a list; otherwise it returns just the
  // nearest hit and the count.
  HRESULT hr = m->RayHits({rayPos->x, rayPos->y, rayPos->z}, {rayDir->x, rayDir->y, rayDir->z}, nearest, count,
                          allHits ? &hits : nullptr);
  if (FAILED(hr)) return hr;
  if (hit) *hit = count ? TRUE : FALSE;
  if (countOfHits) *countOfHits = DWORD(count);
  // On a miss the face, u, v and distance outputs keep their former values, so callers must look
  // at hit or the count first.
  if (count) {
    if (faceIndex) *faceIndex = nearest.face;
    if (u) *u = nearest.u;
    if (v) *v = nearest.v;
    if (distance) *distance = nearest.distance;
  }
  if (allHits && !hits.empty()) {
    // The hits are sorted nearest first, and the stable sort keeps hits at equal distance, such as
    // on an edge shared by two faces, in the order they were found. With no hits allHits stays
    // null instead of pointing to an empty buffer.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const meshops::RayHit& a, const meshops::RayHit& b) { return a.distance < b.distance; });
    hr = D3DXCreateBuffer(DWORD(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits);
    if (FAILED(hr)) return hr;
    auto* out = static_cast<D3DXINTERSECTINFO*>((*allHits)->GetBufferPointer());
    for (std::size_t i = 0; i < hits.size(); ++i) out[i] = {hits[i].face, hits[i].u, hits[i].v, hits[i].distance};
  }
  return D3D_OK;
}

}  // namespace korvane::d3dx9
