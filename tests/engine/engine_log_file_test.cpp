// The engine log's file: the game's "log.log" in the user's folder unless the program names its
// own, or none (the tools), which then keeps the user's folder untouched; and the game's again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine.h"

namespace korvane::engine {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EngineLogFile, TheGamesLogUnlessTheProgramNamesItsOwnOrNone) {
  const fs::path root = fs::temp_directory_path() / ("engine_log_file_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  setenv("KORVANE_HOME", (root / "home").c_str(), 1);
  d3d9::UseBackend(d3d9::BackendKind::Null);
  TEngine engine;

  engine.Log("game");
  EXPECT_EQ(ReadText(root / "home" / "log.log"), "game\n");

  const fs::path own = root / "tool.log";
  TEngine::SetLogFileName(own.string());
  EXPECT_EQ(TEngine::LogFileName(), own.string());
  engine.Log("tool");
  EXPECT_EQ(ReadText(own), "tool\n");
  EXPECT_EQ(ReadText(root / "home" / "log.log"), "game\n");

  fs::remove_all(root / "home");
  TEngine::SetLogFileName("");
  engine.Log("nowhere");
  engine.LogError("nowhere either");
  EXPECT_FALSE(fs::exists(root / "home")) << "the user's folder was made";
  EXPECT_EQ(ReadText(own), "tool\n");

  // Back to the game's log: the other tests of the program that share its process log there.
  TEngine::UseGameLog();
  fs::create_directories(root / "home");
  engine.Log("game again");
  EXPECT_EQ(ReadText(root / "home" / "log.log"), "game again\n");
  fs::remove_all(root);
}

}  // namespace
}  // namespace korvane::engine
