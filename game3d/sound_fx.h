// The scene's sound effects: played only while sound is on; an index of -1 plays nothing.
#pragma once

#include <cstdint>

namespace korvane::game3d {

void PlaySoundFx(int32_t index, bool restart, bool loop);
void StopSoundFx(int32_t index);

}  // namespace korvane::game3d
