// The standard controls: panel, paint box, image, label, scroll bar, list box, edit, memo,
// combo box, button, check box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"

namespace korvane::vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

// A panel: a background, bevels and an optional centred caption; a container for other controls.
class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b) { bevelOuter_ = b; AlignControls(); Invalidate(); }
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b) { bevelInner_ = b; AlignControls(); Invalidate(); }
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w) { bevelWidth_ = w; AlignControls(); Invalidate(); }
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w) { borderWidth_ = w; AlignControls(); Invalidate(); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle b) { borderStyle_ = b; AlignControls(); Invalidate(); }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
  TVerticalAlignment VerticalAlignment() const { return vAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment a) { vAlignment_ = a; Invalidate(); }

 protected:
  void Paint() override;
  TRect AlignClientRect() const override;

 private:
  TBevelCut bevelOuter_ = bvRaised, bevelInner_ = bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
  TVerticalAlignment vAlignment_ = taVerticalCenter;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
};

// A place to draw on: Paint calls OnPaint; the canvas may be drawn on at any time.
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  using TGraphicControl::Canvas;
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// Shows a picture; its canvas is the picture's bitmap (created at the control's size when the
// picture is empty). Drawing on it repaints the control.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() { return &picture_; }
  void SetPicture(const TPicture& p) { picture_.Assign(&p); }
  TCanvas* Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool s) { stretch_ = s; Invalidate(); }
  bool Center() const { return center_; }
  void SetCenter(bool c) { center_ = c; Invalidate(); }
  bool Proportional() const { return proportional_; }
  void SetProportional(bool p) { proportional_ = p; Invalidate(); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);

 protected:
  void Paint() override;
  virtual void PictureChanged(TObject* Sender);
  TRect DestRect() const;

 private:
  TPicture picture_;
  bool stretch_ = false, center_ = false, proportional_ = false, transparent_ = false;
  bool autoSize_ = false, drawing_ = false;
};

// A caption drawn on the parent.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l) { layout_ = l; Invalidate(); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a) { autoSize_ = a; AdjustBounds(); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w) { wordWrap_ = w; AdjustBounds(); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t) { transparent_ = t; Invalidate(); }

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool autoSize_ = true, wordWrap_ = false, transparent_ = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop,
                   scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v) { SetParams(position_, v, max_); }
  void SetMax(int v) { SetParams(position_, min_, v); }
  void SetPosition(int v) { SetParams(v, min_, max_); }
  // Sets all three at once; Position is kept within [Min, Max - PageSize + 1]. Change follows
  // when the position moved.
  void SetParams(int APosition, int AMin, int AMax);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int v);
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int v);
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

 private:
  void SyncWidget();
  void WidgetMoved(int value, TScrollCode code);
  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0, max_ = 100, position_ = 0, smallChange_ = 1, largeChange_ = 1, pageSize_ = 0;
  bool syncing_ = false;
  friend struct ScrollBarBridge;
};

// ---- List box
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual };
enum TOwnerDrawFlag : unsigned { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8,
                                 odFocused = 16, odDefault = 32, odComboBoxEdit = 64 };
class TOwnerDrawState {
 public:
  constexpr TOwnerDrawState() = default;
  constexpr TOwnerDrawState(std::initializer_list<TOwnerDrawFlag> l) { for (auto f : l) bits_ |= f; }
  constexpr bool Contains(TOwnerDrawFlag f) const { return (bits_ & f) != 0; }
  constexpr TOwnerDrawState& operator<<(TOwnerDrawFlag f) { bits_ |= f; return *this; }
  constexpr unsigned Bits() const { return bits_; }

 private:
  unsigned bits_ = 0;
};
class TWinControl;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect,
                                          TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

struct ListBoxPrivate;

// A list of rows, standard or owner-drawn with fixed or variable height. Items carry attached
// objects. In owner-drawn styles DrawItem (OnDrawItem) draws a row on Canvas, in the list's
// client coordinates, while the list paints; MeasureItem (OnMeasureItem) asks for row heights.
class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items();
  void SetItems(const TStrings& s) { Items()->Assign(s); }
  int Count() { return Items()->Count(); }
  int ItemIndex() const;
  void SetItemIndex(int i);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool m);
  int SelCount() const;
  bool Selected(int i) const;
  void SetSelected(int i, bool s);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle s);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool s);
  int TopIndex() const;
  void SetTopIndex(int i);
  int ItemAtPos(TPoint p, bool existing) const;
  TRect ItemRect(int index) const;
  void Clear();
  // Heights are asked again (after fonts or contents of owner-drawn rows changed).
  void ResetItemHeights();
  using TWinControl::Canvas;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct ListBoxPrivate;
  friend class ListBoxStrings;
  friend class ListBoxDelegate;
  std::unique_ptr<ListBoxPrivate> lb_;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 16;
  bool multiSelect_ = false, sorted_ = false;
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
};

// A one-line edit field.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  void SetText(const std::string& s) override;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int m);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  void SelectAll();
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  int maxLength_ = 0;
  bool readOnly_ = false, syncing_ = false;
  char passwordChar_ = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct MemoPrivate;

// A multi-line text field; Lines reads and writes its text line by line.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStrings* Lines();
  void SetText(const std::string& s) override;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  void Clear() { SetText(""); }
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  friend struct MemoPrivate;
  std::unique_ptr<MemoPrivate> memo_;
  bool readOnly_ = false, wordWrap_ = true, syncing_ = false;
  TScrollStyle scrollBars_ = ssNone;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed,
                      csOwnerDrawVariable };

// ---- Owner drawing: what CN_DRAWITEM and CN_MEASUREITEM carry in LParam (a pointer to the
// structure), with the system's numbers.
constexpr UINT ODT_COMBOBOX = 3, ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
               ODS_FOCUS = 0x10, ODS_DEFAULT = 0x20, ODS_COMBOBOXEDIT = 0x1000;
struct TDrawItemStruct {
  UINT CtlType = 0, CtlID = 0;
  int itemID = -1;  // -1: no item (an empty selection field)
  UINT itemAction = ODA_DRAWENTIRE, itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;  // the canvas to draw on, in the control's client coordinates
  TRect rcItem;
  std::uintptr_t itemData = 0;
};
struct TMeasureItemStruct {
  UINT CtlType = 0, CtlID = 0;
  int itemID = -1;
  UINT itemWidth = 0, itemHeight = 0;  // proposed on the way in, the answer on the way out
  std::uintptr_t itemData = 0;
};
// The owner-draw state flags of an item state.
TOwnerDrawState OwnerDrawStateOf(UINT itemState);

// Combo box messages and notifications (CN_COMMAND carries the notification in HIWORD(WParam)).
constexpr UINT CB_SHOWDROPDOWN = 0x014F, CB_SETITEMHEIGHT = 0x0153, CB_GETITEMHEIGHT = 0x0154,
               CB_GETDROPPEDSTATE = 0x0157, CB_GETDROPPEDWIDTH = 0x015F,
               CB_SETDROPPEDWIDTH = 0x0160;
constexpr int CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4,
              CBN_EDITCHANGE = 5, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;

struct ComboPrivate;
class ComboStrings;

// A combo box on QComboBox. A pick (mouse or keys) arrives as CN_COMMAND with CBN_SELCHANGE,
// after the list has closed when the pick was a click; opening and closing the list as
// CBN_DROPDOWN and CBN_CLOSEUP. Paint messages follow the widget's own painting, with the
// control's canvas over the whole control.
//
// Owner-drawn styles: every item, and the selection field of the closed box (state
// ODS_COMBOBOXEDIT), is drawn through CN_DRAWITEM; the default handling calls DrawItem
// (OnDrawItem) on Canvas, which is the item's canvas meanwhile. Item heights come from
// CN_MEASUREITEM with ItemHeight proposed, asked once per item as it is added (MeasureItem only
// in csOwnerDrawVariable) and again for all items after a style or ItemHeight change and on
// RecreateWnd; the closed box is ItemHeight + 6 high. CB_GETITEMHEIGHT answers an item's height.
class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items();
  int ItemIndex() const;
  void SetItemIndex(int i);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);
  void SetText(const std::string& s) override;
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  bool DroppedDown() const;
  void SetDroppedDown(bool d);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool s);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int m);
  void Clear();
  // The canvas of the item being drawn while CN_DRAWITEM is handled, else the control's own.
  TCanvas* Canvas() { return itemCanvas_ ? itemCanvas_ : TWinControl::Canvas(); }
  void Dispatch(TMessage& Message) override;
  // The widget paints itself: painting now asks it to.
  void Update() override;
  void Repaint() override;
  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  // Messages of the edit part (editable styles): WM_SETFOCUS and WM_KILLFOCUS as its focus moves.
  virtual void ComboWndProc(TMessage& Message) { (void)Message; }
  // Window re-creation measures the items again.
  void CreateWnd() override;
  // Asks every item's height again, as a new window would (with no selection meanwhile).
  void MeasureItems();

 private:
  friend struct ComboPrivate;
  friend class ComboStrings;
  friend class ComboWidget;
  friend class ComboDelegate;
  friend class ComboWatcher;
  void ApplyStyle();
  void WatchEdit();
  ComboStrings* Strings() const;
  TCanvas* OwnCanvas();
  // CN_MEASUREITEM's answer for one item.
  int MeasuredHeight(int Index);
  std::unique_ptr<ComboPrivate> combo_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8, itemHeight_ = 16, droppedWidth_ = 0, maxLength_ = 0;
  bool syncing_ = false, sorted_ = false;
  TCanvas* itemCanvas_ = nullptr;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
};

// Button styles of the window style (the low four bits), button messages and states.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF;
constexpr UINT BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3;
constexpr LRESULT BST_PUSHED = 0x4, BST_FOCUS = 0x8;
// WM_GETDLGCODE answers: a control answering DLGC_WANTALLKEYS (or non-zero to
// CM_WANTSPECIALKEY) keeps Enter and Escape from the form's buttons.
constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                  DLGC_WANTCHARS = 0x80;

// A push button; a ModalResult other than mrNone closes a modal form with that result.
// Enter presses the focused button, else the form's Default button, and Escape the Cancel
// button (CM_DIALOGKEY). As the focus moves, CM_FOCUSCHANGED tells each button whether it is
// the one Enter would press (SetButtonStyle). With BS_OWNERDRAW in CreateParams the button's
// look is whatever CN_DRAWITEM draws (states ODS_SELECTED while pushed, ODS_FOCUS, ODS_DISABLED)
// instead of the widget's own. BM_SETSTATE pushes or releases it without a click.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Default() const { return default_; }
  void SetDefault(bool d);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool c) { cancel_ = c; }
  void SetText(const std::string& s) override;
  // Presses the button from code (as a click would).
  void ClickButton() { Click(); }
  // Whether Enter would press this button now.
  bool Active() const { return active_; }
  void Dispatch(TMessage& Message) override;

 protected:
  void Click() override;
  void CreateParams(TCreateParams& Params) override;
  // Called when the button becomes or stops being the one Enter presses.
  virtual void SetButtonStyle(bool ADefault) { (void)ADefault; }

 private:
  friend class ButtonWidget;
  void FocusChanged(TWinControl* Focused);
  TModalResult modalResult_ = mrNone;
  bool default_ = false, cancel_ = false, active_ = false;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  void SetText(const std::string& s) override;

 private:
  bool checked_ = false, syncing_ = false;
};

}  // namespace korvane::vcl
