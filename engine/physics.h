// The physics world of the engine (ODE, double precision: dReal throughout): the joint group of
// each step's contacts, and the turning of ODE rotations into the engine's row-vector matrices.
// TEngine::InitPhysics / ClosePhysics (physics.cpp) make and end the world and its space.
#pragma once

#include <ode/ode.h>

#include "engine/geometry.h"

namespace korvane::engine {

// The contact joints of one step; made with the world and destroyed with it.
extern dJointGroupID ContactGroup;
// Counts the worlds closed so far. A shape or body made under an earlier count went with its
// world (ODE shut down), so its owner must not touch it again.
extern uint32_t PhysicsGeneration;

// M := the transpose of R's 3 x 3 rotation, fourth column 0 (ODE's column-vector rotation as a
// 3 x 4 row-vector matrix). True.
bool ODERotToMatrix3(const dReal* R, dMatrix3 M);
// Rows 0..2 of M := the transpose of R's rotation with a fourth column of 0; row 3 kept. True.
bool ODERotToMatrix4(const dReal* R, D3DMATRIX& M);
// The other way: an ODE rotation from the upper 3 x 3 of a row-vector matrix.
void MatrixToODERot(const D3DMATRIX& M, dMatrix3 R);

}  // namespace korvane::engine
