// Search: the engine's alpha-beta search and its iterative-deepening root.
#include "chess/search.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board.h"
#include "chess/evaluate.h"
#include "chess/movegen.h"

namespace korvane::chess {

int32_t BestScore = 0;
bool MateTest = false;
bool GameDecided = false;
std::atomic<bool> SearchTerminated{false};
uint64_t SearchNodes = 0;
void (*SearchPoll)() = nullptr;

namespace {

inline bool TerminationRequested() { return SearchTerminated.load(std::memory_order_relaxed); }

// Makes root move j, searches it with the window (alpha, beta) and takes it back.
int32_t SearchRootMove(int32_t j, int32_t alpha, int32_t beta, int32_t depth) {
  MakeMove(j, false);
  const int32_t v = -Search(-beta, -alpha, depth);
  UnmakeMove(j);
  return v;
}

}  // namespace

int32_t PickNextMove() {
  int32_t best = -1;
  int32_t bestScore = -WindowBound;
  const int32_t end = PlyMoveStart[Ply + 1];
  for (int32_t i = PlyMoveStart[Ply]; i < end; ++i) {
    if (MoveStack[i].Score > bestScore) {  // strict: the lowest index wins a tie
      bestScore = MoveStack[i].Score;
      best = i;
    }
  }
  if (best >= 0) MoveStack[best].Score = -WindowBound;
  return best;
}

void UpdatePV(int32_t n) {
  auto& row = PrincipalVariation[Ply];
  row[Ply] = {MoveStack[n].From, MoveStack[n].To};
  if (Ply + 1 >= MaxPly) return;
  const auto& next = PrincipalVariation[Ply + 1];
  // The deeper row ends with a pair whose from square is 0 (Search clears it on entry);
  // the line never runs past the table.
  for (int32_t k = Ply + 1; k < MaxPly; ++k) {
    row[k] = next[k];
    if (next[k].From == 0) break;
  }
}

void NewBestMoveHook() {}

int32_t Search(int32_t alpha, int32_t beta, int32_t depth) {
  ++SearchNodes;
  if (SearchPoll) SearchPoll();
  PrincipalVariation[Ply][Ply].From = 0;

  const int32_t v = Evaluate(alpha, beta, EngineSide);
  const bool chk = InCheck;

  // Extend once: a check near the horizon, or a recapture on the square just taken on
  // while the score is near the window.
  const bool checkExtension = chk && Ply + depth < ExtensionLimit + 1;
  const bool recaptureExtension = Ply >= 2 && Ply + depth < ExtensionLimit &&
                                  PlyTarget[Ply] == PlyTarget[Ply - 1] &&
                                  alpha - RecaptureMargin <= v && v <= beta + RecaptureMargin;
  if (checkExtension || recaptureExtension) ++depth;

  if (depth < QuiescenceFloor || v == WindowBound - Ply || Ply >= MaxSearchPly ||
      TerminationRequested())
    return v;

  // Static cut near the horizon.
  if (v >= beta && depth + (chk ? 1 : 0) <= 1) return v;

  GenerateMoves(depth);

  int32_t best = depth > 0 ? -WindowBound : v;  // quiescence: stand pat
  int32_t cutMove = -1;
  for (int32_t n = PickNextMove(); n >= 0; n = PickNextMove()) {
    MakeMove(n, false);
    const int32_t s = -Search(-beta, -alpha, depth - 1);
    UnmakeMove(n);
    if (s > best) {
      best = s;
      if (s >= beta) {
        if (depth > 0) UpdatePV(n);
        cutMove = n;
        break;
      }
      if (s > alpha) {
        if (depth > 0) UpdatePV(n);
        alpha = s;
      }
    }
  }

  if (cutMove >= 0) {
    auto& killers = KillerMoves[Ply];
    killers[1] = killers[0];
    killers[0] = {MoveStack[cutMove].From, MoveStack[cutMove].To};
  }

  // Every move lets the king be taken: mate when in check, else stalemate.
  if (best == -(WindowBound - (Ply + 1)) && !chk) return 0;
  return best;
}

void RootSearch() {
  BestScore = 0;
  GameDecided = false;
  ResetMoveStackOverflow();
  GenerateMoves(1);
  // Order the root moves once by the generator's scores (the previous principal variation
  // and the killers); after that only a new best move changes the order.
  std::stable_sort(MoveStack.begin() + PlyMoveStart[0], MoveStack.begin() + PlyMoveStart[1],
                   [](const TMoveStackEntry& a, const TMoveStackEntry& b) {
                     return a.Score > b.Score;
                   });
  const int32_t rootMoves = PlyMoveStart[1];

  int32_t best = 0;
  for (int32_t i = 1;; ++i) {
    int32_t upper;
    if (i == 1) {
      best = -WindowBound;
      upper = WindowBound;
    } else {
      upper = best + AspirationWidth;
      best = best - AspirationWidth;
    }
    ExtensionLimit = i + ExtensionAllowance;

    for (int32_t j = 0; j < rootMoves; ++j) {
      PrincipalVariation[0][0].From = 0;
      int32_t v = SearchRootMove(j, best, upper, i - 1);
      if (j == 0) {
        if (v < best) {  // fail low: search again below
          best = -WindowBound;
          upper = v;
          v = SearchRootMove(0, best, upper, i - 1);
        } else if (v >= upper) {  // fail high: search again above
          best = v;
          upper = WindowBound;
          v = SearchRootMove(0, best, upper, i - 1);
        }
        best = v;
        upper = best + 1;
        UpdatePV(0);
        NewBestMoveHook();
      } else if (v > best) {  // the null window says move j is better: find out by how much
        const int32_t old = best;
        best = v;
        upper = WindowBound;
        v = SearchRootMove(j, best, upper, i - 1);
        if (v > old) {
          best = v;
          upper = best + 1;
          UpdatePV(j);
          NewBestMoveHook();
          // The new best move goes to the front; the others keep their order.
          std::rotate(MoveStack.begin(), MoveStack.begin() + j, MoveStack.begin() + j + 1);
        }
      }
    }
    BestScore = best;
    if (i >= std::min(Level, DeepestLevel) || std::abs(best) >= MateStopScore || TerminationRequested()) break;
  }
  if (MateTest) GameDecided = BestScore <= MateTestThreshold;
}

}  // namespace korvane::chess
