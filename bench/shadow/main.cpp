// Shadow-volume build times on the null device: one closed model of 1,600 triangles, and a
// shadow pass that rebuilds 32 of them, with the hashed and with the linear silhouette search;
// then a frame of 32 animated MD2 instances.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "platform/d3d9/null_backend.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/shadow.h"
#include "bench/shadow/md2_wave.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::engine;

namespace {

// A closed sphere: a fan of triangles at each pole and two triangles per quad between; with 21
// rings and 40 segments, 2 × 40 + 2 × 40 × 19 = 1,600 triangles.
struct Model {
  std::vector<D3DVECTOR> vertices;
  std::vector<uint16_t> indices;
};

Model Sphere(int rings, int segments) {
  Model m;
  m.vertices.push_back({0, 1, 0});
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const float t = float(M_PI) * r / rings, p = 2 * float(M_PI) * s / segments;
      m.vertices.push_back({std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p)});
    }
  m.vertices.push_back({0, -1, 0});
  const uint16_t bottom = uint16_t(m.vertices.size() - 1);
  auto at = [&](int r, int s) { return uint16_t(1 + (r - 1) * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s) {
    m.indices.insert(m.indices.end(), {0, at(1, s + 1), at(1, s)});
    m.indices.insert(m.indices.end(), {bottom, at(rings - 1, s), at(rings - 1, s + 1)});
  }
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      m.indices.insert(m.indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
      m.indices.insert(m.indices.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    }
  return m;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Average time of one build of `models` volumes, each forced to rebuild.
double TimeBuilds(const Model& m, int models, bool linear, int rounds) {
  std::vector<TD3DShadowVolume> volumes(static_cast<std::size_t>(models));
  for (auto& v : volumes) v.UseLinearEdgeSearch = linear;
  const int faces = int(m.indices.size() / 3);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < models; ++i)
      volumes[std::size_t(i)].Build(m.vertices.data(), m.indices.data(), faces, sizeof(D3DVECTOR),
                                    D3DVECTOR{3.0f + 0.01f * float(round), 5, 2}, true, 0);
  return Milliseconds(std::chrono::steady_clock::now() - start) / rounds;
}

const char kUsage[] =
    "usage: shadow-bench\n"
    "Times shadow-volume builds on a device that draws nothing: one closed model of 1,600\n"
    "triangles and a pass over 32 of them, with the hashed and the linear silhouette search; then\n"
    "a frame of 32 animated MD2 figures with their shadow volumes. Prints figures; asserts nothing.\n"
    "Exit status: 0 done, 1 no device, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("shadow-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  d3d9::UseBackend(d3d9::BackendKind::Null);
  d3d9::IDirect3D9* d3d = d3d9::Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 64;
  params.BackBufferHeight = 48;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  TEngine engine;
  TheEngine = &engine;
  if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &engine.Device) != D3D_OK) {
    std::fprintf(stderr, "no null device\n");
    return 1;
  }
  d3d9::NullLog().enabled = false;

  const Model model = Sphere(21, 40);
  std::printf("model: %zu triangles, %zu vertices\n", model.indices.size() / 3, model.vertices.size());
  for (bool linear : {false, true}) {
    const char* name = linear ? "linear search" : "hashed search";
    std::printf("%s: one volume %.3f ms (goal 0.3), shadow pass of 32 %.2f ms (goal 10)\n", name,
                TimeBuilds(model, 1, linear, 200), TimeBuilds(model, 32, linear, 20));
  }
  // 32 animated MD2 instances of an 800-triangle model, each at its own time: the blend and
  // upload, the instance's mesh copy and its shadow volume under one light, per frame; with the
  // shadow mesh welded (the default) and without.
  for (bool weld : {true, false}) {
    const std::vector<uint8_t> bytes = bench::WaveMD2(40);
    auto* model = new TQuakeModel;
    std::string error;
    model->ParseMD2(bytes.data(), bytes.size(), error);
    model->Interpolate = true;
    model->WeldShadow = weld;
    engine.MD2Models.push_back(model);
    TLightSource light{};
    light.Position = {0, 500, 0};
    light.Radius = 10000;
    light.Type = 1;
    light.On = 1;
    engine.LightSources.push_back(light);
    std::vector<TD3DMD2*> instances;
    for (int i = 0; i < 32; ++i) {
      instances.push_back(new TD3DMD2(-1, 0, 0.01f, 0, i));
      instances.back()->SetAnimation(7, -1, 0, 39, 5.0f);
      instances.back()->Frame = 0.37f * float(i);
    }
    engine.Device->BeginScene();
    engine.AvgFrameTime = 0.016;
    constexpr int rounds = 30;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
      for (TD3DMD2* o : instances) {
        o->Render();
        o->UpdateShadowVolumes();
      }
    const double ms = Milliseconds(std::chrono::steady_clock::now() - start) / rounds;
    engine.Device->EndScene();
    std::printf("md2: 32 animated instances of %d triangles, shadow mesh %s (blend, upload, instance "
                "copy, shadow volume): %.2f ms per frame (goal 8)\n",
                model->TriangleCount(), weld ? "welded" : "not welded", ms);
    for (TD3DMD2* o : instances) delete o;
    delete model;
    engine.MD2Models.clear();
    engine.LightSources.clear();
  }
  engine.Device->Release();
  engine.Device = nullptr;
  TheEngine = nullptr;
  d3d->Release();
  return 0;
}
