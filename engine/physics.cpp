#include "engine/physics.h"

#include "engine/engine.h"

namespace korvane::engine {

dJointGroupID ContactGroup = nullptr;
uint32_t PhysicsGeneration = 0;

bool TEngine::InitPhysics() {
  ClosePhysics();
  // ClosePhysics shuts ODE down, so every new world starts it again.
  dInitODE2(0);
  PhysicsWorld = dWorldCreate();
  dWorldSetAutoDisableFlag(PhysicsWorld, 1);
  dWorldSetAutoDisableAngularThreshold(PhysicsWorld, 10.0);
  dWorldSetAutoDisableSteps(PhysicsWorld, 5);
  PhysicsSpace = dHashSpaceCreate(nullptr);
  dSpaceSetCleanup(PhysicsSpace, 0);  // the space never destroys the objects' geoms
  ContactGroup = dJointGroupCreate(0);
  dWorldSetGravity(PhysicsWorld, 0, -10, 0);
  dWorldSetERP(PhysicsWorld, 0.6);
  dWorldSetCFM(PhysicsWorld, 0.00001);
  return true;
}

bool TEngine::ClosePhysics() {
  if (!PhysicsWorld) return false;
  if (PhysicsSpace) dSpaceDestroy(PhysicsSpace);
  // The contact group goes with its world, so repeated worlds leave no groups behind.
  if (ContactGroup) dJointGroupDestroy(ContactGroup);
  ContactGroup = nullptr;
  dWorldDestroy(PhysicsWorld);
  PhysicsSpace = nullptr;
  PhysicsWorld = nullptr;
  dCloseODE();
  ++PhysicsGeneration;
  return true;
}

bool ODERotToMatrix3(const dReal* R, dMatrix3 M) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[i * 4 + j] = R[j * 4 + i];
    M[i * 4 + 3] = 0;
  }
  return true;
}

bool ODERotToMatrix4(const dReal* R, D3DMATRIX& M) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M.m[i][j] = float(R[j * 4 + i]);
    M.m[i][3] = 0;
  }
  return true;
}

void MatrixToODERot(const D3DMATRIX& M, dMatrix3 R) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) R[i * 4 + j] = dReal(M.m[j][i]);
    R[i * 4 + 3] = 0;
  }
}

}  // namespace korvane::engine
