/*
 * Makes a Qt application that lasts until exit, unless one already exists.
 */
#include "tools/assetgen/gui_application.h"

#include <QGuiApplication>

#include <memory>

namespace korvane::assetgen {

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  // Must precede construction, which reads it; a preset platform wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because the application keeps referring to argc and argv.
  static int argc = 1;
  static char name[] = "assetgen";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace korvane::assetgen
