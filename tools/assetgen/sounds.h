// The sounds, synthesised as 16-bit PCM WAV files in Sound/: the scene's (piece moves, check in
// every environment's mood, capture, promotion, a button click, shots and hits, the hall's eerie
// sounds, the space and fire loops) and the animated pieces' footfalls, attacks and deaths.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteSounds(const std::filesystem::path& root);
// The creature sounds, called by WriteSounds.
void WriteCreatureSounds(const std::filesystem::path& root);

}  // namespace korvane::assetgen
