// Every look of the game once, chosen as a user chooses it in the options panel: the ten
// environments (0 the 2D board), then in one environment the ten board designs and the sixteen
// piece materials. Each shows the board, writes no fault to the program's output, and switching
// away from an environment and back leaves the engine's lists as they were.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <csignal>
#include <sstream>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// The board is on the screen: the 3D view's cell centres stand inside the view and their colours
// are not one flat colour (light and dark squares, pieces).
void ExpectBoardSeen(Probe& probe, const QImage& picture, const std::string& what) {
  const ProbedControl view = probe.controls["pOut"];
  ASSERT_EQ(probe.cells.size(), 64u) << what << ": no board cells";
  double sum = 0, sumSquares = 0;
  int inside = 0;
  for (const auto& [name, at] : probe.cells) {
    if (at.first < view.left || at.first >= view.left + view.width || at.second < view.top ||
        at.second >= view.top + view.height || at.first >= picture.width() || at.second >= picture.height())
      continue;
    ++inside;
    const double grey = qGray(picture.pixel(at.first, at.second));
    sum += grey;
    sumSquares += grey * grey;
  }
  // Some environments' first view is closer than a nearly square view is wide (1280 x 1024 with
  // the control panel): the outer files may be cut, most of the board must be seen.
  EXPECT_GE(inside, 32) << what << ": the board is hardly in the view";
  if (inside == 0) return;
  const double mean = sum / inside, spread = std::sqrt(std::max(0.0, sumSquares / inside - mean * mean));
  EXPECT_GT(spread, 8.0) << what << ": the board's cells show one flat colour";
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
  // 2 to 9, the 2D board, then back to 1 where it started; then 8 and 1 once more.
  std::string afterRound;
  for (int environment : {2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 8, 1}) {
    const std::string what = "environment " + std::to_string(environment);
    probe = options.Open();
    probe = options.Choose(probe, "cbBack", environment);
    probe = options.Close(probe);
    EXPECT_EQ(probe["Mode3D"], environment == 0 ? "0" : "1") << what;
    if (environment == 0) {
      std::this_thread::sleep_for(1s);
      chess.Picture("env0");
      EXPECT_TRUE(probe.controls["Brett2D"].visible) << what;
    } else {
      chess.WaitCameraSettled();
      probe = chess.ReadProbe();
      ExpectBoardSeen(probe, chess.Picture("env" + std::to_string(environment)), what);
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

TEST(ScenarioEnvironments, EveryBoardDesignAndPieceMaterialOnce) {
  Program chess("designs");
  chess.WriteSettings(kSettings);
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
  chess.WaitCameraSettled();
  std::size_t seen = 0;
  NewOutput(chess, seen);

  OptionsPanel options(chess);
  auto show = [&](const std::string& list, int index, const std::string& name) {
    probe = options.Open();
    probe = options.Choose(probe, list, index);
    probe = options.Close(probe);
    std::this_thread::sleep_for(500ms);
    probe = chess.ReadProbe();
    ExpectBoardSeen(probe, chess.Picture(name), name);
    const std::string added = NewOutput(chess, seen);
    EXPECT_FALSE(ReportsFault(added)) << name << ":\n" << added;
  };
  for (int design = 0; design < 10; ++design) show("cbDarstellungBrett", design, "design" + std::to_string(design));
  for (int material = 0; material < 16; ++material)
    show("cbDarstellungFigurenTex", material, "material" + std::to_string(material));

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
