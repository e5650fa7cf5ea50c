// Indexing speed of the PGN game list: writes a large synthetic PGN file (about 50 MB, tens of
// thousands of games) into a temporary folder, indexes it with TPGN and prints MB/s and games/s.
// A second run shows the list in a window whose host processes events at every progress report,
// as a main window would, and prints the longest stretch without such a chance.
//
//   bench_pgnlist [megabytes]   (default 50)
#include <QApplication>

#include <unistd.h>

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

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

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
  if (shown) {
    window.SetBounds(0, 0, 600, 400);
    list.SetParent(&window);
    list.SetAlign(vcl::alClient);
    list.SetItemHeight(16);
    window.Show();
    QApplication::processEvents();
    Clock::time_point last = Clock::now();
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
    std::fprintf(stderr, "indexing failed\n");
    std::exit(1);
  }
  run.seconds = Seconds(Clock::now() - start);
  run.games = list.GameCount();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

  std::string dirName = (std::filesystem::temp_directory_path() / "pgnlist_bench_XXXXXX").string();
  if (!::mkdtemp(dirName.data())) return 1;
  const std::filesystem::path dir = dirName;
  const std::string file = (dir / "large.pgn").string();

  std::mt19937 rng(12345);
  int written = 0;
  {
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    int64_t size = 0;
    while (size < int64_t(megabytes) * 1024 * 1024) {
      chunk = MakeGame(written++, rng);
      out << chunk;
      size += int64_t(chunk.size());
    }
  }
  const double mb = double(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  std::printf("file: %.1f MB, %d games (page cache warm)\n", mb, written);

  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const Run run = Index(file, false);
    if (run.games != written) {
      std::fprintf(stderr, "listed %d games of %d\n", run.games, written);
      return 1;
    }
    times.push_back(run.seconds);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("index (hidden list):  median %.3f s  best %.3f s  -> %.0f MB/s, %.0f games/s\n",
              median, times.front(), mb / median, written / median);

  const Run shown = Index(file, true);
  std::printf("index (shown list, host pumps events at each report): %.3f s -> %.0f MB/s, "
              "%.0f games/s; %d reports, longest stretch without events %.1f ms\n",
              shown.seconds, mb / shown.seconds, written / shown.seconds, shown.reports,
              shown.longestGap * 1000.0);

  std::filesystem::remove_all(dir);
  return 0;
}
