/*
 * Forwards sound requests to the engine. Starting needs SoundOn but stopping does not, so running
 * sounds can still be ended afterwards.
 */
#include "game3d/sound_fx.h"

#include "engine/engine.h"
#include "game3d/scene_state.h"

namespace korvane::game3d {

void PlaySoundFx(int32_t index, bool restart, bool loop) {
  if (SoundOn && index >= 0 && engine::TheEngine) engine::TheEngine->PlaySound(index, restart, loop, 0);
}

void StopSoundFx(int32_t index) {
  if (index >= 0 && engine::TheEngine) engine::TheEngine->StopSound(index);
}

}  // namespace korvane::game3d
