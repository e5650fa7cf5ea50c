// .x models through the mesh loader: sizes, subsets, materials, bounds and texture names.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/d3dx9/xmesh_load.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

using namespace d3d9;
using namespace d3dx9;

namespace {

// Takes the extension or the four bytes "xof ", so a model under another name is still recognised.
// The size test keeps memcmp inside a short head.
bool AcceptsModel(const std::string& extension, const std::vector<std::uint8_t>& head) {
  return extension == ".x" || (head.size() >= 4 && std::memcmp(head.data(), "xof ", 4) == 0);
}

std::string ModelResult(HRESULT hr) {
  static const struct {
    HRESULT code;
    const char* name;
  } names[] = {
      {DXFILEERR_BADFILETYPE, "DXFILEERR_BADFILETYPE"},       {DXFILEERR_BADFILEVERSION, "DXFILEERR_BADFILEVERSION"},
      {DXFILEERR_BADFILEFLOATSIZE, "DXFILEERR_BADFILEFLOATSIZE"}, {DXFILEERR_PARSEERROR, "DXFILEERR_PARSEERROR"},
      {DXFILEERR_NOTEMPLATE, "DXFILEERR_NOTEMPLATE"},         {DXFILEERR_BADARRAYSIZE, "DXFILEERR_BADARRAYSIZE"},
      {DXFILEERR_FILENOTFOUND, "DXFILEERR_FILENOTFOUND"},     {DXFILEERR_BADFILE, "DXFILEERR_BADFILE"},
  };
  // The codes of the file format are looked up here first; any other code goes on to the shared
  // table in ResultText.
  for (const auto& n : names)
    if (n.code == hr) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", unsigned(hr));
      return std::string(n.name) + " (" + hex + ")";
    }
  return ResultText(hr);
}

std::string Number(float f) {
  char buf[32];
  // Gives the shortest text that reads back as the same float, whatever the locale: 0.5 becomes
  // "0.5" and 2 becomes "2".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : "?";
}

AssetReport DescribeModel(IDirect3DDevice9* device, const std::string& path) {
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  HRESULT hr = D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materials, nullptr, &count, &mesh);
  if (FAILED(hr)) return {false, "error: " + ModelResult(hr) + ": " + XFileLastError()};

  const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  void* data = nullptr;
  if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
    for (DWORD v = 0; v < vertices; ++v) {
      float p[3];
      // The position is the first three floats of each vertex, and the stride steps over whatever
      // follows them. The widened index keeps the product from wrapping at 32 bits.
      std::memcpy(p, static_cast<const std::uint8_t*>(data) + std::size_t(v) * stride, sizeof p);
      for (int k = 0; k < 3; ++k) {
        // The first vertex sets the bounds. Starting from the zeros instead would pull the origin
        // in: x values from 2 to 5 would give a low of 0. A mesh without vertices keeps the zeros.
        low[k] = v ? std::min(low[k], p[k]) : p[k];
        high[k] = v ? std::max(high[k], p[k]) : p[k];
      }
    }
    mesh->UnlockVertexBuffer();
  }
  std::set<DWORD> subsets;
  DWORD* attributes = nullptr;
  if (SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) {
    // There is one attribute per triangle and the set keeps the distinct ones, so 0, 0, 1, 1
    // counts as 2 subsets.
    subsets.insert(attributes, attributes + faces);
    mesh->UnlockAttributeBuffer();
  }
  std::string text = "mesh " + std::to_string(vertices) + " vertices, " + std::to_string(faces) + " triangles, " +
                     std::to_string(subsets.size()) + " subsets, " + std::to_string(count) + " materials, bounds (" +
                     Number(low[0]) + " " + Number(low[1]) + " " + Number(low[2]) + ")-(" + Number(high[0]) + " " +
                     Number(high[1]) + " " + Number(high[2]) + ")";
  if (materials) {
    // The names live inside this buffer, so they are copied into the text before it is released. A
    // material without a texture has a null name and is listed as "(none)".
    auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    text += ", textures:";
    for (DWORD i = 0; i < count; ++i)
      text += std::string(i ? ", " : " ") + (list[i].pTextureFilename ? list[i].pTextureFilename : "(none)");
    materials->Release();
  }
  mesh->Release();
  return {true, text};
}

}  // namespace

AssetReader ModelReader() { return {"model", AcceptsModel, DescribeModel}; }

}  // namespace korvane::tools
