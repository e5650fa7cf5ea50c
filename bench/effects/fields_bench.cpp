// The image arrays' figures of effects-bench (see main.cpp).
#include "bench/effects/fields_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_window.h"
#include "effects/image.h"
#include "engine/engine.h"
#include "platform/d3d9/null_backend.h"
#include "platform/vcl/vcl.h"

namespace korvane::bench {

using namespace korvane::d3d9;
using namespace korvane::engine;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The garden's plants: two plain fields of 3 x 30, size 3, transparency 0.4, swaying along
// normalize(-100, 10, -100) x 0.05, and three billboard trees standing on the ground (the
// generated pictures stand in for the garden's own).
void AddGarden(TEngine& e) {
  const float n = std::sqrt(100.0f * 100 + 10 * 10 + 100 * 100);
  const D3DXVECTOR3 sway(-100 / n * 0.05f, 10 / n * 0.05f, -100 / n * 0.05f);
  e.CreateImageArray(D3DXVECTOR3(50, -4, -30), D3DXVECTOR3(60, -4, 30), sway, 3, 30, 0, 3.0f, 0,
                     "plant0.tga", 0.4f, int32_t(0xFFFFFFFF));
  e.CreateImageArray(D3DXVECTOR3(-45, -4, -15), D3DXVECTOR3(-35, -4, 15), sway, 3, 30, 0, 3.0f, 0,
                     "plant1.jpg", 0.4f, int32_t(0xFFFFFFFF));
  const struct {
    float x, z, size;
  } trees[] = {{52.5f, 28, 12}, {50, 12.5f, 14}, {60, -12, 10}};
  for (const auto& t : trees) {
    TAnimInfo info;
    MakeAnimInfo(info, 1, 1, 1, 1, 1, "tree1.jpg", 0, 0);
    const D3DXVECTOR3 at(t.x, e.GetGroundHeight(0x200000, 0, t.x, t.z, 0), t.z);
    e.CreateImage(at, D3DXVECTOR3(0, 0, 0), info, t.size, t.size, 0, 1, 0, 0, false, 0, 5, 1, 1,
                  int32_t(0xFFFFFFFF));
  }
}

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

}  // namespace

void FieldsBuildFigure() {
  UseBackend(BackendKind::Null);
  NullLog().enabled = false;
  TheEngine = new TEngine;
  TEngine& e = *TheEngine;
  e.Init(nullptr);
  // The landscape under the field, so that every place asks a terrain for its height.
  if (!e.Initialized ||
      e.CreateTerrain("hm1.jpg", "", D3DXVECTOR3(0, 0, 0), 0.01f, 0.5f, 0.5f, 1, 1, 1, 1, false,
                      true, 5) < 0) {
    std::fprintf(stderr, "effects-bench: no null device or no hm1.jpg\n");
  } else {
    const int32_t i = e.CreateImageArray(D3DXVECTOR3(-12, 0, -12), D3DXVECTOR3(12, 0, 12),
                                         D3DXVECTOR3(0, 0, 0), 30, 30, 1, 0, 0, "", 0,
                                         int32_t(0xFFFFFFFF));
    if (i < 0) {
      std::fprintf(stderr, "effects-bench: no pgrass1.jpg\n");
    } else {
      auto& field = static_cast<TImageArray&>(*e.Images[std::size_t(i)]);
      std::vector<double> times;
      for (int round = 0; round < 200; ++round) {
        const double start = Now();
        field.BuildItems();
        times.push_back(Now() - start);
      }
      std::printf("effects-bench fields-build %.4f ms\n", Median(times));
    }
  }
  e.Cleanup();
  delete TheEngine;
  TheEngine = nullptr;
  UseBackend(BackendKind::Default);
}

int FieldsDrawFigure() {
  UseBackend(BackendKind::OpenGL);
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = OpenBenchWindow(form);
  TheEngine = new TEngine;
  TEngine& e = *TheEngine;
  e.Init(panel);
  if (!e.Initialized) {
    std::fprintf(stderr, "effects-bench: 3D mode not available (is there a display?)\n");
    return 1;
  }
  e.BackgroundColor = 0xFF203048;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  // Both fields and the trees in a wide view from the garden's south side.
  e.SetProjection(1, 500, 0.8f);
  e.Eye = D3DXVECTOR3(0, 15, -110);
  e.CameraRotation = D3DXVECTOR3(0, 0, 0);
  AddGarden(e);
  std::vector<TD3DImage*> held;
  std::vector<double> emptyTimes, withTimes;
  for (int round = 0; round < 12; ++round) {
    std::swap(e.Images, held);
    Frames(e, 25, emptyTimes);
    std::swap(e.Images, held);
    Frames(e, 25, withTimes);
  }
  const double empty = Median(emptyTimes), with = Median(withTimes);
  std::printf("effects-bench frame-garden-fields %.3f ms\n", with);
  std::printf("effects-bench fields-draw %.3f ms\n", with - empty);
  e.Cleanup();  // the window stays: Qt cannot take an OpenGL window down before the exit
  return 0;
}

}  // namespace korvane::bench
