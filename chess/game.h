// Game control: new game, the per-frame game tick (turn hand-over, clocks, the computer's
// start, the mate test of a human in check, the network send or the automatic save, edge
// scrolling), the installation of the game's engine callbacks, and the small services shared
// by the game: messages as screen text or message box, the camera reset, and whether a colour
// is played by a human at this computer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::engine {
struct TTextPicture;
}

namespace korvane::chess {

// Mate or a draw has been declared: the clocks stand and no move is entered, at any position the
// move list shows, until the game is replaced (a new game, a load, an import, a set-up: cleared
// by StartFreshGame and ReopenGame).
extern bool GameEnded;

// Whether the engine exists, is initialised and its device objects are valid.
bool EngineReady();

// Starts a new game: state reset, figures aside, a fresh move list, the book at its root.
// Refused (nothing happens) while the computer thinks.
void NewGame();
// The game is replaced (a new game, a game read, a position set up): a move whose hand-over is
// pending is dropped with it, and no move is under way any more.
void DropHandOver();
// The engine's initialisation callback: frame and scene callbacks, pick mask and projection.
void InstallEngineCallbacks();
// Once per frame (or per main-loop pass in 2D): hand-over, clocks, animation, edge scrolling.
// A hand-over to the computer after a move that left it no move ends the game there, with no
// search, and the automatic save holds the ended game.
void GameTick();
// Ends the game on mate or a draw, just before it is announced: both clocks stand, the board
// takes no move, and the move list gets the result ("1-0", "0-1", "1/2-1/2"; with mate the last move
// is marked "#"). Only a game that replaces it lets play go on (GameEnded).
void EndGame(const std::string& result, bool mate);
// How the position stands for the side to move: it has a legal move, or none and is mated (in
// check) or stalemated.
enum class TMovesLeft : uint8_t { Some, Mate, Stalemate };
TMovesLeft MovesLeft();
// Ends the game of a side to move that has no move left as the computer ends it in play: the
// mate announced (GameOver), else the draw.
void AnnounceNoMoveLeft(bool mate);
// Judges the game's position when it becomes the one played on (a hand-over, a load, an import,
// a set-up's OK, the move list back at a line's end): a side to move with no legal move ends the
// game there, mated or stalemated, told by `announce` (null: AnnounceNoMoveLeft). True when the
// game has ended, before or now.
bool EndIfNoMoveLeft(void (*announce)(bool mate) = nullptr);
// Whether the computer, playing both sides, ends the game now as a draw: the position has
// stood five times, or 75 moves of each side went by without a capture or a pawn move (and
// the last move did not mate). Judged on the move list's line.
bool IsAutomaticDraw();
// Colour of the game's announcements (mate, draw, a king left in check).
constexpr vcl::TColor LightYellow = vcl::RGB(255, 255, 128);

// The face of the game's screen texts (bold).
inline constexpr const char* GameTextFont = "Times New Roman";
// Shows Text as 3D screen text (returns its index) or, without 3D, in a message box (-1). In
// 3D the current screen text, when it stands at the same height, is replaced. Picture (null
// none) stands beside the text. A build with its own form of the texts takes them all
// (Shell.ShowGameText).
int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor FontColour,
                     vcl::TColor ShadowColour, int32_t Duration,
                     const engine::TTextPicture* Picture);
// Puts the camera back to its start view, behind the player's own side (OwnSide).
void ResetCamera();
// The side the player at this computer looks from: Black in a network game where only Black is
// played here, White otherwise.
int8_t OwnSide();
// True when side (1 White, -1 Black) is played by a human at this computer.
bool IsHumanSide(int8_t side);

}  // namespace korvane::chess
