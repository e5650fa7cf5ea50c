// WAV sounds: a RIFF/WAVE image read with its bounds checked, then its samples converted to the
// one layout the output plays.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/sound/wave_file.h"

using namespace korvane::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveData wave;
  std::string error;
  if (!ReadWave(std::span<const uint8_t>(data, size), wave, error)) {
    korvane::fuzz::Check(!error.empty(), "a refused sound without a reason");
    return 0;
  }
  korvane::fuzz::Check(wave.samples.data() >= data && wave.samples.data() + wave.samples.size() <= data + size,
                       "samples outside the file");
  (void)ToStereo16(wave.channels, wave.bitsPerSample, wave.samples);
  return 0;
}
