#include "tools/d3d8-viewer/figures_scene.h"

#include <cstdio>

#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/xobject.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

using d3d8::TFigur;

struct Piece {
  const char* model;
  float loadScale;
  uint8_t kind;
  engine::TPos cell;
  int8_t colour;
};
// Set 1 of the static pieces; row 8 is White's first rank, row 1 Black's.
const Piece kPieces[] = {
    {"turm0.x", 0.002f, d3d8::FigRook, {7, 8}, 1},      {"koenig0.x", 0.0018f, d3d8::FigKing, {4, 8}, 1},
    {"dame0.x", 0.0018f, d3d8::FigQueen, {3, 8}, 1},     {"bauer0.x", 0.002f, d3d8::FigPawn, {4, 6}, 1},
    {"springer0.x", 0.0018f, d3d8::FigKnight, {5, 6}, 1}, {"bauer0.x", 0.002f, d3d8::FigPawn, {3, 4}, -1},
    {"laeufer0.x", 0.002f, d3d8::FigBishop, {2, 1}, -1}, {"koenig0.x", 0.0018f, d3d8::FigKing, {4, 1}, -1},
};

// The table and the board body as the table scene places them (only what physics needs).
void CreateTableAndBoard(d3d8::TEngine& engine) {
  d3d8::TableObject = engine.CreateObject("tisch.x", {-0.55f, 0.6f, -0.28f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
  if (d3d8::TableObject >= 0)
    engine.Objects[std::size_t(d3d8::TableObject)]->SetScaleEx({0.052f, 0.052f, 0.052f}, false);
  d3d8::BoardObject = engine.CreateObject("abrett3.x", {-0.6f, -0.345f, 2.34f}, {0, 0, 0},
                                          {0.052f, 0.052f, 0.052f}, 2, 1);
  if (d3d8::TableObject < 0 || d3d8::BoardObject < 0)
    std::fprintf(stderr, "d3d8-viewer: tisch.x or abrett3.x did not load\n");
}

void AddPiece(d3d8::TEngine& engine, const Piece& p) {
  AddStaticFigure(engine, p.model, p.loadScale, p.kind, p.colour, p.cell);
}

}  // namespace

void BuildFigures(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF283848;
  if (CreateCheckerBoard(engine) < 0) return;
  CreateTableAndBoard(engine);
  CreateBoardLamp(engine, 1.0f, 0.35f);
  for (const Piece& p : kPieces) AddPiece(engine, p);
  d3d8::PhysicsOn = 1;
  d3d8::CreatePhysics();
  // From White's side and to the right, so the table beside the h file shows.
  engine.SetCameraEyeRotation({8.6f, 4.1f, -5.2f}, {0.45f, -0.86f, 0});
}

void KeyFigures(d3d8::TEngine&, unsigned key) {
  if (key != 'K' && key != 'k') return;
  TFigur* rook = d3d8::Figures.empty() ? nullptr : d3d8::Figures[0].get();
  if (!rook || !rook->Body) return;
  // A blow low from the left: it slides toward the edge and topples over it.
  dBodyEnable(rook->Body);
  dBodySetLinearVel(rook->Body, 2.2, 0.6, 0);
  dBodySetAngularVel(rook->Body, 0, 0, -5);
}

void DrawFigures(d3d8::TEngine&) {
  d3d8::UpdateODEWorld();
  for (const auto& f : d3d8::Figures)
    if (f) f->Update();
}

}  // namespace korvane::viewer
