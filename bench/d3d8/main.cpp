// d3d8-bench: ms per frame of the older build's engine at 800 x 600 on the OpenGL device (run it
// on an X display, e.g. under Xvfb). One line per case, "d3d8-bench case=NAME ms_per_frame=M",
// after a warm-up, over 300 frames. Case "empty": the frame with an empty scene, the overlays and
// the camera step (goal 1 ms on 8 cores). Case "pieces": the 32 pieces of the generated set
// (Data/bauer0.x ... koenig0.x, as .x models drawn from the scene callback) under marble with one
// light, no shadows (goal 4 ms on 8 cores); "pieces-normalmapped": the same with the normal map
// "env41n.jpg" lit per vertex, the light vectors written again for every draw. Case "md2": 32
// goblins sharing one model, 16 walking and 16 standing, as the game's pawns do;
// "md2-shadow-mesh" the same with each instance's frame mesh made every frame as the shadow
// pass asks for it; "md2-shadows" the goblins with the engine's stencil shadows on, each volume
// rebuilt when its instance shows another frame; all three print the share of the frame spent
// refilling the shared model's mesh for each instance. Cases
// "shadows-off" and "shadows-on": the 32 pieces as .x objects on a plane with one point light,
// without and with stencil shadows; "shadows-rebuild" the time of one forced rebuild of every
// piece's volume. Cases "board", "mirror" and
// "mirror1024": the game's board terrain (height.bmp, black and white squares) from the game's
// start view without the board mirror, with it at the target size the device's caps choose
// (2048 on llvmpipe), and with a 1024 target. Case "particles": the particle systems the game
// may run at once over the board, made through the engine's effect catalogue (four fires of 50
// flames as on the podiums, the graveyard's fog bank of 50 puffs, a swarm of 10 flies, the ice
// cloud of an attack and a laser beam aimed at a piece), one draw per particle, with the draws a
// frame and the particles at the start; "particles-batched" the same with each system's quads in
// one draw. Case "physics": the game's own physics world without drawing: 32 pieces resting on
// the board's box and two dropped from above, 600 steps of UpdateODEWorld, mean and worst ms a
// step (goal 1 ms on 8 cores). Outside set-up mode every contact wakes its body, so there no
// resting piece is ever switched off; "physics-setup" is the same in set-up mode, where they
// are, and "physics-setup-awake" that with switching off disabled: the two show what it saves.
// Printed, never asserted.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "bench/bench_window.h"
#include "bench/d3d8_frames.h"
#include "d3d8/engine.h"
#include "chess/brett.h"
#include "d3d8/env_mirror.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/md2_model.h"
#include "d3d8/md2_object.h"
#include "d3d8/particle_kinds.h"
#include "d3d8/particle_params.h"
#include "d3d8/physics.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "d3d8/xobject.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;

namespace {

// Renders the warm-up, then times 300 frames (bench/d3d8_frames.h) and prints the case.
double RunCase(const char* name, d3d8::TEngine& engine,
               void (*afterFrame)(d3d8::TEngine&) = nullptr) {
  const double ms = bench::TimeFrames(engine, afterFrame);
  std::printf("d3d8-bench case=%s ms_per_frame=%.3f", name, ms);
  return ms;
}

// 32 goblins in a grid before the camera, every one an instance of one model: the first 16
// walk, the others stand at frame 0.
bool BuildGoblins(d3d8::TEngine& engine) {
  d3d8::TD3DLight& sun = *engine.Lights[std::size_t(engine.CreateLight("sun"))];
  sun.SetDirection({0.3f, -1, 0.6f});
  sun.SetDiffuse({1, 1, 1, 1});
  sun.Apply();
  sun.Enable(true);
  for (int i = 0; i < 32; ++i) {
    const int32_t slot = engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg",
                                                {float(i % 8) - 3.5f, 0, 8.0f + float(i / 8)},
                                                {0, 0, 0}, 0.012f);
    d3d8::TD3DMD2File& o = *engine.MD2Objects[std::size_t(slot)];
    if (i < 16) {
      o.SetAnimation(d3d8::MD2Loop, 10, 15);
      o.SetSpeed(6.0f + float(i) * 0.25f);
    } else {
      o.SetAnimation(d3d8::MD2Stopped, 0, 0);
    }
  }
  return !engine.MD2Files.empty() && engine.MD2Files[0]->Model.Loaded;
}

// The shared mesh brought to each instance's frame in drawing order, as one frame's draws do,
// timed alone; the walkers step on between rounds as they do between frames.
double TimeRefills(d3d8::TEngine& engine) {
  d3d8::TQuakeModel& model = engine.MD2Files[0]->Model;
  engine.FrameTime = 1.0 / 60;
  const double start = bench::NowMs();
  for (d3d8::TD3DMD2File* o : engine.MD2Objects) {
    model.BuildFrameMesh(o->CurrentFrame);
    o->Update();
  }
  d3d9::FinishDevice(d3d8::Inner(engine.Device));
  return bench::NowMs() - start;
}

void AskFrameMeshes(d3d8::TEngine& engine) {
  for (d3d8::TD3DMD2File* o : engine.MD2Objects) o->CurrentFrameMesh();
}

void RunMD2Case(const char* name, d3d8::TEngine& engine, bool frameMeshes) {
  const double ms = RunCase(name, engine, frameMeshes ? &AskFrameMeshes : nullptr);
  // The refills timed on their own over as many frames, as a share of the frame.
  double refill = 0;
  for (int i = 0; i < 300; ++i) refill += TimeRefills(engine);
  std::printf(" refill_ms=%.3f refill_share=%.1f%%\n", refill / 300, 100 * refill / 300 / ms);
  std::fflush(stdout);
}

// ---- Case "pieces"

struct Pieces {
  int32_t models[6] = {-1, -1, -1, -1, -1, -1};
  int32_t marble = -1, normalMap = -1;
  bool normalMapped = false;
} gPieces;

// The back ranks' kinds (rook, knight, bishop, queen, king, bishop, knight, rook) as model slots.
constexpr int kBackRank[8] = {1, 3, 2, 4, 5, 2, 3, 1};

bool LoadPieces(d3d8::TEngine& engine) {
  const char* names[6] = {"bauer0.x", "turm0.x", "laeufer0.x", "springer0.x", "dame0.x",
                          "koenig0.x"};
  for (int k = 0; k < 6; ++k) {
    gPieces.models[k] = engine.LoadXFile(names[k], {1, 1, 1}, 1, 0);
    if (gPieces.models[k] < 0) return false;
    // To 0.8 units of height (the board's squares are 1 unit).
    d3d8::TXFile& model = *engine.XFiles[std::size_t(gPieces.models[k])];
    d3dx8::ID3DXMesh* mesh = model.RootMesh()->Mesh;
    d3d8::BYTE* data = nullptr;
    float top = 0;
    if (d3d8::SUCCEEDED(mesh->LockVertexBuffer(0, &data))) {
      for (d3d8::DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        float y;
        std::memcpy(&y, data + v * mesh->GetNumBytesPerVertex() + 4, sizeof y);
        top = y > top ? y : top;
      }
      mesh->UnlockVertexBuffer();
    }
    if (top > 0) model.SetMeshScale(0.8f / top);
  }
  gPieces.marble = engine.LoadTexture("white0.jpg", 0, 0);
  gPieces.normalMap = engine.LoadTexture("env41n.jpg", 0, 0);
  const int32_t light = engine.CreateLight("bench light");
  d3d8::TD3DLight& l = *engine.Lights[std::size_t(light)];
  l.SetDirection({0.6f, -0.5f, 0.7f});
  l.SetDiffuse({1, 1, 1, 1});
  l.SetAmbient({0.25f, 0.25f, 0.25f, 1});
  l.Enable(true);
  l.Apply();
  engine.Eye = {0, 7, -6};
  engine.Rotation = {0.7f, 0, 0};
  return true;
}

// The 32 pieces on an 8 x 8 board in front of the camera, drawn in the scene pass.
void DrawPieces(uint8_t mirrorPass) {
  if (mirrorPass) return;
  d3d8::TEngine& engine = *d3d8::TheEngine;
  d3d8::IDirect3DDevice8* device = engine.Device;
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  device->SetRenderState(d3d8::D3DRS_LIGHTING, gPieces.normalMapped ? 0 : 1);
  for (int row : {0, 1, 6, 7})
    for (int column = 0; column < 8; ++column) {
      const int kind = row == 1 || row == 6 ? 0 : kBackRank[column];
      d3d8::TXFile& model = *engine.XFiles[std::size_t(gPieces.models[kind])];
      d3d8::D3DXMATRIX world;
      d3dx8::D3DXMatrixTranslation(&world, float(column) - 3.5f, 0, float(row) - 3.5f);
      device->SetTransform(d3d8::D3DTS_WORLD, &world);
      if (gPieces.normalMapped) {
        engine::TLightSource source{};
        source.Position = {3.5f - float(column), 4, -3.5f - float(row)};  // in the piece's space
        model.SetLightSources({source});
        model.Render(false, gPieces.marble, -1, gPieces.normalMap, -1, &material);
      } else {
        model.Render(false, gPieces.marble, -1, -1, -1, &material);
      }
    }
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
}

// The game's board with its chequer, seen from the game's start view; false when height.bmp
// cannot be read.
bool BuildBoard(d3d8::TEngine& engine) {
  auto* heightmap = new vcl::TBitmap;
  try {
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "d3d8-bench: height.bmp: %s\n", error.what());
    delete heightmap;
    return false;
  }
  const int32_t index = engine.CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f,
                                             0.2f, 0.2f, 3, 3, 1, 1);
  if (index < 0) return false;
  d3d8::TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  const int32_t dark = engine.LoadTexture("black.jpg", 0, -1);
  const int32_t light = engine.LoadTexture("white.jpg", 0, -1);
  for (int32_t column = 0; column < board.ColumnCount; ++column)
    for (int32_t row = 0; row < board.RowCount; ++row)
      board.SetCellInfo({column, row}, (column + row) % 2 ? light : dark, 0);
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  return true;
}

// The game's board mirror with a target of Size (0: the size the caps choose).
bool MakeMirror(d3d8::TEngine& engine, int16_t size) {
  if (!engine.CreateMirror({-3.216f, -0.11f, 4.91f}, {1.983f, -0.11f, 4.91f},
                           {1.983f, -0.113f, -0.28f}, {-3.216f, -0.113f, -0.28f}, ""))
    return false;
  engine.Mirror->SetSrcBlend(d3d8::D3DBLEND_INVDESTCOLOR);
  engine.Mirror->SetDestBlend(d3d8::D3DBLEND_DESTALPHA);
  if (size == 0) return true;
  engine.Mirror->InvalidateDeviceObjects();
  engine.Mirror->TargetSize[0] = engine.Mirror->TargetSize[1] = size;
  return engine.Mirror->RestoreDeviceObjects() == 0;
}

// ---- Cases "shadows-off", "shadows-on"

// The board's plane under the pieces, drawn before them and their shadows.
void DrawPlane(uint8_t mirrorPass) {
  if (mirrorPass) return;
  d3d8::IDirect3DDevice8* device = d3d8::TheEngine->Device;
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  const Vertex plane[4] = {{-5, 0, -5, 0, 1, 0}, {-5, 0, 5, 0, 1, 0}, {5, 0, -5, 0, 1, 0},
                           {5, 0, 5, 0, 1, 0}};
  d3d8::D3DXMATRIX identity;
  d3dx8::D3DXMatrixIdentity(&identity);
  device->SetTransform(d3d8::D3DTS_WORLD, &identity);
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {0.7f, 0.7f, 0.6f, 1};
  device->SetMaterial(&material);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL);
  device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLESTRIP, 2, plane, sizeof(Vertex));
}

void RunShadowCases(d3d8::TEngine& engine) {
  const char* names[6] = {"bauer0.x", "turm0.x", "laeufer0.x", "springer0.x", "dame0.x",
                          "koenig0.x"};
  for (int row : {0, 1, 6, 7})
    for (int column = 0; column < 8; ++column) {
      const int kind = row == 1 || row == 6 ? 0 : kBackRank[column];
      const int32_t i = engine.CreateObject(names[kind], {float(column) - 3.5f, 0, float(row) - 3.5f},
                                            {0, 0, 0}, {1, 1, 1}, 0, 1);
      if (i >= 0) engine.Objects[std::size_t(i)]->SetTexture(gPieces.marble);
    }
  d3d8::TD3DLight& light = *engine.Lights[0];
  light.SetPosition({-6, 9, 6});
  engine.BeforeRender = &DrawPlane;
  engine.ShadowsOn = 0;
  RunCase("shadows-off", engine);
  std::printf("\n");
  engine.ShadowsOn = 1;
  RunCase("shadows-on", engine);
  std::printf("\n");
  // One forced rebuild of every volume, averaged over 100.
  const double start = bench::NowMs();
  for (int k = 0; k < 100; ++k)
    for (d3d8::TD3DObject* o : engine.Objects) {
      if (!o) continue;
      o->ShadowDirty = true;
      o->BuildShadowVolumes();
    }
  std::printf("d3d8-bench case=shadows-rebuild ms=%.3f\n", (bench::NowMs() - start) / 100);
  for (int32_t i = 0; i < int32_t(engine.Objects.size()); ++i) engine.DeleteObject(d3d8::KindObject, i);
  engine.ShadowsOn = 0;
}

// ---- Case "particles"

// The game's effects through the engine's catalogue, as its scenes and fights make them: the
// table's four fires, its fog bank and flies, the ice cloud of a bishop's attack and a laser
// beam aimed at a piece's box; their particle count at the start.
int BuildParticles(d3d8::TEngine& engine) {
  using namespace d3d8;
  for (const D3DXVECTOR3& at : {D3DXVECTOR3(-3.4f, 0.3f, -0.4f), D3DXVECTOR3(2.4f, 0.3f, -0.4f),
                                D3DXVECTOR3(-3.4f, 0.3f, 5.3f), D3DXVECTOR3(2.4f, 0.3f, 5.3f)})
    engine.CreateParticleEffect(at, 12, 0, nullptr);
  engine.CreateParticleEffect({-0.5f, -0.5f, 2.45f}, 19, 0, nullptr);
  engine.CreateParticleEffect({-2.0f, 0.1f, 4.0f}, 20, 0, nullptr);
  engine.CreateParticleEffect({-1.0f, -0.12f, 2.0f}, 15, 0, nullptr);
  TParticleParams aim;
  const D3DXVECTOR3 from(1.0f, 0.28f, 1.0f), target(-1.0f, 0.18f, 3.5f);
  aim.Direction = target - from;
  aim.TargetBox = engine::MakeBox(target.x - 0.15f, target.x + 0.15f, target.y - 0.3f,
                                  target.y + 0.3f, target.z - 0.15f, target.z + 0.15f);
  aim.Color = 0xFF5096FF;
  engine.CreateParticleEffect(from, 24, 0, &aim);
  int particles = 0;
  for (const TParticlesystem* s : engine.ParticleSystems)
    if (s) particles += int(s->Particles.size());
  return particles;
}

// The case with one draw per particle, or each system's quads in one draw.
void RunParticleCase(d3d8::TEngine& engine, bool batched, int particles) {
  d3d8::TParticlesystem::BatchDraws = batched;
  RunCase(batched ? "particles-batched" : "particles", engine);
  int systems = 0;
  for (const d3d8::TParticlesystem* s : engine.ParticleSystems) systems += s ? 1 : 0;
  std::printf(" draws=%d particles=%d\n", batched ? systems : particles, particles);
  d3d8::TParticlesystem::BatchDraws = false;
}

// ---- Case "physics"

// 32 pieces standing in four rows on the board's box, left until they rest, then two more
// dropped from above; Awake keeps every body from being switched off. False without the models.
bool BuildPhysics(d3d8::TEngine& engine, bool awake) {
  d3d8::TableObject = -1;
  d3d8::BoardObject = engine.CreateObject("abrett3.x", {-0.6f, -0.345f, 2.34f}, {0, 0, 0},
                                          {0.052f, 0.052f, 0.052f}, 2, 1);
  if (d3d8::BoardObject < 0) return false;
  const auto add = [&](float x, float y, float z) {
    d3d8::Figures.emplace_back();
    d3d8::Figures.back() = std::make_unique<d3d8::TFigur>(engine::TPos{-1, -1}, d3d8::FigPawn);
    d3d8::TFigur& f = *d3d8::Figures.back();
    const int32_t object = engine.CreateObject("bauer0.x", {x, y, z}, {0, 0, 0}, {0.002f, 0.002f, 0.002f}, 0, 1);
    f.SetModel(d3d8::FigureModelX, object);
    f.SetSize(d3d8::PieceSize);
    f.SetPosition({x, y, z});
  };
  for (int i = 0; i < 32; ++i)
    add(-2.72f + 0.6f * float(i % 8), -0.085f, 0.25f + 0.6f * float(i / 8 + (i >= 16 ? 4 : 0)));
  d3d8::PhysicsOn = 1;
  const auto keepAwake = [&] {
    for (const auto& f : d3d8::Figures)
      if (awake && f->Body) dBodySetAutoDisableFlag(f->Body, 0);
  };
  d3d8::CreatePhysics();
  keepAwake();
  for (int i = 0; i < 200; ++i) d3d8::UpdateODEWorld();
  add(-0.92f, 1.5f, 2.05f);
  add(-0.32f, 2.0f, 2.65f);
  d3d8::Figures[32]->InitPhysics();
  d3d8::Figures[33]->InitPhysics();
  keepAwake();
  return true;
}

void RunPhysicsCase(d3d8::TEngine& engine, const char* name, bool setup, bool awake) {
  chess::SetupMode = setup;
  if (!BuildPhysics(engine, awake)) {
    std::printf("d3d8-bench case=physics skipped: Data/abrett3.x did not load\n");
    return;
  }
  constexpr int kSteps = 600;
  double sum = 0, worst = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double start = bench::NowMs();
    d3d8::UpdateODEWorld();
    const double ms = bench::NowMs() - start;
    sum += ms;
    worst = std::max(worst, ms);
  }
  int enabled = 0;
  for (const auto& f : d3d8::Figures) enabled += f->Body && dBodyIsEnabled(f->Body);
  std::printf("d3d8-bench case=%s ms_per_step=%.4f worst_ms=%.4f bodies=%d awake_at_end=%d\n",
              name, sum / kSteps, worst, int(d3d8::Figures.size()), enabled);
  chess::SetupMode = false;
  d3d8::DestroyPhysics();
  for (const auto& f : d3d8::Figures) engine.DeleteObject(d3d8::KindObject, f->ObjectIndex);
  d3d8::Figures.clear();
  engine.DeleteObject(d3d8::KindObject, d3d8::BoardObject);
  d3d8::BoardObject = -1;
  d3d8::PhysicsOn = 0;
}

const char kUsage[] =
    "usage: d3d8-bench\n"
    "Prints the older build's ms per frame at 800 x 600 (an X display is needed), one line per\n"
    "case: d3d8-bench case=NAME ms_per_frame=M. Cases: empty, pieces, pieces-normalmapped,\n"
    "shadows-off, shadows-on, shadows-rebuild, md2 (needs Data/goblin.md2), md2-shadow-mesh,\n"
    "md2-shadows, board, mirror (the target the caps choose, its size printed), mirror1024,\n"
    "particles and particles-batched (with the draw calls a frame and the particles); physics,\n"
    "physics-setup and physics-setup-awake: ms per physics step, mean and worst.\n"
    "Exit status: 0 done, 1 no display or no 3D, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  cli::CommandLine line("d3d8-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("d3d8-bench"); status != cli::kRun) return status;
  d3d8::TEngine::SetLogFileName("");
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d8::CheckStartup();
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = bench::OpenBenchWindow(form);
  d3d8::TheEngine = new d3d8::TEngine;
  if (!d3d8::TheEngine->Init(panel)) {
    std::fprintf(stderr, "d3d8-bench: 3D mode not available (is there a display?)\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  d3d8::TheEngine->BackgroundColor = 0xFF203048;
  RunCase("empty", *d3d8::TheEngine);
  std::printf("\n");
  if (LoadPieces(*d3d8::TheEngine)) {
    d3d8::TheEngine->BeforeRender = &DrawPieces;
    RunCase("pieces", *d3d8::TheEngine);
    std::printf("\n");
    gPieces.normalMapped = true;
    for (int32_t m : gPieces.models) d3d8::TheEngine->XFiles[std::size_t(m)]->SetNormalMapping(true);
    RunCase("pieces-normalmapped", *d3d8::TheEngine);
    gPieces.normalMapped = false;
    for (int32_t m : gPieces.models) d3d8::TheEngine->XFiles[std::size_t(m)]->SetNormalMapping(false);
    std::printf("\n");
    RunShadowCases(*d3d8::TheEngine);
  } else {
    std::fprintf(stderr, "d3d8-bench: the generated pieces are missing (Data/bauer0.x ...)\n");
  }
  d3d8::TheEngine->BeforeRender = nullptr;
  if (BuildBoard(*d3d8::TheEngine)) {
    RunCase("board", *d3d8::TheEngine);
    std::printf("\n");
    if (MakeMirror(*d3d8::TheEngine, 0)) {
      std::printf("d3d8-bench mirror target=%d\n", int(d3d8::TheEngine->Mirror->TargetSize[0]));
      RunCase("mirror", *d3d8::TheEngine);
      std::printf("\n");
    }
    if (MakeMirror(*d3d8::TheEngine, 1024)) {
      RunCase("mirror1024", *d3d8::TheEngine);
      std::printf("\n");
    }
    // The goblins' cases time the creatures alone.
    d3d8::TheEngine->FreeMirror();
    const int particles = BuildParticles(*d3d8::TheEngine);
    RunParticleCase(*d3d8::TheEngine, false, particles);
    RunParticleCase(*d3d8::TheEngine, true, particles);
    for (int32_t i = 0; i < int32_t(d3d8::TheEngine->ParticleSystems.size()); ++i)
      d3d8::TheEngine->DeleteObject(d3d8::KindParticleSystem, i);
    d3d8::TheEngine->DeleteObject(d3d8::KindTerrain, 0);
  }
  std::printf("\n");
  if (BuildGoblins(*d3d8::TheEngine)) {
    RunMD2Case("md2", *d3d8::TheEngine, false);
    RunMD2Case("md2-shadow-mesh", *d3d8::TheEngine, true);
    d3d8::TheEngine->ShadowsOn = 1;
    RunMD2Case("md2-shadows", *d3d8::TheEngine, false);
    d3d8::TheEngine->ShadowsOn = 0;
  } else {
    std::printf("d3d8-bench case=md2 skipped: Data/goblin.md2 did not load\n");
  }
  RunPhysicsCase(*d3d8::TheEngine, "physics", false, false);
  RunPhysicsCase(*d3d8::TheEngine, "physics-setup", true, false);
  RunPhysicsCase(*d3d8::TheEngine, "physics-setup-awake", true, true);
  std::fflush(stdout);
  d3d8::TheEngine->Cleanup();
  delete d3d8::TheEngine;
  delete form;
  // As the viewer: Qt's application object cannot be torn down after an OpenGL window lived.
  std::fflush(nullptr);
  std::_Exit(0);
}
