// What the sound layer says: a machine without a sound device is one line, in the log when the
// program keeps one, and the audio libraries leave the terminal alone while a device opens.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound/output.h"

namespace korvane::sound::test {
namespace {

constexpr const char* NoDeviceLine = "No sound device: the program runs without sound.";

// OpenAL's log level is the sound layer's to set, before OpenAL's first call: a level from the
// environment goes before any case runs. (Removed in a case, it would undo the layer's own
// setting when an earlier case of the same process had already opened the output.)
const bool kOwnLogLevel = [] {
  ::unsetenv("ALSOFT_LOGLEVEL");
  return true;
}();

std::vector<std::string>& Logged() {
  static std::vector<std::string> lines;
  return lines;
}

// Standard error of the process goes to a file while the capture lives.
class StderrCapture {
 public:
  StderrCapture()
      : path_(std::filesystem::temp_directory_path() /
              ("korvane-stderr-" + std::to_string(::getpid()))) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() {
    Restore();
    std::filesystem::remove(path_);
  }
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

class SoundLogTest : public ::testing::Test {
 protected:
  void SetUp() override { Logged().clear(); }
  void TearDown() override {
    SetLogSink(nullptr);
    SetOutputKind(OutputKind::Device);
  }
  static void LogToList() {
    SetLogSink([](const std::string& line) { Logged().push_back(line); });
  }
};

TEST_F(SoundLogTest, NoDeviceIsOneLineInTheLogOrElseOnStandardError) {
  for (const bool sink : {true, false}) {
    Logged().clear();
    if (sink) LogToList();
    else SetLogSink(nullptr);
    StderrCapture err;
    SetOutputKind(OutputKind::None);
    EXPECT_FALSE(OpenOutput());
    EXPECT_FALSE(OpenOutput()) << "asked again: no second line";
    const std::string text = err.Text();
    if (sink) {
      EXPECT_EQ(Logged(), std::vector<std::string>{NoDeviceLine});
      EXPECT_EQ(text, "");
    } else {
      EXPECT_TRUE(Logged().empty());
      EXPECT_EQ(text, std::string(NoDeviceLine) + "\n");
    }
  }
}

// The system's device through ALSA alone, as on a desktop without PulseAudio: with a card it
// opens, without one ALSA's complaints and the no-device line go to the log. Either way the
// terminal hears nothing. (OpenAL reads these settings at its first call in the process.)
TEST_F(SoundLogTest, OpeningTheDeviceThroughAlsaPrintsNothing) {
  ::setenv("ALSOFT_DRIVERS", "alsa", 1);
  LogToList();
  StderrCapture err;
  SetOutputKind(OutputKind::Device);
  const bool opened = OpenOutput();
  CloseOutput();
  EXPECT_EQ(err.Text(), "");
  if (!opened) {
    ASSERT_FALSE(Logged().empty());
    EXPECT_EQ(Logged().back(), NoDeviceLine);
  }
}

}  // namespace
}  // namespace korvane::sound::test
