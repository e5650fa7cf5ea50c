#include "app/game_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "app/main_window_base.h"
#include "app/pgn_import.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/pgn_read.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "platform/vcl/sysutils.h"

namespace korvane::app {

std::vector<TFileInfo> FileList;

namespace {

constexpr int BusyCursor = 3;

std::string PathInFolder(const std::string& fileName) { return SaveFolder() + "/" + fileName; }

bool AutoSave(const std::string& name, const std::string& comment) {
  std::string error;
  if (SaveGame(name, comment, error)) return true;
  std::fprintf(stderr, "The game could not be saved as \"%s\": %s\n", name.c_str(), error.c_str());
  return false;
}

// The options show the loaded players, so that the one truth of who plays holds for the game
// loaded: the options, which the 2D board and the 3D pick ask (chess::IsHumanSide), and the
// players, which the computer's start reads, say the same, and closing the options keeps them.
// Nobody a computer: "<none>". A computer's side: its colour, and where the options named no
// computer, the playing style it plays with (the last chosen).
void SetOpponentControls() {
  TMainWindow* w = FMain;
  if (!w) return;
  const bool white = chess::Players[0].IsComputer, black = chess::Players[1].IsComputer;
  int opponent = 0;
  if (white || black) {
    w->cbGameMode->SetItemIndex(white && black ? 2 : black ? 1 : 0);
    opponent = w->cbOptGegner->ItemIndex();
    if (opponent > 0) return;
    opponent = std::clamp(int(chess::OpponentStrength), 0, 3) + 1;
  }
  w->cbOptGegner->SetItemIndex(opponent);
  if (w->cbOptGegner->OnChange) w->cbOptGegner->OnChange(w->cbOptGegner);
}

// The start of the stored moves, checked with the file: a start the move list refuses would leave
// nothing of the game to show, so such a file is refused as a whole. The position is named by
// its FEN, cut short in a box when it is long.
bool CheckStartPosition(const std::string& pgn, std::string& problem) {
  std::string fen;
  bool readable = false;
  try {
    readable = chess::PGNStartReadable(pgn, fen);
  } catch (const std::exception&) {
  }
  if (readable) return true;
  constexpr std::size_t Shown = 100;
  if (fen.size() > Shown) {
    std::size_t cut = Shown;
    while (cut > 0 && (static_cast<unsigned char>(fen[cut]) & 0xC0) == 0x80) --cut;
    fen = fen.substr(0, cut) + "...";
  }
  problem = "its start position cannot be set up (FEN \"" + fen + "\")";
  return false;
}

void LeaveSetup() {
  chess::ReleaseSetPosButton();
  chess::ShowSetupPanel(false);
  chess::ResetSetupMode();
  chess::SetupMode = false;
  if (FMain) FMain->LeaveSetupMode();
}

// The side to move the game's moves give: after the main line's last move (where the game
// stands once loaded), or the start's side without moves. A turn under way has its move in the
// list before its hand-over passes the turn, and a close may cut that hand-over off: the globals
// then still name the side that moved.
int8_t SideOfMoves(const chess::TNotation& notation) {
  int8_t side = notation.Partie.Zug.SideToMove;
  for (const chess::TBaum* b = notation.Root ? notation.Root->First : nullptr; b; b = b->Next) side = b->Zug.SideToMove;
  return side;
}

}  // namespace

TSavedGame CurrentGameRecord(const std::string& comment) {
  TSavedGame g;
  g.Comment = comment;
  if (chess::Notation) chess::Notation->GetPGNText(g.PGNText);
  g.Players = chess::Players;
  // The side and player to move as the moves give them, whenever the game is saved; the player
  // is found by colour (a saved game may give its players either colour).
  int8_t side = chess::Notation ? SideOfMoves(*chess::Notation) : int8_t(chess::SideToMove);
  if (side != chess::White && side != chess::Black) side = int8_t(chess::SideToMove);
  g.SideToMove = side;
  g.EngineSide = side;
  g.PlayerToMove = chess::PlayerOfSide(side, chess::PlayerToMove);
  // The game's own state, not the working position of a search that runs meanwhile.
  const chess::TEnginePosition state = chess::GameEngineState();
  g.InCheck = state.inCheck;
  g.Ply = state.ply;
  g.MoveIndex = chess::MoveIndex;
  // A count the game took past what a file may hold is written at that limit: only whether a
  // square has seen a move counts for the rules and the evaluation, and what is written loads.
  for (std::size_t i = 0; i < g.SquareMoves.size(); ++i)
    g.SquareMoves[i] = std::min(state.squareMoves[i], SavedSquareMovesMax);
  g.WhiteTime = chess::WhiteTime;
  g.BlackTime = chess::BlackTime;
  return g;
}

bool SaveGame(const std::string& name, const std::string& comment, std::string& error) {
  if (!CheckGameName(name, error)) return false;
  return WriteFileAtomic(PathInFolder(name + ".sav"), EncodeSavedGame(CurrentGameRecord(comment)), error);
}

bool SaveGame(const std::string& name, const std::string& comment) {
  std::string error;
  return SaveGame(name, comment, error);
}

std::string SaveFailedMessage(const std::string& reason) { return std::string(SaveFailedText) + "\n" + reason; }

std::string DeleteFailedMessage(const std::string& fileName, const std::string& reason) {
  return std::string(DeleteFailedText) + "\n\"" + fileName + "\": " + reason;
}

std::string LoadFailedMessage(const std::string& fileName, const std::string& problem) {
  return "Saved game \"" + fileName + "\" cannot be loaded: " + problem;
}

std::string MovesStoppedMessage(const std::string& fileName, const chess::TNotation& notation) {
  int plies = 0;
  for (const chess::TBaum* b = notation.Root ? notation.Root->First : nullptr; b; b = b->Next) ++plies;
  // The number of the move that could not be read, as the move list writes it ("3." or "3...").
  const bool blackStarts = notation.Partie.Zug.SideToMove == chess::Black;
  const int half = plies + (blackStarts ? 1 : 0);
  const std::string number = std::to_string(notation.Partie.MoveNumber + half / 2) + (half % 2 ? "..." : ".");
  std::string where = "move " + number;
  if (!notation.ReadErrorToken.empty()) where += " (\"" + notation.ReadErrorToken + "\")";
  return "Saved game \"" + fileName + "\": " + chess::PGNMessage(4, notation.English()) + " Reading stopped at " +
         where + "; the moves before it are loaded.";
}

bool LoadGame(const std::string& fileName, const TLoadRules& rules) {
  if (chess::IsThinking()) return false;
  std::string problem, bytes;
  TSavedGame g;
  if (!IsFolderFileName(fileName))
    problem = "the name is not a file of the save folder";
  else if (ReadWholeFile(PathInFolder(fileName), SavedGameFixedSize + std::size_t(SavedPGNMax), bytes, problem) &&
           DecodeSavedGame(bytes, g, problem))
    CheckStartPosition(g.PGNText, problem);
  if (!problem.empty()) {
    chess::ShowMessageBox(LoadFailedMessage(fileName, problem), chess::TMessageKind::Error);
    return false;
  }
  // Said once the loaded game stands whole: the main loop draws the board and runs the clocks
  // under the box.
  if (!TakeOverGame(g, rules))
    chess::ShowMessageBox(MovesStoppedMessage(fileName, *chess::Notation), chess::TMessageKind::Error);
  return true;
}

bool TakeOverGame(const TSavedGame& g, const TLoadRules& rules) {
  LeaveSetup();
  // Only the computer flags of the stored players take effect here; the older build keeps the
  // stored names.
  for (int i = 0; i < 2; ++i) {
    chess::TPlayer& p = chess::Players[std::size_t(i)];
    p.IsComputer = g.Players[std::size_t(i)].IsComputer;
    p.Name = rules.RenamePlayers ? (i == 0 ? "White" : "Black") : g.Players[std::size_t(i)].Name;
    p.Colour = i == 0 ? chess::White : chess::Black;
  }
  chess::PlayerToMove = g.PlayerToMove;
  chess::SideToMove = g.SideToMove;
  chess::InCheck = g.InCheck;
  chess::Ply = g.Ply;
  chess::EngineSide = g.EngineSide;
  chess::MoveIndex = g.MoveIndex;
  chess::SquareMoves = g.SquareMoves;
  chess::WhiteTime = g.WhiteTime;
  chess::BlackTime = g.BlackTime;
  // The game before, ended or not, is gone: the loaded one is judged below, once it stands whole.
  chess::ReopenGame();
  chess::GameStarted = false;
  // A hand-over or a move left under way by the game before would act on the loaded one.
  chess::DropHandOver();
  SetOpponentControls();

  chess::TNotation* notation = chess::Notation;
  if (notation) notation->NewGame();
  chess::OpenBookOpen();
  chess::Board = chess::InitialBoard;
  // Moves that cannot all be read: those before the fault stay, and the player learns which
  // file stopped where (the move list's own error handler, when set, has said it already).
  const bool movesStopped = notation && notation->LoadPGN(g.PGNText) != 0 && !notation->OnError;
  if (FMain) FMain->RebuildPieces(true, true);
  if (rules.RealignFigures) chess::RealignFigures(true);
  chess::MarkThreatenedFigures(int8_t(chess::SideToMove));
  if (notation) notation->GoToEnd();
  chess::ShowClock(chess::White, chess::WhiteTime);
  chess::ShowClock(chess::Black, chess::BlackTime);
  // A game saved at its end reads as ended: the move list's result and mate mark, the clocks
  // standing, and neither the player nor the computer asked for a move.
  chess::EndIfNoMoveLeft(rules.AnnounceEnd);
  return !movesStopped;
}

bool DeleteGame(const std::string& fileName, std::string& error) {
  if (!IsFolderFileName(fileName)) {
    error = "the name is not a file of the save folder";
    return false;
  }
  if (::unlink(PathInFolder(fileName).c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> ListGameFiles(const std::string& extension) {
  TMainWindow* w = FMain;
  const vcl::TCursor before = w ? w->Cursor() : vcl::crDefault;
  if (w) w->SetCursor(BusyCursor);
  const bool saved = vcl::SameText(extension, "sav");
  FileList = ListFolder(SaveFolder(), extension, saved);
  // PGN files: the user's own first, then the collection that comes with the program.
  if (!saved) {
    const std::string collection = PGNCollectionFolder();
    for (TFileInfo& info : ListFolder(collection, extension, false)) {
      if (FileList.size() >= MaxListedFiles) break;
      info.Folder = collection;
      FileList.push_back(std::move(info));
    }
  }
  std::vector<std::string> lines;
  lines.reserve(FileList.size());
  for (const TFileInfo& info : FileList) lines.push_back(FileListLine(info));
  if (w) w->SetCursor(before);
  return lines;
}

void InstallSaveGame() { chess::Shell.SaveGame = &AutoSave; }

}  // namespace korvane::app
