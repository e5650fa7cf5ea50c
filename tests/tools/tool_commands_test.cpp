// The command-line tools as a user runs them: usage, bad arguments, unreadable and broken input,
// exit statuses, nothing binary echoed, temporary files gone. Each tool runs as a child process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Exactly one of the two numbers tells how the run ended: an exit leaves signal at 0, a death by
// signal leaves status at -1. A tool killed at the deadline therefore shows SIGKILL here.
struct Outcome {
  int status = -1;     // exit status, -1 when ended by a signal
  int signal = 0;
  std::string output;  // stdout and stderr together
};

// Runs a program of the build beside this test, with extra environment (an empty value
// unsets) and an optional step in the child before it starts (limits, signals).
Outcome RunCommand(const std::string& tool, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env = {},
            const std::function<void()>& inChild = {}) {
  // The link leads to the running test binary, so the tool is found beside it whatever the working
  // folder is.
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / tool;
  // Built before the fork, so parent and child agree on the name although getpid() differs between
  // them. Each run of this process reuses it, so runs must follow one another.
  const std::string capture = (fs::temp_directory_path() /
                               ("korvane_tool_" + std::to_string(::getpid()) + ".out")).string();
  const pid_t pid = ::fork();
  // The child leaves only through execv or _exit; a plain exit would flush the test's copied
  // buffers and run its exit handlers a second time.
  if (pid == 0) {
    // Opened before the environment changes, at a path the parent worked out: a TMPDIR meant for
    // the tool does not move the capture.
    FILE* out = std::fopen(capture.c_str(), "w");
    if (!out) ::_exit(127);
    ::dup2(fileno(out), 1);
    ::dup2(fileno(out), 2);
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Runs last before execv, since resource limits and ignored signals carry over into the new
    // program.
    if (inChild) inChild();
    // The pointers refer to strings owned by program and args, which stay alive until execv; execv
    // needs the closing null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome result;
  // A tool that hangs fails the test instead of holding the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs, which lets the loop look at the
  // clock between polls.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // After the kill a blocking waitpid collects the child, so no zombie stays and status holds
    // the SIGKILL decoded below.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << tool << " did not end within 120 s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Read only after the child has ended, so the output is complete. A capture that was never
  // created gives an empty string.
  std::ifstream in(capture, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  result.output = text.str();
  fs::remove(capture);
  return result;
}

// Lines of plain text: printable ASCII, valid UTF-8 beyond it, no control characters.
bool IsPlainText(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Tab, carriage return, escape and DEL do not pass here, and the next check turns them down.
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) continue;
    // 0x80 to 0xBF cannot begin a character, 0xC0 and 0xC1 would be overlong forms, and anything
    // above 0xF4 lies beyond U+10FFFF.
    if (c < 0xC2 || c > 0xF4) return false;
    // The number of continuation bytes that must follow: C3 A9 has a lead below 0xE0, so n is 1.
    const std::size_t n = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // C2 80 to C2 9F encode the control characters U+0080 to U+009F, which some terminals obey
    // like escape sequences.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    // Skips the continuation bytes; the loop's own step then passes the lead byte.
    i += n;
  }
  return true;
}

struct ToolCase {
  std::vector<std::string> args;  // "{dir}" stands for the test's folder
  int status;
  const char* says;  // a piece of the output
};

// Gives each test a folder of its own, named by process and test, holding binary.dat and
// empty.txt. Tests add their inputs with Write and run a table of cases through Check.
class ToolCommands : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = (fs::temp_directory_path() /
           ("korvane_tools_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name())).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Random bytes with line breaks now and then: a file that is no text at all.
    std::mt19937 rng(7);
    // The fixed seed makes the same bytes on every run. About one byte in seven becomes a line
    // break, so the 20000 bytes fall into nearly 3000 short lines.
    std::string noise(20000, '\0');
    for (char& c : noise) c = char(rng() % 7 == 0 ? '\n' : rng());
    Write("binary.dat", noise);
    Write("empty.txt", "");
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  // Runs each case and goes on after a failure, so one run reports every bad case. Besides status
  // and text, it wants no uncaught C++ exception ("terminate called"), plain text, and under 8000
  // bytes, which echoing the whole of binary.dat would exceed.
  void Check(const std::string& tool, const std::vector<ToolCase>& cases) {
    for (const ToolCase& c : cases) {
      std::vector<std::string> args;
      std::string shown = tool;
      for (std::string a : c.args) {
        // Only the first "{dir}" of an argument is replaced.
        if (auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir);
        shown += " " + a;
        args.push_back(a);
      }
      const Outcome o = RunCommand(tool, args);
      EXPECT_EQ(o.status, c.status) << shown << "\n" << o.output;
      EXPECT_NE(o.output.find(c.says), std::string::npos) << shown << "\n" << o.output;
      EXPECT_EQ(o.output.find("terminate called"), std::string::npos) << shown;
      EXPECT_TRUE(IsPlainText(o.output)) << shown << "\n" << o.output;
      EXPECT_LT(o.output.size(), 8000u) << shown;
    }
  }
};

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(ToolCommands, Perft) {
  // A benchmark: the sanitizer build leaves it out (KORVANE_BENCHMARKS).
  if (!KORVANE_BENCHMARKS_BUILT) GTEST_SKIP() << "perft is not in this build";
  Write("good.epd", "# counts\n" + kStart + " ;D1 20 ;D2 400\n");
  // One more than the true 400 at depth 2, so the file reads well but the count must be reported
  // as a mismatch.
  Write("wrong.epd", kStart + " ;D1 20 ;D2 401\n");
  // Depth 0 and the count "4x" make the two unreadable lines the case below expects; the third
  // line is sound and must not be counted.
  Write("broken.epd", kStart + " ;D0 1\n" + kStart + " ;D2 4x\n" + kStart + " ;D1 20\n");
  Write("comments.epd", "# nothing here\n\n");
  Check("perft", {
      {{"--help"}, 0, "usage: perft FILE"},
      {{}, 2, "no position file given"},
      {{"--verbose"}, 2, "unknown option"},
      {{"{dir}/good.epd", "abc"}, 2, "MAXDEPTH must be a whole number from 1 to 10"},
      {{"{dir}/good.epd", "0"}, 2, "not \"0\""},
      {{"{dir}/good.epd", "-3"}, 2, "not \"-3\""},
      {{"{dir}/good.epd", "3x"}, 2, "not \"3x\""},
      {{"{dir}/good.epd", "99999999999"}, 2, "MAXDEPTH"},
      {{"{dir}/good.epd", "2", "3"}, 2, "too many arguments"},
      {{"--fen", kStart, "2"}, 0, "400"},
      {{"--fen", kStart, "11"}, 2, "DEPTH must be"},
      {{"--fen", kStart}, 2, "--fen takes"},
      {{"--fen", "rnbqkbnr/pppppppp/8/8 w \x1b[2J", "1"}, 2, "cannot read FEN"},
      {{"{dir}/missing.epd"}, 2, "No such file"},
      {{"{dir}"}, 2, "is a folder"},
      {{"{dir}/good.epd", "2"}, 0, "perft: 1/1 positions match"},
      {{"{dir}/good.epd", "1"}, 0, "D1 20 ok"},
      {{"{dir}/wrong.epd", "2"}, 1, "MISMATCH"},
      {{"{dir}/broken.epd", "2"}, 1, "2 unreadable lines"},
      {{"{dir}/comments.epd"}, 1, "no positions"},
      {{"{dir}/binary.dat", "1"}, 1, "further unreadable lines are only counted"},
  });
}

TEST_F(ToolCommands, SearchBench) {
  // A benchmark: the sanitizer build leaves it out (KORVANE_BENCHMARKS).
  if (!KORVANE_BENCHMARKS_BUILT) GTEST_SKIP() << "search-bench is not in this build";
  // A mate in one, then a line that is no position.
  Write("one.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n");
  // The sound first line shows that a single bad line is enough for status 1.
  Write("mixed.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\nno position here\n");
  Check("search-bench", {
      {{"--help"}, 0, "usage: search-bench FILE"},
      {{}, 2, "no position file given"},
      {{"{dir}/one.epd", "--level", "19"}, 2, "from 1 to 9, not \"19\""},
      {{"{dir}/one.epd", "--level", "0"}, 2, "from 1 to 9"},
      {{"{dir}/one.epd", "--level", "2x"}, 2, "from 1 to 9"},
      {{"{dir}/one.epd", "--level"}, 2, "--level needs a level"},
      {{"{dir}/one.epd", "--fast"}, 2, "unknown option"},
      {{"{dir}/one.epd", "{dir}/one.epd"}, 2, "only one position file"},
      {{"{dir}/missing.epd"}, 2, "No such file"},
      {{"{dir}"}, 2, "is a folder"},
      {{"{dir}/one.epd", "--level", "1"}, 0, "search: 1 positions"},
      {{"{dir}/mixed.epd", "--level", "1"}, 1, "1 invalid"},
      {{"{dir}/empty.txt"}, 1, "no positions"},
  });
}

TEST_F(ToolCommands, PgnCheck) {
  Write("good.pgn", "[Event \"Club\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
  // After 1. e4 the king on e1 could reach e2, but e3 is two ranks away, so the move is illegal.
  Write("illegal.pgn", "[Event \"Club\"]\n\n1. e4 e5 2. Ke3 *\n");
  Check("pgn-check", {
      {{"--help"}, 0, "usage: pgn-check FILE"},
      {{}, 2, "usage: pgn-check FILE..."},
      {{"--strict", "{dir}/good.pgn"}, 2, "unknown option"},
      {{"{dir}/good.pgn"}, 0, "pgn: 1 games, 0 read errors, 0 round-trip mismatches"},
      {{"{dir}/illegal.pgn"}, 1, "1 read errors"},
      {{"{dir}"}, 2, "is a folder"},
      {{"{dir}/good.pgn", "{dir}/missing.pgn"}, 2, "No such file"},
      {{"{dir}/empty.txt"}, 1, "no game found"},
      {{"{dir}/binary.dat"}, 1, "read error"},
  });
}

TEST_F(ToolCommands, BenchPgnList) {
  // A benchmark: the sanitizer build leaves it out (KORVANE_BENCHMARKS).
  if (!KORVANE_BENCHMARKS_BUILT) GTEST_SKIP() << "bench_pgnlist is not in this build";
  Check("bench_pgnlist", {
      {{"--help"}, 0, "usage: bench_pgnlist"},
      {{"abc"}, 2, "MEGABYTES must be a whole number from 1 to 1024"},
      {{"0"}, 2, "not \"0\""},
      {{"2000"}, 2, "not \"2000\""},
      {{"1", "2"}, 2, "too many arguments"},
  });
  // Counts files in the test's folder by name prefix; rfind from position 0 matches only at the
  // start of the name.
  auto leftovers = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
      n += e.path().filename().string().rfind("pgnlist_bench_", 0) == 0;
    return n;
  };
  // Sends the tool's temporary files into the test's folder, where leftovers() can see them.
  const std::vector<std::pair<std::string, std::string>> env = {{"TMPDIR", dir}};

  Outcome o = RunCommand("bench_pgnlist", {"1"}, env);
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("file: 1.0 MB"), std::string::npos) << o.output;
  EXPECT_EQ(leftovers(), 0);

  o = RunCommand("bench_pgnlist", {"1"}, {{"TMPDIR", dir + "/missing"}});
  EXPECT_EQ(o.status, 2) << o.output;
  EXPECT_NE(o.output.find("no folder for temporary files"), std::string::npos) << o.output;

  // A full disk: writing fails part way.
  auto smallDisk = [](bool ignoreSignal) {
    return [ignoreSignal] {
      // 256 KiB is well below the 1 MB file asked for, so the limit strikes while it is being
      // written. Past it the kernel sends SIGXFSZ; if that is ignored, the write fails with an
      // error instead.
      rlimit limit{256 * 1024, 256 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
    };
  };
  // With the signal ignored the tool survives the failed write and must report it itself, with
  // status 2.
  o = RunCommand("bench_pgnlist", {"1"}, env, smallDisk(true));
  EXPECT_EQ(o.status, 2) << o.output;
  EXPECT_NE(o.output.find("cannot write"), std::string::npos) << o.output;
  EXPECT_EQ(leftovers(), 0);
  // Ended by a signal while writing: the files still go.
  o = RunCommand("bench_pgnlist", {"1"}, env, smallDisk(false));
  // The run must end by the signal itself: a tool that caught it and exited with a status would
  // leave signal at 0.
  EXPECT_EQ(o.signal, SIGXFSZ) << o.output;
  EXPECT_EQ(leftovers(), 0);
}

}  // namespace
