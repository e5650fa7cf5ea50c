// The older build's table scene: the table, the board body and top, the mirror model and the
// decorations of the animated sets in Data/; the textures of its board, table and piece designs
// and its backgrounds in Textures/; the owl and bird sounds in Sound/. Names the current build
// also uses are written by its own generators and not again here.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// Where the scene places its models (world units): the table and the mirror model stand at
// TablePlace scaled by SceneScale, the board body and top at BoardPlace with that load scale.
constexpr float SceneScale = 0.052f;
constexpr float TablePlace[3] = {-0.55f, 0.6f, -0.28f};
constexpr float BoardPlace[3] = {-0.6f, -0.345f, 2.34f};

void WriteTableScene(const std::filesystem::path& root);

}  // namespace korvane::assetgen
