// A message box shown on the X display while it waits for its answer: the keys typed into it pass
// Application->OnMessage once each, as the keys of the program's own windows do, and still
// reach the box (Enter answers it).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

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

}  // namespace
