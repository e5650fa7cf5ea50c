#include "tools/d3d8-viewer/moves_scene.h"

#include <cstdio>

#include "chess/board.h"
#include "chess/move_entry.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/move_animation.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/scene_services.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

using d3d8::TFigur;

// Set 1 of the static pieces by kind (1 pawn ... 6 king) with their load scales.
struct Model {
  const char* file;
  float loadScale;
};
const Model kModels[7] = {{"", 0},
                          {"bauer0.x", 0.002f},
                          {"turm0.x", 0.002f},
                          {"laeufer0.x", 0.002f},
                          {"springer0.x", 0.0018f},
                          {"dame0.x", 0.0018f},
                          {"koenig0.x", 0.0018f}};

// What the game's tick and arrival routine do for a shown move, until the game has them: every
// frame the figures step, and an arrival ends the wait and puts aside what stands on the cell.
void StepFigures(d3d8::TEngine*) {
  for (const auto& f : d3d8::Figures)
    if (f) f->Update();
}

void Arrived(uint8_t, int32_t index, engine::TPos& cell) {
  if (d3d8::AwaitedIndex == index) d3d8::EndAnimationWait();
  for (const auto& f : d3d8::Figures)
    if (f && f->Index != index && f->GetSquare() == cell) d3d8::PutFigureAside(int16_t(f->Index));
}

void AddPiece(d3d8::TEngine& engine, uint8_t kind, int8_t colour, engine::TPos cell) {
  TFigur& f = AddStaticFigure(engine, kModels[kind].file, kModels[kind].loadScale, kind, colour, cell);
  f.OnArrive = &Arrived;
  f.SetMoveSpeed(float(d3d8::Host().SliderValue(d3d8::TSlider::pgAnimSpeed)));
}

}  // namespace

void BuildMoves(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF283848;
  if (CreateCheckerBoard(engine) < 0) return;
  CreateBoardLamp(engine, 1.0f, 0.35f);

  d3d8::InstallSceneHooks();
  chess::InitGameState();
  d3d8::CurrentPieceSet = 1;
  d3d8::Mode3D = 1;
  d3d8::PhysicsOn = 0;
  // No table: captured pieces are put aside unseen.
  d3d8::DefaultHost().SetComboIndex(d3d8::TCombo::cbDarstellungTisch, 0);
  static constexpr uint8_t back[8] = {d3d8::FigRook, d3d8::FigKnight, d3d8::FigBishop, d3d8::FigQueen,
                                      d3d8::FigKing, d3d8::FigBishop, d3d8::FigKnight, d3d8::FigRook};
  for (int8_t colour : {int8_t(-1), int8_t(1)}) {
    const int32_t pieces = colour == 1 ? 8 : 1, pawns = colour == 1 ? 7 : 2;
    for (int32_t x = 0; x < 8; ++x) AddPiece(engine, back[x], colour, {x, pieces});
    for (int32_t x = 0; x < 8; ++x) AddPiece(engine, d3d8::FigPawn, colour, {x, pawns});
  }
  engine.OnFrame = &StepFigures;
  // The game's start view from White's side.
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
}

void KeyMoves(d3d8::TEngine&, unsigned key) {
  if (key != 'M' && key != 'm') return;
  static constexpr int16_t moves[][2] = {{35, 55}, {84, 64}, {55, 64}};
  for (const auto& m : moves) {
    if (!chess::TryMove(m[0], m[1], false, -1)) {
      std::fprintf(stderr, "d3d8-viewer: the move %d-%d was refused\n", m[0], m[1]);
      return;
    }
    d3d8::AnimateMove(chess::TAnimMove{m[0], m[1], chess::LastMove.Promotion, 4}, false, true);
    // The hand-over of the game's tick: the other side is to move.
    chess::SideToMove = int16_t(-chess::SideToMove);
  }
}

}  // namespace korvane::viewer
