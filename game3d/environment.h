// The environment builder: throws the previous environment away and builds the world around
// the board for an index 0..9 (0 the 2D board's plain scene, 9 the plain board, above 9 the same
// as 9): the table, the board terrain with its coordinate labels, the board base, the physics
// floor, the light, the camera and the world bounds. The room, the garden and the cellar kitchen
// (1 to 3) have their contents (game3d/rooms.h); what stands around the board in 4 to 8 (space,
// vaults, the hall) joins the same frame later.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane::game3d {

extern int32_t EnvironmentSound;                // looping sound of the environment, -1 none
extern std::array<int32_t, 4> EnvParticles;     // particle systems the game tick manages, -1 none
extern std::array<int32_t, 4> EnvDecorations;   // objects the game tick animates, -1 none
extern int32_t EnvironmentObject;               // the environment's object the game addresses, -1 none
extern int32_t AmbientLevel;                    // ambient light at full brightness (0..255)
extern int32_t AmbientMinimum;                  // its lower limit

// The characters of the coordinate labels and their pictures.
extern const char CoordinateLabelSet[];

// Whether a model can be loaded from Data/ or the data pack; logs the one that is not there (the
// environment is built without it: the engine would stop the build with a message box).
bool ModelAvailable(const std::string& Name);

// Builds environment Index. Initial: the first build of a 3D start, whose design, material and
// sets the new game applies; a later switch applies the environment's own. The object log is
// closed in every case; an exception of the build reaches the caller.
void CreateEnvironment(uint8_t Index, bool Initial);

}  // namespace korvane::game3d
