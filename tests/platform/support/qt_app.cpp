// One QApplication for every test of the GUI layer (offscreen unless a platform is chosen),
// and message boxes that answer instead of blocking.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/vcl/dialogs.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);  // lives to the end of the run
    korvane::vcl::SetMessageHook([](const korvane::vcl::TMessageRequest&) { return korvane::vcl::mrOk; });
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
