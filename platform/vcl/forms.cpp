/*
 * Runs the application, its screen and its forms on top of Qt while keeping window handles, posted
 * messages and blocking sends in the Win32 style. Controls are registered under numeric handles,
 * and messages look their target up by handle. Posted messages travel as Qt events to one pump
 * object on the GUI thread; sends and synchronised calls from other threads wait in a separate
 * queue that the GUI thread serves before and after it processes events. Forms turn their border,
 * icon and state settings into Qt window flags, and a modal form runs its own loop over the same
 * message handling. Initialize comes before Run, and Finalize before main returns.
 */
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/internal.h"
#include "platform/vcl/message_wait.h"
#include "platform/vcl/runtime_dir.h"
#include "platform/vcl/widget.h"

namespace korvane::vcl {

using detail::Q;
using detail::S;

namespace {

// ---- Window handles

std::mutex gWindowsMutex;
// Maps handles to controls without owning them. Lookups and changes both happen under
// gWindowsMutex.
std::unordered_map<std::uintptr_t, TWinControl*> gWindows;
// Handles count up in steps of 4 (0x1000, 0x1004, 0x1008) and are not handed out again, so a stale
// handle finds nothing instead of a newer control.
std::uintptr_t gNextHandle = 0x1000;

// ---- Cross-thread work for the GUI thread: sends and synchronised calls.

struct PendingCall {
  std::function<void()> fn;
  // Written and tested under gPendingMutex, so a waiting thread cannot miss the change.
  bool done = false;
  bool wait = false;
};

std::mutex gPendingMutex;
std::condition_variable gPendingDone;
// Calls run in the order they were queued. The shared pointer lets the queue drop its entry while
// the waiting thread still reads done from it.
std::deque<std::shared_ptr<PendingCall>> gPending;

constexpr QEvent::Type kPostedMessage = QEvent::Type(QEvent::User + 0x4B0);
constexpr QEvent::Type kWake = QEvent::Type(QEvent::User + 0x4B1);

struct PostedMessage;

// Posted messages not delivered yet, so that RemovePendingMessages can drop some of them. Never
// freed: Qt may free undelivered events when the application object goes, however late.
std::mutex& PostedMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<PostedMessage*>& Posted() {
  static auto* posted = new std::vector<PostedMessage*>;
  return *posted;
}

struct PostedMessage : QEvent {
  // May run on whichever thread posts, hence the lock around the list.
  PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l)
      : QEvent(kPostedMessage), hwnd(h), msg(m), wParam(w), lParam(l) {
    std::lock_guard<std::mutex> lock(PostedMutex());
    Posted().push_back(this);
  }
  // Qt deletes the event after delivery or when it discards it. Taking itself off the list here
  // keeps RemovePendingMessages from reaching a freed event.
  ~PostedMessage() override {
    std::lock_guard<std::mutex> lock(PostedMutex());
    auto& posted = Posted();
    posted.erase(std::remove(posted.begin(), posted.end(), this), posted.end());
  }
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // A dropped message stays in Qt's queue and is skipped when its turn comes.
  std::atomic<bool> dropped{false};
};

void Deliver(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { detail::DeliverQueued(hwnd, msg, w, l); }

// Receives posted messages and wake-ups on the GUI thread.
class MessagePump : public QObject {
 public:
  // Work queued by other threads goes ahead of the posted message being delivered. The dropped
  // flag is tested after that work, because a served call may itself remove pending messages.
  bool event(QEvent* e) override {
    if (e->type() == kPostedMessage) {
      auto* pm = static_cast<PostedMessage*>(e);
      ServePendingSends();
      if (pm->dropped) return true;
      if (pm->msg == WM_QUIT) Application->Terminate();
      else Deliver(pm->hwnd, pm->msg, pm->wParam, pm->lParam);
      return true;
    }
    if (e->type() == kWake) {
      ServePendingSends();
      return true;
    }
    return QObject::event(e);
  }
};

// Creates the pump once, on whichever thread asks first, and moves it to the application's thread
// so that its events are handled there. Without an application it returns null and creates
// nothing, so a later call can still succeed.
MessagePump* Pump() {
  static MessagePump* pump = nullptr;
  static std::once_flag once;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  std::call_once(once, [app] {
    pump = new MessagePump();
    pump->moveToThread(app->thread());
  });
  return pump;
}

// The event matters less for its content than for its arrival: it ends a blocking processEvents,
// after which the GUI thread looks at its queue and flags again.
void Wake() {
  if (MessagePump* p = Pump()) QCoreApplication::postEvent(p, new QEvent(kWake));
}

std::vector<TCustomForm*>& FormList() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

}  // namespace

namespace detail {

// Application->OnMessage sees the message first and can swallow it. The handle is looked up only
// now, so a message whose window went away after posting reaches nobody. A std::exception from the
// receiver is reported here instead of passing up through Qt's event dispatch.
void DeliverQueued(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (detail::PreTranslate(hwnd, msg, w, l)) return;
  try {
    if (TWinControl* c = FindControl(hwnd)) c->Perform(msg, w, l);
    else if (IsHiddenWindow(hwnd)) SendToHiddenWindow(hwnd, msg, w, l);
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
}

HWND RegisterWindow(TWinControl* control) {
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  std::uintptr_t id = gNextHandle;
  gNextHandle += 4;
  gWindows[id] = control;
  return reinterpret_cast<HWND>(id);
}

void UnregisterWindow(HWND handle) {
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  gWindows.erase(reinterpret_cast<std::uintptr_t>(handle));
}

// Only the widget registered as a control's own counts; a child widget inside a control gives
// false. The scan is linear and holds the registry lock throughout.
bool IsControlWidget(const QWidget* widget) {
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  for (const auto& [id, c] : gWindows)
    if (c->Widget() == widget) return true;
  return false;
}

// Returns true when the handler claims the message, which stops its delivery. Time and cursor
// position are those of delivery, not of posting.
bool PreTranslate(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (!Application || !Application->OnMessage) return false;
  TMsg m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = w;
  m.lParam = l;
  m.time = GetTickCount();
  QPoint pos = QCursor::pos();
  m.pt = {pos.x(), pos.y()};
  bool handled = false;
  Application->OnMessage(m, handled);
  return handled;
}

// Runs fn in place on the GUI thread, or on the calling thread when there is no application.
// Otherwise it queues fn and, with wait set, blocks until ServePendingSends marks it done. A
// waiting caller must not hold a lock that fn needs, or both threads stall. Without wait, fn must
// not refer to the caller's locals, since they may be gone when it runs.
void RunOnGuiThread(std::function<void()> fn, bool wait) {
  if (IsGuiThread() || !QCoreApplication::instance()) {
    fn();
    return;
  }
  auto call = std::make_shared<PendingCall>();
  call->fn = std::move(fn);
  call->wait = wait;
  {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    gPending.push_back(call);
  }
  // Comes after the push, so that the GUI thread finds the call once it wakes.
  Wake();
  if (!wait) return;
  std::unique_lock<std::mutex> lock(gPendingMutex);
  gPendingDone.wait(lock, [&] { return call->done || !QCoreApplication::instance(); });
}

}  // namespace detail

// The lock covers the lookup only; the returned pointer is good for as long as the control itself
// lives.
TWinControl* FindControl(HWND handle) {
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == gWindows.end() ? nullptr : it->second;
}

bool IsWindow(HWND handle) { return FindControl(handle) != nullptr || detail::IsHiddenWindow(handle); }

// Empties the queue on the GUI thread and does nothing on others. The lock is released while a
// call runs, because the call may look up windows, queue more work or enter this function again.
void ServePendingSends() {
  if (!IsGuiThread()) return;
  for (;;) {
    std::shared_ptr<PendingCall> call;
    {
      std::lock_guard<std::mutex> lock(gPendingMutex);
      if (gPending.empty()) return;
      call = gPending.front();
      gPending.pop_front();
    }
    try {
      call->fn();
    } catch (const std::exception& e) {
      // The exception stays on this side. The call still counts as done, so the sender is
      // released, and a SendMessage that failed this way returns the 0 it started with.
      std::fprintf(stderr, "korvane: a message sent from a thread raised: %s\n", e.what());
    }
    {
      std::lock_guard<std::mutex> lock(gPendingMutex);
      call->done = true;
    }
    gPendingDone.notify_all();
  }
}

// Fails for an unknown handle or when there is no application. WM_QUIT needs no window, since the
// pump turns it into Terminate. Qt owns the event once it is posted.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_QUIT && !IsWindow(hwnd)) return false;
  MessagePump* p = Pump();
  if (!p) return false;
  QCoreApplication::postEvent(p, new PostedMessage(hwnd, msg, wParam, lParam));
  return true;
}

// Calls the receiver directly on the GUI thread; from another thread it blocks until the GUI
// thread has run the call. A handle that is already gone gives 0 there without any waiting.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto send = [=]() -> LRESULT {
    if (TWinControl* c = FindControl(hwnd)) return c->Perform(msg, wParam, lParam);
    return detail::SendToHiddenWindow(hwnd, msg, wParam, lParam);
  };
  if (IsGuiThread() || !QCoreApplication::instance()) return send();
  if (!IsWindow(hwnd)) return 0;
  LRESULT result = 0;
  // Waiting is required here: the lambda writes to result and reads send, both of which live on
  // this stack frame.
  detail::RunOnGuiThread([&] { result = send(); }, true);
  return result;
}

// Both ends of the range are included, and a null hwnd matches every window. WM_QUIT is kept even
// when it lies in the range. The count covers posted messages only, not the Qt input events
// removed below.
int RemovePendingMessages(HWND hwnd, UINT First, UINT Last) {
  int dropped = 0;
  {
    std::lock_guard<std::mutex> lock(PostedMutex());
    for (PostedMessage* pm : Posted()) {
      if (pm->dropped || pm->msg == WM_QUIT || pm->msg < First || pm->msg > Last) continue;
      if (hwnd && pm->hwnd != hwnd) continue;
      pm->dropped = true;
      ++dropped;
    }
  }
  // Input the window system delivered to the queue but no widget has seen yet.
  if (IsGuiThread() && QCoreApplication::instance() && First <= WM_MOUSEWHEEL && Last >= WM_MOUSEFIRST) {
    // This runs when the requested range overlaps the mouse messages at all. A null receiver makes
    // Qt remove these event types for every object, so hwnd does not narrow this step.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseMove, QEvent::Wheel})
      QCoreApplication::removePostedEvents(nullptr, type);
  }
  return dropped;
}

// The quit request queues behind messages already posted, so those are delivered before the loop
// is told to end. The exit code is ignored.
void PostQuitMessage(int) {
  if (MessagePump* p = Pump()) QCoreApplication::postEvent(p, new PostedMessage(nullptr, WM_QUIT, 0, 0));
}

// Climbs to the outermost parent and returns it only if it is a form. A form placed inside another
// form therefore yields the outer one, and a null control yields null.
TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// ---- TApplication

namespace {
TApplication gApplication;
TScreen gScreen;
}  // namespace

// Both pointers are address constants, set before any constructor runs, so code in other static
// initialisers already reads them as non-null.
TApplication* Application = &gApplication;
TScreen* Screen = &gScreen;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // By now main has returned and Qt's own globals may be gone: forms and the QApplication that
  // Finalize did not free are left to the ending process, since freeing them would crash.
  while (ComponentCount() > 0) RemoveComponent(Components(ComponentCount() - 1));
}

void TApplication::Finalize() {
  // Forms owned by the application go first, while the QApplication still exists.
  DestroyComponents();
  mainForm_ = nullptr;
  // ownedApp_ is null when the QApplication was created elsewhere; deleting null does nothing, so
  // that application is left alone. Clearing it also lets Finalize run twice.
  delete static_cast<QApplication*>(ownedApp_);
  ownedApp_ = nullptr;
}

// Uses an application that already exists and creates one only if there is none. QApplication
// keeps a reference to argc, so argc and argv must outlive it.
void TApplication::Initialize(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    EnsureRuntimeDir();
    ownedApp_ = new QApplication(argc, argv);
  }
  Pump();
}

void TApplication::Run() {
  if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

// Handles what is waiting and returns without blocking. Sends are served again at the end to catch
// those that arrived while events ran.
void TApplication::ProcessMessages() {
  if (!QCoreApplication::instance()) return;
  ServePendingSends();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ServePendingSends();
}

// Blocks until at least one event arrives. Queued calls are served first so they do not sit
// through the wait, and later ones end it through Wake. OnIdle fires after each round, not only
// when the queue is empty.
void TApplication::HandleMessage() {
  if (!QCoreApplication::instance()) return;
  ServePendingSends();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  ServePendingSends();
  if (OnIdle) OnIdle(this);
}

// Waits for one round of events, at most about the given time. An earlier event ends the wait at
// once, so callers that need the full time must loop. OnIdle is not called.
void WaitForMessages(int milliseconds) {
  if (!QCoreApplication::instance()) return;
  ServePendingSends();
  QTimer wake;  // its timer event ends the wait when nothing else comes
  wake.setSingleShot(true);
  wake.start(milliseconds);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  ServePendingSends();
}

// The flag is set before the wake-up, so a loop blocked in HandleMessage returns and finds it set.
void TApplication::Terminate() {
  terminated_ = true;
  Wake();
}

void TApplication::SetTitle(const std::string& t) {
  title_ = t;
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(Q(t));
}

// Read from the /proc link once and then kept. If the link cannot be read the name stays empty,
// and the next call tries again.
const std::string& TApplication::ExeName() const {
  static std::string name;
  if (name.empty()) {
    std::error_code ec;
    name = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  return name;
}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

void TApplication::BringToFront() {
  if (mainForm_) mainForm_->BringToFront();
}

void TApplication::Minimize() {
  if (mainForm_ && mainForm_->Widget()) mainForm_->Widget()->showMinimized();
}

void TApplication::Restore() {
  if (mainForm_ && mainForm_->Widget()) mainForm_->Widget()->showNormal();
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return vcl::MessageBox(nullptr, text, caption.empty() ? title_ : caption, flags);
}

// The returned id is the only way to remove the hook again, and ids are not reused.
int TApplication::HookMainWindow(TWindowHook hook) {
  int id = nextHook_++;
  hooks_[id] = std::move(hook);
  return id;
}

void TApplication::UnhookMainWindow(int id) { hooks_.erase(id); }

// The first hook to return true ends the round and the rest do not see the message. A hook must
// not unhook itself from inside the call, since the loop is standing on its entry.
bool TApplication::RunMainWindowHooks(TMessage& m) {
  for (auto& [id, hook] : hooks_)
    if (hook && hook(m)) return true;
  return false;
}

void TApplication::HideHint() {
  // The cast is null both without an application and with one that has no widgets; tooltips need a
  // widget application.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QToolTip::hideText();
}

// An OnException handler replaces both the stderr line and the dialog.
void TApplication::ShowException(const std::exception& e) {
  if (OnException) { OnException(this, e); return; }
  std::fprintf(stderr, "korvane: %s\n", e.what());
  MessageDlg(e.what(), mtError, mbOK);
}

// ---- TScreen

struct TScreen::Impl {
  std::unordered_map<int, QCursor> cursors;
  // True while this object has one entry on Qt's override cursor stack. It adds no second one.
  bool overridden = false;
  std::unique_ptr<TStringList> fonts;  // filled at the first question
};

TScreen::TScreen() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}
TScreen::~TScreen() = default;

// With no primary screen, the size falls back to 1024 by 768.
int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

// The work area leaves out space reserved by panels and docks, where the platform reports it.
int TScreen::WorkAreaWidth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().width() : Width();
}

int TScreen::WorkAreaHeight() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().height() : Height();
}

int TScreen::WorkAreaLeft() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().left() : 0;
}

int TScreen::WorkAreaTop() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().top() : 0;
}

int TScreen::ColorDepth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->depth() : 24;
}

// The screen keeps ownership of the list. It is filled once, so fonts added later do not show up
// in it.
TStrings* TScreen::Fonts() const {
  if (!impl_->fonts) {
    impl_->fonts = std::make_unique<TStringList>();
    for (const QString& family : QFontDatabase::families())
      impl_->fonts->Add(detail::S(family));
  }
  return impl_->fonts.get();
}

// A shape registered under the same number wins over the built-in one. Numbers known to neither
// give the arrow.
QCursor TScreen::CursorShape(TCursor c) const {
  auto it = impl_->cursors.find(c);
  if (it != impl_->cursors.end()) return it->second;
  switch (c) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    // Qt names diagonals by slash direction: BDiag is "/", which joins north-east and south-west,
    // and FDiag below is "\".
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

void TScreen::SetCursors(TCursor index, const QCursor& shape) { impl_->cursors[index] = shape; }

// Zero and negative numbers count as present without registration; a positive one such as 5 exists
// only after it has been set or loaded.
bool TScreen::HasCursor(TCursor index) const {
  return index <= 0 || impl_->cursors.count(index) > 0;
}

// Keeps at most one override on Qt's stack, so a single return to crDefault undoes any series of
// changes. For example crHourGlass pushes an entry, crCross replaces it, and crDefault pops it.
// Pushing for crCross as well would leave the hourglass showing after the pop.
void TScreen::SetCursor(TCursor c) {
  cursor_ = c;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (c == crDefault) {
    if (impl_->overridden) QGuiApplication::restoreOverrideCursor();
    impl_->overridden = false;
  } else if (impl_->overridden) {
    QGuiApplication::changeOverrideCursor(CursorShape(c));
  } else {
    QGuiApplication::setOverrideCursor(CursorShape(c));
    impl_->overridden = true;
  }
}

bool TScreen::LoadCursorFromFile(TCursor index, const std::string& fileName) {
  QFile f(Q(fileName));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "korvane: cursor file %s cannot be opened\n", fileName.c_str());
    return false;
  }
  QByteArray data = f.readAll();
  QImage img;
  int hotX = 0, hotY = 0;
  // A .cur file: an icon directory of type 2 whose entry carries the hot spot.
  if (data.size() > 22 && data[2] == 2 && data[3] == 0) {
    // Reads a little-endian 16-bit value: bytes 0x10 0x01 give 16 + 256 = 272. The unsigned cast
    // keeps bytes above 0x7F from turning negative. The directory header takes 6 bytes and an
    // entry 16, hence the size test of 22; the hot spot sits 4 and 6 bytes into the first entry,
    // at offsets 10 and 12.
    auto u16 = [&](int o) { return int((unsigned char)data[o]) | int((unsigned char)data[o + 1]) << 8; };
    hotX = u16(10);
    hotY = u16(12);
    img.loadFromData(data, "CUR");
    // The Qt image plugins may not accept the CUR format name, so the same bytes are tried as an
    // icon.
    if (img.isNull()) img.loadFromData(data, "ICO");
  } else {
    img.loadFromData(data);  // PNG/BMP: the hot spot is the top-left corner
  }
  if (img.isNull()) {
    std::fprintf(stderr, "korvane: cursor file %s cannot be read\n", fileName.c_str());
    return false;
  }
  // Reached only after a successful decode, so a failed load leaves an earlier shape in place. A
  // cursor already on display changes only at the next SetCursor.
  impl_->cursors[index] = QCursor(QPixmap::fromImage(img), hotX, hotY);
  return true;
}

bool TScreen::LoadCursorResource(TCursor index, const std::string& name) {
  try {
    return LoadCursorFromFile(index, FindResourceFile(name, {"", ".cur", ".png", ".bmp", ".ico"}));
  } catch (const EResNotFound& e) {
    std::fprintf(stderr, "korvane: %s\n", e.what());
    return false;
  }
}

// Null when the active window is not one of the forms, for instance a plain Qt dialog.
TCustomForm* TScreen::ActiveForm() const {
  QWidget* w = QApplication::activeWindow();
  for (TCustomForm* f : FormList())
    if (f->Widget() == w) return f;
  return nullptr;
}

TWinControl* detail::ControlOfWidget(const QWidget* w) {
  if (!w) return nullptr;
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  for (auto& [id, c] : gWindows)
    if (c->Widget() == w) return c;
  return nullptr;
}

// Matches the focused widget exactly, so focus on an inner widget that is not registered as a
// control gives null.
TWinControl* TScreen::ActiveControl() const {
  QWidget* w = QApplication::focusWidget();
  if (!w) return nullptr;
  std::lock_guard<std::mutex> lock(gWindowsMutex);
  for (auto& [id, c] : gWindows)
    if (c->Widget() == w) return c;
  return nullptr;
}

int TScreen::FormCount() const { return int(FormList().size()); }
// Forms are numbered in order of creation. An index out of range, negative ones included, throws
// std::out_of_range.
TCustomForm* TScreen::Forms(int i) const { return FormList().at(std::size_t(i)); }

// ---- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FormList().push_back(this);
  SetVisible(false);
  SetBounds(100, 100, 320, 240);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  icon_.OnChange = [this](TObject* s) { ApplyIcon(s); };
  SetTabStop(false);
  // The form's own widget takes no focus, which leaves it to the controls inside.
  widget_->setFocusPolicy(Qt::NoFocus);
  ApplyWindowFlags();
}

// OnDestroy runs first, while the form is still listed and its members are intact. The main form
// pointer is cleared so that the application does not keep a dangling one.
TCustomForm::~TCustomForm() {
  if (OnDestroy) OnDestroy(this);
  auto& f = FormList();
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::DoCreate() {
  if (created_) return;
  // Set before the handler runs, so OnCreate fires once even if it leads back here.
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

// Placement is worked out again at each showing, before the window appears, so it does not visibly
// jump. OnShow and OnHide follow the change on screen.
void TCustomForm::VisibleChanged() {
  if (!widget_) return;
  if (Visible()) {
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        (position_ == poMainFormCenter && !Application->MainForm())) {
      // On a 1920 by 1080 screen a 320 by 240 form lands at left 800, top 420. Without a main
      // form, poMainFormCenter also ends up here.
      SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
    } else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
      // poOwnerFormCenter centres on the main form too. With a main form at left 100 and 800 wide,
      // a form 320 wide goes to 100 + 240 = 340. The main form itself keeps its position.
      TCustomForm* m = Application->MainForm();
      if (m && m != this)
        SetBounds(m->Left() + (m->Width() - Width()) / 2, m->Top() + (m->Height() - Height()) / 2,
                  Width(), Height());
    }
    switch (windowState_) {
      case wsMaximized: widget_->showMaximized(); break;
      case wsMinimized: widget_->showMinimized(); break;
      case wsFullScreen: widget_->showFullScreen(); break;
      default: widget_->show(); break;
    }
    DoShow();
  } else {
    widget_->hide();
    DoHide();
  }
}

void TCustomForm::DoShow() { if (OnShow) OnShow(this); }
void TCustomForm::DoHide() { if (OnHide) OnHide(this); }
void TCustomForm::Paint() { if (OnPaint) OnPaint(this); }

void TCustomForm::TextChanged() {
  if (widget_) widget_->setWindowTitle(Q(Caption()));
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

// Returns whether the request was accepted. OnCloseQuery can refuse first; OnClose then picks the
// action, where caNone also refuses. A closing main form ends the application, except when it is
// only minimised.
bool TCustomForm::CloseRequested() {
  if (!CloseQuery()) return false;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return false;
  if (modal_) {
    // A result that is already set is kept. Either way the loop in ShowModal notices it and asks
    // the close handlers once more before ending.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return true;  // ShowModal hides the form
  }
  if (action == caMinimize) {
    widget_->showMinimized();
    return true;
  }
  Hide();
  if (Application->MainForm() == this) Application->Terminate();
  if (action == caFree) {
    // Freed later, by handle: an owner that frees the form first leaves nothing to delete.
    HWND handle = Handle();
    // Queued so that the form is not deleted while its own methods are still on the call stack.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] {
      delete dynamic_cast<TCustomForm*>(FindControl(handle));
    }, Qt::QueuedConnection);
  }
  return true;
}

// For a modal form this only sets the result; the loop in ShowModal does the actual hiding after
// asking again.
void TCustomForm::Close() {
  if (modal_) {
    if (CloseQuery()) {
      TCloseAction action = caHide;
      DoClose(action);
      if (action != caNone) modalResult_ = mrCancel;
    }
    return;
  }
  CloseRequested();
}

// Runs a nested message loop until a result is accepted or the application terminates, and returns
// that result. The form is hidden but not freed, even when OnClose asks for caFree.
int TCustomForm::ShowModal() {
  if (modal_) throw Exception("Cannot make a visible window modal");
  modal_ = true;
  // Cleared so that a result from an earlier showing does not end this one at once.
  modalResult_ = mrNone;
  // Set before Show, because Qt applies a change of modality only when the window is next shown.
  widget_->setWindowModality(Qt::ApplicationModal);
  Show();
  if (widget_->isVisible()) widget_->activateWindow();
  while (!Application->Terminated()) {
    Application->HandleMessage();
    if (modalResult_ != mrNone) {
      // A result closes the form only when it agrees to close (asked again, as the toolkit does).
      TCloseAction action = caNone;
      if (CloseQuery()) {
        action = caHide;
        DoClose(action);
      }
      if (action != caNone) break;
      // The close was refused, so the loop goes on. For example, a button sets mrOk and
      // OnCloseQuery says no: action stays caNone, the result returns to mrNone and the form
      // remains open.
      modalResult_ = mrNone;
    }
  }
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  Hide();
  widget_->setWindowModality(Qt::NonModal);
  modal_ = false;
  return modalResult_;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle b) {
  if (b == borderStyle_) return;
  borderStyle_ = b;
  ApplyWindowFlags();
  BoundsChanged(true);  // the outer size stays, the client area follows the new frame
}

// Computes the client area from the outer size and system metrics instead of asking Qt. With a
// frame of 4 and a caption of 20, a 320 by 240 form gives 312 by 212. Forms smaller than their
// frame give 0, not a negative size.
TRect TCustomForm::ClientRect() const {
  int fx = 0, fy = 0, caption = 0;
  switch (borderStyle_) {
    case bsNone: break;
    case bsSizeable: case bsSizeToolWin:
      fx = GetSystemMetrics(SM_CXFRAME);
      fy = GetSystemMetrics(SM_CYFRAME);
      break;
    default:
      fx = GetSystemMetrics(SM_CXDLGFRAME);
      fy = GetSystemMetrics(SM_CYDLGFRAME);
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) caption = GetSystemMetrics(SM_CYSMCAPTION);
  else if (borderStyle_ != bsNone) caption = GetSystemMetrics(SM_CYCAPTION);
  return Rect(0, 0, std::max(0, width_ - 2 * fx), std::max(0, height_ - caption - 2 * fy));
}

// Describes the form in Win32 style bits, added to those the base class has set.
void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  DWORD style = WS_CLIPCHILDREN, ex = 0;
  switch (borderStyle_) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle: style |= WS_CAPTION; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: style |= WS_POPUP | WS_CAPTION; ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE; break;
    case bsToolWindow: style |= WS_CAPTION; ex |= WS_EX_TOOLWINDOW; break;
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; ex |= WS_EX_TOOLWINDOW; break;
  }
  // Without a system menu there are no minimise, maximise or help buttons. Help on a non-dialog
  // form needs both boxes absent: bsSingle with biMinimize and biHelp gets the minimise box and no
  // help.
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
    style |= WS_SYSMENU;
    const bool boxes = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    if (boxes && (borderIcons_ & biMinimize)) style |= WS_MINIMIZEBOX;
    if (boxes && (borderIcons_ & biMaximize)) style |= WS_MAXIMIZEBOX;
    if ((borderIcons_ & biHelp) && (borderStyle_ == bsDialog || !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))))
      ex |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop) ex |= WS_EX_TOPMOST;
  if (IsIconic(Handle())) style |= WS_MINIMIZE;
  else if (windowState_ == wsMaximized) style |= WS_MAXIMIZE;
  Params.Style |= style;
  Params.ExStyle |= ex;
}

// A visible window is asked for its real state, which can differ from the stored one: closing with
// caMinimize minimises the widget without changing windowState_. A hidden form answers with the
// state it will be shown in.
bool IsIconic(HWND handle) {
  auto* form = dynamic_cast<TCustomForm*>(FindControl(handle));
  if (!form) return false;
  if (form->Widget() && form->Widget()->isVisible()) return form->Widget()->isMinimized();
  return form->WindowState() == wsMinimized;
}

void TCustomForm::SetBorderIcons(unsigned icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle s) {
  formStyle_ = s;
  ApplyWindowFlags();
}

// Builds the whole flag set anew from border style, icons and form style. A form embedded in
// another widget is skipped, since window flags would turn it back into a separate window.
void TCustomForm::ApplyWindowFlags() {
  if (!widget_ || widget_->parentWidget()) return;
  Qt::WindowFlags f = Qt::Window;
  switch (borderStyle_) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    // Assigned, not added, so Dialog or Tool replaces the plain window type. These styles get a
    // close button whatever borderIcons_ says.
    case bsDialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow: case bsSizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
      f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
      if (borderIcons_ & biSystemMenu) f |= Qt::WindowCloseButtonHint;
      if (borderIcons_ & biMinimize) f |= Qt::WindowMinimizeButtonHint;
      if (borderIcons_ & biMaximize && borderStyle_ == bsSizeable) f |= Qt::WindowMaximizeButtonHint;
      break;
  }
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  // Qt hides a widget when its window flags change, so the earlier visibility is noted and
  // restored.
  bool visible = widget_->isVisible();
  widget_->setWindowFlags(f);
  if (visible) widget_->show();
}

void TCustomForm::ApplyIcon(TObject*) {
  if (widget_ && !icon_.Empty()) widget_->setWindowIcon(QIcon(QPixmap::fromImage(icon_.ToImage())));
}

// While the form is hidden the state is only stored, and VisibleChanged applies it at the next
// showing.
void TCustomForm::SetWindowState(TWindowState s) {
  windowState_ = s;
  if (!widget_ || !widget_->isVisible()) return;
  switch (s) {
    case wsMaximized: widget_->showMaximized(); break;
    case wsMinimized: widget_->showMinimized(); break;
    case wsFullScreen: widget_->showFullScreen(); break;
    default: widget_->showNormal(); break;
  }
}

bool TCustomForm::Active() const { return widget_ && widget_->isActiveWindow(); }

TWinControl* TCustomForm::ActiveControl() const {
  TWinControl* c = Screen->ActiveControl();
  return c && ContainsControl(c) ? c : nullptr;
}

// A control outside this form is ignored, so focus cannot be pulled into another window by
// mistake.
void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c) {
    if (ContainsControl(c)) c->SetFocus();
    return;
  }
  // None: the control holding the focus gives it up, and the form keeps no focused control.
  if (TWinControl* active = ActiveControl())
    if (QWidget* w = active->Widget()) w->clearFocus();
}

// Does nothing on a hidden form, which is why Show makes the form visible first.
void TCustomForm::BringToFront() {
  if (widget_ && widget_->isVisible()) {
    widget_->raise();
    widget_->activateWindow();
  }
}

// ---- Files

std::string ExtractFilePath(const std::string& fileName) {
  // Both separators count, and the last one stays in the result, so path and name joined give the
  // original again. A bare name has an empty path.
  std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Searches the name only, so a dot in a directory does not count: "dir.d/file" gives "",
// "a.tar.gz" gives ".gz" and ".profile" gives ".profile".
std::string ExtractFileExt(const std::string& fileName) {
  std::string name = ExtractFileName(fileName);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// ext brings its own dot: "x/a.txt" with ".bak" gives "x/a.bak", and an empty ext strips the
// extension.
std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  std::string path = ExtractFilePath(fileName), name = ExtractFileName(fileName);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return path + name + ext;
}

// The error_code overload turns failures such as a denied path into false instead of an exception.
bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fileName, ec);
}

bool DirectoryExists(const std::string& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

bool ForceDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Checked afresh because create_directories returns false for a directory that already exists,
  // which counts as success here.
  return DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
  std::error_code ec;
  // Returns false when there was nothing to remove. An empty directory is removed as well.
  return std::filesystem::remove(fileName, ec);
}

}  // namespace korvane::vcl
