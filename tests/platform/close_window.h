// Starting a program on the test display and closing its window through the window system, as a
// user does with the title bar's close button: the window manager's close request
// (WM_DELETE_WINDOW) is sent straight to the program's shown top-level window.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The shown top-level window of process `pid`, or XCB_WINDOW_NONE.
inline xcb_window_t ShownWindowOf(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, pid_t pid) {
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
  if (!tree) return XCB_WINDOW_NONE;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> prop(
        xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!prop || xcb_get_property_value_length(prop.get()) != 4) continue;
    if (*static_cast<const uint32_t*>(xcb_get_property_value(prop.get())) != uint32_t(pid)) continue;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
        &std::free);
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return children[i];
  }
  return XCB_WINDOW_NONE;
}

struct Ending {
  bool exited = false;
  int status = -1, signal = 0;
  std::string output;
};

// Starts `program` (a file beside the test program) with `args` and extra environment, waits
// for its window, lets it run for `pause`, asks the window to close and waits for the end.
inline Ending StartAndClose(const std::string& name, const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& env = {},
                            std::chrono::milliseconds pause = std::chrono::milliseconds(200)) {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / name;
  const std::string capture =
      (fs::temp_directory_path() / ("korvane_close_" + std::to_string(::getpid()) + ".out")).string();
  Ending end;
  const pid_t pid = ::fork();
  if (pid == 0) {
    FILE* out = std::fopen(capture.c_str(), "w");
    if (out) {
      ::dup2(fileno(out), 1);
      ::dup2(fileno(out), 2);
    }
    for (const auto& [key, value] : env) ::setenv(key.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);  // DISPLAY is the test display
  EXPECT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
  const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");

  xcb_window_t window = XCB_WINDOW_NONE;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  bool ended = false;  // before its window was closed: a failure at start
  while (window == XCB_WINDOW_NONE && Clock::now() < deadline) {
    if ((ended = ::waitpid(pid, &status, WNOHANG) == pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window = ShownWindowOf(c, root, pidAtom, pid);
  }
  EXPECT_NE(window, XCB_WINDOW_NONE) << "the form was not shown";
  if (window != XCB_WINDOW_NONE) {
    std::this_thread::sleep_for(pause);
    // Found again: a program may replace its first window while it starts.
    if (xcb_window_t now = ShownWindowOf(c, root, pidAtom, pid); now != XCB_WINDOW_NONE) window = now;

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has handled the request before this connection goes.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                  reinterpret_cast<const char*>(&event)));
    EXPECT_EQ(error, nullptr) << "the close request was refused";
    std::free(error);
  }
  xcb_disconnect(c);

  while (!ended && !(ended = ::waitpid(pid, &status, WNOHANG) == pid)) {
    if (Clock::now() > deadline + std::chrono::seconds(30)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end after its window was closed";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end.exited = WIFEXITED(status);
  if (end.exited) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  std::ifstream in(capture);
  std::stringstream text;
  text << in.rdbuf();
  end.output = text.str();
  fs::remove(capture);
  return end;
}

}  // namespace korvane::test
