// A saved game as the turn tests read it: its main line (from and to squares), its players'
// computer flags, the side and player to move it names, and the side to move its moves give
// (after the main line's last move, or the start's side without moves); the moments of a turn
// at which those tests save or close.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/notation.h"
#include "chess/turn.h"
#include "platform/vcl/dialogs.h"

namespace korvane::test {

struct SavedTurn {
  std::vector<std::pair<int, int>> moves;
  std::array<bool, 2> computer{};
  int playerToMove = -1;
  int sideToMove = 0;
  int engineSide = 0;
  int sideOfMoves = 0;  // what the moves give
  int ply = -1;
  std::array<int32_t, 99> squareMoves{};
};

// False when the file is missing or unreadable.
inline bool ReadSavedTurn(const std::filesystem::path& file, SavedTurn& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  std::string why;
  if (!app::DecodeSavedGame(bytes, saved, why)) return false;
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  if (notation.LoadPGN(saved.PGNText) != 0) return false;
  out = SavedTurn{};
  out.sideOfMoves = notation.Partie.Zug.SideToMove;
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next) {
    out.moves.emplace_back(n->Zug.From, n->Zug.To);
    out.sideOfMoves = n->Zug.SideToMove;
  }
  out.computer = {saved.Players[0].IsComputer, saved.Players[1].IsComputer};
  out.playerToMove = saved.PlayerToMove;
  out.sideToMove = saved.SideToMove;
  out.engineSide = saved.EngineSide;
  out.ply = saved.Ply;
  out.squareMoves = saved.SquareMoves;
  return true;
}

// The last word of a saved game's text: its result ("*" while the game goes on), or why the
// file could not be read.
inline std::string SavedResult(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  std::string why;
  if (!app::DecodeSavedGame(bytes, saved, why)) return "(no automatic save: " + why + ")";
  std::string text = saved.PGNText;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text.substr(text.find_last_of(" \n") + 1);
}

// Where the record contradicts its moves, what it says ("side 1 player 0 engine 1 for 1 moves,
// the moves give -1"); empty when the side, the engine's side and the player to move (by the
// players' usual colours) are the ones the moves give.
inline std::string SideMismatch(const SavedTurn& s) {
  const int player = s.sideOfMoves == 1 ? 0 : 1;
  if (s.sideToMove == s.sideOfMoves && s.engineSide == s.sideOfMoves && s.playerToMove == player) return {};
  return "side " + std::to_string(s.sideToMove) + " player " + std::to_string(s.playerToMove) + " engine " +
         std::to_string(s.engineSide) + " for " + std::to_string(s.moves.size()) + " moves, the moves give " +
         std::to_string(s.sideOfMoves);
}

// Files -> Save now, as "turn" in the save folder, read back: empty when the file names the side
// and player to move its moves give and holds the game's own state, not a search's working one
// (the engine's ply 0 or 1 between moves, the squares' move counts of the first save with as many
// moves, kept in `first`), else what is wrong.
inline std::string SaveNowMismatch(std::map<std::size_t, SavedTurn>& first) {
  std::string error;
  SavedTurn saved;
  if (!app::SaveGame("turn", "", error)) return "not saved: " + error;
  if (!ReadSavedTurn(std::filesystem::path(app::SaveFolder()) / "turn.sav", saved)) return "not readable";
  if (saved.ply != 0 && saved.ply != 1) return "ply " + std::to_string(saved.ply);
  const SavedTurn& before = first.emplace(saved.moves.size(), saved).first->second;
  if (saved.squareMoves != before.squareMoves) return "other square move counts than before";
  return SideMismatch(saved);
}

// The frames a save was written at, as "<phase> after <N> moves", cover the turn of the player's
// first move and the computer's reply: the player's walk and its hand-over, the search, the
// reply made (its walk, which may still count as the search) and its hand-over.
inline void ExpectFramesOfTheTurn(const std::set<std::string>& seen) {
  std::string all;
  for (const std::string& at : seen) all += (all.empty() ? "" : ", ") + at;
  for (const char* at : {"walking after 1 moves", "hand-over after 1 moves", "thinking after 1 moves",
                         "hand-over after 2 moves"})
    EXPECT_EQ(seen.count(at), 1u) << "no save at " << at << "; saved at: " << all;
  EXPECT_TRUE(seen.count("walking after 2 moves") + seen.count("thinking after 2 moves") > 0)
      << "no save while the reply is shown; saved at: " << all;
}

// A close of Autoplay after 1.e4 e5 2.Nf3, in the computer's search (3 moves in the list), while
// its move is shown (4, before the hand-over) or at its hand-over; asked for by Exit's "Yes" or
// by what a signal and the window's close ask.
struct AutoplayClose {
  const char* name;
  int moves;
  bool handOver;
  bool exitButton;
};
inline void PrintTo(const AutoplayClose& row, std::ostream* out) { *out << row.name; }
inline constexpr AutoplayClose AutoplayCloses[] = {
    {"ExitInTheSearch", 3, false, true}, {"SignalInTheSearch", 3, false, false},
    {"ExitInTheWalk", 4, false, true},   {"SignalInTheWalk", 4, false, false},
    {"ExitAtTheHandOver", 4, true, true}, {"SignalAtTheHandOver", 4, true, false},
};
// Message boxes answered "Yes" by the Return key, which the window sees first (in Autoplay any
// key hands a side to the player); their texts kept in `boxes`.
template <class Window>
void AnswerYesByKey(Window& w, std::vector<std::string>& boxes) {
  vcl::SetMessageHook([&w, &boxes](const vcl::TMessageRequest& r) {
    boxes.push_back(r.Text);
    vcl::TMsg key{};
    key.message = vcl::WM_KEYDOWN;
    key.wParam = vcl::VK_RETURN;
    bool handled = false;
    w.AppMessage(key, handled);
    return int(vcl::mrYes);
  });
}

// The row's close: Exit answered "Yes", or what a signal and the window's close ask.
template <class Window>
void CloseAsAsked(const AutoplayClose& row, Window& w) {
  if (row.exitButton) {
    w.bExitClick(&w);
  } else {
    bool can = true;
    w.FormCloseQuery(&w, can);
  }
}

// The automatic save the row's close left holds the game as played: the moves at the close, both
// players the computer, the side and player to move its moves give.
inline void ExpectSavedAsPlayed(const std::filesystem::path& autosave, int movesAtClose) {
  SavedTurn saved;
  ASSERT_TRUE(ReadSavedTurn(autosave, saved)) << "no automatic save";
  EXPECT_EQ(int(saved.moves.size()), movesAtClose);
  EXPECT_TRUE(saved.computer[0] && saved.computer[1])
      << "the save ends Autoplay: " << saved.computer[0] << " " << saved.computer[1];
  EXPECT_EQ(SideMismatch(saved), "");
}

// The moves of a move list's main line, as the saved game holds them.
inline std::vector<std::pair<int, int>> MainLineMoves(const chess::TNotation& notation) {
  std::vector<std::pair<int, int>> moves;
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next)
    moves.emplace_back(n->Zug.From, n->Zug.To);
  return moves;
}

// A saved game "other" of 1.d4 d5 between two players, for a load that replaces the game.
inline void WriteOtherGame() {
  app::TSavedGame g;
  g.PGNText = "1. d4 d5 *";
  g.Players = {chess::TPlayer{"White", false, chess::White}, chess::TPlayer{"Black", false, chess::Black}};
  g.PlayerToMove = 0;
  g.SideToMove = chess::White;
  g.EngineSide = chess::White;
  std::string error;
  ASSERT_TRUE(app::WriteFileAtomic(app::SaveFolder() + "/other.sav", app::EncodeSavedGame(g), error)) << error;
}

// A game that replaced 1.e4 c5 2.Nf3 Nc6 (New game, a load, Set position's OK) or that Autoplay
// played to its end, then the close: by Exit's "Yes", or by what the window manager and a signal
// ask.
enum class ShownGame { NewGame, Loaded, SetPosition, AutoplayEnded };
struct CloseOfShownGame {
  const char* name;
  ShownGame game;
  bool exitButton;
};
inline void PrintTo(const CloseOfShownGame& row, std::ostream* out) { *out << row.name; }
inline constexpr CloseOfShownGame ClosesOfShownGames[] = {
    {"NewGameThenExit", ShownGame::NewGame, true},
    {"NewGameThenSignal", ShownGame::NewGame, false},
    {"LoadThenSignal", ShownGame::Loaded, false},
    {"LoadThenExit", ShownGame::Loaded, true},
    {"SetPositionThenSignal", ShownGame::SetPosition, false},
    {"AutoplayEndedThenExit", ShownGame::AutoplayEnded, true},
    {"AutoplayEndedThenSignal", ShownGame::AutoplayEnded, false},
};

// A run whose automatic save fails: at a hand-over (a folder stands in its file's place) or at the
// close after New game (the write fails), or a run whose player turned it off. Both programs'
// close tests play them.
enum class AutoSaveFails { Nothing, HandOver, Close };
struct FailedAutoSaveRow {
  const char* name;
  const char* stored;  // the line of the settings file the run starts on
  AutoSaveFails fails;
  bool savedInRun;  // the run's last hand-over left a save
  bool kept;        // UseAutoSave as the close leaves it
};
inline constexpr FailedAutoSaveRow FailedAutoSaveRows[] = {
    {"a hand-over's save, a folder in the way", "", AutoSaveFails::HandOver, false, true},
    {"the close's save after New game, the write failing", "UseAutoSave=1\n", AutoSaveFails::Close, true, true},
    {"turned off by the player", "UseAutoSave=0\n", AutoSaveFails::Nothing, false, false},
};

// Autoplay's end by the draw it declares itself: in this position White's king shuttles between
// a1 and b1 and Black's between h8 and g8; after the 16 plies of ShuffleMoves (four times round)
// White's only move, Kb1, brings the position after it a fifth time.
inline constexpr const char* ShuffleStart = "7k/8/8/8/8/p7/P7/K7 w - - 0 1";
inline constexpr std::pair<int, int> ShuffleMoves[] = {
    {21, 22}, {98, 97}, {22, 21}, {97, 98}, {21, 22}, {98, 97}, {22, 21}, {97, 98},
    {21, 22}, {98, 97}, {22, 21}, {97, 98}, {21, 22}, {98, 97}, {22, 21}, {97, 98},
};
inline constexpr const char* ShufflePGN =
    "[SetUp \"1\"]\n[FEN \"7k/8/8/8/8/p7/P7/K7 w - - 0 1\"]\n\n"
    "1. Kb1 Kg8 2. Ka1 Kh8 3. Kb1 Kg8 4. Ka1 Kh8 5. Kb1 Kg8 6. Ka1 Kh8 7. Kb1 Kg8 8. Ka1 Kh8 *";

// Autoplay's end by a mate: White plays Ra8.
inline constexpr const char* MateInOneStart = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

// The automatic save holds the game shown at the close: its main line, the side and player to
// move those moves give, the players as they played.
inline void ExpectSavedAsShown(const std::filesystem::path& autosave, const std::vector<std::pair<int, int>>& shown,
                               bool autoplay) {
  SavedTurn saved;
  ASSERT_TRUE(ReadSavedTurn(autosave, saved)) << "no automatic save";
  EXPECT_EQ(saved.moves, shown) << "the save holds " << saved.moves.size() << " moves, the board "
                                << shown.size();
  EXPECT_EQ(saved.computer[0] && saved.computer[1], autoplay)
      << "players " << saved.computer[0] << " " << saved.computer[1];
  EXPECT_EQ(SideMismatch(saved), "");
}

// Whether the frame is the row's moment.
inline bool AtClose(const AutoplayClose& row, int moves) {
  const bool handOver = chess::CurrentTurnPhase() == chess::TTurnPhase::HandOver;
  return moves == row.moves && chess::TurnBusy() && handOver == row.handOver;
}

}  // namespace korvane::test
