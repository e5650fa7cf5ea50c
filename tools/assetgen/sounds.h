// The scene sounds, synthesised: piece moves, check, capture, promotion, a button click and the
// looping background of the space scene, as 16-bit PCM WAV files in Sound/.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

constexpr int SoundRate = 22050;

void WriteSounds(const std::filesystem::path& root);

}  // namespace korvane::assetgen
