// The platform's simple sound call: one asynchronous sound at a time from a RIFF/WAVE image in
// memory, on the shared output.
#pragma once

#include <cstddef>

#include "platform/sound/types.h"

namespace korvane::sound {

constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_MEMORY = 0x0004;
constexpr UINT SND_LOOP = 0x0008;
constexpr UINT SND_NOSTOP = 0x0010;

// Number of wave output devices: 1 when the shared output opens, else 0.
UINT waveOutGetNumDevs();

// Image null: stops the sound this call started (TRUE). Otherwise plays the RIFF/WAVE image of
// ImageSize bytes, which must be given as SND_MEMORY with SND_ASYNC; the samples are copied at the
// call, so the image may go away at once. The image length is passed because a memory image
// carries no trustworthy length of its own. FALSE for an image that is not a playable PCM wave
// (lying chunk sizes, no "data" chunk, a format the output cannot play), for SND_LOOP, SND_NOSTOP
// or a missing SND_MEMORY / SND_ASYNC, and when there is no device. An image with no samples
// stops the current sound and plays nothing (TRUE).
BOOL sndPlaySound(const void* image, std::size_t imageSize, UINT flags);
inline BOOL sndPlaySoundA(const void* image, std::size_t imageSize, UINT flags) {
  return sndPlaySound(image, imageSize, flags);
}

}  // namespace korvane::sound
