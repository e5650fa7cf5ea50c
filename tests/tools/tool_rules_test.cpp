// Every program of the build that is not a test, run as a user runs it: `--help` without a
// display, an unknown option, a missing file, no display; then the tools that write files, whose
// output must never replace or delete what was there unless the run succeeded.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/run_tool.h"

namespace {

namespace fs = std::filesystem;
using korvane::test::ReadWhole;
using korvane::test::RunTool;
using korvane::test::ToolRun;
using korvane::test::ToolSetting;

// Which builds have a program: the benchmarks and the viewers no test starts are left out of
// the sanitizer build (KORVANE_BENCHMARKS, KORVANE_VIEWERS).
enum class Kind { kEveryBuild, kBenchmark, kViewer };

// Each program, and how it is given a file that does not exist ("{dir}" stands for the test's
// folder; no arguments: it reads no file).
struct Program {
  const char* name;
  std::vector<std::string> missingFile;
  int missingStatus;
  const char* missingSays;
  bool needsDisplay;
  Kind kind = Kind::kEveryBuild;
};

const Program kPrograms[] = {
    {"chess", {}, 0, "", true},
    {"chess-d3d8", {}, 0, "", true},
    {"perft", {"{dir}/missing.epd"}, 2, "No such file", false, Kind::kBenchmark},
    {"search-bench", {"{dir}/missing.epd"}, 2, "No such file", false, Kind::kBenchmark},
    {"pgn-check", {"{dir}/missing.pgn"}, 2, "No such file", false},
    {"bench_pgnlist", {}, 0, "", false, Kind::kBenchmark},
    {"bench_robustness", {}, 0, "", false, Kind::kBenchmark},
    {"asset-info", {"{dir}/missing.jpg"}, 1, "No such file", false},
    {"assetgen", {}, 0, "", false},
    {"bookgen", {"{dir}/missing.txt", "{dir}/book.lib"}, 2, "No such file", false},
    {"packstream", {"pack", "{dir}/missing.bin", "{dir}/out.bin"}, 2, "No such file", false},
    {"pieceart", {"{dir}/sets.cpp", "{dir}/missing"}, 1, "no folder", false},
    {"scene-viewer", {"--texture", "{dir}/missing.jpg"}, 1, "found nowhere", true},
    {"device-demo", {}, 0, "", true, Kind::kViewer},
    {"d3d8-viewer", {}, 0, "", true, Kind::kViewer},
    {"device-bench", {}, 0, "", true, Kind::kBenchmark},
    {"frame-bench", {}, 0, "", true, Kind::kBenchmark},
    {"d3d8-bench", {}, 0, "", true, Kind::kBenchmark},
    {"table-bench", {}, 0, "", true, Kind::kBenchmark},
    {"shadow-bench", {}, 0, "", false, Kind::kBenchmark},
    {"load-bench", {}, 0, "", false, Kind::kBenchmark},
    {"sound-bench", {}, 0, "", false, Kind::kBenchmark},
    {"widget-bench", {}, 0, "", false, Kind::kBenchmark},
    {"game-bench", {}, 0, "", false, Kind::kBenchmark},
    {"picking-bench", {}, 0, "", false, Kind::kBenchmark},
    {"savegame-bench", {}, 0, "", false, Kind::kBenchmark},
    {"effects-bench", {}, 0, "", true, Kind::kBenchmark},
    {"game-viewer", {}, 0, "", true, Kind::kViewer},
    {"bench_net", {}, 0, "", false, Kind::kBenchmark},
    {"startup-bench", {}, 0, "", true, Kind::kBenchmark},
};

bool Built(Kind kind) {
  switch (kind) {
    case Kind::kBenchmark: return KORVANE_BENCHMARKS_BUILT;
    case Kind::kViewer: return KORVANE_VIEWERS_BUILT;
    case Kind::kEveryBuild: break;
  }
  return true;
}

// The programs of the table that this build has.
std::vector<Program> BuiltPrograms() {
  std::vector<Program> built;
  for (const Program& p : kPrograms)
    if (Built(p.kind)) built.push_back(p);
  return built;
}

bool Built(const std::string& name) {
  for (const Program& p : kPrograms)
    if (name == p.name) return Built(p.kind);
  return true;
}

// Programs in the build's bin folder that belong to the tests (besides *_test and the fuzz
// targets fuzz_*).
// Helpers of tests, and the test program of asset-info's own folder (named after tools/asset-info).
const std::set<std::string> kTestHelpers = {"form_close_child", "tools_asset_info"};

// No display and no platform chosen: what a user has on a text console or over plain ssh.
const std::vector<std::pair<std::string, std::string>> kNoDisplay = {{"DISPLAY", ""},
                                                                    {"QT_QPA_PLATFORM", ""}};

class ToolRules : public ::testing::Test {
 protected:
  fs::path dir, cwd;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("korvane_rules_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    cwd = dir / "cwd";  // the working folder of every run: must stay empty
    fs::create_directories(cwd);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    for (std::string& a : args)
      if (auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir.string());
    return args;
  }
  ToolRun Run(const std::string& tool, const std::vector<std::string>& args,
              std::vector<std::pair<std::string, std::string>> env = kNoDisplay) {
    env.emplace_back("KORVANE_HOME", (dir / "home").string());
    return RunTool(tool, Args(args), ToolSetting{cwd.string(), env, {}});
  }
  // Names of the entries of a folder.
  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  // One line on standard error with `says` in it, nothing on standard output (unless `summary`:
  // a tool that reports on several files), nothing written in the working folder, no raw
  // control character.
  void ExpectOneLine(const ToolRun& r, int status, const std::string& says, const std::string& shown,
                     bool summary = false) {
    EXPECT_EQ(r.status, status) << shown << "\n" << r.out << r.err;
    if (!summary) {
      EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "\n" << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << shown;
    EXPECT_TRUE(Entries(cwd).empty()) << shown << " wrote into its working folder";
  }
};

TEST_F(ToolRules, EveryProgramOfTheBuildIsInTheTable) {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  std::set<std::string> listed;
  for (const Program& p : kPrograms) listed.insert(p.name);
  for (const auto& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string();
    const bool program = e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    // Test programs: one per test folder (tests_<folder>), the fuzz targets.
    const bool test = (name.size() > 5 && name.compare(name.size() - 5, 5, "_test") == 0) ||
                      name.rfind("tests_", 0) == 0 || name.rfind("fuzz_", 0) == 0;
    if (program && !test && !kTestHelpers.count(name)) {
      EXPECT_TRUE(listed.count(name)) << name << " is not in the table of programs";
    }
  }
  for (const Program& p : BuiltPrograms()) EXPECT_TRUE(fs::exists(bin / p.name)) << p.name;
}

TEST_F(ToolRules, HelpPrintsTheUsageWithoutADisplay) {
  for (const Program& p : BuiltPrograms()) {
    const ToolRun r = Run(p.name, {"--help"});
    EXPECT_EQ(r.status, 0) << p.name << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(std::string("usage: ") + p.name, 0), 0u) << p.name << "\n" << r.out;
    EXPECT_EQ(r.err, "") << p.name;
    EXPECT_TRUE(Entries(cwd).empty()) << p.name;
    EXPECT_FALSE(fs::exists(dir / "home")) << p.name << " wrote into the user's folder";
  }
}

TEST_F(ToolRules, AnUnknownOptionIsOneLineAndStatusTwo) {
  for (const Program& p : BuiltPrograms()) {
    ExpectOneLine(Run(p.name, {"--bogus"}), 2, "unknown option \"--bogus\"", p.name);
    // The option's text is shown escaped, never as the terminal command it holds.
    ExpectOneLine(Run(p.name, {"--x\x1b[2J"}), 2, "--x\\x1B[2J", p.name);
    EXPECT_FALSE(fs::exists(dir / "home")) << p.name;
  }
}

TEST_F(ToolRules, AMissingFileIsNamed) {
  for (const Program& p : BuiltPrograms()) {
    if (p.missingFile.empty()) continue;
    ExpectOneLine(Run(p.name, p.missingFile), p.missingStatus, p.missingSays, p.name, true);
  }
}

TEST_F(ToolRules, WindowsNeedADisplayAndSaySo) {
  for (const Program& p : BuiltPrograms()) {
    if (!p.needsDisplay) continue;
    ExpectOneLine(Run(p.name, {}), 1, "a display is needed to run, and DISPLAY is not set", p.name);
    ExpectOneLine(Run(p.name, {}, {{"DISPLAY", ":4711"}, {"QT_QPA_PLATFORM", "xcb"}}), 1,
                  "the X display \":4711\" cannot be reached", p.name);
    // Nothing started: not even the game's log.
    EXPECT_FALSE(fs::exists(dir / "home")) << p.name;
  }
}

struct RuleCase {
  const char* tool;
  std::vector<std::string> args;
  int status;
  const char* says;
};

TEST_F(ToolRules, BadValuesAndFoldersAreRefused) {
  Write("empty.txt", "");
  Write("file.txt", "a file");
  const RuleCase cases[] = {
      {"scene-viewer", {"--frames", "x"}, 2, "--frames must be a whole number from 1 to 100000, not \"x\""},
      {"scene-viewer", {"--frames", "5x"}, 2, "not \"5x\""},
      {"scene-viewer", {"--frames", "0"}, 2, "not \"0\""},
      {"scene-viewer", {"--frames=-3"}, 2, "not \"-3\""},
      {"scene-viewer", {"--shot"}, 2, "--shot needs a value"},
      {"scene-viewer", {"--scene", "nosuch"}, 2, "unknown scene \"nosuch\" (known: empty, texture"},
      {"scene-viewer", {"board"}, 2, "too many arguments"},
      {"scene-viewer", {"--scene", "texture", "--texture", "{dir}"}, 1, "is a folder"},
      {"scene-viewer", {"--texture", "no\x1b[31msuch.jpg"}, 1, "no\\x1B[31msuch.jpg"},
      {"scene-viewer", {"--texture", ""}, 2, "--texture needs a picture name"},
      {"scene-viewer", {"--texture", "nosuch.jpg"}, 1, "the picture nosuch.jpg found nowhere"},
      {"scene-viewer", {"--scene", "board", "--texture", "grid.dds"}, 2, "--texture goes with --scene texture"},
      {"scene-viewer", {"--shot", "{dir}/missing/shot.png"}, 1, "cannot write"},
      {"scene-viewer", {"--design", "10"}, 2, "--design must be a whole number from 0 to 9"},
      {"scene-viewer", {"--material", "-1"}, 2, "--material must be a whole number from 0 to 15"},
      {"game-viewer", {"--env", "10"}, 2, "--env must be a whole number from 0 to 9"},
      {"game-viewer", {"--sets", "2,12"}, 2, "--sets takes two piece sets 0 to 11 as W,B"},
      {"game-viewer", {"--shot", "{dir}/missing/shot.png"}, 1, "cannot write"},
      {"game-viewer", {"--human", "red"}, 2, "--human takes white, black or both"},
      {"game-viewer", {"--level", "10"}, 2, "--level must be a whole number from 1 to 9"},
      {"d3d8-viewer", {"--frames", "0"}, 2, "not \"0\""},
      {"d3d8-viewer", {"--scene", "nosuch"}, 2, "unknown scene \"nosuch\" (known: empty, lit"},
      {"d3d8-viewer", {"--shot", "{dir}/missing/shot.png"}, 1, "cannot write"},
      {"device-demo", {"--frames", "x"}, 2, "--frames must be a whole number"},
      {"device-demo", {"--shot", "{dir}/a.png"}, 2, "--shot needs --frames"},
      {"device-bench", {"5x"}, 2, "FRAMES must be a whole number from 1 to 100000, not \"5x\""},
      {"device-bench", {"1", "a", "b", "c"}, 2, "too many arguments"},
      {"chess", {"game.pgn"}, 2, "too many arguments"},
      {"asset-info", {}, 2, "usage: asset-info FILE..."},
      {"asset-info", {"{dir}"}, 1, "is a folder"},
      {"asset-info", {"{dir}/evil\x1b]0;x\x07.jpg"}, 1, "evil\\x1B]0;x\\x07.jpg: error: No such file"},
      {"packstream", {"pack", "{dir}", "{dir}/out"}, 2, "is a folder"},
      {"packstream", {"squash", "{dir}/file.txt", "{dir}/out"}, 2, "must be pack or unpack"},
      {"packstream", {"pack", "{dir}/file.txt"}, 2, "too few arguments"},
      {"bookgen", {"{dir}", "{dir}/b.lib"}, 2, "is a folder"},
      {"bookgen", {"{dir}/empty.txt", "{dir}/b.lib"}, 1, "no opening lines in"},
      {"assetgen", {"{dir}/file.txt"}, 1, "is not a folder"},
      {"assetgen", {"a", "b"}, 2, "too many arguments"},
      {"pieceart", {"{dir}/sets.cpp", "{dir}/file.txt"}, 1, "no folder"},
      {"pieceart", {"{dir}/sets.cpp", "/proc"}, 1, "cannot write /proc/"},
      {"pgn-check", {}, 2, "usage: pgn-check FILE..."},
      {"perft", {}, 2, "no position file given"},
  };
  for (const RuleCase& c : cases) {
    if (!Built(c.tool)) continue;
    std::string shown = c.tool;
    for (const std::string& a : c.args) shown += " " + a;
    ExpectOneLine(Run(c.tool, c.args), c.status, c.says, shown);
  }
  // None of them wrote a file beside its input.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"cwd", "empty.txt", "file.txt"}));
}

// The output tools: a failed run leaves OUT as it was (a file, or a folder given by mistake),
// a good run replaces it, and no temporary file stays behind.
TEST_F(ToolRules, OutputIsReplacedOnlyByACompleteResult) {
  Write("list.txt", "Open Game: e2e4 e7e5\n");
  Write("bad.txt", "Open Game: e2e4 e7e5\nBroken\x1b[2J: e2e5\n");
  Write("empty.txt", "# nothing but a comment\n");
  Write("plain.bin", std::string(5000, 'x'));
  const std::string kept = "what the user had";
  auto keep = [&](const std::string& name) { Write(name, kept); };
  fs::create_directory(dir / "folder");

  struct Step {
    const char* tool;
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error ("" a good run)
    const char* out;   // the OUT that must be unchanged ("" none)
  };
  keep("book.lib");
  keep("unpacked.bin");
  keep("sets.cpp");
  const Step steps[] = {
      {"bookgen", {"{dir}/empty.txt", "{dir}/book.lib"}, 1, "no opening lines", "book.lib"},
      {"bookgen", {"{dir}/bad.txt", "{dir}/book.lib"}, 1, "bad.txt:2: illegal or unreadable move 'e2e5' in \"Broken\\x1B[2J\"", "book.lib"},
      {"bookgen", {"{dir}/list.txt", "{dir}/folder"}, 1, "cannot write", ""},
      {"packstream", {"unpack", "{dir}/plain.bin", "{dir}/unpacked.bin"}, 1, "packstream: error: ", "unpacked.bin"},
      {"packstream", {"pack", "{dir}/plain.bin", "{dir}/folder"}, 1, "is a folder", ""},
      {"pieceart", {"{dir}/sets.cpp", "/proc"}, 1, "cannot write", "sets.cpp"},
      {"pieceart", {"{dir}/folder"}, 1, "is a folder", ""},
  };
  for (const Step& s : steps) {
    const ToolRun r = Run(s.tool, s.args);
    EXPECT_EQ(r.status, s.status) << s.tool << "\n" << r.err;
    EXPECT_NE(r.err.find(s.says), std::string::npos) << s.tool << "\n" << r.err;
    if (*s.out) {
      EXPECT_EQ(ReadWhole(dir / s.out), kept) << s.tool;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder")) << s.tool << " removed the folder given as OUT";
    EXPECT_TRUE(Entries(dir / "folder").empty()) << s.tool;
  }

  // Good runs replace OUT.
  ToolRun r = Run("bookgen", {"{dir}/list.txt", "{dir}/book.lib"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadWhole(dir / "book.lib"), kept);
  r = Run("packstream", {"pack", "{dir}/plain.bin", "{dir}/packed.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run("packstream", {"unpack", "{dir}/packed.bin", "{dir}/unpacked.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWhole(dir / "unpacked.bin"), ReadWhole(dir / "plain.bin"));
  EXPECT_EQ((fs::status(dir / "book.lib").permissions() & fs::perms::owner_read), fs::perms::owner_read);

  // Ended by a file size limit part way through: OUT as it was, no temporary file.
  std::mt19937 rng(3);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = char(rng());
  Write("noise.bin", noise);
  keep("packed.bin");
  r = RunTool("packstream", Args({"pack", "{dir}/noise.bin", "{dir}/packed.bin"}),
              ToolSetting{cwd.string(), {}, [] {
                            rlimit limit{64 * 1024, 64 * 1024};
                            ::setrlimit(RLIMIT_FSIZE, &limit);
                            std::signal(SIGXFSZ, SIG_DFL);
                          }});
  EXPECT_EQ(r.signal, SIGXFSZ) << r.status << r.err;
  EXPECT_EQ(ReadWhole(dir / "packed.bin"), kept);

  for (const std::string& name : Entries(dir)) EXPECT_NE(name[0], '.') << name << " left behind";
}

// assetgen writes many files: one it cannot write stops the run with status 1 and leaves the
// files it did not reach as they were.
TEST_F(ToolRules, AssetgenKeepsWhatItCouldNotReplace) {
  fs::create_directories(dir / "out");
  Write("out/Sound", "a file where the folder should be");
  const ToolRun r = Run("assetgen", {"{dir}/out"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("assetgen: cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWhole(dir / "out/Sound"), "a file where the folder should be");
  EXPECT_TRUE(Entries(cwd).empty());
}

}  // namespace
