// The help button while a panel holds the command column, in the running program on the 2D board:
// with the options panel open it shows the options page, back and forward step through what was
// seen, Esc closes the help window alone and the panel stays; with the file panel open it shows
// the page of saved games.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <thread>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(ProgramHelp, TheHelpButtonAnswersWhileAPanelIsOpen) {
  Program chess("help");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0") << chess.Output();

  chess.Key(XK_F3);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pOptionen"].visible; }, 10s));
  EXPECT_FALSE(probe.controls["pControl"].enabled);
  const ProbedControl help = probe.controls["btHelp"];
  ASSERT_TRUE(help.visible && help.enabled);
  chess.Click(help.centreX(), help.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return HelpOpen(probe = chess.ReadProbe()); }, 10s)) << chess.Output();
  EXPECT_EQ(probe.controls["Browser"].text, "seite2.html");
  std::this_thread::sleep_for(500ms);
  chess.Picture("options_page");

  // Forward waits for a step back; contents, back to the options page, forward to the contents.
  auto press = [&](const char* button, const char* page) {
    const ProbedControl b = chess.ReadProbe().controls[button];
    chess.Click(b.centreX(), b.centreY());
    EXPECT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["Browser"].text == page; }, 10s))
        << button << " shows " << probe.controls["Browser"].text << ", not " << page;
  };
  press("bNext", "seite2.html");
  press("bHome", "Index.html");
  press("bPrev", "seite2.html");
  std::this_thread::sleep_for(300ms);
  chess.Picture("back");
  press("bNext", "Index.html");
  chess.Picture("forward");

  // Esc closes the help window and nothing else: the options panel is still open.
  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !HelpOpen(probe = chess.ReadProbe()); }, 10s));
  EXPECT_TRUE(probe.controls["pOptionen"].visible);
  EXPECT_FALSE(probe.controls["pControl"].enabled);
  std::this_thread::sleep_for(300ms);
  chess.Picture("help_closed");
  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pOptionen"].visible; }, 10s));
  EXPECT_TRUE(probe.controls["pControl"].enabled);

  // The file panel: the page of saved games.
  chess.Key(XK_F4);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pFile"].visible; }, 10s));
  chess.Click(help.centreX(), help.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return HelpOpen(probe = chess.ReadProbe()); }, 10s));
  EXPECT_EQ(probe.controls["Browser"].text, "seite3.html");
  std::this_thread::sleep_for(500ms);
  chess.Picture("files_page");
  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !HelpOpen(probe = chess.ReadProbe()); }, 10s));
  EXPECT_TRUE(probe.controls["pFile"].visible);

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
