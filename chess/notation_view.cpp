// TNotation's display: the paint box and scroll bar, the screen-line layout of the game text
// with per-line fonts and indents, comments in their own font, the current move marked in
// inverse colours and kept in view, move selection by mouse and keys, and the modal variation
// chooser.
#include <algorithm>

#include "chess/notation.h"
#include "platform/vcl/dialogs.h"

namespace korvane::chess {

TChooserHook ChooserHook;

namespace {

// Length of the UTF-8 sequence that starts with byte c (1 for anything unexpected).
int32_t SequenceLength(unsigned char c) {
  // Tested from the highest lead byte down, because each lower limit also admits the longer
  // sequences: 0xE2 gives 3, 0xC3 gives 2, and a stray continuation byte such as 0xA4 falls
  // through to 1.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// ---- The paint box and the scroll bar -----------------------------------------------------

TNotatPaintbox::TNotatPaintbox(TNotation* AOwner) : vcl::TPaintBox(AOwner), notation_(AOwner) {}

void TNotatPaintbox::Paint() { notation_->PaintText(); }

void TNotatPaintbox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  vcl::TPaintBox::MouseDown(Button, Shift, X, Y);
  if (Button != vcl::mbLeft) return;
  // The keys of the panel work once it was clicked.
  if (notation_->CanFocus()) notation_->SetFocus();
  notation_->ClickAt(X, Y);
}

TNotatScrollbar::TNotatScrollbar(TNotation* AOwner)
    : vcl::TScrollBar(AOwner), notation_(AOwner) {}

void TNotatScrollbar::Change() {
  vcl::TScrollBar::Change();
  // PaintText reads the new scroll position itself. While painting_ is set it returns at once, so
  // a position changed in the middle of a repaint does not paint a second time.
  notation_->PaintText();
}

// ---- Creation and layout ------------------------------------------------------------------

void TNotation::CreateDisplay() {
  SetTabStop(true);
  ScrollBar = new TNotatScrollbar(this);
  ScrollBar->SetKind(vcl::sbVertical);
  ScrollBar->SetParams(0, 0, 0);
  ScrollBar->SetParent(this);
  PaintBox = new TNotatPaintbox(this);
  PaintBox->SetParent(this);
  PaintBox->Canvas()->Pen()->SetColor(Color());
  PaintBox->Canvas()->Brush()->SetStyle(vcl::bsSolid);
  PaintBox->Canvas()->Brush()->SetColor(Color());
  PaintBox->SetBounds(0, 0, std::max(0, Width() - ScrollBar->Width()), Height());
  ScrollBar->SetBounds(PaintBox->Width(), 0, ScrollBar->Width(), Height());
  MeasureBitmap = std::make_unique<vcl::TBitmap>();
  // Comes last because it measures on MeasureBitmap and sets the page step of ScrollBar; both must
  // exist by then.
  UpdateLineHeight();
}

void TNotation::UpdateLineHeight() {
  vcl::TCanvas* c = MeasureBitmap->Canvas();
  c->Font()->Assign(Font0Var);
  // At least 1, since the scroll and click code divides by LineHeight.
  LineHeight = std::max(1, c->TextHeight("Mg") + zeilenabstand_);
  // A page step is one line less than fits, so one line of the old page stays visible: height 300
  // with LineHeight 15 gives 19.
  if (ScrollBar) ScrollBar->SetLargeChange(std::max(1, ScrollBar->Height() / LineHeight - 1));
}

void TNotation::Relayout() { Perform(vcl::WM_SIZE, 0, vcl::MAKELPARAM(ClientWidth(), ClientHeight())); }

void TNotation::WMSize(vcl::TMessage& Message) {
  vcl::TCustomPanel::WMSize(Message);
  // A size message may arrive while the child controls do not exist or the panel is being
  // destroyed.
  if (!PaintBox || !ScrollBar || destroying_) return;
  // The margin v is kept on all four sides. With a width of 400, a bar of 16 and v = 3, the paint
  // box is 378 wide and the bar starts at 381, which leaves 3 on the right.
  const int v = BorderWidth() + BevelWidth();
  const int barWidth = ScrollBar->Width();
  const int w = std::max(0, Width() - barWidth - 2 * v);
  const int h = std::max(0, Height() - 2 * v);
  PaintBox->SetBounds(v, v, w, h);
  ScrollBar->SetBounds(v + w, v, barWidth, h);
  ScrollBar->SetLargeChange(std::max(1, h / LineHeight - 1));
  // The width decides where lines break, so a new size needs a new layout and not just a repaint.
  RebuildText();
}

void TNotation::Loaded() {
  vcl::TCustomPanel::Loaded();
  PaintBox->Canvas()->Font()->Assign(Font0Var);
  // Fonts read from the form's stream are in place only now, so the height measured at creation
  // may be out of date.
  UpdateLineHeight();
}

// ---- Properties -----------------------------------------------------------------------------

void TNotation::SetIndent0Var(uint16_t Value) {
  if (indent0_ == Value) return;
  indent0_ = Value;
  RebuildText();
}

void TNotation::SetIndent1Var(uint16_t Value) {
  if (indent1_ == Value) return;
  indent1_ = Value;
  RebuildText();
}

void TNotation::SetIndent2Var(uint16_t Value) {
  if (indent2_ == Value) return;
  indent2_ = Value;
  RebuildText();
}

void TNotation::SetZeilenabstand(uint16_t Value) {
  if (zeilenabstand_ == Value) return;
  zeilenabstand_ = Value;
  // LineHeight includes the spacing and must be current before the rebuilt text is shown, because
  // rows and scroll range are computed from it.
  UpdateLineHeight();
  RebuildText();
}

void TNotation::SetBevelWidthNotat(uint16_t Value) {
  // A width of 0 is ignored and the old bevel stays; the border setter below does accept 0.
  if (Value == 0) return;
  SetBevelWidth(Value);
  Relayout();
}

void TNotation::SetBorderWidthNotat(uint16_t Value) {
  SetBorderWidth(Value);
  Relayout();
}

void TNotation::SetFontHeadLine(const vcl::TFont& Value) {
  FontHeadLine.Assign(Value);
  RebuildText();
}

void TNotation::SetFontComment(const vcl::TFont& Value) {
  FontComment.Assign(Value);
  // Rows are spaced by the height of Font0Var, so the comment font is held to the largest move
  // font: 14 points become 10 when all three move fonts have 10.
  const int largest = std::max({Font0Var.Size(), Font1Var.Size(), Font2Var.Size()});
  if (FontComment.Size() > largest) FontComment.SetSize(largest);
  RebuildText();
}

void TNotation::SetFont0Var(const vcl::TFont& Value) {
  Font0Var.Assign(Value);
  // Only name and height are handed on; the variation fonts keep their own colour and style, which
  // their setters control.
  for (vcl::TFont* f : {&Font1Var, &Font2Var}) {
    f->SetName(Value.Name());
    f->SetHeight(Value.Height());
  }
  // The comment font is only ever reduced here. A larger main font leaves it at its size.
  if (FontComment.Size() > Font0Var.Size()) FontComment.SetHeight(Font0Var.Height());
  UpdateLineHeight();
  RebuildText();
}

void TNotation::SetFont1Var(const vcl::TFont& Value) {
  Font1Var.SetColor(Value.Color());
  Font1Var.SetStyle(Value.Style());
  RebuildText();
}

void TNotation::SetFont2Var(const vcl::TFont& Value) {
  Font2Var.SetColor(Value.Color());
  Font2Var.SetStyle(Value.Style());
  RebuildText();
}

// ---- Measuring ------------------------------------------------------------------------------

int32_t TNotation::IndentFor(const vcl::TFont* Font) const {
  // Fonts are told apart by address, not by content: a copy of Font1Var would get the main line's
  // indent, as do the heading font, BoldFont and null.
  if (Font == &Font1Var) return indent1_;
  if (Font == &Font2Var) return indent2_;
  return indent0_;
}

int32_t TNotation::MeasureText(const vcl::TFont* Font, const std::string& Text) {
  if (Text.empty()) return 0;
  vcl::TCanvas* c = MeasureBitmap->Canvas();
  auto measure = [&] {
    c->Font()->Assign(*Font);
    return static_cast<int32_t>(c->TextWidth(Text));
  };
  // A UTF-8 character has at most 4 bytes, so anything longer is whole text and is measured
  // afresh, which keeps the cache small.
  if (Text.size() > 4) return measure();
  // Single characters are measured over and over by the layout: they are remembered.
  TFontWidths* widths = nullptr;
  for (TFontWidths& w : widthCache_)
    if (w.Font == Font) widths = &w;
  if (!widths) {
    // The pointer into widthCache_ holds only until the vector grows again, which does not happen
    // before this method returns.
    widthCache_.emplace_back();
    widths = &widthCache_.back();
    widths->Font = Font;
  }
  // The fonts are public and may be changed in place under the same address, so the entry is
  // checked against name, height and style; colour does not affect widths. A new entry for a named
  // font differs here too and gets its Ascii set to -1, where the initial 0 would pass for a
  // measured width.
  if (widths->Name != Font->Name() || widths->Height != Font->Height() ||
      widths->Style != Font->Style().Bits()) {
    widths->Name = Font->Name();
    widths->Height = Font->Height();
    widths->Style = Font->Style().Bits();
    widths->Ascii.fill(-1);
    widths->Other.clear();
  }
  const unsigned char first = static_cast<unsigned char>(Text[0]);
  if (Text.size() == 1 && first < 128) {
    int32_t& w = widths->Ascii[first];
    if (w < 0) w = measure();
    return w;
  }
  auto it = widths->Other.find(Text);
  if (it != widths->Other.end()) return it->second;
  const int32_t w = measure();
  widths->Other.emplace(Text, w);
  return w;
}

int32_t TNotation::CharWidth(int32_t Position, const vcl::TFont* Font) {
  const char c = GameText[Position - 1];
  // The lead byte carries the width of the whole character, so adding up every byte gives the
  // right sum: in a two-byte "ä" the first byte counts fully and the second 0.
  if (IsContinuation(c)) return 0;
  // The length is cut at the end of the text: a two-byte lead at position 10 of a 10-byte text is
  // measured as one byte.
  const int32_t n = std::min<int32_t>(SequenceLength(static_cast<unsigned char>(c)),
                                      static_cast<int32_t>(GameText.size()) - Position + 1);
  return MeasureText(Font, GameText.substr(Position - 1, n));
}

bool TNotation::IsCommentBrace(int32_t Position) const {
  const char c = GameText[Position - 1];
  // With null as line font, FontAt returns FontComment only inside a comment mark, so braces
  // elsewhere in the text keep their width.
  return (c == '{' || c == '}') && FontAt(Position, nullptr) == &FontComment;
}

const vcl::TFont* TNotation::FontAt(int32_t Position, const vcl::TFont* LineFont) const {
  // Finds the last mark that starts at or before Position, which requires CommentMarks sorted by
  // start. A mark with Start 10 and Length 5 covers 10 to 14; position 15 gets LineFont again.
  auto it = std::upper_bound(CommentMarks.begin(), CommentMarks.end(), Position,
                             [](int32_t p, const TCommentMark& m) { return p < m.Start; });
  if (it != CommentMarks.begin() && Position < std::prev(it)->Start + std::prev(it)->Length)
    return &FontComment;
  return LineFont;
}

int32_t TNotation::LineEnd(int32_t Index) const {
  if (Index + 1 < static_cast<int32_t>(Lines.size())) return Lines[Index + 1].Start;
  // Positions are 1-based and the end is exclusive, so the last line ends one past the text's
  // length.
  return static_cast<int32_t>(GameText.size()) + 1;
}

std::vector<TNotation::TSegment> TNotation::Segments(int32_t Index) const {
  std::vector<TSegment> out;
  const vcl::TFont* lineFont = Lines[Index].Font;
  const int32_t end = std::min<int32_t>(LineEnd(Index), static_cast<int32_t>(GameText.size()) + 1);
  int32_t p = Lines[Index].Start;
  auto mark = std::upper_bound(CommentMarks.begin(), CommentMarks.end(), p,
                               [](int32_t q, const TCommentMark& m) { return q < m.Start; });
  // One mark back, because a comment that began on an earlier line may reach into this one.
  if (mark != CommentMarks.begin()) --mark;
  while (p < end) {
    while (mark != CommentMarks.end() && mark->Start + mark->Length <= p) ++mark;
    if (mark != CommentMarks.end() && mark->Start <= p) {
      const int32_t e = std::min(end, mark->Start + mark->Length);
      out.push_back({p, e, &FontComment});
      p = e;
    } else {
      // Runs to the next comment or the line's end. For a line from 20 to 50 (exclusive) with a
      // comment at 30 of length 8, the segments are 20-30 in the line font, 30-38 in FontComment
      // and 38-50 in the line font.
      const int32_t e = mark != CommentMarks.end() ? std::min(end, mark->Start) : end;
      out.push_back({p, e, lineFont});
      p = e;
    }
  }
  return out;
}

std::string TNotation::SegmentText(const TSegment& Segment) const {
  std::string s = GameText.substr(Segment.Start - 1, Segment.End - Segment.Start);
  if (Segment.Font == &FontComment) {
    // Comments are shown without their braces.
    if (const size_t open = s.find('{'); open != std::string::npos) s.erase(open, 1);
    // Searched separately from the opening brace: a comment broken over several lines has "{" in
    // its first segment and "}" in its last.
    if (const size_t close = s.find('}'); close != std::string::npos) s.erase(close, 1);
  }
  return s;
}

int32_t TNotation::SegmentWidth(const TSegment& Segment) {
  return MeasureText(Segment.Font, SegmentText(Segment));
}

// ---- Screen lines ---------------------------------------------------------------------------

void TNotation::BreakLines() {
  // Without a paint box to fill there is nothing to lay out (a panel used for its record only).
  if (!PaintBox || destroying_ || PaintBox->Width() <= 0) return;
  const int32_t len = static_cast<int32_t>(GameText.size());
  const int32_t boxWidth = PaintBox->Width();
  vcl::TFont* lineFont = Lines.empty() ? &Font0Var : Lines.front().Font;
  int32_t available = boxWidth - IndentFor(lineFont);
  int32_t measured = 0;
  // Last position of the line before the current one. A break must lie beyond it, or the new line
  // would be empty or start inside an earlier one.
  int32_t previousBreak = 0;
  // An index and not an iterator, because AddTextLine changes Lines while the loop runs.
  size_t entry = 0;
  // Captures lineFont by reference, so the widths follow the font of the line being walked.
  auto widthAt = [&](int32_t p) {
    return IsCommentBrace(p) ? 0 : CharWidth(p, FontAt(p, lineFont));
  };
  for (int32_t pos = 1; pos <= len; ++pos) {
    while (entry < Lines.size() && Lines[entry].Start < pos) ++entry;
    // A line that the text build started itself: font, indent and width begin anew, and no later
    // break may fall before it.
    if (entry < Lines.size() && Lines[entry].Start == pos) {
      lineFont = Lines[entry].Font;
      available = boxWidth - IndentFor(lineFont);
      measured = 0;
      previousBreak = std::max(previousBreak, pos - 1);
    }
    measured += widthAt(pos);
    if (measured < available) continue;

    // Break at the last blank of this line before the current character.
    int32_t blank = pos - 1;
    while (blank > previousBreak && GameText[blank - 1] != ' ') --blank;
    // Only whether the word is as wide as the line matters: the measuring stops there, so one
    // long word costs a line's width per break and not the rest of the word.
    int32_t wordWidth = 0;
    // Measures the whole word after the blank, including the part beyond pos that the loop has not
    // reached.
    for (int32_t p = blank + 1; p <= len && GameText[p - 1] != ' ' && wordWidth < available; ++p)
      wordWidth += widthAt(p);
    // Normally the word moves down whole: if the limit is reached at position 40 and the last
    // blank is at 30, the new line starts at 31. If the word alone fills a line, moving it would
    // not help, so it is cut at 37 and goes on at 38, or a little earlier so as not to split a
    // UTF-8 character.
    int32_t cut = blank;
    if (wordWidth >= available && pos > 5) {
      // A word wider than the line is cut a little before it overflows.
      cut = pos - 3;
      while (cut > previousBreak + 1 && IsContinuation(GameText[cut])) --cut;
    }
    // No place to break in this line yet: try again at the next character, so that one long
    // stretch never leaves the rest of the text unbroken.
    if (cut <= previousBreak) continue;
    AddTextLine(cut + 1, lineFont, false);
    previousBreak = cut;
    // The characters already walked after the break belong to the new line.
    measured = 0;
    // Measures again what moved down: after a cut at 30 with pos at 36, the new line already holds
    // positions 31 to 36.
    for (int32_t p = cut + 1; p <= pos; ++p) measured += widthAt(p);
  }
}

void TNotation::SetTopLine(int32_t Position) {
  const int32_t visible = PaintBox && LineHeight > 0 ? PaintBox->Height() / LineHeight : 0;
  const int32_t count = static_cast<int32_t>(Lines.size());
  FirstLine = Position + 1;
  LastLine = Position + visible;
  // Leaves at most one empty row below the text. With 30 lines, 20 visible and Position 15, the
  // window 16 to 35 is moved up by 4 to 12 to 31.
  if (LastLine > count + 1) {
    const int32_t excess = LastLine - (count + 1);
    FirstLine -= excess;
    LastLine -= excess;
  }
  // A short text would push the start below 1: 5 lines with 20 visible give -13 to 6, which
  // becomes 1 to 6.
  FirstLine = std::max(1, FirstLine);
}

// ---- Painting -------------------------------------------------------------------------------

void TNotation::PaintText() {
  if (!PaintBox || !ScrollBar || destroying_ || painting_) return;
  painting_ = true;
  try {
    // The window is derived from the scroll bar on every paint, so clicks are later resolved
    // against the lines that were drawn.
    SetTopLine(ScrollBar->Position());
    vcl::TCanvas* c = PaintBox->Canvas();
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(Color());
    c->Pen()->SetColor(Color());
    c->FillRect(vcl::Rect(0, 0, PaintBox->Width(), PaintBox->Height()));
    MeasureBitmap->Canvas()->Font()->Assign(FontComment);
    const int32_t commentHeight = MeasureBitmap->Canvas()->TextHeight("Wg");
    const int32_t count = static_cast<int32_t>(Lines.size());
    for (int32_t line = FirstLine; line <= LastLine && line <= count; ++line) {
      const int32_t row = line - FirstLine;
      const vcl::TFont* lineFont = Lines[line - 1].Font;
      MeasureBitmap->Canvas()->Font()->Assign(*lineFont);
      // Centres comments on the height of their line's font: 16 against 12 pixels moves them down
      // by 2.
      const int32_t commentOffset =
          (MeasureBitmap->Canvas()->TextHeight("Wg") - commentHeight) / 2;
      int32_t x = IndentFor(lineFont);
      for (const TSegment& seg : Segments(line - 1)) {
        const std::string text = SegmentText(seg);
        // A segment that holds nothing but a brace has no text left to draw.
        if (text.empty()) continue;
        c->Font()->Assign(*seg.Font);
        c->TextOut(x, row * LineHeight + (seg.Font == &FontComment ? commentOffset : 0), text);
        x += MeasureText(seg.Font, text);
      }
    }
    // The fill above erased the old marking. Forgetting it keeps HighlightCurrent from drawing the
    // unmarked move at its former place over the new text.
    Highlighted = nullptr;
    highlightLen_ = 0;
    HighlightCurrent();
  } catch (...) {
    // A failed paint leaves what was drawn so far.
  }
  // Reached after a failed paint as well; otherwise painting_ would stay set and block every later
  // paint.
  painting_ = false;
}

void TNotation::DrawMove(int32_t X, int32_t Y, bool Marked) {
  const int32_t len = static_cast<int32_t>(GameText.size());
  // The stored position may date from a longer text, and substr throws when it starts beyond the
  // end.
  if (highlightPos_ < 1 || highlightPos_ > len) return;
  vcl::TCanvas* c = PaintBox->Canvas();
  // The font copied when the move was marked, so that unmarking draws the same text in the same
  // size over the same place.
  c->Font()->Assign(HighlightFont);
  c->Brush()->SetStyle(vcl::bsSolid);
  if (Marked) {
    c->Brush()->SetColor(vcl::clBlack);
    c->Font()->SetColor(vcl::clWhite);
  } else {
    c->Brush()->SetColor(Color());
  }
  c->TextOut(X, Y, GameText.substr(highlightPos_ - 1, highlightLen_));
  c->Brush()->SetColor(Color());
  c->Font()->SetColor(vcl::clBlack);
}

void TNotation::HighlightCurrent() {
  if (!PaintBox || destroying_) return;
  const int32_t windowHeight = (LastLine - FirstLine + 1) * LineHeight;
  // Unmark the move drawn marked, when its line is still in the window.
  if (Highlighted && highlightLen_ > 0) {
    // LineOfNode reads only TextPos, so a probe with the stored position is enough and the node
    // behind Highlighted is not dereferenced.
    TBaum probe;
    probe.TextPos = highlightPos_;
    int32_t start = 0;
    const int32_t a = LineOfNode(&probe, start);
    if (a >= 0 && a + 1 >= FirstLine && a + 1 <= LastLine && HighlightY >= 0 &&
        HighlightY < windowHeight)
      DrawMove(HighlightX, HighlightY, false);
  }
  Highlighted = CurNode;
  highlightLen_ = 0;
  if (!CurNode) return;
  int32_t start = 0;
  const int32_t a = LineOfNode(CurNode, start);
  if (a < 0) return;
  const vcl::TFont* lineFont = Lines[a].Font;
  HighlightFont.Assign(*lineFont);
  int32_t x = IndentFor(lineFont);
  for (TSegment seg : Segments(a)) {
    if (seg.Start >= CurNode->TextPos) break;
    // The part of the line before the move gives its x: with a segment from 20 to 50 and the move
    // at 34, only 20 to 34 is measured.
    seg.End = std::min(seg.End, CurNode->TextPos);
    x += SegmentWidth(seg);
  }
  HighlightX = x;
  HighlightY = (a - FirstLine + 1) * LineHeight;
  highlightPos_ = CurNode->TextPos;
  highlightLen_ = CurNode->TextLen;
  // A move outside the window is not drawn, but its place stays recorded for the next call.
  if (HighlightY >= 0 && HighlightY < windowHeight) DrawMove(HighlightX, HighlightY, true);
}

// ---- Keeping the current move in view -------------------------------------------------------

int32_t TNotation::LineOfNode(const TBaum* Node, int32_t& Start) const {
  if (!Node || Lines.empty()) return -1;
  // The line is the last one that starts at or before the move: with starts 1, 40 and 85, TextPos
  // 60 gives index 1 and Start 40.
  auto it = std::upper_bound(Lines.begin(), Lines.end(), Node->TextPos,
                             [](int32_t p, const TTextLine& l) { return p < l.Start; });
  if (it == Lines.begin()) return -1;
  --it;
  Start = it->Start;
  return static_cast<int32_t>(it - Lines.begin());
}

int32_t TNotation::ScrollPosFor(const TBaum* Node) const {
  int32_t start = 0;
  const int32_t a = LineOfNode(Node, start);
  // Without a line, as at the start of the game when there is no current move, the view goes to
  // the top unless it is there already.
  if (a < 0) return FirstLine == 1 ? -1 : 0;
  if (a + 1 >= FirstLine && a + 1 <= LastLine) return -1;
  // Line index 50 with a window of 1 to 20 gives 50 - 9 = 41. The window becomes 42 to 61 and the
  // move's line, number 51, stands in the middle.
  return std::max(0, a - (LastLine - FirstLine) / 2);
}

bool TNotation::ScrollTo(int32_t Position) {
  // Kept within the scroll bar's range first: a position it would clamp back to the current
  // one would repaint nothing and leave the old marking standing.
  const int32_t v = std::clamp(Position, ScrollBar->Min(), ScrollBar->Max());
  // False tells the caller that no repaint took place, so it must draw the marking itself.
  if (v == ScrollBar->Position()) return false;
  ScrollBar->SetPosition(v);  // repaints through the scroll bar's change
  return true;
}

void TNotation::ScrollToCurrent() {
  if (!PaintBox || !ScrollBar || destroying_) return;
  const int32_t v = ScrollPosFor(CurNode);
  // After a real scroll the repaint has already marked the move.
  if (v == -1 || !ScrollTo(v)) HighlightCurrent();
}

void TNotation::ShowCurrentAfterRebuild() {
  Highlighted = nullptr;  // the text was built anew
  highlightLen_ = 0;
  if (!PaintBox || !ScrollBar || destroying_) return;
  const int32_t visible = LineHeight > 0 ? PaintBox->Height() / LineHeight : 0;
  // The highest position at which the window is still full: 100 lines with 20 visible give 80.
  const int32_t maximum = std::max(0, static_cast<int32_t>(Lines.size()) - visible);
  painting_ = true;  // the full paint follows below
  ScrollBar->SetParams(ScrollBar->Position(), 0, maximum);
  painting_ = false;
  // The paint that would set the window was held back above, and ScrollPosFor compares against
  // FirstLine and LastLine, so they are set here first.
  SetTopLine(ScrollBar->Position());
  const int32_t v = ScrollPosFor(CurNode);
  if (v == -1 || !ScrollTo(v)) PaintText();
}

// ---- Mouse and keys -------------------------------------------------------------------------

void TNotation::ClickAt(int X, int Y) {
  if (LineHeight <= 0 || Y < 0 || Y >= (LastLine - FirstLine + 1) * LineHeight) return;
  // Row to 0-based line: Y 50 with LineHeight 16 is row 3, and with FirstLine 12 that is index 14.
  const int32_t index = Y / LineHeight + FirstLine - 1;
  if (index < 0 || index >= static_cast<int32_t>(Lines.size())) return;
  const vcl::TFont* lineFont = Lines[index].Font;
  const int32_t end = std::min<int32_t>(LineEnd(index), static_cast<int32_t>(GameText.size()) + 1);
  int32_t x = IndentFor(lineFont);
  int32_t clicked = -1;
  for (int32_t p = Lines[index].Start; p < end; ++p) {
    if (IsCommentBrace(p)) continue;
    x += CharWidth(p, FontAt(p, lineFont));
    // The clicked character is the first whose right edge lies beyond X, so a click in the left
    // indent takes the line's first character.
    if (x > X) {
      clicked = p;
      break;
    }
  }
  // Right of the line's text is blank space: no move there.
  if (clicked < 0) return;
  // Must stand before the selection, which changes the current move, and live until the event has
  // returned, so that RefuseMoveChange can put the old move back.
  const KeepShownMove keep(*this);
  if (SelectAtTextPos(clicked)) FireMoveChange(CurZug, CurPos, false);
}

bool TNotation::SelectAndScroll(int32_t Position) {
  const KeepShownMove keep(*this);
  if (!SelectAtTextPos(Position)) return false;
  if (PaintBox && ScrollBar) {
    const int32_t v = ScrollPosFor(CurNode);
    if (v != -1) ScrollTo(v);
  }
  FireMoveChange(CurZug, CurPos, false);
  // True means that a move was found at Position, even if the handler then refused the change.
  return true;
}

void TNotation::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  vcl::TCustomPanel::KeyDown(Key, Shift);
  // Key is read after the base class has run, so a key handler that sets it to 0 suppresses the
  // navigation.
  switch (Key) {
    case vcl::VK_PRIOR: PrevBranch(); break;
    case vcl::VK_NEXT: NextBranch(); break;
    case vcl::VK_END: GoToEnd(); break;
    case vcl::VK_HOME: GoToStart(); break;
    case vcl::VK_LEFT: MoveBack(); break;
    case vcl::VK_RIGHT: MoveForward(); break;
    case vcl::VK_UP: LineUpDown(-1); break;
    case vcl::VK_DOWN: LineUpDown(1); break;
    default: break;
  }
}

void TNotation::LineUpDown(int32_t Delta) {
  const int32_t count = static_cast<int32_t>(Lines.size());
  const int32_t len = static_cast<int32_t>(GameText.size());
  int32_t start = 0;
  const int32_t a = LineOfNode(CurNode, start);
  if (a < 0 || a + Delta < 0 || a + Delta >= count) return;
  // The middle of the move's text counted from the line's start: TextPos 60, length 6 and start 40
  // give column 23.
  const int32_t column = CurNode->TextPos + CurNode->TextLen / 2 - start;
  int32_t target;
  if (Delta < 0) {
    // Limited to three before the current line's start, so a column beyond a shorter upper line
    // still lands on that line.
    target = std::min(LineStart(a - 1) + column, start - 3);
  } else {
    // The start of the line after next limits the column, so Down stops when the line below is the
    // last.
    if (a + 2 >= count) return;
    // With lines starting at 85 and 130, column 23 gives 108; column 60 would give 145, beyond
    // that line, and becomes 127.
    target = LineStart(a + 1) + column < LineStart(a + 2) ? LineStart(a + 1) + column
                                                          : LineStart(a + 2) - 3;
  }
  if (target > len) target = len - 3;
  if (target < 1) target = 1;
  while (target > 1 && GameText[target - 1] == ' ') --target;
  // Down never lands back on the current line (which would select the current move again).
  if (Delta > 0) target = std::max(target, LineStart(a + 1));
  if (SelectAndScroll(target)) return;

  // No move at that column: the nearest square name or castling in the window's direction.
  auto movePlace = [&](int32_t p) {
    // Two characters are compared, so the last position of the text cannot begin a match.
    if (p < 1 || p >= len) return false;
    const char c = GameText[p - 1], d = GameText[p];
    return (c >= 'a' && c <= 'h' && d >= '1' && d <= '8') ||
           (c == '-' && (d == 'O' || d == 'o'));
  };
  if (Delta < 0) {
    // The search upwards ends at the start of the first visible line.
    const int32_t limit = std::max(1, LineStart(std::max(0, FirstLine - 1)));
    for (int32_t p = target; p >= limit; --p)
      if (movePlace(p) && SelectAndScroll(p)) return;
  } else {
    const int32_t last = std::clamp(LastLine, 1, count);
    // The search downwards ends at the start of the last visible line.
    const int32_t limit = LineStart(last - 1);
    for (int32_t p = target; p <= limit; ++p)
      if (movePlace(p) && SelectAndScroll(p)) return;
  }
  // No move was found in the window, so the view scrolls by one line and the current move stays.
  if (ScrollBar) ScrollTo(ScrollBar->Position() + Delta);
}

// ---- The variation chooser ------------------------------------------------------------------

void TNotation::ShowChooser(bool) {
  // Preset to cancelled, so closing the window in a way the handlers below do not see also counts
  // as no choice.
  ChooserResult = -1;
  TBaum* next = CurNode ? CurNode->Next : (Root ? Root->First : nullptr);
  if (!next) return;
  if (!ChooserHook && !vcl::CanShowDialogs()) {
    ChooserResult = 0;  // nobody could answer: the first item, the next move itself
    return;
  }

  Chooser = new vcl::TForm(this);
  Chooser->Font()->SetName("MS Sans Serif");
  Chooser->Font()->SetSize(8);
  Chooser->SetBorderIcons(vcl::biSystemMenu);
  // The form receives the keys before the list box does, which lets its OnKeyDown take over Enter,
  // Escape and the arrows.
  Chooser->SetKeyPreview(true);
  Chooser->SetCaption(english_ ? "Select move" : "Variante w\xC3\xA4hlen");
  // Below the panel's bottom-left corner, kept on the screen.
  constexpr int ChooserWidth = 255, ChooserHeight = 147;
  vcl::TPoint at = ClientToScreen(vcl::Point(0, Height()));
  if (vcl::Screen) {
    // The lower bound is applied last: on a screen narrower than the window the left edge stays
    // visible. With a width of 1920, an X of 1900 becomes 1665.
    at.X = std::max(0, std::min(at.X, vcl::Screen->Width() - ChooserWidth));
    at.Y = std::max(0, std::min(at.Y, vcl::Screen->Height() - ChooserHeight));
  }
  Chooser->SetBounds(at.X, at.Y, ChooserWidth, ChooserHeight);

  ChooserList = new vcl::TListBox(this);
  ChooserList->SetParent(Chooser);
  ChooserList->SetAlign(vcl::alClient);
  ChooserList->Font()->SetStyle(ChooserList->Font()->Style() << vcl::fsBold);

  // The items name the next move and the first move of every alternative line. A line without
  // moves has no item but uses up its letter; lineOfItem keeps the answer the line's number.
  std::vector<int32_t> lineOfItem;
  // CurZug holds the state before the move to be chosen, so its side to move is the player of
  // every item: "5." for White, "5..." for Black.
  const std::string dots = CurZug.SideToMove == White ? "." : "...";
  auto item = [&](char letter, const TBaum* move) {
    return std::string(1, letter) + ") " + std::to_string(move->MoveNumber) + dots +
           MoveToSAN(move->Zug);
  };
  ChooserList->Items()->Add(item('A', next));
  lineOfItem.push_back(0);
  int32_t number = 1;
  for (TVariante* line = next->Variations; line; line = line->Next, ++number) {
    // The loop header still counts a skipped line. If the second of three alternatives is empty,
    // the items are A, B and D, lineOfItem is 0, 1, 3, and the third item answers 3.
    if (!line->First) continue;
    // From the 25th alternative on the letter stays Z; the answer comes from the item's index, so
    // those items remain distinct.
    ChooserList->Items()->Add(item(static_cast<char>('A' + std::min(number, 25)), line->First));
    lineOfItem.push_back(number);
  }
  ChooserList->SetItemIndex(0);

  auto take = [this, lineOfItem](int index) {
    // An index of -1, from an empty selection or a click below the last item, leaves the window
    // open.
    if (index < 0 || index >= static_cast<int>(lineOfItem.size())) return;
    ChooserResult = lineOfItem[static_cast<size_t>(index)];
    Chooser->SetModalResult(vcl::mrOk);
  };
  Chooser->OnKeyDown = [this, take](vcl::TObject*, vcl::Word& Key, vcl::TShiftState) {
    switch (Key) {
      case vcl::VK_RETURN: case vcl::VK_SPACE: case vcl::VK_RIGHT:
        take(ChooserList->ItemIndex());
        // Clearing the key keeps the list box from acting on it as well.
        Key = 0;
        break;
      case vcl::VK_ESCAPE: case vcl::VK_LEFT:
        ChooserResult = -1;
        Chooser->SetModalResult(vcl::mrCancel);
        Key = 0;
        break;
      default:
        break;
    }
  };
  ChooserList->OnMouseDown = [this, take](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState,
                                          int X, int Y) {
    take(ChooserList->ItemAtPos(vcl::Point(X, Y), true));
  };

  // Before ShowModal, which does not return until the window is closed.
  if (ChooserHook) ChooserHook(this, Chooser);
  Chooser->ShowModal();

  // The list belongs to the panel but sits in the form, so it is deleted while its parent still
  // exists.
  delete ChooserList;
  ChooserList = nullptr;
  delete Chooser;
  Chooser = nullptr;
}

}  // namespace korvane::chess
