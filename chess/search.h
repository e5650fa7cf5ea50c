// Search: iterative deepening at the root with aspiration and null windows, a recursive
// alpha-beta with check and recapture extensions, a quiescence phase of captures,
// promotions and castling, and the principal-variation table. Works on the global position
// of chess/board.h; the result is MoveStack entry 0 and BestScore.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvane::chess {

// Search constants.
constexpr int32_t WindowBound = 32000;       // infinity; also the "picked" mark (negated)
constexpr int32_t AspirationWidth = 100;     // half-width of the root window after iteration 1
constexpr int32_t RecaptureMargin = 150;     // recapture extension only near the window
constexpr int32_t QuiescenceFloor = -5;      // deepest quiescence depth
constexpr int32_t MaxSearchPly = 19;         // a node at this ply is not expanded
constexpr int32_t ExtensionAllowance = 3;    // ExtensionLimit = iteration + this
// The deepest iteration that searches a tree of its own: from here on every node short of
// MaxSearchPly searches all its moves, so a deeper one repeats it. Deepening stops here
// whatever the level asks.
constexpr int32_t DeepestLevel = MaxSearchPly + 1;
constexpr int32_t MateStopScore = 31990;     // deepening stops once |best score| reaches this
constexpr int32_t MateTestThreshold = -31999;  // every move loses the king at once

// State shared with the thinking thread, which owns the search run: it sets MateTest and
// SearchTerminated, and reads BestScore and GameDecided when RootSearch returns.
extern int32_t BestScore;    // score of MoveStack entry 0 after RootSearch
extern bool MateTest;        // this search only decides whether the side to move is mated
extern bool GameDecided;     // set by a mate test that found no move keeping the king
// The thinking thread's stop request, polled at every node and between iterations. Set it
// to end a search early; RootSearch then completes the iteration on static values and
// leaves the best move found so far in MoveStack entry 0.
extern std::atomic<bool> SearchTerminated;
// Calls of Search since the counter was last cleared (benchmarks, diagnostics).
extern uint64_t SearchNodes;
// Called on entering every node while set, before the stop request is read: a search in the GUI
// thread keeps its window alive from here. It must leave the engine state as it found it.
extern void (*SearchPoll)();

// Iterative deepening from the current position (Ply 0, prepared by the caller) up to Level.
void RootSearch();
// Negamax value of the position for the side to move.
int32_t Search(int32_t alpha, int32_t beta, int32_t depth);
// Index of the best unpicked move of the current ply (marked picked), or -1.
int32_t PickNextMove();
// Stores move n as best at the current ply followed by the line found one ply deeper.
void UpdatePV(int32_t n);
// Called after each new best root move.
void NewBestMoveHook();

}  // namespace korvane::chess
