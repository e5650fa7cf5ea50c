#include "tools/d3d8-viewer/figures_scene.h"

#include <cstdio>
#include <memory>

#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/physics.h"
#include "d3d8/xobject.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

using d3d8::D3DXVECTOR3;
using d3d8::TFigur;

constexpr float Pi = 3.14159265358979f;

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
  d3d8::Figures.emplace_back();
  d3d8::Figures.back() = std::make_unique<TFigur>(p.cell, p.kind);
  TFigur& f = *d3d8::Figures.back();
  f.SetColor(p.colour);
  const D3DXVECTOR3 rotation(0, p.colour == 1 ? Pi : 0, 0);
  f.SetRotation(rotation);
  const float s = p.loadScale;
  const int32_t object = engine.CreateObject(p.model, f.GetPosition(), rotation, {s, s, s}, p.colour == 1 ? 0 : 1, 1);
  if (object < 0) return;
  d3d8::TD3DObject& o = *engine.Objects[std::size_t(object)];
  d3d8::D3DMATERIAL8 m = d3d8::DefaultObjectMaterial();
  const float c = p.colour == 1 ? 0.9f : 0.25f;
  m.Diffuse = {c, c * 0.95f, c * 0.85f, 1};
  m.Ambient = {c * 0.6f, c * 0.57f, c * 0.5f, 1};
  o.SetMaterial(m);
  o.OwnMaterial = true;
  f.SetModel(d3d8::FigureModelX, object);
  f.Reset();
  f.SetSize(d3d8::PieceSize);
}

}  // namespace

void BuildFigures(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF283848;
  if (CreateCheckerBoard(engine) < 0) return;
  CreateTableAndBoard(engine);
  const int32_t lamp = engine.CreateLight("viewer lamp");
  d3d8::TD3DLight& top = *engine.Lights[std::size_t(lamp)];
  top.SetDirection({0.3f, -1, 0.4f});
  top.SetDiffuse({1, 1, 1, 1});
  top.SetAmbient({0.35f, 0.35f, 0.35f, 1});
  top.SetSpecular({0, 0, 0, 0});
  top.Enable(true);
  top.Apply();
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
