// TNotation, the move-list panel: the game record (PGN header, start position, game comment)
// with its tree of moves and variations, the panel's own copy of the current position,
// navigation through the tree, and the repetition and fifty-move watch. The game text and PGN
// writing live in game_text.cpp, PGN reading in pgn_read.cpp; drawing the text and picking
// moves with the mouse come with the panel's display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::chess {

struct TVariante;

// One move of the tree. For the first move of a variation, Prev is the move it replaces.
struct TBaum {
  TBaum* Next = nullptr;
  TBaum* Prev = nullptr;
  TVariante* Variations = nullptr;  // alternatives to this move, null when none
  TZug Zug;                         // the move and the state after it
  std::string Comment;              // with its braces, empty when none
  int32_t TextPos = 0;              // 1-based position of the move's text in GameText
  int32_t TextLen = 0;              // length of move number and move in GameText
  int32_t MoveNumber = 0;
};

// One line of moves in a doubly linked list of alternatives.
struct TVariante {
  TBaum* First = nullptr;
  TVariante* Next = nullptr;
  TVariante* Prev = nullptr;
};

// The game record.
struct TPartiedaten {
  TEventData Header;
  TSchachbrett Stellung{};  // start position
  TZug Zug;                 // start state: castling rights, en-passant square, side to move
  uint16_t MoveNumber = 1;  // number of the first move
  std::string Comment;      // before the first move, with braces and a trailing blank
};

// A display line of the game text: its 1-based start position and its font.
struct TTextLine {
  int32_t Start = 0;
  vcl::TFont* Font = nullptr;
};

// A comment in the game text: position of its "{" and its length.
struct TCommentMark {
  int32_t Start = 0;
  int32_t Length = 0;
};

using TMoveChangeEvent = std::function<void(vcl::TObject* Sender, const TZug& Zug,
                                            const TSchachbrett& Stellung, bool NextMove)>;
using TErrorEvent = std::function<void(vcl::TObject* Sender, const std::string& Fehlermeldung)>;
using TFischerInfoEvent = std::function<void(vcl::TObject* Sender, const TFischerInfo& Info)>;

class TNotation : public vcl::TCustomPanel {
 public:
  explicit TNotation(vcl::TComponent* AOwner);
  ~TNotation() override;

  // ---- The record (notation.cpp)
  void NewGame();
  void SetStartPosition(const TSchachbrett& Stellung, const TZug& Zug, int32_t MoveNumber);
  bool AddMove(const TZug& Zug);
  bool GetCurrentMove(TZug& Zug) const;

  void MoveBack();
  void MoveForward();
  void PrevBranch();
  void NextBranch();
  void GoToStart();
  void GoToEnd();

  // ---- Game text and PGN writing (game_text.cpp)
  void RebuildText();
  std::string MoveToSAN(const TZug& Zug);
  // 0, or -1 when building the text or the clipboard failed.
  int32_t BuildPGN(bool ToClipboard, std::string& Text);
  void CopyToClipboard();
  void GetPGNText(std::string& Text);

  // ---- PGN reading (pgn_read.cpp): 0 when the moves were read, -1 on an error.
  int32_t LoadPGN(const std::string& Text);

  // ---- Text positions (selection by position in the game text)
  bool SelectAtTextPos(int32_t Position);
  void GoToPath(const std::string& Path, int32_t Plies);

  // ---- Properties
  bool English() const { return english_; }
  void SetEnglish(bool Value);
  bool Ueberschrift() const { return ueberschrift_; }
  void SetUeberschrift(bool Value);
  bool AutoBold() const { return autoBold_; }
  void SetAutoBold(bool Value);

  // Fonts of the game text: heading and result, comments, main line, level-1 and level-2
  // variations, and the bold main line used when the main line has variations.
  vcl::TFont FontHeadLine, FontComment, Font0Var, Font1Var, Font2Var, BoldFont;

  // ---- Events
  TMoveChangeEvent OnMoveChange;
  TErrorEvent OnError;
  vcl::TNotifyEvent On50MovesRule;
  vcl::TNotifyEvent On3Repetition;
  vcl::TNotifyEvent OnGameChanged;
  TFischerInfoEvent OnFischerInfo;

  // ---- State (read by the host and the display)
  TPartiedaten Partie;
  TSchachbrett CurPos{};
  TZug CurZug;
  TVariante* Root = nullptr;
  TBaum* CurNode = nullptr;
  TVariante* CurLine = nullptr;
  int32_t Candidates[11] = {};  // 1-based, as the finders fill them
  uint8_t CandidateCount = 0;
  bool GameChanged = false;
  bool ErrorShown = false;
  std::string ReadErrorDetail;  // why the last LoadPGN failed (for tools and logs), else empty
  TFischerInfo* FischerInfo = nullptr;  // never set by the program; see MakeZug
  int32_t ChooserResult = -2;           // -2 none needed, -1 cancelled, 0 next move, n n-th line

  std::string GameText;
  std::vector<TTextLine> Lines;  // sorted by start position, one entry per position
  std::vector<TCommentMark> CommentMarks;
  int32_t HeadingLength = 0;
  std::vector<std::string> OtherTags;  // the header's list of unknown tag lines

  // Start position of display line Index (0-based), -1 when there is none.
  int32_t LineStart(int32_t Index) const;
  bool MainLineHasVariations() const;

 protected:
  // Asks which line to follow when the next move has alternatives; leaves the answer in
  // ChooserResult (0 the next move itself, n its n-th alternative, -1 cancelled). Without the
  // panel's chooser window the next move itself is taken.
  virtual void ShowChooser(bool AtStart);
  // Hooks of the display: break the text into screen lines, show and mark the current move.
  virtual void BreakLines() {}
  virtual void ShowCurrentAfterRebuild() {}
  virtual void ScrollToCurrent() {}

 private:
  friend class PgnReader;

  // Record
  void ClearGame();
  void ClearMoves();
  void SetGameChanged(bool Value);
  TBaum* NewNode(const TZug& Zug);
  void AddVariationLine();
  void MakeZug();
  void TakeBackZug(const TZug& Zug);
  void FireMoveChange(const TZug& Zug, const TSchachbrett& Stellung, bool NextMove);
  void CheckRepetition(TBaum* Node);

  // Piece finders: the side searched is the side to move in CurZug, or its opponent.
  bool FindQueens(int32_t Square, bool Opponent);
  bool FindRooks(int32_t Square, bool Opponent);
  bool FindBishops(int32_t Square, bool Opponent);
  bool FindKnights(int32_t Square, bool Opponent);
  bool FindKings(int32_t Square, bool Opponent);
  bool FindPawnAttack(int32_t Square, bool Opponent);
  // The finder of a piece kind (rook, bishop, knight, queen, king) by its magnitude.
  bool FindPieces(int32_t Piece, int32_t Square, bool Opponent);

  // Freeing
  static void FreeMoves(TBaum* First);
  static void FreeLine(TVariante* Line);
  static void DeleteLine(TVariante*& Line);

  // Game text
  void NewTextLine(vcl::TFont* Font);
  void AddTextLine(int32_t Start, vcl::TFont* Font, bool Replace);
  void WriteLine(TBaum* First);
  std::string PieceLetter(int32_t Piece) const;
  int32_t FindOpening(char Bracket, int32_t Position) const;

  // PGN reading
  bool ParseMovetext(const std::string& Movetext);

  bool english_ = false;
  bool ueberschrift_ = false;
  bool autoBold_ = true;

  // Working state of the text build
  int32_t plyCounter_ = 0;
  int32_t depth_ = 0;
  bool firstMoveFlag_ = false, firstInVariationFlag_ = false, afterVariationFlag_ = false;
  TSchachbrett restorePos_{};
  TZug restoreZug_;
  vcl::TFont* mainFont_ = nullptr;
};

// The standard start state: all four castling rights, no en-passant square, White to move.
TZug InitialZug();

}  // namespace korvane::chess
