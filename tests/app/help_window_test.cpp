// The help window: the pages beside the program and their links, back and forward as the tool
// bar counts them, the caller's page at every opening, the close button at the right edge, the
// home page to the desktop; and the main window's ShowHelp, which Esc ends once.
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_forms.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/null_main_window.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;

std::string Shown(const TFHelp& help) { return fs::path(help.Browser->LocationFile()).filename().string(); }

class HelpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    help = new TFHelp(nullptr);
    HelpPage = 0;
  }
  void TearDown() override { delete help; }
  TFHelp* help = nullptr;
};

// Every page is beside the program, and every link of a page to a file finds it (without regard
// to case); a page number outside 0 to 4 names no file and opens nothing.
TEST_F(HelpWindow, EveryPageIsThereAndEveryLinkBetweenThemResolves) {
  const std::regex href("href=\"([^\"#]*)");
  for (int page = 0; page <= 4; ++page) {
    ASSERT_NE(HelpPageFile(page), nullptr) << page;
    const std::string file = settings::FindFileNoCase(settings::ProgramDir(), std::string("Help/") + HelpPageFile(page));
    ASSERT_FALSE(file.empty()) << HelpPageFile(page) << " is not beside the program";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      if (target.empty() || target.find(':') != std::string::npos) continue;
      ++links;
      EXPECT_FALSE(settings::FindFileNoCase(settings::ProgramDir(), "Help/" + target).empty())
          << HelpPageFile(page) << " links to " << target;
    }
    EXPECT_GT(links, 0) << HelpPageFile(page) << " links to no other page";
  }
  for (int page : {-1, 5, 99}) EXPECT_EQ(HelpPageFile(page), nullptr) << page;
  help->Show();
  ASSERT_EQ(Shown(*help), "Index.html");
  help->LoadHelpPage(5);
  help->LoadHelpPage(-1);
  EXPECT_EQ(Shown(*help), "Index.html");
}

// The pages describe the buttons as they act: the column's PGN button copies the game.
TEST_F(HelpWindow, PlayingAGameSaysWhatThePGNButtonDoes) {
  const std::string file = settings::FindFileNoCase(settings::ProgramDir(), std::string("Help/") + HelpPageFile(1));
  ASSERT_FALSE(file.empty());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string html = text.str();
  std::replace(html.begin(), html.end(), '\n', ' ');
  EXPECT_NE(html.find("PGN (copies the game as PGN text to the clipboard)"), std::string::npos);
  EXPECT_EQ(html.find("game list"), std::string::npos);
}

// Forward is ignored until back has been used; two backs allow two forwards and a third is
// ignored; opening again shows the caller's page with an empty forward count.
TEST_F(HelpWindow, ForwardUndoesOnlyTheBackStepsMade) {
  help->Show();
  help->LoadHelpPage(1);
  help->LoadHelpPage(2);
  help->bNextClick(help);
  EXPECT_EQ(Shown(*help), "seite2.html");
  help->bPrevClick(help);
  help->bPrevClick(help);
  EXPECT_EQ(Shown(*help), "Index.html");
  EXPECT_EQ(HelpBackCount, 2);
  help->bNextClick(help);
  help->bNextClick(help);
  EXPECT_EQ(Shown(*help), "seite2.html");
  help->bNextClick(help);
  EXPECT_EQ(Shown(*help), "seite2.html");
  EXPECT_EQ(HelpBackCount, 0);

  help->bPrevClick(help);
  help->Hide();
  HelpPage = 3;
  help->Show();
  EXPECT_EQ(Shown(*help), "seite3.html");
  EXPECT_EQ(HelpBackCount, 0);
  help->bNextClick(help);
  EXPECT_EQ(Shown(*help), "seite3.html");
  help->bHomeClick(help);
  EXPECT_EQ(Shown(*help), "Index.html");
}

TEST_F(HelpWindow, TheCloseButtonKeepsToTheRightEdgeAndTheHomePageGoesToTheDesktop) {
  help->Show();
  help->SetBounds(0, 0, 1024, 768);
  fs::create_directories(KORVANE_ARTIFACTS);
  help->Widget()->grab().save(QString(KORVANE_ARTIFACTS) + "/help_window.png");
  help->SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
  EXPECT_EQ(help->Width(), vcl::Screen->Width());
  EXPECT_EQ(help->bClose->Left(), help->Width() - 44);
  help->SetBounds(0, 0, 700, 500);
  EXPECT_EQ(help->bClose->Left(), 700 - 44);
  EXPECT_EQ(help->Panel1->Height(), 38);

  std::vector<std::string> opened;
  vcl::TShellHook old = vcl::SetShellHook([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  help->bHomepageClick(help);
  vcl::SetShellHook(old);
  EXPECT_EQ(opened, std::vector<std::string>{MakerHomePage});
  EXPECT_EQ(Shown(*help), "Index.html");
}

using ShowHelpFromTheMainWindow = NullMainWindow;

// ShowHelp opens the help modally at the page asked for; one Esc closes it, the main window's
// own Esc (the control panel's toggle) does not run, and the mouse buttons are clear afterwards.
TEST_F(ShowHelpFromTheMainWindow, OpensAtThePageAndOneEscapeClosesIt) {
  std::string shownAt;
  QTimer::singleShot(0, [&] {
    shownAt = Shown(*FHelp);
    engine::MouseState.Left = engine::MouseState.Right = true;
    Down(FHelp->Browser->Widget(), Qt::Key_Escape);
    Up(FHelp->Browser->Widget(), Qt::Key_Escape);
  });
  w_->ShowHelp(2);
  EXPECT_EQ(shownAt, "seite2.html");
  EXPECT_FALSE(FHelp->Visible());
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth) << "the same Esc reached the main window's cascade";
  EXPECT_FALSE(engine::MouseState.Left);
  EXPECT_FALSE(engine::MouseState.Right);
}

}  // namespace
}  // namespace korvane::app
