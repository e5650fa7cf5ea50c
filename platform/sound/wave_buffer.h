// A WAV file made into a static DirectSound buffer: the loader both builds' sound effects use.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/sound/dsound.h"

namespace korvane::sound {

// Copies Data into Buffer at Offset (restoring a lost buffer once); false when it cannot be locked
// or unlocked.
bool FillSoundBuffer(IDirectSoundBuffer* Buffer, DWORD Offset, std::span<const std::uint8_t> Data);

// Reads the WAV file at Path in the fixed layout (ReadFixedLayoutWave, wave_file.h) into a new
// static buffer with volume control, its samples filled in. False, with Created left null, when
// the file cannot be read, holds no playable sound, its data does not fit a buffer, or the device
// refuses it.
bool CreateWaveBuffer(IDirectSound* Device, const std::string& Path, IDirectSoundBuffer*& Created);

}  // namespace korvane::sound
