// Pictures (BMP, JPEG, TGA, DDS) through the texture loader with its defaults.
#include <cstring>

#include "platform/d3dx9/d3dx9tex.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

using namespace d3d9;
using namespace d3dx9;

namespace {

// Recognises picture files and reports the size, level count and format of the texture they load
// as. DescribePicture first asks for the image info, which only decides between a cube and a flat
// texture, then creates that texture on the device, reads its top level and releases it. A failing
// call ends the work through Failure, which adds the loader's last error text to the result code.
bool AcceptsPicture(const std::string& extension, const std::vector<std::uint8_t>& head) {
  for (const char* ext : {".bmp", ".jpg", ".jpeg", ".jpe", ".tga", ".dds"})
    if (extension == ext) return true;
  // TGA has no test here, so such a file is claimed by its extension alone.
  return (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') ||
         (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) ||
         (head.size() >= 4 && std::memcmp(head.data(), "DDS ", 4) == 0);
}

AssetReport Failure(HRESULT hr) { return {false, "error: " + ResultText(hr) + ": " + LastTextureError()}; }

std::string Line(const char* what, UINT width, UINT height, DWORD levels, D3DFORMAT format) {
  return std::string(what) + " " + std::to_string(width) + "x" + std::to_string(height) + ", " +
         std::to_string(levels) + (levels == 1 ? " level, " : " levels, ") + FormatName(format);
}

AssetReport DescribePicture(IDirect3DDevice9* device, const std::string& path) {
  D3DXIMAGE_INFO info{};
  HRESULT hr = D3DXGetImageInfoFromFile(path.c_str(), &info);
  if (FAILED(hr)) return Failure(hr);
  D3DSURFACE_DESC desc{};
  if (info.ResourceType == D3DRTYPE_CUBETEXTURE) {
    IDirect3DCubeTexture9* cube = nullptr;
    hr = D3DXCreateCubeTextureFromFile(device, path.c_str(), &cube);
    if (FAILED(hr)) return Failure(hr);
    // The figures come from the created texture, not from info, so they show what the loader made
    // of the file.
    cube->GetLevelDesc(0, &desc);
    const DWORD levels = cube->GetLevelCount();
    cube->Release();
    return {true, Line("cube texture", desc.Width, desc.Height, levels, desc.Format)};
  }
  IDirect3DTexture9* texture = nullptr;
  hr = D3DXCreateTextureFromFile(device, path.c_str(), &texture);
  if (FAILED(hr)) return Failure(hr);
  texture->GetLevelDesc(0, &desc);
  // The level count must be read before Release, which may destroy the texture; desc is a local
  // copy and stays valid.
  const DWORD levels = texture->GetLevelCount();
  texture->Release();
  return {true, Line("texture", desc.Width, desc.Height, levels, desc.Format)};
}

}  // namespace

AssetReader TextureReader() { return {"picture", AcceptsPicture, DescribePicture}; }

}  // namespace korvane::tools
