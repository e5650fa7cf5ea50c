// The QApplication for test programs that draw with OpenGL (files named *_gl_test.cpp): they run
// on the X display test.sh starts (KORVANE_TEST_DISPLAY) through the xcb platform, with the malloc
// tuning every GL program needs, and message boxes answered instead of blocking. Without that
// display every test of the program is skipped with a message.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include <gtest/gtest.h>

#include "platform/vcl/dialogs.h"

namespace {

// llvmpipe maps and unmaps multi-megabyte buffers on every draw unless glibc keeps them.
const bool kMallocTuned = [] {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  return true;
}();

class GlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("KORVANE_TEST_DISPLAY");
    if (!display || !*display) {
      std::fprintf(stderr, "GL tests skipped: KORVANE_TEST_DISPLAY is not set (run them through test.sh)\n");
      GTEST_SKIP() << "no X display for GL tests (KORVANE_TEST_DISPLAY unset)";
    }
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "gl_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);  // lives to the end of the run
    korvane::vcl::SetMessageHook([](const korvane::vcl::TMessageRequest&) { return korvane::vcl::mrOk; });
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace
