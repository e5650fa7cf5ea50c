#include "game3d/start_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/input_state.h"
#include "engine/slots.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/scene_state.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3dx9::D3DXMATRIX;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

namespace {

float BaseFieldOfView = 0.2617994f;  // pi / 12, the game's projection
bool HaveStartView = false;
D3DXVECTOR3 ResetEye, StartEye, StartTarget;

// How far the eye rises per try; what a step more or less changes is a few pixels.
constexpr float RaiseStep = 0.25f;
// The share of the panel's half width and half height the board and the places may fill.
constexpr float PanelFill = 0.94f;

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }

engine::TD3DTerrain* BoardOf() {
  if (!TheEngine || !engine::IsValidIndex(TheEngine->Terrains, BoardTerrain)) return nullptr;
  return TheEngine->Terrains[std::size_t(BoardTerrain)];
}

void PlaceEye(const D3DXVECTOR3& eye) {
  TheEngine->SetCameraEye(eye);
  TheEngine->CameraOrbitCommand(0);
}

// The points that must be seen: the board's four corners, and the two ends of the outer row of
// captured places on either side, half a square wider.
std::vector<D3DXVECTOR3> FramePoints(const engine::TD3DTerrain& board) {
  const engine::TBoundingBox& box = board.WorldBox;
  std::vector<D3DXVECTOR3> points;
  for (float x : {box.MinX, box.MaxX})
    for (float z : {box.MinZ, box.MaxZ}) points.emplace_back(x, box.MaxY, z);
  const float half = (box.MaxX - box.MinX) / 16;
  for (int8_t colour : {int8_t(1), int8_t(-1)})
    for (int32_t place : {8, 15}) {
      D3DXVECTOR3 p;
      CapturePlacePosition(place, colour, KindRook, p);
      // At the board's height: the places stand on the table or the floor beside it.
      points.emplace_back(p.x + (colour == 1 ? -half : half), box.MaxY, p.z);
    }
  return points;
}

// Whether a click at the top of the piece finds it.
bool FoundAtTop(const TFigur& f) {
  D3DXVECTOR3 top;
  int32_t x = 0, y = 0;
  if (!FigureTop(f.Index, top)) return true;  // nothing to aim at
  return ScreenPoint(top, x, y) && FigureAtScreenPoint(x, y) == f.Index;
}

// Whether a click at the top of each piece on the board finds that piece. The piece that
// failed last is tried first: while the eye rises it is mostly the same one.
bool EveryFigureFound(int32_t& failed) {
  if (const TFigur* f = FigureAt(failed); f && f->IsOnBoard() && !FoundAtTop(*f)) return false;
  for (const auto& f : Figures)
    if (f && f->IsOnBoard() && f->Index != failed && !FoundAtTop(*f)) {
      failed = f->Index;
      return false;
    }
  return true;
}

}  // namespace

void SetEnvironmentFieldOfView(float FovY) {
  BaseFieldOfView = FovY;
  if (TheEngine) TheEngine->SetFieldOfView(FovY);
}

float EnvironmentFieldOfView() { return BaseFieldOfView; }

int32_t FigureAtScreenPoint(int32_t X, int32_t Y) {
  if (!EngineInitialised()) return -1;
  engine::TEngine& e = *TheEngine;
  engine::TMouseState mouse;
  mouse.X = X;
  mouse.Y = Y;
  D3DXVECTOR3 start, end, point, data;
  e.MouseToRay(mouse, start, end);
  e.RayCast(uint8_t(e.PickMask), start, end, point, data, 10000.0f, true, 0, engine::KindNone);
  if (e.PickList.empty()) return -1;
  const engine::TCollisionInfo hit = e.PickList.front();
  e.PickList.clear();
  if (hit.Kind == engine::KindTerrain && hit.Index == BoardTerrain) return FindFigureAt(hit.Cell).Index;
  if (hit.Kind != engine::KindObject && hit.Kind != engine::KindMD2Object) return -1;
  int32_t owner = -1;
  for (const auto& f : Figures) {
    uint8_t kind = 0;
    if (f && f->GetModel(kind) == hit.Index && kind == hit.Kind) owner = f->Index;
  }
  return owner;
}

bool FigureTop(int32_t Index, D3DXVECTOR3& Point) {
  const TFigur* f = FigureAt(Index);
  if (!f || !EngineInitialised()) return false;
  engine::TEngine& e = *TheEngine;
  uint8_t kind = 0;
  const int32_t model = f->GetModel(kind);
  const D3DXVECTOR3 foot = f->GetPosition();
  const D3DXVECTOR3 above(foot.x, 1000, foot.z), below(foot.x, -1000, foot.z);
  float u = 0, v = 0, distance = 0;
  D3DXVECTOR3 hit;
  bool found = false;
  if (kind == engine::KindObject && engine::IsValidIndex(e.Objects, model))
    found = e.Objects[std::size_t(model)]->Intersect(above, below, u, v, distance, hit, true, true);
  else if (kind == engine::KindMD2Object && engine::IsValidIndex(e.MD2Objects, model))
    found = e.MD2Objects[std::size_t(model)]->Intersect(above, below, true, hit, distance, u, v);
  if (!found) return false;
  // A little below the surface, so that a ray through the point meets the piece.
  Point = D3DXVECTOR3(foot.x, hit.y - std::max(0.005f, 0.04f * (hit.y - foot.y)), foot.z);
  return true;
}

bool ScreenPoint(const D3DXVECTOR3& P, int32_t& X, int32_t& Y) {
  if (!TheEngine) return false;
  engine::TEngine& e = *TheEngine;
  d3d9::D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  viewport.X = viewport.Y = 0;
  viewport.MinZ = 0;
  viewport.MaxZ = 1;
  D3DXMATRIX world;
  d3dx9::D3DXMatrixIdentity(&world);
  D3DXVECTOR3 s;
  d3dx9::D3DXVec3Project(&s, &P, &viewport, &e.Projection, &e.View, &world);
  if (!(s.z > 0 && s.z < 1)) return false;
  X = int32_t(std::lround(s.x));
  Y = int32_t(std::lround(s.y));
  return X >= 0 && Y >= 0 && X < int32_t(viewport.Width) && Y < int32_t(viewport.Height);
}

void FitStartView() {
  if (!EngineInitialised() || !BoardOf()) return;
  engine::TEngine& e = *TheEngine;
  if (HaveStartView && e.Eye == ResetEye && e.CameraTarget == StartTarget) {
    PlaceEye(StartEye);
    FitFieldOfView();
    return;
  }
  StartTarget = e.CameraTarget;
  ResetEye = e.Eye;
  D3DXVECTOR3 eye = e.Eye;
  // The eye may rise as far as the camera may go.
  const float highest = std::max(eye.y, engine::WorldBounds.MaxY);
  int32_t failed = -1;
  for (float y = eye.y;; y += RaiseStep) {
    eye.y = std::min(y, highest);
    PlaceEye(eye);
    StartEye = eye;
    HaveStartView = true;
    FitFieldOfView();
    if (eye.y >= highest || EveryFigureFound(failed)) break;
  }
}

void ForgetStartView() { HaveStartView = false; }

void FitFieldOfView() {
  engine::TD3DTerrain* board = BoardOf();
  if (!HaveStartView || !EngineInitialised() || !board) return;
  engine::TEngine& e = *TheEngine;
  d3d9::D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  if (viewport.Width == 0 || viewport.Height == 0) return;
  const float aspect = float(viewport.Width) / float(viewport.Height);
  D3DXMATRIX view;
  const D3DXVECTOR3 up(0, 1, 0);
  d3dx9::D3DXMatrixLookAtLH(&view, &StartEye, &StartTarget, &up);
  // The tangent of the half angle each point needs, vertically.
  float need = 0;
  for (const D3DXVECTOR3& p : FramePoints(*board)) {
    D3DXVECTOR3 v;
    d3dx9::D3DXVec3TransformCoord(&v, &p, &view);
    if (v.z <= e.NearPlane) continue;
    need = std::max({need, std::fabs(v.y) / v.z, std::fabs(v.x) / (v.z * aspect)});
  }
  const float fov = std::max(BaseFieldOfView, 2 * std::atan(need / PanelFill));
  if (std::fabs(fov - e.FieldOfView) > 1e-6f) e.SetFieldOfView(fov);
}

}  // namespace korvane::game3d
