// load-bench: how long the loaders take, on the null device (no drawing, memory only).
//   texture: a 1,024 x 1,024 JPEG decoded into a texture with its full mip chain (goal 30 ms)
//   mesh:    OptimizeMesh with options 5 and ratio 0.5 on a 1,600-triangle turned piece (goal 10 ms)
//   .x:      a 20,000-triangle text .x parsed and built into a mesh (goal 40 ms)
//   textures by name: LoadTexture of 20 distinct 512 x 512 JPEGs from a Textures/ folder, the
//            engine's whole lookup included (goal 150 ms for all)
//   effects: the three lighting effect files read, parsed and checked (the null device compiles
//            no GLSL; frame-bench prints the compile on the GL device, goal 100 ms for all three)
//   text picture: MakeTxtBmp of a two-line 36-point text with a shadow, as a screen text
//            makes it during play (goal 5 ms)
//   terrains: the board (h2.jpg, 8 x 8 cells) and the landscape (hm1.jpg) through CreateTerrain;
//            one PickAtMouse over the board with 32 pieces standing
//   models:  the six pieces of set 0, brett1.x and dome.x through LoadXFile as the game loads
//            them (mesh options 3, shadow ratio 0.5, pieces at scale 0.002) (goal 150 ms in all,
//            25 ms for any one), as a first load and again (a scene built again); 32 piece
//            objects created from the loaded models (goal 20 ms)
//   army:    one animated piece set as a colour's switch loads it: set 10's six MD2 models
//            through CreateMD2File and their twelve skins through LoadTexture (goal 150 ms)
//   huge JPEG: D3DXGetImageInfoFromFile of a 16,384 x 16,384 JPEG (goal 10 ms and 10 MB, the
//            header read alone), and the same file into a texture on the null device, whose
//            limit of 4,096 makes libjpeg decode it at 1/4
// Each figure is the median of several runs. Nothing here fails on time or memory; memory is
// the rise of the peak resident size over the calls.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include "tools/cli/command_line.h"
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/mesh_tools.h"
#include "engine/object_lists.h"
#include "platform/settings/paths.h"
#include "scene/md2_model.h"
#include "bench/shadow/md2_wave.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/d3dx9/xmesh_build.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/vcl/graphics.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

// Median milliseconds of `runs` calls of `work`; `prepare` runs untimed before each.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A photograph-like picture: smooth gradients with some texture, so the JPEG is of usual size.
// `seed` makes pictures of the same size differ.
std::vector<std::uint8_t> MakeJpeg(int side, int seed = 0) {
  QImage img(side, side, QImage::Format_RGB888);
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < side; ++x) {
      row[3 * x] = uchar(128 + 100 * std::sin(x * (0.013 + 0.001 * seed)) * std::cos(y * 0.021));
      row[3 * x + 1] = uchar((x * 7 + y * 3 + seed * 11) & 0xFF);
      row[3 * x + 2] = uchar(((x ^ y) * 13) & 0xFF);
    }
  }
  return vcl::EncodeJPEG(img, 85);
}

// A side x side colour JPEG written to `path` row by row, with no picture in memory: gradients
// with fine texture, about 3 MB at 16,384.
bool WriteLargeJpeg(const std::string& path, int side) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(side);
  cinfo.image_height = JDIMENSION(side);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(std::size_t(side) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < side; ++x) {
      row[std::size_t(3 * x)] = JSAMPLE((x >> 6) + (y >> 7));
      row[std::size_t(3 * x + 1)] = JSAMPLE((y >> 6) ^ (x >> 8));
      row[std::size_t(3 * x + 2)] = JSAMPLE(((x * 3 + y) & 7) * 4 + 100);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

// A figure of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:").
long StatusKB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Starts a memory measurement: free heap back to the system, the peak set to the present size;
// returns that size.
long StartPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKB("VmRSS:");
}

// A turned chess piece: a profile around the y axis, 40 segments × 20 bands = 1,600 triangles,
// stored as loaded models often are, with every face's corners separate until welded.
ID3DXMesh* TurnedPiece(IDirect3DDevice9* device) {
  const int segments = 40, bands = 21;
  auto radius = [](float h) { return 0.3f + 0.15f * std::sin(h * 9.0f) + (h < 0.15f ? 0.2f : 0.0f); };
  auto at = [&](int b, int s) {
    if (b == 0) return D3DXVECTOR3(0, 1, 0);
    if (b == bands) return D3DXVECTOR3(0, 0, 0);
    const float h = 1.0f - float(b) / float(bands), a = 6.2831853f * float(s % segments) / float(segments);
    return D3DXVECTOR3(radius(h) * std::cos(a), h, radius(h) * std::sin(a));
  };
  std::vector<D3DXVECTOR3> corners;
  for (int s = 0; s < segments; ++s) {
    corners.insert(corners.end(), {at(0, s), at(1, s + 1), at(1, s)});
    corners.insert(corners.end(), {at(bands, s), at(bands - 1, s), at(bands - 1, s + 1)});
    for (int b = 1; b < bands - 1; ++b) {
      corners.insert(corners.end(), {at(b, s), at(b, s + 1), at(b + 1, s)});
      corners.insert(corners.end(), {at(b, s + 1), at(b + 1, s + 1), at(b + 1, s)});
    }
  }
  ID3DXMesh* mesh = nullptr;
  if (FAILED(D3DXCreateMeshFVF(DWORD(corners.size() / 3), DWORD(corners.size()), D3DXMESH_MANAGED,
                               D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh)))
    return nullptr;
  float* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const D3DXVECTOR3& p = corners[i];
    const float len = std::sqrt(p.x * p.x + p.z * p.z);
    const float n[6] = {p.x, p.y, p.z, len > 0 ? p.x / len : 0, 0, len > 0 ? p.z / len : 0};
    std::memcpy(v + 6 * i, n, sizeof n);
  }
  mesh->UnlockVertexBuffer();
  WORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  for (std::size_t i = 0; i < corners.size(); ++i) idx[i] = WORD(i);
  mesh->UnlockIndexBuffer();
  return mesh;
}

// A 100 x 100 grid of quads (20,000 triangles, 10,201 vertices) with normals, texture coordinates
// and a material, written as a text .x file the way a model file is.
std::string GridModelText() {
  const int n = 100;
  d3dx9::xfile::BuiltMesh m;
  m.fvf = d3dx9::xfile::kFvfXYZ | d3dx9::xfile::kFvfNormal | d3dx9::xfile::kFvfTex1;
  m.vertexCount = (n + 1) * (n + 1);
  std::vector<float> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      const float h = 0.1f * std::sin(x * 0.3f) * std::cos(y * 0.2f);
      v.insert(v.end(), {x * 0.01f, h, y * 0.01f, 0.0f, 1.0f, 0.0f, x / float(n), y / float(n)});
    }
  m.vertices.resize(v.size() * sizeof(float));
  std::memcpy(m.vertices.data(), v.data(), m.vertices.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
      m.attributes.insert(m.attributes.end(), {0, 0});
    }
  m.materials.resize(1);
  m.materials[0].texture = "board.jpg";
  return d3dx9::xfile::WriteMeshText(m);
}

const char kUsage[] =
    "usage: load-bench\n"
    "Times the loaders on a device that draws nothing (pictures into textures, meshes, .x files,\n"
    "textures by name, effect files, text pictures, terrains, models); needs no display. Prints\n"
    "figures; asserts nothing.\n"
    "Exit status: 0 done, 1 no device, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("load-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  engine::TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  // As the program does first thing: keep large blocks in the heap instead of mapping them anew.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // The huge picture first, while the heap is small: its header is all the info call may read.
  const std::string hugeJpeg =
      (std::filesystem::temp_directory_path() / ("load-bench-huge-" + std::to_string(::getpid()) + ".jpg")).string();
  if (!WriteLargeJpeg(hugeJpeg, 16384)) {
    std::fprintf(stderr, "load-bench: cannot write %s\n", hugeJpeg.c_str());
    return 1;
  }
  {
    D3DXIMAGE_INFO info{};
    HRESULT hr = E_FAIL;
    const long before = StartPeak();
    const double infoMs = MedianMs(9, [] {}, [&] { hr = D3DXGetImageInfoFromFile(hugeJpeg.c_str(), &info); });
    const long risen = StatusKB("VmHWM:") - before;
    std::printf("image info: %s %ux%u JPEG (%ju KB): %.2f ms, peak memory +%.1f MB (goal 10 ms, 10 MB)\n",
                SUCCEEDED(hr) ? "a" : "NOT READ:", info.Width, info.Height,
                std::uintmax_t(std::filesystem::file_size(hugeJpeg) / 1024), infoMs, double(risen) / 1024);
  }

  // Text pictures need fonts: a GUI application without a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  UseBackend(BackendKind::Null);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = params.BackBufferHeight = 64;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device))) {
    std::fprintf(stderr, "load-bench: no null device\n");
    return 1;
  }

  {
    // The null device takes 4,096 at most: the picture is decoded at 1/4 into a 4,096 texture.
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    const long before = StartPeak();
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = D3DXCreateTextureFromFileEx(device, hugeJpeg.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   &info, nullptr, &texture);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long risen = StatusKB("VmHWM:") - before;
    D3DSURFACE_DESC desc{};
    if (texture) texture->GetLevelDesc(0, &desc);
    std::printf("huge texture: %ux%u JPEG on a device of 4096 at most: %s %ux%u, one level, %.0f ms, peak memory +%.0f MB\n",
                info.Width, info.Height, SUCCEEDED(hr) ? "texture" : "NOT LOADED:", desc.Width, desc.Height, ms,
                double(risen) / 1024);
    if (texture) texture->Release();
  }
  std::filesystem::remove(hugeJpeg);

  const std::vector<std::uint8_t> jpeg = MakeJpeg(1024);
  IDirect3DTexture9* texture = nullptr;
  const double textureMs = MedianMs(
      9, [&] {},
      [&] {
        D3DXCreateTextureFromFileInMemoryEx(device, jpeg.data(), UINT(jpeg.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (texture) texture->Release();
      });
  std::printf("texture: 1024x1024 JPEG (%zu KB) with full mip chain: %.1f ms (goal 30 ms)\n", jpeg.size() / 1024,
              textureMs);

  ID3DXMesh* mesh = nullptr;
  DWORD faces = 0, before = 0, after = 0;
  const double meshMs = MedianMs(
      15,
      [&] {
        if (mesh) mesh->Release();
        engine::ForgetOptimizedMeshes();  // the pass itself, not its kept outcome
        mesh = TurnedPiece(device);
        faces = mesh ? mesh->GetNumFaces() : 0;
        before = mesh ? mesh->GetNumVertices() : 0;
      },
      [&] { engine::OptimizeMesh(mesh, 5, 0.5f); });
  after = mesh ? mesh->GetNumVertices() : 0;
  if (mesh) mesh->Release();
  std::printf("mesh: OptimizeMesh(options 5, ratio 0.5) on %lu triangles, %lu -> %lu vertices: %.2f ms (goal 10 ms)\n",
              static_cast<unsigned long>(faces), static_cast<unsigned long>(before),
              static_cast<unsigned long>(after), meshMs);

  const std::string model = GridModelText();
  DWORD modelFaces = 0;
  const double modelMs = MedianMs(
      9, [&] { ForgetLoadedMeshes(); },  // the parse itself, not the mesh kept by the bytes
      [&] {
        ID3DXMesh* loaded = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        if (SUCCEEDED(D3DXLoadMeshFromXInMemory(model.data(), DWORD(model.size()), D3DXMESH_SYSTEMMEM, device,
                                                &adjacency, &materials, nullptr, &count, &loaded))) {
          modelFaces = loaded->GetNumFaces();
          loaded->Release();
          adjacency->Release();
          materials->Release();
        }
      });
  std::printf(".x: %lu-triangle text model (%zu KB) parsed and built into a mesh: %.1f ms (goal 40 ms)\n",
              static_cast<unsigned long>(modelFaces), model.size() / 1024, modelMs);

  // Textures by name through an engine on the same device, from a program folder of its own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("load-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Textures");
  for (int i = 0; i < 20; ++i) {
    const std::vector<std::uint8_t> bytes = MakeJpeg(512, i);
    std::ofstream(dir / "Textures" / ("tex" + std::to_string(i) + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  settings::SetProgramDir(dir.string());
  {
    engine::TEngine engine;
    engine.Device = device;
    device->GetDeviceCaps(&engine.DeviceCaps);
    int loaded = 0;
    const double namedMs = MedianMs(
        5,
        [&] {
          for (std::size_t i = 0; i < engine.Textures.size(); ++i) engine.ReleaseResource(engine::KindTexture, int32_t(i));
          loaded = 0;
        },
        [&] {
          for (int i = 0; i < 20; ++i)
            if (engine.LoadTexture("tex" + std::to_string(i) + ".jpg", false, 0) >= 0) ++loaded;
        });
    for (std::size_t i = 0; i < engine.Textures.size(); ++i) engine.ReleaseResource(engine::KindTexture, int32_t(i));

    engine::TTextInfo info;
    info.Text = "White is in check\r\nfrom the queen";
    info.FontName = "Times New Roman";
    info.Size = 36;
    info.FontColour = 0x00FFFF;
    info.ShadowOffset = 2;
    int width = 0, height = 0;
    const double textMs = MedianMs(
        9, [&] {},
        [&] {
          vcl::TBitmap bitmap;
          bitmap.SetPixelFormat(vcl::pf16bit);
          engine.MakeTxtBmp(info, bitmap);
          width = bitmap.Width();
          height = bitmap.Height();
        });
    std::printf("text picture: MakeTxtBmp of a two-line 36-point shadowed text (%dx%d): %.2f ms (goal 5 ms)\n",
                width, height, textMs);
    engine.Device = nullptr;
    std::printf("textures by name: LoadTexture of %d distinct 512x512 JPEGs: %.1f ms in all (goal 150 ms)\n",
                loaded, namedMs);
  }
  std::filesystem::remove_all(dir);

  // The program's effect files, as the build copies them beside it.
  const std::string shaders = settings::FindFileNoCase(
      std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path().string(), "Shader");
  int effects = 0;
  const double effectsMs = MedianMs(
      9, [&] { effects = 0; },
      [&] {
        for (const char* file : {"lights.fx", "bmap.fx", "pmap.fx"}) {
          ID3DXEffect* effect = nullptr;
          if (SUCCEEDED(D3DXCreateEffectFromFileA(device, (shaders + "/" + file).c_str(), nullptr, nullptr, 0,
                                                  nullptr, &effect, nullptr))) {
            ++effects;
            effect->Release();
          }
        }
      });
  std::printf("effects: %d of 3 lighting effect files read and checked: %.2f ms in all (GLSL compile: frame-bench)\n",
              effects, effectsMs);

  // A 140-frame, 800-triangle MD2 model read from Data/ through LoadFromFile.
  {
    std::filesystem::create_directories(dir / "Data");
    const std::vector<std::uint8_t> bytes = korvane::bench::WaveMD2(140);
    std::ofstream(dir / "Data" / "wave.md2", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    engine::TEngine engine;
    engine::TheEngine = &engine;
    engine.Device = device;
    const auto start = std::chrono::steady_clock::now();
    engine::TQuakeModel model;
    const bool ok = model.LoadFromFile("wave.md2");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("md2: %s 140-frame, %d-triangle model (%zu KB) loaded: %.2f ms (goal 10 ms)\n",
                ok ? "a" : "NOT LOADED:", model.TriangleCount(), bytes.size() / 1024, ms);
    model.Destroy();
    engine::TheEngine = nullptr;
    engine.Device = nullptr;
    std::filesystem::remove_all(dir);
  }

  // The generated models beside the program.
  settings::SetProgramDir(
      std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path().string());
  {
    engine::TEngine engine;
    engine.Device = device;
    device->GetDeviceCaps(&engine.DeviceCaps);
    engine::TheEngine = &engine;
    struct Model {
      const char* name;
      float scale;
      double ms = 0;
    };
    Model models[] = {{"bauer0.x", 0.002f},  {"turm0.x", 0.002f},    {"springer0.x", 0.002f},
                      {"laeufer0.x", 0.002f}, {"dame0.x", 0.002f},    {"koenig0.x", 0.002f},
                      {"brett1.x", 1.0f},     {"dome.x", 1.0f}};
    auto freeModels = [&] {
      for (std::size_t i = 0; i < engine.XFiles.size(); ++i) engine.ReleaseResource(engine::KindXFile, int32_t(i));
    };
    int loaded = 0;
    double allMs = 0, againMs = 0;
    for (Model& m : models) {
      const D3DVECTOR scale{m.scale, m.scale, m.scale};
      // A first load: the meshes kept by their files' bytes and the optimizer's outcomes forgotten.
      m.ms = MedianMs(5, [&] { freeModels(); engine::ForgetOptimizedMeshes(); ForgetLoadedMeshes(); },
                      [&] { engine.LoadXFile(m.name, scale, 0, 3, 0.5f); });
      allMs += m.ms;
      againMs += MedianMs(5, freeModels, [&] { engine.LoadXFile(m.name, scale, 0, 3, 0.5f); });
    }
    for (const Model& m : models)
      if (engine.LoadXFile(m.name, D3DVECTOR{m.scale, m.scale, m.scale}, 0, 3, 0.5f) >= 0) ++loaded;
    std::printf("models: %d of 8 loaded through LoadXFile: %.1f ms in all (goal 150 ms):", loaded, allMs);
    for (const Model& m : models) std::printf(" %s %.1f", m.name, m.ms);
    std::printf(" (goal 25 ms each); loaded again in the same process (built meshes and optimizer outcomes kept): %.1f ms\n",
                againMs);

    auto deleteObjects = [&] {
      for (std::size_t i = 0; i < engine.Objects.size(); ++i) engine.DeleteObject(engine::KindObject, int32_t(i));
      for (const Model& m : models) engine.LoadXFile(m.name, D3DVECTOR{m.scale, m.scale, m.scale}, 0, 3, 0.5f);
    };
    int created = 0;
    const double objectsMs = MedianMs(5, [&] { deleteObjects(); created = 0; }, [&] {
      for (int i = 0; i < 32; ++i) {
        const Model& m = models[i % 6];
        const D3DVECTOR at{float(i % 8) * 0.3f, 0, float(i / 8) * 0.3f};
        if (engine.CreateObject(m.name, at, D3DVECTOR{0, 0, 0}, D3DVECTOR{m.scale, m.scale, m.scale}, 1,
                                0, 3, 0.5f) >= 0)
          ++created;
      }
    });
    std::printf("objects: %d piece objects created from loaded models: %.2f ms (goal 20 ms)\n", created,
                objectsMs);

    // One animated army as the piece-set switch loads it: the six models of set 10 (the most
    // frames) and both skins of each.
    const char* army[6][2] = {{"hellhound.md2", "hhound"}, {"corpse.md2", "corpse"}, {"mummy.md2", "mummy"},
                              {"mutant.md2", "mutant"}, {"spectre.md2", "spectre"}, {"drfreak.md2", "drfreak"}};
    int armyModels = 0, armySkins = 0;
    const double armyMs = MedianMs(
        5,
        [&] {
          for (std::size_t i = 0; i < engine.MD2Models.size(); ++i) engine.ReleaseResource(engine::KindMD2Model, int32_t(i));
          for (std::size_t i = 0; i < engine.Textures.size(); ++i) engine.ReleaseResource(engine::KindTexture, int32_t(i));
          armyModels = armySkins = 0;
        },
        [&] {
          for (const auto& figure : army) {
            const int32_t m = engine.CreateMD2File(figure[0]);
            armyModels += m >= 0 && !engine.MD2Models[std::size_t(m)]->Empty();
            for (const char* colour : {"w.jpg", "b.jpg"})
              armySkins += engine.LoadTexture(std::string("md2") + figure[1] + colour, false, 0) >= 0;
          }
        });
    std::printf("army: %d of 6 MD2 models and %d of 12 skins of set 10 loaded: %.1f ms (goal 150 ms)\n", armyModels,
                armySkins, armyMs);

    // The board terrain (cells of 0.3 under the pieces) and the landscape, as the game makes them.
    auto deleteTerrains = [&] {
      for (std::size_t i = 0; i < engine.Terrains.size(); ++i) engine.DeleteObject(engine::KindTerrain, int32_t(i));
    };
    const float cell = 2.4f / 11;  // h2.jpg is 11 pixels wide
    int32_t board = -1;
    const double boardMs = MedianMs(5, deleteTerrains, [&] {
      board = engine.CreateTerrain("h2.jpg", "", D3DVECTOR{-0.15f, 0, -0.15f}, 0, cell, cell, 8, 8, 1, 1, true,
                                   false, 3);
    });
    deleteTerrains();
    int32_t land = -1;
    const double landMs = MedianMs(5, deleteTerrains, [&] {
      land = engine.CreateTerrain("hm1.jpg", "", D3DVECTOR{0, -50, 0}, 0.1f, 2.5f, 2.5f, 1, 1, 20, 20, false,
                                  true, 5);
    });
    deleteTerrains();
    std::printf("terrains: board h2.jpg 8 x 8 %s %.2f ms (goal 5 ms), landscape hm1.jpg %s %.2f ms (goal 20 ms)\n",
                board >= 0 ? "made" : "NOT made", boardMs, land >= 0 ? "made" : "NOT made", landMs);

    // One mouse pick over the board with the 32 pieces standing, from above its middle.
    board = engine.CreateTerrain("h2.jpg", "", D3DVECTOR{-0.15f, 0, -0.15f}, 0, cell, cell, 8, 8, 1, 1, true,
                                 false, 3);
    engine.Direct3D = d3d;
    engine.NearPlane = 0.1f;
    engine.FarPlane = 100;
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(1.05f, 4, -1.5f), at(1.05f, 0, 1.05f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3, 0.1f, 100);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DVIEWPORT9 viewport{};
    engine.GetViewport(viewport);
    engine::MouseState.X = int32_t(viewport.Width / 2);
    engine::MouseState.Y = int32_t(viewport.Height / 2);
    static std::size_t pickHits = 0;
    engine.OnPickList = [](engine::TArrCollisionInfo& list) { pickHits = list.size(); };
    bool picked = false;
    const double pickMs = MedianMs(9, [] {}, [&] { picked = engine.PickAtMouse(); });
    std::printf("pick: PickAtMouse over the board with %d pieces: %s, %zu hits, %.3f ms (goal 1 ms)\n", created,
                picked ? "hit" : "nothing", pickHits, pickMs);
    engine.Direct3D = nullptr;
    deleteTerrains();
    for (std::size_t i = 0; i < engine.Objects.size(); ++i) engine.DeleteObject(engine::KindObject, int32_t(i));
    freeModels();
    engine::TheEngine = nullptr;
    engine.Device = nullptr;
  }

  device->Release();
  d3d->Release();
  return 0;
}
