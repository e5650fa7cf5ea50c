#include "tools/d3d8-viewer/particles_scene.h"

#include "d3d8/light.h"
#include "d3d8/particle_kinds.h"
#include "d3d8/terrain.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

using d3d8::D3DXVECTOR3;

struct Scene {
  int32_t board = -1;
  int next = 0;        // the round of squares the keys start systems on
  int flightCell = 0;  // the next square a smoke flies to
  bool close = false;  // the camera close over the middle ranks
} gScene;

// The squares the keys use in turn: the middle two ranks, then the ranks beside them.
constexpr engine::TPos kRound[] = {{2, 3}, {5, 4}, {3, 4}, {4, 3}, {1, 4}, {6, 3},
                                   {2, 5}, {5, 2}, {3, 2}, {4, 5}, {1, 2}, {6, 5}};
constexpr engine::TPos kFlights[] = {{6, 6}, {1, 1}, {6, 1}, {1, 6}};

// The centre of a board square, or a point in the middle of the scene without the board.
D3DXVECTOR3 CellPoint(d3d8::TEngine& engine, const engine::TPos& cell) {
  if (gScene.board < 0) return {-0.5f, -0.12f, 2.45f};
  return engine.Terrains[std::size_t(gScene.board)]->GetCellPoint(cell, 1);
}

int32_t Picture(d3d8::TEngine& engine, const char* name) {
  return engine.LoadTexture(name, 1, 0);  // alpha flag, black as the colour key
}

// A new system in the first free slot of the engine's list, its index written into it.
void Add(d3d8::TEngine& engine, d3d8::TParticlesystem* system) {
  const int32_t slot = d3d8::TakeFreeSlot(engine.ParticleSystems);
  engine.ParticleSystems[std::size_t(slot)] = system;
  system->EngineIndex = slot;
}

// Kind 0 to 9 at At, with the arguments of the game's effects.
void Start(d3d8::TEngine& engine, int kind, const D3DXVECTOR3& At) {
  using namespace d3d8;
  switch (kind) {
    case 0:
      Add(engine, new TParticleSnow(engine, At + D3DXVECTOR3(0, 3, 0), 1000, 25, 0, -1,
                                    Picture(engine, "snow.jpg"), 0));
      break;
    case 1:
      Add(engine, new TParticleRain(engine, At + D3DXVECTOR3(0, 3, 0), 500, 25, 0, -1,
                                    Picture(engine, "rain.jpg"), 0));
      break;
    case 2:
      Add(engine, new TParticleFire(engine, At, 50, 0.1f, 1.0f, 5000, Picture(engine, "flame.jpg"), 0));
      break;
    case 3:
      Add(engine, new TParticleFog(engine, At, 50, 10, 1.0f - At.y, -1,
                                   Picture(engine, "particlesmog.jpg"), 0xFFFFFF, 0));
      break;
    case 4:
      Add(engine, new TParticleMagic(engine, At, 20, 0.3f, 0.5f, 3000,
                                     Picture(engine, "plasmablue.jpg"), 0));
      break;
    case 5:
      Add(engine, new TParticleMosquito(engine, At + D3DXVECTOR3(0, 0.3f, 0), 10, 0.3f, 0.3f, 500,
                                        Picture(engine, "fliege.jpg"), 0));
      break;
    case 6: {
      auto* smoke = new TParticleSmoke(engine, At, {0, 1, 0}, 15, 0.5f,
                                       Picture(engine, "smoke.jpg"), 0, 0);
      smoke->SetVelocityScale({3, 3, 3});
      Add(engine, smoke);
      break;
    }
    case 7:
      Add(engine, new TParticleSprinkler(engine, At, 50, 1, 0));
      break;
    case 8:
      Add(engine, new TParticleFountain(engine, At, 10, 0.4f, 100, 150, 250,
                                        Picture(engine, "particle2.jpg"), 0));
      break;
    case 9:
      Add(engine, new TParticleFirework(engine, At, 50, Picture(engine, "star.jpg"), 0));
      break;
    default: break;
  }
}

void StartOnNextSquare(d3d8::TEngine& engine, int kind) {
  const engine::TPos cell = kRound[gScene.next++ % int(std::size(kRound))];
  Start(engine, kind, CellPoint(engine, cell));
}

// The smoke of a dying piece flying from a square of the first rank to the next target square.
void FlySmoke(d3d8::TEngine& engine) {
  auto* smoke = new d3d8::TParticleSmoke(engine, CellPoint(engine, {3, 0}), {0, 1, 0}, 15, 0.5f,
                                         Picture(engine, "smoke.jpg"), 0, 0);
  smoke->SetVelocityScale({3, 3, 3});
  Add(engine, smoke);
  smoke->FlyToCell(kFlights[gScene.flightCell++ % int(std::size(kFlights))], 1.5f);
}

void MakeBoard(d3d8::TEngine& engine) { gScene.board = CreateCheckerBoard(engine); }

// The whole board from before its near edge, or close over its middle ranks.
void Look(d3d8::TEngine& engine, bool Close) {
  gScene.close = Close;
  if (Close) {
    // 5 units above the middle of the round of squares, 0.62 down: the round fills the view.
    const D3DXVECTOR3 middle = (CellPoint(engine, {3, 3}) + CellPoint(engine, {4, 4})) * 0.5f;
    engine.SetCameraEyeRotation(middle + D3DXVECTOR3(0, 5.0f, -6.9f), {0.62f, 0, 0});
  } else
    engine.SetCameraEyeRotation({-0.5f, 8.5f, -9.5f}, {0.62f, 0, 0});
}

}  // namespace

void BuildParticles(d3d8::TEngine& engine) {
  engine.BackgroundColor = 0xFF101418;
  MakeBoard(engine);
  CreateBoardLamp(engine, 0.7f, 0.2f);
  for (const int kind : {2, 6, 4, 5, 8, 9, 7}) StartOnNextSquare(engine, kind);
  Look(engine, false);
}

void KeyParticles(d3d8::TEngine& engine, unsigned key) {
  if (key >= '0' && key <= '9') StartOnNextSquare(engine, int(key - '0'));
  if (key == 'F' || key == 'f') FlySmoke(engine);
  if (key == 'C' || key == 'c') Look(engine, !gScene.close);
  if (key == 'X' || key == 'x')
    for (int32_t i = 0; i < int32_t(engine.ParticleSystems.size()); ++i)
      engine.DeleteObject(d3d8::KindParticleSystem, i);
}

}  // namespace korvane::viewer
