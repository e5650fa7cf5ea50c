/*
 * Turns a list of file names into one report line each and an exit code. RunAssetInfo makes a
 * device on the null backend, passes it with each name to DescribeAsset, and sends the answer to
 * the output or the error stream. DescribeAsset screens the path, reads the first bytes and the
 * lower-case extension, and lets the first reader that accepts them open the file again and
 * describe it. The device has to outlive those calls, so it is released after the last file.
 */
#include "tools/asset-info/asset_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/d3dx9/d3dx9core.h"
#include "tools/cli/command_line.h"

namespace korvane::tools {

using namespace d3d9;

std::string ResultText(HRESULT hr) {
  struct Name {
    HRESULT code;
    const char* name;
  };
  static const Name names[] = {
      {d3dx9::D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"}, {d3dx9::D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH"},
      {d3dx9::D3DXERR_LOADEDMESHHASNODATA, "D3DXERR_LOADEDMESHHASNODATA"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"}, {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"}, {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"}, {E_FAIL, "E_FAIL"}, {E_NOTIMPL, "E_NOTIMPL"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", unsigned(hr));
  for (const Name& n : names)
    if (n.code == hr) return std::string(n.name) + " (" + hex + ")";
  // A code without an entry in the table is still reported, as its eight hex digits alone.
  return hex;
}

AssetReport DescribeAsset(IDirect3DDevice9* device, const std::string& path) {
  if (const std::string problem = cli::InputProblem(path); !problem.empty())
    return {false, "error: " + problem};
  std::vector<std::uint8_t> head(64);
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, "error: the file cannot be opened"};
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  // A file shorter than 64 bytes leaves a shorter head, so readers must check its size before
  // looking at a byte.
  head.resize(std::size_t(in.gcount()));
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const AssetReader& reader : AssetReaders())
    if (reader.accepts(extension, head)) return reader.describe(device, path);
  return {false, "error: no reader for this kind of file"};
}

int RunAssetInfo(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  if (files.empty()) {
    err << "usage: asset-info FILE...\n";
    return cli::kExitUsage;
  }
  // Comes before Direct3DCreate9, so that the null backend is already chosen when the object is
  // made.
  UseBackend(BackendKind::Null);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) {
    err << "asset-info: no Direct3D object\n";
    return 2;
  }
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 64;
  params.BackBufferHeight = 64;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &device))) {
    d3d->Release();
    err << "asset-info: no null device\n";
    return 2;
  }
  bool anyFailed = false;
  for (const std::string& file : files) {
    const AssetReport report = DescribeAsset(device, file);
    // Names and the loaders' texts (which may quote the file) are shown escaped.
    (report.ok ? out : err) << cli::PrintableName(file) << ": " << cli::Printable(report.text, 400)
                            << "\n";
    // One failure does not stop the loop; it is only remembered for the exit code.
    anyFailed = anyFailed || !report.ok;
  }
  device->Release();
  d3d->Release();
  return anyFailed ? 1 : 0;
}

}  // namespace korvane::tools
