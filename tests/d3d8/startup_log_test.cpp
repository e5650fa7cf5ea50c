// The start-up check, the stop-watch in Singles and the engine's log file.
#include <fstream>
#include <iterator>

#include "tests/d3d8/engine_fixture.h"
#include "platform/settings/paths.h"

namespace korvane::d3d8 {
namespace {

using StartupTest = OlderEngineTest;

TEST_F(StartupTest, RuntimeVersionShowsTheMessageOnlyForOneToSeven) {
  struct Case {
    const char* value;
    int number;
    bool message;
  };
  const Case cases[] = {
      {"4.07.00.0700", 7, true}, {"4.01.00", 1, true},   {"4.08.01.0810", 8, false},
      {"4.09.00.0904", 9, false}, {"", 0, false},        {"4.0", 0, false},
      {"4.0a.00", 0, false},      {"4.0.7", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    boxes_.clear();
    EXPECT_EQ(CheckRuntimeVersion(c.value), c.number);
    ASSERT_EQ(boxes_.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(boxes_[0].find("älteren Version (" + std::to_string(c.number) + ") vorhanden"),
                std::string::npos)
          << boxes_[0];
      EXPECT_NE(boxes_[0].find("DirectX ab Version 8.1"), std::string::npos);
    }
  }
}

TEST_F(StartupTest, StartupClearsInputAndReadsTheMissingVersionSilently) {
  KeyStates[8] = 1;
  MouseState.X = 5;
  MouseState.Left = true;
  EXPECT_TRUE(CheckStartup());
  for (uint8_t k : KeyStates) EXPECT_EQ(k, 0);
  EXPECT_EQ(MouseState.X, 0);
  EXPECT_FALSE(MouseState.Left);
  EXPECT_TRUE(boxes_.empty());
  const std::string& dir = settings::ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
}

TEST_F(StartupTest, AbsoluteTimeCountsFromTheStopWatchsStart) {
  // A clock that has run for 40 days: from its zero a Single would step by a quarter second.
  gNow = int64_t(40) * 86400 * 1000000000;
  TEngine& e = *Make();
  gNow += int64_t(3600) * 1000000000;  // an hour of play
  const float before = e.Timer(5);
  gNow += 1000000;  // one millisecond
  const float after = e.Timer(5);
  EXPECT_NEAR(before, 3600.0f, 0.001f);
  EXPECT_NEAR(after - before, 0.001f, 0.0005f);
  // The other commands are the shared stop-watch's, in Singles.
  e.Timer(7);
  gNow += 250000000;
  EXPECT_FLOAT_EQ(e.Timer(7), 0.25f);
  EXPECT_EQ(e.UsePerformanceCounter, 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(StartupTest, LogIsEmptiedAtStartAndWrittenOnlyWhileOn) {
  TEngine& e = *Construct();
  const std::string file = TEngine::LogFileName();
  EXPECT_EQ(file, (home_ / "d3d8" / "log.log").string());  // a folder of its own
  e.Log("before the start");
  EXPECT_FALSE(std::filesystem::exists(file));

  std::filesystem::create_directories(home_ / "d3d8");
  std::ofstream(file) << "the last run's lines\n";
  e.StartLog();
  EXPECT_EQ(ReadAll(file), "");
  e.Log("one");
  e.Log("two");
  e.StopLog();
  e.Log("after the stop");
  EXPECT_EQ(ReadAll(file), "one\ntwo\n");
}

TEST_F(StartupTest, ALogThatCannotBeWrittenCostsTheLinesOnly) {
  // The log's folder is a file: nothing can be created there.
  std::ofstream(home_ / "d3d8") << "not a folder";
  TEngine& e = *Construct();
  testing::internal::CaptureStderr();
  e.StartLog();
  e.Log("lost");
  e.Log("lost too");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.LogOn, 1);
  EXPECT_NE(said.find("log.log cannot be written"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // said once
  EXPECT_TRUE(e.Init(MakePanel(32, 32)));  // the start goes on
}

}  // namespace
}  // namespace korvane::d3d8
