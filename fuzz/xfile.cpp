// Text .x files: parsed against the standard templates, then loaded as a mesh on the null device
// (frames, meshes, normals, colours, texture coordinates and materials checked against their
// counts).
#include <cstdint>

#include "fuzz/null_device.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/d3dx9/xmesh_load.h"

using namespace korvane::d3d9;
using namespace korvane::d3dx9;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
  xfile::Document doc;
  (void)xfile::ParseDocument(data, size, xfile::StandardTemplates(), doc);

  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, DWORD(size), D3DXMESH_MANAGED, korvane::fuzz::NullDevice(),
                                          &adjacency, &materials, nullptr, &materialCount, &mesh))) {
    if (mesh) mesh->Release();
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
  }
  ForgetLoadedMeshes();  // each input on its own, and no memory kept from one to the next
  return 0;
}
