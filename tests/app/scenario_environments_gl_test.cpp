// Every look of the game once, chosen as a user chooses it in the options panel: the ten
// environments (0 the 2D board), then in one environment the ten board designs, and in another
// run the sixteen piece materials. Each shows the board, writes no fault to the program's output, and switching
// away from an environment and back leaves the engine's lists as they were.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <csignal>
#include <sstream>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The mean grey of the 5 x 5 pixels around a point: one texel of a fine texture weighs little.
double PatchGrey(const QImage& picture, int x, int y) {
  double sum = 0;
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (picture.valid(x + dx, y + dy)) {
        sum += qGray(picture.pixel(x + dx, y + dy));
        ++n;
      }
  return n ? sum / n : 0;
}

// Why the board is not on the screen, or "" when it is: the 3D view's cell centres stand inside
// the view, their colours are not one flat colour (light and dark squares, pieces), and the
// empty middle of the board shows its squares: of two neighbouring squares of ranks 3 to 6 the
// dark one is the darker, nearly everywhere. Wood or a wall drawn over the board varies in colour
// but keeps no such order.
std::string BoardNotSeen(Probe& probe, const QImage& picture) {
  const ProbedControl view = probe.controls["pOut"];
  if (probe.cells.size() != 64u) return "no board cells (" + std::to_string(probe.cells.size()) + " of 64)";
  auto seen = [&](const std::pair<int, int>& at) {
    return at.first >= view.left && at.first < view.left + view.width && at.second >= view.top &&
           at.second < view.top + view.height && picture.valid(at.first, at.second);
  };
  double sum = 0, sumSquares = 0;
  int inside = 0;
  for (const auto& [name, at] : probe.cells) {
    if (!seen(at)) continue;
    ++inside;
    const double grey = qGray(picture.pixel(at.first, at.second));
    sum += grey;
    sumSquares += grey * grey;
  }
  // Some environments' first view is closer than the view is wide (the test screen with the
  // control panel): the outer files may be cut, most of the board must be seen.
  if (inside < 32) return "the board is hardly in the view (" + std::to_string(inside) + " cells)";
  const double mean = sum / inside, spread = std::sqrt(std::max(0.0, sumSquares / inside - mean * mean));
  if (spread <= 8.0) return "the board's cells show one flat colour (spread " + std::to_string(spread) + ")";
  int pairs = 0, ordered = 0;
  for (char rank = '3'; rank <= '6'; ++rank)
    for (char file = 'a'; file < 'h'; ++file) {
      const auto left = probe.cells[std::string{file, rank}], right = probe.cells[std::string{char(file + 1), rank}];
      if (!seen(left) || !seen(right)) continue;
      // a1 is dark: a square is dark when its file (from 0) and rank (from 1) add up to an odd number.
      const bool leftDark = (file - 'a' + rank - '0') % 2 == 1;
      const double l = PatchGrey(picture, left.first, left.second), r = PatchGrey(picture, right.first, right.second);
      ++pairs;
      ordered += leftDark ? l < r : r < l;
    }
  if (pairs < 12 || ordered * 4 < pairs * 3)
    return "the middle of the board shows no light and dark squares (the dark one darker in " +
           std::to_string(ordered) + " of " + std::to_string(pairs) + " neighbouring pairs)";
  return "";
}

// Waits until the board is drawn with the look just chosen (the next frames show it) and expects
// it seen; the probe of that moment.
Probe ExpectBoardSeen(Program& chess, const std::string& what) {
  Probe probe;
  QImage picture;
  std::string why;
  Program::WaitFor([&] {
    probe = chess.ReadProbe();
    picture = chess.Picture(what);
    return (why = BoardNotSeen(probe, picture)).empty();
  });
  EXPECT_EQ(why, "") << what;
  return probe;
}

const char kSettings[] = "[Software\\Korvane\\30]\nAskLowFrameRate=0\n";

// The engine's live objects per kind, from the probe's "Objects" line; without the asset caches
// (textures, .x models, sounds), which keep what an environment loaded for its next visit.
std::string Objects(Probe& probe) { return probe["Objects"]; }
std::string SceneObjects(Probe& probe) {
  std::istringstream words(probe["Objects"]);
  std::string out;
  for (std::string word; words >> word;)
    if (word.rfind("11=", 0) != 0 && word.rfind("13=", 0) != 0 && word.rfind("17=", 0) != 0) out += word + " ";
  return out;
}

TEST(ScenarioEnvironments, EveryEnvironmentShowsTheBoardAndSwitchingBackLeaksNothing) {
  Program chess("environments");
  // Environment 1 in 3D, as a fresh home starts; on a loaded machine slow frames would bring the
  // low-frame-rate question, whose box waits.
  chess.WriteSettings(kSettings);
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
  chess.WaitCameraSettled();
  probe = chess.ReadProbe();
  const std::string first = SceneObjects(probe);
  ASSERT_FALSE(first.empty());
  std::size_t seen = 0;
  EXPECT_FALSE(ReportsFault(NewOutput(chess, seen))) << chess.Output();

  OptionsPanel options(chess);
  // 2 to 9, the 2D board, then back to 1 where it started; then 8 and 1 once more. Under the
  // sanitizers every environment's build already runs in EnvironmentTest: here a space (a second
  // terrain, a looped sound), the halls with fires and their own field of view and bounds, and
  // the plain board carry the program's switch, with the 2D board, the round back to 1 and the
  // second visit of 8 (whose first visit is in the round).
  const std::vector<int> environments = UnderSanitizers ? std::vector<int>{4, 7, 8, 9, 0, 1, 8, 1}
                                                        : std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 8, 1};
  std::string afterRound;
  for (int environment : environments) {
    const std::string what = "environment " + std::to_string(environment);
    probe = options.Open();
    probe = options.Choose(probe, "cbBack", environment);
    probe = options.Close(probe);
    EXPECT_EQ(probe["Mode3D"], environment == 0 ? "0" : "1") << what;
    if (environment == 0) {
      EXPECT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["Brett2D"].visible; })) << what;
      chess.Picture("env0");
    } else {
      chess.WaitCameraSettled();
      probe = ExpectBoardSeen(chess, "env" + std::to_string(environment));
    }
    const std::string added = NewOutput(chess, seen);
    EXPECT_FALSE(ReportsFault(added)) << what << ":\n" << added;
    // Back in the first environment: the same scene objects as before the round.
    if (environment == 1 && afterRound.empty()) {
      afterRound = Objects(probe);
      EXPECT_EQ(SceneObjects(probe), first) << "scene objects before the round:\n" << first;
    }
  }
  // A second visit finds its assets again: no kind grows, caches included.
  std::istringstream before(afterRound), now(Objects(probe));
  for (std::string was, is; before >> was && now >> is;) {
    const auto at = was.find('=');
    EXPECT_LE(std::atoi(is.c_str() + at + 1), std::atoi(was.c_str() + at + 1))
        << "kind " << was.substr(0, at) << " grew over a second visit of 8: " << was << " -> " << is;
  }

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// The program started in 3D, each item of an options list chosen in turn (`name` and the item's
// number name its picture) and the board seen with it, without a fault in the output.
void ShowEveryItem(const std::string& test, const std::string& list, const std::vector<int>& items,
                   const std::string& name) {
  Program chess(test);
  chess.WriteSettings(kSettings);
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
  chess.WaitCameraSettled();
  std::size_t seen = 0;
  NewOutput(chess, seen);

  OptionsPanel options(chess);
  for (int item : items) {
    const std::string what = name + std::to_string(item);
    probe = options.Open();
    probe = options.Choose(probe, list, item);
    probe = options.Close(probe);
    probe = ExpectBoardSeen(chess, what);
    const std::string added = NewOutput(chess, seen);
    EXPECT_FALSE(ReportsFault(added)) << what << ":\n" << added;
  }

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

std::vector<int> UpTo(int count) {
  std::vector<int> items;
  for (int i = 0; i < count; ++i) items.push_back(i);
  return items;
}

// The board designs and the piece materials are two cases, so that they run side by side. Under
// the sanitizers each way a design or a material is applied comes once: the first design (its
// base model already loaded), the metal one (cube maps on the squares and the base), one whose
// base has no texture, and the last; the first material (no white texture, a black cube map),
// Wood (its white cube dropped), Iron (cube maps and extra textures on both sides), Stone (normal
// maps, cubes dropped), the glass with different cube maps per side, and the last.
TEST(ScenarioEnvironments, EveryBoardDesignOnce) {
  ShowEveryItem("designs", "cbDarstellungBrett", UnderSanitizers ? std::vector<int>{0, 2, 3, 9} : UpTo(10),
                "design");
}
TEST(ScenarioEnvironments, EveryPieceMaterialOnce) {
  ShowEveryItem("materials", "cbDarstellungFigurenTex",
                UnderSanitizers ? std::vector<int>{0, 2, 4, 10, 13, 15} : UpTo(16), "material");
}

}  // namespace
}  // namespace korvane::test
