// This build's lines of the test probe: the view's mode and, with the engine running, its live
// objects by kind and, in 3D, each cell's centre on the screen and the figures on the board.
#include <cstdlib>
#include <ostream>

#include "app/main_window.h"
#include "chess/board.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "game3d/start_view.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/vcl/stdctrls.h"
#include "scene/terrain.h"

namespace korvane::app {

namespace {

// Whether the camera moves or is about to: speed left from a command (an orbiting camera glides
// on until it has none), a camera key held, or a wheel step or mouse-look motion that the next
// frame takes.
bool CameraMoving(const engine::TEngine& e) {
  using engine::KeyStates;
  using engine::MouseState;
  if (e.CurrentSpeed > 0 || MouseState.Wheel != 0) return true;
  for (int key = 0; key < 8; ++key)
    if (KeyStates[key]) return true;
  constexpr int MouseLook = 12;
  return (KeyStates[MouseLook] || MouseState.Right) &&
         (std::abs(MouseState.X - MouseState.PrevX) > 1 || std::abs(MouseState.Y - MouseState.PrevY) > 1);
}

// Whether a click at (X, Y) of the view takes up `f`: the game's pick ray meets it (or its cell)
// first.
bool ClickTakes(engine::TEngine& e, const game3d::TFigur& f, int32_t X, int32_t Y) {
  engine::TMouseState mouse = engine::MouseState;
  mouse.X = X;
  mouse.Y = Y;
  const bool takes = e.CastPickRay(mouse) && game3d::HitTakesFigure(e.PickList.front(), f);
  e.PickList.clear();
  return takes;
}

// Whether a player's click at (X, Y) takes `f` up though it misses by a pixel or two: the clicks
// there and up to two pixels to the left, to the right and below all take it. A sliver of a
// piece peeping past the one in front is no place to aim at.
bool ClickTakesAround(engine::TEngine& e, const game3d::TFigur& f, int32_t X, int32_t Y) {
  if (!ClickTakes(e, f, X, Y)) return false;
  for (int32_t d = 1; d <= 2; ++d)
    if (!ClickTakes(e, f, X - d, Y) || !ClickTakes(e, f, X + d, Y) || !ClickTakes(e, f, X, Y + d)) return false;
  return true;
}

// Where a player clicks to take `f` up: the highest of a few points down its axis, from just
// under its top, where the click takes it (a taller piece in front may hide its lower part, and
// the top's pixel may lie on its outline); false when none does.
bool ClickPoint(engine::TEngine& e, const game3d::TFigur& f, int32_t& X, int32_t& Y) {
  d3dx9::D3DXVECTOR3 top;
  if (!game3d::FigureTop(f.Index, top)) return false;
  const d3dx9::D3DXVECTOR3 foot = f.GetPosition();
  for (const float share : {1.0f, 0.85f, 0.7f, 0.55f, 0.4f}) {
    const d3dx9::D3DXVECTOR3 at(top.x, foot.y + share * (top.y - foot.y), top.z);
    if (game3d::ScreenPoint(at, X, Y) && ClickTakesAround(e, f, X, Y)) return true;
  }
  return false;
}

}  // namespace

void TFMain::WriteProbe3D(std::ostream& out, bool figureTops) {
  TFMain& w = *this;
  out << "Mode3D=" << int(game3d::Mode3D) << "\n";
  engine::TEngine* e = engine::TheEngine;
  // The live objects of each kind in the engine's lists ("0=N 1=N ..."), for leak checks.
  if (e && e->Initialized) {
    out << "Objects=";
    for (int kind = 0; kind < engine::KindCount; ++kind)
      out << (kind ? " " : "") << kind << "=" << e->CountObjects(uint8_t(kind));
    out << "\n";
    out << "CameraMoving=" << int(CameraMoving(*e)) << "\n";
  }
  // In 3D, where each square's cell centre is on the screen.
  if (game3d::Mode3D && e && e->Initialized && game3d::BoardTerrain >= 0 &&
      std::size_t(game3d::BoardTerrain) < e->Terrains.size() && e->Terrains[std::size_t(game3d::BoardTerrain)]) {
    const engine::TD3DTerrain& terrain = *e->Terrains[std::size_t(game3d::BoardTerrain)];
    d3d9::D3DVIEWPORT9 viewport{};
    e->GetViewport(viewport);
    const d3d9::D3DMATRIX projection = e->GetProjectionMatrix(), view = e->GetViewMatrix();
    // Where the 3D view last saw the pointer: input sent before it has been taken.
    const vcl::TPoint pointer = w.pOut->ClientToScreen(vcl::TPoint{engine::MouseState.X, engine::MouseState.Y});
    out << "Pointer=" << pointer.X << "," << pointer.Y << "\n";
    // The piece in the player's hand: its square, or "-".
    const game3d::TFigur* held = game3d::PickState == 1 ? game3d::FigureAt(game3d::PickedFigure) : nullptr;
    out << "Held=";
    if (held) out << char('a' + held->GetSquare().X) << 8 - held->GetSquare().Y;
    else out << "-";
    out << "\n";
    for (int rank = 1; rank <= 8; ++rank)
      for (int file = 0; file < 8; ++file) {
        const d3dx9::D3DXVECTOR3 centre = terrain.GetCellPoint(chess::SquareToCell(rank * 10 + 11 + file), 1);
        d3dx9::D3DXVECTOR3 screen;
        d3dx9::D3DXVec3Project(&screen, &centre, &viewport, &projection, &view, nullptr);
        const vcl::TPoint at = w.pOut->ClientToScreen(vcl::TPoint{int(screen.x), int(screen.y)});
        out << "cell " << char('a' + file) << rank << " " << at.X << "," << at.Y << "\n";
      }
    // The figures on the board: square, piece code and how upright each stands (the y part of
    // its model's up axis: 1 upright, 0 lying).
    for (const auto& f : game3d::Figures) {
      if (!f || !f->IsOnBoard() || f->GetSquare().X < 0) continue;
      const engine::TPos cell = f->GetSquare();
      out << "figure " << char('a' + cell.X) << 8 - cell.Y << " " << int(game3d::KindToPiece(f->GetKind(), f->GetColor()))
          << " up=" << f->RotationMatrix._22;
      // Where a player clicks to take it.
      int32_t x = 0, y = 0;
      if (figureTops && !e->PickingBusy && ClickPoint(*e, *f, x, y)) {
        const vcl::TPoint at = w.pOut->ClientToScreen(vcl::TPoint{x, y});
        out << " top=" << at.X << "," << at.Y;
      }
      out << "\n";
    }
  }
}

}  // namespace korvane::app
