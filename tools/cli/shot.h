// The shot of the programs that draw through the device (`--shot FILE.png`): the check that the
// picture can be written, made before any window opens, and the back buffer saved as a picture.
#pragma once

#include <unistd.h>

#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "tools/cli/command_line.h"

namespace korvane::cli {

// kRun when `path` can be written; otherwise says so on standard error and answers kExitFaults.
inline int ShotWritable(const char* program, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (InputProblem(path) == "is a folder" || ::access(folder.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, PrintableName(path).c_str());
    return kExitFaults;
  }
  return kRun;
}

// Saves the back buffer of a Direct3D 9 device (the one under a Direct3D 8 device too) as the
// picture `path`; false when it cannot be read or written.
inline bool SaveBackBuffer(d3d9::IDirect3DDevice9* device, const std::string& path) {
  using namespace d3d9;
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
  D3DSURFACE_DESC d{};
  back->GetDesc(&d);
  bool ok = SUCCEEDED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format,
                                                           D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(back, copy));
  D3DLOCKED_RECT lr{};
  if (ok && SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    const QImage image(static_cast<const uchar*>(lr.pBits), int(d.Width), int(d.Height), lr.Pitch,
                       QImage::Format_RGB32);
    ok = image.copy().save(QString::fromStdString(path));
    copy->UnlockRect();
  } else {
    ok = false;
  }
  if (copy) copy->Release();
  back->Release();
  return ok;
}

}  // namespace korvane::cli
