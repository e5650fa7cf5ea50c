// The move list on screen: screen lines with their fonts and indents, comments in their own
// font, the marked current move kept in view, picking moves with the mouse and the keys, and
// the variation chooser. Pixels are read back from the panel's picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "platform/vcl/forms.h"
#include "tests/chess/squares.h"

using namespace korvane;
using namespace korvane::chess;
using vcl::TColor;

namespace {

constexpr vcl::WPARAM LeftButton = 0x01;  // MK_LBUTTON

struct Panel {
  std::unique_ptr<TNotation> n;
  int moveEvents = 0;
  std::vector<bool> nextMoves;

  Panel(int width, int height, const std::string& pgn) : n(std::make_unique<TNotation>(nullptr)) {
    n->SetColor(vcl::clWhite);
    n->SetEnglish(true);
    n->SetBounds(0, 0, width, height);
    n->OnMoveChange = [this](vcl::TObject*, const TZug&, const TSchachbrett&, bool next) {
      ++moveEvents;
      nextMoves.push_back(next);
    };
    EXPECT_EQ(n->LoadPGN(pgn), 0);
    moveEvents = 0;
    nextMoves.clear();
  }

  TNotation& operator*() { return *n; }
  TNotation* operator->() { return n.get(); }

  // 1-based position of the n-th occurrence of a token in the game text.
  int32_t Pos(const std::string& token, int occurrence = 1) const {
    size_t p = std::string::npos;
    for (int i = 0; i < occurrence; ++i) p = n->GameText.find(token, p + 1);
    EXPECT_NE(p, std::string::npos) << token;
    return static_cast<int32_t>(p) + 1;
  }

  // The move whose text starts at or covers a position of the game text.
  const TBaum* MoveAt(const std::string& token, int occurrence = 1) {
    const int32_t pos = Pos(token, occurrence);
    const TBaum* found = nullptr;
    Walk(n->Root, pos, found);
    return found;
  }

  static void Walk(const TVariante* line, int32_t pos, const TBaum*& found) {
    for (; line; line = line->Next)
      for (const TBaum* m = line->First; m; m = m->Next) {
        if (pos >= m->TextPos && pos < m->TextPos + m->TextLen) found = m;
        Walk(m->Variations, pos, found);
      }
  }

  TColor Pixel(int x, int y) { return n->PaintBox->Canvas()->Pixels(x, y); }

  static bool Dark(TColor c) {
    return vcl::GetRValue(c) < 96 && vcl::GetGValue(c) < 96 && vcl::GetBValue(c) < 96;
  }

  // Share of dark pixels in a rectangle of the paint box.
  double DarkShare(int x, int y, int w, int h) {
    int dark = 0;
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) dark += Dark(Pixel(xx, yy)) ? 1 : 0;
    return w * h > 0 ? double(dark) / (w * h) : 0;
  }

  int TextWidth(const vcl::TFont& font, const std::string& text) {
    vcl::TBitmap b;
    b.Canvas()->Font()->Assign(font);
    return b.Canvas()->TextWidth(text);
  }

  // The marked move's rectangle: its text in the font it was drawn in.
  double MarkedShare() {
    const TBaum* m = n->CurNode;
    const int w = TextWidth(n->HighlightFont, n->GameText.substr(m->TextPos - 1, m->TextLen));
    return DarkShare(n->HighlightX, n->HighlightY, w, n->LineHeight - n->Zeilenabstand());
  }

  void Click(int x, int y) {
    const int px = n->PaintBox->Left() + x, py = n->PaintBox->Top() + y;
    n->Perform(vcl::WM_LBUTTONDOWN, LeftButton, vcl::MAKELPARAM(px, py));
    n->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(px, py));
  }

  // Clicks a few pixels into the text of a move (found by marking it first).
  void ClickOn(const TBaum* m, int dx = 2) {
    TBaum* keep = n->CurNode;
    ASSERT_TRUE(n->SelectAtTextPos(m->TextPos + m->TextLen - 1));
    const int x = n->HighlightX + dx, y = n->HighlightY + 3;
    // Back to where we were, by position, so that the click is what selects.
    if (keep) ASSERT_TRUE(n->SelectAtTextPos(keep->TextPos + keep->TextLen - 1));
    else n->GoToStart();
    moveEvents = 0;
    nextMoves.clear();
    Click(x, y);
  }

  void Key(vcl::Word key) { n->Perform(vcl::WM_KEYDOWN, key, 0); }

  int32_t LineOf(const TBaum* m) {
    int32_t start = 0;
    return n->LineOfNode(m, start);
  }
};

const char* const Spanish =
    "[Event \"x\"]\n\n{A short game} 1. e4 e5 2. Nf3 Nc6 3. Bb5 {The Spanish game, one of the "
    "oldest openings of all} a6 (3... Nf6 4. O-O Nxe4 (4... Bc5) 5. d4) 4. Ba4 Nf6 5. O-O Be7 "
    "6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 *";

// ---- Lines, fonts and indents -------------------------------------------------------------

TEST(NotationView, LinesFitTheBoxAndBreakAtBlanks) {
  Panel p(230, 400, Spanish);
  TNotation& n = *p;
  const int width = n.PaintBox->Width();
  ASSERT_EQ(width, 230 - n.ScrollBar->Width() - 2);  // inside the bevel of 1
  EXPECT_EQ(n.PaintBox->Left(), 1);
  // The text needs several screen lines, each starting after a blank.
  ASSERT_GT(n.Lines.size(), 8u);
  for (size_t i = 1; i < n.Lines.size(); ++i)
    EXPECT_EQ(n.GameText[n.Lines[i].Start - 2], ' ') << i;
  // Nothing is drawn into the last columns: every line fits.
  for (int y = 0; y < n.PaintBox->Height(); ++y) EXPECT_FALSE(Panel::Dark(p.Pixel(width - 1, y))) << y;

  // The variation lines start in their fonts, at their indents; the main line continues
  // in its own font after the variation.
  auto lineOf = [&](const std::string& token) { return p.LineOf(p.MoveAt(token)); };
  EXPECT_EQ(n.Lines[lineOf("3...Nf6")].Font, &n.Font1Var);
  EXPECT_EQ(n.Lines[lineOf("4...Bc5")].Font, &n.Font2Var);
  EXPECT_EQ(n.Lines[lineOf("5.d4")].Font, &n.Font1Var);
  EXPECT_EQ(n.Lines[lineOf("4.Ba4")].Font, &n.BoldFont);
  auto leftmostInk = [&](int32_t line) {
    const int top = (line - n.FirstLine + 1) * n.LineHeight;
    for (int x = 0; x < width; ++x)
      for (int y = top; y < top + n.LineHeight; ++y)
        if (Panel::Dark(p.Pixel(x, y))) return x;
    return -1;
  };
  const int main = leftmostInk(lineOf("4.Ba4")), level1 = leftmostInk(lineOf("3...Nf6")),
            level2 = leftmostInk(lineOf("4...Bc5"));
  EXPECT_GE(main, 2);
  EXPECT_LT(main, 10);
  EXPECT_GE(level1, 10);
  EXPECT_LT(level1, 18);
  EXPECT_GE(level2, 18);
  EXPECT_LT(level2, 26);
}

TEST(NotationView, CommentsWithoutBracesInTheirFontAndLowered) {
  Panel p(400, 200, "[Event \"x\"]\n\n{Hello} 1. e4 *");
  TNotation& n = *p;
  vcl::TFont big, small;
  big.SetSize(14);
  small.SetSize(8);
  small.SetStyle({vcl::fsItalic});
  n.SetFont0Var(big);
  n.SetFontComment(small);
  n.GoToEnd();
  ASSERT_NE(n.CurNode, nullptr);
  // The game comment "{Hello} " and a blank stand before the move: the comment without braces
  // in the comment font, then the blank in the line's font.
  EXPECT_EQ(n.HighlightX, n.Indent0Var() + p.TextWidth(small, "Hello ") + p.TextWidth(big, " "));
  // The comment is lowered by half the difference of the text heights: its ink starts that
  // much lower than the same text drawn at the top of a bitmap.
  auto topInk = [&](vcl::TCanvas* c, int x0, int x1) {
    for (int y = 0; y < n.LineHeight; ++y)
      for (int x = x0; x < x1; ++x)
        if (Panel::Dark(c->Pixels(x, y))) return y;
    return -1;
  };
  vcl::TBitmap plain(100, 40);
  plain.Canvas()->Brush()->SetColor(vcl::clWhite);
  plain.Canvas()->FillRect(vcl::Rect(0, 0, 100, 40));
  plain.Canvas()->Font()->Assign(small);
  plain.Canvas()->TextOut(0, 0, "Hello");
  vcl::TBitmap measure;
  measure.Canvas()->Font()->Assign(big);
  const int bigHeight = measure.Canvas()->TextHeight("Wg");
  measure.Canvas()->Font()->Assign(small);
  const int lowered = (bigHeight - measure.Canvas()->TextHeight("Wg")) / 2;
  ASSERT_GT(lowered, 2);
  n.GoToStart();
  EXPECT_EQ(topInk(n.PaintBox->Canvas(), 2, 2 + p.TextWidth(small, "Hello")),
            topInk(plain.Canvas(), 0, p.TextWidth(small, "Hello")) + lowered);
}

TEST(NotationView, LongWordIsCutBeforeTheEdge) {
  // Umlauts are two bytes each: a cut never splits one.
  Panel p(150, 300,
          "[Event \"x\"]\n\n1. e4 {Kapit\xC3\xA4nsm\xC3\xBCtzenabzeichenhalter\xC3\xBC"
          "berpr\xC3\xBC" "fungsverordnung is long} e5 *");
  TNotation& n = *p;
  const int32_t word = p.Pos("Kapit");
  int cuts = 0;
  for (const TTextLine& l : n.Lines) {
    if (l.Start > word && l.Start < word + 50) ++cuts;
    EXPECT_NE(static_cast<unsigned char>(n.GameText[l.Start - 1]) & 0xC0, 0x80) << l.Start;
  }
  EXPECT_GE(cuts, 1);
  for (int y = 0; y < n.PaintBox->Height(); ++y)
    EXPECT_FALSE(Panel::Dark(p.Pixel(n.PaintBox->Width() - 1, y))) << y;
}

TEST(NotationView, WordManyLinesLongIsCutOnEveryLine) {
  Panel p(150, 300, "[Event \"x\"]\n\n1. e4 {" + std::string(3000, 'w') + "} e5 *");
  TNotation& n = *p;
  const int32_t word = p.Pos("www");
  const int available = n.PaintBox->Width() - n.IndentFor(&n.Font0Var);
  int full = 0;
  for (size_t i = 0; i + 1 < n.Lines.size(); ++i) {
    const int32_t start = n.Lines[i].Start, end = n.Lines[i + 1].Start;
    if (start <= word || end > word + 3000) continue;  // lines wholly inside the word
    const int width = p.TextWidth(n.FontComment, n.GameText.substr(start - 1, end - start));
    EXPECT_LE(width, available) << start;
    EXPECT_GT(width, available / 2) << start;
    ++full;
  }
  EXPECT_GT(full, 3000 * p.TextWidth(n.FontComment, "w") / available - 3);
}

TEST(NotationView, FontPropertiesAndScrollStep) {
  Panel p(200, 30, "[Event \"x\"]\n\n1. e4 *");
  TNotation& n = *p;
  EXPECT_EQ(n.ScrollBar->LargeChange(), 1);  // shorter than two lines
  vcl::TFont f;
  f.SetName("Courier New");
  f.SetSize(16);
  f.SetColor(vcl::clRed);
  const int before = n.LineHeight;
  n.SetFont0Var(f);
  EXPECT_GT(n.LineHeight, before);
  for (const vcl::TFont* v : {&n.Font1Var, &n.Font2Var}) {
    EXPECT_EQ(v->Name(), "Courier New");
    EXPECT_EQ(v->Size(), 16);
    EXPECT_NE(v->Color(), vcl::clRed);  // only name and size follow the main-line font
  }
  vcl::TFont huge;
  huge.SetSize(30);
  n.SetFontComment(huge);
  EXPECT_EQ(n.FontComment.Size(), 16);
  vcl::TFont green;
  green.SetColor(vcl::clGreen);
  green.SetStyle({vcl::fsItalic});
  green.SetSize(40);
  n.SetFont1Var(green);
  EXPECT_EQ(n.Font1Var.Color(), vcl::clGreen);
  EXPECT_TRUE(n.Font1Var.Style().Contains(vcl::fsItalic));
  EXPECT_EQ(n.Font1Var.Size(), 16);
  const int tall = n.LineHeight;
  n.SetZeilenabstand(10);
  EXPECT_EQ(n.LineHeight, tall + 7);
  n.SetBevelWidthNotat(0);  // ignored
  EXPECT_EQ(n.BevelWidthNotat(), 1);
  n.SetBorderWidthNotat(3);
  EXPECT_EQ(n.PaintBox->Left(), 4);
}

// ---- The marked move ---------------------------------------------------------------------

TEST(NotationView, MarkingFollowsTheCurrentMove) {
  Panel p(400, 300, Spanish);
  TNotation& n = *p;
  p.Key(vcl::VK_RIGHT);
  p.Key(vcl::VK_RIGHT);
  ASSERT_EQ(n.CurNode, p.MoveAt("e5"));
  EXPECT_GT(p.MarkedShare(), 0.6);
  const int oldX = n.HighlightX, oldY = n.HighlightY;
  const int oldW = p.TextWidth(n.HighlightFont, "e5");
  p.Key(vcl::VK_RIGHT);
  ASSERT_EQ(n.CurNode, p.MoveAt("2.Nf3"));
  EXPECT_GT(p.MarkedShare(), 0.6);
  // The previous move is drawn again in its normal colours.
  EXPECT_LT(p.DarkShare(oldX, oldY, oldW, n.LineHeight - 3), 0.3);
  EXPECT_EQ(p.nextMoves, (std::vector<bool>{true, true, true}));
}

TEST(NotationView, CurrentMoveIsKeptInView) {
  Panel p(220, 70, Spanish);  // a few lines only
  TNotation& n = *p;
  const int32_t visible = n.PaintBox->Height() / n.LineHeight;
  ASSERT_GT(static_cast<int32_t>(n.Lines.size()), visible + 3);
  EXPECT_EQ(n.ScrollBar->Max(), static_cast<int32_t>(n.Lines.size()) - visible);

  p.Key(vcl::VK_END);
  const int32_t line = p.LineOf(n.CurNode) + 1;
  EXPECT_GT(n.ScrollBar->Position(), 0);
  EXPECT_GE(line, n.FirstLine);
  EXPECT_LE(line, n.LastLine);
  EXPECT_GT(p.MarkedShare(), 0.6);

  // Inside the window only the marking moves.
  const int32_t pos = n.ScrollBar->Position();
  p.Key(vcl::VK_LEFT);
  EXPECT_EQ(n.ScrollBar->Position(), pos);
  EXPECT_GT(p.MarkedShare(), 0.6);

  // Outside the window, the current move's line is centred.
  n.ScrollBar->SetPosition(0);
  p.Key(vcl::VK_LEFT);
  const int32_t a = p.LineOf(n.CurNode);
  EXPECT_EQ(n.ScrollBar->Position(), std::max(0, a - (n.LastLine - n.FirstLine) / 2));
  EXPECT_GT(p.MarkedShare(), 0.6);

  p.Key(vcl::VK_HOME);
  EXPECT_EQ(n.ScrollBar->Position(), 0);
  EXPECT_EQ(n.CurNode, nullptr);
}

// ---- Mouse --------------------------------------------------------------------------------

TEST(NotationView, ClicksSelectMovesAlongTheirPath) {
  Panel p(400, 300,
          "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3) (2. Nc3 Nc6) 2... d6) 2. Nf3 {good} "
          "Nc6 *");
  TNotation& n = *p;
  ASSERT_EQ(n.GameText.substr(0, 48), "1.e4 e5 [1...c5 2.Nf3 (2.c3) (2.Nc3 Nc6) 2...d6]");

  // A move in the second level-2 variation: path 1, 0, 1.
  const TBaum* nc6 = p.MoveAt("Nc6");
  p.ClickOn(nc6);
  EXPECT_EQ(n.CurNode, nc6);
  EXPECT_EQ(n.CurPos[SquareNamed("c6")], -Knight);
  EXPECT_EQ(n.CurPos[SquareNamed("c3")], Knight);
  EXPECT_EQ(n.CurPos[SquareNamed("c5")], -Pawn);
  EXPECT_EQ(n.CurPos[SquareNamed("e5")], 0);
  EXPECT_EQ(p.nextMoves, std::vector<bool>{false});

  struct Case {
    const char* token;
    int occurrence;
    int dx;
    const char* expected;  // the move whose text holds this token
  };
  const Case cases[] = {
      {"e5", 1, 2, "e5"},          // the Black move of a pair, no number before it
      {"1...c5", 1, 12, "1...c5"}, // a Black move written with its number and dots
      {"2.Nf3", 2, 1, "2.Nf3"},    // the number of a White move
      {"2...d6", 1, 2, "2...d6"},
  };
  for (const Case& c : cases) {
    const TBaum* m = p.MoveAt(c.token, c.occurrence);
    p.ClickOn(m, c.dx);
    EXPECT_EQ(n.CurNode, p.MoveAt(c.expected, c.occurrence)) << c.token;
    EXPECT_EQ(p.moveEvents, 1) << c.token;
  }
}

TEST(NotationView, ClicksOutsideMovesDoNothing) {
  Panel p(400, 300, "[Event \"Open\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 {good move} e5 *");
  TNotation& n = *p;
  n.SetUeberschrift(true);
  const TBaum* e4 = p.MoveAt("1.e4");
  p.ClickOn(e4);
  ASSERT_EQ(n.CurNode, e4);
  const int x4 = n.HighlightX, y4 = n.HighlightY;
  const int afterE4 = x4 + p.TextWidth(n.HighlightFont, "1.e4 ");
  p.moveEvents = 0;
  p.Click(afterE4 + 15, y4 + 3);  // the comment
  p.Click(5, 3);                  // the heading
  p.Click(n.PaintBox->Width() - 5, y4 + 3);  // blank space right of the text
  const int32_t resultLine = static_cast<int32_t>(n.Lines.size());
  p.Click(n.Indent0Var() + 2, (resultLine - n.FirstLine) * n.LineHeight + 3);  // the result
  p.Click(20, n.PaintBox->Height() - 2);  // below the text
  EXPECT_EQ(n.CurNode, e4);
  EXPECT_EQ(p.moveEvents, 0);
}

// ---- Keys ---------------------------------------------------------------------------------

TEST(NotationView, KeysNavigate) {
  Panel p(400, 300, "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 3. Bb5 *");
  TNotation& n = *p;
  ChooserHook = [](TNotation*, vcl::TForm* chooser) {
    vcl::PostMessage(chooser->Handle(), vcl::WM_KEYDOWN, vcl::VK_RETURN, 0);
  };
  p.Key(vcl::VK_END);
  EXPECT_EQ(n.CurNode, p.MoveAt("3.Bb5"));
  p.Key(vcl::VK_PRIOR);
  EXPECT_EQ(n.CurNode, p.MoveAt("1.e4"));
  p.Key(vcl::VK_RIGHT);  // the chooser takes the first item, e5
  EXPECT_EQ(n.CurNode, p.MoveAt("e5"));
  p.Key(vcl::VK_HOME);
  EXPECT_EQ(n.CurNode, nullptr);
  p.Key(vcl::VK_NEXT);
  EXPECT_EQ(n.CurNode, p.MoveAt("1.e4"));
  p.Key(vcl::VK_NEXT);
  EXPECT_EQ(n.CurNode, p.MoveAt("3.Bb5"));
  p.Key(vcl::VK_LEFT);
  EXPECT_EQ(n.CurNode, p.MoveAt("Nc6"));
  EXPECT_EQ(n.CurPos[SquareNamed("b5")], 0);
  ChooserHook = nullptr;
}

TEST(NotationView, UpAndDownMoveBetweenScreenLines) {
  Panel p(170, 400, "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 "
                    "b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 *");
  TNotation& n = *p;
  ASSERT_GE(n.Lines.size(), 5u);
  // A move on the second line.
  const TBaum* start = nullptr;
  for (const TBaum* m = n.Root->First; m; m = m->Next)
    if (p.LineOf(m) == 1 && !start) start = m->Next;
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(p.LineOf(start), 1);
  ASSERT_TRUE(n.SelectAtTextPos(start->TextPos));
  p.moveEvents = 0;

  p.Key(vcl::VK_UP);
  ASSERT_NE(n.CurNode, start);
  EXPECT_EQ(p.LineOf(n.CurNode), 0);
  EXPECT_EQ(p.moveEvents, 1);
  // Up on the first line does nothing.
  const TBaum* first = n.CurNode;
  p.Key(vcl::VK_UP);
  EXPECT_EQ(n.CurNode, first);
  EXPECT_EQ(p.moveEvents, 1);

  p.Key(vcl::VK_DOWN);
  EXPECT_EQ(p.LineOf(n.CurNode), 1);
  p.Key(vcl::VK_DOWN);
  EXPECT_EQ(p.LineOf(n.CurNode), 2);

  // Down from the last line of moves selects nothing (the empty line and the result follow).
  n.GoToEnd();
  const TBaum* last = n.CurNode;
  p.moveEvents = 0;
  p.Key(vcl::VK_DOWN);
  EXPECT_EQ(n.CurNode, last);
  EXPECT_EQ(p.moveEvents, 0);
}

// ---- The variation chooser ------------------------------------------------------------------

struct ChooserCase {
  vcl::Word key;
  int32_t expected;  // ChooserResult
};

class Chooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(Chooser, KeysTakeOrCancel) {
  Panel p(300, 200, "[Event \"x\"]\n\n1. e4 (1. d4 d5) (1. c4) e5 *");
  TNotation& n = *p;
  n.SetEnglish(false);
  std::string caption;
  std::vector<std::string> items;
  ChooserHook = [&](TNotation* sender, vcl::TForm* form) {
    caption = form->Caption();
    for (int i = 0; i < sender->ChooserList->Count(); ++i)
      items.push_back(sender->ChooserList->Items()->Get(i));
    EXPECT_EQ(sender->ChooserList->ItemIndex(), 0);
    sender->ChooserList->SetItemIndex(2);
    vcl::PostMessage(form->Handle(), vcl::WM_KEYDOWN, GetParam().key, 0);
  };
  n.MoveForward();
  ChooserHook = nullptr;
  EXPECT_EQ(caption, "Variante w\xC3\xA4hlen");
  EXPECT_EQ(items, (std::vector<std::string>{"A) 1.e4", "B) 1.d4", "C) 1.c4"}));
  EXPECT_EQ(n.ChooserResult, GetParam().expected);
  EXPECT_EQ(n.Chooser, nullptr);
  if (GetParam().expected < 0) {
    EXPECT_EQ(n.CurNode, nullptr);  // the start position stays
    EXPECT_EQ(p.moveEvents, 0);
  } else {
    EXPECT_EQ(n.CurNode, p.MoveAt("1.c4"));
    EXPECT_EQ(n.CurPos[SquareNamed("c4")], Pawn);
    EXPECT_EQ(p.nextMoves, std::vector<bool>{true});
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Chooser,
                         ::testing::Values(ChooserCase{vcl::VK_RETURN, 2},
                                           ChooserCase{vcl::VK_SPACE, 2},
                                           ChooserCase{vcl::VK_RIGHT, 2},
                                           ChooserCase{vcl::VK_ESCAPE, -1},
                                           ChooserCase{vcl::VK_LEFT, -1}));

TEST(ChooserWindow, ClickTakesTheItemUnderTheMouse) {
  Panel p(300, 200, "[Event \"x\"]\n\n1. e4 (1. d4 d5) (1. c4) e5 *");
  TNotation& n = *p;
  std::string caption;
  ChooserHook = [&](TNotation* sender, vcl::TForm* form) {
    caption = form->Caption();
    const vcl::TRect r = sender->ChooserList->ItemRect(1);
    vcl::PostMessage(sender->ChooserList->Handle(), vcl::WM_LBUTTONDOWN, LeftButton,
                     vcl::MAKELPARAM(r.Left + 5, (r.Top + r.Bottom) / 2));
  };
  n.MoveForward();
  ChooserHook = nullptr;
  EXPECT_EQ(caption, "Select move");
  EXPECT_EQ(n.ChooserResult, 1);
  EXPECT_EQ(n.CurNode, p.MoveAt("1.d4"));
}

TEST(ChooserWindow, EmptyLineKeepsItsLetterAndIsNeverChosen) {
  Panel p(300, 200, "[Event \"x\"]\n\n1. e4 (1. d4) (1. c4) e5 *");
  TNotation& n = *p;
  // The first alternative line has lost its moves.
  TVariante* d4 = n.Root->First->Variations;
  delete d4->First;
  d4->First = nullptr;
  n.RebuildText();
  std::vector<std::string> items;
  ChooserHook = [&](TNotation* sender, vcl::TForm* form) {
    for (int i = 0; i < sender->ChooserList->Count(); ++i)
      items.push_back(sender->ChooserList->Items()->Get(i));
    sender->ChooserList->SetItemIndex(1);
    vcl::PostMessage(form->Handle(), vcl::WM_KEYDOWN, vcl::VK_RETURN, 0);
  };
  n.MoveForward();
  ChooserHook = nullptr;
  EXPECT_EQ(items, (std::vector<std::string>{"A) 1.e4", "C) 1.c4"}));
  EXPECT_EQ(n.ChooserResult, 2);  // the line's number, not the item's
  EXPECT_EQ(n.CurPos[SquareNamed("c4")], Pawn);
}

TEST(ChooserWindow, OffscreenWithoutHookTakesTheNextMove) {
  if (QGuiApplication::platformName() != "offscreen")
    GTEST_SKIP() << "a chooser on a real screen would wait for a user";
  Panel p(300, 200, "[Event \"x\"]\n\n1. e4 (1. d4 d5) (1. c4) e5 *");
  TNotation& n = *p;
  ASSERT_EQ(ChooserHook, nullptr);
  n.MoveForward();  // would wait for an answer nobody can give
  EXPECT_EQ(n.ChooserResult, 0);
  EXPECT_EQ(n.Chooser, nullptr);
  EXPECT_EQ(n.CurNode, p.MoveAt("1.e4"));
  EXPECT_EQ(n.CurPos[SquareNamed("e4")], Pawn);
  EXPECT_EQ(p.nextMoves, std::vector<bool>{true});
}

// ---- A picture to look at --------------------------------------------------------------------

TEST(NotationView, SavesAPictureOfThePanel) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 330, 360);
  form.SetCaption("Notation");
  auto* n = new TNotation(&form);
  n->SetParent(&form);
  n->SetColor(vcl::clWhite);
  n->SetAlign(vcl::alClient);
  n->SetEnglish(true);
  n->SetUeberschrift(true);
  vcl::TFont head;
  head.SetStyle({vcl::fsBold});
  head.SetColor(vcl::clNavy);
  n->SetFontHeadLine(head);
  vcl::TFont comment;
  comment.SetStyle({vcl::fsItalic});
  comment.SetColor(vcl::clGreen);
  n->SetFontComment(comment);
  vcl::TFont level1;
  level1.SetColor(vcl::clMaroon);
  n->SetFont1Var(level1);
  vcl::TFont level2;
  level2.SetColor(vcl::clPurple);
  n->SetFont2Var(level2);
  ASSERT_EQ(n->LoadPGN("[Event \"Club championship\"]\n[Site \"Berlin\"]\n[Date \"2009.02.05\"]\n"
                       "[White \"Lasker\"]\n[Black \"Tarrasch\"]\n[Result \"1-0\"]\n\n" +
                       std::string(Spanish).substr(std::string(Spanish).find("{A short"))),
            0);
  form.Show();
  vcl::Application->ProcessMessages();
  ASSERT_TRUE(n->SelectAtTextPos(static_cast<int32_t>(n->GameText.find("4.Ba4")) + 2));
  vcl::Application->ProcessMessages();
  ASSERT_NE(n->CurNode, nullptr);
  QImage shot = form.Widget()->grab().toImage();
  QDir().mkpath(KORVANE_ARTIFACTS);
  ASSERT_TRUE(shot.save(QString(KORVANE_ARTIFACTS) + "/notation_panel.png"));
}

}  // namespace
