// The run is ending while a modal window waits for an answer: each kind the program opens (a
// message box, a box with its own button titles, a modal form, the file dialog) closes as
// cancelled, and the call that opened it returns.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

using namespace korvane::vcl;

namespace {

TEST(CancelModalWindows, EveryKindOfModalWindowClosesAsCancelled) {
  const TMessageHook answering = SetMessageHook(nullptr);
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 200);
  struct Case {
    const char* name;
    std::function<bool()> open;  // whether it is up, waiting for its answer
    std::function<int()> run;    // opens it and returns its answer
    int cancelled;
  };
  const Case cases[] = {
      {"information box", [] { return !OpenMessageBoxes().empty(); },
       [] { return MessageDlg("The file is cut short.", mtInformation, mbOK, 0); }, mrCancel},
      {"question", [] { return !OpenMessageBoxes().empty(); },
       [] { return MessageDlg("Quit?", mtConfirmation, mbYesNo, 0); }, mrCancel},
      {"own button titles", [] { return !OpenMessageBoxes().empty(); },
       [] { return MessageDlgCustom("Promote", "To which piece?", mtConfirmation, {"Queen", "Knight"}); }, -1},
      {"modal form", [&] { return form.Visible(); }, [&] { return form.ShowModal(); }, mrCancel},
      {"file dialog", [] { return OpenFileDialog().open; },
       [] {
         TSaveDialog dialog(nullptr);
         dialog.Title = "Save picture";
         return dialog.Execute() ? 1 : 0;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool wasOpen = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
      if (!c.open()) return;
      wasOpen = true;
      CancelModalWindows();
    });
    cancel.start(20);
    // A time limit that dies with the case: a window nothing closed is closed here.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    limit.start(korvane::test::WaitBound());
    EXPECT_EQ(c.run(), c.cancelled);
    EXPECT_TRUE(wasOpen);
    EXPECT_TRUE(limit.isActive()) << "closed only by the time limit";
    EXPECT_TRUE(OpenMessageBoxes().empty());
    EXPECT_FALSE(OpenFileDialog().open);
  }
  SetMessageHook(answering);
}

}  // namespace
