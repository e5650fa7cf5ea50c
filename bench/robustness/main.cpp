// Long input through the readers, each at two sizes, so that the figures show how the time
// grows with the input (doubling the input should at most double the time):
//   - one comment without a blank (1 MB and 2 MB) read by the move list, its text built again,
//     and the game written and read back;
//   - alternatives to one move (40,000 and 80,000) read by the move list and its text built again;
//   - comments on one move (40,000 and 80,000) read by the move list;
//   - one settings section with 40,000 and 80,000 values: the first read of the file, and
//     reading every value once.
// Each figure is the best of three runs. Nothing is asserted; exit status 2 when the temporary
// settings file cannot be written.
//
//   bench_robustness
#include <QApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "chess/notation.h"
#include "platform/settings/registry.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds of the fastest of three runs of `work`; `prepare` runs untimed before each.
double Best(const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    prepare();
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// A move list laid out on a panel, as in the play window, so that the line layout runs too.
struct Panel {
  chess::TNotation n{nullptr};
  Panel() {
    n.SetEnglish(true);
    n.SetBounds(0, 0, 260, 400);
  }
};

void Row(const char* what, long size, const char* unit, std::initializer_list<double> times,
         std::initializer_list<const char*> names) {
  std::printf("  %-12s %8ld %-6s", what, size, unit);
  auto name = names.begin();
  for (double t : times) std::printf("  %s %8.4f s", *name++, t);
  std::printf("\n");
}

void Ratio(std::initializer_list<double> small, std::initializer_list<double> large,
           std::initializer_list<const char*> names) {
  std::printf("  %-12s %8s %-6s", "2N / N", "", "");
  auto s = small.begin();
  auto name = names.begin();
  for (double l : large) {
    const double base = *s++;
    std::printf("  %s %8.2f  ", *name++, base > 0 ? l / base : 0.0);
  }
  std::printf("\n");
}

void LongComment() {
  std::printf("One comment without a blank\n");
  double load[2], rebuild[2], roundTrip[2];
  const long sizes[2] = {1 << 20, 2 << 20};
  for (int k = 0; k < 2; ++k) {
    const std::string text =
        "[Event \"x\"]\n\n1. e4 {" + std::string(static_cast<size_t>(sizes[k]), 'x') + "} e5 *";
    Panel p;
    load[k] = Best([] {}, [&] { p.n.LoadPGN(text); });
    rebuild[k] = Best([] {}, [&] { p.n.RebuildText(); });
    std::string written;
    roundTrip[k] = Best([] {}, [&] {
      p.n.GetPGNText(written);
      p.n.LoadPGN(written);
    });
    Row("comment", sizes[k] >> 10, "KB", {load[k], rebuild[k], roundTrip[k]},
        {"LoadPGN", "rebuild", "write+read"});
  }
  Ratio({load[0], rebuild[0], roundTrip[0]}, {load[1], rebuild[1], roundTrip[1]},
        {"LoadPGN", "rebuild", "write+read"});
}

void ManyAlternatives() {
  std::printf("Alternatives to one move\n");
  double load[2], rebuild[2];
  const long counts[2] = {40000, 80000};
  for (int k = 0; k < 2; ++k) {
    std::string text = "[Event \"x\"]\n\n1. e4 ";
    for (long i = 0; i < counts[k]; ++i) text += "(1. d4) ";
    text += "1... e5 *";
    Panel p;
    load[k] = Best([] {}, [&] { p.n.LoadPGN(text); });
    rebuild[k] = Best([] {}, [&] { p.n.RebuildText(); });
    Row("variations", counts[k], "", {load[k], rebuild[k]}, {"LoadPGN", "rebuild"});
  }
  Ratio({load[0], rebuild[0]}, {load[1], rebuild[1]}, {"LoadPGN", "rebuild"});
}

void ManyComments() {
  std::printf("Comments on one move\n");
  double load[2];
  const long counts[2] = {40000, 80000};
  for (int k = 0; k < 2; ++k) {
    std::string text = "[Event \"x\"]\n\n1. e4 ";
    for (long i = 0; i < counts[k]; ++i) text += "{c} ";
    text += "e5 *";
    Panel p;
    load[k] = Best([] {}, [&] { p.n.LoadPGN(text); });
    Row("comments", counts[k], "", {load[k]}, {"LoadPGN"});
  }
  Ratio({load[0]}, {load[1]}, {"LoadPGN"});
}

bool ManySettings(const std::string& folder) {
  std::printf("Values in one settings section\n");
  double first[2], every[2];
  const long counts[2] = {40000, 80000};
  const std::string file = folder + "/korvane.ini";
  for (int k = 0; k < 2; ++k) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << "[Software\\Korvane\\Bench]\n";
      for (long i = 0; i < counts[k]; ++i) out << "Value" << i << "=" << i << "\n";
      if (!out.flush()) {
        std::fprintf(stderr, "bench_robustness: cannot write %s\n", file.c_str());
        return false;
      }
    }
    settings::SetSettingsFileName(file);
    const settings::TRegIniFile ini("Software\\Korvane");
    long sum = 0;
    first[k] = Best([] { settings::ResetSettingsCache(); },
                    [&] { sum += ini.ReadInteger("Bench", "Value0", -1); });
    every[k] = Best([] {}, [&] {
      for (long i = 0; i < counts[k]; ++i)
        sum += ini.ReadInteger("Bench", "Value" + std::to_string(i), -1);
    });
    Row("values", counts[k], "", {first[k], every[k]}, {"first read", "read each"});
    if (sum < 0) std::printf("  (values missing)\n");
  }
  Ratio({first[0], every[0]}, {first[1], every[1]}, {"first read", "read each"});
  settings::SetSettingsFileName("");
  return true;
}

const char kUsage[] =
    "usage: bench_robustness\n"
    "Times long input through the move list and the settings store at two sizes each and prints\n"
    "the figures, so that they show linear growth. Asserts nothing.\n"
    "Exit status: 0 done, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("bench_robustness", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  LongComment();
  ManyAlternatives();
  ManyComments();

  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvane-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    pattern = "/tmp/korvane-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "bench_robustness: cannot create a temporary folder\n");
      return 2;
    }
  }
  const bool written = ManySettings(pattern);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return written ? 0 : 2;
}
