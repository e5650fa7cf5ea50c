// Saved games on the game's state: saving the running game under a name, loading one back, the
// automatic save, deleting, and the list of files the file panel shows. Shared by both builds;
// what a build loads its own way is given by TLoadRules.
#pragma once

#include <string>
#include <vector>

#include "app/save_folder.h"
#include "app/saved_game.h"

namespace korvane::chess {
class TNotation;
}

namespace korvane::app {

inline constexpr const char* AutoSaveName = "autosave";
inline constexpr const char* GameSavedText = "Game saved!";
inline constexpr const char* SaveFailedText = "Game could not be saved";
inline constexpr const char* DeleteFailedText = "Game could not be deleted";

// The list the panel shows, entry i belonging to line i.
extern std::vector<TFileInfo> FileList;

// The running game as a record: the move list's PGN text, the players and the state globals, but
// the side to move (and the engine's) and the player to move: those the moves give, by colour.
TSavedGame CurrentGameRecord(const std::string& comment);

// Writes the running game to <save folder>/<name>.sav, whole or not at all. False when the name
// is refused (CheckGameName) or the file could not be written; `error` then says why.
bool SaveGame(const std::string& name, const std::string& comment, std::string& error);
bool SaveGame(const std::string& name, const std::string& comment);
// "Game could not be saved" with the reason on a second line.
std::string SaveFailedMessage(const std::string& reason);

// How a build loads: this build renames the players "White" and "Black" and realigns the
// figures; the older build does neither. A game whose side to move has no move left is ended as
// the build ends it in play (AnnounceEnd, null: chess::AnnounceNoMoveLeft). Both builds' options
// show the loaded players (the opponent "<none>" when nobody is a computer).
struct TLoadRules {
  bool RenamePlayers = true;
  bool RealignFigures = true;
  void (*AnnounceEnd)(bool mate) = nullptr;
};

// The message of a file that cannot be loaded.
std::string LoadFailedMessage(const std::string& fileName, const std::string& problem);
// The message of a saved game whose moves could not all be read: the file, the move at which
// reading stopped (and its text), and that the moves before it were loaded.
std::string MovesStoppedMessage(const std::string& fileName, const chess::TNotation& notation);

// Loads <save folder>/<fileName> (the name with its extension, as listed). The whole file is read
// and checked first, its start position too: a file that cannot be opened or fails a check shows
// one message and changes nothing of the game (false). Otherwise set-up mode ends, the players,
// the state and the moves are taken over (a move the move list's reader refuses gives its error;
// the moves before it are kept), the move list stands at the end of the main line and the game
// counts as not started; the options show the loaded players. A game that was over (no move
// left) is ended as in play: announced, its result in the move list, the clocks standing and
// nobody asked to move.
// Refused (false, nothing shown) while the computer thinks.
bool LoadGame(const std::string& fileName, const TLoadRules& rules = {});
// What a load does once the file is read and checked: the game `g` taken over as LoadGame
// describes. False when its moves could not all be read (the move list then holds those before
// the fault, and the caller says so).
bool TakeOverGame(const TSavedGame& g, const TLoadRules& rules = {});

// Deletes <save folder>/<fileName>; false with the reason when the name is refused or the file
// cannot be removed.
bool DeleteGame(const std::string& fileName, std::string& error);
// "Game could not be deleted" with the file and the reason on a second line.
std::string DeleteFailedMessage(const std::string& fileName, const std::string& reason);

// Refills FileList from the save folder ("sav": saved games with their comments; other
// extensions without comments, followed by the files of the program's PGN collection) and
// returns the lines of the list. The main window shows the busy
// cursor meanwhile.
std::vector<std::string> ListGameFiles(const std::string& extension);

// Installs SaveGame as the game's automatic save (chess::Shell.SaveGame); a failed automatic save
// writes a line on the standard error.
void InstallSaveGame();

}  // namespace korvane::app
