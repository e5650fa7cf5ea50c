/*
 * Loads skinned, animated frame hierarchies from .x data and plays them. LoadDocument parses the
 * bytes, has Loader turn Frame and Mesh objects into frames and mesh containers through the
 * caller's allocator, and only then binds the animation sets to frames by name. The controller
 * advances time and writes interpolated poses straight into those frames' matrices, so the frames
 * must outlive any further AdvanceTime. SkinInfo keeps bones and weights and can rebuild a mesh
 * into palette-sized groups for indexed blending. Failures usually leave a reason through
 * detail::SetLastError.
 */
#include "platform/d3dx9/d3dx9anim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/d3dx9/dxfile.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/d3dx9/xmesh_build.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"

namespace korvane::d3dx9 {

namespace {

using xfile::DataObject;
using d3d9::E_FAIL;
using d3d9::FAILED;
using d3d9::SUCCEEDED;

// Drops one reference, not all of them, and clears the caller's pointer through the reference
// parameter, so a second call on the same pointer does nothing.
template <class T>
void ReleaseAll(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Records the reason and returns the matching code, so a failing check can be a single return
// statement.
HRESULT Invalid(const std::string& why) {
  detail::SetLastError(why);
  return D3DXERR_INVALIDDATA;
}

// Reads an object's packed members in order, never past the end.
class Reader {
 public:
  // Only a reference to the object is kept, so the DataObject must outlive the reader.
  explicit Reader(const DataObject& o) : o_(o) {}
  bool ok() const { return ok_; }
  DWORD Dword() { return Get<DWORD>(); }
  float Float() { return Get<float>(); }
  std::string String() {
    // The packed data holds a pointer to the string, not its characters. The text is copied out; a
    // failed read yields null and so an empty string.
    const char* p = Get<const char*>();
    return p ? std::string(p) : std::string();
  }
  // Lets callers test a count from the file against the bytes that remain before they allocate for
  // it.
  size_t Left() const { return at_ <= o_.data.size() ? o_.data.size() - at_ : 0; }

 private:
  template <class T>
  T Get() {
    T v{};
    // A read that does not fit returns zero and leaves the position alone, so a later, smaller
    // read may still succeed. ok_ is never set back to true, which is why callers can read several
    // members and test ok() once.
    if (at_ + sizeof(T) > o_.data.size()) {
      ok_ = false;
      return v;
    }
    // memcpy, because packed members need not be aligned for T.
    std::memcpy(&v, o_.data.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  const DataObject& o_;
  size_t at_ = 0;
  bool ok_ = true;
};

// An object without a type matches no name.
bool Is(const DataObject& o, const char* name) { return o.type && o.type->name == name; }

// Reads sixteen floats row by row, _11 to _44. Missing floats come back as zero, so callers must
// check the reader, before or after.
D3DXMATRIX ReadMatrix(Reader& r) {
  D3DXMATRIX m;
  for (int i = 0; i < 16; ++i) (&m._11)[i] = r.Float();
  return m;
}

// ---- Skin information

class SkinInfo final : public ID3DXSkinInfo {
 public:
  // Expects bones already checked by D3DXCreateSkinInfoFromBones: vertices and weights of equal
  // length and every vertex below numVertices_. The reference count starts at 1, owned by the
  // creator.
  SkinInfo(DWORD vertices, std::vector<SkinBone> bones) : numVertices_(vertices), bones_(std::move(bones)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because the members are gone once the object deletes
    // itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  DWORD GetNumBones() override { return DWORD(bones_.size()); }
  // The name and the offset matrix point into this object and stay valid only while it lives.
  const char* GetBoneName(DWORD b) override { return b < bones_.size() ? bones_[b].name.c_str() : nullptr; }
  D3DXMATRIX* GetBoneOffsetMatrix(DWORD b) override { return b < bones_.size() ? &bones_[b].offset : nullptr; }
  DWORD GetNumBoneInfluences(DWORD b) override { return b < bones_.size() ? DWORD(bones_[b].vertices.size()) : 0; }
  // Copies the whole lists, so both arrays must have room for GetNumBoneInfluences(b) entries.
  HRESULT GetBoneInfluence(DWORD b, DWORD* vertices, float* weights) override {
    if (b >= bones_.size() || !vertices || !weights) return d3d9::D3DERR_INVALIDCALL;
    std::copy(bones_[b].vertices.begin(), bones_[b].vertices.end(), vertices);
    std::copy(bones_[b].weights.begin(), bones_[b].weights.end(), weights);
    return d3d9::S_OK;
  }
  HRESULT GetMaxVertexInfluences(DWORD* max) override {
    if (!max) return d3d9::D3DERR_INVALIDCALL;
    DWORD best = 0;
    for (auto& list : Influences()) best = std::max(best, DWORD(list.size()));
    *max = best;
    return d3d9::S_OK;
  }
  // Finds the largest number of distinct bones that one triangle needs. Unlike the conversion
  // below, it counts every positive weight and does not cut a vertex to four.
  HRESULT GetMaxFaceInfluences(IDirect3DIndexBuffer9* indices, DWORD numFaces, DWORD* max) override {
    if (!indices || !max) return d3d9::D3DERR_INVALIDCALL;
    d3d9::D3DINDEXBUFFER_DESC desc{};
    indices->GetDesc(&desc);
    const bool wide = desc.Format == d3d9::D3DFMT_INDEX32;
    // Keeps the loop inside the buffer: 100 faces need 600 bytes of 16-bit indices or 1200 of
    // 32-bit ones. The product is taken in size_t.
    if (size_t(numFaces) * 3 * (wide ? 4 : 2) > desc.Size) return d3d9::D3DERR_INVALIDCALL;
    void* data = nullptr;
    if (FAILED(indices->Lock(0, 0, &data, d3d9::D3DLOCK_READONLY))) return E_FAIL;
    auto lists = Influences();
    DWORD best = 0;
    for (DWORD f = 0; f < numFaces; ++f) {
      // A set, so bones shared by the corners count once: three vertices all weighted to bones 0
      // and 1 give 2, not 6.
      std::set<DWORD> bones;
      for (int c = 0; c < 3; ++c) {
        DWORD v = wide ? static_cast<const uint32_t*>(data)[f * 3 + c] : static_cast<const uint16_t*>(data)[f * 3 + c];
        // An index beyond the skin's vertices adds no bones instead of failing the call.
        if (v < lists.size())
          for (auto& [bone, w] : lists[v]) bones.insert(bone);
      }
      best = std::max(best, DWORD(bones.size()));
    }
    indices->Unlock();
    *max = best;
    return d3d9::S_OK;
  }
  HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* meshIn, DWORD options, DWORD paletteSize, const DWORD* adjacencyIn,
                                      DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                      DWORD* maxFaceInfluences, DWORD* numBoneCombinations,
                                      ID3DXBuffer** boneCombinationTable, ID3DXMesh** meshOut) override;

  // Per vertex: (bone, weight) pairs, heaviest first.
  std::vector<std::vector<std::pair<DWORD, float>>> Influences() const {
    std::vector<std::vector<std::pair<DWORD, float>>> lists(numVertices_);
    // Turns the per-bone lists into per-vertex ones. Zero and negative weights are dropped, so a
    // vertex may end up with an empty list.
    for (DWORD b = 0; b < bones_.size(); ++b)
      for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
        if (bones_[b].vertices[i] < numVertices_ && bones_[b].weights[i] > 0)
          lists[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
    // Heaviest first, so that cutting a list short loses the smallest weights. The sort is stable:
    // equal weights stay in bone order and the result is repeatable.
    for (auto& l : lists)
      std::stable_sort(l.begin(), l.end(), [](auto& a, auto& b) { return a.second > b.second; });
    return lists;
  }

 private:
  std::atomic<ULONG> refs_{1};
  DWORD numVertices_;
  std::vector<SkinBone> bones_;
};

// kPositionMask selects the bits of a vertex format that tell the kind of position;
// kLastBetaUByte4 marks the last blend value as four byte indices.
constexpr DWORD kPositionMask = 0x00E, kLastBetaUByte4 = 0x1000;

// Sorts the faces by attribute, packs them into groups that need at most paletteSize bones, copies
// the vertices each group uses, and writes the new mesh with one attribute per group. The input
// mesh is only read. The result pointers meshOut and boneCombinationTable are set at the very end,
// after every step that can fail.
HRESULT SkinInfo::ConvertToIndexedBlendedMesh(ID3DXMesh* meshIn, DWORD options, DWORD paletteSize,
                                              const DWORD* /*adjacencyIn*/, DWORD* adjacencyOut, DWORD* faceRemap,
                                              ID3DXBuffer** vertexRemap, DWORD* maxFaceInfluences,
                                              DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                              ID3DXMesh** meshOut) {
  if (vertexRemap) *vertexRemap = nullptr;
  if (!meshIn || !meshOut || !boneCombinationTable || paletteSize == 0) return d3d9::D3DERR_INVALIDCALL;
  *meshOut = nullptr;
  *boneCombinationTable = nullptr;
  const DWORD inFvf = meshIn->GetFVF();
  // Only plain XYZ positions are accepted. The copying below relies on this: the first 12 bytes
  // are the position and everything after them is carried over unchanged.
  if ((inFvf & kPositionMask) != d3d9::D3DFVF_XYZ) return d3d9::D3DERR_INVALIDCALL;
  const DWORD nv = meshIn->GetNumVertices(), nf = meshIn->GetNumFaces();
  if (nv != numVertices_) return Invalid("the skin is made for " + std::to_string(numVertices_) + " vertices, the mesh has " + std::to_string(nv));
  // Each list can be longer than influences; usedCount gives the part that is used, and both the
  // bone collection and the weights must go through it.
  auto lists = Influences();
  DWORD influences = 1;
  for (auto& l : lists) influences = std::max(influences, DWORD(l.size()));
  influences = std::min<DWORD>(influences, 4);  // a UBYTE4 holds four indices
  // One weight fewer than influences is stored, because blending takes the last one as 1 minus the
  // sum of the others.
  const DWORD weights = influences - 1;

  // Faces read in, sorted by attribute (stable), then grouped under the palette.
  const DWORD inStride = meshIn->GetNumBytesPerVertex();
  // The input is copied out and each buffer unlocked at once, so the early returns of the grouping
  // below leave nothing locked.
  std::vector<uint8_t> inVerts(size_t(nv) * inStride);
  std::vector<DWORD> inIdx(size_t(nf) * 3), inAttr(nf);
  void* p = nullptr;
  if (FAILED(meshIn->LockVertexBuffer(d3d9::D3DLOCK_READONLY, &p))) return E_FAIL;
  std::memcpy(inVerts.data(), p, inVerts.size());
  meshIn->UnlockVertexBuffer();
  // The index width follows the mesh options; indices are widened to DWORD so that the rest of the
  // method handles one type.
  const bool wideIn = (meshIn->GetOptions() & D3DXMESH_32BIT) != 0;
  if (FAILED(meshIn->LockIndexBuffer(d3d9::D3DLOCK_READONLY, &p))) return E_FAIL;
  for (size_t i = 0; i < inIdx.size(); ++i)
    inIdx[i] = wideIn ? static_cast<const uint32_t*>(p)[i] : static_cast<const uint16_t*>(p)[i];
  meshIn->UnlockIndexBuffer();
  DWORD* a = nullptr;
  if (FAILED(meshIn->LockAttributeBuffer(d3d9::D3DLOCK_READONLY, &a))) return E_FAIL;
  std::copy(a, a + nf, inAttr.begin());
  meshIn->UnlockAttributeBuffer();

  auto boneOf = [&](DWORD v, DWORD k) { return lists[v][k].first; };
  auto usedCount = [&](DWORD v) { return std::min<DWORD>(DWORD(lists[v].size()), influences); };

  std::vector<DWORD> order(nf);
  for (DWORD f = 0; f < nf; ++f) order[f] = f;
  // Stable, so faces of one attribute keep their order. Faces of equal attribute become
  // neighbours, which the grouping needs because it looks only at the last group.
  std::stable_sort(order.begin(), order.end(), [&](DWORD x, DWORD y) { return inAttr[x] < inAttr[y]; });

  struct Group {
    DWORD attrib;
    std::vector<DWORD> faces;
    std::vector<DWORD> palette;  // bone per entry
  };
  std::vector<Group> groups;
  // Greedy packing: a face joins the last group if the attribute matches and the merged bones fit,
  // otherwise it opens a new one. With a palette of 4, a group of bones 0, 1, 2 accepts a face
  // with 2, 3, while a following face with bone 4 starts a new group.
  for (DWORD f : order) {
    std::set<DWORD> need;
    for (int c = 0; c < 3; ++c) {
      DWORD v = inIdx[size_t(f) * 3 + c];
      // Checked before the lists are indexed by v. The copying loop further down relies on it too.
      if (v >= nv) return Invalid("a face names a vertex outside the mesh");
      for (DWORD k = 0; k < usedCount(v); ++k) need.insert(boneOf(v, k));
    }
    // A face cannot be split, so one that alone exceeds the palette fails the whole conversion.
    if (need.size() > paletteSize) {
      detail::SetLastError("a face needs " + std::to_string(need.size()) + " bones, the palette holds " +
                           std::to_string(paletteSize));
      return D3DXERR_TOOMANYINFLUENCES;
    }
    Group* g = groups.empty() || groups.back().attrib != inAttr[f] ? nullptr : &groups.back();
    if (g) {
      // The merge is tried on a copy, leaving the group's palette untouched when the face does not
      // fit.
      std::set<DWORD> merged(g->palette.begin(), g->palette.end());
      merged.insert(need.begin(), need.end());
      if (merged.size() > paletteSize) g = nullptr;
    }
    if (!g) {
      groups.push_back({inAttr[f], {}, {}});
      g = &groups.back();
    }
    // New bones go to the end of the palette; entries already there keep their places.
    for (DWORD b : need)
      if (std::find(g->palette.begin(), g->palette.end(), b) == g->palette.end()) g->palette.push_back(b);
    g->faces.push_back(f);
  }

  // Vertices are copied per group (palette indices are the group's own).
  const DWORD outFvf = (inFvf & ~kPositionMask) | (d3d9::D3DFVF_XYZB1 + 2 * weights) | kLastBetaUByte4;
  // Adds four bytes per stored weight and four for the indices. A 32-byte vertex with three
  // influences grows to 44: position at 0, weights at 12, indices at 20, the rest from 24.
  const DWORD outStride = inStride + 4 * (weights + 1);
  std::vector<uint8_t> outVerts;
  std::vector<DWORD> outIdx, outAttr, outRemap, outFaceRemap;
  std::vector<D3DXBONECOMBINATION> table(groups.size());
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    Group& g = groups[gi];
    // Maps an input vertex to its copy in this group. It starts empty for each group, so a vertex
    // used by two groups is written twice, each time with that group's palette indices.
    std::map<DWORD, DWORD> local;
    D3DXBONECOMBINATION& bc = table[gi];
    bc.AttribId = g.attrib;
    bc.FaceStart = DWORD(outAttr.size());
    bc.FaceCount = DWORD(g.faces.size());
    // Copies are appended group by group, so each group owns one unbroken range of vertices and
    // one of faces.
    bc.VertexStart = DWORD(outRemap.size());
    for (DWORD f : g.faces) {
      for (int c = 0; c < 3; ++c) {
        DWORD v = inIdx[size_t(f) * 3 + c];
        // The next free output index is offered; if the vertex is already in the map, the earlier
        // index is kept and nothing is copied.
        auto [it, added] = local.emplace(v, DWORD(outRemap.size()));
        if (added) {
          outRemap.push_back(v);
          size_t at = outVerts.size();
          outVerts.resize(at + outStride, 0);
          const uint8_t* src = inVerts.data() + size_t(v) * inStride;
          std::memcpy(&outVerts[at], src, 12);
          float w[4] = {0, 0, 0, 0};
          uint8_t idx[4] = {0, 0, 0, 0};
          float total = 0;
          // Weights are scaled so that the kept ones sum to 1. Of 0.5, 0.3, 0.1, 0.06 and 0.04 the
          // first four are kept, with a total of 0.96, and 0.5 becomes about 0.52.
          for (DWORD k = 0; k < usedCount(v); ++k) total += lists[v][k].second;
          for (DWORD k = 0; k < usedCount(v); ++k) {
            w[k] = total > 0 ? lists[v][k].second / total : 0;
            // The search always finds the bone, because the grouping put every used bone of this
            // face into the palette.
            idx[k] = uint8_t(std::find(g.palette.begin(), g.palette.end(), boneOf(v, k)) - g.palette.begin());
          }
          if (usedCount(v) == 0) w[0] = 1;  // an unweighted vertex follows palette entry 0
          // Only the first weights values are written; the last is implied. A vertex with fewer
          // influences than the maximum has zeros in the remaining places, so the implied weight
          // comes out as about 0.
          std::memcpy(&outVerts[at + 12], w, 4 * weights);
          std::memcpy(&outVerts[at + 12 + 4 * weights], idx, 4);
          std::memcpy(&outVerts[at + 16 + 4 * weights], src + 12, inStride - 12);
        }
        outIdx.push_back(it->second);
      }
      // The new attribute is the group number, so DrawSubset(i) goes with table entry i. The
      // original attribute survives in AttribId.
      outAttr.push_back(DWORD(gi));
      // Records the old face number for each new face, the same direction as outRemap for
      // vertices.
      outFaceRemap.push_back(f);
    }
    bc.VertexCount = DWORD(outRemap.size()) - bc.VertexStart;
  }

  const DWORD outNv = DWORD(outRemap.size());
  ID3DXMesh* mesh = nullptr;
  // Clears the top byte of the options, and asks for 32-bit indices when copying has pushed the
  // vertex count past 0xFFFF. The index writing below tests the same limit.
  DWORD meshOptions = (options & ~0xFF000000u) | (outNv > 0xFFFF ? D3DXMESH_32BIT : 0);
  IDirect3DDevice9* device = nullptr;
  meshIn->GetDevice(&device);
  HRESULT hr = D3DXCreateMeshFVF(nf, outNv, meshOptions, outFvf, device, &mesh);
  // GetDevice handed out a reference, which is dropped as soon as the mesh is created.
  if (device) device->Release();
  if (FAILED(hr)) return hr;
  // From here each step runs only while hr is good, and the cleanup further down handles a failure
  // of any of them in one place.
  if (SUCCEEDED(hr = mesh->LockVertexBuffer(0, &p))) {
    std::memcpy(p, outVerts.data(), outVerts.size());
    mesh->UnlockVertexBuffer();
  }
  if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockIndexBuffer(0, &p))) {
    for (size_t i = 0; i < outIdx.size(); ++i) {
      if (outNv > 0xFFFF)
        static_cast<uint32_t*>(p)[i] = outIdx[i];
      else
        static_cast<uint16_t*>(p)[i] = uint16_t(outIdx[i]);
    }
    mesh->UnlockIndexBuffer();
  }
  if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockAttributeBuffer(0, &a))) {
    std::copy(outAttr.begin(), outAttr.end(), a);
    mesh->UnlockAttributeBuffer();
  }
  // The ranges are known from the grouping, so the attribute table is set directly instead of
  // being worked out by an optimize pass.
  std::vector<D3DXATTRIBUTERANGE> ranges(groups.size());
  for (size_t gi = 0; gi < groups.size(); ++gi)
    ranges[gi] = {DWORD(gi), table[gi].FaceStart, table[gi].FaceCount, table[gi].VertexStart, table[gi].VertexCount};
  if (SUCCEEDED(hr)) hr = mesh->SetAttributeTable(ranges.data(), DWORD(ranges.size()));

  // The table and every entry's bone ids in one buffer.
  ID3DXBuffer* buffer = nullptr;
  // The buffer holds all table entries first, then paletteSize bone ids for each. Two groups with
  // a palette of 4 need the head plus 32 bytes.
  const size_t head = table.size() * sizeof(D3DXBONECOMBINATION);
  if (SUCCEEDED(hr)) hr = D3DXCreateBuffer(DWORD(head + table.size() * paletteSize * 4), &buffer);
  if (SUCCEEDED(hr)) {
    auto* out = static_cast<uint8_t*>(buffer->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(out + head);
    for (size_t gi = 0; gi < table.size(); ++gi) {
      // BoneId points into this same buffer, so the ids live exactly as long as the table. The
      // pointers must be set before the entries are copied into the buffer below.
      table[gi].BoneId = ids + gi * paletteSize;
      // Slots past the end of the group's palette get UINT_MAX_BONE, which tells a renderer to
      // skip them.
      for (DWORD e = 0; e < paletteSize; ++e)
        table[gi].BoneId[e] = e < groups[gi].palette.size() ? groups[gi].palette[e] : UINT_MAX_BONE;
    }
    std::memcpy(out, table.data(), head);
  }
  // The last step that can fail, so a remap buffer handed to the caller never goes with a failed
  // call.
  if (SUCCEEDED(hr) && vertexRemap && SUCCEEDED(hr = D3DXCreateBuffer(outNv * 4, vertexRemap)))
    std::memcpy((*vertexRemap)->GetBufferPointer(), outRemap.data(), outNv * 4);
  if (FAILED(hr)) {
    ReleaseAll(mesh);
    ReleaseAll(buffer);
    return hr;
  }
  if (adjacencyOut) mesh->GenerateAdjacency(0.0f, adjacencyOut);
  if (faceRemap) std::copy(outFaceRemap.begin(), outFaceRemap.end(), faceRemap);
  if (maxFaceInfluences) *maxFaceInfluences = influences;
  if (numBoneCombinations) *numBoneCombinations = DWORD(table.size());
  *boneCombinationTable = buffer;
  *meshOut = mesh;
  return d3d9::S_OK;
}

// ---- Animation

struct Track {
  // Not owned. ReadAnimationSet refuses an animation whose frame is not found, so Apply can use it
  // without a check.
  D3DXFRAME* frame = nullptr;
  // Each list is sampled on its own, so rotations, scales and positions need not share key times.
  // ReadKeys checks the time order within one key object.
  std::vector<std::pair<DWORD, D3DXQUATERNION>> rotations;
  std::vector<std::pair<DWORD, D3DXVECTOR3>> scales, positions;
  std::vector<std::pair<DWORD, D3DXMATRIX>> matrices;
};

class AnimationSet final : public ID3DXAnimationSet {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  const char* GetName() override { return name.c_str(); }
  // The length in seconds up to the latest key of any track: a last tick of 9600 at 4800 ticks per
  // second gives 2. Without a positive rate the period is 0.
  double GetPeriod() override { return ticksPerSecond > 0 ? double(lastTick) / ticksPerSecond : 0; }

  // Writes the pose at `seconds` (looped over the period) into the frames.
  void Apply(double seconds) {
    double period = GetPeriod();
    // With a period of 2 seconds, 5 seconds becomes 1, and -0.5 becomes 1.5 through the correction
    // below. A set of period 0 always shows its first pose and avoids a division by zero.
    double t = period > 0 ? std::fmod(seconds, period) : 0;
    if (t < 0) t += period;
    const double tick = t * ticksPerSecond;
    for (Track& tr : tracks) {
      // Matrix keys replace the whole transform, so other keys of the same track are ignored.
      if (!tr.matrices.empty()) {
        tr.frame->TransformationMatrix = Sample(tr.matrices, tick, [](auto& a, auto& b, float s) {
          D3DXMATRIX m;
          // Elements are blended one by one, without splitting the matrices into rotation and
          // scale.
          for (int i = 0; i < 16; ++i) (&m._11)[i] = (&a._11)[i] + ((&b._11)[i] - (&a._11)[i]) * s;
          return m;
        });
        continue;
      }
      auto lerp3 = [](auto& a, auto& b, float s) {
        return D3DXVECTOR3(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
      };
      D3DXMATRIX S, R, T, m;
      D3DXMatrixIdentity(&S);
      D3DXMatrixIdentity(&R);
      D3DXMatrixIdentity(&T);
      // A track without scale or rotation keys uses the identity for that part, not what the frame
      // held before.
      if (!tr.scales.empty()) {
        D3DXVECTOR3 v = Sample(tr.scales, tick, lerp3);
        D3DXMatrixScaling(&S, v.x, v.y, v.z);
      }
      if (!tr.rotations.empty()) {
        D3DXQUATERNION q = Sample(tr.rotations, tick, [](auto& a, auto& b, float s) {
          D3DXQUATERNION r;
          D3DXQuaternionSlerp(&r, &a, &b, s);
          return r;
        });
        D3DXMatrixRotationQuaternion(&R, &q);
      }
      if (!tr.positions.empty()) {
        D3DXVECTOR3 v = Sample(tr.positions, tick, lerp3);
        D3DXMatrixTranslation(&T, v.x, v.y, v.z);
      } else if (tr.frame) {
        // Without position keys the frame keeps its present translation, so a track that only
        // rotates a bone does not move it to its parent's origin.
        D3DXMatrixTranslation(&T, tr.frame->TransformationMatrix._41, tr.frame->TransformationMatrix._42,
                              tr.frame->TransformationMatrix._43);
      }
      // Row-vector order: scale first, then rotation, then translation.
      D3DXMatrixMultiply(&m, &S, &R);
      D3DXMatrixMultiply(&tr.frame->TransformationMatrix, &m, &T);
    }
  }

  // keys must not be empty, as front() is read at once; Apply tests each list before calling. The
  // search is linear and returns the first segment whose end is not before tick.
  template <class V, class F>
  static V Sample(const std::vector<std::pair<DWORD, V>>& keys, double tick, F lerp) {
    // Before the first key the first value holds; there is no blending from the end of the loop.
    if (tick <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
      if (tick <= keys[i].first) {
        const double span = double(keys[i].first) - keys[i - 1].first;
        // With keys at ticks 0 and 100, tick 25 gives s = 0.25. The test on span keeps the
        // division away from zero.
        const float s = span > 0 ? float((tick - keys[i - 1].first) / span) : 1.0f;
        return lerp(keys[i - 1].second, keys[i].second, s);
      }
    }
    // A track may end before the last tick of the set; it then holds its last value until the loop
    // restarts.
    return keys.back().second;
  }

  std::string name;
  double ticksPerSecond = 4800;
  DWORD lastTick = 0;
  std::vector<Track> tracks;

 private:
  std::atomic<ULONG> refs_{1};
};

// Plays one set at a time on track 0. It owns one reference to each set in the list and a further
// one to the set on the track.
class AnimationController final : public ID3DXAnimationController {
 public:
  ~AnimationController() {
    for (auto* s : sets) s->Release();
    if (track0) track0->Release();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  UINT GetNumAnimationSets() override { return UINT(sets.size()); }
  HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
    if (!set || index >= sets.size()) return d3d9::D3DERR_INVALIDCALL;
    *set = sets[index];
    // The caller receives its own reference and must release it.
    sets[index]->AddRef();
    return d3d9::S_OK;
  }
  HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
    if (track != 0) return d3d9::D3DERR_INVALIDCALL;
    // Only sets from this controller are accepted. The search also yields the concrete
    // AnimationSet pointer, which Apply needs and the interface pointer does not offer. A null set
    // empties the track.
    auto it = std::find(sets.begin(), sets.end(), set);
    if (set && it == sets.end()) return d3d9::D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped, so assigning the set already on
    // the track is harmless.
    if (set) set->AddRef();
    if (track0) track0->Release();
    track0 = set ? *it : nullptr;
    return d3d9::S_OK;
  }
  HRESULT AdvanceTime(double seconds, void*) override {
    // Time adds up even with an empty track, and changing the set does not reset it. Apply does
    // the looping, so time_ itself is never wrapped.
    time_ += seconds;
    if (track0) track0->Apply(time_);
    return d3d9::S_OK;
  }
  double GetTime() override { return time_; }

  std::vector<AnimationSet*> sets;
  AnimationSet* track0 = nullptr;

 private:
  std::atomic<ULONG> refs_{1};
  double time_ = 0;
};

// ---- Loading

struct Loader {
  IDirect3DDevice9* device;
  DWORD options;
  ID3DXAllocateHierarchy* alloc;

  // Builds one container: the mesh is built, skin weights are moved from file points to built
  // vertices, a Direct3D mesh is made, and everything is handed to the allocator.
  HRESULT MeshContainer(const DataObject& mesh, D3DXMESHCONTAINER** out) {
    xfile::BuiltMesh built;
    std::string error;
    if (!xfile::BuildMesh(mesh, built, error)) return Invalid(error);
    if (built.FaceCount() == 0) return Invalid("mesh " + mesh.name + " has no faces");
    std::vector<SkinBone> bones;
    std::multimap<DWORD, DWORD> verticesOf;  // file position -> built vertices
    // Building can split one file point into several vertices. With sourcePoint 0, 1, 1, point 1
    // maps to vertices 1 and 2, and a weight given for point 1 must reach both.
    for (DWORD v = 0; v < built.sourcePoint.size(); ++v) verticesOf.emplace(built.sourcePoint[v], v);
    DWORD filePoints = 0;
    {
      Reader r(mesh);
      // The first member of a Mesh object is its point count, the limit for the indices in
      // SkinWeights.
      filePoints = r.Dword();
    }
    for (const auto& c : mesh.children) {
      if (!c.object || !Is(*c.object, "SkinWeights")) continue;
      Reader r(*c.object);
      SkinBone bone;
      bone.name = r.String();
      DWORD n = r.Dword();
      // Each influence takes an index and a weight of four bytes, and the offset matrix takes 64:
      // ten influences need 144 bytes. Testing this before the vectors are sized stops a bad count
      // from causing a huge allocation.
      if (!r.ok() || size_t(n) * 8 + 64 > r.Left()) return Invalid("SkinWeights of " + bone.name + " are cut short");
      std::vector<DWORD> idx(n);
      // All indices come first, then all weights, then the matrix, so the three reads must stay in
      // this order.
      for (auto& i : idx) i = r.Dword();
      std::vector<float> w(n);
      for (auto& x : w) x = r.Float();
      bone.offset = ReadMatrix(r);
      for (DWORD i = 0; i < n; ++i) {
        if (idx[i] >= filePoints)
          return Invalid("SkinWeights of " + bone.name + " name vertex " + std::to_string(idx[i]) + " of " +
                         std::to_string(filePoints));
        // A point that no built vertex came from gives an empty range, and its weight is dropped.
        auto [lo, hi] = verticesOf.equal_range(idx[i]);
        for (auto it = lo; it != hi; ++it) {
          bone.vertices.push_back(it->second);
          bone.weights.push_back(w[i]);
        }
      }
      bones.push_back(std::move(bone));
    }
    // Built once more through the plain loader, which keeps the vertex order.
    std::string text = xfile::WriteMeshText(built);
    ID3DXMesh* d3dmesh = nullptr;
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
    DWORD numMaterials = 0;
    HRESULT hr = D3DXLoadMeshFromXInMemory(text.data(), DWORD(text.size()), options, device, &adjacency, &materials,
                                           nullptr, &numMaterials, &d3dmesh);
    if (FAILED(hr)) return hr;
    ID3DXSkinInfo* skin = nullptr;
    // A mesh without SkinWeights gets a null skin, which the allocator has to accept.
    if (!bones.empty()) hr = D3DXCreateSkinInfoFromBones(d3dmesh->GetNumVertices(), bones, &skin);
    D3DXMESHDATA data;
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = d3dmesh;
    if (SUCCEEDED(hr)) {
      // The material and adjacency pointers lead into buffers released just below, so the
      // allocator must copy what it wants to keep.
      hr = alloc->CreateMeshContainer(mesh.name.c_str(), &data,
                                      materials ? static_cast<D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr,
                                      nullptr, numMaterials, static_cast<DWORD*>(adjacency->GetBufferPointer()), skin,
                                      out);
    }
    // Local references are dropped on success and failure alike; a container that keeps the mesh
    // or the skin needs its own reference.
    ReleaseAll(skin);
    ReleaseAll(d3dmesh);
    ReleaseAll(adjacency);
    ReleaseAll(materials);
    return hr;
  }

  // Builds a frame and, by recursion, everything below it. On failure *out stays null and the part
  // already built is destroyed, so callers have nothing to clean up for this frame.
  HRESULT Frame(const DataObject& o, D3DXFRAME** out) {
    *out = nullptr;
    D3DXFRAME* frame = nullptr;
    HRESULT hr = alloc->CreateFrame(o.name.c_str(), &frame);
    if (FAILED(hr)) return hr;
    if (!frame) return E_FAIL;
    // Both pointers address the link to fill next, so children and containers are appended in file
    // order without a search. The allocator must hand out frames and containers with their links
    // null, as they are not cleared here.
    D3DXFRAME** lastChild = &frame->pFrameFirstChild;
    D3DXMESHCONTAINER** lastContainer = &frame->pMeshContainer;
    for (const auto& c : o.children) {
      if (!c.object) continue;
      const DataObject& child = *c.object;
      if (Is(child, "FrameTransformMatrix")) {
        Reader r(child);
        D3DXMATRIX m = ReadMatrix(r);
        // A matrix that is cut short is ignored, leaving the transform that CreateFrame set.
        if (r.ok()) frame->TransformationMatrix = m;
      } else if (Is(child, "Frame")) {
        hr = Frame(child, lastChild);
        if (*lastChild) lastChild = &(*lastChild)->pFrameSibling;
      } else if (Is(child, "Mesh")) {
        hr = MeshContainer(child, lastContainer);
        if (*lastContainer) lastContainer = &(*lastContainer)->pNextMeshContainer;
      }
      if (FAILED(hr)) {
        // The frame is not yet linked to any sibling, so this frees only its own subtree,
        // including children attached earlier.
        D3DXFrameDestroy(frame, alloc);
        return hr;
      }
    }
    *out = frame;
    return d3d9::S_OK;
  }
};

// Adds the keys of one AnimationKey object to the list for their type and raises lastTick, which
// is shared by all tracks of the set and so fixes its period.
HRESULT ReadKeys(const DataObject& key, Track& track, DWORD& lastTick) {
  Reader r(key);
  DWORD type = r.Dword(), n = r.Dword();
  if (!r.ok()) return Invalid("an AnimationKey is cut short");
  long previous = -1;
  for (DWORD i = 0; i < n; ++i) {
    DWORD time = r.Dword(), count = r.Dword();
    // Tested before the vector is sized, so a false count cannot ask for more floats than the
    // object has left.
    if (!r.ok() || size_t(count) * 4 > r.Left()) return Invalid("an AnimationKey is cut short");
    // Equal times pass, only a step back is refused. Sample depends on this order.
    if (long(time) < previous) return Invalid("animation keys out of time order at key " + std::to_string(i));
    previous = long(time);
    lastTick = std::max(lastTick, time);
    std::vector<float> v(count);
    for (auto& f : v) f = r.Float();
    // Fewest values per key by type: 4 for rotation, 3 for scale and position, 16 for a matrix.
    // Type 3 is refused. Extra values are read and ignored, which keeps the reader in step with
    // the next key.
    const DWORD want[] = {4, 3, 3, 0, 16};
    if (type > 4 || type == 3 || count < want[type]) return Invalid("an AnimationKey of type " + std::to_string(type) + " has " + std::to_string(count) + " values");
    switch (type) {
      // The file stores w first, while D3DXQUATERNION takes x, y, z, w.
      case 0: track.rotations.push_back({time, D3DXQUATERNION(v[1], v[2], v[3], v[0])}); break;
      case 1: track.scales.push_back({time, D3DXVECTOR3(v[0], v[1], v[2])}); break;
      case 2: track.positions.push_back({time, D3DXVECTOR3(v[0], v[1], v[2])}); break;
      default: {
        D3DXMATRIX m;
        std::memcpy(&m._11, v.data(), 64);
        track.matrices.push_back({time, m});
      }
    }
  }
  return d3d9::S_OK;
}

// Needs the finished frame tree, because each animation is bound to its frame by name here and
// keeps the pointer.
HRESULT ReadAnimationSet(const DataObject& o, D3DXFRAME* root, double ticks, AnimationSet& set) {
  set.name = o.name;
  set.ticksPerSecond = ticks;
  for (const auto& c : o.children) {
    if (!c.object || !Is(*c.object, "Animation")) continue;
    Track track;
    std::string frameName;
    for (const auto& ac : c.object->children) {
      // The reference is tested first, since the other branch uses ac.object. The frame name and
      // the keys may come in either order, as the frame is looked up after the loop.
      if (ac.IsReference()) {
        frameName = ac.refName;
      } else if (Is(*ac.object, "AnimationKey")) {
        HRESULT hr = ReadKeys(*ac.object, track, set.lastTick);
        if (FAILED(hr)) return hr;
      }
    }
    track.frame = D3DXFrameFind(root, frameName.c_str());
    if (!track.frame) return Invalid("an animation names frame \"" + frameName + "\", which is not in the file");
    set.tracks.push_back(std::move(track));
  }
  return d3d9::S_OK;
}

// Collects the vertices of a frame, its siblings and all descendants in the space of parent.
// Siblings share the parent matrix, while children get the combined one. Skin weights play no
// part.
void Expand(const D3DXFRAME* f, const D3DXMATRIX& parent, std::vector<D3DXVECTOR3>& points) {
  for (; f; f = f->pFrameSibling) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &f->TransformationMatrix, &parent);
    for (auto* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      ID3DXMesh* mesh = c->MeshData.pMesh;
      void* data = nullptr;
      // A container without a mesh, or one whose vertices cannot be locked, is left out without
      // failing the walk.
      if (!mesh || FAILED(mesh->LockVertexBuffer(d3d9::D3DLOCK_READONLY, &data))) continue;
      const DWORD stride = mesh->GetNumBytesPerVertex();
      for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        // Relies on the position being the first three floats of each vertex.
        const float* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) + size_t(v) * stride);
        D3DXVECTOR3 q(p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41,
                      p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42,
                      p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43);
        points.push_back(q);
      }
      mesh->UnlockVertexBuffer();
    }
    Expand(f->pFrameFirstChild, m, points);
  }
}

// Works in three stages: read all top-level objects, join the frames and loose meshes under one
// root, then read the animations. Each stage cleans up what the earlier ones made if it fails, and
// the outputs are written only on success.
HRESULT LoadDocument(const void* bytes, size_t size, DWORD options, IDirect3DDevice9* device,
                     ID3DXAllocateHierarchy* alloc, D3DXFRAME** frameRoot, ID3DXAnimationController** animController) {
  xfile::Document doc;
  xfile::ParseResult r = xfile::ParseDocument(bytes, size, xfile::StandardTemplates(), doc);
  if (!r.ok()) {
    detail::SetLastError(r.message);
    return D3DXERR_INVALIDDATA;
  }
  Loader loader{device, options, alloc};
  std::vector<D3DXFRAME*> tops;
  // Loose meshes wait until a root exists, and sets until all frames do, so an animation may stand
  // before its frame in the file.
  std::vector<const DataObject*> meshes, sets;
  double ticks = 4800;
  HRESULT hr = d3d9::S_OK;
  for (const auto& o : doc.objects) {
    if (Is(*o, "Frame")) {
      D3DXFRAME* f = nullptr;
      hr = loader.Frame(*o, &f);
      if (f) tops.push_back(f);
    } else if (Is(*o, "Mesh")) {
      meshes.push_back(o.get());
    } else if (Is(*o, "AnimationSet")) {
      sets.push_back(o.get());
    } else if (Is(*o, "AnimTicksPerSecond")) {
      Reader t(*o);
      DWORD v = t.Dword();
      // A missing or zero rate leaves the default of 4800. The value is used only after the whole
      // loop, so its place in the file does not matter.
      if (t.ok() && v > 0) ticks = v;
    }
    if (FAILED(hr)) break;
  }
  D3DXFRAME* root = nullptr;
  if (SUCCEEDED(hr)) {
    // A single top frame without loose meshes becomes the root itself; anything else gets an extra
    // frame above it.
    if (tops.size() == 1 && meshes.empty()) {
      root = tops[0];
    } else if (!tops.empty() || !meshes.empty()) {
      hr = alloc->CreateFrame("", &root);
      if (SUCCEEDED(hr) && root) {
        // Going backwards while inserting at the front leaves the top frames in file order.
        for (size_t i = tops.size(); i-- > 0;) {
          tops[i]->pFrameSibling = root->pFrameFirstChild;
          root->pFrameFirstChild = tops[i];
        }
        for (const DataObject* m : meshes) {
          D3DXMESHCONTAINER* c = nullptr;
          if (FAILED(hr = loader.MeshContainer(*m, &c))) break;
          // Loose meshes are inserted at the front, so the last one in the file comes first in the
          // list.
          c->pNextMeshContainer = root->pMeshContainer;
          root->pMeshContainer = c;
        }
      }
    } else {
      detail::SetLastError("the file holds no frame or mesh");
      hr = D3DXERR_LOADEDMESHHASNODATA;
    }
  }
  if (FAILED(hr)) {
    // Once the root exists the top frames hang below it and go with it. Before that each one has
    // to be destroyed on its own.
    if (root) {
      D3DXFrameDestroy(root, alloc);
    } else {
      for (auto* f : tops) D3DXFrameDestroy(f, alloc);
    }
    return hr;
  }
  AnimationController* controller = nullptr;
  if (!sets.empty()) {
    controller = new AnimationController;
    for (const DataObject* s : sets) {
      auto* set = new AnimationSet;
      // The controller takes the set over before it is read, so releasing the controller also
      // frees a set that failed halfway.
      controller->sets.push_back(set);
      if (FAILED(hr = ReadAnimationSet(*s, root, ticks, *set))) break;
    }
    // The first set in the file starts on track 0; the others are reached through GetAnimationSet.
    if (SUCCEEDED(hr)) controller->SetTrackAnimationSet(0, controller->sets.front());
  }
  if (FAILED(hr)) {
    if (controller) controller->Release();
    D3DXFrameDestroy(root, alloc);
    return hr;
  }
  *frameRoot = root;
  // A caller that does not ask for the controller gets only the frames, and the controller is
  // released. A file without sets yields a null controller and still succeeds.
  if (animController)
    *animController = controller;
  else if (controller)
    controller->Release();
  detail::SetLastError("");
  return d3d9::S_OK;
}

}  // namespace

HRESULT D3DXCreateSkinInfoFromBones(DWORD numVertices, const std::vector<SkinBone>& bones, ID3DXSkinInfo** out) {
  if (!out) return d3d9::D3DERR_INVALIDCALL;
  *out = nullptr;
  // Every bone is checked before the object is made, so SkinInfo can copy both lists by their own
  // lengths and index per vertex without overrunning.
  for (const auto& b : bones) {
    if (b.vertices.size() != b.weights.size()) return d3d9::D3DERR_INVALIDCALL;
    for (DWORD v : b.vertices)
      if (v >= numVertices) return Invalid("bone " + b.name + " weights vertex " + std::to_string(v) + " of " + std::to_string(numVertices));
  }
  *out = new SkinInfo(numVertices, bones);
  return d3d9::S_OK;
}

HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, void*, D3DXFRAME** frameRoot,
                                           ID3DXAnimationController** animController) {
  // Outputs are cleared before the arguments are checked, so they are null after any failure.
  // animController may be null, frameRoot may not.
  if (frameRoot) *frameRoot = nullptr;
  if (animController) *animController = nullptr;
  if (!memory || !device || !alloc || !frameRoot) return d3d9::D3DERR_INVALIDCALL;
  return LoadDocument(memory, size, options, device, alloc, frameRoot, animController);
}

HRESULT D3DXLoadMeshHierarchyFromX(const char* fileName, DWORD options, IDirect3DDevice9* device,
                                   ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** frameRoot,
                                   ID3DXAnimationController** animController) {
  if (frameRoot) *frameRoot = nullptr;
  if (animController) *animController = nullptr;
  if (!fileName || !device || !alloc || !frameRoot) return d3d9::D3DERR_INVALIDCALL;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    detail::SetLastError(std::string("cannot open ") + fileName);
    return DXFILEERR_FILENOTFOUND;
  }
  std::vector<char> bytes;
  // The whole file is read into memory first, and the in-memory form does the rest.
  settings::ReadAll(in, bytes);
  return D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), DWORD(bytes.size()), options, device, alloc, userDataLoader,
                                            frameRoot, animController);
}

// Destroys the given frame, its later siblings and everything below them. The links of a parent or
// an earlier sibling are not updated, so a frame still in a tree should not be passed alone.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
  if (!root || !alloc) return d3d9::D3DERR_INVALIDCALL;
  while (root) {
    // Links are read before the allocator frees the object that holds them; the container loop
    // does the same.
    D3DXFRAME* next = root->pFrameSibling;
    D3DXMESHCONTAINER* c = root->pMeshContainer;
    while (c) {
      D3DXMESHCONTAINER* nc = c->pNextMeshContainer;
      alloc->DestroyMeshContainer(c);
      c = nc;
    }
    // Children go before their frame. Recursion follows depth only, since siblings are handled by
    // the loop.
    if (root->pFrameFirstChild) D3DXFrameDestroy(root->pFrameFirstChild, alloc);
    alloc->DestroyFrame(root);
    root = next;
  }
  return d3d9::S_OK;
}

// Searches depth first: a frame, then its descendants, then its next sibling, so the first match
// in that order wins when names repeat. The comparison is case sensitive, and a null name finds
// nothing.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
  for (const D3DXFRAME* f = root; f && name; f = f->pFrameSibling) {
    if (f->Name && std::strcmp(f->Name, name) == 0) return const_cast<D3DXFRAME*>(f);
    if (D3DXFRAME* found = D3DXFrameFind(f->pFrameFirstChild, name)) return found;
  }
  return nullptr;
}

// Uses the frames' present matrices, so the sphere fits the current pose and has to be computed
// again after the animation moves.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, D3DXVECTOR3* center, float* radius) {
  if (!root || !center || !radius) return d3d9::D3DERR_INVALIDCALL;
  std::vector<D3DXVECTOR3> points;
  D3DXMATRIX identity;
  // Starting from the identity puts the result in the space above root, with root's own transform
  // included.
  D3DXMatrixIdentity(&identity);
  Expand(root, identity, points);
  *center = D3DXVECTOR3(0, 0, 0);
  *radius = 0;
  // A hierarchy without vertices is not an error: the sphere is then at the origin with radius 0.
  if (points.empty()) return d3d9::S_OK;
  return D3DXComputeBoundingSphere(points.data(), DWORD(points.size()), sizeof(D3DXVECTOR3), center, radius);
}

}  // namespace korvane::d3dx9
