// MIDI music: the file checked (header, tracks, every event inside its track) before the
// synthesiser is given it.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/sound/midi_file.h"

using namespace korvane::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MidiInfo info;
  std::string error;
  if (!CheckMidi(std::span<const uint8_t>(data, size), info, error))
    korvane::fuzz::Check(!error.empty(), "a refused MIDI file without a reason");
  else
    korvane::fuzz::Check(info.seconds >= 0 && info.tracks >= 1, "an accepted MIDI file without a track");
  return 0;
}
