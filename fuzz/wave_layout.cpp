// WAV sounds as the games' own loaders read them: fixed offsets, a search for "data", the data
// size cut to the bytes that are there.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/sound/wave_file.h"

using namespace korvane::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FixedWave wave;
  std::string error;
  if (!ReadFixedLayoutWave(std::span<const uint8_t>(data, size), wave, error)) {
    korvane::fuzz::Check(!error.empty(), "a refused sound without a reason");
    return 0;
  }
  korvane::fuzz::Check(wave.samples.data() >= data && wave.samples.data() + wave.samples.size() <= data + size,
                       "samples outside the file");
  korvane::fuzz::Check(IsPlayableFormat(1, wave.channels, wave.samplesPerSecond, wave.bitsPerSample),
                       "a format the output cannot play");
  (void)ToStereo16(wave.channels, wave.bitsPerSample, wave.samples);
  return 0;
}
