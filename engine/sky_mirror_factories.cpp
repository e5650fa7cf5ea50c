// The factories of the sky box, the sky dome and the mirror: single holders, each replacing the
// previous one.
#include <array>
#include <string>

#include "engine/engine.h"
#include "scene/env_mirror.h"
#include "scene/sky.h"

namespace korvane::engine {

bool TEngine::CreateSkyBox(const std::string& Name0, const std::string& Name1,
                           const std::string& Name2, const std::string& Name3,
                           const std::string& Name4, const std::string& Name5) {
  delete SkyBox;
  SkyBox = new TD3DSkyBoxGeneric;
  // The third name goes to face 3 (+z), the fourth to face 2 (-z).
  const std::array<const std::string*, 6> names = {&Name0, &Name1, &Name3, &Name2, &Name4, &Name5};
  for (std::size_t face = 0; face < 6; ++face)
    SkyBox->FaceTextures[face] = LoadTexture(*names[face], false, 0);
  StampSlot(KindSkyBox, 0);
  LogObject(KindSkyBox, 0);
  return true;
}

bool TEngine::CreateSkyDome(const std::string& TextureName) {
  delete SkyDome;
  SkyDome = nullptr;
  SkyDome = new TD3DSkyDome(TextureName);
  StampSlot(KindSkyDome, 0);
  LogObject(KindSkyDome, 0);
  return true;
}

void TEngine::FreeSky() {
  delete Sky;
  Sky = nullptr;
  delete SkyBox;
  SkyBox = nullptr;
  delete SkyDome;
  SkyDome = nullptr;
}

bool TEngine::CreateMirror(const D3DVECTOR& A, const D3DVECTOR& B, const D3DVECTOR& C,
                           const D3DVECTOR& D, const std::string& ObjectName) {
  FreeMirror();
  Mirror = new TD3DEnvMirror(A, B, C, D, ObjectName);
  if (!Mirror->Usable) FreeMirror();
  return Mirror != nullptr;
}

void TEngine::FreeMirror() {
  delete Mirror;
  Mirror = nullptr;
}

}  // namespace korvane::engine
