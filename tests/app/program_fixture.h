// A program (`chess` unless told another, such as `chess-d3d8`) run as a player runs it, on an X
// server of its own: started with a private KORVANE_HOME, no sound device and the test probe
// armed; found by its window's title ("Korvane 3.02" unless told another);
// driven only through the X server's test extension (pointer, buttons, keys) and the window
// manager's close request; read through the probe file (SIGUSR1) and pictures of the screen;
// ended by its own PID. For test programs only (includes GoogleTest).
#pragma once

// Qt first: the X headers define names (Status, CursorShape) that Qt's headers use.
#include <QImage>

#include "tests/app/net_bind_rows.h"
#include "tests/support/wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One control as the probe lists it.
struct ProbedControl {
  bool found = false;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = false, enabled = false, down = false;
  bool dropped = false;  // a combo box's list is open
  int index = -1;
  int row = 0;  // a list box's row height
  std::string text;
  int centreX() const { return left + width / 2; }
  int centreY() const { return top + height / 2; }
};

struct Probe {
  std::map<std::string, std::string> values;
  std::map<std::string, ProbedControl> controls;
  std::vector<std::string> modal;
  std::map<std::string, std::pair<int, int>> cells;  // in 3D: "e4" -> the cell centre on the screen
  struct Figure {
    int code = 0;
    float up = 0;  // 1 upright, 0 lying
    int topX = -1, topY = -1;  // where a click takes it up (near its top), -1 none
  };
  std::map<std::string, Figure> figures;  // in 3D: "e4" -> the figure standing there
  struct Aside {
    int code = 0;
    int x = -1, y = -1;  // where it stands (its foot) on the screen
    float up = 0;
    bool shown = false;
  };
  std::vector<Aside> aside;  // in 3D (`chess-d3d8`): the figures put aside, captured or spare
  const std::string& operator[](const std::string& key) { return values[key]; }
};

class Program {
 public:
  struct ScreenSize {
    int width, height;
  };
  // The screen of the program's own X server: a small player's screen, which every panel fits.
  // Every 3D frame is drawn by the CPU (llvmpipe), and a test spends most of its time drawing: with
  // the tests side by side on two cores, 1024 x 768 cost the longest ones a third more time.
  static constexpr ScreenSize kScreen{800, 600};
  // For the window-mode tests, room for a window of 900 x 700 with its frame and title bar; and
  // for the tests that judge the pieces' lightness, whose strips and offsets in pixels were
  // measured on this screen.
  static constexpr ScreenSize kLargeScreen{1024, 768};

  static constexpr const char* kTitle = "Korvane 3.02";

  // program: the file beside the test program; title: its main window's title.
  explicit Program(const std::string& name, std::string program = "chess", std::string title = kTitle,
                   ScreenSize screen = kScreen)
      : name_(name), program_(std::move(program)), title_(std::move(title)), screen_(screen) {
    home_ = fs::path(::testing::TempDir()) / ("korvane_program_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(home_);
    fs::create_directories(home_);
    // A display of its own: the pointer, the keyboard focus and the screen are the program's
    // alone, whatever other tests run on the shared test display at the same time.
    displayName_ = StartPrivateDisplay();
    display_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
  }
  // The same with the usual title on another screen.
  Program(const std::string& name, std::string program, ScreenSize screen)
      : Program(name, std::move(program), kTitle, screen) {}
  ~Program() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
    if (manager_ > 0) {
      ::kill(manager_, SIGTERM);
      ::waitpid(manager_, nullptr, 0);
    }
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    fs::remove_all(home_);
  }
  const fs::path& Home() const { return home_; }
  const ScreenSize& Screen() const { return screen_; }

  // Runs a window manager (openbox) on the program's display, as a player's desktop has one: it
  // frames, places and focuses the windows. Call before Start; true once the manager has taken
  // the screen.
  bool StartWindowManager() {
    if (!display_ || displayName_.empty()) {
      ADD_FAILURE() << "no private X display for a window manager";
      return false;
    }
    manager_ = ::fork();
    if (manager_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 1), ::dup2(null, 2);
      ::setenv("DISPLAY", displayName_.c_str(), 1);
      ::setenv("HOME", home_.c_str(), 1);  // its own settings and session files stay in the test's folder
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // A manager that complies with the desktop rules names its check window on the root.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const bool up = WaitFor([&] {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const bool set = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data) == Success &&
                       data && items == 1;
      if (data) XFree(data);
      return set;
    }, 20s);
    EXPECT_TRUE(up) << "openbox did not start";
    return up;
  }

  // Starts the program with extra environment; true once its main window is shown and its start
  // has ended (the window is shown for a moment before the splash's start too); with wait false
  // at once.
  bool Start(const std::vector<std::pair<std::string, std::string>>& env = {}, bool wait = true) {
    if (!display_) {
      ADD_FAILURE() << "no X display";
      return false;
    }
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / program_;
    output_ = home_ / "output.txt";
    ended_ = false;  // a second run of the same program
    pid_ = ::fork();
    if (pid_ == 0) {
      FILE* out = std::fopen(output_.c_str(), "w");
      if (out) {
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
      }
      ::setenv("KORVANE_HOME", home_.c_str(), 1);
      ::setenv("KORVANE_TEST_PROBE", "probe.txt", 1);
      ::setenv("ALSOFT_DRIVERS", "null", 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      if (!displayName_.empty()) ::setenv("DISPLAY", displayName_.c_str(), 1);
      for (const auto& [key, value] : env) ::setenv(key.c_str(), value.c_str(), 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (!wait) return true;
    return WaitFor([this] { return !Running() || (MainWindow() != 0 && Started(ReadProbe(false))); }, 60s) && Running();
  }
  // Settings the program starts from, written before Start.
  void WriteSettings(const std::string& text) { std::ofstream(home_ / "korvane.ini") << text; }

  // The program's shown top-level windows with a title (the main window, a dialog over it; not
  // a tooltip).
  int ShownWindows() {
    int shown = 0;
    ForEachShownWindow([&](Window w) {
      char* title = nullptr;
      if (XFetchName(display_, w, &title) && title) {
        shown += title[0] != 0;
        XFree(title);
      }
    });
    return shown;
  }
  // The program's shown top-level window named by its title, or 0.
  Window MainWindow() {
    Window found = 0;
    ForEachShownWindow([&](Window w) {
      char* title = nullptr;
      if (!found && XFetchName(display_, w, &title) && title) {
        if (std::string(title) == title_) found = w;
        XFree(title);
      }
    });
    return found;
  }
  // The program's shown top-level windows: children of the root, or under a window manager the
  // client windows inside its frames (a level or two down).
  template <typename Visit>
  void ForEachShownWindow(Visit visit, Window under = 0, int depth = 0) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, under ? under : DefaultRootWindow(display_), &root, &parent, &children, &count)) return;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) != Success || !data) {
        if (manager_ > 0 && depth < 2) ForEachShownWindow(visit, children[i], depth + 1);
        continue;
      }
      const bool ours = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
      XFree(data);
      if (!ours) continue;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      visit(children[i]);
    }
    if (children) XFree(children);
  }

  // ---- Input through the test extension
  void Move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(30ms);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  void Click(int x, int y) {
    Move(x, y);
    Button(true);
    Button(false);
  }
  // Two clicks in one go: the server stamps the four button events together, so however late
  // this process runs under load they stay within the double-click time.
  void DoubleClick(int x, int y) {
    Move(x, y);
    for (const bool down : {true, false, true, false}) XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  // A click, then at once a click elsewhere, sent in one go with no pause between (as a hand that
  // acts within milliseconds).
  void ClickThenClick(int x, int y, int x2, int y2) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    for (const bool down : {true, false}) XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XTestFakeMotionEvent(display_, -1, x2, y2, CurrentTime);
    for (const bool down : {true, false}) XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  // The held button let go, then at once a click elsewhere or a key, in one go (a drag's drop
  // followed within milliseconds).
  void ReleaseThenClick(int x2, int y2) {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XTestFakeMotionEvent(display_, -1, x2, y2, CurrentTime);
    for (const bool down : {true, false}) XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  void ReleaseThenKey(KeySym key) {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  // A drag in steps, as a hand moves.
  void Drag(int x0, int y0, int x1, int y1) {
    Move(x0, y0);
    Button(true);
    for (int i = 1; i <= 8; ++i) Move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    Button(false);
  }
  // Any button (1 left, 3 right) down or up.
  void Press(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  // A key held down or let go.
  void Hold(KeySym key, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(30ms);
  }
  // Where the server's pointer stands on the screen.
  std::pair<int, int> Pointer() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
  // Where the main window's client area lies on the screen, and its size.
  ProbedControl ClientArea() {
    ProbedControl area;
    const Window window = MainWindow();
    if (!window) return area;
    XWindowAttributes attributes;
    Window child = 0;
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &area.left, &area.top, &child))
      return area;
    area.found = true;
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
  }
  // The main window moved and sized as a window manager would.
  void PlaceWindow(int x, int y, int width, int height) {
    const Window window = MainWindow();
    ASSERT_NE(window, 0u) << "no main window to size";
    XMoveResizeWindow(display_, window, x, y, unsigned(width), unsigned(height));
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
  }
  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
  }
  // The window manager's close request to the main window.
  void CloseWindow() {
    // The window may be between two mappings (3D's start can make it anew): wait for it.
    Window window = 0;
    WaitFor([&] { return (window = MainWindow()) != 0; }, 30s);
    ASSERT_NE(window, 0u) << "no main window to close";
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // Whether the program still runs (not ended, nor a zombie that WaitForEnd has yet to collect).
  bool Running() const {
    if (pid_ <= 0 || ended_) return false;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
  }

  // ---- Reading the program
  // The probe's answer to SIGUSR1 (SIGUSR2 without the figures' click points `top`, which cost
  // the program a pick ray or more each: for a wait that polls for something else); empty when
  // none came within the deadline.
  Probe ReadProbe(bool figureTops = true) {
    Probe probe;
    const fs::path file = home_ / "probe.txt";
    fs::remove(file);
    ::kill(pid_, figureTops ? SIGUSR1 : SIGUSR2);
    // The answer comes within a frame or so: looked for often (a file's presence costs little).
    if (!WaitUntil([&] { return fs::exists(file) || !Running(); }, HangBound, 5ms)) return probe;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("component ", 0) == 0) {
        std::istringstream words(line.substr(10));
        std::string name, word;
        words >> name;
        ProbedControl c;
        c.found = true;
        while (words >> word) {
          const auto eq = word.find('=');
          if (eq == std::string::npos) continue;
          const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
          if (key == "rect") std::sscanf(value.c_str(), "%d,%d,%d,%d", &c.left, &c.top, &c.width, &c.height);
          if (key == "showing") c.visible = value == "1";
          if (key == "enabled") c.enabled = value == "1";
          if (key == "down") c.down = value == "1";
          if (key == "dropped") c.dropped = value == "1";
          if (key == "index") c.index = std::atoi(value.c_str());
          if (key == "row") c.row = std::atoi(value.c_str());
          if (key == "text") {
            const auto at = line.find(" text=");
            c.text = line.substr(at + 6);
            break;
          }
        }
        probe.controls[name] = c;
      } else if (line.rfind("cell ", 0) == 0 && line.size() > 8) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str() + 8, "%d,%d", &x, &y) == 2) probe.cells[line.substr(5, 2)] = {x, y};
      } else if (line.rfind("figure ", 0) == 0 && line.size() > 10) {
        Probe::Figure f;
        if (std::sscanf(line.c_str() + 10, "%d up=%f top=%d,%d", &f.code, &f.up, &f.topX, &f.topY) >= 2)
          probe.figures[line.substr(7, 2)] = f;
      } else if (line.rfind("aside ", 0) == 0) {
        Probe::Aside a;
        int shown = 0;
        if (std::sscanf(line.c_str() + 6, "%d %d,%d up=%f shown=%d", &a.code, &a.x, &a.y, &a.up, &shown) == 5) {
          a.shown = shown != 0;
          probe.aside.push_back(a);
        }
      } else if (line.rfind("modal ", 0) == 0) {
        probe.modal.push_back(line.substr(6));
      } else if (const auto eq = line.find('='); eq != std::string::npos) {
        probe.values[line.substr(0, eq)] = line.substr(eq + 1);
      }
    }
    return probe;
  }
  // The main loop runs: the start has ended (its splash is gone) and no close is under way.
  static bool Started(const Probe& probe) {
    const auto is = [&](const char* key, const char* value) {
      const auto found = probe.values.find(key);
      return found != probe.values.end() && found->second == value;
    };
    return is("QuitRequested", "0") && is("Splash", "0");
  }
  // Waits until the main loop runs; the probe of that moment.
  Probe WaitPlaying() {
    Probe probe;
    WaitFor([&] { return Started(probe = ReadProbe()); }, 60s);
    return probe;
  }
  // Waits until the 3D camera rests (the probe's CameraMoving=0: no speed left, no camera key
  // held, no wheel step or mouse-look motion still to take) with e2 on the screen at the same
  // place in two reads running: input still on its way to the program, or a panel changing its
  // size, moves it between them.
  void WaitCameraSettled(const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    XSync(display_, False);  // the input sent so far is on its way to the program
    std::pair<int, int> e2{-1, -1};
    WaitProbe(
        [&](Probe& probe) {
          const auto before = e2;
          const auto cell = probe.cells.find("e2");
          e2 = cell == probe.cells.end() ? std::pair<int, int>{-1, -1} : cell->second;
          return probe["CameraMoving"] == "0" && e2 != std::pair<int, int>{-1, -1} && e2 == before;
        },
        HangBound, where, false);
  }
  // Waits until a file dialog is open with its name box focused (the probe's FileNameFocused):
  // keys typed from then on go into the name.
  bool WaitFileNameFocused(const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    return WaitProbe([](Probe& probe) { return probe["FileNameFocused"] == "1"; }, HangBound, where, false);
  }
  // Waits until the main loop has drawn `count` frames after the first read (the probe's
  // Frames): what the program had taken by then is on the screen. Only while it draws (3D).
  void WaitFrames(unsigned long count = 2,
                  const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    XSync(display_, False);  // the input sent so far is on its way to the program
    long first = -1;
    WaitProbe(
        [&](Probe& probe) {
          if (probe["Frames"].empty()) return false;
          const long now = std::atol(probe["Frames"].c_str());
          if (first < 0) first = now;
          return now >= first + long(count);
        },
        HangBound, where, false);
  }
  // Waits until the 3D view has seen the pointer at (x, y) (the probe's Pointer), then for
  // frames drawn after: the input sent up to the move there shows on the screen.
  void WaitPointerDrawn(int x, int y, const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    XSync(display_, False);
    const std::string seen = std::to_string(x) + "," + std::to_string(y);
    WaitProbe([&](Probe& probe) { return probe["Pointer"] == seen; }, HangBound, where, false);
    WaitFrames(2, where);
  }
  // The whole screen as KORVANE_ARTIFACTS/program_<test>_<step>.png; the picture for pixel checks.
  QImage Picture(const std::string& step) {
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    XImage* shot = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                             ZPixmap);
    if (!shot) return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
      for (int x = 0; x < attributes.width; ++x) image.setPixel(x, y, uint(XGetPixel(shot, x, y)) | 0xFF000000u);
    XDestroyImage(shot);
    fs::create_directories(KORVANE_ARTIFACTS);
    image.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/program_" + name_ + "_" + step + ".png"));
    return image;
  }
  // Waits for the end: the exit status, or -1 (the program killed) past the deadline.
  int WaitForEnd(std::chrono::seconds deadline = 60s) {
    int status = 0;
    const auto end = Clock::now() + WaitBound(deadline);
    while (Clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // In the sanitizer build the program checks for leaks only when it ends with 0, and
        // LeakSanitizer's own tracer now and then fails after an OpenGL window lived: that is the
        // tool's fault, not a leak, and the run ended well.
        const std::string output = Output();
        if (code != 0 && output.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
            output.find("detected memory leaks") == std::string::npos)
          return 0;
        return code;
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the program did not end within " << WaitBound(deadline).count() / 1000 << " s";
    return -1;
  }
  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The values the program wrote to its section of the settings file ("30" this build's,
  // "Default" the older program's).
  int SettingsValues(const std::string& name = "30") const {
    std::ifstream ini(home_ / "korvane.ini");
    std::string line, section;
    int values = 0;
    while (std::getline(ini, line)) {
      if (!line.empty() && line[0] == '[') section = line;
      values += section == "[Software\\Korvane\\" + name + "]" && line.find('=') != std::string::npos;
    }
    return values;
  }
  // The key that types a letter (either case), digit, blank or point.
  static KeySym TypedKey(char c) {
    return c == ' ' ? XK_space : c == '.' ? XK_period : KeySym(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  // Text typed through the keyboard (letters, digits, blanks and points).
  void Type(const std::string& text) {
    for (char c : text) {
      const bool upper = c >= 'A' && c <= 'Z';
      if (upper) Hold(XK_Shift_L, true);
      Key(TypedKey(c));
      if (upper) Hold(XK_Shift_L, false);
    }
  }
  // Keys struck, then text typed, in one go without Key's pause after each: a focused text box
  // takes them in order however fast they come (a long chat line costs a second, not twelve).
  // The caller waits for the box to show what it expects.
  void TypeAtOnce(const std::string& text, const std::vector<KeySym>& keysFirst = {}) {
    const auto strike = [&](KeySym key, bool shifted) {
      const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L), code = XKeysymToKeycode(display_, key);
      if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
      XTestFakeKeyEvent(display_, code, True, CurrentTime);
      XTestFakeKeyEvent(display_, code, False, CurrentTime);
      if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    };
    for (KeySym key : keysFirst) strike(key, false);
    for (char c : text) strike(TypedKey(c), c >= 'A' && c <= 'Z');
    XFlush(display_);
  }
  // Text typed in one go into the focused text box named `box`; true once the box shows it after
  // what it held before, else a failure reported at the caller.
  bool TypeInto(const std::string& box, const std::string& text,
                const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    const std::string typed = ReadProbe(false).controls[box].text + text;
    TypeAtOnce(text);
    std::string shown;
    if (WaitProbe([&](Probe& probe) { return (shown = probe.controls[box].text) == typed; }, HangBound, where, false))
      return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << box << " shows \"" << shown << "\", not \"" << typed << "\"";
    return false;
  }
  // Reads the probe until `test` holds (the deadline as WaitFor's); figureTops as ReadProbe's.
  bool WaitProbe(const std::function<bool(Probe&)>& test, std::chrono::milliseconds deadline = HangBound,
                 const korvane::test::SourcePlace where = korvane::test::SourcePlace::current(),
                 bool figureTops = true) {
    return WaitFor([&] {
      Probe probe = ReadProbe(figureTops);
      return test(probe);
    }, deadline, where);
  }
  // Polls test until it holds; the deadline is only a guard against a hang, raised to the
  // tests' common bound (tests/support/wait.h). A wait that gives up says where and how long.
  template <typename Test>
  static bool WaitFor(Test test, std::chrono::milliseconds deadline = HangBound,
                      const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    return WaitUntil(test, deadline, 50ms, where);
  }
  // Input that a busy program may miss (a click while a panel is still being shown, keys before
  // a list has opened): `act`, then `done` polled for `retry`, again until done holds; false,
  // reported, past the tests' common bound. `act` must do the same when repeated.
  template <typename Act, typename Done>
  static bool RetryUntil(Act act, Done done, std::chrono::milliseconds retry,
                         const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    const auto start = Clock::now(), end = start + WaitBound();
    while (Clock::now() < end) {
      act();
      for (const auto next = Clock::now() + retry; Clock::now() < next;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
      }
    }
    if (done()) return true;
    ReportGaveUp(where, Clock::now() - start);
    return false;
  }
  // Pictures of the screen (saved as `step`) until one shows what `awaited` looks for; that
  // picture in `shot`.
  template <typename Awaited>
  bool WaitForPicture(const std::string& step, Awaited awaited, QImage& shot,
                      const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    return WaitFor([&] { return awaited(shot = Picture(step)); }, HangBound, where);
  }

 private:
  // Starts an X server of its own (Xvfb, the screen above, no window manager) and gives its display
  // name, or "" to use the test display when no server could be started.
  std::string StartPrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return "";
    server_ = ::fork();
    if (server_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 1), ::dup2(null, 2);
      const std::string screen = std::to_string(screen_.width) + "x" + std::to_string(screen_.height) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    if (server_ > 0) {
      pollfd wait{fds[0], POLLIN, 0};
      char c = 0;
      const auto end = Clock::now() + WaitBound(20s);
      while (Clock::now() < end && ::poll(&wait, 1, 200) >= 0) {
        if (!(wait.revents & (POLLIN | POLLHUP))) continue;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
      }
    }
    ::close(fds[0]);
    if (number.empty() && server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
      server_ = -1;
    }
    return number.empty() ? "" : ":" + number;
  }

  std::string name_;
  std::string program_;
  std::string title_;
  ScreenSize screen_;
  fs::path home_, output_;
  std::string displayName_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  Display* display_ = nullptr;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Answers a message box over the game (a slow machine's frame-rate question) with its Escape
// choice, "No", which leaves the view as it is. The question can come at any frame, also while
// the computer thinks, whose reply then waits for the answer.
inline void DismissMessageBoxes(Program& p) {
  for (int tries = 0; tries < 5; ++tries) {
    const Probe probe = p.ReadProbe(false);
    if (probe.modal.empty()) return;
    p.Key(XK_Escape);
    Program::WaitFor([&] { return p.ReadProbe(false).modal.empty(); });
  }
}

// The help window is open (a modal window of the probe).
inline bool HelpOpen(const Probe& probe) {
  for (const std::string& line : probe.modal)
    if (line.rfind("TFHelp", 0) == 0) return true;
  return false;
}

// A loopback port that nothing listens on at the moment, for a network game of two programs.
inline int FreePort() { return FreeLoopbackPort(); }

// The 64 squares of a FEN's placement, rank 8 first, '.' for empty.
inline std::string PlacementSquares(const std::string& fen) {
  std::string out;
  for (char c : fen.substr(0, fen.find(' '))) {
    if (c == '/') continue;
    if (c >= '1' && c <= '8')
      out.append(std::size_t(c - '0'), '.');
    else
      out += c;
  }
  return out;
}

// The 3D figures the probe lists as the 64 squares of a placement (rank 8 first, '.' empty), each
// by its piece letter, or '?' where it does not stand upright. Equal to PlacementSquares of the
// probe's Board once every figure has ended its walk.
inline std::string StandingFigures(Probe& probe) {
  std::string placed(64, '.');
  for (auto& [square, figure] : probe.figures) {
    const int index = (8 - (square[1] - '0')) * 8 + (square[0] - 'a');
    if (index >= 0 && index < 64)
      placed[std::size_t(index)] = figure.up > 0.95f && figure.code >= -6 && figure.code <= 6
                                       ? "kqnbrp.PRBNQK"[figure.code + 6]
                                       : '?';
  }
  return placed;
}

}  // namespace korvane::test
