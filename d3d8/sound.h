// One WAV file of the older build held in a static sound buffer; a plain class with its own name
// and no use count, freed only with the engine's list. Volumes are hundredths of a decibel,
// -10000 (silent) to 0 (full).
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound/dsound.h"

namespace korvane::d3d8 {

struct THolderOps;

class TD3DSound {
 public:
  // Loads <ProgramDir>/Sound/<Name>; a file that cannot be loaded leaves no buffer (the sound then
  // plays nothing).
  TD3DSound(sound::IDirectSound* DirectSound, const std::string& Name);
  ~TD3DSound();  // Destroy: releases the buffer
  TD3DSound(const TD3DSound&) = delete;
  TD3DSound& operator=(const TD3DSound&) = delete;

  // Reads the WAV file at Path (the fixed layout, sound::ReadFixedLayoutWave) into a new static
  // buffer with volume control. False, and Buffer left as it was, when the file cannot be read,
  // has no playable format or data, or the buffer cannot be made or filled.
  bool LoadWave(sound::IDirectSoundBuffer*& ABuffer, const std::string& Path);
  // Restart stops first. A Volume other than 0 and other than the stored one is heard for this
  // play; the stored volume returns for the next play. False when the buffer refuses to play.
  bool Play(bool Restart, bool Loop, int32_t Volume);
  void Stop();                     // stops and rewinds
  sound::DWORD IsPlaying() const;  // the buffer's status word; 0 without buffer
  bool SetVolume(int32_t AVolume);  // clamped to -10000 .. 0; false without buffer or refused
  void Release();

  sound::IDirectSoundBuffer* Buffer = nullptr;
  uint8_t Loaded = 0;
  int32_t Volume = 0;
  int32_t Frequency = 0;
  std::string Name;

 private:
  bool ApplyBufferVolume(int32_t AVolume);
  sound::IDirectSound* DirectSound_ = nullptr;
  int32_t BufferVolume_ = 0;  // what the buffer plays at; differs from Volume during a per-play volume
};

// The row of the sound holder.
void FillSoundOps(THolderOps& Sounds);

}  // namespace korvane::d3d8
