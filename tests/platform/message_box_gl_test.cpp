// A message box shown on the X display while it waits for its answer: the keys typed into it pass
// Application->OnMessage once each, as the keys of the program's own windows do, and still
// reach the box (Enter answers it); keys that the window system still reports to the window
// behind it (typed before the box took the keyboard) reach the box too.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

using namespace korvane::vcl;

namespace {

TEST(MessageBoxKeys, PassTheApplicationHookOnceAndStillAnswerTheBox) {
  std::vector<std::pair<UINT, WPARAM>> seen;
  Application->OnMessage = [&](TMsg& msg, bool&) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) seen.emplace_back(msg.message, msg.wParam);
  };
  const TMessageHook answering = SetMessageHook(nullptr);
  bool typed = false;
  // F12 means nothing to the box: its button ignores it and it travels on to the box itself.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->windowHandle()) return;
    typed = true;
    QTest::keyClick(box->windowHandle(), Qt::Key_F12);
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  });
  // A time limit that dies with the test: a box nobody answered is closed.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  limit.start(10000);
  const int answer = MessageDlg("The game is a draw!", mtInformation, mbOK, 0);
  SetMessageHook(answering);
  Application->OnMessage = nullptr;

  ASSERT_TRUE(typed) << "no box was open";
  EXPECT_EQ(answer, mrOk) << "Enter answers the box";
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_F12}, {WM_KEYUP, VK_F12}, {WM_KEYDOWN, VK_RETURN}};
  // The Return's release may come after the box has closed; the rest arrive in order, once each.
  ASSERT_GE(seen.size(), expected.size());
  const std::vector<std::pair<UINT, WPARAM>> first(seen.begin(), seen.begin() + 3);
  EXPECT_EQ(first, expected);
  EXPECT_LE(seen.size(), 4u);
}

// The key code of an X key symbol on the test display, 0 when none has it.
xcb_keycode_t KeyCodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  xcb_keycode_t code = 0;
  for (int i = 0; i < count && !code; ++i)
    for (int j = 0; j < map->keysyms_per_keycode; ++j)
      if (syms[i * map->keysyms_per_keycode + j] == sym) code = xcb_keycode_t(setup->min_keycode + i);
  std::free(map);
  return code;
}

TEST(MessageBoxKeys, KeysStillReportedToTheWindowBehindGoToTheBox) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 200);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()->windowHandle(), korvane::test::WaitBoundMs()));
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  const xcb_keycode_t f12 = KeyCodeOf(x11->connection(), 0xFFC9), enter = KeyCodeOf(x11->connection(), 0xFF0D);
  ASSERT_TRUE(f12 && enter);
  std::vector<WPARAM> down;
  Application->OnMessage = [&](TMsg& msg, bool&) {
    if (msg.message == WM_KEYDOWN) down.push_back(msg.wParam);
  };
  const TMessageHook answering = SetMessageHook(nullptr);
  // The box has just been shown: the window system reports the keys to the form it blocks.
  QTimer::singleShot(0, [&] {
    for (const xcb_keycode_t code : {f12, enter})
      for (const uint8_t kind : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t key{};
        key.response_type = kind;
        key.detail = code;
        key.event = xcb_window_t(form.Widget()->windowHandle()->winId());
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &key, &result);
      }
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  limit.start(10000);
  const int answer = MessageDlg("Third move repetition", mtInformation, mbOK, 0);
  SetMessageHook(answering);
  Application->OnMessage = nullptr;

  EXPECT_EQ(answer, mrOk) << "Enter answers the box";
  EXPECT_EQ(down, (std::vector<WPARAM>{VK_F12, VK_RETURN}));
}

}  // namespace
