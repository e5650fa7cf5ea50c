// The combo box on QComboBox: items with objects, sorting, the owner-drawn styles through
// CN_DRAWITEM and CN_MEASUREITEM, and the list's notifications as CN_COMMAND.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdio>

#include "platform/vcl/internal.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::vcl {

using detail::CheckListIndex;
using detail::Q;
using detail::S;

// Turns the bits of an item state into the set that drawing handlers receive. The bits are tested
// independently, so ODS_SELECTED | ODS_FOCUS gives both odSelected and odFocused; bits not tested
// here are dropped.
TOwnerDrawState OwnerDrawStateOf(UINT s) {
  TOwnerDrawState st;
  if (s & ODS_SELECTED) st << odSelected;
  if (s & ODS_GRAYED) st << odGrayed;
  if (s & ODS_DISABLED) st << odDisabled;
  if (s & ODS_CHECKED) st << odChecked;
  if (s & ODS_FOCUS) st << odFocused;
  if (s & ODS_DEFAULT) st << odDefault;
  if (s & ODS_COMBOBOXEDIT) st << odComboBoxEdit;
  return st;
}

namespace {

bool OwnerDrawn(TComboBoxStyle s) { return s == csOwnerDrawFixed || s == csOwnerDrawVariable; }

// Sends one item to the control's CN_DRAWITEM with `painter` behind the control's canvas.
void SendDrawItem(TCustomComboBox* c, TCanvas* canvas, QPainter* painter, TDrawItemStruct& dis) {
  // The canvas borrows the painter only for this call. A std::exception from a handler is logged
  // and stopped here, so it does not travel through Qt's paint code and the canvas is still
  // detached before the painter goes away.
  canvas->AttachPainter(painter);
  try {
    c->Perform(CN_DRAWITEM, 0, LPARAM(&dis));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane: drawing a combo box item failed: %s\n", e.what());
  }
  canvas->DetachPainter();
}

}  // namespace

// The items; the text lives in the widget, the objects and measured heights beside it.
class ComboStrings : public TStrings {
 public:
  explicit ComboStrings(TCustomComboBox* c) : c_(c) {}
  int Count() const override { return Box()->count(); }
  std::string Get(int i) const override { Check(i); return S(Box()->itemText(i)); }
  // Replaces the text only: the item keeps its object, its measured height and its place, even in
  // a sorted list.
  void Put(int i, const std::string& s) override { Check(i); Box()->setItemText(i, Q(s)); }
  TObject* GetObject(int i) const override { Check(i); return objects_[std::size_t(i)]; }
  void PutObject(int i, TObject* o) override { Check(i); objects_[std::size_t(i)] = o; }
  void Clear() override {
    // While the guard is held, the edit-text changes the widget makes are not taken for typing and
    // raise no Change().
    Guard g(c_);
    Box()->clear();
    objects_.clear();
    heights.clear();
  }
  void Delete(int i) override {
    // The index is checked before anything is removed, then the same position goes from the
    // widget, objects_ and heights, which must stay equally long.
    Check(i);
    Guard g(c_);
    Box()->removeItem(i);
    objects_.erase(objects_.begin() + i);
    heights.erase(heights.begin() + i);
  }
  // A new item never selects itself (the widget would pick the first one of an empty list);
  // owner-drawn items are measured as they arrive.
  void Insert(int i, const std::string& s) override {
    // The bound is one more than the count because appending is allowed: with 3 items, position 3
    // is valid.
    CheckListIndex(i, Count() + 1);
    Guard g(c_);
    QComboBox* box = Box();
    const int was = box->currentIndex();
    // Typed text is saved before the insertion, since a selection made by the widget would
    // overwrite it.
    const QString edit = box->isEditable() ? box->currentText() : QString();
    box->insertItem(i, Q(s));
    objects_.insert(objects_.begin() + i, nullptr);
    // The default height goes in first, so the lists are already aligned when MeasuredHeight()
    // runs the control's handler below. The item's object is still null during that call.
    heights.insert(heights.begin() + i, c_->ItemHeight());
    if (was < 0 && box->currentIndex() >= 0) {
      box->setCurrentIndex(-1);
      if (box->isEditable()) box->setEditText(edit);
    }
    if (OwnerDrawn(c_->Style())) heights[std::size_t(i)] = c_->MeasuredHeight(i);
  }
  int Add(const std::string& s) override {
    int i = Count();
    // A sorted combo box orders its items without regard to case, as the system's does.
    if (c_->Sorted()) {
      // Skips every item that is less than or equal to the new one, so equal texts keep their
      // order of arrival: adding "APPLE" to "apple", "Pear" gives position 1. This relies on the
      // list being in order already.
      i = 0;
      while (i < Count() && CompareText(Get(i), s) <= 0) ++i;
    }
    Insert(i, s);
    return i;
  }
  std::vector<int> heights;  // per item, as CN_MEASUREITEM answered

 private:
  // Sets syncing_ for a scope and puts the earlier value back, so a guard taken while the flag is
  // already set does not clear it too soon.
  struct Guard {
    explicit Guard(TCustomComboBox* c) : c_(c), was_(c->syncing_) { c->syncing_ = true; }
    ~Guard() { c_->syncing_ = was_; }
    TCustomComboBox* c_;
    bool was_;
  };
  QComboBox* Box() const { return static_cast<QComboBox*>(c_->Widget()); }
  void Check(int i) const { CheckListIndex(i, Count()); }
  TCustomComboBox* c_;
  // One entry per item, in item order. The objects are not owned: Clear() and Delete() drop the
  // pointers without deleting anything.
  std::vector<TObject*> objects_;
};

// Draws the items of the drop-down list through CN_DRAWITEM, at the measured heights.
class ComboDelegate : public QStyledItemDelegate {
 public:
  explicit ComboDelegate(TCustomComboBox* c) : c_(c) {}
  // After this paint() draws nothing and sizeHint() uses a fixed height, so the delegate can
  // outlive the control.
  void Detach() { c_ = nullptr; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!c_) return;
    TDrawItemStruct dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = index.row();
    // Qt reports enabled where the item state wants disabled, so that flag is inverted.
    dis.itemState = (option.state & QStyle::State_Selected ? ODS_SELECTED : 0) |
                    (option.state & QStyle::State_HasFocus ? ODS_FOCUS : 0) |
                    (option.state & QStyle::State_Enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = c_->Handle();
    dis.hDC = c_->OwnCanvas();
    dis.rcItem = detail::TR(option.rect);
    SendDrawItem(c_, c_->OwnCanvas(), painter, dis);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The height comes from the measured list; a row without an entry there gets the control's
    // item height, and 16 serves once the control is gone.
    int h = c_ ? c_->ItemHeight() : 16;
    if (c_) {
      const auto& heights = c_->Strings()->heights;
      if (index.row() >= 0 && std::size_t(index.row()) < heights.size())
        h = heights[std::size_t(index.row())];
    }
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, std::max(1, h));
  }

 private:
  TCustomComboBox* c_;
};

// The wrapped widget: owner-drawn styles draw the selection field themselves, and the control's
// paint message follows every paint.
class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(TCustomComboBox* c) : c_(c) {}
  void Detach() { c_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!c_) {
      QComboBox::paintEvent(e);
      return;
    }
    // The style draws the frame and arrow with text and icon blanked, then the field inside goes
    // through the same CN_DRAWITEM path as the list's items.
    if (OwnerDrawn(c_->Style())) {
      QStylePainter sp(this);
      QStyleOptionComboBox opt;
      initStyleOption(&opt);
      opt.currentText.clear();
      opt.currentIcon = QIcon();
      sp.drawComplexControl(QStyle::CC_ComboBox, opt);
      const QRect field =
          style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
      TDrawItemStruct dis;
      dis.CtlType = ODT_COMBOBOX;
      // With nothing selected this is -1, for which Dispatch() fills the background and does not
      // call DrawItem().
      dis.itemID = currentIndex();
      dis.itemState = ODS_COMBOBOXEDIT | (isEnabled() ? 0 : ODS_DISABLED);
      // The field is highlighted only while it has the focus and the list is closed; with the list
      // open, the highlight belongs to the list's item.
      if (hasFocus() && !c_->DroppedDown()) dis.itemState |= ODS_SELECTED | ODS_FOCUS;
      dis.hwndItem = c_->Handle();
      dis.hDC = c_->OwnCanvas();
      dis.rcItem = detail::TR(field);
      SendDrawItem(c_, c_->OwnCanvas(), &sp, dis);
    } else {
      QComboBox::paintEvent(e);
    }
    // The style painter above has ended with its block by now. Qt allows one active painter per
    // widget, so this one must not start earlier.
    QPainter p(this);
    TCanvas* canvas = c_->OwnCanvas();
    canvas->AttachPainter(&p);
    try {
      c_->Perform(WM_PAINT, WPARAM(canvas));
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "korvane: painting a combo box failed: %s\n", ex.what());
    }
    canvas->DetachPainter();
  }

 private:
  TCustomComboBox* c_;
};

// Turns the showing and hiding of the drop-down list, and the focus of the edit part, into the
// control's messages.
class ComboWatcher : public QObject {
 public:
  explicit ComboWatcher(TCustomComboBox* c) : c_(c) {}
  void Detach() { c_ = nullptr; }
  // The window holding the list, set by the constructor. Events from any other watched object are
  // taken as coming from the edit part.
  QObject* popup = nullptr;

 protected:
  // Only observes: the result is always false, so the popup and the edit still handle each event
  // themselves.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!c_) return false;
    if (watched == popup) {
      if (e->type() == QEvent::Show)
        c_->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), LPARAM(c_->Handle()));
      else if (e->type() == QEvent::Hide)
        c_->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), LPARAM(c_->Handle()));
    } else if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      TMessage m;
      m.Msg = e->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
      c_->ComboWndProc(m);
    }
    return false;
  }

 private:
  TCustomComboBox* c_;
};

// The Qt side of the control. Only items is owned through this struct; the delegate and watcher
// are children of the widget and are deleted with it.
struct ComboPrivate {
  std::unique_ptr<ComboStrings> items;
  ComboWidget* widget = nullptr;
  ComboDelegate* delegate = nullptr;
  QAbstractItemDelegate* standardDelegate = nullptr;
  ComboWatcher* watcher = nullptr;
  QLineEdit* watchedEdit = nullptr;
};

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), combo_(std::make_unique<ComboPrivate>()) {
  auto* box = new ComboWidget(this);
  combo_->widget = box;
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  // A list, not a menu, in every style: menu-like popups ignore the number of visible items.
  box->setStyleSheet("QComboBox { combobox-popup: 0; }");
  // ComboStrings reaches the box through Widget(), so the box must be adopted before the list is
  // used.
  AdoptWidget(box);
  combo_->items = std::make_unique<ComboStrings>(this);
  combo_->delegate = new ComboDelegate(this);
  combo_->delegate->setParent(box);
  // Remembered before ApplyStyle() can install the drawing delegate, so that the other styles and
  // the destructor can put it back.
  combo_->standardDelegate = box->itemDelegate();
  combo_->watcher = new ComboWatcher(this);
  combo_->watcher->setParent(box);
  combo_->watcher->popup = box->view()->window();
  combo_->watcher->popup->installEventFilter(combo_->watcher);
  WatchEdit();
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  // A pick by mouse or keys; after a click the list has already closed.
  QObject::connect(box, QOverload<int>::of(&QComboBox::activated), [this](int) {
    // Qt emits activated only for a choice by the user, so SetItemIndex() does not lead here.
    Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), LPARAM(Handle()));
  });
  QObject::connect(box, &QComboBox::editTextChanged, [this](const QString& t) {
    // Only typing in an editable style counts. Changes the control makes itself run with syncing_
    // set, and without this test they would raise OnChange.
    if (syncing_ || style_ == csDropDownList || OwnerDrawn(style_)) return;
    TControl::SetText(S(t));
    Change();
  });
}

TCustomComboBox::~TCustomComboBox() {
  // None of these objects is deleted here, so each first drops its pointer to the control; a later
  // paint, size request or event then finds null instead of a destroyed control.
  combo_->widget->Detach();
  combo_->delegate->Detach();
  combo_->watcher->Detach();
  combo_->widget->setItemDelegate(combo_->standardDelegate);
}

TStrings* TCustomComboBox::Items() { return combo_->items.get(); }
ComboStrings* TCustomComboBox::Strings() const { return combo_->items.get(); }
int TCustomComboBox::ItemIndex() const { return combo_->widget->currentIndex(); }

// Selects an item without raising OnSelect or OnChange. An index outside the list means no
// selection: with 3 items, 3 becomes -1.
void TCustomComboBox::SetItemIndex(int i) {
  syncing_ = true;
  QComboBox* box = combo_->widget;
  box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
  // If the index was -1 already, the call above changes nothing and typed text would remain, so it
  // is cleared explicitly.
  if (i < 0 && box->isEditable()) box->setEditText(QString());
  TControl::SetText(S(box->currentText()));
  syncing_ = false;
}

void TCustomComboBox::SetStyle(TComboBoxStyle s) {
  style_ = s;
  ApplyStyle();
}

// Brings the widget in line with style_: whether it can be edited, which delegate draws the list
// and, for owner-drawn styles, the item heights and the control's own height.
void TCustomComboBox::ApplyStyle() {
  QComboBox* box = combo_->widget;
  syncing_ = true;
  box->setEditable(style_ == csDropDown || style_ == csSimple);
  syncing_ = false;
  // Switching editability creates or removes the line edit, so the watcher has to be attached
  // again after it.
  WatchEdit();
  if (OwnerDrawn(style_)) {
    box->setItemDelegate(combo_->delegate);
    MeasureItems();
    // The field takes one item plus 6 pixels for its surroundings: an item height of 16 gives a
    // control 22 high.
    SetBounds(Left(), Top(), Width(), itemHeight_ + 6);
  } else {
    box->setItemDelegate(combo_->standardDelegate);
  }
  box->update();
}

void TCustomComboBox::WatchEdit() {
  QLineEdit* edit = combo_->widget->lineEdit();
  // The filter is installed once per line edit. A null edit is recorded too, so the next one
  // created counts as new.
  if (edit == combo_->watchedEdit) return;
  combo_->watchedEdit = edit;
  if (edit) edit->installEventFilter(combo_->watcher);
}

// An editable box takes any text. Otherwise the item with exactly this text, case included, is
// selected, or none if there is no such item; the control stores the given text in both cases.
void TCustomComboBox::SetText(const std::string& s) {
  QComboBox* box = combo_->widget;
  syncing_ = true;
  if (box->isEditable()) box->setEditText(Q(s));
  else box->setCurrentIndex(box->findText(Q(s)));
  syncing_ = false;
  TControl::SetText(s);
}

void TCustomComboBox::SetDropDownCount(int n) {
  dropDownCount_ = n;
  // The widget always gets at least 1, while the property keeps the number it was given.
  combo_->widget->setMaxVisibleItems(std::max(1, n));
}

void TCustomComboBox::SetItemHeight(int h) {
  if (h <= 0) return;
  itemHeight_ = h;
  // In the owner-drawn styles both the measured heights and the control's height derive from this
  // value, so both are worked out again.
  if (OwnerDrawn(style_)) ApplyStyle();
}

bool TCustomComboBox::DroppedDown() const {
  return combo_->watcher->popup && static_cast<QWidget*>(combo_->watcher->popup)->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool d) {
  if (d == DroppedDown()) return;
  if (d) combo_->widget->showPopup();
  else combo_->widget->hidePopup();
}

// Switching sorting on reorders the present items together with their objects; switching it off
// leaves the order as it is.
void TCustomComboBox::SetSorted(bool s) {
  if (s == sorted_) return;
  sorted_ = s;
  if (!s) return;
  TStringList copy;
  for (int i = 0; i < Items()->Count(); ++i) copy.AddObject(Items()->Get(i), Items()->GetObject(i));
  copy.Sort();
  // The selection is kept by text, not by position: with "b" selected in "b", "a", it moves from
  // index 0 to 1. The text is read before the items are replaced.
  const std::string text = Text();
  Items()->Assign(copy);
  SetItemIndex(Items()->IndexOf(text));
}

void TCustomComboBox::SetMaxLength(int m) {
  // Zero or less means no limit of the control's own; the edit then gets 32767, the default of
  // QLineEdit.
  maxLength_ = std::max(0, m);
  if (QLineEdit* edit = combo_->widget->lineEdit()) edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TCustomComboBox::Clear() { Items()->Clear(); SetText(""); }

void TCustomComboBox::Update() {
  // The widget paints itself; painting now is asking it to.
  if (combo_->widget->isVisible()) combo_->widget->repaint();
}

void TCustomComboBox::Repaint() { Update(); }

TCanvas* TCustomComboBox::OwnCanvas() { return TWinControl::Canvas(); }

// Asks for one item's height by a CN_MEASUREITEM message that starts from the default height.
// Dispatch() writes the answer into the struct, and a result below 1 is raised to 1.
int TCustomComboBox::MeasuredHeight(int Index) {
  TMeasureItemStruct mis;
  mis.CtlType = ODT_COMBOBOX;
  mis.itemID = Index;
  mis.itemWidth = UINT(std::max(0, Width()));
  mis.itemHeight = UINT(itemHeight_);
  Perform(CN_MEASUREITEM, 0, LPARAM(&mis));
  return std::max(1, int(mis.itemHeight));
}

void TCustomComboBox::MeasureItems() {
  ComboStrings* items = combo_->items.get();
  QComboBox* box = combo_->widget;
  const int count = items->Count();
  if (count > 0) {
    // A new window is filled with no selection; it comes back afterwards.
    const int index = box->currentIndex();
    syncing_ = true;
    // The selection is taken away and restored within this block, so the widget's signals are held
    // back and no listener sees the detour.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(-1);
    // Each entry gets the default before any handler runs, so the list already has its full length
    // if a handler asks for a height.
    items->heights.assign(std::size_t(count), itemHeight_);
    if (OwnerDrawn(style_))
      for (int i = 0; i < count; ++i) items->heights[std::size_t(i)] = MeasuredHeight(i);
    box->setCurrentIndex(index);
    syncing_ = false;
  }
  // Makes the view ask the delegate for its sizes again; without it the list would keep the old
  // row heights.
  box->view()->doItemsLayout();
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  // Measures again now, so a handler assigned after the items were added still decides their
  // heights.
  MeasureItems();
}

// Handles the combo box's own messages and returns without calling the base class; the rest goes
// to TWinControl. Drawing, measuring and notifications from the widget classes above all arrive
// here and end in the virtual methods and events below.
void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_DRAWITEM: {
      auto* dis = reinterpret_cast<TDrawItemStruct*>(m.LParam);
      if (!dis || !dis->hDC) return;
      TCanvas* canvas = dis->hDC;
      // Kept so that the former canvas comes back on both the normal and the failing way out.
      TCanvas* was = itemCanvas_;
      itemCanvas_ = canvas;
      const TOwnerDrawState state = OwnerDrawStateOf(dis->itemState);
      // Font and brush are set afresh for every item, so what a handler changed for one item does
      // not colour the next.
      canvas->Font()->Assign(*Font());
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(Color());
      if (dis->itemID >= 0 && state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
      }
      try {
        if (dis->itemID >= 0) DrawItem(dis->itemID, dis->rcItem, state);
        else canvas->FillRect(dis->rcItem);
        // Drawn after the item, or the item's background would cover it.
        if (state.Contains(odFocused)) canvas->DrawFocusRect(dis->rcItem);
      } catch (...) {
        itemCanvas_ = was;
        throw;
      }
      itemCanvas_ = was;
      m.Result = 1;
      return;
    }
    case CN_MEASUREITEM: {
      auto* mis = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
      if (!mis) return;
      int h = itemHeight_;
      // Only the variable style asks per item; the fixed style answers with the common height.
      if (style_ == csOwnerDrawVariable) MeasureItem(mis->itemID, h);
      mis->itemHeight = UINT(std::max(1, h));
      m.Result = 1;
      return;
    }
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_SELCHANGE:
          // The control's text is updated first, so handlers of OnSelect and then OnChange already
          // read the new choice.
          TControl::SetText(S(combo_->widget->currentText()));
          Select();
          Change();
          break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
      }
      return;
    case CB_SETDROPPEDWIDTH:
      droppedWidth_ = std::max(0, int(m.WParam));
      combo_->widget->view()->setMinimumWidth(droppedWidth_);
      // Reports the width in effect, as the list is not narrower than the control: for a control
      // of 145, asking for 100 gives 145 and asking for 200 gives 200.
      m.Result = std::max(Width(), droppedWidth_);
      return;
    case CB_GETDROPPEDWIDTH: m.Result = std::max(Width(), droppedWidth_); return;
    case CB_GETITEMHEIGHT: {
      const int i = int(m.WParam);
      const auto& heights = combo_->items->heights;
      // Index -1 stands for the selection field. In styles that are not owner-drawn all items
      // share one height; otherwise an index outside the list answers -1.
      if (i == -1 || !OwnerDrawn(style_)) m.Result = itemHeight_;
      else m.Result = i >= 0 && std::size_t(i) < heights.size() ? heights[std::size_t(i)] : -1;
      return;
    }
    case CB_GETDROPPEDSTATE: m.Result = DroppedDown() ? 1 : 0; return;
    case CB_SHOWDROPDOWN: SetDroppedDown(m.WParam != 0); m.Result = 1; return;
    default: break;
  }
  TWinControl::Dispatch(m);
}

void TCustomComboBox::Change() { if (OnChange) OnChange(this); }
void TCustomComboBox::Select() { if (OnSelect) OnSelect(this); }
void TCustomComboBox::DropDown() { if (OnDropDown) OnDropDown(this); }
void TCustomComboBox::CloseUp() { if (OnCloseUp) OnCloseUp(this); }

// A handler replaces the default drawing entirely, background included. The default uses the brush
// and font Dispatch() has just set, and puts the text 2 pixels from the left edge.
void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas()->FillRect(Rect);
  if (Index >= 0 && Index < Items()->Count())
    Canvas()->TextOut(Rect.Left + 2, Rect.Top, Items()->Get(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  // Height arrives holding the default, so it stands when there is no handler or the handler
  // leaves it alone.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

}  // namespace korvane::vcl
