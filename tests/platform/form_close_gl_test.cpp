// Closing a program's main form through the window system ends the program with status 0,
// whether or not its main tore the application down before returning. The program
// (child/form_close_child.cpp) runs as a child process on the test display.
#include "tests/platform/close_window.h"

namespace {

TEST(FormClose, ClosingTheMainFormEndsTheProgramWithStatusZero) {
  // "finalize": main tears the application down; "leave": the static destructor meets it alive.
  for (const char* mode : {"finalize", "leave"}) {
    const auto end = korvane::test::StartAndClose("form_close_child", {mode});
    EXPECT_TRUE(end.exited) << mode << ": ended by signal " << end.signal << "\n" << end.output;
    EXPECT_EQ(end.status, 0) << mode << "\n" << end.output;
    EXPECT_NE(end.output.find("closed"), std::string::npos) << mode << "\n" << end.output;
  }
}

}  // namespace
