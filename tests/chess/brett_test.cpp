// The flat board: piece-set data, geometry, drawing (pixels), mouse moves, DoMove and set-up.
#include "chess/brett.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "platform/vcl/dialogs.h"

namespace korvane::chess {
namespace {

using vcl::TColor;

using vcl::MK_CONTROL;
using vcl::MK_LBUTTON;
using vcl::MK_SHIFT;

int Mb(const char* name) { return SquareToMailbox(uint8_t((name[0] - 'a') + 8 * (name[1] - '1'))); }

TColor PixelAt(TBrett& b, int x, int y) {
  const uint8_t* p = static_cast<const uint8_t*>(b.Picture()->Bitmap()->ScanLine(y)) + 3 * x;
  return vcl::RGB(p[2], p[1], p[0]);
}

TMonoPicture Decoded(TFigurenset set) {
  const TPieceSetStream& s = PieceSetStream(set);
  TMonoPicture pic;
  EXPECT_TRUE(DecodePieceStream(s.Data, s.Length, s.CellSize, pic));
  return pic;
}

// Every pixel of the screen rectangle at (left, top): the piece of cell n of a two-row set of
// the board's size, cut out by its silhouette, over the square colour.
void ExpectBuiltinPiece(TBrett& b, const TMonoPicture& set, int n, int left, int top,
                        TColor square) {
  const int g = set.Height / 2;
  ASSERT_EQ(g, b.Groesse());
  int mismatches = 0;
  for (int y = 0; y < g; ++y)
    for (int x = 0; x < g; ++x) {
      const int sx = (n - 1) * g + x;
      TColor want = square;
      if (set.At(sx, g + y)) want = set.At(sx, y) ? vcl::clBlack : vcl::clWhite;
      if (PixelAt(b, left + x, top + y) != want) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0) << "cell " << n << " at " << left << "," << top;
}

// Sends mouse messages as the window system would.
struct Mouse {
  TBrett& b;
  void Down(int x, int y, vcl::WPARAM keys = MK_LBUTTON) {
    b.Perform(vcl::WM_LBUTTONDOWN, keys, vcl::MAKELPARAM(x, y));
  }
  void Move(int x, int y) { b.Perform(vcl::WM_MOUSEMOVE, MK_LBUTTON, vcl::MAKELPARAM(x, y)); }
  void Up(int x, int y) { b.Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(x, y)); }
  void RightDown(int x, int y) { b.Perform(vcl::WM_RBUTTONDOWN, 0x0002, vcl::MAKELPARAM(x, y)); }
  // Centre of a square on the screen.
  vcl::TPoint Centre(const char* square) {
    const int s = MailboxToSquare(uint8_t(Mb(square)));
    const vcl::TRect& r = b.SquareRect(b.Flipped() ? 63 - s : s);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // A drag in a few steps, as a hand would.
  void Drag(const char* from, const char* to) {
    const vcl::TPoint a = Centre(from), z = Centre(to);
    Down(a.X, a.Y);
    for (int i = 1; i <= 4; ++i) Move(a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4);
    Up(z.X, z.Y);
  }
};

// Answers message boxes in tests and remembers their texts.
class MessageLog {
 public:
  MessageLog() {
    previous_ = vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      texts.push_back(r.Text);
      return vcl::mrOk;
    });
  }
  ~MessageLog() { vcl::SetMessageHook(previous_); }
  std::vector<std::string> texts;

 private:
  vcl::TMessageHook previous_;
};

class BrettTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupPiece = 0;
    SetupPieceChosen = false;
    SetupMode = false;
    board = std::make_unique<TBrett>(nullptr);
    board->SetFiguren(TFigurenset::F32);
  }
  // A position from a list of (square, code); White to move with all rights unless changed.
  void Place(std::initializer_list<std::pair<const char*, int>> pieces) {
    TSchachbrett s = EmptyBoard;
    for (auto& [sq, code] : pieces) s[size_t(Mb(sq))] = code;
    board->SetStellung(s);
    board->Redraw();
  }
  int At(const char* sq) {
    TSchachbrett s;
    board->GetStellung(s);
    return s[size_t(Mb(sq))];
  }
  std::unique_ptr<TBrett> board;
};

// ---- Piece-set data

TEST(PieceSets, EveryBuiltInSetDecodesWithPiecesInsideTheirSilhouettes) {
  std::set<std::vector<uint8_t>> distinct;
  for (int v = 1; v <= BuiltinSetCount; ++v) {
    const TPieceSetStream& s = PieceSetStream(TFigurenset(v));
    TMonoPicture pic;
    std::string error;
    ASSERT_TRUE(DecodePieceStream(s.Data, s.Length, s.CellSize, pic, &error)) << v << error;
    const int g = s.CellSize;
    ASSERT_EQ(pic.Width, 12 * g);
    ASSERT_EQ(pic.Height, 2 * g);
    for (int n = 0; n < 12; ++n) {
      int inked = 0, covered = 0, outside = 0;
      for (int y = 0; y < g; ++y)
        for (int x = n * g; x < (n + 1) * g; ++x) {
          covered += pic.At(x, g + y);
          inked += pic.At(x, y);
          if (pic.At(x, y) && !pic.At(x, g + y)) ++outside;
        }
      EXPECT_GT(inked, g) << "set " << v << " cell " << n;
      EXPECT_GT(covered, g * g / 8) << "set " << v << " cell " << n;
      EXPECT_EQ(outside, 0) << "set " << v << " cell " << n;
    }
    distinct.insert(pic.Pixels);
  }
  EXPECT_EQ(distinct.size(), size_t(BuiltinSetCount));
  // The stream lengths are fixed by the data format.
  const size_t lengths[BuiltinSetCount] = {2518, 1976, 2394, 2910, 3330, 3766, 4188,
                                           4856, 5260, 5410, 5842, 6420, 7740, 8160};
  for (int v = 1; v <= BuiltinSetCount; ++v)
    EXPECT_EQ(PieceSetStream(TFigurenset(v)).Length, lengths[v - 1]) << "set " << v;
  // A value outside the built-in range gives F32's stream.
  EXPECT_EQ(PieceSetStream(TFigurenset::User).CellSize, 32);
}

TEST(PieceSets, DecoderFollowsTheRunRulesAndRejectsBrokenStreams) {
  // Cell size 1: twelve columns of two pixels. A zero run switches the colour only.
  std::vector<uint8_t> ok;
  for (int c = 0; c < 12; ++c) {
    if (c == 0) ok.insert(ok.end(), {0, 2});  // black, black
    else if (c == 1) ok.insert(ok.end(), {2});  // white, white
    else ok.insert(ok.end(), {1, 1});          // white, black
  }
  TMonoPicture pic;
  ASSERT_TRUE(DecodePieceStream(ok.data(), ok.size(), 1, pic));
  EXPECT_EQ(pic.At(0, 0), 1);
  EXPECT_EQ(pic.At(0, 1), 1);
  EXPECT_EQ(pic.At(1, 0), 0);
  EXPECT_EQ(pic.At(1, 1), 0);
  EXPECT_EQ(pic.At(5, 0), 0);
  EXPECT_EQ(pic.At(5, 1), 1);

  struct Case { const char* what; std::vector<uint8_t> bytes; };
  std::vector<Case> broken = {
      {"ends early", std::vector<uint8_t>(ok.begin(), ok.end() - 1)},
      {"overshoot", [&] { auto b = ok; b[0] = 3; return b; }()},
      {"left over", [&] { auto b = ok; b.push_back(1); return b; }()},
      {"empty", {}},
  };
  for (const Case& c : broken) {
    TMonoPicture keep = pic;
    std::string error;
    EXPECT_FALSE(DecodePieceStream(c.bytes.data(), c.bytes.size(), 1, keep, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(keep.Pixels, pic.Pixels) << c.what;
  }
}

// ---- Geometry

TEST_F(BrettTest, SquareRectanglesAndSizeLimits) {
  EXPECT_EQ(board->SquareRect(0), vcl::Rect(0, 224, 32, 256));
  EXPECT_EQ(board->SquareRect(63), vcl::Rect(224, 0, 256, 32));
  EXPECT_EQ(board->Width(), 256);
  // Shared border lines go to the lower screen square; just off the board is no square.
  EXPECT_EQ(board->HitSquare(32, 224), 0);
  EXPECT_EQ(board->HitSquare(256, 0), 63);
  EXPECT_EQ(board->HitSquare(257, 10), -1);
  EXPECT_EQ(board->HitSquare(10, -1), -1);

  board->SetGroesse(-40);
  EXPECT_EQ(board->Groesse(), 40);
  EXPECT_EQ(board->Width(), 320);
  EXPECT_EQ(board->Picture()->Width(), 320);
  EXPECT_EQ(board->SquareRect(0), vcl::Rect(0, 280, 40, 320));
  for (int ignored : {9, 100, 40}) {
    board->SetGroesse(ignored);
    EXPECT_EQ(board->Groesse(), 40);
  }
}

TEST_F(BrettTest, PieceSetsBuildOnceAndUserOnlyChangesTheProperty) {
  board->SetFiguren(TFigurenset::WinboardF21);
  vcl::TBitmap* built = board->PieceBitmap();
  EXPECT_EQ(built->Width(), 252);
  EXPECT_EQ(built->Height(), 42);
  board->SetFiguren(TFigurenset::WinboardF21);
  EXPECT_EQ(board->PieceBitmap(), built);
  board->SetFiguren(TFigurenset::User);
  EXPECT_EQ(board->Figuren(), TFigurenset::User);
  EXPECT_EQ(board->PieceBitmap(), built);
}

// ---- Drawing

TEST_F(BrettTest, DrawsSquaresAndBuiltInPiecesPixelExact) {
  board->Redraw();
  const TMonoPicture f32 = Decoded(TFigurenset::F32);
  // e4 is light and empty, d4 dark and empty.
  EXPECT_EQ(PixelAt(*board, 4 * 32 + 16, 4 * 32 + 16), vcl::clWhite);
  EXPECT_EQ(PixelAt(*board, 3 * 32 + 16, 4 * 32 + 16), TColor(0xC0C0C0));
  // White rook on dark a1 (bottom left), black king on light e8, white pawn on light e2.
  ExpectBuiltinPiece(*board, f32, 2, 0, 224, 0xC0C0C0);
  ExpectBuiltinPiece(*board, f32, 12, 128, 0, vcl::clWhite);
  ExpectBuiltinPiece(*board, f32, 1, 128, 192, vcl::clWhite);

  // Turned: a1 at the top right, e8's king at the bottom, square colours stay with squares.
  board->Flip();
  ExpectBuiltinPiece(*board, f32, 2, 224, 0, 0xC0C0C0);
  ExpectBuiltinPiece(*board, f32, 12, 96, 224, vcl::clWhite);

  // Colours redraw the board.
  board->SetBlackSquareColor(vcl::RGB(10, 120, 30));
  EXPECT_EQ(PixelAt(*board, 224 + 1, 1), vcl::RGB(10, 120, 30));

  // A pattern is stretched over every light square; none brings the plain colour back.
  vcl::TBitmap pattern(2, 2);
  pattern.Canvas()->Brush()->SetColor(vcl::clRed);
  pattern.Canvas()->FillRect(vcl::Rect(0, 0, 2, 2));
  board->SetWhiteSquarePattern(&pattern);
  EXPECT_EQ(PixelAt(*board, 4 * 32 + 16, 4 * 32 + 16), vcl::clRed);
  EXPECT_EQ(PixelAt(*board, 3 * 32 + 16, 4 * 32 + 16), vcl::RGB(10, 120, 30));
  board->SetWhiteSquarePattern(nullptr);
  EXPECT_TRUE(board->GetWhiteSquarePattern()->Empty());
  EXPECT_EQ(PixelAt(*board, 4 * 32 + 16, 4 * 32 + 16), vcl::clWhite);

  // Codes without a picture draw nothing.
  const int e4 = MailboxToSquare(uint8_t(Mb("e4")));
  for (int code : {0, 7, -7, 100}) board->DrawPiece(e4, code);
  EXPECT_EQ(PixelAt(*board, 4 * 32 + 16, 4 * 32 + 16), vcl::clWhite);
}

TEST_F(BrettTest, TwoRowSetOfAnotherSizeIsScaledWholeNotSquashed) {
  board->SetFiguren(TFigurenset::WinboardF64);
  board->Redraw();
  const TMonoPicture big = Decoded(TFigurenset::WinboardF64);
  // The white king cell scaled 64 -> 32 by halving: pixel (x, y) comes from (2x, 2y).
  int mismatches = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int sx = 5 * 64 + 2 * x, sy = 2 * y;
      TColor want = TColor(0xC0C0C0);  // e1 is dark
      if (big.At(sx, 64 + sy)) want = big.At(sx, sy) ? vcl::clBlack : vcl::clWhite;
      if (PixelAt(*board, 128 + x, 224 + y) != want) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(BrettTest, HostStripIsDrawnTransparentlyInItsCell) {
  // 12 cells of 20 x 20 on pure blue, each with a block of its own colour in the middle.
  vcl::TBitmap strip(240, 20);
  strip.Canvas()->Brush()->SetColor(0xFF0000);
  strip.Canvas()->FillRect(vcl::Rect(0, 0, 240, 20));
  for (int n = 1; n <= 12; ++n) {
    strip.Canvas()->Brush()->SetColor(vcl::RGB(n * 20, 200 - n * 10, 7));
    strip.Canvas()->FillRect(vcl::Rect((n - 1) * 20 + 5, 5, (n - 1) * 20 + 15, 15));
  }
  board->SetPieceBitmap(&strip, TFigurenset::User);
  EXPECT_EQ(board->PieceCell()->Width(), 20);
  EXPECT_EQ(board->PieceCell()->Height(), 20);
  EXPECT_TRUE(board->PieceCell()->Transparent());
  EXPECT_EQ(board->Figuren(), TFigurenset::User);
  board->Redraw();
  // White king on e1 (cell 6), black queen on d8 (cell 11): centre in colour, corners show
  // the square.
  EXPECT_EQ(PixelAt(*board, 128 + 16, 224 + 16), vcl::RGB(120, 140, 7));
  EXPECT_EQ(PixelAt(*board, 128 + 1, 224 + 1), TColor(0xC0C0C0));
  EXPECT_EQ(PixelAt(*board, 96 + 16, 16), vcl::RGB(220, 90, 7));
  EXPECT_EQ(PixelAt(*board, 96 + 30, 30), TColor(0xC0C0C0));
}

TEST_F(BrettTest, MarksAreDrawnCentredAndCleared) {
  board->Redraw();
  board->MarkSquare(Mb("e4"));
  ASSERT_EQ(board->Marks().size(), 1u);
  EXPECT_EQ(board->Marks()[0], MailboxToSquare(uint8_t(Mb("e4"))));
  // e4 spans (128, 128)-(160, 160): the 15 x 15 mark starts at (136, 136).
  EXPECT_EQ(PixelAt(*board, 136, 136), vcl::clYellow);
  EXPECT_EQ(PixelAt(*board, 150, 150), vcl::clYellow);
  EXPECT_EQ(PixelAt(*board, 143, 143), vcl::clBlack);
  EXPECT_EQ(PixelAt(*board, 135, 136), vcl::clWhite);
  // Every square drawn draws every mark: a second mark keeps the first.
  board->MarkSquare(Mb("e5"));
  EXPECT_EQ(PixelAt(*board, 143, 143), vcl::clBlack);
  EXPECT_EQ(PixelAt(*board, 143, 111), vcl::clBlack);
  board->ClearMarks();
  EXPECT_TRUE(board->Marks().empty());
  EXPECT_EQ(PixelAt(*board, 143, 143), vcl::clWhite);
  EXPECT_EQ(PixelAt(*board, 143, 111), TColor(0xC0C0C0));
}

TEST_F(BrettTest, DrawBoardRedrawsOnlyChangedSquares) {
  auto paintMagenta = [&] {
    board->Canvas()->Brush()->SetColor(vcl::clFuchsia);
    board->Canvas()->FillRect(vcl::Rect(0, 0, 256, 256));
  };
  auto drawnSquares = [&] {
    int n = 0;
    for (int s = 0; s < 64; ++s) {
      const vcl::TRect& r = board->SquareRect(s);
      if (PixelAt(*board, r.Left, r.Top) != vcl::clFuchsia) ++n;
    }
    return n;
  };
  // A fresh board has drawn nothing yet: the first DrawBoard(false) draws all squares.
  board = std::make_unique<TBrett>(nullptr);
  paintMagenta();
  board->DrawBoard(false);
  EXPECT_EQ(drawnSquares(), 64);
  paintMagenta();
  board->DrawBoard(false);
  EXPECT_EQ(drawnSquares(), 0);
  board->SetSquare(Queen, Mb("d4"));
  board->DrawBoard(false);
  EXPECT_EQ(drawnSquares(), 1);
}

struct SlideCounting : TBrett {
  using TBrett::TBrett;
  std::vector<vcl::TRect> waits;
  void SlideWait(const vcl::TRect& r) override { waits.push_back(r); }
};

TEST_F(BrettTest, SlidingRookTakesTheStepsOfItsDistance) {
  SlideCounting b(nullptr);
  b.SetFiguren(TFigurenset::F32);
  TSchachbrett s = EmptyBoard;
  s[size_t(Mb("a1"))] = Rook;
  s[size_t(Mb("h8"))] = -King;
  s[size_t(Mb("e1"))] = King;
  b.SetStellung(s);
  b.Redraw();
  b.SetAnimation(5);
  b.DoMove(Mb("a1"), Mb("d1"));
  EXPECT_EQ(b.waits.size(), 24u);
  std::set<std::pair<int, int>> positions;
  for (const auto& r : b.waits) positions.insert({r.Left, r.Top});
  // 23 intermediate positions; the last wait repeats the last of them.
  EXPECT_EQ(positions.size(), 23u);
  EXPECT_EQ(b.waits.back().Left, 92);
  ExpectBuiltinPiece(b, Decoded(TFigurenset::F32), 2, 96, 224, vcl::clWhite);
  EXPECT_TRUE(b.Enabled());
}

TEST_F(BrettTest, SlideStepsFollowTheDirectionOfTheMove) {
  // A diagonal moves 4 pixels on both axes per step, a knight 4 on its long axis and 2 on
  // its short one; the last step reaches the target and is not drawn.
  struct Case {
    const char *from, *to;
    size_t waits;
    int lastLeft, lastTop;  // the last drawn position
  };
  const Case cases[] = {
      {"a1", "c3", 16, 0 + 60, 224 - 60},     // up and right
      {"g1", "f3", 16, 192 - 30, 224 - 60},   // knight: 2 left, 4 up
      {"b1", "d2", 16, 32 + 60, 224 - 30},    // knight: 4 right, 2 up
      {"e2", "e4", 16, 128, 192 - 60},        // straight up
      {"h8", "h5", 24, 224, 0 + 92},          // straight down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + c.to);
    SlideCounting b(nullptr);
    b.SetFiguren(TFigurenset::F32);
    b.SetAnimation(1);
    b.DoMove(Mb(c.from), Mb(c.to));
    ASSERT_EQ(b.waits.size(), c.waits);
    EXPECT_EQ(b.waits.back().Left, c.lastLeft);
    EXPECT_EQ(b.waits.back().Top, c.lastTop);
    EXPECT_EQ(b.waits.back().Width(), 32);
  }
}

// ---- DoMove

TEST_F(BrettTest, DoMoveWorksOnMailboxSquares) {
  board->DoMove(Mb("e2"), Mb("e4"));
  TZug z = board->CurrentZug();
  EXPECT_EQ(z.From, Mb("e2"));
  EXPECT_EQ(z.To, Mb("e4"));
  EXPECT_EQ(z.EnPassant, Mb("e3"));
  EXPECT_EQ(z.SideToMove, -1);
  EXPECT_EQ(z.Captured, 0);
  EXPECT_EQ(At("e4"), Pawn);
  EXPECT_EQ(At("e2"), 0);

  board->DoMove(Mb("d7"), Mb("d5"));
  EXPECT_EQ(board->CurrentZug().EnPassant, Mb("d6"));

  // Castling king side, whatever stands between: the rook comes to f1, rights 2 and 4 go.
  board->SetSquare(0, Mb("f1"));
  board->SetSquare(0, Mb("g1"));
  board->CurrentZug().SideToMove = 1;
  board->DoMove(Mb("e1"), Mb("g1"));
  z = board->CurrentZug();
  EXPECT_EQ(z.CastlingKind, 1);
  EXPECT_EQ(At("g1"), King);
  EXPECT_EQ(At("f1"), Rook);
  EXPECT_EQ(At("h1"), 0);
  EXPECT_EQ(z.CastlingRights & (WhiteKingSide | WhiteQueenSide), 0);
  EXPECT_EQ(z.CastlingRights & (BlackKingSide | BlackQueenSide), BlackKingSide | BlackQueenSide);

  // Black castles queen side: rook a8 to d8.
  board->SetSquare(0, Mb("b8"));
  board->SetSquare(0, Mb("c8"));
  board->SetSquare(0, Mb("d8"));
  board->DoMove(Mb("e8"), Mb("c8"));
  EXPECT_EQ(board->CurrentZug().CastlingKind, 2);
  EXPECT_EQ(At("d8"), -Rook);
  EXPECT_EQ(At("a8"), 0);

  // Any move ending on a1 clears right 4.
  TZug fresh{};
  fresh.CastlingRights = 31;
  fresh.SideToMove = -1;
  board->SetZug(fresh);
  board->SetSquare(-Bishop, Mb("b2"));
  board->DoMove(Mb("b2"), Mb("a1"));
  EXPECT_EQ(board->CurrentZug().CastlingRights, 31 & ~WhiteQueenSide);
  EXPECT_EQ(board->CurrentZug().Captured, Rook);
}

TEST_F(BrettTest, DoMoveTakesEnPassantForBothColours) {
  Place({{"e5", Pawn}, {"d5", -Pawn}, {"c4", -Pawn}, {"b4", Pawn}, {"e1", King}, {"e8", -King}});
  board->DoMove(Mb("e5"), Mb("d6"));
  EXPECT_EQ(board->CurrentZug().EnPassantTaken, Mb("d5"));
  EXPECT_EQ(At("d5"), 0);
  EXPECT_EQ(At("d6"), Pawn);
  // The taken pawn's square shows empty (d5 is light).
  EXPECT_EQ(PixelAt(*board, 3 * 32 + 16, 3 * 32 + 20), vcl::clWhite);

  board->DoMove(Mb("c4"), Mb("b3"));
  EXPECT_EQ(board->CurrentZug().EnPassantTaken, Mb("b4"));
  EXPECT_EQ(At("b4"), 0);
  // A diagonal step onto an occupied square from rank 5 is a plain capture.
  Place({{"e5", Pawn}, {"d6", -Knight}, {"d5", -Pawn}});
  board->DoMove(Mb("e5"), Mb("d6"));
  EXPECT_EQ(board->CurrentZug().EnPassantTaken, 0);
  EXPECT_EQ(At("d5"), -Pawn);
}

TEST_F(BrettTest, GrundstellungFalseLeavesAnEmptyBoardWithFullState) {
  int calls = 0;
  board->OnNewPosition = [&](vcl::TObject*, const TSchachbrett& s, const TZug& z, int32_t n) {
    ++calls;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s, calls == 1 ? EmptyBoard : InitialBoard);
    EXPECT_EQ(z.CastlingRights, 31);
    EXPECT_EQ(z.SideToMove, 1);
  };
  board->DoMove(Mb("e2"), Mb("e4"));
  board->SetGrundstellung(false);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(board->Grundstellung());
  EXPECT_EQ(board->CurrentZug().EnPassant, 0);
  board->SetGrundstellung(true);
  TSchachbrett s;
  board->GetStellung(s);
  EXPECT_EQ(s, InitialBoard);
}

// ---- Mouse input

struct EventLog {
  std::vector<std::string> events;
  void Attach(TBrett& b, bool legal) {
    b.OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
      events.push_back("down");
    };
    b.OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
      events.push_back("up");
    };
    b.OnMoveTry = [this, legal, &b](vcl::TObject*, bool& ok) {
      const TZug& z = b.CurrentZug();
      events.push_back("try " + SquareNames[MailboxToSquare(z.From)] +
                       SquareNames[MailboxToSquare(z.To)]);
      ok = legal;
    };
    b.OnMoveDone = [this](vcl::TObject*) { events.push_back("done"); };
  }
};

TEST_F(BrettTest, DraggingE2E4FiresTheEventsInOrder) {
  board->Redraw();
  EventLog log;
  log.Attach(*board, true);
  Mouse m{*board};
  const vcl::TPoint e2 = m.Centre("e2");
  m.Down(e2.X, e2.Y);
  EXPECT_EQ(board->DragPiece, Pawn);
  EXPECT_EQ(board->PieceInHand, Pawn);
  EXPECT_EQ(board->PressedSquare, Mb("e2"));
  m.Move(e2.X, e2.Y - 40);
  m.Move(e2.X, e2.Y - 64);
  m.Up(e2.X, e2.Y - 64);
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "up", "try e2e4", "done"}));
  EXPECT_EQ(At("e4"), Pawn);
  EXPECT_EQ(At("e2"), 0);
  const TZug z = board->CurrentZug();
  EXPECT_EQ(z.EnPassant, Mb("e3"));
  EXPECT_EQ(z.SideToMove, -1);
  EXPECT_EQ(board->DragPiece, 0);
  EXPECT_EQ(board->PieceInHand, 0);
  // The picture: the pawn on e4, e2 empty, no trace of the drag on e3.
  const TMonoPicture f32 = Decoded(TFigurenset::F32);
  ExpectBuiltinPiece(*board, f32, 1, 128, 128, vcl::clWhite);  // e4 is light
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(PixelAt(*board, 128 + x, 192 + y), vcl::clWhite) << "e2 " << x << "," << y;
      ASSERT_EQ(PixelAt(*board, 128 + x, 160 + y), TColor(0xC0C0C0)) << "e3 " << x << "," << y;
    }
}

TEST_F(BrettTest, DragFromTheTopRowLeavesNoTrace) {
  // The lifted picture is raised 2 pixels, partly off the board on the top row.
  board->Redraw();
  board->CurrentZug().SideToMove = -1;
  EventLog log;
  log.Attach(*board, true);
  Mouse{*board}.Drag("g8", "f6");
  EXPECT_EQ(At("f6"), -Knight);
  const TMonoPicture f32 = Decoded(TFigurenset::F32);
  ExpectBuiltinPiece(*board, f32, 10, 5 * 32, 2 * 32, TColor(0xC0C0C0));  // f6 is dark
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(PixelAt(*board, 6 * 32 + x, y), vcl::clWhite) << "g8 " << x << "," << y;
}

TEST_F(BrettTest, MouseMovesNeitherSlideNorBeep) {
  struct Counting : TBrett {
    using TBrett::TBrett;
    int waits = 0;
    void SlideWait(const vcl::TRect&) override { ++waits; }
  } b(nullptr);
  b.SetFiguren(TFigurenset::F32);
  b.SetAnimation(5);
  b.SetTon(true);
  b.OnMoveTry = [](vcl::TObject*, bool& ok) { ok = true; };
  Mouse{b}.Drag("g1", "f3");
  EXPECT_EQ(b.waits, 0);
  EXPECT_TRUE(b.Ton());
  EXPECT_EQ(b.CurrentZug().To, Mb("f3"));
  b.DoMove(Mb("g8"), Mb("f6"));
  EXPECT_GT(b.waits, 0);
}

TEST_F(BrettTest, CastlingPromotionAndEnPassantByMouse) {
  EventLog log;
  log.Attach(*board, true);
  Mouse m{*board};

  Place({{"e1", King}, {"h1", Rook}, {"a1", Rook}, {"e8", -King}, {"e7", Pawn}});
  m.Drag("e1", "g1");
  EXPECT_EQ(board->CurrentZug().CastlingKind, 1);
  EXPECT_EQ(At("f1"), Rook);
  EXPECT_EQ(At("h1"), 0);
  const TMonoPicture f32 = Decoded(TFigurenset::F32);
  ExpectBuiltinPiece(*board, f32, 2, 5 * 32, 224, vcl::clWhite);  // rook on light f1

  // Promotion: the board keeps the pawn; the host puts the new piece on it after the move.
  board->CurrentZug().SideToMove = 1;
  board->OnMoveDone = [&](vcl::TObject*) {
    const TZug& z = board->CurrentZug();
    board->SetSquare(Queen, z.To);
    board->DrawSquare(z.To);
  };
  board->SetSquare(0, Mb("e8"));
  board->SetSquare(-King, Mb("a8"));
  board->Redraw();
  m.Drag("e7", "e8");
  EXPECT_EQ(At("e8"), Queen);
  EXPECT_EQ(At("e7"), 0);
  ExpectBuiltinPiece(*board, f32, 5, 128, 0, vcl::clWhite);  // queen on light e8

  // En passant after Black's double step shown by DoMove.
  log.Attach(*board, true);
  Place({{"e5", Pawn}, {"d7", -Pawn}, {"e1", King}, {"e8", -King}});
  board->CurrentZug().SideToMove = -1;
  board->DoMove(Mb("d7"), Mb("d5"));
  log.events.clear();
  m.Drag("e5", "d6");
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "up", "try e5d6", "done"}));
  EXPECT_EQ(board->CurrentZug().EnPassantTaken, Mb("d5"));
  EXPECT_EQ(At("d5"), 0);
  EXPECT_EQ(At("d6"), Pawn);
}

TEST_F(BrettTest, RefusedDropsPutThePieceBack) {
  struct Case {
    const char* what;
    int x, y;       // drop point relative to the board
    bool flipped;
    bool asksHost;  // OnMoveTry is asked (and refuses)
  };
  const Case cases[] = {
      {"own square", -1, -1, false, false},
      {"own piece on d2", 3 * 32 + 16, 6 * 32 + 16, false, false},
      {"outside right", 300, 200, false, false},
      {"outside below", 140, 290, false, false},
      {"outside left on a turned board", -40, 30, true, false},
      {"illegal e2e5", 4 * 32 + 16, 3 * 32 + 16, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board = std::make_unique<TBrett>(nullptr);
    board->SetFiguren(TFigurenset::F32);
    if (c.flipped) board->Flip();
    board->Redraw();
    EventLog log;
    log.Attach(*board, false);
    Mouse mm{*board};
    const vcl::TPoint e2 = mm.Centre("e2");
    const int dx = (c.x < 0 && c.y < 0) ? e2.X : c.x, dy = (c.x < 0 && c.y < 0) ? e2.Y : c.y;
    mm.Down(e2.X, e2.Y);
    mm.Move((e2.X + dx) / 2, (e2.Y + dy) / 2);
    mm.Move(dx, dy);
    mm.Up(dx, dy);
    std::vector<std::string> want = {"down", "up"};
    if (c.asksHost) want.push_back("try e2e5");
    EXPECT_EQ(log.events, want);
    EXPECT_EQ(At("e2"), Pawn);
    EXPECT_EQ(board->DragPiece, 0);
    EXPECT_EQ(board->PieceInHand, 0);
    EXPECT_EQ(board->CurrentZug().SideToMove, 1);
    const vcl::TRect& r = board->SquareRect(c.flipped ? 63 - 12 : 12);
    ExpectBuiltinPiece(*board, Decoded(TFigurenset::F32), 1, r.Left, r.Top, vcl::clWhite);
  }
}

TEST_F(BrettTest, PressesOnEmptySquaresAndOnTheOtherSide) {
  Mouse m{*board};
  std::vector<int> asked;
  board->OnMovePart = [&](vcl::TObject*, uint8_t square, uint8_t&) { asked.push_back(square); };
  board->SetZugVorschlagen(true);
  vcl::TPoint p = m.Centre("e4");
  m.Down(p.X, p.Y);
  EXPECT_EQ(board->PressedSquare, 0);
  EXPECT_EQ(board->DragPiece, 0);
  m.Up(p.X, p.Y);
  p = m.Centre("e7");
  m.Down(p.X, p.Y);
  EXPECT_EQ(board->PressedSquare, Mb("e7"));
  EXPECT_EQ(board->DragPiece, 0);
  EXPECT_EQ(board->PieceInHand, 0);
  m.Up(p.X, p.Y);
  EXPECT_EQ(asked, (std::vector<int>{Mb("e4"), Mb("e7")}));
  // No drags while moves are blocked.
  board->SetZiehenmoeglich(false);
  p = m.Centre("e2");
  m.Down(p.X, p.Y);
  EXPECT_EQ(board->DragPiece, 0);
}

// ---- Set-up

TEST_F(BrettTest, CanAddPieceLimits) {
  Place({{"a2", Pawn}, {"b2", Pawn}, {"c2", Pawn}, {"d2", Pawn}, {"e2", Pawn}, {"f2", Pawn},
         {"g2", Pawn}, {"h2", Pawn}, {"e1", King}, {"a7", -Pawn}, {"b7", -Pawn}, {"c7", -Pawn},
         {"d7", -Pawn}, {"e7", -Pawn}, {"f7", -Pawn}, {"a3", -Knight}, {"b3", -Knight},
         {"c3", -Knight}, {"d3", -Knight}, {"e3", -Knight}, {"f3", -Knight}, {"g3", -Knight},
         {"h3", -Knight}, {"a4", -Knight}, {"b4", -Knight}});
  EXPECT_FALSE(board->CanAddPiece(Pawn));
  EXPECT_FALSE(board->CanAddPiece(King));
  EXPECT_FALSE(board->CanAddPiece(-Knight));
  EXPECT_TRUE(board->CanAddPiece(-Pawn));
  EXPECT_TRUE(board->CanAddPiece(-King));
  EXPECT_TRUE(board->CanAddPiece(Knight));
}

TEST_F(BrettTest, SetupPlacesAndRemovesPiecesWithinTheLimits) {
  // The main window's set-position button.
  SetupMode = true;
  board->ClearBoard();
  board->PieceInHand = 0;
  board->SetAufbau(true);
  EXPECT_EQ(board->CurrentZug().CastlingRights, 0);
  // A piece button: white pawns.
  SetupPiece = Pawn;
  board->PieceInHand = Pawn;
  SetupPieceChosen = true;
  int downs = 0;
  board->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    ++downs;
  };
  Mouse m{*board};
  m.Move(5, 5);
  EXPECT_FALSE(SetupPieceChosen);
  const char* squares[] = {"a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3"};
  for (const char* sq : squares) {
    const vcl::TPoint p = m.Centre(sq);
    m.Move(p.X, p.Y);
    m.Down(p.X, p.Y);
    m.Up(p.X, p.Y);
    EXPECT_EQ(At(sq), Pawn) << sq;
  }
  EXPECT_EQ(downs, 8);
  // A ninth pawn is refused without any event.
  vcl::TPoint p = m.Centre("a5");
  m.Move(p.X, p.Y);
  m.Down(p.X, p.Y);
  m.Up(p.X, p.Y);
  EXPECT_EQ(At("a5"), 0);
  EXPECT_EQ(downs, 8);

  // The removal rules, shown with a queen (a second click with a king chosen is refused by
  // the limit first): the same piece empties its square, Ctrl-click empties any square.
  SetupPiece = Queen;
  p = m.Centre("d1");
  m.Move(p.X, p.Y);
  m.Down(p.X, p.Y);
  m.Up(p.X, p.Y);
  EXPECT_EQ(At("d1"), Queen);
  m.Down(p.X, p.Y);
  m.Up(p.X, p.Y);
  EXPECT_EQ(At("d1"), 0);
  p = m.Centre("c3");
  m.Down(p.X, p.Y, MK_LBUTTON | MK_CONTROL);
  m.Up(p.X, p.Y);
  EXPECT_EQ(At("c3"), 0);
  // Ctrl with another key held places the piece as usual.
  p = m.Centre("c4");
  m.Down(p.X, p.Y, MK_LBUTTON | MK_CONTROL | MK_SHIFT);
  m.Up(p.X, p.Y);
  EXPECT_EQ(At("c4"), Queen);

  // On a turned board the piece goes on the square clicked: the top-left corner is h1.
  board->Flip();
  SetupPiece = -Rook;
  m.Move(10, 10);
  m.Down(10, 10);
  m.Up(10, 10);
  EXPECT_EQ(At("h1"), -Rook);
  ExpectBuiltinPiece(*board, Decoded(TFigurenset::F32), 8, 0, 0, vcl::clWhite);

  // The right button: the main window clears the chosen piece; then pieces can be dragged
  // freely, also onto a piece of the side not to move, with no move events.
  SetupPiece = 0;
  board->PieceInHand = 0;
  int tries = 0, dones = 0;
  board->OnMoveTry = [&](vcl::TObject*, bool& ok) { ++tries; ok = false; };
  board->OnMoveDone = [&](vcl::TObject*) { ++dones; };
  board->Flip();
  board->CurrentZug().SideToMove = -1;
  m.Drag("h1", "h3");
  EXPECT_EQ(At("h3"), -Rook);
  EXPECT_EQ(At("h1"), 0);
  EXPECT_EQ(tries + dones, 0);
}

TEST_F(BrettTest, SetupPieceReleasedOutsideLeavesTheBoard) {
  SetupMode = true;
  board->SetAufbau(true);
  // The host clears PieceInHand when the piece is released outside the board.
  board->OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int) {
    if (x > 256) board->PieceInHand = 0;
  };
  Mouse m{*board};
  const vcl::TPoint d1 = m.Centre("d1");
  m.Down(d1.X, d1.Y);
  m.Move(300, d1.Y);
  m.Up(300, d1.Y);
  EXPECT_EQ(At("d1"), 0);
  EXPECT_EQ(board->DragPiece, 0);
  // A later click on an empty square empties nothing (the old from-square is not reused).
  board->SetSquare(Queen, Mb("d1"));
  const vcl::TPoint e4 = m.Centre("e4");
  m.Down(e4.X, e4.Y);
  m.Up(e4.X, e4.Y);
  EXPECT_EQ(At("d1"), Queen);
}

// ---- User piece files

void WriteBmp(const std::string& path, int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::white);
  for (int x = 0; x < w; ++x)
    for (int y = h / 2; y < h; ++y)
      if ((x % (h / 2)) > 3 && (x % (h / 2)) < h / 2 - 3) img.setPixelColor(x, y, Qt::black);
  ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
}

TEST_F(BrettTest, UserPieceFilesAreCheckedAndFallBack) {
  const std::string dir = std::string(KORVANE_ARTIFACTS) + "/brett_user";
  QDir().mkpath(QString::fromStdString(dir));
  const std::string good = dir + "/good.bmp", narrow = dir + "/narrow.bmp",
                    garbage = dir + "/garbage.bmp";
  WriteBmp(good, 240, 41);
  WriteBmp(narrow, 230, 41);
  std::ofstream(garbage) << "not a picture";
  MessageLog messages;

  board->SetUserFiguren(good);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(board->Figuren(), TFigurenset::User);
  EXPECT_EQ(board->UserFiguren(), good);
  EXPECT_EQ(board->PieceBitmap()->Width(), 240);

  board->SetUserFiguren(narrow);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Ungültige Maße der Bitmap.");
  EXPECT_EQ(board->Figuren(), TFigurenset::WinboardF33);
  EXPECT_EQ(board->PieceBitmap()->Width(), 12 * 33);
  EXPECT_TRUE(board->UserFiguren().empty());

  board->SetUserFiguren(garbage);
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(messages.texts[1], "Bitmap konnte nicht geladen werden.");
  EXPECT_EQ(board->Figuren(), TFigurenset::WinboardF33);

  board->SetUserFiguren(dir + "/missing.bmp");
  ASSERT_EQ(messages.texts.size(), 3u);
  EXPECT_EQ(messages.texts[2], "File not found.");
  EXPECT_EQ(board->Figuren(), TFigurenset::WinboardF33);
}

// ---- Pictures to look at

TEST_F(BrettTest, SavesPicturesOfTheInitialPosition) {
  QDir().mkpath(QString::fromLatin1(KORVANE_ARTIFACTS));
  for (TFigurenset set : {TFigurenset::F32, TFigurenset::WinboardF33}) {
    TBrett b(nullptr);
    b.SetFiguren(set);
    b.SetBlackSquareColor(vcl::RGB(181, 136, 99));
    b.SetWhiteSquareColor(vcl::RGB(240, 217, 181));
    b.Redraw();
    const QString path = QStringLiteral(KORVANE_ARTIFACTS "/brett_set%1.png").arg(int(set));
    EXPECT_TRUE(b.Picture()->Bitmap()->Image().save(path));
  }
}

// The main loop draws only changed squares; a new piece strip changes every piece's look, so it
// must bring every square into the next such draw.
TEST_F(BrettTest, ANewPieceStripIsDrawnByTheNextChangedSquaresDraw) {
  board->Redraw();
  vcl::TBitmap strip(240, 20);
  strip.Canvas()->Brush()->SetColor(0xFF0000);  // pure blue: transparent
  strip.Canvas()->FillRect(vcl::Rect(0, 0, 240, 20));
  strip.Canvas()->Brush()->SetColor(vcl::RGB(10, 200, 30));
  for (int n = 1; n <= 12; ++n) strip.Canvas()->FillRect(vcl::Rect((n - 1) * 20 + 5, 5, (n - 1) * 20 + 15, 15));
  board->SetPieceBitmap(&strip, TFigurenset::User);
  board->DrawBoard(false);
  // The white king on e1 and a black pawn on a7 show the new strip's colour.
  EXPECT_EQ(PixelAt(*board, 128 + 16, 224 + 16), vcl::RGB(10, 200, 30));
  EXPECT_EQ(PixelAt(*board, 16, 32 + 16), vcl::RGB(10, 200, 30));
}

}  // namespace
}  // namespace korvane::chess
