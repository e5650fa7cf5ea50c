// Sound effects: one static DirectSound buffer per WAV file, kept in the engine's Sounds list
// (kind 17), found again by file name and played, stopped and made louder or softer by index.
// The engine's sound and music calls (InitSound, CreateSound, PlayMusic ...) are in sound.cpp.
//
// Volumes are hundredths of a decibel, -10000 (silent) to 0 (full volume).
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/resources.h"
#include "platform/sound/dsound.h"

namespace korvane::engine {

class TD3DSound : public TRefObject {
 public:
  // Loads <ProgramDir>/Sound/<Name> into a buffer of DirectSound; a file that cannot be loaded
  // leaves the sound without buffer (it then plays nothing).
  TD3DSound(sound::IDirectSound* DirectSound, const std::string& Name);
  ~TD3DSound() override;
  TD3DSound(const TD3DSound&) = delete;
  TD3DSound& operator=(const TD3DSound&) = delete;

  // Restart stops first, so the sound starts from the beginning; otherwise a playing sound goes
  // on. A Volume other than 0 is the volume of this play only: the stored volume comes back for
  // the next play, except when the stored one was 0, which then takes the new volume.
  // Throws std::runtime_error("lpdsb.Play() failed") when the buffer refuses to play.
  void Play(bool Restart, bool Loop, int32_t Volume);
  // Stops and rewinds.
  virtual void Stop();
  // The buffer's status flags (DSBSTATUS_PLAYING, DSBSTATUS_LOOPING); 0 without buffer.
  sound::DWORD IsPlaying() const;
  // Clamped to -10000..0; stored when there is a buffer and it takes the value.
  bool SetVolume(int32_t Volume);

  // Reads the WAV file at Path into a new buffer. The format fields are read at their fixed
  // offsets of a canonical file (22 channels, 24 rate, 28 bytes per second, 32 block alignment,
  // 34 bits); the sample data follows the first "data" at or after offset 34. The data size is
  // bounded by the bytes the file holds; a format the output cannot play gives no buffer.
  bool LoadWav(sound::IDirectSoundBuffer*& Buffer, const std::string& Path);
  // Copies Size bytes of Data into Buffer at Offset (restoring a lost buffer once).
  static bool FillBuffer(sound::IDirectSoundBuffer* Buffer, sound::DWORD Offset, sound::DWORD Size,
                         const void* Data);

  sound::IDirectSoundBuffer* Buffer = nullptr;
  bool Loaded = false;
  int32_t Volume = 0;
  int32_t Frequency = 0;

 private:
  sound::IDirectSound* DirectSound_ = nullptr;
  // The volume the buffer plays at now; differs from Volume while a per-play volume sounds.
  int32_t BufferVolume_ = 0;
  bool ApplyBufferVolume(int32_t Volume);
};

}  // namespace korvane::engine
