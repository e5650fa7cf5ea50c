// The older game's own physics world: gravity with resting bodies switched off, a hash space, one
// contact group, a ground plane far below, boxes for the board and the table, and a box body for
// every figure. One step of fixed size per call, whatever the frame rate.
#pragma once

#include <cstdint>

#include <ode/ode.h>

#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

// The handles, 0 when absent.
extern dWorldID World;
extern dSpaceID Space;
extern dGeomID Ground, BoardBox, TableBox;
extern dJointGroupID ContactGroup;

// The step size of every step.
constexpr dReal PhysicsStep = 0.05;
// The contact mode of every contact.
constexpr int ContactMode = dContactSoftERP | dContactSoftCFM | dContactSlip1 | dContactSlip2;
constexpr int MaxContacts = 100;

// Counts up with every world made, so a figure can tell its world from a later one.
uint32_t PhysicsGeneration();

// An ODE rotation from the upper 3 x 3 of a row-vector matrix, and back (fourth row identity).
void MatrixToBoxRotation(const d3dx8::D3DXMATRIX& m, dMatrix3 r);
d3dx8::D3DXMATRIX BoxRotationToMatrix(const dReal* r);

// ODE ends the process on a box side that is not a positive number and on a place that is not
// finite: such a side becomes 0.01, such a coordinate 0.
dReal SafeBoxLength(float v);
dReal SafeBoxCoordinate(float v);

void CreatePhysics();
void DestroyPhysics();
void UpdateODEWorld();
void NearCallback(void* data, dGeomID geom1, dGeomID geom2);

}  // namespace korvane::d3d8
