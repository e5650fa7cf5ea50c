#include "game3d/physics.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/engine.h"
#include "engine/physics.h"
#include "game3d/figure.h"
#include "game3d/host.h"
#include "game3d/figure_list.h"
#include "game3d/scene_state.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using engine::TheEngine;

dGeomID GroundPlane = nullptr, BoardBox = nullptr, TableBox = nullptr, ExtraBox = nullptr;
TGroundData GroundData;

namespace {

// The group of the environment's furniture, which gets static boxes.
constexpr uint8_t FurnitureGroup = 4;

template <class T>
T* Slot(std::vector<T*>& list, int32_t index) {
  if (index < 0 || index >= int32_t(list.size())) return nullptr;
  return list[std::size_t(index)];
}

dReal SafeLength(float v) { return std::isfinite(v) && v > 0.01f ? dReal(v) : dReal(0.01); }
dReal SafeCoordinate(float v) { return std::isfinite(v) ? dReal(v) : dReal(0); }

// A static box of Size whose centre is Centre, carrying the ground data.
dGeomID StaticBox(const D3DXVECTOR3& size, const D3DXVECTOR3& centre) {
  dGeomID g = dCreateBox(TheEngine->PhysicsSpace, SafeLength(size.x), SafeLength(size.y), SafeLength(size.z));
  dGeomSetPosition(g, SafeCoordinate(centre.x), SafeCoordinate(centre.y), SafeCoordinate(centre.z));
  dGeomSetData(g, &GroundData);
  return g;
}

D3DXVECTOR3 BoxSize(const engine::TBoundingBox& b) {
  return D3DXVECTOR3(b.MaxX - b.MinX, b.MaxY - b.MinY, b.MaxZ - b.MinZ);
}

D3DXVECTOR3 CentreBelowMax(const engine::TBoundingBox& b, const D3DXVECTOR3& size) {
  return D3DXVECTOR3(b.MaxX - size.x / 2, b.MaxY - size.y / 2, b.MaxZ - size.z / 2);
}

// ODE's messages go to the engine log instead of the terminal. Its errors still end the
// program (ODE's rule), so nothing of ours hands it a size or place that would raise one.
void LogODE(int number, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (TheEngine) TheEngine->Log("ODE " + std::to_string(number) + ": " + text);
}

template <class F>
void ForEachFurniture(F f) {
  if (!TheEngine) return;
  for (engine::TD3DObject* obj : TheEngine->Objects)
    if (obj && obj->Group == FurnitureGroup) f(obj);
}

}  // namespace

void CreatePhysics() {
  if (!TheEngine) return;
  DestroyPhysics();
  dSetMessageHandler(LogODE);
  dSetDebugHandler(LogODE);
  dSetErrorHandler(LogODE);
  TheEngine->InitPhysics();
  dxWorld* world = TheEngine->PhysicsWorld;
  dWorldSetGravity(world, 0, -10, 0);
  dWorldSetAutoDisableAngularThreshold(world, 1.0);
  dWorldSetAutoDisableSteps(world, 50);

  GroundPlane = dCreatePlane(TheEngine->PhysicsSpace, 0, 1, 0, -6);  // the floor at y = -6
  dGeomSetData(GroundPlane, &GroundData);

  engine::TD3DTerrain* terrain = Slot(TheEngine->Terrains, BoardTerrain);
  if (engine::TD3DObject* base = Slot(TheEngine->Objects, BoardBase)) {
    D3DXVECTOR3 size;
    base->GetSize(size);
    const float top = terrain ? terrain->WorldBox.MaxY : base->WorldBox.MaxY;
    D3DXVECTOR3 centre(base->WorldBox.MaxX - size.x / 2, top - size.y / 2, base->WorldBox.MaxZ - size.z / 2);
    BoardBox = StaticBox(size, centre + D3DXVECTOR3(0, 0.006f, 0));
  } else if (terrain) {
    // The terrain's own box; an environment's second box is kept apart (below).
    const engine::TBoundingBox box = terrain->WorldBox;
    const D3DXVECTOR3 size = BoxSize(box);
    BoardBox = StaticBox(size, CentreBelowMax(box, size) + D3DXVECTOR3(0, 0.006f, 0));
  }
  if (engine::TD3DObject* table = Slot(TheEngine->Objects, TableObject)) {
    D3DXVECTOR3 size;
    table->GetSize(size);
    TableBox = StaticBox(size, CentreBelowMax(table->WorldBox, size));
  } else if (!IsEmptyBox(FloorBox)) {
    const D3DXVECTOR3 size = BoxSize(FloorBox);
    TableBox = StaticBox(size, CentreBelowMax(FloorBox, size));
  }
  if (!IsEmptyBox(PhysicsBox)) {
    const D3DXVECTOR3 size = BoxSize(PhysicsBox);
    ExtraBox = StaticBox(size, CentreBelowMax(PhysicsBox, size));
  }

  for (auto& figure : Figures)
    if (figure) figure->InitPhysics();
  if (TFigur* held = FigureAt(PickedFigure)) held->SetPhysicsBody(false);
  RealignFigures(true);
  ForEachFurniture([](engine::TD3DObject* obj) {
    obj->CreateGeom(engine::GeomBox, false);
    obj->Physics = true;
  });
}

void DestroyPhysics() {
  for (auto& figure : Figures)
    if (figure) figure->DestroyPhysics();
  ForEachFurniture([](engine::TD3DObject* obj) {
    obj->DestroyGeoms();
    obj->Physics = false;
  });
  if (TheEngine && TheEngine->PhysicsWorld) {
    for (dGeomID g : {GroundPlane, BoardBox, TableBox, ExtraBox})
      if (g) dGeomDestroy(g);
    TheEngine->ClosePhysics();
  }
  GroundPlane = BoardBox = TableBox = ExtraBox = nullptr;
}

void UpdateODEWorld() {
  if (!TheEngine || !TheEngine->PhysicsWorld) return;
  dSpaceCollide(TheEngine->PhysicsSpace, nullptr, NearCallback);
  dWorldQuickStep(TheEngine->PhysicsWorld, engine::PhysicsStepSize);
  dJointGroupEmpty(engine::ContactGroup);
}

void EmptyContactGroup() {
  if (engine::ContactGroup) dJointGroupEmpty(engine::ContactGroup);
}

void NearCallback(void*, dGeomID o1, dGeomID o2) {
  constexpr int MaxContacts = 100;
  dContact contacts[MaxContacts];
  const int n = dCollide(o1, o2, MaxContacts, &contacts[0].geom, sizeof(dContact));
  const bool static1 = dGeomGetData(o1) != nullptr, static2 = dGeomGetData(o2) != nullptr;
  // Planes are not placeable and have no body.
  dBodyID b1 = dGeomGetClass(o1) != dPlaneClass ? dGeomGetBody(o1) : nullptr;
  dBodyID b2 = dGeomGetClass(o2) != dPlaneClass ? dGeomGetBody(o2) : nullptr;
  if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
  if (n < 1) return;
  // In set-up mode the pieces a dropped piece touches stay asleep. ODE wakes a sleeping body
  // that a joint ties to a moving one, so there a sleeping body takes the contact as a static
  // shape would.
  const bool wake = !Host().IsButtonDown(TButton::SetupMode);
  if (!wake) {
    if (b1 && !dBodyIsEnabled(b1)) b1 = nullptr;
    if (b2 && !dBodyIsEnabled(b2)) b2 = nullptr;
  }
  for (int i = 0; i < n; ++i) {
    dSurfaceParameters& s = contacts[i].surface;
    s.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
    s.bounce = 0;
    s.slip1 = s.slip2 = 0;
    if (static1 || static2) {  // a piece against the floor, board, table or furniture
      s.mu = 0.5;
      s.soft_erp = 0.5;
      s.soft_cfm = 0.25;
    } else {  // piece against piece
      s.mu = 1.0;
      s.soft_erp = 0.15;
      s.soft_cfm = 0.00001;
    }
    if (wake) {
      if (b1) dBodyEnable(b1);
      if (b2) dBodyEnable(b2);
    }
    dJointID joint = dJointCreateContact(TheEngine->PhysicsWorld, engine::ContactGroup, &contacts[i]);
    dJointAttach(joint, b1, b2);
  }
}

}  // namespace korvane::game3d
