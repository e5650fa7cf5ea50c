// Indexing speed of the PGN game list: writes a large synthetic PGN file (about 50 MB, tens of
// thousands of games) into a temporary folder, indexes it with TPGN and prints MB/s and games/s.
// A second run shows the list in a window whose host processes events at every progress report,
// as a main window would, and prints the longest stretch without such a chance.
//
//   bench_pgnlist [MEGABYTES]   (1 to 1024, default 50)
//
// The temporary folder goes on every exit, also on a write error (a full disk) and on SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGXFSZ (a file size limit). Exit status 1 when the list is wrong, 2 on bad arguments or when
// the file cannot be written.
#include <QApplication>

#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/pgn_list.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

const char kUsage[] =
    "usage: bench_pgnlist [MEGABYTES]\n"
    "Writes a PGN file of MEGABYTES (1 to 1024, default 50) into a temporary folder ($TMPDIR or\n"
    "/tmp), indexes it with the PGN game list and prints the speed; the folder is removed at the\n"
    "end. Exit status: 0 done, 1 the list is wrong, 2 bad arguments or the file cannot be written.\n";

// The temporary folder and its file, removed by the destructor or by a signal handler (which
// may only use these fixed buffers and async-signal-safe calls).
char gFolder[4096];
char gFile[4096];

void RemoveTemporaryFiles() {
  if (gFile[0]) ::unlink(gFile);
  if (gFolder[0]) ::rmdir(gFolder);
}

void OnSignal(int sig) {
  RemoveTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

struct TemporaryFolder {
  ~TemporaryFolder() {
    RemoveTemporaryFiles();
    gFile[0] = gFolder[0] = 0;
  }
};

// Catches the signals that end a run from outside, except those the caller chose to ignore.
void CleanUpOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    std::signal(sig, OnSignal);
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Games of the usual shape: the seven standard tags plus a few more, 30 to 70 moves of
// SAN-like text in lines of about 80 characters, a comment now and then.
std::string MakeGame(int number, std::mt19937& rng) {
  static const char* const names[] = {"Carlsen, Magnus", "Anand, Viswanathan", "Kramnik, Vladimir",
                                      "Topalov, Veselin", "Aronian, Levon", "Nakamura, Hikaru",
                                      "Caruana, Fabiano", "Giri, Anish"};
  static const char* const moves[] = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O",
                                      "Be7", "Re1", "b5", "Bb3", "d6", "c3", "O-O", "h3", "Nb8",
                                      "d4", "Nbd7", "Qxd8+", "exd5", "Rxe8#", "g6", "Bg2"};
  static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  const char* result = results[rng() % 4];
  std::string g;
  g += "[Event \"Synthetic Open " + std::to_string(number / 100) + "\"]\n";
  g += "[Site \"Somewhere " + std::to_string(number % 37) + "\"]\n";
  g += "[Date \"" + std::to_string(1990 + number % 30) + ".0" + std::to_string(1 + number % 9) +
       ".1" + std::to_string(number % 10) + "\"]\n";
  g += "[Round \"" + std::to_string(1 + number % 11) + "\"]\n";
  g += std::string("[White \"") + names[rng() % 8] + "\"]\n";
  g += std::string("[Black \"") + names[rng() % 8] + "\"]\n";
  g += std::string("[Result \"") + result + "\"]\n";
  g += "[WhiteElo \"" + std::to_string(2500 + rng() % 300) + "\"]\n";
  g += "[BlackElo \"" + std::to_string(2500 + rng() % 300) + "\"]\n";
  g += "[ECO \"C" + std::to_string(10 + rng() % 90) + "\"]\n\n";
  const int count = 30 + int(rng() % 41);
  std::string line;
  for (int m = 1; m <= count; ++m) {
    std::string token = std::to_string(m) + ". " + moves[rng() % 25] + " " + moves[rng() % 25];
    if (rng() % 23 == 0) token += " {a quiet move}";
    if (line.size() + token.size() + 1 > 79) {
      g += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + token;
  }
  g += line + " " + result + "\n\n";
  return g;
}

struct Run {
  double seconds = 0;
  int games = 0;
  int reports = 0;
  double longestGap = 0;  // longest time between two chances for the host to react
};

Run Index(const std::string& file, bool shown) {
  Run run;
  vcl::TForm window(nullptr);
  chess::TPGN list(nullptr);
  Clock::time_point last = Clock::now();  // read by the trace handler while Index runs
  if (shown) {
    window.SetBounds(0, 0, 600, 400);
    list.SetParent(&window);
    list.SetAlign(vcl::alClient);
    list.SetItemHeight(16);
    window.Show();
    QApplication::processEvents();
    last = Clock::now();
    list.OnPGNTrace = [&](vcl::TObject*, int32_t, chess::TCancelMode&) {
      const Clock::time_point now = Clock::now();
      run.longestGap = std::max(run.longestGap, Seconds(now - last));
      ++run.reports;
      QApplication::processEvents();
      last = Clock::now();
    };
  }
  const Clock::time_point start = Clock::now();
  if (!list.OpenPGNFile(file)) {
    std::fprintf(stderr, "bench_pgnlist: indexing failed\n");
    run.games = -1;
    return run;
  }
  run.seconds = Seconds(Clock::now() - start);
  run.games = list.GameCount();
  return run;
}

}  // namespace

namespace {

int Main(int argc, char** argv) {
  long megabytes = 50;
  cli::CommandLine line("bench_pgnlist", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 1); status != cli::kRun) return status;
  if (!line.Operands().empty() && !cli::ParseNumber(line.Operands()[0], 1, 1024, megabytes))
    return line.Fail("MEGABYTES must be a whole number from 1 to 1024, not \"" +
                     cli::Printable(line.Operands()[0]) + "\"");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    std::fprintf(stderr, "bench_pgnlist: no folder for temporary files (%s): %s\n",
                 cli::Printable(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "", 400).c_str(),
                 ec.message().c_str());
    return cli::kExitUsage;
  }
  const std::string pattern = (tmp / "pgnlist_bench_XXXXXX").string();
  if (pattern.size() + 16 >= sizeof gFolder) {
    std::fprintf(stderr, "bench_pgnlist: the temporary folder's name is too long\n");
    return cli::kExitUsage;
  }
  TemporaryFolder cleanup;
  CleanUpOnSignals();
  std::memcpy(gFolder, pattern.c_str(), pattern.size() + 1);
  if (!::mkdtemp(gFolder)) {
    std::fprintf(stderr, "bench_pgnlist: cannot make a folder in %s: %s\n",
                 cli::Printable(tmp.string(), 400).c_str(), std::strerror(errno));
    gFolder[0] = 0;
    return cli::kExitUsage;
  }
  const std::string file = std::string(gFolder) + "/large.pgn";
  std::memcpy(gFile, file.c_str(), file.size() + 1);

  std::mt19937 rng(12345);
  int written = 0;
  {
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    int64_t size = 0;
    while (out && size < int64_t(megabytes) * 1024 * 1024) {
      chunk = MakeGame(written++, rng);
      out << chunk;
      size += int64_t(chunk.size());
    }
    out.close();
    if (!out) {
      std::fprintf(stderr, "bench_pgnlist: cannot write %s: %s\n",
                   cli::Printable(file, 400).c_str(), std::strerror(errno));
      return cli::kExitUsage;
    }
  }
  const double mb = double(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  std::printf("file: %.1f MB, %d games (page cache warm)\n", mb, written);

  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const Run run = Index(file, false);
    if (run.games != written) {
      if (run.games >= 0) std::fprintf(stderr, "bench_pgnlist: listed %d games of %d\n", run.games, written);
      return cli::kExitFaults;
    }
    times.push_back(run.seconds);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("index (hidden list):  median %.3f s  best %.3f s  -> %.0f MB/s, %.0f games/s\n",
              median, times.front(), mb / median, written / median);

  const Run shown = Index(file, true);
  if (shown.games != written) return cli::kExitFaults;
  std::printf("index (shown list, host pumps events at each report): %.3f s -> %.0f MB/s, "
              "%.0f games/s; %d reports, longest stretch without events %.1f ms\n",
              shown.seconds, mb / shown.seconds, written / shown.seconds, shown.reports,
              shown.longestGap * 1000.0);
  return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {  // the temporary folder is gone with the stack
    std::fprintf(stderr, "bench_pgnlist: %s\n", e.what());
    return cli::kExitUsage;
  }
}
