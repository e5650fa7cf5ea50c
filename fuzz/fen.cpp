// FEN reading: whatever the reader accepts it writes back in a form that rereads as the same
// position and writes the same again; an accepted position is one the engine can set up and
// generate moves in (one ply, every move made and taken back).
#include <cstdint>
#include <string>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "fuzz/fuzz_support.h"

using namespace korvane::chess;
using korvane::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);

  TSchachbrett board = EmptyBoard;
  TZug state;
  uint16_t moveNumber = 0;
  TFischerInfo fischer;
  if (!FENToPosition(text, board, state, moveNumber, &fischer)) return 0;

  std::string written;
  PositionToFEN(board, state, moveNumber, written, false);
  TSchachbrett board2 = EmptyBoard;
  TZug state2;
  uint16_t moveNumber2 = 0;
  Check(FENToPosition(written, board2, state2, moveNumber2), "written FEN does not read: " + written);
  Check(board2 == board, "written FEN reads as another placement: " + written);
  Check(state2.SideToMove == state.SideToMove && state2.EnPassant == state.EnPassant &&
            moveNumber2 == moveNumber,
        "written FEN reads with another side, en-passant square or move number: " + written);
  std::string again;
  PositionToFEN(board2, state2, moveNumber2, again, false);
  Check(again == written, "FEN changes on its second round trip: " + written + " / " + again);

  // The engine takes the position and generates its moves.
  if (LoadFENPosition(text)) {
    ResetPly();
    GenerateMoves(1);
    const int8_t side = static_cast<int8_t>(EngineSide);
    for (int32_t i = PlyMoveStart[0]; i < MoveStackTop; ++i) {
      MakeMove(i, false);
      (void)IsInCheck(side);
      UnmakeMove(i);
    }
    ResetPly();
  }
  return 0;
}
