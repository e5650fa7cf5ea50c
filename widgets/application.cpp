/*
 * Multiplexes any number of periodic callbacks onto one platform timer and keeps the process-wide
 * object through which controls reach it. A WM_TIMER message enters the pool's WindowProcedure,
 * DispatchTick picks the items due on that tick, and Fire calls the item's own handler or, without
 * one, the pool's. A global TSknTimer borrows a slot and an item from the pool of SknAppInstance,
 * which must therefore exist before such a timer starts; a private one owns a vcl::TTimer instead.
 * Theme broadcasts, the pattern bitmap and the one-instance check stand apart from the timers.
 */
#include "widgets/application.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "platform/settings/paths.h"
#include "platform/vcl/forms.h"
#include "widgets/messages.h"
#include "widgets/themes.h"

namespace korvane::widgets {

using vcl::EInvalidOperation;
using vcl::EOutOfResources;

TSknApplication* SknAppInstance = nullptr;
std::array<bool, 251> SknGlobalTimerSlots{};
bool SknThemeLibraryLoaded = false;

namespace {

const char* const kNoTimers = "Nicht genügend Timer verfügbar";
constexpr Word kGlobalTimerBase = 0xFD00;
constexpr int kGlobalTimerSlots = 250;

// Goes from INT_MAX back to 0, as signed overflow is undefined. The result is never negative, so a
// CallCount of -1 is never matched in Fire.
int Wrapped(int v) { return v == INT_MAX ? 0 : v + 1; }

// The program's file name, upper case, without folder: the name of its mutex.
std::string ProgramMutexName() {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // The error_code overload reports a failed read without throwing, so the mutex still gets a name
  // here.
  if (ec || path.empty()) path = "KORVANE";
  std::transform(path.begin(), path.end(), path.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// ---- TSknTimerItem

TSknTimerItem::TSknTimerItem(TSknTimerPool* Pool, Word Ident, std::vector<TSknTimerItem*>* List)
    : ident_(Ident), list_(List), pool_(Pool) {
  if (!Pool || !List) throw EInvalidOperation(ClassName() + ": Invalid Owner or List");
  // Matches the default interval of 1000: a pool step of 50 gives 20 ticks. A step above 1000
  // would give 0, and the lower bound of 1 keeps the modulo in DispatchTick from dividing by zero.
  ticks_ = std::max(1, 1000 / Pool->MinInterval());
}

TSknTimerItem::~TSknTimerItem() {
  enabled_ = false;
  OnTimer = nullptr;
  // RemoveAllTimers relies on this: its loop deletes the last item until the list is empty, and
  // would not end if items stayed listed.
  list_->erase(std::remove(list_->begin(), list_->end(), this), list_->end());
}

void TSknTimerItem::SetEnabled(bool Value) {
  if (Value == enabled_ || (Value && CallCount == 0)) return;
  enabled_ = Value;
  // An item that used up its CallCount gets a full new run when it is enabled again.
  counter_ = 0;
}

void TSknTimerItem::SetInterval(Word Value) {
  const Word min = pool_->MinInterval();
  if (Value == 0) Value = min;
  // With a pool step of 50, 200 is stored as 4 ticks, while 120 leaves the old interval and count
  // in place.
  if (Value == interval_ || Value % min != 0) return;
  ticks_ = Value / min;
  interval_ = Value;
  counter_ = 0;
}

void TSknTimerItem::Fire() {
  if (!enabled_) return;
  counter_ = Wrapped(counter_);
  // Disabled before the handler is called, so the handler of the last call already sees Enabled()
  // as false and can start a new run with SetEnabled(true).
  if (counter_ == CallCount) enabled_ = false;
  // Copies: a handler may remove this item or clear the events.
  if (OnTimer) {
    vcl::TNotifyEvent event = OnTimer;
    // The sender is the pool, not the item. Nothing after this call touches the item, which the
    // handler may have deleted.
    event(pool_);
  } else if (pool_->OnTimer) {
    TSknTimerPoolEvent event = pool_->OnTimer;
    event(pool_, ident_, counter_);
  }
}

// ---- TSknTimerPool

TSknTimerPool::TSknTimerPool(TComponent* AOwner, Word MinInterval)
    : TSknCustomComponent(AOwner), minInterval_(std::max<Word>(MinInterval, 1)) {}

TSknTimerPool::~TSknTimerPool() {
  RemoveAllTimers();
  // The window goes last, because RemoveAllTimers still has to kill the timer that ticks on it.
  if (window_) vcl::DeallocateHWnd(window_);
}

void TSknTimerPool::SetMinInterval(Word Value) {
  if ((IsLoading() || IsDesigning()) && Value > 0) minInterval_ = Value;
}

int TSknTimerPool::AddTimer(Word Ident, Word Interval, vcl::TNotifyEvent OnTimer) {
  if (!items_.empty() && IndexOf(Ident) >= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Timer identifier $%04X is already in use", unsigned(Ident));
    throw vcl::Exception(text);
  }
  if (Interval < minInterval_ || Interval % minInterval_ != 0)
    throw vcl::Exception("Interval not compatible with MinInterval property!");
  auto* item = new TSknTimerItem(this, Ident, &items_);
  items_.push_back(item);
  // For 1000 this returns at once, which is right because the constructor has already set the
  // matching tick count.
  item->SetInterval(Interval);
  item->OnTimer = std::move(OnTimer);
  RestartPlatformTimer(true);
  return IndexOf(Ident);
}

void TSknTimerPool::RemoveTimer(Word Ident) {
  // Makes DispatchTick skip its work while an item is being removed; the destructor clears the
  // flag on the early return too.
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(busy_);
  TSknTimerItem* item = FindItem(Ident);
  if (!item) return;
  item->SetEnabled(false);
  item->OnTimer = nullptr;
  delete item;
  // While other items remain, the platform timer runs on and their phase is not disturbed.
  if (items_.empty()) RestartPlatformTimer(false);
}

void TSknTimerPool::RemoveAllTimers() {
  RestartPlatformTimer(false);
  while (!items_.empty()) delete items_.back();
}

int TSknTimerPool::IndexOf(Word Ident) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Ident() == Ident) return int(i);
  return -1;
}

TSknTimerItem* TSknTimerPool::FindItem(Word Ident) const {
  int i = IndexOf(Ident);
  return i < 0 ? nullptr : items_[std::size_t(i)];
}

int TSknTimerPool::EnabledCount() const {
  return int(
      std::count_if(items_.begin(), items_.end(), [](TSknTimerItem* i) { return i->Enabled(); }));
}

void TSknTimerPool::RestartPlatformTimer(bool Start) {
  if (IsDesigning()) return;
  // Created at the first start and kept through later stops, so a restart reuses the same window.
  if (Start && !window_) window_ = vcl::AllocateHWnd([this](TMessage& m) { WindowProcedure(m); });
  active_ = false;
  if (window_) vcl::KillTimer(window_, 1);
  if (Start && EnabledCount() > 0) {
    if (vcl::SetTimer(window_, 1, minInterval_) == 0) throw EOutOfResources(kNoTimers);
    // Starting at 1 makes an item of 4 ticks fire on the fourth tick, a whole interval after the
    // restart. Starting at 0 would fire every enabled item on the first tick, since 0 % n is 0.
    tickCounter_ = 1;
    active_ = true;
  }
}

void TSknTimerPool::WindowProcedure(TMessage& Message) {
  if (Message.Msg != vcl::WM_TIMER) {
    Message.Result = 0;
    return;
  }
  // A handler that pumps messages can bring in another WM_TIMER. That tick is dropped and not
  // counted, so handlers do not nest.
  if (inHandler_) return;
  inHandler_ = true;
  try {
    DispatchTick();
  } catch (const std::exception& e) {
    // Cleared on every exit: one raising handler must not stop every timer of the program.
    inHandler_ = false;
    if (vcl::Application) vcl::Application->ShowException(e);
    return;
  }
  inHandler_ = false;
}

void TSknTimerPool::DispatchTick() {
  if (busy_) return;
  // Indexed, with the size read again on each turn, because a handler may add or remove items and
  // so invalidate iterators.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    TSknTimerItem* item = items_[i];
    if (item->Enabled() && tickCounter_ % item->Ticks() == 0) item->Fire();
  }
  tickCounter_ = Wrapped(tickCounter_);
}

// ---- TSknTimer

TSknTimer::TSknTimer(Word Interval, vcl::TNotifyEvent OnTimer, bool Enabled, bool Global)
    : OnTimer(std::move(OnTimer)), global_(Global), enabled_(Enabled), interval_(Interval) {
  // A disabled timer is set up as well, so that SetEnabled later has an item or a platform timer
  // to switch.
  Start();
}

TSknTimer::~TSknTimer() { Stop(); }

void TSknTimer::Start() {
  // Releases the earlier slot or timer first, so calling Start again does not hold two.
  Stop();
  // The lambda holds this object's address, which is why the destructor has to call Stop. OnTimer
  // is looked up at each tick, so it can be replaced while the timer runs.
  auto handler = [this](TObject* Sender) { DoTimer(Sender); };
  if (global_) {
    if (!SknAppInstance) throw EInvalidOperation("The widget library is not started");
    // Rounded up to the pool's 50 ms steps, within 16 bits.
    const Word rounded = Word(std::min(65500, (interval_ + 49) / 50 * 50));
    // A request for 120 arrives here as (120 + 49) / 50 * 50 = 150. The cap of 65500 is the
    // largest multiple of 50 that a Word can hold.
    Word id = SknAppInstance->AddGlobalTimer(rounded, handler);
    if (id == 0) throw EOutOfResources(kNoTimers);
    timerId_ = id;
    // Pool items begin enabled, so the wanted state has to be applied afterwards.
    if (TSknTimerItem* item = SknAppInstance->TimerItem(id)) item->SetEnabled(enabled_);
  } else {
    timer_ = std::make_unique<vcl::TTimer>(nullptr);
    timer_->SetEnabled(enabled_);
    timer_->SetInterval(interval_);
    timer_->OnTimer = handler;
  }
}

void TSknTimer::Stop() {
  if (global_ && timerId_ != 0) {
    // The application object may already be gone at shut-down; then only the identifier is
    // forgotten.
    if (SknAppInstance) {
      if (TSknTimerItem* item = SknAppInstance->TimerItem(timerId_)) {
        item->SetEnabled(false);
        item->OnTimer = nullptr;
      }
      SknAppInstance->RemoveGlobalTimer(timerId_);
    }
    timerId_ = 0;
  }
  if (timer_) {
    timer_->SetEnabled(false);
    timer_.reset();
  }
}

void TSknTimer::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  // Stored even while the timer is stopped, so the next Start applies it.
  enabled_ = Value;
  if (timer_) timer_->SetEnabled(Value);
  else if (timerId_ && SknAppInstance)
    if (TSknTimerItem* item = SknAppInstance->TimerItem(timerId_)) item->SetEnabled(Value);
}

void TSknTimer::SetInterval(Word Value) {
  if (Value == interval_) return;
  interval_ = Value;
  if (timer_) timer_->SetInterval(Value);
  else if (timerId_ && SknAppInstance)
    if (TSknTimerItem* item = SknAppInstance->TimerItem(timerId_)) item->SetInterval(Value);
}

void TSknTimer::DoTimer(TObject*) {
  // Handlers receive this timer as sender in both modes, instead of the pool or the inner TTimer.
  if (OnTimer) OnTimer(this);
}

// ---- TSknApplication

TSknApplication::TSknApplication() : TComponent(nullptr) {
  if (!IsDesigning()) {
    bool exists = false;
    // The name carries no folder, so equally named programs in different folders share it.
    mutex_ = vcl::CreateMutex(ProgramMutexName(), exists);
    prevInstance_ = exists;  // nothing else reacts to it
  }
  // The step of 50 must agree with the rounding in TSknTimer::Start, because AddTimer raises for
  // an interval that is not a multiple of it.
  timerPool_ = std::make_unique<TSknTimerPool>(nullptr, 50);
  editMode_ = 1;
  iniCtrl_ = std::make_unique<TSknIniCtrl>(nullptr);
}

TSknApplication::~TSknApplication() {
  iniCtrl_.reset();
  pattern_.reset();
  timerPool_.reset();
  if (mutex_) vcl::CloseHandle(mutex_);
}

// The flag is tested first, so IsThemeActive is not called without the library.
bool TSknApplication::ThemesAvailable() const { return SknThemeLibraryLoaded && IsThemeActive(); }

void TSknApplication::SetThemesEnabled(bool Value) {
  if (Value == themesEnabled_ || (Value && !ThemesAvailable())) return;
  themesEnabled_ = Value;
  // Telling the application window and the theme library needs the visual-styles library,
  // which this system does not have.
  if (IsDesigning() || !SknThemeLibraryLoaded) return;
  BroadcastThemeChange();
}

namespace {
// Walks depth first, each parent before its children. Controls without a window of their own are
// passed over.
void NotifyThemeChildren(vcl::TWinControl* parent) {
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* child = dynamic_cast<vcl::TWinControl*>(parent->Controls(i))) {
      child->Perform(vcl::WM_THEMECHANGED);
      NotifyThemeChildren(child);
    }
}
}  // namespace

void TSknApplication::BroadcastThemeChange() {
  if (!vcl::Screen) return;
  for (int f = 0; f < vcl::Screen->FormCount(); ++f) {
    vcl::TCustomForm* form = vcl::Screen->Forms(f);
    if (!form || !form->Visible()) continue;
    // This message reaches only the form's direct children, windowed or not; WM_THEMECHANGED then
    // goes to windowed controls at every depth, and to the form itself last.
    for (int i = 0; i < form->ControlCount(); ++i) form->Controls(i)->Perform(CM_SKNTHEMECHANGED);
    NotifyThemeChildren(form);
    if (!LibraryControlsOnly) form->Perform(vcl::WM_THEMECHANGED);
  }
}

void TSknApplication::SetEditMode(std::uint8_t Value) {
  if (Value == editMode_) return;
  editMode_ = Value;
  if (OnEditModeChange) OnEditModeChange(this);
}

// One bitmap serves all colours, so a pointer from an earlier call shows the new pattern after a
// call with another colour.
vcl::TBitmap* TSknApplication::GetPatternBitmap(vcl::TColor Color) {
  if (pattern_ && Color == lastPatternColor_) return pattern_.get();
  if (!pattern_) {
    pattern_ = std::make_unique<vcl::TBitmap>(8, 8);
    pattern_->Canvas()->Brush()->SetColor(vcl::clWhite);
    pattern_->Canvas()->FillRect(vcl::TRect(0, 0, 8, 8));
  }
  // Only squares with an odd x + y are painted: (1,0) takes the colour while (0,0) keeps the white
  // laid down at creation.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 != 0) pattern_->Canvas()->SetPixels(x, y, Color);
  lastPatternColor_ = Color;
  return pattern_.get();
}

Word TSknApplication::AddGlobalTimer(Word Interval, vcl::TNotifyEvent OnTimer) {
  int slot = 1;
  while (slot <= kGlobalTimerSlots && SknGlobalTimerSlots[std::size_t(slot)]) ++slot;
  if (slot > kGlobalTimerSlots) return 0;
  // Slot 1 gives 0xFD01 and slot 250 gives 0xFDFA.
  const Word id = Word(kGlobalTimerBase + slot);
  timerPool_->AddTimer(id, Interval, std::move(OnTimer));
  // Marked only after AddTimer has returned; marking it earlier would lose the slot if the pool
  // raised.
  SknGlobalTimerSlots[std::size_t(slot)] = true;
  return id;
}

void TSknApplication::RemoveGlobalTimer(Word Id) {
  // Keeps the array index within 1 to 250 and leaves pool timers with other identifiers alone. The
  // 0 that stands for a failed AddGlobalTimer is ignored as well.
  if (Id <= kGlobalTimerBase || Id > kGlobalTimerBase + kGlobalTimerSlots) return;
  timerPool_->RemoveTimer(Id);
  SknGlobalTimerSlots[std::size_t(Id - kGlobalTimerBase)] = false;
}

TSknTimerItem* TSknApplication::TimerItem(Word Id) const { return timerPool_->FindItem(Id); }

// ---- One-instance guard

bool SknCheckOneInstance(const TComponent* Owner, const TSknComponentClass& ComponentClass, bool) {
  if (!Owner || !dynamic_cast<const vcl::TCustomForm*>(Owner)) return true;
  if (!ComponentClass) return false;
  int count = 0;
  for (int i = 0; i < Owner->ComponentCount(); ++i) count += ComponentClass(Owner->Components(i));
  // One match is allowed, because the component being checked may already be among those the form
  // owns.
  return count > 1;
}

// Any Kind other than 0 gets the project wording.
SknEOneInstError::SknEOneInstError(const std::string& ClassName, int Kind)
    : vcl::Exception(
          Kind == 0 ? ClassName + ":\rInvalid owner (<>TForm) or second instance on a form"
                    : ClassName + ":\rAlready one " + ClassName + " control in this project!") {}

}  // namespace korvane::widgets
