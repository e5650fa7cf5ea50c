// TNotation, the move-list panel: the game record (PGN header, start position, game comment)
// with its tree of moves and variations, the panel's own copy of the current position,
// navigation through the tree, and the repetition and fifty-move watch. The game text and PGN
// writing live in game_text.cpp, PGN reading in pgn_read.cpp; the display (line layout,
// painting, the marked move, mouse and keys, the variation chooser) in notation_view.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::chess {

struct TVariante;
class TNotation;

// The panel's drawing surface: paints the game text and turns left clicks into moves.
class TNotatPaintbox : public vcl::TPaintBox {
 public:
  TNotatPaintbox(TNotation* AOwner);

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

 private:
  TNotation* notation_;
};

// The panel's vertical scroll bar: every change repaints the text.
class TNotatScrollbar : public vcl::TScrollBar {
 public:
  TNotatScrollbar(TNotation* AOwner);

 protected:
  void Change() override;

 private:
  TNotation* notation_;
};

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
  // The current move is the last of the main line (or the start of a game without moves): the
  // game is played here, not shown from an earlier move or another line.
  bool AtMainLineEnd() const;
  // The current move is the last of its line, the main line or a side line (or the start of a
  // game without moves): a move just played always is, a move only shown may not be.
  bool AtLineEnd() const;
  // The game has ended: the header's result becomes Result ("1-0", "0-1", "1/2-1/2"); with
  // Mate the current move is marked as mate ("#" in place of "+"). Any move added afterwards
  // (the game goes on after a take-back, or from a game read with its result) puts it back to "*".
  void SetResult(const std::string& Result, bool Mate);
  // How often the current position (with castling rights, en-passant square and side to
  // move) has stood on the line that leads to it, itself included, and how many plies were
  // played since the last capture, pawn move or other irreversible move. The walk back stops
  // once either count reaches its maximum.
  void CountRepetitions(int32_t MaxRepetitions, int32_t MaxPlies, int32_t& Repetitions,
                        int32_t& Plies) const;

  void MoveBack();
  void MoveForward();
  void PrevBranch();
  void NextBranch();
  void GoToStart();
  void GoToEnd();
  // Called by an OnMoveChange handler that refuses the change (the game is busy): the list goes
  // back to the move it showed before the click or key that asked for it, without firing. Outside
  // a change asked for by the list's navigation it does nothing.
  void RefuseMoveChange();

  // ---- Game text and PGN writing (game_text.cpp)
  void RebuildText();
  std::string MoveToSAN(const TZug& Zug);
  // 0, or -1 when building the text or the clipboard failed.
  int32_t BuildPGN(bool ToClipboard, std::string& Text);
  void CopyToClipboard();
  void GetPGNText(std::string& Text);

  // ---- PGN reading (pgn_read.cpp): 0 when the moves were read, -1 on an error (the moves
  // before it kept), -2 when nothing could be read (a FEN start refused): the move list then
  // stays as it was and fires nothing. Both errors go to OnError.
  int32_t LoadPGN(const std::string& Text);

  // ---- Text positions (selection by position in the game text)
  bool SelectAtTextPos(int32_t Position);
  void GoToPath(const std::string& Path, int32_t Plies);

  // ---- Display (notation_view.cpp)
  // Left margin of a display line in Font.
  int32_t IndentFor(const vcl::TFont* Font) const;
  // Breaks the game text into screen lines that fit the paint box.
  void BreakLines();
  // Sets the window of display lines (FirstLine, LastLine) for the scroll position.
  void SetTopLine(int32_t Position);
  void PaintText();
  // Unmarks the previously marked move and marks the current one in inverse colours.
  void HighlightCurrent();
  // Scrolls the current move into view (centred) when it is outside the window, else marks it.
  void ScrollToCurrent();
  // The scroll position that centres Node's line, -1 when the line is already in view.
  int32_t ScrollPosFor(const TBaum* Node) const;
  // 0-based display line of Node's text with its start position; -1 when none.
  int32_t LineOfNode(const TBaum* Node, int32_t& Start) const;
  // A left click at (X, Y) of the paint box.
  void ClickAt(int X, int Y);
  // SelectAtTextPos, then the new move is scrolled into view and OnMoveChange fires.
  bool SelectAndScroll(int32_t Position);
  // Up (-1) or Down (+1): the move in the display line above or below.
  void LineUpDown(int32_t Delta);

  // ---- Properties
  bool English() const { return english_; }
  void SetEnglish(bool Value);
  bool Ueberschrift() const { return ueberschrift_; }
  void SetUeberschrift(bool Value);
  bool AutoBold() const { return autoBold_; }
  void SetAutoBold(bool Value);
  uint16_t Indent0Var() const { return indent0_; }
  void SetIndent0Var(uint16_t Value);
  uint16_t Indent1Var() const { return indent1_; }
  void SetIndent1Var(uint16_t Value);
  uint16_t Indent2Var() const { return indent2_; }
  void SetIndent2Var(uint16_t Value);
  uint16_t Zeilenabstand() const { return zeilenabstand_; }
  void SetZeilenabstand(uint16_t Value);
  uint16_t BevelWidthNotat() const { return static_cast<uint16_t>(BevelWidth()); }
  void SetBevelWidthNotat(uint16_t Value);
  uint16_t BorderWidthNotat() const { return static_cast<uint16_t>(BorderWidth()); }
  void SetBorderWidthNotat(uint16_t Value);
  // Font setters: Font0Var also gives its name and size to Font1Var and Font2Var; Font1Var and
  // Font2Var take only colour and style; FontComment is never larger than the move fonts.
  void SetFontHeadLine(const vcl::TFont& Value);
  void SetFontComment(const vcl::TFont& Value);
  void SetFont0Var(const vcl::TFont& Value);
  void SetFont1Var(const vcl::TFont& Value);
  void SetFont2Var(const vcl::TFont& Value);

  // Fonts of the game text: heading and result, comments, main line, level-1 and level-2
  // variations, and the bold main line used when the main line has variations. Changed in
  // place, they take effect at the next RebuildText; the setters above rebuild at once.
  vcl::TFont FontHeadLine, FontComment, Font0Var, Font1Var, Font2Var, BoldFont;
  vcl::TFont HighlightFont;  // the font the marked move was drawn in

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
  std::string ReadErrorToken;   // the movetext word at which reading stopped, else empty
  TFischerInfo* FischerInfo = nullptr;  // never set by the program; see MakeZug
  int32_t ChooserResult = -2;           // -2 none needed, -1 cancelled, 0 next move, n n-th line

  // ---- Display state
  TNotatPaintbox* PaintBox = nullptr;
  TNotatScrollbar* ScrollBar = nullptr;
  vcl::TForm* Chooser = nullptr;        // the variation chooser while it is shown
  vcl::TListBox* ChooserList = nullptr;
  int32_t LineHeight = 0;               // height of "Mg" in Font0Var plus Zeilenabstand
  int32_t FirstLine = 1, LastLine = 0;  // 1-based display lines of the window
  TBaum* Highlighted = nullptr;         // the move drawn marked, or null
  int32_t HighlightX = 0, HighlightY = 0;

  std::string GameText;
  std::vector<TTextLine> Lines;  // sorted by start position, one entry per position
  std::vector<TCommentMark> CommentMarks;
  int32_t HeadingLength = 0;
  std::vector<std::string> OtherTags;  // the header's list of unknown tag lines

  // Start position of display line Index (0-based), -1 when there is none.
  int32_t LineStart(int32_t Index) const;
  bool MainLineHasVariations() const;

 protected:
  // Asks in a modal window which line to follow when the next move has alternatives; leaves
  // the answer in ChooserResult (0 the next move itself, n its n-th alternative, -1 cancelled).
  // Where no modal window can be shown (offscreen platform, no ChooserHook) it answers 0.
  virtual void ShowChooser(bool AtStart);
  void Loaded() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void WMSize(vcl::TMessage& Message) override;

 private:
  friend class PgnReader;

  // The move shown before a navigation, kept while it runs (the outermost one) so that a refused
  // change can put it back.
  struct TShownMove {
    TBaum* Node = nullptr;
    TSchachbrett Pos{};
    TZug Zug;
  };
  class KeepShownMove {
   public:
    explicit KeepShownMove(TNotation& n) : n_(n) {
      if (n_.keeping_++ == 0) n_.kept_ = TShownMove{n.CurNode, n.CurPos, n.CurZug};
    }
    ~KeepShownMove() { --n_.keeping_; }
    KeepShownMove(const KeepShownMove&) = delete;
    KeepShownMove& operator=(const KeepShownMove&) = delete;

   private:
    TNotation& n_;
  };
  TShownMove kept_;
  int32_t keeping_ = 0;  // navigations running (nested ones keep the outermost's move)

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
  void WalkRepetitions(const TBaum* Node, int32_t MaxRepetitions, int32_t MaxPlies,
                       int32_t& Repetitions, int32_t& Plies) const;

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

  // Display helpers (notation_view.cpp)
  struct TSegment {
    int32_t Start = 0, End = 0;  // 1-based text positions, End exclusive
    const vcl::TFont* Font = nullptr;
  };
  void CreateDisplay();
  void ShowCurrentAfterRebuild();
  void UpdateLineHeight();
  void Relayout();
  int32_t LineEnd(int32_t Index) const;  // 1-based position after display line Index
  std::vector<TSegment> Segments(int32_t Index) const;
  bool IsCommentBrace(int32_t Position) const;
  const vcl::TFont* FontAt(int32_t Position, const vcl::TFont* LineFont) const;
  // Width of the text from Start to End (exclusive) as drawn: comment braces left out.
  int32_t SegmentWidth(const TSegment& Segment);
  std::string SegmentText(const TSegment& Segment) const;
  // Width of the character (UTF-8 sequence) at Position in Font; 0 for continuation bytes.
  int32_t CharWidth(int32_t Position, const vcl::TFont* Font);
  int32_t MeasureText(const vcl::TFont* Font, const std::string& Text);
  void DrawMove(int32_t X, int32_t Y, bool Marked);  // the marked move's text
  bool ScrollTo(int32_t Position);

  bool english_ = false;
  bool ueberschrift_ = false;
  bool autoBold_ = true;
  uint16_t indent0_ = 2, indent1_ = 10, indent2_ = 18, zeilenabstand_ = 3;
  std::unique_ptr<vcl::TBitmap> MeasureBitmap;  // its canvas measures text widths
  // Widths of single characters by font, measured once: the layout walks every character.
  struct TFontWidths {
    const vcl::TFont* Font = nullptr;
    std::string Name;
    int Height = 0;
    unsigned Style = 0;
    std::array<int32_t, 128> Ascii{};  // -1 while not measured
    std::unordered_map<std::string, int32_t> Other;
  };
  std::vector<TFontWidths> widthCache_;
  int32_t highlightPos_ = 0, highlightLen_ = 0;  // text of the marked move
  bool painting_ = false, destroying_ = false;

  // Working state of the text build
  int32_t plyCounter_ = 0;
  int32_t depth_ = 0;
  bool firstMoveFlag_ = false, firstInVariationFlag_ = false, afterVariationFlag_ = false;
  TSchachbrett restorePos_{};
  TZug restoreZug_;
  vcl::TFont* mainFont_ = nullptr;
};

// A playing square of the mailbox board (TZug squares are bytes and may come from outside).
inline bool IsMailboxSquare(int32_t square) {
  return square >= 21 && square <= 98 && square % 10 >= 1 && square % 10 <= 8;
}

// The standard start state: all four castling rights, no en-passant square, White to move.
TZug InitialZug();

// Test hook: called with the variation chooser just before it is shown modally, so a test can
// post it keys or clicks (or set ChooserList's selection) instead of a user. Null by default;
// while it is set the chooser is shown on every platform, offscreen included.
using TChooserHook = std::function<void(TNotation* Sender, vcl::TForm* Chooser)>;
extern TChooserHook ChooserHook;

}  // namespace korvane::chess
