// The test programs of the widget library: one QApplication for the whole run, created once before
// the first test unless the program already has one, then the library's start-up; shut-down and
// the application's end after the last test.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "widgets/library.h"

namespace {

class WidgetsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc_, argv_);
    korvane::widgets::SknLibraryStartup();
  }
  void TearDown() override {
    korvane::widgets::SknLibraryShutdown();
    app_.reset();
  }

 private:
  int argc_ = 1;
  char name_[16] = "korvane_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

}  // namespace
