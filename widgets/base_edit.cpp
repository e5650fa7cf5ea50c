// The text engine of the self-drawn edit.
#include "widgets/base_edit.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/caret.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/oem.h"
#include "widgets/application.h"
#include "widgets/edit_buffer.h"
#include "widgets/edit_caret.h"

namespace korvane::widgets {

namespace {

// Positions are 1-based: the caret runs from 1 to length + 1 and stands before the character of
// that number. A CR LF pair is two characters of the text but is stepped over and deleted as one.
constexpr char32_t CR = U'\r', LF = U'\n';

bool KeyHeld(int vk) { return vcl::GetKeyState(vk) < 0; }

// Case conversion of a typed character: ASCII and Latin-1 letters.
char32_t ToUpper(char32_t c) {
  // In both alphabets the cases lie 32 apart, so 0xE9 becomes 0xC9. 0xF7 is the division sign, not
  // a letter, and 0xFF has no capital within Latin-1.
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  return c;
}
char32_t ToLower(char32_t c) {
  // 0xD7 is the multiplication sign and has to stay as it is; the range ends before 0xDF, which is
  // already a small letter.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

// Through the OEM code page and back: characters without an OEM form become "?".
std::u32string OemRoundTrip(const std::u32string& S) {
  return SknEditDecode(vcl::OemToAnsi(vcl::AnsiToOem(SknEditEncode(S))));
}

}  // namespace

// Turns UTF-8 into one element per character, so positions count characters and not bytes. The
// lead byte gives n, the number of continuation bytes, and each of these adds six bits: C3 A9 has
// n = 1, starts with 3 and ends as 0xE9.
std::u32string SknEditDecode(const std::string& S) {
  std::u32string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size();) {
    const unsigned char b = static_cast<unsigned char>(S[i]);
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the string fails here, before any byte past the end is
    // read.
    bool ok = n >= 0 && i + std::size_t(n) < S.size();
    for (int k = 1; ok && k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(S[i + std::size_t(k)]);
      if ((t & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok || n < 0) {
      out.push_back(b);  // not UTF-8: the byte as Latin-1
      // Only the one byte is consumed, so the bytes after it are examined again and may start a
      // valid character.
      ++i;
      continue;
    }
    out.push_back(c);
    i += std::size_t(n) + 1;
  }
  return out;
}

// The reverse of SknEditDecode: U+20AC becomes E2 82 AC. A byte that was decoded as Latin-1 comes
// back as two bytes, so malformed input is not reproduced byte for byte.
std::string SknEditEncode(const std::u32string& S) {
  std::string out;
  out.reserve(S.size());
  for (char32_t c : S) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- construction

TSknBaseEdit::TSknBaseEdit(TComponent* AOwner)
    : TSknCustomBevelPanel(AOwner),
      caret_(new TSknCaret(this)),
      font3D_(new TSkn3DCaption),
      undo_(new TSknDynLIFOBuffer),
      redo_(new TSknDynLIFOBuffer) {
  ControlStyle &= ~unsigned(vcl::csAcceptsControls | vcl::csSetCaption);
  SetBounds(Left(), Top(), Width() ? Width() : 121, 21);
  Bevel()->SetMode(bmWindows);
  SetCursor(vcl::crIBeam);
  SetColor(vcl::clWindow);
  SetTabStop(true);
  // The stacks hold plain pointers, so each needs the function that frees an undo record.
  undo_->OnFreeItem = SknFreeUndoRecord;
  redo_->OnFreeItem = SknFreeUndoRecord;
  // Index 1 is the horizontal and index 0 the vertical position, as in PlaceCaret.
  caret_->SetPosition(1, 1);
  caret_->SetPosition(0, 1);
  // Handled like a font change because a shadow style adds to TextHeight, on which the caret
  // height depends.
  font3D_->OnChange = [this](TObject*) {
    if (!SknQuiet(this)) Perform(vcl::CM_FONTCHANGED);
  };
}

TSknBaseEdit::~TSknBaseEdit() {
  // The timer's callback uses this object, so it goes before anything else is torn down.
  StopAutoScroll();
  delete undo_;
  delete redo_;
  delete caret_;
  // Cut off first, so that the caption cannot call back into a control that is being destroyed.
  font3D_->OnChange = nullptr;
  delete font3D_;
}

void TSknBaseEdit::Loaded() {
  TSknCustomBevelPanel::Loaded();
  BuildRects();
  Invalidate();
}

// ---- properties

std::string TSknBaseEdit::Text() const { return SknEditEncode(text_); }

// Replaces the whole text without an undo record and without applying maxLength_; ReplaceSelection
// is the path that does both.
void TSknBaseEdit::SetText(const std::string& S) {
  StoreText(S);
  TextSet();
}

void TSknBaseEdit::StoreText(const std::string& S) {
  text_ = SknEditDecode(S);
  // Caret and selection stay inside the new text.
  const int len = TextLength();
  // The start is limited before the length, whose bound depends on it. With a new text of 3
  // characters, caret 8 becomes 4, and a selection of 2 at 6 becomes an empty one at 4.
  caretPos_ = std::clamp(caretPos_, 1, len + 1);
  selStart_ = std::clamp(selStart_, 1, len + 1);
  selLength_ = std::clamp(selLength_, 0, len + 1 - selStart_);
}

void TSknBaseEdit::SetCaret(TSknCaret* Value) { caret_->Assign(Value); }

void TSknBaseEdit::SetOptions(TSknEditOptions Value) {
  options_ = Value;
  // BuildRects takes this many pixels off the top and bottom of the text, so it has to be set
  // before the call.
  verticalInset_ = (options_ & eoNarrowHeight) ? 0 : 1;
  BuildRects();
  Invalidate();
}

void TSknBaseEdit::SetPopupMenu(vcl::TPopupMenu* Value) {
  if (popupMenu_ == Value) return;
  // The free notification is what makes Notification clear popupMenu_ when the menu is destroyed
  // first; it is withdrawn from the old menu before the pointer changes.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TSknBaseEdit::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknCustomBevelPanel::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TSknBaseEdit::SetFont3D(TSkn3DCaption* Value) { font3D_->Assign(Value); }

void TSknBaseEdit::SetHighlightText(TColor Value) {
  highlightText_ = Value;
  RepaintText();
}

void TSknBaseEdit::SetHighlightBack(TColor Value) {
  highlightBack_ = Value;
  RepaintText();
}

void TSknBaseEdit::SetModified(bool Value) {
  if (modified_ == Value) return;
  modified_ = Value;
  if (OnModified) OnModified(this);
}

// The mode lives in the application object and not in the edit, so edits using that object share
// it. Without the object, typing inserts and SetInsertMode does nothing.
bool TSknBaseEdit::InsertMode() { return !SknAppInstance || (SknAppInstance->EditMode() & emInsert); }

void TSknBaseEdit::SetInsertMode(bool Value) {
  if (!SknAppInstance) return;
  const std::uint8_t m = SknAppInstance->EditMode();
  SknAppInstance->SetEditMode(Value ? (m | emInsert) : std::uint8_t(m & ~emInsert));
}

// ---- caret and selection

void TSknBaseEdit::SetCaretPos(int Value) {
  // Every caret move of the editing code goes through here. The position is clamped, then kept out
  // of a CR LF pair: in "a", CR, LF, "b" a move from 2 to 3 ends at 4, and one from 4 to 3 ends at
  // 2.
  const int len = TextLength();
  int v = std::clamp(Value, 1, len + 1);
  // Never between CR and LF: step on in the direction of the move.
  if (v > 1 && v <= len && At(v) == LF && At(v - 1) == CR) v = v > caretPos_ ? v + 1 : v - 1;
  // UpdateSelection needs the old position to tell which end of the selection is moving, so it is
  // saved before it is overwritten.
  prevCaret_ = caretPos_;
  caretPos_ = v;
  const int oldStart = selStart_, oldLength = selLength_;
  // While typing_ or dragging_ is set the selection is left alone; callers that set typing_ assign
  // the selection themselves afterwards.
  if (!typing_ && !dragging_) UpdateSelection();
  if (oldStart != selStart_ || oldLength != selLength_) RepaintText();
  CursorPosChanged();
}

// The end on which the previous caret stood moves with the caret; the other end stays.
void TSknBaseEdit::UpdateSelection() {
  // Shift is read from the recorded edit state, not from the keyboard, so RecordEditState must
  // have run before the caret moves. extend_ has the same effect for mouse selection.
  const bool shift = SknAppInstance && (SknAppInstance->EditMode() & emShift);
  if (!shift && !extend_) {
    selLength_ = 0;
    selStart_ = caretPos_;
    return;
  }
  // The selection covers s up to but not including e. With s = 3 and e = 6, moving the caret from
  // 6 to 8 gives 3 to 8, but from 3 to 8 it crosses the fixed end and gives 6 to 8. From 6 to 2 it
  // gives 2 to 3, again turning round the end that stays.
  const int s = selStart_, e = selStart_ + selLength_, p = prevCaret_, c = caretPos_;
  int a, b;
  if (selLength_ == 0) {
    a = std::min(p, c);
    b = std::max(p, c);
  } else if (s < c && c >= e) {
    a = s < p ? s : e;
    b = c;
  } else if (s < c) {
    // The caret landed inside the old selection: coming from the right it becomes the new end,
    // coming from the left the new start.
    if (p >= c) {
      a = s;
      b = c;
    } else {
      a = c;
      b = e;
    }
  } else {
    a = c;
    b = s != p ? s : e;
  }
  selStart_ = a;
  selLength_ = b - a;
}

void TSknBaseEdit::SetSelLength(int Value) {
  if (Value == selLength_) return;
  selLength_ = Value;
  // An empty selection belongs at the caret, because ReplaceSelection inserts at selStart_.
  if (Value == 0) selStart_ = caretPos_;
  RepaintText();
}

std::string TSknBaseEdit::SelectedText() const {
  // The start is checked because substr throws when it lies beyond the text; a length that is too
  // large is merely cut.
  if (selLength_ <= 0 || selStart_ < 1 || selStart_ > TextLength()) return "";
  return SknEditEncode(text_.substr(std::size_t(selStart_ - 1), std::size_t(selLength_)));
}

int TSknBaseEdit::SelectedTextLength(char*, int Size) {
  return std::min(selLength_, std::max(Size, 0));
}

void TSknBaseEdit::CursorPosChanged() {
  UpdateCaretPos();
  if (OnCursorPosChanged) OnCursorPosChanged(this);
}

void TSknBaseEdit::SelectAll() {
  if (selectAllMovesCaret_) {
    // typing_ is saved and restored instead of being cleared, because this can run inside a caller
    // that has already set it. With it set, SetCaretPos leaves the selection to the lines below.
    const bool saved = typing_;
    typing_ = true;
    SetCaretPos(TextLength() + 1);
    typing_ = saved;
  }
  selStart_ = 1;
  selLength_ = TextLength();
  RepaintText();
}

// ---- replacing text

void TSknBaseEdit::ProtectLineBreaks(int& S, int& L, bool Overwrite) const {
  // Widens a range so that it never cuts a CR LF pair. In "a", CR, LF, "b" a range of 1 at 3
  // becomes 2 at 2, and a range of 1 at 2 becomes 2 at 2.
  const int len = TextLength();
  S = std::clamp(S, 1, len + 1);
  L = std::clamp(L, 0, len + 1 - S);
  if (L > 0) {
    const int last = S + L - 1;
    if (At(last) == CR && last < len && At(last + 1) == LF) ++L;
    if (At(S) == LF && S > 1 && At(S - 1) == CR) {
      --S;
      ++L;
    }
    return;
  }
  // An empty range is an insertion point: between CR and LF it moves before the CR. In overwrite
  // mode it then takes in the next character, or the whole pair; at the end of the text there is
  // nothing to take.
  if (S <= len && At(S) == LF && S > 1 && At(S - 1) == CR) --S;
  if (Overwrite && S <= len) L = (At(S) == CR && S < len && At(S + 1) == LF) ? 2 : 1;
}

// As much of the offered text is inserted as fits MaxLength (a CR whose LF does not fit stays
// out too), and the undo record holds what was really removed and inserted, so an Undo always
// restores the text before the change. A replacement that changes nothing leaves no record.
void TSknBaseEdit::ReplaceSelection(const std::string& Text) {
  if (!editable_ || !CanEdit()) return;
  std::string offered = Text;
  std::u32string ins = SknEditDecode(offered);
  if (oemConvert_ && !ins.empty()) ins = OemRoundTrip(ins);
  int s = selStart_, l = selLength_;
  // An undo or a move of dragged text must remove exactly its own range, so neither overwrites the
  // character that follows.
  ProtectLineBreaks(s, l, !InsertMode() && !undoing_ && !moving_);
  const int len = TextLength();
  if (maxLength_ > 0 && !undoing_) {
    // The characters about to be removed count as free: with a limit of 10, a text of 9 and 2
    // selected, 3 may be inserted. Undo is exempt, since it has to put back the recorded text in
    // full.
    const int room = std::max(0, maxLength_ - (len - l));
    if (int(ins.size()) > room) {
      ins.resize(std::size_t(room));
      if (!ins.empty() && ins.back() == CR) ins.pop_back();
    }
  }
  deletion_ = ins.empty();
  const std::u32string old = text_.substr(std::size_t(s - 1), std::size_t(l));
  if (old.empty() && ins.empty()) return;
  BeforeChange();
  std::string insText = SknEditEncode(ins);
  BeforeInsert(s, insText);
  // Decoded again so that the inserted text and the recorded length both follow insText as it
  // stands after BeforeInsert.
  ins = SknEditDecode(insText);

  auto* r = new TSknUndoRecord;
  r->CaretPos = caretPos_;
  // The range is recorded after the line break adjustment, and NewLength counts characters, not
  // bytes. Undo selects NewLength characters at SelStart and puts OldText in their place.
  r->SelStart = s;
  r->SelLength = l;
  r->NewLength = int(ins.size());
  r->OldText = SknEditEncode(old);
  r->NewText = insText;
  // PushUndo takes ownership and may delete the record at once, so r must not be used after this.
  PushUndo(r);

  text_.erase(std::size_t(s - 1), std::size_t(l));
  // Runs between removal and insertion, so AfterDelete sees the text without the new characters.
  if (l > 0) AfterDelete(s, SknEditEncode(old));
  text_.insert(std::size_t(s - 1), ins);
  selStart_ = s;
  selLength_ = 0;
  SetModified(true);
  TextChangedAt(s);
  const bool saved = typing_;
  typing_ = true;
  SetCaretPos(s + int(ins.size()));
  typing_ = saved;
  BeginUpdate();
  selLength_ = 0;
  EndUpdate(false);
  // Taken from the caret and not from s, because SetCaretPos may have stepped past an LF that
  // follows the insertion.
  selStart_ = caretPos_;
  RepaintText();
  AfterChange();
}

void TSknBaseEdit::PushUndo(TSknUndoRecord* Record) {
  // While Undo runs, the change it makes is itself recorded, on the redo stack. An ordinary edit
  // goes to the undo stack and empties the redo stack, whose positions refer to a text that has
  // since changed.
  TSknDynLIFOBuffer* stack = undoing_ ? redo_ : undo_;
  if (!stack->Push(Record)) delete Record;  // a full stack without circle mode refuses it
  if (undoing_) {
    canRedo_ = true;
  } else {
    canUndo_ = true;
    redo_->Clear();
    canRedo_ = false;
  }
}

// Reverses the latest change by running ReplaceSelection on the recorded range. If "b" in "abc"
// was replaced by "XY", the record holds start 2, old length 1 and new length 2, so the 2
// characters at 2 are replaced by "b".
void TSknBaseEdit::Undo() {
  if (!canUndo_ || undo_->IsEmpty() || !editable_ || !CanEdit()) return;
  undoing_ = true;
  // Popping hands the record over to this method, which needs it until the caret and selection are
  // restored and then deletes it.
  auto* r = static_cast<TSknUndoRecord*>(undo_->Pop());
  selStart_ = r->SelStart;
  selLength_ = r->NewLength;
  ReplaceSelection(SknEditEncode(SknEditDecode(r->OldText).substr(0, std::size_t(r->SelLength))));
  undoing_ = false;
  if (undo_->IsEmpty()) canUndo_ = false;
  const bool saved = typing_;
  typing_ = true;
  SetCaretPos(r->CaretPos);
  typing_ = saved;
  // Set after the caret, so that the text put back is selected as the recorded range was.
  selStart_ = r->SelStart;
  selLength_ = r->SelLength;
  RepaintText();
  delete r;
}

void TSknBaseEdit::ClearUndo() {
  undo_->Clear();
  redo_->Clear();
}

// The base class's SetText is called by name, because this class's own would come back here
// through TextSet. Position is the first character that may have changed. OnTextChangedAt is held
// back during loading, while DoChange runs regardless.
void TSknBaseEdit::TextChangedAt(int Position) {
  // The control's own text follows, so code that knows it only as a control reads the same.
  TSknCustomBevelPanel::SetText(Text());
  PaintText(Position);
  if (!IsLoading() && OnTextChangedAt) OnTextChangedAt(this, Position);
  DoChange();
}

void TSknBaseEdit::DoChange() {
  if (OnChange) OnChange(this);
}

void TSknBaseEdit::TextSet() {
  selLength_ = 0;
  TextChangedAt(1);
  if (Focused()) UpdateCaretPos();
}

void TSknBaseEdit::DeleteSelection() { ReplaceSelection(""); }

void TSknBaseEdit::ClearAll() {
  SelectAll();
  DeleteSelection();
}

// ---- clipboard

void TSknBaseEdit::CopyToClipboard() {
  if (!CanCopy() || selLength_ <= 0) return;
  vcl::Clipboard()->SetAsText(SelectedText());
}

void TSknBaseEdit::CutToClipboard() {
  // The right to edit is checked before copying, so a cut that cannot delete leaves the clipboard
  // untouched.
  if (!CanCopy() || selLength_ <= 0 || !editable_ || !CanEdit()) return;
  CopyToClipboard();
  DeleteSelection();
}

void TSknBaseEdit::PasteFromClipboard() {
  // CanCopy governs pasting as well as copying. The length limit and the OEM conversion are
  // applied by ReplaceSelection.
  if (!CanCopy() || !vcl::Clipboard()->HasText()) return;
  ReplaceSelection(vcl::Clipboard()->AsText());
}

// ---- words and lines

bool TSknBaseEdit::IsDelimiter(int Pos) const {
  // Only the space separates words; tabs, line breaks and punctuation count as part of a word. A
  // position outside the text is no delimiter.
  return Pos >= 1 && Pos <= TextLength() && At(Pos) == U' ';
}

// Stops on the space in front of a word, not on its first letter: in "ab cd" it goes from 6 to 3,
// and from 3 to 1. A space at the starting point is skipped first, so repeated calls make
// progress.
int TSknBaseEdit::WordLeftFrom(int Pos) const {
  int p = std::min(Pos, TextLength());
  if (p < 1) return 1;
  if (IsDelimiter(p) && p > 1) --p;
  while (p > 1 && !IsDelimiter(p)) --p;
  return p;
}

// The counterpart to the right stops on the space behind the word or at length + 1: in "ab cd" it
// goes from 1 to 3, and from 3 to 6.
int TSknBaseEdit::WordRightFrom(int Pos) const {
  const int len = TextLength();
  int p = Pos;
  if (p < len && IsDelimiter(p)) ++p;
  while (p <= len && !IsDelimiter(p)) ++p;
  return p;
}

void TSknBaseEdit::WordLeft() { SetCaretPos(WordLeftFrom(caretPos_)); }
void TSknBaseEdit::WordRight() { SetCaretPos(WordRightFrom(caretPos_)); }

// Looks back for LF, while LineEnd looks ahead for CR, so the caret stays on the text side of a CR
// LF pair. In "a", CR, LF, "b" the line start from 5 is 4 and the line end from 1 is 2.
void TSknBaseEdit::LineStart() {
  int p = caretPos_;
  while (p > 1 && At(p - 1) != LF) --p;
  SetCaretPos(p);
}

void TSknBaseEdit::LineEnd() {
  int p = caretPos_;
  while (p <= TextLength() && At(p) != CR) ++p;
  SetCaretPos(p);
}

// On a space, the word before it is taken. In "ab cd" caret 3 selects 2 characters from 1, and
// caret 6 selects 2 from 4; the caret ends behind the word.
void TSknBaseEdit::SelectWord() {
  if (!wordSelect_ || text_.empty()) return;
  const int len = TextLength();
  int p = std::min(caretPos_, len);
  if (IsDelimiter(p) && p > 1) --p;
  while (p > 1 && !IsDelimiter(p)) --p;
  const int start = IsDelimiter(p) ? p + 1 : p;
  int end = start;
  while (end <= len && !IsDelimiter(end)) ++end;
  BeginUpdate();
  const bool saved = typing_;
  typing_ = true;
  SetCaretPos(end);
  typing_ = saved;
  selStart_ = start;
  selLength_ = end - start;
  EndUpdate(false);
  RepaintText();
}

// ---- measures

int TSknBaseEdit::TextWidth(const std::string& S) {
  if (S.empty()) return 0;
  vcl::TRect r(0, 0, 0, 0);
  // Measured with the 3D caption settings and the face font, if there is one. DT_NOPREFIX makes
  // "&" count as an ordinary character.
  SknMeasureCaption(Canvas(), S, font3D_, vcl::DT_SINGLELINE | vcl::DT_NOPREFIX, 0, false, false,
                    GetFaceFont() ? GetFaceFont() : Font(), r);
  return r.Width();
}

int TSknBaseEdit::TextHeight(const std::string& S) {
  int h;
  // During an update the canvas is not touched and the font's nominal height stands in; it can be
  // negative, hence the absolute value.
  if (IsUpdating()) {
    h = std::abs(Font()->Height());
  } else {
    Canvas()->Font()->Assign(GetFaceFont() ? *GetFaceFont() : *Font());
    h = Canvas()->TextHeight(S);
  }
  const TSknThreeDStyle st = font3D_->Style();
  if (st == tdSunkenShadow || st == tdRaisedShadow || st == tdShadow) h += font3D_->ShadowDepth();
  return h;
}

// ---- rectangles

vcl::TRect TSknBaseEdit::GetInnerRect() {
  vcl::TRect inner;
  Bevel()->GetClientRect(ClientRect(), inner);
  return inner;
}

// Works from outside in, each rectangle starting from the one before: inside the bevel, then what
// AdjustTextArea leaves, then the text itself. An area of (0, 0, 100, 20) with an inset of 1 gives
// a text rectangle of (1, 1, 99, 19).
void TSknBaseEdit::BuildRects() {
  if (IsUpdating() || SknQuiet(this)) return;
  innerRect_ = GetInnerRect();
  textAreaRect_ = innerRect_;
  AdjustTextArea(textAreaRect_);
  textRect_ = textAreaRect_;
  textRect_.Left += 1;
  textRect_.Right -= 1;
  textRect_.Top += verticalInset_;
  textRect_.Bottom -= verticalInset_;
  RectsBuilt();
}

void TSknBaseEdit::EraseTextBackground(const vcl::TRect& Rect) {
  if (UsesParentBackground()) {
    PaintBackgroundRect(Rect);
    return;
  }
  Canvas()->Brush()->SetColor(GetFaceColor());
  Canvas()->Brush()->SetStyle(vcl::bsSolid);
  Canvas()->FillRect(Rect);
}

void TSknBaseEdit::PlaceCaret(int X, int Y) {
  switch (caret_->Style()) {
    // The underline styles sit near the foot of the line: with a text height of 16, csUnder moves
    // the caret down by 13.
    case csUnder: Y += TextHeight("Qp") - 3; break;
    case csUnderBlock: Y += TextHeight("Qp") - caret_->Height() - 2; break;
    default: break;
  }
  caret_->SetPosition(1, X);
  caret_->SetPosition(0, Y);
  // The qualified function takes pixels; the member of the same name takes a text position.
  vcl::SetCaretPos(X, Y);
}

// ---- painting

void TSknBaseEdit::Paint() {
  if (IsUpdating() || SknQuiet(this)) return;
  // The base class paints first, so that the text and then the caret lie on top.
  TSknCustomBevelPanel::Paint();
  PaintText(caretPos_);
  UpdateCaretPos();
}

void TSknBaseEdit::DrawFlatBorder() {
  TSknCustomBevelPanel::DrawFlatBorder();
}

void TSknBaseEdit::DrawSunkenBorder() {
  TSknCustomBevelPanel::DrawSunkenBorder();
}

void TSknBaseEdit::Changed(TObject* Sender) {
  TSknCustomBevelPanel::Changed(Sender);
  // The bevel determines the inner rectangle, from which the others are derived.
  if (Sender == Bevel()) BuildRects();
}

void TSknBaseEdit::ThemeChanged() {
  TSknCustomBevelPanel::ThemeChanged();
  if (!IsDesigning() && Showing() && !SknQuiet(this)) RecreateWnd();
}

// ---- keys

void TSknBaseEdit::RecordEditState() {
  if (!SknAppInstance) return;
  // Keeps the insert flag and reads the modifier keys afresh. UpdateSelection relies on the Shift
  // flag, which is why the key and mouse handlers call this first.
  std::uint8_t m = SknAppInstance->EditMode() & emInsert;
  if (KeyHeld(vcl::VK_SHIFT)) m |= emShift;
  if (KeyHeld(vcl::VK_CONTROL)) m |= emCtrl;
  if (KeyHeld(vcl::VK_MENU)) m |= emAlt;
  if (m != SknAppInstance->EditMode()) SknAppInstance->SetEditMode(m);
}

void TSknBaseEdit::KeyUp(Word& Key, vcl::TShiftState Shift) {
  // Without this a released Shift would stay recorded and later caret moves would go on extending
  // the selection.
  RecordEditState();
  TSknCustomBevelPanel::KeyUp(Key, Shift);
}

void TSknBaseEdit::KeyDown(Word& Key, vcl::TShiftState Shift) {
  RecordEditState();
  TSknCustomBevelPanel::KeyDown(Key, Shift);
  // A handler in the base class may have used up the key by setting it to 0.
  if (Key == 0 || !Enabled()) return;
  const bool shift = KeyHeld(vcl::VK_SHIFT), ctrl = KeyHeld(vcl::VK_CONTROL),
             alt = KeyHeld(vcl::VK_MENU);
  const bool canEdit = editable_ && CanEdit();
  const int len = TextLength();
  const int oldLength = selLength_;
  switch (Key) {
    case vcl::VK_BACK:
      if (canEdit && !(caretPos_ <= 1 && selLength_ == 0)) {
        // Backspace without a selection selects the character before the caret. After a completion
        // that character goes together with the completed part: with caret 4 and 3 characters
        // selected from there, the range becomes 4 characters from 3. A CR LF pair is completed
        // later by ProtectLineBreaks.
        if (selLength_ == 0 || TextSelectedByCompletion()) {
          selStart_ = caretPos_ - 1;
          ++selLength_;
        }
        DeleteSelection();
        if (text_.empty()) scrollOffset_ = 0;
      }
      break;
    case vcl::VK_RETURN:
      if (TabOnEnter && !ctrl) {
        TWinControl* top = this;
        while (top->Parent()) top = top->Parent();
        // Zero parameters ask for the next control in tab order. The request goes to the outermost
        // parent, and Ctrl+Enter does not move the focus.
        top->Perform(vcl::WM_NEXTDLGCTL, 0, 0);
      }
      break;
    case vcl::VK_ESCAPE: SetSelLength(0); break;
    case vcl::VK_END: LineEnd(); break;
    case vcl::VK_HOME:
      if (ctrl)
        SetCaretPos(1);
      else
        LineStart();
      break;
    case vcl::VK_LEFT:
      if (caretPos_ <= 1) {
        if (!shift) SetSelLength(0);
      } else {
        int p = caretPos_ - 1;
        if (p > 1 && At(p) == LF && At(p - 1) == CR) --p;
        SetCaretPos(p);
        // The word search starts from the position already reached by the single step; both moves
        // go through SetCaretPos, so Shift extends the selection over the whole way.
        if (ctrl) WordLeft();
      }
      break;
    case vcl::VK_RIGHT:
      if (caretPos_ <= len) {
        int p = caretPos_ + 1;
        if (p <= len && At(p) == LF && At(p - 1) == CR) ++p;
        SetCaretPos(p);
        if (ctrl) WordRight();
      } else if (!shift) {
        // At the end of the text the caret cannot move, so the key merely drops the selection,
        // unless Shift is held.
        SetSelLength(0);
      }
      break;
    case vcl::VK_INSERT:
      if (shift && canEdit)
        PasteFromClipboard();
      else if (ctrl)
        CopyToClipboard();
      else if (!alt && !shift)
        SetInsertMode(!InsertMode());
      break;
    case vcl::VK_DELETE:
      if (shift) {
        if (canEdit) CutToClipboard();
      } else if (canEdit && !text_.empty()) {
        if (selLength_ == 0) {
          if (caretPos_ > len) break;
          // The character after the caret is selected and deleted like any selection; if it is the
          // CR of a pair, ReplaceSelection takes the LF too.
          selStart_ = caretPos_;
          selLength_ = 1;
        }
        DeleteSelection();
      }
      break;
    case 'A': case 'C': case 'V': case 'X':
      // AltGr is reported as Ctrl with Alt, so excluding Alt leaves characters typed that way
      // alone.
      if (ctrl && !alt) {
        if (Key == 'A')
          SelectAll();
        else if (Key == 'C')
          CopyToClipboard();
        else if (Key == 'V' && canEdit)
          PasteFromClipboard();
        else if (Key == 'X' && canEdit)
          CutToClipboard();
        Key = 0;
      }
      break;
    default: break;
  }
  if (selLength_ != oldLength) RepaintText();
}

void TSknBaseEdit::KeyPress(char& Key) {
  TSknCustomBevelPanel::KeyPress(Key);
  // Made unsigned because char may be signed: an accented letter would otherwise be negative and
  // be taken for a control character.
  const unsigned char k = static_cast<unsigned char>(Key);
  if (k < 32 || k == 127 || !Enabled() || !editable_) return;
  char32_t c = k;  // the platform's characters are Latin-1
  if (charCase_ == ecUpperCase) c = ToUpper(c);
  if (charCase_ == ecLowerCase) c = ToLower(c);
  typing_ = true;
  ReplaceSelection(SknEditEncode(std::u32string(1, c)));
  typing_ = false;
}

// ---- mouse

void TSknBaseEdit::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  RecordEditState();
  TSknCustomBevelPanel::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is left to DblClick, which selects the word.
  if (Button != vcl::mbLeft || !Enabled() || Shift.Contains(vcl::ssDouble)) return;
  mouseDown_ = true;
  lastMouseX_ = X;
  if (!Focused() && CanFocus()) SetFocus();
  const int n = CharIndexFromX(lastMouseX_);
  // Only a press strictly inside the selection starts a drag: with 4 characters selected from 3,
  // positions 4 to 6 do, while 3 and 7 do not. dragging_ then keeps the selection intact while the
  // caret shows the drop point.
  if (!dragging_ && selLength_ > 0 && n > selStart_ && n < selStart_ + selLength_) {
    dragging_ = true;
    savedCursor_ = vcl::Screen->Cursor();
    vcl::Screen->SetCursor(vcl::crDrag);
  }
  SetCaretPos(n);
  StartAutoScroll();
}

void TSknBaseEdit::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TSknCustomBevelPanel::MouseMove(Shift, X, Y);
  if (!Enabled()) return;
  lastMouseX_ = X;
  const bool leftAlone =
      Shift.Contains(vcl::ssLeft) && !Shift.Contains(vcl::ssRight) && !Shift.Contains(vcl::ssMiddle);
  if (!leftAlone || !mouseDown_) return;
  const int old = caretPos_;
  // Lets SetCaretPos extend the selection without Shift, for this one move only.
  extend_ = wordSelect_;
  SetCaretPos(CharIndexFromX(X));
  extend_ = false;
  if (caretPos_ != old) RepaintText();
}

void TSknBaseEdit::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TSknCustomBevelPanel::MouseUp(Button, Shift, X, Y);
  if (Button == vcl::mbLeft) {
    StopAutoScroll();
    mouseDown_ = false;
    if (dragging_) {
      dragging_ = false;
      // The cursor saved at the start of the drag comes back before the text is moved.
      vcl::Screen->SetCursor(savedCursor_);
      DropText();
    }
    return;
  }
  if (Button != vcl::mbRight || !Enabled()) return;
  RecordEditState();
  bool handled = false;
  // The order of precedence is the event handler, the suppressing option, the assigned menu and
  // last the built-in one.
  if (OnContextPopup) OnContextPopup(this, TPoint(X, Y), handled);
  if (handled || (options_ & eoSuppressDefaultMenu)) return;
  if (popupMenu_) {
    const TPoint at = ClientToScreen(TPoint(X, Y));
    popupMenu_->Popup(at.X, at.Y);
    return;
  }
  ShowDefaultMenu(TPoint(X, Y));
}

void TSknBaseEdit::DblClick() {
  TSknCustomBevelPanel::DblClick();
  SelectWord();
}

// The selected text moves to the caret: deleted (a trailing CR stays), then inserted at the drop
// point, which shifts left by its length when it lay behind it. Two undo records.
void TSknBaseEdit::DropText() {
  // Copied first, because deleting the selection moves the caret and so loses the drop point.
  const int c = caretPos_, s = selStart_, e = selStart_ + selLength_;
  if (c >= s && c <= e) {
    selLength_ = 0;
    selStart_ = caretPos_;
    RepaintText();
    return;
  }
  const int len = TextLength();
  int ms = std::clamp(s, 1, len + 1);
  int ml = std::clamp(selLength_, 0, len + 1 - ms);
  if (ml > 0 && At(ms + ml - 1) == CR) --ml;
  ProtectLineBreaks(ms, ml, false);
  if (ml <= 0) return;
  const std::string moved = SknEditEncode(text_.substr(std::size_t(ms - 1), std::size_t(ml)));
  // Keeps ReplaceSelection from overwriting a character at the drop point when insert mode is off.
  moving_ = true;
  selStart_ = ms;
  selLength_ = ml;
  DeleteSelection();
  // In "abcdef" with "bc" selected and dropped at 6, the deletion leaves "adef", the drop point
  // becomes 4 and the result is "adebcf". A point before the selection needs no shift.
  int drop = c > ms ? c - ml : c;
  if (drop > 1 && drop <= TextLength() && At(drop) == LF) --drop;
  selStart_ = drop;
  selLength_ = 0;
  ReplaceSelection(moved);
  moving_ = false;
  const bool saved = typing_;
  typing_ = true;
  SetCaretPos(drop);
  typing_ = saved;
  selStart_ = caretPos_;
  selLength_ = 0;
  RepaintText();
}

void TSknBaseEdit::StartAutoScroll() {
  // At most one timer exists; MouseUp and the destructor also end it through StopAutoScroll.
  StopAutoScroll();
  scrollTimer_ = new TSknTimer(200, [this](TObject* s) { AutoScrollTick(s); }, true, UseGlobalTimer);
}

void TSknBaseEdit::StopAutoScroll() {
  delete scrollTimer_;
  scrollTimer_ = nullptr;
}

void TSknBaseEdit::AutoScrollTick(TObject*) {
  if (!mouseDown_) return;
  // Repeats the last mouse position while the mouse rests, when no move messages arrive. It
  // extends a selection that already exists, but not the one being dragged.
  extend_ = selLength_ > 0 && !dragging_;
  SetCaretPos(CharIndexFromX(lastMouseX_));
  extend_ = false;
}

// A temporary menu of the edit commands, enabled by the edit's state, freed after it closed.
void TSknBaseEdit::ShowDefaultMenu(TPoint ClientPos) {
  const bool sel = selLength_ > 0;
  const bool ro = readOnly_;
  vcl::TPopupMenu menu(nullptr);
  auto add = [&](const char* caption, bool enabled, std::function<void()> action) {
    auto* item = new vcl::TMenuItem(nullptr);
    item->SetCaption(caption);
    item->SetEnabled(enabled);
    // The action is captured by copy, since the parameter is gone by the time the item is clicked.
    // Separators have none.
    if (action) item->OnClick = [action](TObject*) { action(); };
    menu.Items()->Add(item);
  };
  add("&Undo", canUndo_, [this] { Undo(); });
  add("-", true, nullptr);
  add("&Cut", sel && !ro, [this] { CutToClipboard(); });
  add("&Copy", sel, [this] { CopyToClipboard(); });
  add("&Paste", vcl::Clipboard()->HasText() && !ro, [this] { PasteFromClipboard(); });
  add("&Delete", sel, [this] { DeleteSelection(); });
  add("-", true, nullptr);
  add("Select all", !text_.empty(), [this] { SelectAll(); });
  const TPoint at = ClientToScreen(ClientPos);
  menu.Popup(at.X, at.Y);
}

// ---- focus, font, size

void TSknBaseEdit::DoEnter() {
  BuildRectsWithBuffer();
  // The height has to be known before CreateShape builds the caret from it.
  if (caret_->Style() == csDefault) caret_->SetFontHeight(TextHeight("Qp"));
  caret_->CreateShape();
  caret_->ShowCaret();
  if (Flat()) DrawFlatBorder();
  selectionHidden_ = false;
  // When the focus comes from a mouse press, the click decides the caret and selection, so not
  // everything is selected.
  if (autoSelect_ && !KeyHeld(vcl::VK_LBUTTON)) SelectAll();
  if (selLength_ > 0) RepaintText();
  UpdateCaretPos();
  TSknCustomBevelPanel::DoEnter();
}

void TSknBaseEdit::DoExit() {
  if (hideSelection_ && selLength_ > 0) {
    selectionHidden_ = true;
    RepaintText();
  } else if (hideSelection_) {
    // Nothing is selected, so the flag is set without a repaint.
    selectionHidden_ = true;
  }
  if (RepaintOnFocusLoss()) Invalidate();
  // Pairs with CreateShape in DoEnter; an edit without focus keeps no system caret.
  caret_->DestroyShape();
  TSknCustomBevelPanel::DoExit();
}

void TSknBaseEdit::DoMouseEnter() {
  TSknCustomBevelPanel::DoMouseEnter();
  if (focusOnMouseAbove_ && Enabled() && CanFocus() && !Focused()) SetFocus();
}

void TSknBaseEdit::DoMouseExit() { TSknCustomBevelPanel::DoMouseExit(); }

void TSknBaseEdit::FontChanged() {
  TSknCustomBevelPanel::FontChanged();
  caret_->SetFontHeight(TextHeight("Qp"));
  if (Focused()) {
    caret_->CreateShape();
    caret_->ShowCaret();
    UpdateCaretPos();
  }
}

void TSknBaseEdit::WMSize(vcl::TMessage& Message) {
  TSknCustomBevelPanel::WMSize(Message);
  if (Focused())
    BuildRectsWithBuffer();
  else
    BuildRects();
}

// ---- messages

void TSknBaseEdit::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::WM_CUT: CutToClipboard(); return;
    case vcl::WM_COPY: CopyToClipboard(); return;
    case vcl::WM_PASTE:
      if (editable_) PasteFromClipboard();
      return;
    case vcl::WM_CLEAR: DeleteSelection(); return;
    // The result tells whether a further undo is possible.
    case vcl::WM_UNDO: Undo(); Message.Result = canUndo_; return;
    case vcl::WM_GETDLGCODE: Message.Result = 0x1 | 0x80;  // arrow keys and characters
      return;
    case vcl::WM_SETTEXT:
      StoreText(Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "");
      TextSet();
      DoChange();
      Message.Result = 1;
      return;
    case vcl::WM_GETTEXT: {
      BeforeGetText();
      auto* buf = reinterpret_cast<char*>(Message.LParam);
      const std::size_t room = std::size_t(Message.WParam);
      if (!buf || room == 0) {
        Message.Result = 0;
        return;
      }
      const std::string t = Text();
      // WParam is the buffer size including the closing zero: "hello" with a size of 4 gives "hel"
      // and a result of 3.
      const std::size_t n = std::min(t.size(), room - 1);
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      Message.Result = vcl::LRESULT(n);
      return;
    }
    case vcl::WM_GETTEXTLENGTH:
      // Counts the bytes WM_GETTEXT copies, whereas EM_LINELENGTH counts characters: for "é" the
      // two are 2 and 1.
      Message.Result = vcl::LRESULT(Text().size());
      return;
    default:
      if (Message.Msg >= vcl::EM_GETSEL && Message.Msg <= vcl::EM_CHARFROMPOS) {
        EditMessage(Message);
        return;
      }
      break;
  }
  TSknCustomBevelPanel::Dispatch(Message);
}

void TSknBaseEdit::EditMessage(vcl::TMessage& Message) {
  Message.Result = 0;
  switch (Message.Msg) {
    case vcl::EM_GETSEL: {
      // Message positions are 0-based: 2 characters selected from 3 are reported as 2 and 4, and
      // the result packs the end above the start as 0x00040002.
      const auto start = vcl::DWORD(selStart_ - 1), end = vcl::DWORD(selStart_ + selLength_ - 1);
      if (Message.WParam) *reinterpret_cast<vcl::DWORD*>(Message.WParam) = start;
      if (Message.LParam) *reinterpret_cast<vcl::DWORD*>(Message.LParam) = end;
      Message.Result = vcl::LRESULT((start & 0xFFFF) | ((end & 0xFFFF) << 16));
      break;
    }
    case vcl::EM_SETSEL: {
      const int start = int(Message.WParam), end = int(Message.LParam);
      if (start == -1) {
        SetSelLength(0);
      } else if (start == 0 && end == -1) {
        SelectAll();
      } else {
        const bool saved = typing_;
        typing_ = true;
        SetCaretPos(start + 1);
        typing_ = saved;
        selStart_ = caretPos_;
        // The 0-based end is exclusive: start 2 and end 5 select 3 characters from position 3,
        // with the caret at the start. An end before the start gives an empty selection.
        selLength_ = std::clamp(end - selStart_ + 1, 0, TextLength() + 1 - selStart_);
        RepaintText();
      }
      break;
    }
    case vcl::EM_GETRECT:
      if (Message.LParam) *reinterpret_cast<vcl::TRect*>(Message.LParam) = textRect_;
      break;
    case vcl::EM_GETMODIFY: Message.Result = modified_; break;
    case vcl::EM_SETMODIFY: SetModified(Message.WParam != 0); break;
    case vcl::EM_GETLINECOUNT: Message.Result = 1; break;
    case vcl::EM_LINELENGTH: Message.Result = TextLength(); break;
    case vcl::EM_REPLACESEL:
      ReplaceSelection(Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "");
      // A zero WParam means the change is not to be undoable; the whole history goes, not just
      // this record.
      if (Message.WParam == 0) ClearUndo();
      break;
    case vcl::EM_GETLINE: {
      // The caller's buffer holds its size in characters in its first 16-bit word: copy at most
      // that many, without a terminating zero.
      auto* buf = reinterpret_cast<char*>(Message.LParam);
      if (!buf) break;
      Word size;
      // The size shares the buffer with the result, so it is read before the copy; memcpy needs no
      // alignment of the buffer.
      std::memcpy(&size, buf, sizeof size);
      const std::string t = SknEditEncode(text_.substr(0, std::min<std::size_t>(text_.size(), size)));
      std::size_t n = t.size();
      if (n > size) {  // characters of several bytes: end before one that does not fit
        // With a size of 2, "aé" is 3 bytes; byte 2 continues a character, so the end moves back
        // to 1 and only "a" is copied.
        n = size;
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
      }
      std::copy_n(t.data(), n, buf);
      Message.Result = vcl::LRESULT(n);
      break;
    }
    case vcl::EM_LIMITTEXT: SetMaxLength(int(Message.WParam)); break;
    case vcl::EM_GETLIMITTEXT: Message.Result = maxLength_; break;
    case vcl::EM_CANUNDO: Message.Result = canUndo_; break;
    case vcl::EM_UNDO:
      Undo();
      Message.Result = canUndo_;
      break;
    case vcl::EM_EMPTYUNDOBUFFER:
      undo_->Clear();
      canUndo_ = false;
      break;
    case vcl::EM_SETREADONLY:
      SetReadOnly(Message.WParam != 0);
      Message.Result = 1;
      break;
    case vcl::EM_POSFROMCHAR:
      if (Message.WParam) {
        const int n = std::clamp(int(Message.LParam), 0, TextLength());
        auto* p = reinterpret_cast<TPoint*>(Message.WParam);
        // The width of the text before the character, moved by the text's left edge and the
        // scrolled part: 20 wide, left edge 3 and scrolled by 5 give 18.
        p->X = TextWidth(SknEditEncode(text_.substr(0, std::size_t(n)))) + textRect_.Left -
               scrollOffset_;
        p->Y = 0;
      }
      break;
    case vcl::EM_CHARFROMPOS: {
      // The cast to short keeps the sign, so a point left of the control packed as 0xFFFF is read
      // as -1.
      const int x = static_cast<short>(Message.LParam & 0xFFFF);
      const int y = static_cast<short>((Message.LParam >> 16) & 0xFFFF);
      Message.Result = CharFromPoint(y, x);
      break;
    }
    default: break;  // the multi-line, margin and handle messages: 0 or ignored
  }
}

}  // namespace korvane::widgets
