/*
 * Builds the game's scene for each requested environment and prints how long its frames take under
 * up to four mixes of shadows, mirror and multisampling. RunEnvironmentCases drives it: SetCase
 * sets the switches, two fixed views serve for pictures and shadow diagnostics if asked for, and
 * Orbit times the frames. The diagnostics hang CountFill on the engine's frame-pass hook for a
 * single frame, with the casters and the results passed through two file-level variables. Orbit
 * takes the current eye as its start, so code that moves the eye before it must put it back.
 */
#include "bench/frame/env_cases.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chess/hooks.h"
#include "engine/engine.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "bench/frame/passes.h"
#include "platform/vcl/vcl.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/shadow.h"
#include "scene/simple_obj.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::bench {

using namespace korvane::engine;
using game3d::TButton;

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// All in milliseconds per frame: mean and p95 from the clock round Render, render and update from
// the engine's own durations.
struct CaseFigures {
  double mean = 0, p95 = 0, render = 0, update = 0;
};

// Warm-up, then Frames frames with the eye going once round the board at its start distance.
CaseFigures Orbit(TEngine& e, int warmUp, int frames) {
  const D3DXVECTOR3 target = e.CameraTarget;
  const D3DXVECTOR3 start = e.Eye;
  const float dx = start.x - target.x, dz = start.z - target.z;
  // Sine goes with x and cosine with z, so atan2 takes dx first. An eye at dx 0, dz -5 gives
  // radius 5 and angle pi, whose sine and cosine lead back to 0 and -5.
  const float radius = std::sqrt(dx * dx + dz * dz), base = std::atan2(dx, dz);
  std::vector<double> times;
  CaseFigures f;
  // Negative counts are the warm-up: max holds the angle at the start, and these frames are
  // rendered but not recorded. After that, frame 75 of 300 stands a quarter of the way round.
  for (int i = -warmUp; i < frames; ++i) {
    const float a = base + 2 * 3.14159265f * float(std::max(i, 0)) / float(frames);
    e.SetCameraEye(D3DXVECTOR3(target.x + radius * std::sin(a), start.y, target.z + radius * std::cos(a)));
    e.CameraOrbitCommand(0);
    vcl::Application->ProcessMessages();
    // The clock starts after the eye is moved and the messages are handled, so that the times hold
    // Render alone.
    const double t = NowMs();
    e.Render();
    if (i < 0) continue;
    times.push_back(NowMs() - t);
    f.render += e.RenderDuration * 1000 / frames;
    f.update += e.UpdateDuration * 1000 / frames;
  }
  e.SetCameraEye(start);
  e.CameraOrbitCommand(0);
  for (double t : times) f.mean += t / double(times.size());
  std::sort(times.begin(), times.end());
  // The sorted time at 95 percent of the count: index 285 of 300, or 95 of 100. At least one timed
  // frame is needed, as an empty list has no element to read.
  f.p95 = times[std::min(times.size() - 1, std::size_t(double(times.size()) * 0.95))];
  return f;
}

// The eye at angle A (radians) round the board from Start, at Start's distance and height.
void PlaceEye(TEngine& e, const D3DXVECTOR3& target, const D3DXVECTOR3& start, float a) {
  // Working from the given start, not from the current eye, keeps turns from adding up: angle 0
  // leads back to the start whatever view came before.
  const float dx = start.x - target.x, dz = start.z - target.z;
  const float radius = std::sqrt(dx * dx + dz * dz), base = std::atan2(dx, dz);
  e.SetCameraEye(D3DXVECTOR3(target.x + radius * std::sin(base + a), start.y, target.z + radius * std::cos(base + a)));
  e.CameraOrbitCommand(0);
}

int VolumeTriangles(const TRenderobject& o) {
  int n = 0;
  // Null and inactive volumes count nothing. Three vertices make a triangle, so 36 vertices give
  // 12.
  for (const TD3DShadowVolume* v : o.ShadowVolumes)
    if (v && v->Active) n += v->VertexCount / 3;
  return n;
}

// Object is borrowed from the engine's lists, so an entry is good only while that object lives.
struct Caster {
  TRenderobject* Object;
  std::string Name;
  int Triangles;
};

// Lists visible objects that cast a shadow and skips empty slots. The order made here is also the
// order of the results in gFill.
std::vector<Caster> Casters(TEngine& e) {
  std::vector<Caster> list;
  for (TD3DObject* o : e.Objects)
    if (o && o->CastShadow && o->Visible)
      list.push_back({o, "object " + (o->ModelObject() ? o->ModelObject()->GetName() : std::string("?")), VolumeTriangles(*o)});
  for (TD3DMD2* o : e.MD2Objects)
    if (o && o->CastShadow && o->Visible) list.push_back({o, "md2 figure", VolumeTriangles(*o)});
  for (TSObjCube* o : e.Boxes)
    if (o && o->CastShadow && o->Visible) list.push_back({o, "box", VolumeTriangles(*o)});
  return list;
}

// Fragments each caster's volumes give the rasteriser in one frame, in screens (800 x 600 = 1):
// all of them, and those in front of the scene's depth (the rest the depth test rejects).
std::vector<Caster>* gFillCasters = nullptr;
// One pair per caster, in the casters' order: first the count without the depth test, second the
// count with it.
std::vector<std::pair<double, double>> gFill;

double CountFragments(TEngine& e, TRenderobject& o) {
  // Only the colour is cleared. The depth has to survive, because the second count of a caster is
  // tested against it.
  e.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  o.RenderShadowVolumes();
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = ReadBack(e, w, h);
  double sum = 0;
  long covered = 0;
  uint32_t most = 0;
  for (uint32_t p : pixels) {
    sum += p & 0xFF;
    covered += (p & 0xFF) != 0;
    most = std::max(most, p & 0xFF);
  }
  if (std::getenv("FRAME_BENCH_FILL_DEBUG")) std::printf("    covered %ld pixels, most %u\n", covered, most);
  // The mean level per pixel is the figure in screens: a sum of 960000 over 800 x 600 pixels gives
  // 2. An empty picture gives 0.
  return w > 0 ? sum / (double(w) * h) : 0;
}

void CountFill(TFramePass pass) {
  if (pass != TFramePass::ShadowVolumes || !gFillCasters) return;
  TEngine& e = *TheEngine;
  IDirect3DDevice9* d = e.Device;
  const D3DRENDERSTATETYPE states[] = {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_STENCILENABLE,
                                       D3DRS_COLORWRITEENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                       D3DRS_DESTBLEND, D3DRS_LIGHTING, D3DRS_CULLMODE, D3DRS_TEXTUREFACTOR,
                                       D3DRS_FOGENABLE, D3DRS_TWOSIDEDSTENCILMODE, D3DRS_BLENDFACTOR};
  DWORD saved[std::size(states)];
  // The counting runs inside the engine's frame, so these states are read first and put back at
  // the end for the passes that follow.
  for (std::size_t i = 0; i < std::size(states); ++i) d->GetRenderState(states[i], &saved[i]);
  DWORD colourOp = 0, colourArg = 0, alphaOp = 0;
  d->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
  d->GetTextureStageState(0, D3DTSS_COLORARG1, &colourArg);
  d->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
  // With depth writes off, one caster's volumes cannot hide the next one's or change the depth
  // that the second count is tested against.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
  d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR);  // white times 1/255: one level a fragment
  d->SetRenderState(D3DRS_BLENDFACTOR, 0x01010101);
  // The destination is kept whole, so overlapping fragments add up instead of replacing each
  // other.
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00000001);
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  gFill.clear();
  for (Caster& c : *gFillCasters) {
    // Two counts per caster: without the depth test, then with it, when only what lies at or in
    // front of the stored depth gets through.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    const double all = CountFragments(e, *c.Object);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    gFill.emplace_back(all, CountFragments(e, *c.Object));
  }
  for (std::size_t i = 0; i < std::size(states); ++i) d->SetRenderState(states[i], saved[i]);
  d->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, colourArg);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
}

// The casters, the parts of the frame, and the shadow-volume part's milliseconds without each
// caster that has a volume (the device waited for: diagnostic figures).
void ShadowDiagnostics(TEngine& e) {
  // The passes are measured before the hook is set, so CountFill's extra drawing is not in their
  // times.
  const TPassFigures all = MeasurePasses(e, 30);
  PrintPasses(all, 30);
  std::vector<Caster> casters = Casters(e);
  int waters = 0, texts = 0, depthImages = 0;
  for (auto* w : e.Waters) waters += w != nullptr;
  for (auto* t : e.Texts3D) texts += t != nullptr;
  for (TD3DImage* i : e.Images) depthImages += i && i->BlendMode == 0;
  std::printf("  shadow floor %s at y = %.3f (eye y %.2f; waters %d, 3D texts %d, images writing depth %d, hook %s)\n",
              e.ShadowFloorKnown ? "known" : "not known", double(e.ShadowFloor), double(e.Eye.y), waters, texts,
              depthImages, e.OnBeforeRender ? "set" : "none");
  // List and hook are set for one Render only. CountFill reaches the engine through TheEngine, so
  // e has to be that same engine.
  gFillCasters = &casters;
  e.OnFramePass = &CountFill;
  e.Render();
  e.OnFramePass = nullptr;
  gFillCasters = nullptr;
  double allSum = 0, frontSum = 0;
  int triangles = 0;
  for (std::size_t i = 0; i < casters.size() && i < gFill.size(); ++i) {
    const Caster& c = casters[i];
    const TBoundingBox& b = c.Object->WorldBox;
    allSum += gFill[i].first;
    frontSum += gFill[i].second;
    triangles += c.Triangles;
    // A caster without triangles gets no line of its own, though its figures are already in the
    // sums.
    if (c.Triangles == 0) continue;
    std::printf("  caster %-24s %6d triangles, fill %6.2f screens, %6.2f in front (box y %.2f..%.2f, x %.1f..%.1f, z %.1f..%.1f)\n",
                c.Name.c_str(), c.Triangles, gFill[i].first, gFill[i].second, double(b.MinY), double(b.MaxY),
                double(b.MinX), double(b.MaxX), double(b.MinZ), double(b.MaxZ));
  }
  std::printf("  all casters: %d triangles, fill %.2f screens, %.2f in front of the depth\n", triangles, allSum, frontSum);
}

// The shadow callback asks the host's button while the engine has its own switch, so both are set
// together. The mirror's button is set before UpdateBoardMirror, which is given no argument to
// tell it the choice.
void SetCase(TEngine& e, bool shadows, bool mirror, bool msaa) {
  game3d::TDefaultHost& host = game3d::DefaultHost();
  host.SetButtonPressed(TButton::Shadows, shadows);
  e.ShadowsOn = shadows;
  host.SetButtonPressed(TButton::MirrorBoard, mirror);
  game3d::UpdateBoardMirror();
  host.SetButtonPressed(TButton::Multisampling, msaa);
  e.SetMultisampling(msaa);
}

}  // namespace

// The list needs at least one environment, since its first entry is read unchecked. programStart
// must come from the clock NowMs reads, or the first frame's time means nothing. If the scene
// cannot be built, a message is printed and no figures follow.
void RunEnvironmentCases(TEngine& e, const std::vector<int>& environments, double programStart,
                         const TEnvOptions& options) {
  // The program's own start: tables, hooks, the scene of the first environment.
  game3d::FillDesignTables();
  game3d::InstallSceneHooks();
  chess::InstallSceneCallbacks();
  chess::Shell.IsShadowButtonDown = [] { return game3d::Host().IsButtonDown(TButton::Shadows); };
  chess::Shell.IsAnimatedModelsOn = [] { return game3d::Host().IsButtonDown(TButton::AnimMD2); };
  // The physics step comes before the figures' updates. The lambda captures nothing, so it can
  // stay on the engine after this function returns.
  e.OnFrame = [](TEngine*) {
    if (game3d::PhysicsOn) game3d::UpdateODEWorld();
    for (auto& f : game3d::Figures)
      if (f) f->Update();
  };
  game3d::Environment = uint8_t(environments.front());
  game3d::Mode3D = 1;
  double buildMs = NowMs();
  if (!game3d::CreateGameObjects()) {
    std::fprintf(stderr, "frame-bench: the game scene could not be built\n");
    return;
  }
  buildMs = NowMs() - buildMs;
  e.Render();
  const double firstFrameMs = NowMs() - programStart;

  std::vector<double> switches;
  for (std::size_t n = 0; n < environments.size(); ++n) {
    const int env = environments[n];
    // The first environment came with the scene, so only later ones count as switches. The build
    // time is repeated on each case line of its environment.
    if (n > 0) {
      buildMs = NowMs();
      game3d::CreateEnvironment(uint8_t(env), false);
      game3d::DefaultHost().SetButtonPressed(TButton::MirrorBoard, false);
      game3d::UpdateBoardMirror();
      buildMs = NowMs() - buildMs;
      switches.push_back(buildMs);
    }
    const struct {
      const char* name;
      bool shadows, mirror, msaa;
    } cases[] = {{"defaults", false, false, false},
                 {"shadows", true, false, false},
                 {"mirror", true, true, false},
                 {"msaa", true, false, true}};
    // The mirror and msaa cases keep the shadows on, so their own cost shows against the shadows
    // case, not against defaults. A name in options.Cases that matches none of the four is passed
    // over without a message.
    for (const auto& c : cases) {
      if (!options.Cases.empty() &&
          std::find(options.Cases.begin(), options.Cases.end(), std::string(c.name)) == options.Cases.end())
        continue;
      SetCase(e, c.shadows, c.mirror, c.msaa);
      if (!options.ShotFolder.empty() || options.Passes) {
        const D3DXVECTOR3 target = e.CameraTarget, start = e.Eye;
        for (int view = 0; view < 2; ++view) {
          PlaceEye(e, target, start, float(view) * 2.3f);
          for (int i = 0; i < 3; ++i) e.Render();
          if (!options.ShotFolder.empty()) {
            // Pictures are taken without multisampling even in the msaa case, which gets its
            // setting back below before it is timed.
            e.SetMultisampling(false);
            // Without the particle systems (random, and they write no depth: the shadows are the
            // same), so that two runs' pictures compare.
            std::vector<TParticlesystem*> particles;
            // The swap parks the systems in a local list without deleting them. The second swap
            // must follow, or the engine would lose them.
            particles.swap(e.ParticleSystems);
            TakeShot(e, options.ShotFolder + "/env" + std::to_string(env) + "-" + c.name + "-" +
                            std::to_string(view) + ".png");
            particles.swap(e.ParticleSystems);
            e.SetMultisampling(c.msaa);
          }
          // This leaves the shadows and mirror cases, each diagnosed from both views.
          if (options.Passes && c.shadows && !c.msaa) {
            std::printf("frame-bench env=%d case=%s view=%d diagnostics:\n", env, c.name, view);
            ShadowDiagnostics(e);
          }
        }
        // Back to the start, because Orbit takes its radius, height and first angle from the
        // current eye.
        PlaceEye(e, target, start, 0);
      }
      const CaseFigures f = Orbit(e, 30, options.Frames);
      std::printf("frame-bench env=%d case=%s mean_ms=%.2f p95_ms=%.2f render_ms=%.2f update_ms=%.2f build_ms=%.2f\n",
                  env, c.name, f.mean, f.p95, f.render, f.update, buildMs);
      std::fflush(stdout);
    }
    SetCase(e, false, false, false);
  }
  if (switches.empty()) {  // one environment: built again
    const double t = NowMs();
    game3d::CreateEnvironment(uint8_t(environments.front()), false);
    switches.push_back(NowMs() - t);
  }
  // The slowest switch is the one reported, not the mean.
  double switchMs = 0;
  for (double s : switches) switchMs = std::max(switchMs, s);
  const double designStart = NowMs();
  // The next design, wrapping to 0 after the last, so that with more than one design the call
  // really changes it. Material and piece sets stay as they are.
  game3d::ApplyBoardDesign(int16_t((game3d::DesignIndex + 1) % game3d::BoardDesignCount), game3d::MaterialIndex,
                           game3d::WhitePieceSet, game3d::BlackPieceSet, false);
  const double designMs = NowMs() - designStart;
  std::printf("frame-bench first_frame_ms=%.2f\n", firstFrameMs);
  std::printf("frame-bench env_switch_ms=%.2f\n", switchMs);
  std::printf("frame-bench apply_design_ms=%.2f\n", designMs);
  game3d::SceneActive = 0;
  game3d::DestroyPhysics();
}

}  // namespace korvane::bench
