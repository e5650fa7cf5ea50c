// A 2D game for tests: a board, a move list, clock labels and a window that receives the
// thinking thread's report, bound to the game's hooks as the main window binds its controls (no
// 3D scene: the board shows the game's moves itself), and a human move played by squares or as
// text. Message boxes are answered and recorded; the opening book lives in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/search.h"
#include "chess/think.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "tests/support/wait.h"

namespace korvane::chess::testing {

// A pawn of the side on from reaching its last rank.
inline bool IsPromotion(int32_t from, int32_t to) {
  if (from < 21 || from > 98) return false;
  return (Board[from] == Pawn && to >= 91) || (Board[from] == -Pawn && to < 31);
}

// A human move of the player to move, as the main window plays one: tried and made in the game,
// followed in the opening book and completed (the next game tick hands the turn over). Refused
// while the computer thinks, when the computer is to move, when the turn is already complete, or
// after the game has ended. With show2D the move is also made on the 2D board.
inline bool PlayHumanMove(int32_t from, int32_t to, int16_t promotion, bool show2D) {
  if (IsThinking() || TurnDone || GameEnded || Players[std::size_t(PlayerToMove)].IsComputer) return false;
  const bool promoting = IsPromotion(from, to);
  if (!TryMove(from, to, false, promotion)) return false;
  if (UseOpenLib()) {
    TMoveStackEntry played{};
    played.From = int16_t(from);
    played.To = int16_t(to);
    ToBookSquares(played);
    OpenBookFollowMove(played);
  }
  const int32_t promoted = promoting ? Board[to] : 0;
  AnimateMove(TAnimMove{int16_t(from), int16_t(to), int16_t(promoted), 4}, show2D, true);
  TurnDone = true;
  return true;
}

// The same for a move typed as text: "e2e4", "e7e8n" (promotion letter Q, R, B, N or K for the
// knight); false for text that is no move.
inline bool PlayHumanMoveText(const std::string& text) {
  if (IsThinking()) return false;
  std::string t;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isspace(u)) t += char(std::toupper(u));
  }
  if (t.size() < 4 || t.size() > 5) return false;
  const int32_t from = SquareFromText(t);
  const int32_t to = SquareFromText(t.substr(2, 2));
  if (from == 0 || to == 0) return false;
  int16_t promotion = 0;
  if (t.size() == 5) {
    const int32_t side = Board[from] > 0 ? White : Black;
    switch (t[4]) {
      case 'Q': promotion = int16_t(Queen * side); break;
      case 'R': promotion = int16_t(Rook * side); break;
      case 'B': promotion = int16_t(Bishop * side); break;
      case 'N':
      case 'K': promotion = int16_t(Knight * side); break;
      default: return false;
    }
  } else if (IsPromotion(from, to)) {
    promotion = -1;  // ask
  }
  return PlayHumanMove(from, to, promotion, true);
}

// The game's hooks bound to a bare board, move list and clock labels, in place of the main
// window's controls and the 3D scene: the scene counts as ready and moves are shown on the board
// alone (a move taken back restores the board as it stood before it). The move list's position
// becomes the game's and the board's.
struct Bare2DGame {
  static inline TBrett* Brett = nullptr;
  static inline TNotation* Moves = nullptr;
  static inline vcl::TLabel* Clocks[2] = {nullptr, nullptr};
  static inline bool HasBefore = false;
  static inline TSchachbrett Before{};
  static inline TZug BeforeZug{};

  static void Install(TBrett* brett, TNotation* moves, vcl::TLabel* white, vcl::TLabel* black,
                      vcl::HWND thinkWindow) {
    Brett = brett;
    Moves = moves;
    Clocks[0] = white;
    Clocks[1] = black;
    HasBefore = false;
    Notation = moves;
    ThinkWindow = thinkWindow;
    Scene.IsSceneReady = [] { return true; };
    Scene.AnimateMove = [](const TAnimMove& move, bool with2D, bool) {
      if (!with2D) return;
      HasBefore = true;
      Brett->GetStellung(Before);
      Brett->GetZug(BeforeZug);
      Brett->DoMove(move.From, move.To);
      if (move.Promotion != 0) {
        Brett->SetSquare(move.Promotion, move.To);
        Brett->DrawSquare(move.To);
      }
    };
    Scene.AnimateMoveBack = [](int32_t, bool with2D) {
      if (!with2D || !HasBefore) return;
      Brett->SetStellung(Before);
      Brett->SetZug(BeforeZug);
      HasBefore = false;
    };
    Shell.ShowMessageBox = [](const std::string& text, TMessageKind kind) {
      vcl::MessageDlg(text, kind == TMessageKind::Information ? vcl::mtInformation : vcl::mtError, vcl::mbOK);
    };
    Shell.IsNotationEnabled = [] { return Moves->Enabled(); };
    Shell.SetNotationEnabled = [](bool enabled) { Moves->SetEnabled(enabled); };
    Shell.SetBoard2DInput = [](bool enabled) { Brett->SetZiehenmoeglich(enabled); };
    Shell.ShowClock = [](int32_t side, TDateTime used) {
      Clocks[side == White ? 0 : 1]->SetCaption(vcl::FormatDateTime("hh:nn:ss", used));
    };
    Shell.ResetSetupMode = [] {
      SetupMode = false;
      SetupPieceChosen = false;
      SetupPiece = 0;
      Brett->PieceInHand = 0;
      Brett->SetAufbau(false);
    };
    Shell.OrientBoard2D = [] {
      if (Brett->Flipped() != (IsHumanSide(Black) && !IsHumanSide(White))) Brett->Flip();
    };
    moves->OnMoveChange = [](vcl::TObject*, const TZug& zug, const TSchachbrett& stellung, bool) {
      if (IsThinking()) return;
      SetPositionFromZug(stellung, zug);
      Brett->SetStellung(stellung);
      Brett->SetZug(zug);
      Brett->SetZiehenmoeglich(!Players[std::size_t(PlayerToMove)].IsComputer && !GameEnded);
      if (zug.From != 0 && UseOpenLib()) {
        TMoveStackEntry shown{};
        shown.From = int16_t(zug.From);
        shown.To = int16_t(zug.To);
        ToBookSquares(shown);
        OpenBookFollowMove(shown);
      }
    };
  }
  static void Uninstall() {
    if (Moves) Moves->OnMoveChange = nullptr;
    if (Notation == Moves) Notation = nullptr;
    ThinkWindow = nullptr;
    ClearHooks();
    Brett = nullptr;
    Moves = nullptr;
  }
};

// The main window's part in the computer's move: WM_THINKDONE plays the result.
class ThinkDoneWindow : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  int Reports = 0;
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == WM_THINKDONE) {
      ++Reports;
      ComputerMoveDone();
      return;
    }
    vcl::TForm::Dispatch(m);
  }
};

// Handles what is waiting: posted messages and sends from the thinking thread.
inline void Pump() {
  if (vcl::Application)
    vcl::Application->ProcessMessages();
  else
    vcl::ServePendingSends();
}

// One pass of the 2D main loop until done() holds; false, reported, when it did not within the
// tests' common bound (milliseconds, when longer, raises it).
template <class Pred>
bool RunUntil(Pred done, int milliseconds = 20000,
              const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + korvane::test::WaitBound(std::chrono::milliseconds(milliseconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      korvane::test::ReportGaveUp(where, std::chrono::steady_clock::now() - start);
      return false;
    }
    Pump();
    GameTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() /
            ("korvane-game-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);

    ClearHooks();
    Messages().clear();
    previousHook_ = vcl::SetMessageHook([](const vcl::TMessageRequest& r) {
      Messages().push_back(r.Text);
      return vcl::mrOk;
    });

    window_ = std::make_unique<ThinkDoneWindow>(nullptr);
    notation_ = std::make_unique<TNotation>(nullptr);
    brett_ = std::make_unique<TBrett>(nullptr);
    white_ = std::make_unique<vcl::TLabel>(nullptr);
    black_ = std::make_unique<vcl::TLabel>(nullptr);
    Bare2DGame::Install(brett_.get(), notation_.get(), white_.get(), black_.get(), window_->Handle());
    // A hint is shown for a moment only.
    Scene.WaitRendering = [](int32_t) {};

    SetOpponentStrength(3);
    Level = 2;
    SetPlayers(false, false);
    NewGame();  // the book file is missing: its warning is not the tests' business
    Messages().clear();
  }

  void TearDown() override {
    FreeThinkThread();
    Bare2DGame::Uninstall();
    brett_.reset();
    notation_.reset();
    window_.reset();
    vcl::SetMessageHook(previousHook_);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  static std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
  }
  static bool Shown(const std::string& text) {
    for (const std::string& m : Messages())
      if (m == text) return true;
    return false;
  }

  static void SetPlayers(bool whiteComputer, bool blackComputer) {
    Players[0] = TPlayer{"Alice", whiteComputer, White};
    Players[1] = TPlayer{"Bob", blackComputer, Black};
  }

  // Starts the game from a FEN position, as the shell does after a set-up.
  void SetPosition(const std::string& fen) {
    TSchachbrett board{};
    TZug zug;
    uint16_t moveNumber = 1;
    ASSERT_TRUE(FENToPosition(fen, board, zug, moveNumber)) << fen;
    notation_->SetStartPosition(board, zug, moveNumber);
    SetPositionFromZug(board, zug);
    ReopenGame();
    TurnDone = false;
    brett_->SetStellung(board);
    brett_->SetZug(zug);
  }

  // Writes the opening book into the private user folder, where it is looked up first: the
  // root record with the given continuations (mailbox squares), each leading to an empty
  // record; the book is then used.
  void WriteBook(const std::vector<std::pair<int32_t, int32_t>>& moves) {
    std::vector<TBookRecord> records(1);
    records[0].Name = "White openings";
    for (const auto& [from, to] : moves) {
      TBookContinuation& c = records[0].Continuations[records[0].Count++];
      c.From = uint8_t(ToBookSquare(from));
      c.To = uint8_t(ToBookSquare(to));
      c.Next = int16_t(records.size());
      c.Mark = BookRegular;
      records.emplace_back();
      records.back().Name = "after";
    }
    int error = 0;
    const std::string path = (home_ / BookFileBaseName).string();
    ASSERT_TRUE(WriteBookFile(path, records, error)) << error;
    ASSERT_EQ(BookFileName(), path);
    Scene.UseOpenLib = [] { return true; };
    OpenBookOpen();
    ASSERT_TRUE(BookOpen);
  }

  // Runs the main loop until the thinking thread's report has been handled.
  bool WaitForReport(int before) {
    return RunUntil([&] { return window_->Reports > before; });
  }

  std::filesystem::path home_;
  vcl::TMessageHook previousHook_;
  std::unique_ptr<ThinkDoneWindow> window_;
  std::unique_ptr<TNotation> notation_;
  std::unique_ptr<TBrett> brett_;
  std::unique_ptr<vcl::TLabel> white_, black_;
};

// Number of moves in the main line of the move list.
inline int MoveCount(const TNotation& n) {
  int count = 0;
  for (const TBaum* b = n.Root ? n.Root->First : nullptr; b; b = b->Next) ++count;
  return count;
}

}  // namespace korvane::chess::testing
