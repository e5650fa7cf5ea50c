#include "game3d/start_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "chess/game.h"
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
// The panel's size the start view was fitted on: which pieces a click finds depends on it.
uint32_t FittedWidth = 0, FittedHeight = 0;

// How far the eye rises per try; what a step more or less changes is a few pixels.
constexpr float RaiseStep = 0.25f;
// How much higher the eye stands than the lowest place where every piece is found.
constexpr float SettleMargin = 2 * RaiseStep;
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

// How far a player's click may miss the point aimed at, in pixels, and still take the piece: a
// sliver of a piece peeping over the one in front is no place to aim at.
constexpr int32_t AimSlack = 3;

// What one fit has learnt: the figures' tops (the eye's rise does not move them) and, for the
// view in place, the figure each panel point names. The pixels around the points down one
// figure's axis overlap, and the figure that failed is tried again first at the next height.
struct TFitMemo {
  std::vector<int8_t> haveTop;  // per figure index: 0 not asked yet, 1 found, -1 none
  std::vector<D3DXVECTOR3> tops;
  std::unordered_map<uint64_t, int32_t> named;  // panel point -> figure, for the present view

  bool Top(int32_t index, D3DXVECTOR3& top) {
    if (engine::ExhaustiveRayTests || index < 0) return FigureTop(index, top);
    if (std::size_t(index) >= haveTop.size()) {
      haveTop.resize(std::size_t(index) + 1, 0);
      tops.resize(std::size_t(index) + 1);
    }
    int8_t& have = haveTop[std::size_t(index)];
    if (have == 0) have = FigureTop(index, tops[std::size_t(index)]) ? 1 : -1;
    top = tops[std::size_t(index)];
    return have == 1;
  }
  int32_t At(int32_t x, int32_t y) {
    if (engine::ExhaustiveRayTests) return FigureAtScreenPoint(x, y);
    const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    const auto found = named.find(key);
    if (found != named.end()) return found->second;
    return named[key] = FigureAtScreenPoint(x, y);
  }
};

// Whether a click anywhere within the slack to the left, to the right and below panel point
// (X, Y) takes the piece: every pixel counts, as a thin part of the piece in front (a king's
// cross) may stand between two that take it.
bool TakenAround(TFitMemo& memo, const TFigur& f, int32_t X, int32_t Y) {
  if (memo.At(X, Y) != f.Index) return false;
  for (int32_t d = 1; d <= AimSlack; ++d)
    if (memo.At(X - d, Y) != f.Index || memo.At(X + d, Y) != f.Index || memo.At(X, Y + d) != f.Index)
      return false;
  return true;
}

// Whether a player finds the piece: down its axis from just under its top (a thin top, such as
// a bishop's tip, is narrower than the slack), a point where every click within the slack takes
// it.
bool FoundAtTop(TFitMemo& memo, const TFigur& f) {
  D3DXVECTOR3 top;
  if (!memo.Top(f.Index, top)) return true;  // nothing to aim at
  const D3DXVECTOR3 foot = f.GetPosition();
  for (const float share : {1.0f, 0.85f, 0.7f, 0.55f, 0.4f}) {
    int32_t x = 0, y = 0;
    if (ScreenPoint(D3DXVECTOR3(top.x, foot.y + share * (top.y - foot.y), top.z), x, y) && TakenAround(memo, f, x, y))
      return true;
  }
  return false;
}

// A world point on the panel through the engine's view and projection: x and y in pixels, z the
// depth (inside the view between 0 and 1); the panel's viewport too.
D3DXVECTOR3 PanelProjection(const D3DXVECTOR3& P, d3d9::D3DVIEWPORT9& viewport) {
  engine::TEngine& e = *TheEngine;
  e.GetViewport(viewport);
  viewport.X = viewport.Y = 0;
  viewport.MinZ = 0;
  viewport.MaxZ = 1;
  D3DXMATRIX world;
  d3dx9::D3DXMatrixIdentity(&world);
  D3DXVECTOR3 s;
  d3dx9::D3DXVec3Project(&s, &P, &viewport, &e.Projection, &e.View, &world);
  return s;
}

// The least share of the panel's height between the board's near and far rows of squares: below
// it the board is a strip seen from the side, its far pieces a few pixels tall.
constexpr float LeastBoardDepth = 0.28f;

// Whether the board is seen enough from above: its rows of squares a1..h1 and a8..h8 lie at
// least the least depth apart on the screen.
bool BoardDeepEnough(const engine::TD3DTerrain& board) {
  d3d9::D3DVIEWPORT9 viewport{};
  const auto screenY = [&](int32_t column, int32_t row) {
    return PanelProjection(board.GetCellPoint(engine::TPos{column, row}, 1), viewport).y;
  };
  // Rows 7 and 0 of the terrain are ranks 1 and 8, whichever side looks.
  const float depth = std::fabs(screenY(0, 7) - screenY(0, 0));
  return depth >= LeastBoardDepth * float(viewport.Height);
}

// Whether a click at the top of each piece on the board finds that piece. The piece that
// failed last is tried first: while the eye rises it is mostly the same one.
bool EveryFigureFound(TFitMemo& memo, int32_t& failed) {
  memo.named.clear();  // a new view
  if (const TFigur* f = FigureAt(failed); f && f->IsOnBoard() && !FoundAtTop(memo, *f)) return false;
  for (const auto& f : Figures)
    if (f && f->IsOnBoard() && f->Index != failed && !FoundAtTop(memo, *f)) {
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
  // The highest hit of a vertical ray down the axis and four a hair beside it: a ray exactly
  // through the pole of a turned piece may slip between the triangles that meet there and find
  // only the piece's base.
  constexpr float Beside = 0.004f;
  const float offsets[5][2] = {{0, 0}, {Beside, 0}, {-Beside, 0}, {0, Beside}, {0, -Beside}};
  bool found = false;
  float highest = 0;
  for (const auto& o : offsets) {
    const D3DXVECTOR3 above(foot.x + o[0], 1000, foot.z + o[1]), below(foot.x + o[0], -1000, foot.z + o[1]);
    float u = 0, v = 0, distance = 0;
    D3DXVECTOR3 hit;
    bool met = false;
    if (kind == engine::KindObject && engine::IsValidIndex(e.Objects, model))
      met = e.Objects[std::size_t(model)]->Intersect(above, below, u, v, distance, hit, true, true);
    else if (kind == engine::KindMD2Object && engine::IsValidIndex(e.MD2Objects, model))
      met = e.MD2Objects[std::size_t(model)]->Intersect(above, below, true, hit, distance, u, v);
    if (met && (!found || hit.y > highest)) highest = hit.y;
    found = found || met;
  }
  if (!found) return false;
  // A little below the surface, so that a ray through the point meets the piece.
  Point = D3DXVECTOR3(foot.x, highest - std::max(0.005f, 0.04f * (highest - foot.y)), foot.z);
  return true;
}

bool ScreenPoint(const D3DXVECTOR3& P, int32_t& X, int32_t& Y) {
  if (!TheEngine) return false;
  d3d9::D3DVIEWPORT9 viewport{};
  const D3DXVECTOR3 s = PanelProjection(P, viewport);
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
  d3d9::D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  FittedWidth = viewport.Width;
  FittedHeight = viewport.Height;
  const engine::TD3DTerrain& board = *BoardOf();
  D3DXVECTOR3 eye = e.Eye;
  // The eye may rise as far as the camera may go; where the top of the world stops it (a hall
  // with a low ceiling), it comes nearer the board at that height, at most to half its distance.
  const float highest = std::max(eye.y, engine::WorldBounds.MaxY);
  const auto distance = [&](const D3DXVECTOR3& p) { return std::hypot(p.x - StartTarget.x, p.z - StartTarget.z); };
  const float nearest = distance(eye) / 2;
  int32_t failed = -1;
  TFitMemo memo;
  for (;;) {
    PlaceEye(eye);
    StartEye = eye;
    HaveStartView = true;
    FitFieldOfView();
    if (BoardDeepEnough(board) && EveryFigureFound(memo, failed)) break;
    if (eye.y < highest) {
      eye.y = std::min(eye.y + RaiseStep, highest);
      continue;
    }
    const float away = distance(eye);
    if (away - RaiseStep < nearest) break;
    const float keep = (away - RaiseStep) / away;
    eye.x = StartTarget.x + (eye.x - StartTarget.x) * keep;
    eye.z = StartTarget.z + (eye.z - StartTarget.z) * keep;
  }
  // A little higher than just enough: with physics the pieces settle on their squares after the
  // fit, by a hair, and a head just seen over the piece in front would hide again.
  if (eye.y > ResetEye.y && eye.y < highest) {
    eye.y = std::min(eye.y + SettleMargin, highest);
    PlaceEye(eye);
    StartEye = eye;
    FitFieldOfView();
  }
}

void ForgetStartView() { HaveStartView = false; }

void RefitStartView() {
  const bool resting = HaveStartView && EngineInitialised() && TheEngine->Eye == StartEye &&
                       TheEngine->CameraTarget == StartTarget;
  ForgetStartView();
  if (resting) chess::ResetCamera();
}

void FitFieldOfView() {
  engine::TD3DTerrain* board = BoardOf();
  if (!HaveStartView || !EngineInitialised() || !board) return;
  engine::TEngine& e = *TheEngine;
  d3d9::D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  if (viewport.Width == 0 || viewport.Height == 0) return;
  // A camera resting in a start view fitted on a panel of another size (the window took its
  // final size after the scene was built) is fitted anew: the same view as a fit on this panel.
  if ((viewport.Width != FittedWidth || viewport.Height != FittedHeight) && e.Eye == StartEye &&
      e.CameraTarget == StartTarget) {
    RefitStartView();
    return;
  }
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
