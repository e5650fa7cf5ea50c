// Forms count the frames the window manager draws: outer size, client area, window styles by
// border style, minimised and visible windows, and the window text asked through WM_GETTEXT.
#include <QWidget>
#include <string>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Compares what a TForm reports with what its border style, window state and window procedure call
// for, both through its own methods and through Win32-style calls on its Handle. Expected frame
// sizes come from GetSystemMetrics, so no pixel width of a frame is written into the tests. Each
// test builds its own forms, and the panels get the form as owner and as parent. The text test
// puts its own WindowProc in front of the form's and takes it out again before the form is
// destroyed.
TEST(FormFrames, ClientAreaLeavesOutCaptionAndFramesOfTheBorderStyle) {
  const int cap = GetSystemMetrics(SM_CYCAPTION), small = GetSystemMetrics(SM_CYSMCAPTION);
  const int dlg = GetSystemMetrics(SM_CXDLGFRAME), frame = GetSystemMetrics(SM_CXFRAME);
  struct Case { TFormBorderStyle style; int dx, dy; };
  // dx is the left and right frame together, dy the caption plus top and bottom frame. The tool
  // windows differ only in using the small caption.
  const Case cases[] = {
      {bsNone, 0, 0},
      {bsSingle, 2 * dlg, cap + 2 * dlg},
      {bsSizeable, 2 * frame, cap + 2 * frame},
      {bsDialog, 2 * dlg, cap + 2 * dlg},
      {bsToolWindow, 2 * dlg, small + 2 * dlg},
      {bsSizeToolWin, 2 * frame, small + 2 * frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetBounds(10, 20, 300, 200);
    auto* child = new TPanel(&form);
    child->SetParent(&form);
    // The panel fills the client area, so its size shows that children are laid out inside the
    // frames and not in the outer size.
    child->SetAlign(alClient);
    EXPECT_EQ(form.Width(), 300);
    EXPECT_EQ(form.ClientWidth(), 300 - c.dx);
    EXPECT_EQ(form.ClientHeight(), 200 - c.dy);
    // The Qt widget covers the client area alone; the frames are only counted by the form.
    EXPECT_EQ(form.Widget()->width(), form.ClientWidth());
    EXPECT_EQ(form.Widget()->height(), form.ClientHeight());
    EXPECT_EQ(child->Width(), 300 - c.dx);
    EXPECT_EQ(child->Height(), 200 - c.dy);
    // Client sizes keep their meaning: the outer size follows.
    form.SetClientWidth(150);
    form.SetClientHeight(90);
    EXPECT_EQ(form.Width(), 150 + c.dx);
    EXPECT_EQ(form.Height(), 90 + c.dy);
    EXPECT_EQ(child->Height(), 90);
  }
}

TEST(FormFrames, ChangingTheBorderStyleKeepsTheOuterSizeAndRealigns) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* child = new TPanel(&form);
  child->SetParent(&form);
  child->SetAlign(alClient);
  form.SetBorderStyle(bsNone);
  EXPECT_EQ(form.Height(), 100);
  EXPECT_EQ(child->Height(), 100);
  form.SetBorderStyle(bsDialog);
  // The outer height is still 100, so the new caption and frames are taken from the child.
  EXPECT_EQ(child->Height(), 100 - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYDLGFRAME));
}

TEST(FormFrames, WindowStylesFollowBorderStyleAndIcons) {
  // Bits in on and exOn must all be set, bits in off and exOff all clear; a mask of 0 checks
  // nothing. The border style outranks the icons: a dialog gets no minimise or maximise box though
  // both are asked for, and bsNone gets no system menu.
  struct Case { TFormBorderStyle style; unsigned icons; DWORD on, off, exOn, exOff; };
  const Case cases[] = {
      {bsSizeable, biSystemMenu | biMinimize | biMaximize,
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP, 0,
       WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME},
      {bsSingle, biSystemMenu | biHelp, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX,
       WS_EX_CONTEXTHELP, 0},
      {bsDialog, biSystemMenu | biMinimize | biMaximize, WS_POPUP | WS_CAPTION | WS_SYSMENU,
       WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_DLGMODALFRAME, WS_EX_TOOLWINDOW},
      {bsToolWindow, biSystemMenu, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME, WS_EX_TOOLWINDOW, 0},
      {bsSizeToolWin, biSystemMenu, WS_CAPTION | WS_THICKFRAME, 0, WS_EX_TOOLWINDOW, 0},
      {bsNone, biSystemMenu, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0, WS_EX_TOOLWINDOW},
      {bsSizeable, 0, WS_CAPTION, WS_SYSMENU | WS_MINIMIZEBOX, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetBorderIcons(c.icons);
    const DWORD style = DWORD(GetWindowLong(form.Handle(), GWL_STYLE));
    const DWORD ex = DWORD(GetWindowLong(form.Handle(), GWL_EXSTYLE));
    // Compared with the whole mask because WS_CAPTION consists of two bits, and a test for
    // non-zero would pass with one of them.
    EXPECT_EQ(style & c.on, c.on);
    EXPECT_EQ(style & c.off, 0u);
    EXPECT_EQ(ex & c.exOn, c.exOn);
    EXPECT_EQ(ex & c.exOff, 0u);
  }
}

TEST(FormFrames, IconicAndVisibleWindows) {
  TForm form(nullptr);
  auto* child = new TPanel(&form);
  child->SetParent(&form);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_FALSE(IsWindowVisible(child->Handle()));  // its form is hidden
  form.Show();
  // The panel was not touched: its visibility follows from the form that holds it.
  EXPECT_TRUE(IsWindowVisible(child->Handle()));
  EXPECT_FALSE(IsIconic(form.Handle()));
  form.SetWindowState(wsMinimized);
  EXPECT_TRUE(IsIconic(form.Handle()));
  EXPECT_TRUE(GetWindowLong(form.Handle(), GWL_STYLE) & WS_MINIMIZE);
  // Minimising counts for the form only, not for the controls in it.
  EXPECT_FALSE(IsIconic(child->Handle()));
  EXPECT_FALSE(IsWindowVisible(nullptr));
}

TEST(FormFrames, WindowTextGoesThroughTheWindowProcedure) {
  TForm form(nullptr);
  form.SetCaption("Korvane");
  EXPECT_EQ(GetWindowText(form.Handle()), "Korvane");
  EXPECT_EQ(GetWindowTextLength(form.Handle()), 7);
  // The buffer size counts the terminating zero; nothing past it is written.
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // A size of 4 leaves room for three characters and the zero. The result counts the characters
  // without the zero, and bytes 4 and 5 keep their x.
  EXPECT_EQ(form.Perform(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::string(buffer), "Kor");
  EXPECT_EQ(buffer[4], 'x');
  // With size 0 not even a terminating zero may be written, so the K from the call before stays.
  EXPECT_EQ(form.Perform(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], 'K');

  TWndMethod old = form.WindowProc;
  // Answers the length and the text message with matching values and passes everything else to the
  // old procedure, which the form still needs for its other messages.
  form.WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_GETTEXTLENGTH) { m.Result = 4; return; }
    if (m.Msg == WM_GETTEXT) {
      std::snprintf(reinterpret_cast<char*>(m.LParam), m.WParam, "%s", "Hook");
      m.Result = 4;
      return;
    }
    old(m);
  };
  EXPECT_EQ(GetWindowText(form.Handle()), "Hook");
  // The hook refers to the local variable old, which is destroyed before form. It must be gone by
  // then, or messages sent during the form's destruction would reach a dead reference.
  form.WindowProc = old;
  EXPECT_EQ(GetWindowText(form.Handle()), "Korvane");
}

}  // namespace
