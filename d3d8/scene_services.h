// The older game's services on its figures: the cell numbering of this build's board (rows 1 to
// 8, kinds 1 to 6), finding the figure on a cell, putting figures aside to their places beside
// the board and bringing them back, standing knocked figures up, the teaching marks, the control
// panel, the sounds, and rebuilding the figures from the board.
#pragma once

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

using d3dx8::D3DXVECTOR3;
using engine::TPos;

class TD3DTerrain;
class TFigur;

// Board cells of this build: column 0..7 = files a..h, row 1..8 = ranks 8..1 (a1 = 21 is
// (0, 8), h8 = 98 is (7, 1)); (-1, -1) none. Squares outside the board give no cell.
TPos SquareToCell(int32_t Square);
int32_t CellToSquare(TPos Cell);  // 0 for no cell
bool IsBoardCell(TPos Cell);

// The figure of that index in Figures, null for none.
TFigur* FigureAt(int32_t Index);
// The engine exists and is initialised.
bool EngineReady();
// The board terrain: the engine's first terrain, null none.
TD3DTerrain* BoardTerrain();
// The piece set is drawn with static models (the sets 1 to 5; 0 before the first design).
bool StaticPieceSet();

// The figure on a cell: kind 1..6 (0 none), index in Figures (-1 none), colour (0 none).
struct TFigureAt {
  uint8_t Kind = 0;
  int32_t Index = -1;
  int16_t Colour = 0;
};
// The last figure of the list that stands on the cell.
TFigureAt FindFigureAt(TPos Cell);
// Piece code +-1..+-6 to its kind 1..6; anything else 0.
uint8_t PieceToKind(int32_t Code);

// Puts the figure on the cell aside; its index, or -1 for no cell or an empty one.
int16_t CaptureFigureAt(TPos Cell);
// Back to its own kind, to its place beside the board (seen only with a table design), on no
// cell, off the board, returned to idle and unmarked. Only with the engine ready.
void PutFigureAside(int16_t Index);
// Takes the figure's place beside the board (the last free one of its kind, else the last free
// pawn place) and gives its position; without a free place the position of place -1 and
// nothing taken.
D3DXVECTOR3 AssignCaptureSlot(int16_t Index);
// The position of place Place (0..15; -1 for none, which stands where place 0 does) of a colour;
// whatever piece code takes it. In Black's start view (StartViewSide) White's view's places are
// turned half round the camera's orbit centre with the view.
D3DXVECTOR3 CapturePlacePosition(int32_t Place, int8_t Colour, int32_t Code);
// Every figure standing in a place moves to that place's position, upright and facing as putting
// it aside leaves it.
void PlaceCapturedFigures();
// A figure of that piece code that is off the board (or a spare pawn of its colour turned into
// it) stands on the square; with Pick it becomes the held figure instead. False when none.
bool PlaceFigure(int16_t Square, int16_t Code, bool Pick);
// The figure on the cell becomes that kind, with its model (a promotion).
void SetFigureKindAt(TPos Cell, uint8_t Kind);
// The 3D half of bringing the figures in line with Board: places freed, every figure aside,
// one placed on every occupied square, then the derived position state recomputed.
void RebuildFigures();

// Figures off their square's middle half go back to it, the others only stand upright (all:
// every figure goes back). The held figure stays.
void RealignFigures(bool All);
// Teaching mode: the human side's figures that the other side attacks are highlighted (a
// steady highlight); every other figure loses its highlight.
void MarkThreatenedFigures(int8_t Side);
// Shows (width 166) or hides (0) the control panel; the 3D device follows at once, the 2D
// view's reset is left pending for the main loop.
void ToggleControlPanel();

// Sounds: an engine sound when sound is on; the move sound of the chosen table design for
// static sets; every sound's volume from VSound.
void PlaySoundFx(int32_t Index, bool Restart, bool Loop);
void PlayMoveSound();
// The sound of a figure set down: the move sound of the chosen table design, static sets only.
void PlayDropSound();
void ApplySoundVolume();
// The engine sound of "move1.wav", "move2.wav" or "move3.wav" by the table design (1, 5,
// others); -1 when it is not loaded.
int32_t MoveSoundOf(int32_t TableDesign);

// The signed piece code of a figure kind and colour: kind for colour 1, -kind otherwise; 0 for
// a kind outside 1..6.
int32_t PieceCode(uint8_t Kind, int32_t Colour);

}  // namespace korvane::d3d8
