// The library's process-wide services: the application object SknAppInstance with its switches
// (visual styles, palette option, edit mode, pattern bitmap), the timer pool that runs any number
// of periodic callbacks on one timer of a hidden window, the timer objects controls use, and the
// guard against a second instance of a component on a form.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "widgets/ini_ctrl.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::HWND;
using vcl::TMessage;
using vcl::Word;

class TSknTimerPool;

// Ticks of the pool for one item: fires every (Interval / pool's MinInterval) ticks.
class TSknTimerItem : public TObject {
 public:
  // Raises EInvalidOperation "<class>: Invalid Owner or List" without pool or list. The item does
  // not add itself to the list.
  TSknTimerItem(TSknTimerPool* Pool, Word Ident, std::vector<TSknTimerItem*>* List);
  ~TSknTimerItem() override;  // disables and leaves the list

  int CallCount = -1;  // fires this many times, then disables itself; -1 = unlimited
  int Counter() const { return counter_; }
  bool Enabled() const { return enabled_; }
  // Nothing when unchanged or when enabling with a call count of 0; else stores and restarts
  // the count.
  void SetEnabled(bool Value);
  Word Ident() const { return ident_; }
  Word Interval() const { return interval_; }
  // Takes a multiple of the pool's MinInterval (0 = MinInterval); other values are ignored.
  void SetInterval(Word Value);
  int Ticks() const { return ticks_; }
  TSknTimerPool* Pool() const { return pool_; }
  vcl::TNotifyEvent OnTimer;

  void Fire();

 private:
  int counter_ = 0;
  bool enabled_ = true;
  Word ident_;
  Word interval_ = 1000;
  int ticks_;
  std::vector<TSknTimerItem*>* list_;
  TSknTimerPool* pool_;
};

using TSknTimerPoolEvent = std::function<void(TObject* Sender, Word Ident, int Counter)>;

class TSknTimerPool : public TSknCustomComponent {
 public:
  explicit TSknTimerPool(TComponent* AOwner) : TSknTimerPool(AOwner, 1000) {}
  TSknTimerPool(TComponent* AOwner, Word MinInterval);  // CreateWithInterval
  ~TSknTimerPool() override;

  Word MinInterval() const { return minInterval_; }
  // Takes a new value only while loading or being designed; at run time it stays.
  void SetMinInterval(Word Value);
  TSknTimerPoolEvent OnTimer;

  // Raises Exception for an identifier in use or an interval that is not a multiple of
  // MinInterval (the pool stays as it was); else adds the item, restarts the common schedule
  // and returns the item's index.
  int AddTimer(Word Ident, Word Interval, vcl::TNotifyEvent OnTimer);
  void RemoveTimer(Word Ident);
  void RemoveAllTimers();
  int IndexOf(Word Ident) const;
  TSknTimerItem* FindItem(Word Ident) const;
  int EnabledCount() const;
  bool HasTimerEvent() const { return bool(OnTimer); }
  int Count() const { return int(items_.size()); }
  TSknTimerItem* Items(int Index) const { return items_.at(std::size_t(Index)); }

  // The hidden window the platform timer ticks on (nullptr until first needed), its state and
  // its window procedure.
  HWND Window() const { return window_; }
  bool Active() const { return active_; }
  int TickCounter() const { return tickCounter_; }
  void WindowProcedure(TMessage& Message);
  // Starts (or with false stops) the platform timer; every item's schedule counts from now.
  void RestartPlatformTimer(bool Start);

 private:
  void DispatchTick();
  bool active_ = false;
  bool inHandler_ = false;
  HWND window_ = nullptr;
  int tickCounter_ = 0;
  Word minInterval_;
  std::vector<TSknTimerItem*> items_;
  bool busy_ = false;
};

class TSknTimer : public TObject {
 public:
  // Global timers run on the application's pool (interval rounded up to 50 ms), private ones on
  // a platform timer of their own. A global timer that finds no free slot raises
  // EOutOfResources "Nicht genügend Timer verfügbar".
  TSknTimer(Word Interval, vcl::TNotifyEvent OnTimer, bool Enabled, bool Global);
  ~TSknTimer() override;

  void Start();
  void Stop();
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  Word Interval() const { return interval_; }
  void SetInterval(Word Value);
  bool Global() const { return global_; }
  Word TimerId() const { return timerId_; }
  vcl::TNotifyEvent OnTimer;

 private:
  void DoTimer(TObject* Sender);
  std::unique_ptr<vcl::TTimer> timer_;
  Word timerId_ = 0;
  bool global_;
  bool enabled_;
  Word interval_;
};

class TSknApplication : public TComponent {
 public:
  TSknApplication();
  ~TSknApplication() override;

  // Bit 0, the palette option, is the only one read: bitmaps are then drawn without selecting
  // their palettes on displays of 8 bits or fewer.
  std::uint8_t Options = 0x36;
  TSknIniCtrl* IniCtrl() const { return iniCtrl_.get(); }
  std::uint8_t EditMode() const { return editMode_; }
  void SetEditMode(std::uint8_t Value);
  vcl::TNotifyEvent OnEditModeChange;
  TSknTimerPool* TimerPool() const { return timerPool_.get(); }
  // Set by the message box while it shows.
  TObject* MessageBoxStyle = nullptr;
  bool PrevInstance() const { return prevInstance_; }
  bool LibraryControlsOnly = false;
  bool ComboTheming = false;

  // No visual styles on this system: never available, never enabled.
  bool ThemesAvailable() const;
  bool ThemesEnabled() const { return themesEnabled_ && ThemesAvailable(); }
  void SetThemesEnabled(bool Value);
  void InitThemeSupport() { themesEnabled_ = ThemesAvailable(); }
  // Tells every visible form's controls that the theme changed.
  void BroadcastThemeChange();

  // An 8 x 8 checkerboard of Color and white, owned here; the same bitmap, not redrawn, for the
  // same colour.
  vcl::TBitmap* GetPatternBitmap(vcl::TColor Color);
  // Identifier $FD00 + the lowest free slot, or 0 when all 250 are used. Exceptions of the pool
  // pass through and leave the slot free.
  Word AddGlobalTimer(Word Interval, vcl::TNotifyEvent OnTimer);
  void RemoveGlobalTimer(Word Id);
  TSknTimerItem* TimerItem(Word Id) const;

 private:
  std::unique_ptr<TSknIniCtrl> iniCtrl_;
  std::uint8_t editMode_ = 1;
  std::unique_ptr<vcl::TBitmap> pattern_;
  vcl::TColor lastPatternColor_ = vcl::clNone;
  std::unique_ptr<TSknTimerPool> timerPool_;
  vcl::HANDLE mutex_ = nullptr;
  bool prevInstance_ = false;
  bool themesEnabled_ = true;
};

// The one application object, from library start-up to shut-down.
extern TSknApplication* SknAppInstance;
// The 250 global timer slots (1..250; index 0 unused).
extern std::array<bool, 251> SknGlobalTimerSlots;
// Whether the visual-styles library was loaded at start-up: never, on this system.
extern bool SknThemeLibraryLoaded;

// A test of a component's class (descendants count).
using TSknComponentClass = std::function<bool(const TComponent*)>;
template <class T> TSknComponentClass SknClassOf() {
  return [](const TComponent* c) { return dynamic_cast<const T*>(c) != nullptr; };
}
// True (not allowed) when Owner is not a form, or owns more than one component of the class;
// False for a missing class. There are no data modules here, so AllowDataModule changes nothing.
bool SknCheckOneInstance(const TComponent* Owner, const TSknComponentClass& ComponentClass,
                         bool AllowDataModule);

class SknEOneInstError : public vcl::Exception {
 public:
  // Kind 0: a wrong owner or a second instance on a form; 1: a second control in the project.
  SknEOneInstError(const std::string& ClassName, int Kind);
};

}  // namespace korvane::widgets
