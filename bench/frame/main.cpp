// frame-bench: ms per frame of the engine at 800 x 600 on the OpenGL device (run it on an X
// display, e.g. under Xvfb): the 32 pieces of set 0 on a board (boxes in their places when the
// models are not in Data/), one point light, drawn with the fixed-function pipeline and with the per-pixel point-lighting effect.
// Also the C++ heap allocations per frame after the warm-up (goal: none) and how long compiling
// the three lighting effect files takes (goal 100 ms in all).
// Then the complete frame: that scene with the per-pixel lighting, the mirror over the board, a
// goblin.md2 figure walking (when Data/ holds it), the sky box and dome and stencil shadows: ms
// per frame with everything on, without the mirror, without shadows and without both, each with
// multisampling off and on (and the samples asked and given); the mirror with a square target of
// 2048 and of 512 instead of the screen-sized one; the engine's own render, update and
// timing durations; and the time from start to the first presented frame. Printed, never
// asserted. With --passes a separate diagnostic run waits for the device after each part of the
// complete frame, so each part's own milliseconds and triangles can be told apart (the totals
// above are taken without such waits), and one more frame counts each part's samples past the
// depth test and the opaque scene's and the mirror pass's overdraw. --shot saves the complete
// frame as a picture; --compare counts the pixels in which two such pictures differ (README).
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <QImage>

#include "engine/engine.h"
#include "bench/bench_window.h"
#include "bench/frame/env_cases.h"
#include "bench/frame/game_case.h"
#include "bench/frame/passes.h"
#include "platform/vcl/vcl.h"
#include "scene/effect_file.h"
#include "scene/env_mirror.h"
#include "scene/light.h"
#include "scene/md2_object.h"
#include "scene/simple_obj.h"
#include "scene/xobject.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::engine;

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Every C++ allocation of the program is counted.
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The CPU time of all the program's threads (the renderer's included), in ms: the work a frame
// asks for, which a loaded machine inflates far less than the wall-clock time.
double CpuNow(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Set 0 as it stands at the start: the model and its scale for each file of the board.
struct PieceKind {
  const char* file;
  float scale;
};
const PieceKind kRook{"turm0.x", 0.002f}, kKnight{"springer0.x", 0.0018f}, kBishop{"laeufer0.x", 0.002f},
    kQueen{"dame0.x", 0.0018f}, kKing{"koenig0.x", 0.0018f}, kPawn{"bauer0.x", 0.002f};
const PieceKind* const kBackRank[8] = {&kRook, &kKnight, &kBishop, &kQueen, &kKing, &kBishop, &kKnight, &kRook};
constexpr float kCell = 11 * 0.54f / 8;  // the board's squares

// A board and 32 pieces: set 0's models when the data files are there, else boxes in their places.
// Returns what the pieces are.
const char* BuildScene(TEngine& e) {
  e.BackgroundColor = 0xFF203048;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF282828);
  const D3DXVECTOR3 centre(0, 0, 0);
  e.SetCameraMode(1, &centre, -1, KindNone);
  e.SetCameraEye(D3DXVECTOR3(0, 14, -22));
  e.CameraOrbitCommand(0);
  e.CreateBox(D3DVECTOR{0, -0.25f, 0}, D3DVECTOR{}, D3DVECTOR{8 * kCell + 0.5f, 0.5f, 8 * kCell + 0.5f},
              int32_t(0xFFB09070), true);
  bool models = true;
  for (int side = 0; side < 2; ++side)
    for (int rank = 0; rank < 2; ++rank)
      for (int file = 0; file < 8; ++file) {
        const PieceKind& kind = rank == 0 ? *kBackRank[file] : kPawn;
        const float x = (float(file) - 3.5f) * kCell, z = (side ? 3.5f - float(rank) : float(rank) - 3.5f) * kCell;
        const D3DVECTOR turn{0, side ? float(M_PI) : 0.0f, 0};
        if (models && e.CreateObject(kind.file, D3DVECTOR{x, 0, z}, turn,
                                     D3DVECTOR{kind.scale, kind.scale, kind.scale}, 0, 0, 0, 1.0f) >= 0)
          continue;
        models = false;
        const float height = rank == 0 ? 1.0f : 0.6f;
        e.CreateBox(D3DVECTOR{x, height / 2, z}, turn, D3DVECTOR{0.45f, height, 0.45f},
                    int32_t(side ? 0xFF303030 : 0xFFE0E0D0), true);
      }
  return models ? "set 0's models" : "boxes (no set 0 models in Data/)";
}

// Every object and box draws with the effect.
int AddEffectEverywhere(TEngine& e, uint8_t kind, const char* technique) {
  int with = 0;
  for (TD3DObject* o : e.Objects)
    if (o && o->AddEffect(kind, technique)) ++with;
  for (TSObjCube* b : e.Boxes)
    if (b && b->AddEffect(kind, technique)) ++with;
  return with;
}

void AddLight(TEngine& e) {
  const int32_t lamp = e.CreateLight("lamp");
  TD3DLight& light = *e.Lights[std::size_t(lamp)];
  light.Light.Attenuation0 = 1;
  light.SetPosition(D3DVECTOR{2, 8, -3});
  light.Apply();
  TLightSource source{};
  source.Position = D3DVECTOR{2, 8, -3};
  source.Diffuse = source.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  source.Ambient = D3DCOLORVALUE{0, 0, 0, 1};
  // The reach of the light: the pieces' shadow volumes are built only within it.
  source.Radius = source.BaseRadius = 40;
  source.Type = 1;
  source.On = 1;
  e.LightSources = {source};
}

struct FrameFigures {
  double msPerFrame = 0;
  double cpuMsPerFrame = 0;  // mean CPU time per frame, all threads
  // The program's own thread, which also runs the renderer's vertex stage: no number of cores
  // makes a frame shorter than this.
  double mainCpuMsPerFrame = 0;
  double allocationsPerFrame = 0;
  double renderMs = 0, updateMs = 0, timingMs = 0;  // the engine's own, mean per frame
};

FrameFigures Measure(TEngine& e, int warmUp, int frames) {
  for (int i = 0; i < warmUp; ++i) {
    vcl::Application->ProcessMessages();
    e.Render();
  }
  long allocations = 0;
  std::vector<double> times;
  times.reserve(std::size_t(frames));
  FrameFigures f;
  const double cpuStart = CpuNow(), mainCpuStart = CpuNow(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < frames; ++i) {
    vcl::Application->ProcessMessages();
    const long before = gAllocations.load();
    const double start = Now();
    e.Render();
    times.push_back(Now() - start);
    allocations += gAllocations.load() - before;
    f.renderMs += e.RenderDuration * 1000 / frames;
    f.updateMs += e.UpdateDuration * 1000 / frames;
    f.timingMs += e.TimingDuration * 1000 / frames;
  }
  f.cpuMsPerFrame = (CpuNow() - cpuStart) / frames;
  f.mainCpuMsPerFrame = (CpuNow(CLOCK_THREAD_CPUTIME_ID) - mainCpuStart) / frames;
  std::sort(times.begin(), times.end());
  f.msPerFrame = times[times.size() / 2];
  f.allocationsPerFrame = double(allocations) / frames;
  return f;
}

// The mirror over the board's top: corners A, B at maximum z, C, D at minimum z, A and D at
// minimum x, the far edge a little higher; the board's blend factors.
bool AddMirror(TEngine& e, int16_t targetSize = 0) {
  const float half = 4 * kCell + 0.25f;
  if (!e.CreateMirror(D3DVECTOR{-half, 0.008f, half}, D3DVECTOR{half, 0.008f, half},
                      D3DVECTOR{half, 0.005f, -half}, D3DVECTOR{-half, 0.005f, -half}, ""))
    return false;
  e.Mirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
  e.Mirror->SetDestBlend(D3DBLEND_DESTALPHA);
  if (targetSize > 0) {
    e.Mirror->InvalidateDeviceObjects();
    e.Mirror->FitToScreen = false;
    e.Mirror->TargetWidth = e.Mirror->TargetHeight = targetSize;
    e.Mirror->RestoreDeviceObjects();
  }
  return true;
}

// The figure walking (endlessly) in front of the board; false when Data/ has no goblin.md2.
bool AddFigure(TEngine& e) {
  const int32_t i = e.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DVECTOR{0, 0, -6 * kCell},
                                      D3DVECTOR{}, 0.02f, 0);
  if (i < 0) return false;
  e.MD2Objects[std::size_t(i)]->SetAnimation(MD2Loop, -1, 10, 15, 1);
  return true;
}

// The samples per pixel the device's back buffer really has.
int BackBufferSamples(TEngine& e) {
  IDirect3DSurface9* back = nullptr;
  if (FAILED(e.Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  return int(desc.MultiSampleType);
}

void PrintFrame(const char* what, const FrameFigures& off, const FrameFigures& on) {
  std::printf("%-28s %6.2f ms/frame (CPU %.2f, main thread %.2f), multisampling on %6.2f ms/frame (CPU %.2f); "
              "%.1f allocations/frame\n",
              what, off.msPerFrame, off.cpuMsPerFrame, off.mainCpuMsPerFrame, on.msPerFrame, on.cpuMsPerFrame,
              off.allocationsPerFrame);
}

bool LoadPicture(const std::string& path, QImage& image) {
  std::string bytes, error;
  if (!cli::ReadInput(path, bytes, error)) {
    std::fprintf(stderr, "frame-bench: %s: %s\n", cli::Printable(path).c_str(), error.c_str());
    return false;
  }
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()))) {
    std::fprintf(stderr, "frame-bench: %s: not a picture\n", cli::Printable(path).c_str());
    return false;
  }
  image = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

// The pixels of two pictures that differ by more than `levels` in a channel; with a third path
// a picture of the differences (red, over the first picture dimmed).
int Compare(const std::vector<std::string>& paths, long levels) {
  QImage a, b;
  if (!LoadPicture(paths[0], a) || !LoadPicture(paths[1], b)) return cli::kExitUsage;
  if (a.size() != b.size()) {
    std::printf("the pictures differ in size: %d x %d and %d x %d\n", a.width(), a.height(),
                b.width(), b.height());
    return cli::kExitFaults;
  }
  QImage marks(a.size(), QImage::Format_RGB32);
  long differing = 0;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    auto* rm = reinterpret_cast<QRgb*>(marks.scanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
      largest = std::max(largest, d);
      const int grey = qGray(ra[x]) / 3;
      rm[x] = d > levels ? qRgb(255, 0, 0) : qRgb(grey, grey, grey);
      differing += d > levels;
    }
  }
  std::printf("%ld of %d pixels differ by more than %ld levels (%.2f %%); largest difference %d\n",
              differing, a.width() * a.height(), levels,
              100.0 * double(differing) / (a.width() * a.height()), largest);
  if (paths.size() > 2 && !bench::SavePicture(marks, paths[2])) return cli::kExitFaults;
  return cli::kExitOk;
}

const char kUsage[] =
    "usage: frame-bench [--quick | --base] [--passes] [--shot PNG]\n"
    "       frame-bench --env E[,E...] [--cases C[,C...]] [--quick] [--passes] [--shot FOLDER]\n"
    "       frame-bench --game\n"
    "       frame-bench --compare [--levels N] A.png B.png [MARKS.png]\n"
    "Times the engine's frame at 800 x 600 on the OpenGL device (an X display is needed): the\n"
    "pieces on a board with the fixed-function pipeline and with per-pixel lighting, the heap\n"
    "allocations per frame, the lighting effects' compile time, then the complete frame with and\n"
    "without mirror and shadows, each with multisampling off and on, and the time to the first\n"
    "presented frame. Prints figures; asserts nothing.\n"
    "  --quick      only the first frame and the complete frame with everything on\n"
    "  --base       only the pieces with the fixed function and with per-pixel lighting (--shot:\n"
    "               the per-pixel frame)\n"
    "  --passes     a diagnostic run of the complete frame: milliseconds and triangles of each\n"
    "               part, the device waited for after each (the totals are taken without); the\n"
    "               samples each part drew past the depth test, and the opaque scene's and the\n"
    "               mirror pass's overdraw over the pixels they cover\n"
    "  --shot PNG   saves the complete frame (multisampling off) as a PNG picture\n"
    "  --env E,...  instead: the game's scene of each environment (0 to 9) as the program builds\n"
    "               it, 300 frames with the camera orbiting in the cases defaults, shadows, mirror\n"
    "               and msaa; then the first frame, the slowest switch and a design applied;\n"
    "               --cases runs only those, --quick 100 frames a case, --passes the casters,\n"
    "               the parts and each caster's volume cost, --shot two views a case into FOLDER\n"
    "  --game       instead: the computer against itself in environment 9, sets 5 against 8,\n"
    "               shadows on, through a fixed sequence with captures: mean and slowest frame\n"
    "               and the fight that had it (goals on 8 cores: 16 ms mean, 33 ms in a fight)\n"
    "  --compare    counts the pixels of two pictures that differ by more than N levels (8) in\n"
    "               a channel; MARKS.png shows them in red\n"
    "Exit status: 0 done, 1 no display or no 3D mode (or pictures of different sizes), 2 bad\n"
    "arguments or a picture that cannot be read.\n";

}  // namespace

int main(int argc, char** argv) {
  const double programStart = Now();
  bool quick = false, base = false, passes = false, compare = false, shot = false;
  std::string shotPath;
  long levels = 8;
  cli::CommandLine line("frame-bench", kUsage);
  line.Flag("--quick", quick).Flag("--base", base).Flag("--passes", passes).Text("--shot", shotPath, &shot);
  line.Flag("--compare", compare).Number("--levels", 0, 255, levels);
  std::string envList;
  bool envGiven = false;
  line.Text("--env", envList, &envGiven);
  bool game = false;
  line.Flag("--game", game);
  std::string caseList;
  line.Text("--cases", caseList);
  if (const int status = line.Parse(argc, argv, 0, 3); status != cli::kRun) return status;
  std::vector<int> environments;
  if (envGiven) {
    // "E[,E...]": environments 0 to 9.
    std::size_t at = 0;
    while (at <= envList.size()) {
      const std::size_t comma = std::min(envList.find(',', at), envList.size());
      const std::string item = envList.substr(at, comma - at);
      if (item.size() != 1 || item[0] < '0' || item[0] > '9')
        return line.Fail("--env takes environments 0 to 9, separated by commas");
      environments.push_back(item[0] - '0');
      at = comma + 1;
    }
  }
  if (compare) {
    if (line.Operands().size() < 2) return line.Fail("--compare needs two pictures");
    return Compare(line.Operands(), levels);
  }
  if (!line.Operands().empty()) return line.Fail("too many arguments");
  if (quick && base) return line.Fail("--quick and --base exclude each other");
  if (const int status = cli::NeedDisplay("frame-bench"); status != cli::kRun) return status;
  TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  CheckStartup();
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = bench::OpenBenchWindow(form);

  TheEngine = new TEngine;
  TEngine& e = *TheEngine;
  // Every way out frees the engine and the window, then ends at once: as in every GL program
  // here, Qt's application object is not torn down after a GL window.
  auto finish = [&](int status) {
    e.Cleanup();
    delete TheEngine;
    TheEngine = nullptr;
    delete form;
    std::fflush(nullptr);
    std::_Exit(status);
  };
  e.Init(panel);
  if (!e.Initialized) {
    std::fprintf(stderr, "frame-bench: 3D mode not available (is there a display?)\n");
    return 1;
  }
  if (game) {
    const bool built = bench::RunGameCase(e);
    finish(built ? 0 : 1);
  }
  if (!environments.empty()) {
    bench::TEnvOptions options;
    options.Frames = quick ? 100 : 300;
    options.Passes = passes;
    if (shot) options.ShotFolder = shotPath;
    for (std::size_t at = 0; at < caseList.size();) {
      const std::size_t comma = std::min(caseList.find(',', at), caseList.size());
      options.Cases.push_back(caseList.substr(at, comma - at));
      at = comma + 1;
    }
    bench::RunEnvironmentCases(e, environments, programStart, options);
    finish(0);
  }
  const char* pieces = BuildScene(e);
  AddLight(e);
  // The first frame shows the complete scene; the fixed-function and lighting figures below
  // are taken without sky, mirror and shadows, as before.
  e.CreateSkyBox("skyb2.jpg", "skyb2.jpg", "skyb3.jpg", "skyb2.jpg", "skyb2.jpg", "skyb2.jpg");
  e.CreateSkyDome("sky3.jpg");
  const bool figure = AddFigure(e);
  const bool mirror = AddMirror(e);
  e.ShadowsOn = true;
  e.Render();
  const double firstFrameMs = Now() - programStart;
  e.FreeMirror();
  e.FreeSky();
  e.ShadowsOn = false;

  if (!quick) {
    const double compileStart = Now();
    int compiled = 0;
    for (uint8_t kind : {2, 3, 4}) compiled += e.LoadEffect(kind) >= 0;
    const double compileMs = Now() - compileStart;

    const FrameFigures fixed = Measure(e, 30, 200);
    const int withEffect = AddEffectEverywhere(e, 2, "PerPixelPointLighting");
    const FrameFigures lit = Measure(e, 30, 200);

    std::printf("frame-bench: 800x600, a board and 32 pieces (%s), one point light\n", pieces);
    std::printf("effects: %d of 3 lighting effect files compiled in %.1f ms (goal 100 ms)\n",
                compiled, compileMs);
    std::printf("fixed function: %.2f ms/frame (CPU %.2f, main thread %.2f), %.1f allocations/frame (goal 0)\n",
                fixed.msPerFrame, fixed.cpuMsPerFrame, fixed.mainCpuMsPerFrame, fixed.allocationsPerFrame);
    std::printf("PerPixelPointLighting on %d objects: %.2f ms/frame (%+.0f %%, goal at most +30 %%; CPU "
                "%.2f, %+.0f %%, main thread %.2f), %.1f allocations/frame (goal 0)\n",
                withEffect, lit.msPerFrame, 100.0 * (lit.msPerFrame / fixed.msPerFrame - 1), lit.cpuMsPerFrame,
                100.0 * (lit.cpuMsPerFrame / fixed.cpuMsPerFrame - 1), lit.mainCpuMsPerFrame,
                lit.allocationsPerFrame);
  } else {
    std::printf("frame-bench --quick: 800x600, a board and 32 pieces (%s), one point light\n", pieces);
    AddEffectEverywhere(e, 2, "PerPixelPointLighting");
  }

  if (base) {
    // The per-pixel frame of the pieces as the figures above took it.
    const bool saved = !shot || bench::TakeShot(e, shotPath);
    finish(saved ? 0 : 1);
  }

  // ---- The complete frame.
  e.CreateSkyBox("skyb2.jpg", "skyb2.jpg", "skyb3.jpg", "skyb2.jpg", "skyb2.jpg", "skyb2.jpg");
  e.CreateSkyDome("sky3.jpg");
  AddMirror(e);
  e.ShadowsOn = true;
  auto both = [&](const char* what) {
    e.SetMultisampling(false);
    const FrameFigures off = Measure(e, 30, 300);
    e.SetMultisampling(true);
    const FrameFigures on = Measure(e, 30, 300);
    e.SetMultisampling(false);
    PrintFrame(what, off, on);
    return off;
  };
  std::printf("complete frame: sky box and dome, mirror %s (%d x %d target), figure %s, stencil "
              "shadows (%d stencil bits)\n",
              mirror ? "on" : "not made", mirror ? e.Mirror->TargetWidth : 0,
              mirror ? e.Mirror->TargetHeight : 0, figure ? "goblin.md2" : "absent (no goblin.md2)",
              int(e.StencilBits));
  std::printf("multisampling: %d samples asked, %d given to the back buffer\n",
              int(e.PresentParams.MultiSampleType), BackBufferSamples(e));
  const FrameFigures all = both("everything on:");
  std::printf("  engine durations: render %.2f ms, update %.2f ms, timing %.3f ms per frame\n",
              all.renderMs, all.updateMs, all.timingMs);
  if (passes) bench::PrintPasses(bench::MeasurePasses(e, 100), 100);
  if (shot && !bench::TakeShot(e, shotPath)) return 1;
  if (!quick) {
    e.FreeMirror();
    both("without the mirror:");
    e.ShadowsOn = false;
    both("without mirror and shadows:");
    AddMirror(e);
    both("without shadows:");
    e.ShadowsOn = true;
    AddMirror(e, 2048);
    both("everything, 2048 mirror target:");
    AddMirror(e, 512);
    both("everything, 512 mirror target:");
  }
  std::printf("start to first presented frame: %.0f ms (goal 1000 ms); goal everything on: "
              "12 ms/frame on 8 cores, 30 ms on 2\n",
              firstFrameMs);

  finish(0);
}
