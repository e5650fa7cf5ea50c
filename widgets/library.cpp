#include "widgets/library.h"

#include "widgets/application.h"
#include "widgets/bevel.h"
#include "widgets/captions.h"
#include "widgets/face_controller.h"
#include "widgets/face_settings.h"
#include "widgets/glyph.h"
#include "widgets/gradient.h"
#include "widgets/lists.h"
#include "widgets/sysinfo.h"
#include "widgets/text_glyph.h"
#include "widgets/wndproc_component.h"

namespace korvane::widgets {

namespace {
bool started = false;
}  // namespace

// The library's start-up steps in their fixed order; the shut-down undoes them in reverse.
void SknLibraryStartup() {
  if (started) return;
  // The glyph cache starts empty: the first glyph makes it.
  if (GlyphCache && GlyphCache->IsEmpty()) {
    delete GlyphCache;
    GlyphCache = nullptr;
  }
  // The operating-system flags (there is no composition library to bind).
  SknInitOSFlags();
  // The theme manager, without owner.
  SknThemeManager = new TSknXPThemeManager(nullptr);
  // The visual-styles library (never present here), then the application object with its named
  // mutex and its 50 ms timer pool.
  SknThemeLibraryLoaded = false;
  SknAppInstance = new TSknApplication();
  // The global container with the two default lists.
  SknCreateGlobalContainer();
  // The paint classes, so stored forms find their properties by class name.
  SknRegisterCaptionClasses();
  SknRegisterGradientClass();
  SknRegisterBevelClass();
  SknRegisterButtonLayoutClasses();
  // The eight face-setting classes, the fill and effect objects and the face controller.
  SknRegisterFaceControllerClass();
  // The control-state table.
  SknInitStateTable();
  started = true;
}

void SknLibraryShutdown() {
  if (!started) return;
  SknFreeStateTable();
  SknFreeGlobalContainer();
  delete SknAppInstance;
  SknAppInstance = nullptr;
  SknGlobalTimerSlots.fill(false);
  delete SknThemeManager;
  SknThemeManager = nullptr;
  started = false;
}

bool SknLibraryStarted() { return started; }

}  // namespace korvane::widgets
