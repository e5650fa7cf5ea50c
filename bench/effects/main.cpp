// effects-bench: the cost of the effect objects, one line per figure as
// "effects-bench KEY VALUE ms" for scripts (printed, never asserted):
//   images-update  Update of 1,000 animated images on the null device (goal 0.2 ms)
//   images-draw    200 animated billboard images in blend mode 1 drawn in a frame at 800 x 600
//                  on the OpenGL device (needs an X display): the frame with them less the
//                  empty frame, medians (goal 2 ms on 8 cores)
//   texts-draw     the board's 32 labels, three screen texts and a texture-font text drawn in a
//                  frame, the same way (goal 1 ms on 8 cores; bench/effects/texts.cpp)
//   screen-text-new  a new screen text: its text bitmap, texture and first draw (goal 5 ms)
//   fields-build   BuildItems of a 30 x 30 grass field over a terrain on the null device, median
//                  (goal 2 ms)
//   fields-draw    the garden's plant fields (two plain fields of 3 x 30) and three billboard
//                  trees drawn in a frame at 800 x 600 on the OpenGL device, less the empty
//                  frame, medians (goal 2 ms on 8 cores); fields_bench.cpp
//   candles-frame  the haunted hall's 30 candle flames (1,128 particles, 30 glow quads) drawn
//                  and updated in a frame at 800 x 600 on the OpenGL device, less the empty
//                  frame, medians (goal 4 ms on 8 cores)
//   candles-update the same flames' particle update alone on the null device (goal 0.3 ms)
//   kind-K         one particle system of catalogue kind K (snow 0, rain 1, smokes 2-4,
//                  sprinklers 5-7, fountain 8, fireworks 9 and 10, fires 11-13, clouds 14-16, 18,
//                  fireball 17, magic cloud 19, fogs 20 and 21, beam 22, flies 23, sparkles 26
//                  and 29-32, canons 27 and 28) drawn and updated on the null device
//   sparkles       the eight star sparkles of the space environment (kind 32, count 10) drawn
//                  and updated on the null device (goal 0.5 ms)
//   fight-mix      two plasma canons firing, a beam of 50, a magic cloud of 84 and a fireball,
//                  per frame over 3 s on the null device (goal 2 ms)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "effects/image.h"
#include "effects/particles.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3d9/null_backend.h"
#include "bench/bench_window.h"
#include "bench/effects/texts.h"
#include "bench/effects/fields_bench.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::engine;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A 64 x 64 atlas of 4 x 4 glowing cells, counted once.
int32_t AtlasTexture(TEngine& e) {
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(e.Device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
    return -1;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int dx = x % 16 - 8, dy = y % 16 - 8, v = std::max(0, 255 - 4 * (dx * dx + dy * dy));
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            D3DCOLOR_ARGB(v, v, v * 3 / 4, (x / 16 + y / 16) * 16);
      }
    texture->UnlockRect(0);
  }
  const int32_t slot = TakeSlot(e, KindTexture, e.Textures);
  auto* entry = new TTexture("bench atlas");
  entry->Texture = texture;
  e.Textures[std::size_t(slot)] = entry;
  return slot;
}

// Count animated billboards in blend mode 1 on a grid in front of the camera, each on the atlas.
void AddImages(TEngine& e, int count, int32_t atlas) {
  for (int i = 0; i < count; ++i) {
    const int32_t slot = TakeSlot(e, KindImage, e.Images);
    const D3DVECTOR at{float(i % 20) * 0.5f - 4.75f, float(i / 20 % 10) * 0.5f, float(i / 200) * 0.5f};
    TD3DImage* image = TD3DImage::CreateBlend(slot, 0.45f, 0.45f, at, D3DVECTOR{0, 0, 0}, 0, false,
                                              false, true, 0xFFFFFFFF, 1);
    e.Images[std::size_t(slot)] = image;
    e.Textures[std::size_t(atlas)]->IncRef();
    image->AddAnimation(atlas, 7, 12, 16, 4, 4);
    image->Animations[0].CurrentFrame = int8_t(i % 16);
  }
}

// The haunted hall's 30 candle flames in a 6 x 5 grid before the camera: 18 of the taller
// record (40 particles each) and 12 of the smaller (34 each), every one with its glow.
std::vector<TParticleFire*> AddCandles(TEngine& e, int32_t flame, int32_t glow) {
  std::vector<TParticleFire*> candles;
  for (int i = 0; i < 30; ++i) {
    const bool tall = i < 18;
    const int32_t slot = TakeSlot(e, KindParticleSystem, e.ParticleSystems);
    const D3DVECTOR at{float(i % 6) * 0.9f - 2.25f, float(i / 6) * 0.6f, 0};
    e.Textures[std::size_t(flame)]->IncRef();
    e.Textures[std::size_t(glow)]->IncRef();
    auto* fire = tall ? new TParticleFire(slot, at, 40, 0.01f, 0.5f, D3DXVECTOR2(6, 10), 0xFFFFFF00, flame, glow)
                      : new TParticleFire(slot, at, 34, 0.005f, 0.2f, D3DXVECTOR2(4, 6), 0xFFFFF000, flame, glow);
    fire->EngineIndex = slot;
    fire->MaxAge = 10;
    e.ParticleSystems[std::size_t(slot)] = fire;
    candles.push_back(fire);
  }
  return candles;
}

// One system of catalogue kind Kind with the catalogue's values, on texture Texture.
TParticlesystem* MakeKind(TEngine& e, int kind, int32_t texture) {
  if (kind < 5 || kind > 7) e.Textures[std::size_t(texture)]->IncRef();  // sprinklers take none
  const D3DVECTOR at{0, 0, 0}, up{0, 1, 0};
  TParticlesystem* s = nullptr;
  switch (kind) {
    case 0: s = new TParticleSnow(0, at, 50, 25, 0, texture); break;
    case 1: s = new TParticleRain(0, at, 50, 25, 0, texture); break;
    case 2: s = new TParticleSmoke(0, at, up, 10, 1, 0.2f, texture, 0); s->SetVelocityScale(D3DVECTOR{3, 3, 3}); break;
    case 3: s = new TParticleSmoke(0, at, up, 3, 1, 0.2f, texture, 1); s->SetVelocityScale(D3DVECTOR{1, 1, 1}); break;
    case 4: s = new TParticleSmoke(0, at, up, 20, 3, 0.2f, texture, 0); s->SetVelocityScale(D3DVECTOR{0.2f, 0.2f, 0.2f}); break;
    case 11: s = new TParticleFire(0, at, 30, 0.2f, 0.6f, D3DXVECTOR2(1, 1), 0xFFFFFF00, texture, -1); break;
    case 12: s = new TParticleFire(0, at, 50, 0.15f, 1.5f, D3DXVECTOR2(1, 1), 0xFFFFFF00, texture, -1); break;
    case 13: s = new TParticleFire(0, at, 30, 0.2f, 2.0f, D3DXVECTOR2(1, 1), 0xFFFFFF00, texture, -1); break;
    case 20: s = new TParticleFog(0, at, 10, 1, texture, 0x00FFFFFF, 0); break;
    case 21: s = new TParticleFog(0, at, 10, 1, texture, 0x00FFFFFF, 1); break;
    case 22: s = new TParticleBeam(0, at, 0.5f, 50, texture, 0xFFFFFFB4); break;
    case 5: case 6: case 7: s = new TParticleSprinkler(0, at, 50, uint8_t(kind - 5)); break;
    case 8: s = new TParticleFountain(0, at, 10, 0.4f, 100, 150, 250, texture); s->MaxAge = 3; break;
    case 9: case 10: s = new TParticleFirework(0, at, 25, texture); break;
    case 14: s = new TParticleCloud(0, at, 10, 0.5f, 0.8f, 1, 1, 1, texture, 0xFFFFFFFF, 5); break;
    case 15: s = new TParticleCloud(0, at, 20, 0.2f, 0.4f, 1, 1, 1, texture, 0xFF5050C0, 5); break;
    case 16: s = new TParticleCloud(0, at, 20, 0.2f, 1, 1, 1, 1, texture, 0xFFFFF050, 5); break;
    case 17: s = new TParticleFireBall(0, at, 25, 1, 1, 1, 1, 1, texture, 0xFFFFFF50, 5); s->MaxAge = 1; break;
    case 18: s = new TParticleCloud(0, at, 15, 0.2f, 0.5f, 1, 1, 1, texture, 0xFF50FF50, 5); break;
    case 19: s = new TParticleMagicCloud(0, at, 70, 0.8f, 1.2f, 0.1f, 0.1f, 1, texture, 0xFF60A0FF, 4); break;
    case 26: s = new TParticleMagic(0, at, 20, 0.3f, 0.5f, texture); s->MaxAge = 5; break;
    case 27: s = new TParticleLaserCanon(0, at, D3DVECTOR{1, 0, 0}, texture, TBoundingBox{}, 0xFFFFFFFF); s->MaxAge = 5; break;
    case 28: s = new TParticlePlasmaCanon(0, at, D3DVECTOR{1, 0, 0}, texture, TBoundingBox{}, 0xFF9664FF); s->MaxAge = 5; break;
    case 29: s = new TParticleMagic(0, at, 15, 0.5f, 0.8f, texture); s->MaxAge = 5; break;
    case 30: s = new TParticleMagic(0, at, 15, 0.3f, 0.5f, texture); s->MaxAge = 5; break;
    case 31: s = new TParticleMagic(0, at, 30, 0.3f, 0.8f, texture); s->MaxAge = 5; break;
    case 32: s = new TParticleMagic(0, at, 10, 2.0f, 3.0f, texture); s->MaxAge = 0.5f; break;
    default: s = new TParticleMosquito(0, at, 10, 0.5f, 1.5f, texture); break;
  }
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void UpdateFigure() {
  UseBackend(BackendKind::Null);
  NullLog().enabled = false;
  TheEngine = new TEngine;
  TEngine& e = *TheEngine;
  e.Init(nullptr);
  if (!e.Initialized) {
    std::fprintf(stderr, "effects-bench: no null device\n");
    return;
  }
  AddImages(e, 1000, AtlasTexture(e));
  e.FrameTime = 1.0 / 60;
  std::vector<double> times;
  for (int round = 0; round < 300; ++round) {
    const double start = Now();
    for (TD3DImage* image : e.Images)
      if (image) image->Update();
    times.push_back(Now() - start);
  }
  std::printf("effects-bench images-update %.4f ms\n", Median(times));

  const int32_t atlas = AtlasTexture(e);
  std::vector<TParticleFire*> candles = AddCandles(e, atlas, atlas);
  times.clear();
  for (int round = 0; round < 300; ++round) {
    const double start = Now();
    for (TParticleFire* candle : candles) candle->UpdateParticles();
    times.push_back(Now() - start);
  }
  std::printf("effects-bench candles-update %.4f ms\n", Median(times));
  // The eight star sparkles of the space environment (kind 32, ten each).
  {
    std::vector<TParticlesystem*> stars;
    for (int i = 0; i < 8; ++i) stars.push_back(MakeKind(e, 32, atlas));
    times.clear();
    e.Device->BeginScene();
    for (int round = 0; round < 300; ++round) {
      const double start = Now();
      for (TParticlesystem* s : stars) s->Render();
      times.push_back(Now() - start);
    }
    e.Device->EndScene();
    std::printf("effects-bench sparkles %.4f ms\n", Median(times));
    for (TParticlesystem* s : stars) delete s;
  }
  // A fight's mix: two plasma canons firing for 3 s (a shot a second, mode 0), a beam of 50,
  // a magic cloud of 84 and a fireball, per frame.
  {
    std::vector<TParticlesystem*> mix = {MakeKind(e, 28, atlas), MakeKind(e, 28, atlas),
                                         MakeKind(e, 22, atlas), MakeKind(e, 17, atlas)};
    e.Textures[std::size_t(atlas)]->IncRef();
    mix.push_back(new TParticleMagicCloud(0, D3DVECTOR{}, 84, 1.4f, 2.0f, 0.1f, 0.1f, 1, atlas, 0xFF60A0FF, 4));
    times.clear();
    e.Device->BeginScene();
    for (int round = 0; round < 180; ++round) {
      const double start = Now();
      for (TParticlesystem* s : mix) s->Render();
      times.push_back(Now() - start);
    }
    e.Device->EndScene();
    std::printf("effects-bench fight-mix %.4f ms\n", Median(times));
    for (TParticlesystem* s : mix) delete s;
  }
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                   22, 23, 26, 27, 28, 29, 30, 31, 32}) {
    TParticlesystem* system = MakeKind(e, kind, atlas);
    times.clear();
    e.Device->BeginScene();
    for (int round = 0; round < 300; ++round) {
      const double start = Now();
      system->Render();
      times.push_back(Now() - start);
    }
    e.Device->EndScene();
    std::printf("effects-bench kind-%d %.4f ms\n", kind, Median(times));
    delete system;
  }
  e.Cleanup();
  delete TheEngine;
  TheEngine = nullptr;
  UseBackend(BackendKind::Default);
}

// Frames rendered after a short warm-up, appended to times.
void Frames(TEngine& e, int count, std::vector<double>& times) {
  for (int i = 0; i < 5; ++i) {
    vcl::Application->ProcessMessages();
    e.Render();
  }
  for (int i = 0; i < count; ++i) {
    vcl::Application->ProcessMessages();
    const double start = Now();
    e.Render();
    times.push_back(Now() - start);
  }
}

int DrawFigure() {
  UseBackend(BackendKind::OpenGL);
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = bench::OpenBenchWindow(form);
  TheEngine = new TEngine;
  TEngine& e = *TheEngine;
  e.Init(panel);
  if (!e.Initialized) {
    std::fprintf(stderr, "effects-bench: 3D mode not available (is there a display?)\n");
    return 1;
  }
  e.BackgroundColor = 0xFF203048;
  // The grid fills most of the view: each image some 25 pixels wide.
  e.Eye = D3DXVECTOR3(0, 2.5f, -40);
  e.CameraRotation = D3DXVECTOR3(0, 0, 0);
  // Frames with and without the images alternate in short runs, so that a change of the
  // machine's load falls on both.
  AddImages(e, 200, AtlasTexture(e));
  std::vector<TD3DImage*> held;
  std::vector<double> emptyTimes, withTimes;
  for (int round = 0; round < 12; ++round) {
    std::swap(e.Images, held);
    Frames(e, 25, emptyTimes);
    std::swap(e.Images, held);
    Frames(e, 25, withTimes);
  }
  const double empty = Median(emptyTimes), with = Median(withTimes);
  std::printf("effects-bench frame-empty %.3f ms\n", empty);
  std::printf("effects-bench frame-200-images %.3f ms\n", with);
  std::printf("effects-bench images-draw %.3f ms\n", with - empty);
  for (std::size_t i = 0; i < e.Images.size(); ++i)
    if (e.Images[i]) e.DeleteObject(KindImage, int32_t(i));
  bench::TextFigures(e);

  // The candles: the camera comes close, the flames keep respawning.
  const int32_t flame = e.LoadTexture("flame.jpg", true, 0);
  const int32_t glow = e.LoadTexture("shine.tga", true, 0);
  const int32_t atlas = AtlasTexture(e);
  AddCandles(e, flame >= 0 ? flame : atlas, glow >= 0 ? glow : atlas);
  // The whole grid in view (the game's narrow field of view), as the hall's flames are seen.
  e.Eye = D3DXVECTOR3(0, 1.2f, -14);
  std::vector<TParticlesystem*> candles;
  std::vector<double> candleEmpty, candleTimes;
  for (int round = 0; round < 12; ++round) {
    std::swap(e.ParticleSystems, candles);
    Frames(e, 25, candleEmpty);
    std::swap(e.ParticleSystems, candles);
    Frames(e, 25, candleTimes);
  }
  std::printf("effects-bench candles-frame %.3f ms\n", Median(candleTimes) - Median(candleEmpty));
  e.Cleanup();
  return 0;
}

}  // namespace

const char kUsage[] =
    "usage: effects-bench\n"
    "Times the effect objects: the update of 1,000 animated images, of 30 candle flames and of\n"
    "one particle system of each kind on a device that draws nothing, and 200 animated billboard\n"
    "images and the 30 candle flames drawn at 800 x 600 on the OpenGL device (an X display is\n"
    "needed), then the board's labels, screen texts and a texture-font text drawn, new screen\n"
    "texts made and drawn, the layout of a 30 x 30 grass field and the garden's plant fields\n"
    "drawn. One line per figure: effects-bench KEY VALUE ms.\n"
    "Exit status: 0 done, 1 no display or device, 2 bad arguments.\n";

int main(int argc, char** argv) {
  cli::CommandLine line("effects-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("effects-bench"); status != cli::kRun) return status;
  TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  CheckStartup();
  UpdateFigure();
  bench::FieldsBuildFigure();
  int status = DrawFigure();
  if (status == 0) status = bench::FieldsDrawFigure();
  std::fflush(nullptr);
  // Qt's application object cannot be torn down after an OpenGL window lived.
  std::_Exit(status);
}
