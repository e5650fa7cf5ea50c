#include "d3d8/physics.h"

namespace korvane::d3d8 {

dWorldID World = nullptr;
dSpaceID Space = nullptr;
dGeomID Ground = nullptr, BoardBox = nullptr, TableBox = nullptr;
dJointGroupID ContactGroup = nullptr;

uint32_t PhysicsGeneration() { return 0; }
void CreatePhysics() {}
void DestroyPhysics() {}
void UpdateODEWorld() {}
void NearCallback(void*, dGeomID, dGeomID) {}

}  // namespace korvane::d3d8
