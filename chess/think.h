// The computer's move: the thinking thread that runs one search of the game position, the
// start of a search (or of a book move, hint or mate test) and the playing of its result
// when the thread reports back with WM_THINKDONE.
#pragma once

#include <cstdint>

#include "chess/board.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

namespace korvane::chess {

// Sent (synchronously) to the thread's window when a search has ended; wParam, lParam 0.
constexpr vcl::UINT WM_THINKDONE = 0x85DC;

// One search on the global position. Created suspended, started by StartThinking; the
// object stays after the search so that ComputerMoveDone can read its result.
class TThinkThread : public vcl::TThread {
 public:
  explicit TThinkThread(vcl::HWND window);
  // Stops a running search and waits for it (serving its final message meanwhile).
  ~TThinkThread() override;

  // Starts the search (the thread counts as running from here on).
  void StartSearch();
  // Asks a running search to end early; it then reports its best move so far.
  void Terminate();
  // Not running, read under the lock.
  bool Finished();
  // The search has ended and its report to the window is under way (not yet returned).
  bool Reporting();
  vcl::HWND Window() const { return window_; }

  int32_t BestScore = 0;             // score of MoveStack entry 0 when the search ended
  bool MateTest = false;             // the search only decides whether the side to move is mated
  bool SavedNotationEnabled = true;  // the move list's enabled state before the search
  bool HintMode = false;             // the move is shown and taken back
  bool SavedInCheck = false;         // InCheck before the search
  bool GameDecided = false;          // mate or stalemate found: no hand-over
  bool Failed = false;               // the search ended by an exception: nothing to play
  bool Reported = false;             // ComputerMoveDone has taken the result

 protected:
  void Execute() override;

 private:
  void SetRunning(bool value);

  vcl::TCriticalSection lock_;  // guards running_ and reporting_
  vcl::HWND window_ = nullptr;
  bool running_ = false;
  bool reporting_ = false;
};

// The current thread object, null when none.
extern TThinkThread* ThinkThread;
// The window that receives WM_THINKDONE for new threads (the main window); set at start-up.
extern vcl::HWND ThinkWindow;
// The cursor shown while the computer thinks (the third hand cursor of the application).
constexpr int32_t ThinkingCursor = 3;

// A search runs, or its result waits to be played or is being played: commands that touch
// the game are refused.
bool IsThinking();
// Set while a search runs in the GUI thread (the build without a search thread): IsThinking
// then answers true as well, so the same commands refuse.
extern bool GuiThreadSearch;
// Fills MoveStack entry 0 with a book move that passed the move test: castling by the king's
// squares, the square passed over by a double step, no promotion, no score, no figure taken.
void SetBookMove(int32_t from, int32_t to);
// The game's position: while a search runs on its thread the global board is the search's
// working position, and this is the board as it stood when the search began.
const TSchachbrett& GamePosition();
// The engine's state of the game's position (ply, check, the squares' move counts ...): the
// globals, but while a search runs on its thread the state as it stood when the search began.
TEnginePosition GameEngineState();
// Starts the computer: a book move when the book knows the position, else a search on the
// thread. hint: show the move and take it back; mateTest: only decide whether the side to
// move is mated; wait: return only when the search has ended. Refused while a search runs
// and after the game has ended.
void StartThinking(bool hint, bool mateTest, bool wait);
// Plays the result of the finished search (the WM_THINKDONE handler; book moves call it
// directly).
void ComputerMoveDone();
// Announces that Players[player] is checkmated and ends the game (EndGame).
void GameOver(int16_t player);
// Announces a drawn game (a stalemate, or the computer's own draw) and ends it (EndGame).
void AnnounceDraw();
// The stop button: the running search ends early and its best move so far is played.
void StopThinking();
// Program end: stops a running search, waits for it and frees the thread object. Called
// while the thread's own report is being handled further up the stack (a nested message
// loop), the object cannot be waited for yet: it is freed at the next StartThinking or
// FreeThinkThread.
void FreeThinkThread();

}  // namespace korvane::chess
