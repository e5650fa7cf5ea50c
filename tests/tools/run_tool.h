// Runs a program of the build (beside the test) as a child process, as a user runs it from a
// shell: its own working folder, environment changes, standard output and error kept apart.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::test {

struct ToolRun {
  int status = -1;  // exit status, -1 when ended by a signal
  int signal = 0;
  std::string out, err;
};

struct ToolSetting {
  std::string folder;  // working folder ("" the test's own)
  std::vector<std::pair<std::string, std::string>> env;  // an empty value unsets
  std::function<void()> inChild;  // a step in the child before the program starts (limits)
};

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                       const ToolSetting& setting = {}) {
  namespace fs = std::filesystem;
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / tool;
  const std::string stem = (fs::temp_directory_path() /
                            ("korvane_run_" + std::to_string(::getpid()))).string();
  const std::string outFile = stem + ".out", errFile = stem + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    FILE* out = std::fopen(outFile.c_str(), "w");
    FILE* err = std::fopen(errFile.c_str(), "w");
    if (!out || !err) ::_exit(127);
    ::dup2(fileno(out), 1);
    ::dup2(fileno(err), 2);
    if (!setting.folder.empty() && ::chdir(setting.folder.c_str()) != 0) ::_exit(127);
    for (const auto& [name, value] : setting.env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (setting.inChild) setting.inChild();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ToolRun result;
  // A program that hangs fails the test instead of holding the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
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
  result.out = ReadWhole(outFile);
  result.err = ReadWhole(errFile);
  fs::remove(outFile);
  fs::remove(errFile);
  return result;
}

}  // namespace korvane::test
