// Which backend Direct3DCreate9 makes: chosen by the program, else by KORVANE_D3D, else the
// built-in default.
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl/gl_backend.h"
#include "platform/d3d9/null_backend.h"

namespace korvane::d3d9 {

namespace {

// The backend used when neither the program nor the environment chooses.
constexpr BackendKind kDefaultBackend = BackendKind::OpenGL;

BackendKind& Choice() {
  static BackendKind choice = BackendKind::Default;
  return choice;
}

}  // namespace

void UseBackend(BackendKind kind) { Choice() = kind; }

BackendKind ChosenBackend() {
  if (Choice() != BackendKind::Default) return Choice();
  if (const char* env = std::getenv("KORVANE_D3D")) {
    if (std::strcmp(env, "null") == 0) return BackendKind::Null;
    if (std::strcmp(env, "gl") == 0) return BackendKind::OpenGL;
  }
  return kDefaultBackend;
}

std::unique_ptr<Backend> MakeBackend(BackendKind kind) {
  if (kind == BackendKind::Default) kind = ChosenBackend();
  switch (kind) {
    case BackendKind::Null: return MakeNullBackend();
    case BackendKind::OpenGL: return MakeGlBackend();
    case BackendKind::Default: break;
  }
  return nullptr;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  std::unique_ptr<Backend> backend = MakeBackend(BackendKind::Default);
  if (!backend) return nullptr;
  return new Direct3D(std::move(backend));
}

}  // namespace korvane::d3d9
