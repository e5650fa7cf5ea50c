// A real popup menu on the X display: the Qt menu shows the items as built (separator lines,
// disabled items, sub-menus, at the point asked for), Return on an item clicks it, Escape
// closes the menu without a click.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Runs `answer` on the menu once it is open (polling, as the menu's own loop runs).
void WhenMenuOpens(std::function<void(QMenu*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(menu);
    }
  });
  timer->start();
}

struct RealMenu : ::testing::Test {
  TPopupMenu menu{nullptr};
  std::vector<std::string> clicks;
  void SetUp() override {
    if (!CanShowDialogs()) GTEST_SKIP() << "no display for a real menu";
    for (const char* caption : {"&Copy", "-", "&Paste", "More"}) {
      auto* item = new TMenuItem(nullptr);
      item->SetCaption(caption);
      item->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
      menu.Items()->Add(item);
    }
    menu.Items()->Items(2)->SetEnabled(false);
    auto* deep = new TMenuItem(nullptr);
    deep->SetCaption("Deep");
    menu.Items()->Items(3)->Add(deep);
  }
};

TEST_F(RealMenu, ShowsTheItemsAtThePointAndClicksThePick) {
  std::vector<std::string> seen;
  QPoint shownAt;
  WhenMenuOpens([&](QMenu* m) {
    shownAt = m->pos();
    for (QAction* a : m->actions()) {
      std::string line = a->isSeparator() ? "line" : a->text().toStdString();
      if (!a->isEnabled()) line += " disabled";
      if (a->menu()) line += " with " + std::to_string(a->menu()->actions().size());
      seen.push_back(line);
    }
    m->setActiveAction(m->actions().at(0));
    QTest::keyClick(m, Qt::Key_Return);
  });
  menu.Popup(200, 150);
  EXPECT_EQ(seen, (std::vector<std::string>{"&Copy", "line", "&Paste disabled", "More with 1"}));
  EXPECT_EQ(shownAt, QPoint(200, 150));
  EXPECT_EQ(clicks, std::vector<std::string>{"&Copy"});
}

TEST_F(RealMenu, EscapeClosesWithoutAClick) {
  WhenMenuOpens([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
  menu.Popup(100, 100);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(menu.IsPopupShowing());
}

}  // namespace
