// The game itself, started on the test display and closed through the window system as a user
// closes it, ends with status 0 (it once ended with a segmentation fault every time).
#include <unistd.h>

#include <filesystem>

#include "tests/platform/close_window.h"

namespace {

TEST(ProgramClose, ClosingTheMainWindowEndsTheGameWithStatusZero) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("korvane_close_home_" + std::to_string(::getpid()));
  fs::create_directories(home);
  const auto end = korvane::test::StartAndClose("chess", {}, {{"KORVANE_HOME", home.string()}},
                                                std::chrono::milliseconds(2000));
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << "\n" << end.output;
  EXPECT_EQ(end.status, 0) << end.output;
  fs::remove_all(home);
}

}  // namespace
