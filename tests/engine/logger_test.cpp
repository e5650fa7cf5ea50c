/*
 * Runs the logger against real files and checks the exact text it leaves behind. The fixture
 * points KORVANE_HOME at an empty folder before each test, and the tests start the logger, write
 * through the global Logger pointer, stop it and read the file back. The environment has to be set
 * before StartLogger for the log to land in that folder.
 */
#include "engine/logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

using namespace korvane::engine;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n line ends that the patterns expect. A file that cannot be opened
// reads as an empty string, which then fails the match.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test writes its log into a fresh KORVANE_HOME, with the C locale's time format.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running in parallel out of each other's folders.
    home_ = fs::temp_directory_path() /
            ("korvane-logger-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    setenv("LC_ALL", "C", 1);
  }
  void TearDown() override {
    // Stops the logger before its folder is deleted. Several tests have already stopped it
    // themselves, so a second stop must do no harm.
    StopLogger();
    fs::remove_all(home_);
  }
  fs::path home_;
};

const std::string kTime = "[0-9]{2}:[0-9]{2}:[0-9]{2}";
// Used with regex_match, which must cover the whole file, so any extra entry fails the test.
const std::string kStart =
    "STATUS INFO : @ " + kTime + " MSG : Starting Application IN : Initialization\r\n\r\n";
const std::string kStop =
    "STATUS INFO : @ " + kTime + " MSG : Terminating Application IN : Finalization\r\n\r\n";

}  // namespace

TEST_F(LoggerTest, StartEntryIsWrittenAtOnce) {
  StartLogger();
  ASSERT_NE(Logger, nullptr);
  EXPECT_EQ(Logger->Path(), (home_ / "korvane.log").string());
  EXPECT_TRUE(std::regex_match(readFile(home_ / "korvane.log"), std::regex(kStart)))
      << readFile(home_ / "korvane.log");
}

TEST_F(LoggerTest, EachRunRewritesTheLog) {
  StartLogger();
  // This entry would survive in the file if the second start appended to it.
  Logger->Log("first run only", "test");
  StopLogger();
  EXPECT_EQ(Logger, nullptr);
  StartLogger();
  StopLogger();
  const std::string text = readFile(home_ / "korvane.log");
  EXPECT_TRUE(std::regex_match(text, std::regex(kStart + kStop))) << text;
}

TEST_F(LoggerTest, UnwritableFolderIsSkippedWithOneLine) {
  // A folder below a regular file cannot be created, not even by root.
  std::ofstream(home_ / "plain") << "x";
  setenv("KORVANE_HOME", (home_ / "plain" / "home").c_str(), 1);
  ::testing::internal::CaptureStderr();
  // Start, entry and stop all fall within the capture, so the single line allowed covers the three
  // together. Logger must still be set for the call in between.
  StartLogger();
  Logger->Log("ignored", "test");
  StopLogger();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("korvane.log"), std::string::npos);
}

// startup-bench reads the first frame of each view from the log: one line per view, with the
// milliseconds since the process started.
TEST_F(LoggerTest, TheFirstFrameOfEachViewIsLoggedOnce) {
  StartLogger();
  // Each view is reported twice, interleaved, so remembering only the last view would not be
  // enough.
  for (const char* view : {"2D", "3D", "2D", "3D"}) LogFirstFrame(view);
  StopLogger();
  const std::string text = readFile(home_ / "korvane.log");
  for (const std::string view : {"2D", "3D"}) {
    const std::regex line("MSG : First " + view + " frame shown [0-9]+ ms after the process start IN : Start");
    // Counts every match in the text, so a missing line and a repeated one both fail.
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()), 1)
        << text;
  }
}
