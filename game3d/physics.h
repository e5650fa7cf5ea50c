// The physics scene of the board: the floor plane, the board and table boxes (and an
// environment's second box), a box body for every piece, static boxes for the furniture, and one
// step per frame with the contact rules of pieces and static shapes.
#pragma once

#include <ode/ode.h>

namespace korvane::game3d {

// The static shapes (0 none); their user data is GroundData's address.
extern dGeomID GroundPlane, BoardBox, TableBox, ExtraBox;
struct TGroundData {
  int32_t Tag = 0;
};
extern TGroundData GroundData;

// Builds the physics scene anew (only while the engine exists).
void CreatePhysics();
// Tears it down: the pieces' bodies, the furniture's boxes, the static shapes and the world.
void DestroyPhysics();
// One step: collisions, the world step of the frame's length, the contacts emptied.
void UpdateODEWorld();
// Empties the contact joints (a new game).
void EmptyContactGroup();
// ODE's near callback: the contacts of two shapes.
void NearCallback(void* data, dGeomID o1, dGeomID o2);

}  // namespace korvane::game3d
