// Brett: the flat chess board (drawing, piece sets, move input, set-up).
#include "chess/brett.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "chess/fen.h"
#include "engine/logger.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace korvane::chess {

// Draws a chess board with its pieces into a bitmap and turns mouse input into moves. FStellung
// holds the position in mailbox numbering and FDrawnBoard what the canvas last showed, so that
// DrawBoard can repaint just the squares that differ. A mouse press lifts a piece, moving drags
// it, and release asks the host through MoveTry; an accepted move goes through DoMove, which fills
// FZug, and ExecuteMove, which changes canvas and position, before MoveDone tells the host. One
// save buffer holds the pixels below a moving piece, so restoring, saving and drawing must keep
// their order.
int8_t SetupPiece = 0;
// One-shot flag: the next MouseMove places the drag rectangle around the pointer and clears it.
bool SetupPieceChosen = false;
bool SetupMode = false;

namespace {

using vcl::TRect;

constexpr vcl::TColor PureBlue = 0xFF0000;  // transparent background of piece pictures

// Mailbox rows are ten wide with a border column on each side: 21 is a1 and 98 is h8, while 29 and
// 30 lie inside the range but fail the column test.
bool IsPlayingSquare(int index) {
  return index >= 21 && index <= 98 && index % 10 >= 1 && index % 10 <= 8;
}

// Dark squares: file + rank even (a1 is dark).
bool IsDarkSquare(int square) { return (square % 8 + square / 8) % 2 == 0; }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Valid for 24-bit bitmaps only: three bytes a pixel, stored blue, green, red.
uint8_t* Pixel24(vcl::TBitmap& bitmap, int x, int y) {
  return static_cast<uint8_t*>(bitmap.ScanLine(y)) + 3 * x;
}

// The hourglass while a piece set is built, the default cursor again afterwards.
class HourGlass {
 public:
  HourGlass() {
    if (vcl::Screen) vcl::Screen->SetCursor(vcl::crHourGlass);
  }
  // As a destructor this also runs when BuildPieceSet throws, so the hourglass cannot stay behind.
  ~HourGlass() {
    if (vcl::Screen) vcl::Screen->SetCursor(vcl::crDefault);
  }
};

void ErrorBox(const std::string& text) { vcl::MessageDlg(text, vcl::mtError, vcl::mbOK); }

}  // namespace

TBrett::TBrett(vcl::TComponent* AOwner)
    : vcl::TImage(AOwner),
      FSaveUnder(std::make_unique<vcl::TBitmap>(32, 32)),
      FPieceBitmap(std::make_unique<vcl::TBitmap>()),
      FPieceCell(std::make_unique<vcl::TBitmap>()),
      FMarkBitmap(std::make_unique<vcl::TBitmap>(DotSize, DotSize)),
      FWhiteSquarePattern(std::make_unique<vcl::TBitmap>()),
      FBlackSquarePattern(std::make_unique<vcl::TBitmap>()) {
  SetStretch(true);
  // The teaching mark, white drawn transparently.
  for (int y = 0; y < DotSize; ++y)
    for (int x = 0; x < DotSize; ++x) {
      // A colour value keeps blue in bits 16 to 23 and red in the lowest byte, while the bitmap
      // stores blue first, hence the shifts.
      const uint32_t c = DotPixels[size_t(y) * DotSize + x];
      uint8_t* p = Pixel24(*FMarkBitmap, x, y);
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  FMarkBitmap->SetTransparentColor(vcl::clWhite);
  FMarkBitmap->SetTransparent(true);
  SetAufbau(false);
  SetCaption("");
  SetBounds(Left(), Top(), 8 * FGroesse, 8 * FGroesse);
  vcl::TBitmap* picture = Picture()->Bitmap();
  picture->SetPixelFormat(vcl::pf24bit);
  picture->SetSize(8 * FGroesse, 8 * FGroesse);
  Canvas()->Pen()->SetStyle(vcl::psClear);
  SetSquareRects(FGroesse);
  FStellung = InitialBoard;
  // No stored form applies Grundstellung here, so the state of the initial position is set
  // at once (without drawing: the first DrawBoard draws every square).
  FillInitialZug();
  FDrawnBoard = EmptyBoard;
  // -100 matches no piece code and not the 0 of an empty square, so every square counts as
  // changed.
  for (int s = 0; s < 64; ++s) FDrawnBoard[SquareToMailbox(uint8_t(s))] = -100;
}

TBrett::~TBrett() = default;

// Sets the copy mode anew at each use, so a mode left on the canvas by other drawing cannot alter
// a CopyRect.
vcl::TCanvas* TBrett::BoardCanvas() {
  vcl::TCanvas* c = Canvas();
  c->SetCopyMode(vcl::cmSrcCopy);
  return c;
}

// ---- Piece sets

void TBrett::BuildPieceSet(TFigurenset value) {
  // The new bitmap is built completely before it replaces FPieceBitmap; a stream that fails to
  // decode throws and leaves the present pieces in use.
  const TPieceSetStream& set = PieceSetStream(value);
  HourGlass busy;
  TMonoPicture picture;
  std::string error;
  if (!DecodePieceStream(set.Data, set.Length, set.CellSize, picture, &error))
    throw vcl::Exception("Invalid piece set: " + error);
  auto bitmap = std::make_unique<vcl::TBitmap>(picture.Width, picture.Height, vcl::pf24bit);
  for (int y = 0; y < picture.Height; ++y) {
    uint8_t* line = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < picture.Width; ++x) {
      // A set bit becomes black and a clear one white. In the lower row this makes the silhouette
      // dark, which is what MakePieceCell takes as piece.
      const uint8_t v = picture.At(x, y) ? 0 : 255;
      line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
    }
  }
  FPieceBitmap = std::move(bitmap);
  FPieceMasked = true;
}

void TBrett::SetFiguren(TFigurenset value) {
  // User has no built-in stream, so that value is merely recorded. Naming the current set again
  // rebuilds nothing. For a new set FFiguren changes last, so an exception from BuildPieceSet
  // leaves the old value standing.
  if (value != TFigurenset::User && value != FFiguren) {
    BuildPieceSet(value);
    Redraw();
    SetUserFiguren("");
  }
  FFiguren = value;
}

void TBrett::SetUserFiguren(const std::string& fileName) {
  // An empty name just clears the record; the pictures on the board stay. SetFiguren relies on
  // this when it drops the user file after building its own set.
  if (fileName.empty() || fileName == FUserFiguren) {
    FUserFiguren = fileName;
    return;
  }
  // With an error code the file test reports trouble as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) {
    ErrorBox("File not found.");
    return;
  }
  if (LoadUserPieces(fileName)) {
    Redraw();
    FFiguren = TFigurenset::User;
    FUserFiguren = fileName;
  } else {
    // LoadUserPieces has already shown its message and left the old bitmap alone. If the built-in
    // fallback is already the current set, SetFiguren does nothing further.
    SetFiguren(TFigurenset::WinboardF33);
  }
}

bool TBrett::LoadUserPieces(const std::string& fileName) {
  auto bitmap = std::make_unique<vcl::TBitmap>();
  try {
    bitmap->LoadFromFile(fileName);
  } catch (const std::exception&) {
    ErrorBox("Bitmap konnte nicht geladen werden.");
    return false;
  }
  // The file must hold two rows of twelve cells, the pieces above their silhouettes. A height of
  // 64 gives cells of 32 and needs a width of at least 384; wider files pass.
  const int cell = bitmap->Height() / 2;
  if (cell < 10 || cell > 100 || bitmap->Width() < 12 * cell) {
    ErrorBox("Ungültige Maße der Bitmap.");
    return false;
  }
  // MakePieceCell steps through the pixels three bytes at a time, so other formats are converted
  // first.
  bitmap->SetPixelFormat(vcl::pf24bit);
  FPieceBitmap = std::move(bitmap);
  FPieceMasked = true;
  return true;
}

// Takes a one-row strip of twelve pieces on pure blue, not the two-row layout of the other sets. A
// null or empty bitmap is accepted: DrawPieceAt then finds it too narrow and draws no pieces.
void TBrett::SetPieceBitmap(vcl::TBitmap* bitmap, TFigurenset value) {
  auto copy = std::make_unique<vcl::TBitmap>();
  if (bitmap) copy->Assign(*bitmap);
  if (!copy->Empty()) copy->SetPixelFormat(vcl::pf24bit);
  FPieceBitmap = std::move(copy);
  FPieceMasked = false;
  FPieceCell = std::make_unique<vcl::TBitmap>(std::max(1, FPieceBitmap->Width() / 12),
                                              std::max(1, FPieceBitmap->Height()));
  FPieceCell->SetTransparentColor(PureBlue);
  FPieceCell->SetTransparent(true);
  FFiguren = value;
  FUserFiguren.clear();
  // The pieces look different now: the next DrawBoard draws every square again.
  for (int s = 0; s < 64; ++s) FDrawnBoard[SquareToMailbox(uint8_t(s))] = -100;
}

// ---- Geometry

void TBrett::SetSquareRects(int size) {
  // Here n is a place on the screen, not a board square; flipping is left to ScreenSquare and the
  // rectangles stay put. With size 32, place 0 is the bottom left one, from (0, 224) to (32, 256).
  for (int n = 0; n < 64; ++n) {
    const int left = (n % 8) * size;
    const int top = (7 - n / 8) * size;
    FSquareRects[size_t(n)] = vcl::Rect(left, top, left + size, top + size);
  }
}

// Returns a screen place that callers still pass through ScreenSquare, or -1 outside the board.
// Edges count as inside on both sides, so a point on a shared edge goes to the lower number: with
// size 32, x = 32 on the bottom row gives 0, not 1.
int TBrett::HitSquare(int x, int y) const {
  for (int n = 0; n < 64; ++n) {
    const TRect& r = FSquareRects[size_t(n)];
    if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) return n;
  }
  return -1;
}

void TBrett::SetGroesse(int value) {
  // The sign is dropped, so -40 means 40. Sizes outside 10 to 99 are ignored and the old size
  // stays.
  const int size = std::abs(value);
  if (size == FGroesse || size < 10 || size > 99) return;
  SetBounds(Left(), Top(), 8 * size, 8 * size);
  Picture()->Bitmap()->SetSize(8 * size, 8 * size);
  FSaveUnder->SetSize(size, size);
  SetSquareRects(size);
  // The new size first: the pieces are scaled to it while the board is redrawn.
  FGroesse = size;
  Redraw();
}

void TBrett::Flip() {
  FFlipped = !FFlipped;
  // Zero is a border cell of the mailbox and so stands for no pressed square.
  PressedSquare = 0;
  Redraw();
}

// ---- Drawing

void TBrett::DrawSquareBackground(int square) {
  if (square < 0 || square > 63) return;
  // The caller passes a board square from 0 to 63; ScreenSquare finds its place for the current
  // orientation. Colour and pattern still follow the board square, so a1 stays dark when the board
  // is flipped.
  const TRect& r = FSquareRects[size_t(ScreenSquare(square))];
  vcl::TCanvas* c = BoardCanvas();
  c->Pen()->SetStyle(vcl::psClear);
  const bool dark = IsDarkSquare(square);
  vcl::TBitmap* pattern = dark ? FBlackSquarePattern.get() : FWhiteSquarePattern.get();
  const TRect area = vcl::Bounds(r.Left, r.Top, FGroesse, FGroesse);
  if (pattern->Empty()) {
    c->Brush()->SetColor(dark ? FBlackSquareColor : FWhiteSquareColor);
    c->FillRect(area);
  } else {
    c->StretchDraw(area, pattern);
  }
  // FMarks holds squares from 0 to 63, not mailbox indexes. Each mark is centred: on a square from
  // 0 to 32, a mark 10 wide starts at (0 + 32 - 10) / 2 = 11.
  for (int32_t mark : FMarks) {
    const TRect& m = FSquareRects[size_t(ScreenSquare(mark))];
    c->Draw((m.Left + m.Right - FMarkBitmap->Width()) / 2,
            (m.Top + m.Bottom - FMarkBitmap->Height()) / 2, FMarkBitmap.get());
  }
}

// Scales one piece to the square size and leaves it in FPieceCell for DrawPieceAt. Here n runs
// from 1 to 12; 0 means no piece and must be filtered out by the caller.
void TBrett::MakePieceCell(int n) {
  const int g = FGroesse;
  vcl::TBitmap& src = *FPieceBitmap;
  // Two-row sets: the piece from the upper row, cut out by its silhouette below it, so the
  // piece is not squashed into the cell and its surroundings show the square. Strips: the
  // whole column, its blue background drawn transparently.
  const int cellW = src.Width() / 12;
  const int cellH = FPieceMasked ? src.Height() / 2 : src.Height();
  const int x0 = (n - 1) * cellW;
  if (FPieceCell->Width() != g || FPieceCell->Height() != g ||
      FPieceCell->PixelFormat() != vcl::pf24bit) {
    auto cell = std::make_unique<vcl::TBitmap>(g, g, vcl::pf24bit);
    cell->SetTransparentColor(PureBlue);
    // Both layouts mark what is not the piece pure blue.
    cell->SetTransparent(true);
    FPieceCell = std::move(cell);
  }
  for (int dy = 0; dy < g; ++dy) {
    // Picks the nearest source row without blending: with cellH 64 and g 32, row 5 reads source
    // row 10. As dy stays below g, the result stays below cellH.
    const int sy = dy * cellH / g;
    uint8_t* out = static_cast<uint8_t*>(FPieceCell->ScanLine(dy));
    const uint8_t* in = static_cast<const uint8_t*>(src.ScanLine(sy));
    const uint8_t* mask = FPieceMasked ? static_cast<const uint8_t*>(src.ScanLine(cellH + sy))
                                       : nullptr;
    for (int dx = 0; dx < g; ++dx) {
      const int sx = x0 + dx * cellW / g;
      const uint8_t* p = in + 3 * sx;
      // Half of the full sum 765 is about 384, so a dark silhouette pixel belongs to the piece and
      // a light one to the surroundings.
      const bool covered = !mask || int(mask[3 * sx]) + mask[3 * sx + 1] + mask[3 * sx + 2] < 384;
      // Uncovered pixels get the bytes FF 00 00, which is PureBlue in blue, green, red order, and
      // are left out by the transparent drawing.
      out[3 * dx] = covered ? p[0] : 0xFF;
      out[3 * dx + 1] = covered ? p[1] : 0x00;
      out[3 * dx + 2] = covered ? p[2] : 0x00;
    }
  }
}

void TBrett::DrawPieceAt(int x, int y, int32_t code) {
  // Besides an empty square this rejects bitmaps too small to divide into twelve columns, and into
  // two rows for masked sets, where a cell would have no pixels.
  const int n = chess::PieceCell(code);
  if (n == 0 || FPieceBitmap->Width() < 12 || FPieceBitmap->Height() < (FPieceMasked ? 2 : 1))
    return;
  MakePieceCell(n);
  BoardCanvas()->Draw(x, y, FPieceCell.get());
}

void TBrett::DrawPiece(int square, int32_t code) {
  if (square < 0 || square > 63) return;
  const TRect& r = FSquareRects[size_t(ScreenSquare(square))];
  DrawPieceAt(r.Left, r.Top, code);
}

// Takes a mailbox index, unlike DrawPiece and DrawSquareBackground, and ignores border cells.
// FDrawnBoard is not updated here.
void TBrett::DrawSquare(int index) {
  if (!IsPlayingSquare(index)) return;
  const int s = MailboxToSquare(uint8_t(index));
  DrawSquareBackground(s);
  DrawPiece(s, FStellung[size_t(index)]);
}

// Without full, just the squares whose code differs from FDrawnBoard are painted. Changes of
// colour, pattern or piece set do not show in that comparison.
void TBrett::DrawBoard(bool full) {
  for (int s = 0; s < 64; ++s) {
    const size_t i = SquareToMailbox(uint8_t(s));
    if (full || FStellung[i] != FDrawnBoard[i]) {
      DrawSquareBackground(s);
      DrawPiece(s, FStellung[i]);
    }
  }
  FDrawnBoard = FStellung;
}

// There is a single buffer, so each call overwrites the previous pixels; what was saved must be
// restored before the next save if it is still needed.
void TBrett::SaveUnder(const TRect& r) {
  if (FSaveUnder->Width() != r.Width() || FSaveUnder->Height() != r.Height())
    FSaveUnder->SetSize(std::max(1, r.Width()), std::max(1, r.Height()));
  FSaveUnder->Canvas()->SetCopyMode(vcl::cmSrcCopy);
  FSaveUnder->Canvas()->CopyRect(vcl::Rect(0, 0, r.Width(), r.Height()), BoardCanvas(), r);
}

void TBrett::RestoreUnder(const TRect& r) {
  // An empty rectangle means no piece is being dragged, so there is nothing to put back.
  if (r.IsEmpty()) return;
  BoardCanvas()->CopyRect(r, FSaveUnder->Canvas(),
                          vcl::Rect(0, 0, FSaveUnder->Width(), FSaveUnder->Height()));
}

void TBrett::DragDraw(const TRect& oldRect, const TRect& newRect, int32_t code) {
  if (chess::PieceCell(code) == 0) return;
  // The old place must be restored before the new one is saved. The two usually overlap, and
  // saving first would store part of the piece and leave a trail of it on the board.
  RestoreUnder(oldRect);
  SaveUnder(newRect);
  DrawPieceAt(newRect.Left, newRect.Top, code);
}

void TBrett::SlideWait(const TRect&) {
  // The wait blocks this thread, so the step just drawn is shown by an immediate repaint.
  vcl::Sleep(FAnimation);
  Repaint();
}

void TBrett::SlidePiece() {
  // ExecuteMove calls this while FStellung is still unchanged and after wiping the from square, so
  // the piece can be read there and the first save holds an empty square.
  const int32_t piece = FStellung[FZug.From];
  const TRect& f = FSquareRects[size_t(ScreenSquare(MailboxToSquare(FZug.From)))];
  const TRect& t = FSquareRects[size_t(ScreenSquare(MailboxToSquare(FZug.To)))];
  const int dy = f.Top - t.Top;
  const int dx = f.Right - t.Right;
  int ay = std::abs(dy), ax = std::abs(dx);
  int sx, sy;
  if (dy == 0) {
    sy = 0;
    // The idle axis has step 0; a limit of 1 keeps its counter, which stays at 0, from ending the
    // loop.
    ay = 1;
    sx = 4 * Sign(dx);
  } else if (dx == 0) {
    sx = 0;
    ax = 1;
    sy = 4 * Sign(dy);
  } else {
    sx = 4 * Sign(dx);
    sy = 4 * Sign(dy);
    if (ax < ay) {
      // A knight move covers one axis half as far, so that axis takes steps of 2 against 4. With
      // size 32, b1 to c3 is 32 across and 64 up: both are done after 16 steps, and the extra 1 on
      // the shorter limit keeps it from stopping the slide first.
      sx = 2 * Sign(dx);
      ax += 1;
    }
    if (ay < ax) {
      sy = 2 * Sign(dy);
      ay += 1;
    }
  }
  TRect rect = f, old = f;
  SaveUnder(old);
  // No input while the piece slides, also when drawing fails.
  struct Disable {
    TBrett* b;
    explicit Disable(TBrett* brett) : b(brett) { b->SetEnabled(false); }
    ~Disable() { b->SetEnabled(true); }
  } disable(this);
  int px = 0, py = 0;
  while (px < ax && py < ay) {
    px += std::abs(sx);
    py += std::abs(sy);
    // Tested again after the counters grow, so the step that arrives is not drawn here; the piece
    // is put exactly on its target after the loop.
    if (px < ax && py < ay) {
      vcl::OffsetRect(rect, -sx, -sy);
      DragDraw(old, rect, piece);
      old = rect;
    }
    SlideWait(old);
  }
  RestoreUnder(old);
  const int to = MailboxToSquare(FZug.To);
  // The background wipes a captured piece before the moving one is drawn.
  DrawSquareBackground(to);
  DrawPiece(to, piece);
  Repaint();
}

void TBrett::MarkSquare(int index) {
  if (!IsPlayingSquare(index)) return;
  FMarks.push_back(MailboxToSquare(uint8_t(index)));
  DrawSquare(index);
}

void TBrett::ClearMarks() {
  FMarks.clear();
  Redraw();
}

void TBrett::ClearBoard() {
  // Only the position is emptied; side to move and castling rights in FZug stay as they were.
  FStellung = EmptyBoard;
  Redraw();
}

// ---- Appearance

void TBrett::SetWhiteSquareColor(vcl::TColor value) {
  if (value == FWhiteSquareColor) return;
  FWhiteSquareColor = value;
  Redraw();
}

void TBrett::SetBlackSquareColor(vcl::TColor value) {
  if (value == FBlackSquareColor) return;
  FBlackSquareColor = value;
  Redraw();
}

void TBrett::AssignPattern(std::unique_ptr<vcl::TBitmap>& pattern, vcl::TBitmap* value) {
  // Passing the board its own pattern changes nothing. A null value gives an empty pattern, which
  // makes DrawSquareBackground use the plain colour.
  if (value == pattern.get()) return;
  if (value)
    pattern->Assign(*value);
  else
    pattern = std::make_unique<vcl::TBitmap>();
  Redraw();
}

void TBrett::SetWhiteSquarePattern(vcl::TBitmap* value) {
  AssignPattern(FWhiteSquarePattern, value);
}

void TBrett::SetBlackSquarePattern(vcl::TBitmap* value) {
  AssignPattern(FBlackSquarePattern, value);
}

// ---- Position and moves

void TBrett::SetSquare(int32_t code, int index) {
  // Border cells can be written too. Nothing is drawn; the change shows at the next DrawBoard.
  if (index < 0 || index > 119) return;
  FStellung[size_t(index)] = code;
}

void TBrett::FillInitialZug() {
  FZug = TZug{};
  FZug.CastlingRights = 31;
  // 1 is White and -1 Black, the same signs as the piece codes, so code times SideToMove is above
  // zero for a piece of the side to move.
  FZug.SideToMove = 1;
}

void TBrett::SetGrundstellung(bool value) {
  // Only the 64 playing squares are written; false empties them. The move state is reset in both
  // cases, before the host is told.
  for (int s = 0; s < 64; ++s) {
    const size_t i = SquareToMailbox(uint8_t(s));
    FStellung[i] = value ? InitialBoard[i] : 0;
  }
  FillInitialZug();
  if (OnNewPosition) OnNewPosition(this, FStellung, FZug, 1);
  DrawBoard(false);
  FGrundstellung = value;
}

void TBrett::DoMove(int from, int to) {
  // Only the range is checked here. Whether the move is legal must be settled before the call, as
  // MouseUp does through MoveTry.
  if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) return;
  FZug.From = uint8_t(from);
  FZug.To = uint8_t(to);
  // Read now, because ExecuteMove overwrites the target square.
  FZug.Captured = int8_t(FStellung[size_t(to)]);
  FZug.NotationFlags = 0;
  FZug.Annotation = 0;
  FZug.EnPassantTaken = 0;
  FZug.EnPassant = 0;
  FZug.Promotion = 0;
  FZug.CastlingKind = 0;

  // Mailbox arithmetic: one rank is 10, a diagonal step 9 or 11.
  const int32_t piece = FStellung[size_t(from)];
  const bool targetEmpty = FStellung[size_t(to)] == 0;
  uint8_t& rights = FZug.CastlingRights;
  switch (piece) {
    case Pawn:
      // A double step records the square passed over: e2 to e4 is 35 to 55 and gives 45, which is
      // e3.
      if (to - from == 20) FZug.EnPassant = uint8_t(from + 10);
      // A diagonal pawn step from the fifth rank to an empty square can only be en passant. From
      // e5 to d6, 65 to 74, the pawn taken stands at 64, which is d5.
      if ((to - from == 9 || to - from == 11) && targetEmpty && from >= 61 && from <= 68)
        FZug.EnPassantTaken = uint8_t(to - 10);
      break;
    case -Pawn:
      if (from - to == 20) FZug.EnPassant = uint8_t(from - 10);
      // The same for Black from the fourth rank: e4 to d3 is 55 to 44, and the pawn taken stands
      // at 54, which is d4.
      if ((from - to == 9 || from - to == 11) && targetEmpty && from >= 51 && from <= 58)
        FZug.EnPassantTaken = uint8_t(to + 10);
      break;
    case Rook:
      if (from == 28) rights &= ~WhiteKingSide;
      if (from == 21) rights &= ~WhiteQueenSide;
      break;
    case King:
      if (from == 25 && to == 27) FZug.CastlingKind = 1;
      if (from == 25 && to == 23) FZug.CastlingKind = 2;
      // Any king move ends both rights, castling included.
      rights &= ~(WhiteKingSide | WhiteQueenSide);
      break;
    case -King:
      if (from == 95 && to == 97) FZug.CastlingKind = 1;
      if (from == 95 && to == 93) FZug.CastlingKind = 2;
      rights &= ~(BlackKingSide | BlackQueenSide);
      break;
    case -Rook:
      if (from == 98) rights &= ~BlackKingSide;
      if (from == 91) rights &= ~BlackQueenSide;
      break;
    default:
      break;
  }
  // A piece arriving on a corner ends that right as well: if an unmoved rook is captured there,
  // the rook cases above never see it.
  if (to == 21) rights &= ~WhiteQueenSide;
  if (to == 28) rights &= ~WhiteKingSide;
  if (to == 91) rights &= ~BlackQueenSide;
  if (to == 98) rights &= ~BlackKingSide;
  // The side changes before ExecuteMove, which therefore reads -1 as a move just made by White.
  FZug.SideToMove = int8_t(-FZug.SideToMove);
  ExecuteMove();
}

void TBrett::ExecuteMove() {
  const int from = FZug.From, to = FZug.To;
  const int32_t piece = FStellung[size_t(from)];
  DrawSquareBackground(MailboxToSquare(uint8_t(from)));
  if (FAnimation > 0 && FAnimateMoves) {
    SlidePiece();
  } else {
    DrawSquareBackground(MailboxToSquare(uint8_t(to)));
    DrawPiece(MailboxToSquare(uint8_t(to)), piece);
  }
  // Stored only after the drawing, since SlidePiece still reads the piece from its old square.
  FStellung[size_t(to)] = piece;
  FStellung[size_t(from)] = 0;
  if (FZug.EnPassantTaken != 0) {
    FStellung[FZug.EnPassantTaken] = 0;
    DrawSquare(FZug.EnPassantTaken);
  }
  // The rook of a castling: White's when Black is now to move.
  auto moveRook = [&](int rookFrom, int rookTo) {
    const int32_t rook = FStellung[size_t(rookFrom)];
    FStellung[size_t(rookFrom)] = 0;
    DrawSquare(rookFrom);
    FStellung[size_t(rookTo)] = rook;
    DrawSquare(rookTo);
  };
  const bool white = FZug.SideToMove == -1;
  // Kind 1 brings the rook from h to f, 28 to 26 for White; kind 2 from a to d, 21 to 24. The king
  // itself has already been moved above.
  if (FZug.CastlingKind == 1) moveRook(white ? 28 : 98, white ? 26 : 96);
  if (FZug.CastlingKind == 2) moveRook(white ? 21 : 91, white ? 24 : 94);
  if (FTon) vcl::Beep();
  // This marks the whole position as drawn, so changes made by SetSquare have to be painted before
  // a move is executed.
  FDrawnBoard = FStellung;
}

// ---- Input and modes

void TBrett::SetAufbau(bool value) {
  FSetupActive = value;
  if (value) {
    // A position under construction has no move history to derive these from. Leaving set-up does
    // not bring them back.
    FZug.EnPassant = 0;
    FZug.CastlingRights = 0;
  }
}

bool TBrett::CanAddPiece(int32_t code) const {
  // The code carries the colour, so the limits hold for each side separately: eight pawns, one
  // king, ten of another kind, which is what two rooks and eight promoted pawns would come to.
  // Totals across kinds are not compared.
  if (chess::PieceCell(code) == 0) return false;
  int count = 0;
  for (int s = 0; s < 64; ++s)
    if (FStellung[SquareToMailbox(uint8_t(s))] == code) ++count;
  const int m = std::abs(code);
  if (m == Pawn) return count < 8;
  if (m == King) return count < 1;
  return count < 10;
}

void TBrett::SetClickMove(bool value) {
  const bool wasOn = FClickMove;
  FClickMove = value;
  if (wasOn && !value && PressedSquare != 0) DrawSquare(PressedSquare);
}

bool TBrett::MoveTry(int from, int to) {
  // In set-up any move is accepted without asking the host.
  if (FSetupActive) return true;
  // The handler gets no squares as arguments; the candidate is placed in FZug for it. The old
  // values return afterwards, so a refused try leaves no trace in these fields. Without a handler
  // every move is refused.
  const uint8_t savedFrom = FZug.From, savedTo = FZug.To, savedKind = FZug.CastlingKind;
  FZug.From = uint8_t(from);
  FZug.To = uint8_t(to);
  FZug.CastlingKind = 0;
  bool legal = false;
  if (OnMoveTry) OnMoveTry(this, legal);
  FZug.From = savedFrom;
  FZug.To = savedTo;
  FZug.CastlingKind = savedKind;
  return legal;
}

void TBrett::MoveDone() {
  if (OnMoveDone) OnMoveDone(this);
}

uint8_t TBrett::MovePart(uint8_t square) {
  uint8_t suggestion = 0;
  if (OnMovePart) OnMovePart(this, square, suggestion);
  return suggestion;
}

void TBrett::Paint() {
  vcl::TImage::Paint();
  engine::LogFirstFrame("2D");
}

void TBrett::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  if (Button == vcl::mbLeft) FLifted = false;
  if (Button == vcl::mbLeft && (FZiehenmoeglich || SetupPiece != 0)) {
    const int n = HitSquare(X, Y);
    if (SetupPiece != 0) {
      // Placing a set-up piece: a refused piece does nothing at all.
      if (!CanAddPiece(SetupPiece)) return;
      if (n >= 0) {
        // ScreenSquare is used in both directions, from screen place to board square here and the
        // other way when drawing.
        const int s = ScreenSquare(n);
        const size_t index = SquareToMailbox(uint8_t(s));
        // The hovering set-up piece is taken off first; the square is then changed on a clean
        // canvas and saved again below, so later dragging restores the new content.
        RestoreUnder(FDragRect);
        // The whole shift state is compared, so Ctrl removes the piece only when no other key or
        // button is held.
        const bool onlyCtrl = Shift == vcl::TShiftState{vcl::ssCtrl, vcl::ssLeft};
        DrawSquareBackground(s);
        if (FStellung[index] == SetupPiece || onlyCtrl) {
          FStellung[index] = 0;
        } else {
          DrawPiece(s, SetupPiece);
          FStellung[index] = SetupPiece;
        }
        // Keeps the record in step with the canvas, so the next DrawBoard does not paint this
        // square again.
        FDrawnBoard[index] = FStellung[index];
        if (!FDragRect.IsEmpty()) SaveUnder(FDragRect);
      }
    } else if (n >= 0) {
      const int s = ScreenSquare(n);
      const uint8_t index = SquareToMailbox(uint8_t(s));
      if (FZugVorschlagen && !FSetupActive) MovePart(index);
      const int32_t piece = FStellung[index];
      if (piece == 0) {
        PressedSquare = 0;
      } else {
        // PressedSquare is a mailbox index, while FFromSquare counts from 0 to 63.
        PressedSquare = index;
        FFromSquare = uint8_t(s);
        // Only the side to move can lift a piece, but in set-up either colour can. FStellung keeps
        // the piece on its square while it is dragged.
        if (piece * FZug.SideToMove > 0 || FSetupActive) {
          FDragStartX = X;
          FDragStartY = Y;
          DragPiece = int8_t(piece);
          PieceInHand = int8_t(piece);
          FLifted = true;
          // The square is wiped before saving, so the buffer holds it without the piece. The
          // rectangle sits two pixels higher to make the piece look lifted.
          DrawSquareBackground(s);
          FDragRect = FSquareRects[size_t(n)];
          FDragRect.Top -= 2;
          FDragRect.Bottom -= 2;
          SaveUnder(FDragRect);
          DragDraw(FDragRect, FDragRect, piece);
        }
      }
    }
  }
  vcl::TImage::MouseDown(Button, Shift, X, Y);
}

void TBrett::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  vcl::TImage::MouseMove(Shift, X, Y);
  // A chosen set-up piece takes precedence over one lifted from the board.
  DragPiece = SetupPiece != 0 ? SetupPiece : PieceInHand;
  if (SetupPieceChosen) {
    FDragStartX = X;
    FDragStartY = Y;
    const int g = FGroesse / 2;
    FDragRect = vcl::Rect(X - g, Y - g, X + g, Y + g);
    // No earlier drag rectangle is valid yet, so the pixels are saved afresh; passing the same
    // rectangle twice makes DragDraw restore just these.
    SaveUnder(FDragRect);
    DragDraw(FDragRect, FDragRect, DragPiece);
    SetupPieceChosen = false;
  } else if (DragPiece != 0) {
    TRect moved = FDragRect;
    // Moves by the distance since the last event, so the piece keeps its offset from the pointer.
    vcl::OffsetRect(moved, X - FDragStartX, Y - FDragStartY);
    DragDraw(FDragRect, moved, DragPiece);
    FDragStartX = X;
    FDragStartY = Y;
    FDragRect = moved;
  }
}

void TBrett::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  vcl::TImage::MouseUp(Button, Shift, X, Y);
  // Copied because the flag is cleared before the test below needs it.
  const bool lifted = FLifted;
  if (Button == vcl::mbLeft) FLifted = false;
  // A lifted piece that the host let go of (released outside the board) leaves the board.
  // Only a piece lifted by this press: a stale from-square must not empty a square.
  if (SetupMode && Button == vcl::mbLeft && PieceInHand == 0 && lifted) {
    RestoreUnder(FDragRect);
    const size_t index = SquareToMailbox(FFromSquare);
    FStellung[index] = 0;
    FDrawnBoard[index] = 0;
    DragPiece = 0;
    DrawSquareBackground(FFromSquare);
    return;
  }
  if (Button == vcl::mbLeft && FZiehenmoeglich && DragPiece != 0 && SetupPiece == 0) {
    // The centre of the dragged picture decides the target, not the pointer, which may have
    // gripped the piece near an edge.
    const int cx = FDragRect.Left + (FDragRect.Right - FDragRect.Left) / 2;
    const int cy = FDragRect.Top + (FDragRect.Bottom - FDragRect.Top) / 2;
    const int hit = HitSquare(cx, cy);
    const int target = hit < 0 ? -1 : ScreenSquare(hit);
    RestoreUnder(FDragRect);
    const uint8_t fromIndex = SquareToMailbox(FFromSquare);
    // The order matters: the range test guards the array index, and the host is asked last, only
    // about a real move to a square not held by the mover.
    const bool refused =
        target < 0 || target == FFromSquare ||
        FStellung[SquareToMailbox(uint8_t(target))] * FZug.SideToMove > 0 ||
        !MoveTry(fromIndex, SquareToMailbox(uint8_t(target)));
    if (refused) {
      // The position never changed during the drag, so drawing the piece back on its square is
      // enough.
      DrawPiece(FFromSquare, DragPiece);
      DragPiece = 0;
      PieceInHand = 0;
      return;
    }
    const bool ton = FTon;
    // The user has already carried the piece to its target, so the move is executed without sound
    // or slide; both settings are needed again for later moves.
    FTon = false;
    FAnimateMoves = false;
    DoMove(fromIndex, SquareToMailbox(uint8_t(target)));
    FAnimateMoves = true;
    FTon = ton;
    PieceInHand = 0;
    if (!FSetupActive) MoveDone();
  }
  DragPiece = 0;
}

}  // namespace korvane::chess
