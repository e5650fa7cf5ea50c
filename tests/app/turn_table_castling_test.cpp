// The turn table for castling in 3D with animated sets, where one move sets two figures walking
// (tests/app/turn_table.h): the player's castling, every command at every pass; the computer's
// on both wings at slow walk speeds, whose rook walks on after its king has arrived.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/turn_table.h"
#include "chess/book.h"
#include "widgets/meters.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_Castling) { Run3D(Kind("castling")); }

// A game from the start in which the computer (Black) answers from a book of the user's and
// castles on its last move: the way the computer's castling is played (its rook set walking
// unawaited before its king) is the same whether the book or its search chose it. On the long
// side the rook walks a square further than the king.
struct ComputerCastling {
  const char* wing;
  std::vector<const char*> line;  // the moves, White's (the player's) and Black's in turn
};

const ComputerCastling kComputerCastlings[] = {
    {"O-O-O", {"e2e4", "b8c6", "d2d4", "d7d5", "b1c3", "c8f5", "g1f3", "d8d7", "f1e2", "e8c8"}},
    {"O-O", {"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "d2d3", "e8g8"}},
};

// The line as the user's book: one record per position, each with the line's next move.
void WriteBookOfLine(const std::filesystem::path& file, const std::vector<const char*>& line) {
  std::vector<chess::TBookRecord> records(line.size() + 1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    chess::TBookContinuation& c = records[i].Continuations[records[i].Count++];
    c.From = uint8_t(chess::ToBookSquare(Mb(line[i])));
    c.To = uint8_t(chess::ToBookSquare(Mb(line[i] + 2)));
    c.Next = int16_t(i + 1);
    c.Mark = chess::BookRegular;
  }
  int error = 0;
  ASSERT_TRUE(chess::WriteBookFile(file.string(), records, error)) << error;
}

// The computer's castling is one move until both its figures stand: no pass reads idle or
// hand-over while a figure walks, and at the first idle pass every figure stands on
// its square, so that New game fired there starts from the start position.
TEST_F(TurnTable, In3D_TheComputersCastlingEndsWithItsRook) {
  UseAnimated3D();
  SteppedClock::SetFramesPerSecond(8);
  chess::TNotation& n = *w_->Notation;
  for (const int speed : {1, 3}) {
    w_->pgAnimSpeed->SetUserValue(speed);
    w_->RebuildPieces(true, true);
    for (const ComputerCastling& c : kComputerCastlings) {
      SCOPED_TRACE(std::string(c.wing) + " at walk speed " + std::to_string(speed));
      LeaveEverything();
      SetPlayers(false, true);
      WriteBookOfLine(home_ / chess::BookFileBaseName, c.line);
      if (HasFatalFailure()) return;
      game3d::UseOpenLib = 1;
      w_->btNeuClick(nullptr);
      ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
      ASSERT_TRUE(chess::BookOpen);
      // The player's moves up to the last, each answered from the book.
      const std::size_t last = c.line.size() - 2;
      for (std::size_t i = 0; i < last; i += 2) {
        Pick3D(std::string(c.line[i], 2).c_str(), c.line[i] + 2);
        ASSERT_TRUE(RunUntil([&] { return Moves(n) == int(i) + 2 && !chess::TurnBusy(); })) << c.line[i];
      }
      const std::string from(c.line[last], 2);
      int32_t kingFrom = 0, kingTo = 0;
      const std::vector<PassSeen> seen = PassesOfTurn(
          [&] { Pick3D(from.c_str(), c.line[last] + 2); }, [&] { return Moves(n) == int(c.line.size()); },
          [&] {
            kingFrom = n.CurNode ? n.CurNode->Zug.From : 0;
            kingTo = n.CurNode ? n.CurNode->Zug.To : 0;
            EXPECT_FALSE(AFigureWalks()) << "a figure walks at the first idle pass";
            ExpectFiguresMatchBoard();
            Key(Qt::Key_F1);
          });
      const char* castling = c.line.back();
      ASSERT_TRUE(kingFrom == Mb(castling) && kingTo == Mb(castling + 2))
          << "the computer did not castle: it played " << kingFrom << "-" << kingTo;
      // (A book move is played inside the search's start: its walks read thinking.)
      for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].walking) {
          ASSERT_TRUE(seen[i].phase == TTurnPhase::Walking || seen[i].phase == TTurnPhase::Thinking)
              << "pass " << i << " reads " << chess::TurnPhaseName(seen[i].phase) << " while a figure walks: " << Trace(seen);
        }
      // The new game: every figure on its start square, none walking on into it.
      ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy() && !AFigureWalks(); }));
      EXPECT_EQ(chess::Board, chess::InitialBoard) << "New game was not taken";
      ExpectFiguresMatchBoard();
      game3d::UseOpenLib = 0;
    }
  }
}

}  // namespace
}  // namespace korvane::app::turn_table
