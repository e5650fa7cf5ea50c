// The generated .x models in Data/: the static piece set 0 (turned from profiles; the knight's
// head a slab with a rounded rim cut from a side outline, with mane, ears and eyes, on a turned
// base), the board bases of designs 0 and 2, the sky dome, and a few small models for tests in
// Test/ (with their own textures).
#pragma once

#include <filesystem>

#include "tools/assetgen/mesh_builder.h"

namespace korvane::assetgen {

// Segments around the turned pieces.
constexpr int PieceSegments = 32;
// The pieces stand on y = 0 and are 210 (pawn) to 409 (king) model units tall: the scene draws
// set 0 at 0.002 (0.0018 for knight, queen and king), pieces of 0.42 to 0.74 world units on
// squares of 0.74.
// Board bases: 130 model units square, at the scene's base scale 0.052 a frame of about 0.4
// around the 5.94-unit board.
constexpr float BoardBaseHalfWidth = 65;

// How a set draws its knight's horse head; the default is set 0's.
struct HorseHeadStyle {
  int outlinePoints = 80;  // points of the smoothed side outline; 0 keeps its corners (a carved look)
  float bevel = 8;         // the rounded rim's radius and pieces
  int bevelSteps = 3;
  int tufts = 9;           // tufts of the mane; 0 leaves it out
  int manePoints = 48;
  int maneBevelSteps = 2;
  int earSegments = 10;
  int eyes = 2;            // 2 eyes and nostrils, 1 eyes only, 0 neither
};
// Adds set 0's horse head with its mane, ears and eyes: the muzzle towards -z, the neck's foot
// at y = 48 (sunk into a base whose top is at 66), the ears' tips at about 290; callers resize
// and move it with Pose.
void AddHorseHead(Mesh& mesh, const HorseHeadStyle& style);

void WriteModels(const std::filesystem::path& root);

}  // namespace korvane::assetgen
