// An ended game's move list looked through as a player looks through it, for both programs'
// window tests: each way of bringing up an earlier position and the end again (a row clicked,
// the arrow keys, Home and End), and Shift+Tab and Tab after a load. Each program's test checks
// the game after every step with its own reading of the end, the clocks and the search.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "app/main_window_base.h"
#include "chess/board.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "platform/vcl/forms.h"

namespace korvane::test {

// The window's messages (a computer's turn asked for) and a few passes of its main loop, the
// clocks' starts put a day back first: a clock that ran would show it.
inline void RunEndedGameAWhile(app::TMainWindow& w) {
  chess::WhiteClockStart = chess::BlackClockStart = chess::Now() - 1;
  for (int i = 0; i < 3; ++i) {
    vcl::Application->ProcessMessages();
    w.MainLoopPass();
  }
}

// A key as the application's message hook hands it to the window.
inline void SendKeyMessage(app::TMainWindow& w, vcl::UINT message, vcl::Word key) {
  vcl::TMsg msg{};
  msg.message = message;
  msg.wParam = key;
  bool handled = false;
  w.AppMessage(msg, handled);
}

// The list taken to an earlier position and back to the end in each way a player does it;
// expectStillEnded(where) is called at each position reached. The game stands at its end.
inline void StepEndedGameList(chess::TNotation& n, const std::function<void(const char*)>& expectStillEnded) {
  struct Steps {
    const char* name;
    std::function<void()> back, toEnd;
  };
  const auto lastMove = [&n] {
    const chess::TBaum* last = n.Root->First;
    while (last->Next) last = last->Next;
    return last;
  };
  const Steps steps[] = {
      {"the first row clicked, then the last", [&n] { n.SelectAndScroll(n.Root->First->TextPos); },
       [&n, lastMove] { n.SelectAndScroll(lastMove()->TextPos); }},
      {"Left, then Right", [&n] { n.MoveBack(); }, [&n] { n.MoveForward(); }},
      {"Home, then End", [&n] { n.GoToStart(); }, [&n] { n.GoToEnd(); }},
  };
  const chess::TSchachbrett end = chess::Board;
  for (const Steps& s : steps) {
    SCOPED_TRACE(s.name);
    s.back();
    ASSERT_NE(chess::Board, end);
    expectStillEnded("at the earlier position");
    s.toEnd();
    ASSERT_EQ(chess::Board, end);
    expectStillEnded("back at the end");
  }
}

// Shift+Tab and Tab on a loaded ended game standing at its end: back one move and forward again.
inline void TabThroughLoadedEndedGame(app::TMainWindow& w, const std::function<void(const char*)>& expectStillEnded) {
  const chess::TSchachbrett end = chess::Board;
  SendKeyMessage(w, vcl::WM_KEYDOWN, vcl::VK_SHIFT);
  SendKeyMessage(w, vcl::WM_KEYDOWN, vcl::VK_TAB);
  SendKeyMessage(w, vcl::WM_KEYUP, vcl::VK_SHIFT);
  ASSERT_NE(chess::Board, end);
  expectStillEnded("Shift+Tab after the load");
  SendKeyMessage(w, vcl::WM_KEYDOWN, vcl::VK_TAB);
  ASSERT_EQ(chess::Board, end);
  expectStillEnded("Tab after the load");
}

}  // namespace korvane::test
