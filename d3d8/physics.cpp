#include "d3d8/physics.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "chess/brett.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"

namespace korvane::d3d8 {

dWorldID World = nullptr;
dSpaceID Space = nullptr;
dGeomID Ground = nullptr, BoardBox = nullptr, TableBox = nullptr;
dJointGroupID ContactGroup = nullptr;

namespace {

// The scenery's geoms carry this marker's address; the figures' boxes carry nothing.
int32_t SceneryMarker = 0;
uint32_t Generation = 0;

// ODE's messages go to this build's log. Its errors still end the process (ODE's rule), so
// nothing here hands it a size or place that would raise one.
void LogPhysics(int number, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (TheEngine) TheEngine->Log("ODE " + std::to_string(number) + ": " + text);
}

void InitLibrary() {
  static bool done = false;
  if (done) return;
  done = true;
  dInitODE2(0);
  dSetErrorHandler(LogPhysics);
  dSetDebugHandler(LogPhysics);
  dSetMessageHandler(LogPhysics);
}

TD3DObject* SceneObject(int32_t index) {
  if (!TheEngine || index < 0 || index >= int32_t(TheEngine->Objects.size())) return nullptr;
  return TheEngine->Objects[std::size_t(index)];
}

// A box of the scenery of the object's size whose top lies at Top, centred over (x, z).
dGeomID SceneryBox(const TD3DObject& object, float x, float top, float z) {
  D3DXVECTOR3 size;
  object.GetSize(size);
  const dReal h = SafeBoxLength(size.y);
  dGeomID box = dCreateBox(Space, SafeBoxLength(size.x), h, SafeBoxLength(size.z));
  dGeomSetPosition(box, x, std::isfinite(top) ? top - h / 2 : -h / 2, z);
  dGeomSetData(box, &SceneryMarker);
  return box;
}

void DestroyGeom(dGeomID& geom) {
  if (geom) dGeomDestroy(geom);
  geom = nullptr;
}

TFigur* FigureOfBody(dBodyID body) {
  const auto* index = static_cast<const int32_t*>(dBodyGetData(body));
  if (!index || *index < 0 || *index >= int32_t(Figures.size())) return nullptr;
  return Figures[std::size_t(*index)].get();
}

}  // namespace

void MatrixToBoxRotation(const d3dx8::D3DXMATRIX& m, dMatrix3 r) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 4 + j] = dReal(m.m[j][i]);
    r[i * 4 + 3] = 0;
  }
}

d3dx8::D3DXMATRIX BoxRotationToMatrix(const dReal* r) {
  d3dx8::D3DXMATRIX m;
  d3dx8::D3DXMatrixIdentity(&m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = float(r[j * 4 + i]);
  return m;
}

dReal SafeBoxLength(float v) { return std::isfinite(v) && v > 0 ? dReal(v) : dReal(0.01); }
dReal SafeBoxCoordinate(float v) { return std::isfinite(v) ? dReal(v) : dReal(0); }

uint32_t PhysicsGeneration() { return Generation; }

void CreatePhysics() {
  DestroyPhysics();
  InitLibrary();
  ++Generation;
  World = dWorldCreate();
  dWorldSetAutoDisableFlag(World, 1);
  dWorldSetAutoDisableAngularThreshold(World, 10.0);
  dWorldSetAutoDisableSteps(World, 5);
  Space = dHashSpaceCreate(nullptr);
  dSpaceSetCleanup(Space, 0);  // the geoms are destroyed here and by their figures
  if (!ContactGroup) ContactGroup = dJointGroupCreate(0);  // one group, kept across worlds
  dWorldSetGravity(World, 0, -10, 0);
  dWorldSetERP(World, 0.1);
  dWorldSetCFM(World, 0.001);

  Ground = dCreatePlane(Space, 0, 1, 0, -20);
  dGeomSetData(Ground, &SceneryMarker);
  if (const TD3DObject* board = SceneObject(BoardObject)) {
    float top = -0.085f;
    if (TheEngine)
      for (const TD3DTerrain* terrain : TheEngine->Terrains)
        if (terrain) {
          top = terrain->Origin.y + 0.01f;
          break;
        }
    BoardBox = SceneryBox(*board, -0.62f, top, 2.35f);
  }
  if (const TD3DObject* table = SceneObject(TableObject))
    TableBox = SceneryBox(*table, -0.62f, table->WorldMax.y - 0.005f, 2.35f);

  for (const auto& figure : Figures)
    if (figure) figure->InitPhysics();
  // A held figure takes no part until it is set down.
  if (PickedFigure >= 0 && PickedFigure < int32_t(Figures.size()) && Figures[std::size_t(PickedFigure)])
    Figures[std::size_t(PickedFigure)]->SetPhysicsBody(false);
}

void DestroyPhysics() {
  for (const auto& figure : Figures)
    if (figure) figure->DestroyPhysics();
  if (!World) return;
  dJointGroupEmpty(ContactGroup);
  DestroyGeom(Ground);
  DestroyGeom(BoardBox);
  DestroyGeom(TableBox);
  // Boxes of figures that have left the list go with the world too (their owners no longer
  // touch them: the world they were made in is gone).
  while (dSpaceGetNumGeoms(Space) > 0) dGeomDestroy(dSpaceGetGeom(Space, 0));
  dSpaceDestroy(Space);
  dWorldDestroy(World);
  Space = nullptr;
  World = nullptr;
}

void UpdateODEWorld() {
  if (!World) return;
  try {
    dSpaceCollide(Space, nullptr, NearCallback);
    dWorldQuickStep(World, PhysicsStep);
    dJointGroupEmpty(ContactGroup);
  } catch (...) {
    // A failed step is dropped; the next one tries again.
    dJointGroupEmpty(ContactGroup);
  }
}

void NearCallback(void*, dGeomID geom1, dGeomID geom2) {
  dContact contacts[MaxContacts];
  const int n = dCollide(geom1, geom2, MaxContacts, &contacts[0].geom, sizeof(dContact));
  const bool scenery = dGeomGetData(geom1) || dGeomGetData(geom2);
  dBodyID b1 = dGeomGetBody(geom1);
  dBodyID b2 = dGeomGetBody(geom2);
  // Once set in a call, it stays set for the call's remaining points.
  bool jointsWanted = false;
  for (int i = 0; i < n; ++i) {
    dSurfaceParameters& s = contacts[i].surface;
    s = dSurfaceParameters{};
    s.mode = ContactMode;
    if (scenery) {
      s.mu = 0.5;
      s.soft_erp = 0.5;
      s.soft_cfm = 0.25;
      jointsWanted = true;
    } else {
      // A figure without a body (held or carried) wakes a resting one it touches.
      if (b1 && !b2) dBodyEnable(b1);
      else if (b2 && !b1) dBodyEnable(b2);
      s.mu = 10.0;
      s.soft_erp = 0.3;
      s.soft_cfm = 0.000005;
    }
    if (!chess::SetupMode) {
      for (dBodyID b : {b1, b2}) {
        if (!b) continue;
        if (dBodyGetData(b) && dBodyIsEnabled(b) == 1) {
          TFigur* figure = FigureOfBody(b);
          if (figure && !figure->Carried) {
            figure->PlayCollisionSound();
            jointsWanted = true;
          }
        }
        dBodyEnable(b);
      }
    }
    if (jointsWanted) {
      dJointID joint = dJointCreateContact(World, ContactGroup, &contacts[i]);
      dJointAttach(joint, dGeomGetBody(contacts[i].geom.g1), dGeomGetBody(contacts[i].geom.g2));
    }
  }
}

}  // namespace korvane::d3d8
