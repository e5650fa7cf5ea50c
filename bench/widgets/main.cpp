// widget-bench: speed of the widget library's hot routines, one core.
// Section 1: the block coder on a 16 MB mix of pictures, text and random bytes, through the
// chunked form (compress, then decode).
// Section 2: reading a stored form that holds a bitmap list of ten 800 x 600 24-bit pictures
// stored compressed, as the program's data module is read at start.
// Section 3: the bitmap effects on an 800 x 600 24-bit picture, one pass each, and a background
// effect object (grayscale and an alpha brush fill) applied to a picture just drawn on its canvas.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/filer.h"
#include "widgets/bitmap_effects.h"
#include "widgets/effect_object.h"
#include "widgets/lists.h"
#include "widgets/sknstreams.h"
#include "tools/cli/command_line.h"

using namespace korvane;

void PanelsBench();  // panels_bench.cpp
void SliderBench();  // slider_bench.cpp

namespace {

using Clock = std::chrono::steady_clock;

// 24-bit picture rows: gradients, flat areas and a little noise, as skins and glyphs look.
void AppendPicture(std::vector<vcl::Byte>& out, std::size_t bytes, std::mt19937& rng) {
  const int width = 256;
  int shape = int(rng() % 3);
  for (int y = 0; out.size() < bytes; ++y)
    for (int x = 0; x < width && out.size() < bytes; ++x) {
      int r, g, b;
      if (shape == 0) { r = x; g = y & 255; b = 128; }
      else if (shape == 1) { bool in = ((x / 32) + (y / 32)) & 1; r = g = b = in ? 240 : 160; }
      else { r = (x * y) & 255; g = 64; b = int(rng() % 4) + 200; }
      out.push_back(vcl::Byte(b));
      out.push_back(vcl::Byte(g));
      out.push_back(vcl::Byte(r));
    }
  out.resize(bytes);
}

void AppendText(std::vector<vcl::Byte>& out, std::size_t bytes, std::mt19937& rng) {
  static const char* words[] = {"the", "knight", "moves", "to", "square", "and", "takes", "a",
                                "pawn", "while", "black", "castles", "queen", "side", "check",
                                "mate", "in", "three", "opening", "book", "window", "button"};
  std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    out.insert(out.end(), w, w + std::strlen(w));
    out.push_back(rng() % 12 == 0 ? '\n' : ' ');
  }
  out.resize(end);
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Time this thread spent on a core: on a busy machine it stays close to the quiet figure.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The data module the bitmap list sits on.
class TBenchModule : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

// Returns false when the form does not read back as written.
bool BitmapListForm() {
  vcl::RegisterComponentClass<TBenchModule>("TBenchModule", "TComponent");
  std::mt19937 rng(99);
  vcl::TMemoryStream form;
  {
    TBenchModule module(nullptr);
    auto* list = new widgets::TSknBitmapList(&module);
    list->SetName("BmpList");
    for (int i = 0; i < 10; ++i) {
      vcl::TBitmap picture(800, 600, vcl::pf24bit);
      std::vector<vcl::Byte> rows;
      AppendPicture(rows, std::size_t(800 * 3 * 600), rng);
      for (int y = 0; y < 600; ++y)
        std::memcpy(picture.ScanLine(y), rows.data() + std::size_t(y) * 2400, 2400);
      auto* item = list->Items(list->AddItem(nullptr));
      item->SetCompressed(true);
      item->SetBitmap(&picture);
    }
    vcl::TWriter(form).WriteRootComponent(&module);
  }
  double best = 1e9, cpuBest = 1e9;
  for (int round = 0; round < 5; ++round) {
    TBenchModule module(nullptr);
    form.SetPosition(0);
    auto t0 = Clock::now();
    double c0 = CpuSeconds();
    vcl::TReader(form).ReadRootComponent(&module);
    best = std::min(best, Seconds(t0, Clock::now()));
    cpuBest = std::min(cpuBest, CpuSeconds() - c0);
    auto* list = dynamic_cast<widgets::TSknBitmapList*>(module.FindComponent("BmpList"));
    if (!list || list->Count() != 10 || list->GetDimension(9, 0) != 800) return false;
  }
  std::printf("stored form with a bitmap list of ten 800 x 600 24-bit pictures, compressed "
              "(%.1f MB, best of 5)\n", double(form.Size()) / (1 << 20));
  std::printf("  reading          %.0f ms on the core, %.0f ms wall (goal <= 200)\n",
              cpuBest * 1000, best * 1000);
  return true;
}

// Milliseconds on the core for the best of Rounds runs of Run; Prepare runs untimed before each.
template <class Prepare, class Run>
double BestMs(int Rounds, Prepare prepare, Run run) {
  double best = 1e9;
  for (int i = 0; i < Rounds; ++i) {
    prepare();
    double c0 = CpuSeconds();
    run();
    best = std::min(best, CpuSeconds() - c0);
  }
  return best * 1000;
}

void EffectsBench() {
  const int w = 800, h = 600;
  std::mt19937 rng(7);
  std::vector<vcl::Byte> rows;
  AppendPicture(rows, std::size_t(w * 3 * h), rng);
  vcl::TBitmap source(w, h, vcl::pf24bit), other(w, h, vcl::pf24bit), work(w, h, vcl::pf24bit);
  for (int y = 0; y < h; ++y) {
    std::memcpy(source.ScanLine(y), rows.data() + std::size_t(y) * w * 3, std::size_t(w) * 3);
    std::memcpy(other.ScanLine(y), rows.data() + std::size_t(h - 1 - y) * w * 3, std::size_t(w) * 3);
  }
  const vcl::TRect whole(0, 0, w, h);
  const vcl::TPoint origin{0, 0};
  auto fresh = [&] { work.Assign(&source); work.ScanLine(0); };
  struct Effect { const char* name; std::function<void()> run; } effects[] = {
      {"flip vertical", [&] { widgets::SknEffectFlipVertical(&work, whole, &work, origin); }},
      {"flip horizontal", [&] { widgets::SknEffectFlipHorizontal(&work, whole, &work, origin); }},
      {"grayscale", [&] { widgets::SknEffectGrayScale(&work, whole, &work, origin); }},
      {"invert", [&] { widgets::SknEffectInvert(&work, whole, &work, origin); }},
      {"brightness +40", [&] { widgets::SknEffectBrightness(&work, whole, &work, 40, origin); }},
      {"blend 0.6", [&] {
         widgets::SknEffectAlphaBlend(&work, &other, whole, origin, 0.6f, &work, origin);
       }}};
  std::printf("bitmap effects on an 800 x 600 24-bit picture, in place (best of 10, one core)\n");
  for (const Effect& e : effects)
    std::printf("  %-16s %.2f ms a pass (goal <= 4)\n", e.name, BestMs(10, fresh, e.run));

  widgets::TSknBitmapEffectObject fx;
  fx.SetGrayScale(true);
  fx.AlphaBlend()->FillObject()->SetStyle(widgets::sfBrush);
  fx.AlphaBlend()->FillObject()->Brush()->SetColor(vcl::clNavy);
  // The background is painted on the canvas first, as a panel does, so ApplyTo pays for bringing
  // the rows up to date with the canvas.
  const double ms = BestMs(10, [&] { work.Canvas()->Draw(0, 0, &source); },
                           [&] { fx.ApplyTo(&work); });
  std::printf("  effect object, grayscale and alpha brush fill: %.2f ms (goal <= 15)\n", ms);
}

const char kUsage[] =
    "usage: widget-bench\n"
    "Times the widget library's hot routines on one core: the block coder on 16 MB, reading a\n"
    "stored bitmap list, the bitmap effects, the panels and the slider. Prints figures; asserts\n"
    "nothing.\n"
    "Exit status: 0 done, 1 a round trip failed, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("widget-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  const std::size_t total = 16u << 20, piece = 256u << 10;
  std::mt19937 rng(1234);
  std::vector<vcl::Byte> data;
  data.reserve(total);
  for (int i = 0; data.size() < total; ++i) {
    std::size_t n = std::min(piece, total - data.size());
    switch (i % 3) {
      case 0: { std::vector<vcl::Byte> p; AppendPicture(p, n, rng); data.insert(data.end(), p.begin(), p.end()); break; }
      case 1: AppendText(data, n, rng); break;
      default: for (std::size_t k = 0; k < n; ++k) data.push_back(vcl::Byte(rng())); break;
    }
  }

  vcl::TMemoryStream source;
  source.WriteBuffer(data.data(), std::int64_t(data.size()));
  double bestPack = 1e9, bestUnpack = 1e9, cpuPack = 1e9, cpuUnpack = 1e9;
  std::int64_t packed = 0;
  for (int round = 0; round < 3; ++round) {
    vcl::TMemoryStream form, decoded;
    source.SetPosition(0);
    auto t0 = Clock::now();
    double c0 = CpuSeconds();
    widgets::SknWriteCompressed(source, form, source.Size());
    auto t1 = Clock::now();
    double c1 = CpuSeconds();
    form.SetPosition(0);
    widgets::SknReadCompressed(form, decoded);
    auto t2 = Clock::now();
    double c2 = CpuSeconds();
    if (decoded.Size() != source.Size() ||
        std::memcmp(decoded.Memory(), source.Memory(), data.size()) != 0) {
      std::fprintf(stderr, "widget-bench: round trip differs\n");
      return 1;
    }
    packed = form.Size();
    bestPack = std::min(bestPack, Seconds(t0, t1));
    bestUnpack = std::min(bestUnpack, Seconds(t1, t2));
    cpuPack = std::min(cpuPack, c1 - c0);
    cpuUnpack = std::min(cpuUnpack, c2 - c1);
  }
  const double mb = double(total) / (1 << 20);
  std::printf("block coder, 16 MB of pictures, text and random bytes (best of 3, one core)\n");
  std::printf("  packed size      %lld bytes (%.1f %%)\n", static_cast<long long>(packed),
              100.0 * double(packed) / double(total));
  std::printf("  compressing      %.1f MB/s on the core, %.1f MB/s wall (goal >= 60)\n",
              mb / cpuPack, mb / bestPack);
  std::printf("  decoding         %.1f MB/s on the core, %.1f MB/s wall (goal >= 200)\n",
              mb / cpuUnpack, mb / bestUnpack);
  if (!BitmapListForm()) {
    std::fprintf(stderr, "widget-bench: the bitmap list form did not read back\n");
    return 1;
  }
  EffectsBench();
  PanelsBench();
  SliderBench();
  return 0;
}
