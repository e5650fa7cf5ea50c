// TSknBaseEdit (unit SknBaseEdit): the text engine of the library's self-drawn edit. It keeps its
// own text, caret and selection, answers keys, mouse selection, dragging the selected text, the
// clipboard, an undo stack, a default context menu and the platform's edit messages, and draws
// its frame. Drawing the text, placing the caret and mapping x to a character are virtual; the
// single-line edit (custom_edit.h) supplies them.
//
// Positions are 1-based characters; the caret stands before the character at CaretPos
// (1 .. length + 1). A CR LF pair is never split by the caret, a selection or an edit.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/panels.h"

namespace korvane::widgets {

class TSknCaret;
class TSknDynLIFOBuffer;
class TSknTimer;
struct TSknUndoRecord;

enum TSknEditOption : unsigned { eoNarrowHeight = 1, eoSuppressDefaultMenu = 2 };
using TSknEditOptions = unsigned;  // TSknEditOption bits
enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
using TSknTextChangeEvent = std::function<void(TObject* Sender, int At)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The edit-state flags every edit shares, kept in the application object's EditMode.
constexpr std::uint8_t emInsert = 1, emShift = 2, emCtrl = 4, emAlt = 8;

class TSknBaseEdit : public TSknCustomBevelPanel, public ISknFaceEditable {
 public:
  explicit TSknBaseEdit(TComponent* AOwner);
  ~TSknBaseEdit() override;

  // ---- the text model
  // The content as UTF-8 (the control's text follows it).
  std::string Text() const;
  int TextLength() const { return int(text_.size()); }
  int CaretPos() const { return caretPos_; }
  void SetCaretPos(int Value);
  int SelStart() const { return selStart_; }
  void SetSelStart(int Value) { selStart_ = Value; }
  int SelLength() const { return selLength_; }
  void SetSelLength(int Value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value) { maxLength_ = Value < 0 ? 0 : Value; }
  std::string SelectedText() const;
  // Replaces the selection with Text (empty deletes): the one way the user's edits change the
  // text, with an undo record, MaxLength and the CR LF protection.
  void ReplaceSelection(const std::string& Text);
  void Undo();
  void ClearUndo();
  bool CanUndo() const { return canUndo_; }
  bool CanRedo() const { return canRedo_; }
  void SelectAll();
  virtual void SelectWord();
  void CopyToClipboard();
  virtual void CutToClipboard();
  virtual void PasteFromClipboard();
  virtual void ClearAll();
  void LineStart();
  void LineEnd();
  void WordLeft();
  void WordRight();
  int TextWidth(const std::string& S);
  virtual int TextHeight(const std::string& S);
  TSknDynLIFOBuffer* UndoStack() const { return undo_; }
  TSknDynLIFOBuffer* RedoStack() const { return redo_; }

  // ---- properties
  TSknCaret* Caret() const { return caret_; }
  void SetCaret(TSknCaret* Value);
  bool TabOnEnter = false;
  TSknEditOptions Options() const { return options_; }
  void SetOptions(TSknEditOptions Value);
  vcl::TAlignment Alignment() const { return alignment_; }
  TSkn3DCaption* Font3D() const { return font3D_; }
  void SetFont3D(TSkn3DCaption* Value);
  TColor HighlightText() const { return highlightText_; }
  void SetHighlightText(TColor Value);
  TColor HighlightBack() const { return highlightBack_; }
  void SetHighlightBack(TColor Value);
  bool FocusOnMouseAbove() const { return focusOnMouseAbove_; }
  void SetFocusOnMouseAbove(bool Value) { focusOnMouseAbove_ = Value; }
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value) { oemConvert_ = Value; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool Value) { autoSelect_ = Value; }
  bool Modified() const { return modified_; }
  void SetModified(bool Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value) { readOnly_ = Value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value) { hideSelection_ = Value; }
  TEditCharCase CharCase() const { return charCase_; }
  virtual void SetCharCase(TEditCharCase Value) { charCase_ = Value; }
  bool UseGlobalTimer = false;
  // Stored only: the input-method settings have no effect here.
  int ImeMode = 0;
  std::string ImeName;
  // Whether the user may edit from the keyboard and the clipboard (ReadOnly aside).
  bool Editable() const { return editable_; }
  // Insert mode of all edits (the application's edit-state flag 1).
  static bool InsertMode();
  static void SetInsertMode(bool Value);
  // The rectangles: inner, text area (without the custom buttons) and text (Part of custom edit).
  vcl::TRect InnerRect() const { return innerRect_; }
  vcl::TRect TextAreaRect() const { return textAreaRect_; }
  vcl::TRect TextRect() const { return textRect_; }
  int ScrollOffset() const { return scrollOffset_; }
  bool SelectionHidden() const { return selectionHidden_; }
  bool Dragging() const { return dragging_; }

  TSknTextChangeEvent OnTextChangedAt;
  TNotifyEvent OnCursorPosChanged, OnModified, OnChange;
  TContextPopupEvent OnContextPopup;
  // Shown on a right click instead of the default menu (linked, not owned).
  vcl::TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(vcl::TPopupMenu* Value);

  void SetText(const std::string& S) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Loaded() override;

  // ISknFaceEditable: a face controller shows the modified and read-only looks from these.
  bool FaceModified() override { return modified_; }
  bool FaceReadOnly() override { return readOnly_; }
  bool FaceWrongData() override { return false; }

 protected:
  // ---- the hooks of the single-line edit and the auto-complete
  virtual void BuildRects();
  virtual void BuildRectsWithBuffer() { BuildRects(); }
  virtual int CharFromPoint(int /*Y*/, int /*X*/) { return 0; }
  // True while the selection is a tail the auto-complete added (Backspace takes it too).
  virtual bool TextSelectedByCompletion() { return false; }
  virtual void DoChange();
  // The text was replaced as a whole (Text, WM_SETTEXT).
  virtual void TextSet();
  virtual void BeforeGetText() {}
  virtual void PaintText(int /*Position*/) {}
  virtual int CharIndexFromX(int /*X*/) { return caretPos_; }
  virtual void CursorPosChanged();
  virtual void TextChangedAt(int Position);
  virtual void BeforeChange() {}
  virtual void AfterChange() {}
  virtual void BeforeInsert(int /*Position*/, std::string& /*Text*/) {}
  virtual void AfterDelete(int /*Position*/, const std::string& /*Deleted*/) {}
  virtual void EraseTextBackground(const vcl::TRect& Rect);
  virtual bool CanEdit() { return !readOnly_; }
  virtual bool CanCopy() { return true; }
  virtual bool RepaintOnFocusLoss() { return IsThemed() && Flat(); }
  virtual bool MultiLine() { return false; }
  virtual void RectsBuilt() {}
  virtual void AdjustTextArea(vcl::TRect& /*Rect*/) {}
  virtual vcl::TRect GetInnerRect();
  // The selection's length limited to Size; the characters are not copied.
  virtual int SelectedTextLength(char* Buffer, int Size);
  // Places the platform caret for the caret position; nothing here.
  virtual void UpdateCaretPos() {}
  // Puts the platform caret at (X, Y) of the text, adjusted for the caret style.
  void PlaceCaret(int X, int Y);

  // The text replaced without undo, Modified or events (Text setter of the single-line edit).
  void StoreText(const std::string& S);
  const std::u32string& Chars() const { return text_; }
  void SetAlignmentValue(vcl::TAlignment Value) { alignment_ = Value; }
  void SetScrollOffset(int Value) { scrollOffset_ = Value < 0 ? 0 : Value; }
  void SetSelectAllMovesCaret(bool Value) { selectAllMovesCaret_ = Value; }
  int VerticalInset() const { return verticalInset_; }
  void SetRects(const vcl::TRect& Inner, const vcl::TRect& Area, const vcl::TRect& Text) {
    innerRect_ = Inner;
    textAreaRect_ = Area;
    textRect_ = Text;
  }

  void Paint() override;
  void KeyDown(Word& Key, vcl::TShiftState Shift) override;
  void KeyUp(Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void DoEnter() override;
  void DoExit() override;
  void DoMouseEnter() override;
  void DoMouseExit() override;
  void FontChanged() override;
  void WMSize(vcl::TMessage& Message) override;
  void WMEraseBkgnd(vcl::TMessage& Message) override { Message.Result = 1; }
  void TextChanged() override {}  // the edit repaints its text itself
  bool IsReadOnly() override { return readOnly_; }
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void ThemeChanged() override;
  using TSknCustomBevelPanel::Changed;
  void Changed(TObject* Sender) override;
  void DrawFlatBorder() override;
  void DrawSunkenBorder() override;
  // Repaints the text (PaintText at the caret).
  void RepaintText() { PaintText(caretPos_); }

 private:
  void UpdateSelection();
  // Widens a selection so that it never splits CR LF; without a selection moves a start on LF
  // back onto its CR and, when Overwrite, takes the character (or the pair) at the start.
  void ProtectLineBreaks(int& S, int& L, bool Overwrite) const;
  void RecordEditState();
  void ShowDefaultMenu(TPoint ClientPos);
  void DeleteSelection();
  void StartAutoScroll();
  void StopAutoScroll();
  void AutoScrollTick(TObject* Sender);
  void DropText();
  void PushUndo(TSknUndoRecord* Record);
  void EditMessage(vcl::TMessage& Message);
  bool IsDelimiter(int Pos) const;
  int WordLeftFrom(int Pos) const;
  int WordRightFrom(int Pos) const;
  char32_t At(int Pos) const { return text_[std::size_t(Pos - 1)]; }

  int lastMouseX_ = 0;
  TSknCaret* caret_;
  bool editable_ = true, undoing_ = false, canUndo_ = true, canRedo_ = false;
  TSknEditOptions options_ = 0;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  TSkn3DCaption* font3D_;
  vcl::TCursor savedCursor_ = vcl::crDefault;
  TSknTimer* scrollTimer_ = nullptr;
  int verticalInset_ = 1;
  int prevCaret_ = 1;
  int maxLength_ = 0;
  int selLength_ = 0;
  TSknDynLIFOBuffer* undo_;
  TSknDynLIFOBuffer* redo_;
  TColor highlightText_ = vcl::clHighlightText, highlightBack_ = vcl::clHighlight;
  bool dragging_ = false, mouseDown_ = false, focusOnMouseAbove_ = false, oemConvert_ = false;
  bool autoSelect_ = false, modified_ = false, readOnly_ = false, typing_ = false;
  bool hideSelection_ = true;
  TEditCharCase charCase_ = ecNormal;
  std::u32string text_;
  bool selectAllMovesCaret_ = false, wordSelect_ = true, extend_ = false;
  bool selectionHidden_ = true;
  vcl::TRect innerRect_, textAreaRect_, textRect_;
  int caretPos_ = 1;
  int selStart_ = 1;
  int scrollOffset_ = 0;
  bool deletion_ = false;
  bool moving_ = false;  // a dragged text is being moved
  vcl::TPopupMenu* popupMenu_ = nullptr;
};

// UTF-8 to characters and back; a byte that starts no valid sequence is taken as Latin-1.
std::u32string SknEditDecode(const std::string& S);
std::string SknEditEncode(const std::u32string& S);

}  // namespace korvane::widgets
