// Brett: the flat chess board. A picture control that draws a position of 8 x 8 squares into
// its own picture (square colours or patterns, a piece set, teaching marks), redraws only the
// squares that changed, slides pieces the program moves, takes moves by dragging pieces with
// the mouse (the host rules on legality through OnMoveTry) and serves position set-up.
//
// Squares: mailbox indices (a1 = 21 .. h8 = 98) where the position is concerned, square
// numbers (a1 = 0 .. h8 = 63) where the picture is; the screen square of square s is s, or
// 63 - s on a turned board, and lies in column n mod 8, row 7 - n div 8 from the top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/piece_sets.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::chess {

// Set-up state shared by the board and the main window.
extern int8_t SetupPiece;       // piece code chosen with the set-up buttons, 0 none
extern bool SetupPieceChosen;   // the next mouse move puts the chosen piece under the cursor
extern bool SetupMode;          // a position is being set up

using TMoveTryEvent = std::function<void(vcl::TObject* Sender, bool& Legal)>;
using TMovePartEvent =
    std::function<void(vcl::TObject* Sender, uint8_t Teilfeld, uint8_t& Zugvorschlag)>;
using TNewPositionEvent = std::function<void(vcl::TObject* Sender, const TSchachbrett& Stellung,
                                             const TZug& Zug, int32_t z)>;

class TBrett : public vcl::TImage {
 public:
  explicit TBrett(vcl::TComponent* AOwner);
  ~TBrett() override;

  // ---- Piece sets
  TFigurenset Figuren() const { return FFiguren; }
  void SetFiguren(TFigurenset value);
  const std::string& UserFiguren() const { return FUserFiguren; }
  void SetUserFiguren(const std::string& fileName);
  // Takes a copy of a strip of 12 pieces in one row on pure blue, drawn transparently.
  void SetPieceBitmap(vcl::TBitmap* bitmap, TFigurenset value);
  vcl::TBitmap* PieceBitmap() { return FPieceBitmap.get(); }
  vcl::TBitmap* PieceCell() { return FPieceCell.get(); }

  // ---- Geometry
  int Groesse() const { return FGroesse; }
  void SetGroesse(int value);
  bool Flipped() const { return FFlipped; }
  void Flip();
  void SetSquareRects(int size);
  const vcl::TRect& SquareRect(int screenSquare) const {
    return FSquareRects[size_t(screenSquare)];
  }
  // Screen square 0..63 under the point (border lines included, lower square first), -1 none.
  int HitSquare(int x, int y) const;

  // ---- Drawing
  void DrawSquare(int index);  // mailbox index
  void Redraw() { DrawBoard(true); }
  void DrawBoard(bool full);
  void DrawSquareBackground(int square);  // square number
  void DrawPiece(int square, int32_t code);
  void DragDraw(const vcl::TRect& oldRect, const vcl::TRect& newRect, int32_t code);
  void SlidePiece();
  void MarkSquare(int index);  // mailbox index
  void ClearMarks();
  const std::vector<int32_t>& Marks() const { return FMarks; }
  void ClearBoard();

  // ---- Appearance
  vcl::TColor WhiteSquareColor() const { return FWhiteSquareColor; }
  void SetWhiteSquareColor(vcl::TColor value);
  vcl::TColor BlackSquareColor() const { return FBlackSquareColor; }
  void SetBlackSquareColor(vcl::TColor value);
  // The colour of a square marked by the first click of a two-click move; the host sets it at
  // start-up (moves are entered by dragging, so nothing is drawn in it).
  vcl::TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(vcl::TColor value) { FHighlightColor = value; }
  // The pattern bitmaps themselves (the host may load them in place, then Redraw).
  vcl::TBitmap* GetWhiteSquarePattern() { return FWhiteSquarePattern.get(); }
  vcl::TBitmap* BlackSquarePattern() { return FBlackSquarePattern.get(); }
  // A copy of the bitmap becomes the pattern; null means plain colour.
  void SetWhiteSquarePattern(vcl::TBitmap* value);
  void SetBlackSquarePattern(vcl::TBitmap* value);
  bool Ton() const { return FTon; }
  void SetTon(bool value) { FTon = value; }
  bool English() const { return FEnglish; }
  void SetEnglish(bool value) { FEnglish = value; }
  uint8_t Animation() const { return FAnimation; }
  void SetAnimation(uint8_t value) { FAnimation = value; }
  bool ZugVorschlagen() const { return FZugVorschlagen; }
  void SetZugVorschlagen(bool value) { FZugVorschlagen = value; }
  bool AufbauFiguren() const { return FAufbauFiguren; }
  void SetAufbauFiguren(bool value) { FAufbauFiguren = value; }

  // ---- Position and state (none of these redraws)
  void GetStellung(TSchachbrett& board) const { board = FStellung; }
  void SetStellung(const TSchachbrett& board) { FStellung = board; }
  void GetZug(TZug& zug) const { zug = FZug; }
  void SetZug(const TZug& zug) { FZug = zug; }
  TZug& CurrentZug() { return FZug; }
  void SetSquare(int32_t code, int index);
  bool Grundstellung() const { return FGrundstellung; }
  void SetGrundstellung(bool value);
  // Makes a move given by mailbox indices: fills the state (en passant, castling, rights,
  // side to move) and moves the pieces on the picture. No legality test.
  void DoMove(int from, int to);

  // ---- Input and modes
  bool Ziehenmoeglich() const { return FZiehenmoeglich; }
  void SetZiehenmoeglich(bool value) { FZiehenmoeglich = value; }
  bool SetupActive() const { return FSetupActive; }
  void SetAufbau(bool value);
  bool CanAddPiece(int32_t code) const;
  bool ClickMove() const { return FClickMove; }
  void SetClickMove(bool value);

  virtual bool MoveTry(int from, int to);
  virtual void MoveDone();
  virtual uint8_t MovePart(uint8_t square);

  // Read and cleared by the host.
  int8_t DragPiece = 0;
  int8_t PieceInHand = 0;
  int32_t PressedSquare = 0;

  TNewPositionEvent OnNewPosition;
  vcl::TNotifyEvent OnMoveDone;
  TMoveTryEvent OnMoveTry;
  TMovePartEvent OnMovePart;

 protected:
  // The board's picture; the first paint of a run goes to the start log.
  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  // One pause of a slide, with the piece drawn at `current`; waits Animation milliseconds.
  virtual void SlideWait(const vcl::TRect& current);

  void BuildPieceSet(TFigurenset value);
  bool LoadUserPieces(const std::string& fileName);

 private:
  int ScreenSquare(int square) const { return FFlipped ? 63 - square : square; }
  vcl::TCanvas* BoardCanvas();
  // Draws the piece of a code with its top-left corner at (x, y), as DrawPiece does.
  void DrawPieceAt(int x, int y, int32_t code);
  // Fills FPieceCell with the piece of cell n (1..12) scaled to Groesse.
  void MakePieceCell(int n);
  // A copy of the bitmap becomes the pattern (none: plain colour), then the board is redrawn.
  void AssignPattern(std::unique_ptr<vcl::TBitmap>& pattern, vcl::TBitmap* value);
  void SaveUnder(const vcl::TRect& r);
  void RestoreUnder(const vcl::TRect& r);
  void ExecuteMove();
  void FillInitialZug();

  std::array<vcl::TRect, 64> FSquareRects{};
  std::vector<int32_t> FMarks;
  std::unique_ptr<vcl::TBitmap> FSaveUnder;
  int32_t FDragStartX = 0, FDragStartY = 0;
  vcl::TRect FDragRect;
  std::unique_ptr<vcl::TBitmap> FPieceBitmap;
  std::unique_ptr<vcl::TBitmap> FPieceCell;
  std::unique_ptr<vcl::TBitmap> FMarkBitmap;
  // True for the two-row layouts (built-in sets, user files): pieces over silhouettes.
  bool FPieceMasked = false;
  uint8_t FFromSquare = 0;
  bool FLifted = false;  // a piece was lifted from a square by the current press
  bool FFlipped = false;
  bool FAnimateMoves = true;
  TSchachbrett FDrawnBoard{};
  TFigurenset FFiguren = TFigurenset::User;
  std::string FUserFiguren;
  int FGroesse = 32;
  bool FGrundstellung = true;
  bool FZiehenmoeglich = true;
  vcl::TColor FWhiteSquareColor = 0xFFFFFF;
  vcl::TColor FBlackSquareColor = 0xC0C0C0;
  vcl::TColor FHighlightColor = vcl::clHighlight;
  std::unique_ptr<vcl::TBitmap> FWhiteSquarePattern;
  std::unique_ptr<vcl::TBitmap> FBlackSquarePattern;
  bool FTon = false;
  bool FEnglish = false;
  uint8_t FAnimation = 0;
  bool FZugVorschlagen = false;
  bool FSetupActive = false;
  bool FAufbauFiguren = false;
  bool FClickMove = false;
  TSchachbrett FStellung{};
  TZug FZug{};
};

}  // namespace korvane::chess
