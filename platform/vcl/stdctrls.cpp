/*
 * Implements the standard controls on top of Qt. The panel, paint box, image and label draw
 * themselves on a canvas, while the scroll bar, list box, edit, memo and check box adopt a Qt
 * widget and keep their own fields in step with it. Data runs both ways there, so writes made by
 * code are mostly wrapped in a flag (syncing_, or settingIndex for the list box) that keeps the
 * widget's signal from being taken for the user's action. The list box holds its rows itself and
 * may hand them to the widget late, so its methods reach the widget through ListBoxPrivate::Rows.
 */
#include "platform/vcl/stdctrls.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

using detail::Q;
using detail::QC;
using detail::QR;
using detail::S;
using detail::CheckListIndex;

namespace {

// Draws up to `width` nested one-pixel rings and shrinks `r` past each of them, so the caller goes
// on drawing inside the frame. The right and bottom edges come last and therefore own the
// top-right and bottom-left corners. An `r` that runs empty ends the loop early.
void Frame3D(TCanvas* c, TRect& r, TColor topLeft, TColor bottomRight, int width) {
  for (int i = 0; i < width && !r.IsEmpty(); ++i) {
    FillRectColor(c, Rect(r.Left, r.Top, r.Right, r.Top + 1), topLeft);
    FillRectColor(c, Rect(r.Left, r.Top, r.Left + 1, r.Bottom), topLeft);
    FillRectColor(c, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottomRight);
    FillRectColor(c, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottomRight);
    InflateRect(r, -1, -1);
  }
}

}  // namespace

// ---- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

// The room left for aligned children: the client area less every frame that Paint draws, so the
// two must change together. With borderWidth_ 2, a single border, an outer bevel of width 1 and no
// inner one, the inset is 2 + 1 + 1 = 4, and a panel of 185 x 41 leaves 177 x 33.
TRect TCustomPanel::AlignClientRect() const {
  TRect r = ClientRect();
  int inset = borderWidth_ + (borderStyle_ == bsSingle ? 1 : 0);
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  InflateRect(r, -inset, -inset);
  return r;
}

// Works from the outside in: border line, outer bevel, border width in the panel's colour, inner
// bevel, then the face. Each Frame3D call shrinks `r`, so the order of the calls decides where
// each ring lands, and the caption gets what remains.
void TCustomPanel::Paint() {
  TRect r = ClientRect();
  TCanvas* c = Canvas();
  if (borderStyle_ == bsSingle) Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    TColor tl = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor br = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // bvSpace takes up the bevel's width but shows no edge, as both sides get the panel's own
    // colour.
    if (cut == bvSpace) tl = br = Color();
    Frame3D(c, r, tl, br, bevelWidth_);
  };
  bevel(bevelOuter_);
  Frame3D(c, r, Color(), Color(), borderWidth_);
  bevel(bevelInner_);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (!Caption().empty()) {
    // A clear brush keeps the text from painting a background box over the face; it is set back to
    // solid below for whatever is drawn next.
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(*Font());
    UINT fmt = DT_EXPANDTABS | DT_SINGLELINE |
               (vAlignment_ == taVerticalCenter ? DT_VCENTER : vAlignment_ == taAlignBottom ? DT_BOTTOM : DT_TOP) |
               (alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : DT_LEFT);
    TRect tr = r;
    DrawText(c, Caption(), tr, fmt);
    c->Brush()->SetStyle(bsSolid);
  }
}

// ---- TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  SetParentColor(true);
}

// Font and brush are loaded from the control before each OnPaint, so a handler starts from the
// control's settings and not from what the last painting left behind.
void TPaintBox::Paint() {
  Canvas()->Font()->Assign(*Font());
  Canvas()->Brush()->SetColor(Color());
  if (OnPaint) OnPaint(this);
}

// ---- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this](TObject* s) { PictureChanged(s); };
}

// picture_ is destroyed after this body has run, so its handler, which points at this object, is
// taken off first.
TImage::~TImage() { picture_.OnChange = nullptr; }

// Gives a canvas to draw on the picture itself, not on the screen. An image without a graphic
// first gets a bitmap of the control's current size; a graphic of another kind than a bitmap
// raises EInvalidGraphicOperation.
TCanvas* TImage::Canvas() {
  if (!picture_.Graphic()) {
    TBitmap* b = picture_.Bitmap();
    b->SetSize(Width(), Height());
  }
  auto* b = dynamic_cast<TBitmap*>(picture_.Graphic());
  if (!b) throw EInvalidGraphicOperation("Can only modify an image if it contains a bitmap");
  return b->Canvas();
}

void TImage::SetTransparent(bool t) {
  transparent_ = t;
  if (picture_.Graphic()) picture_.Graphic()->SetTransparent(t);
  Invalidate();
}

void TImage::SetAutoSize(bool a) {
  autoSize_ = a;
  if (a && picture_.Width() > 0) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

// Where the picture goes inside the control. Proportional scaling takes the smaller of the two
// ratios: a 210 x 100 picture in a 105 x 105 control has ratios 0.5 and 1.05, becomes 105 x 50,
// and when centred starts at y = (105 - 50) / 2 = 27. Without stretch_, proportional_ only
// shrinks: a picture that fits keeps its size.
TRect TImage::DestRect() const {
  int w = picture_.Width(), h = picture_.Height();
  int cw = Width(), ch = Height();
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      double xr = double(cw) / w, yr = double(ch) / h;
      double r = std::min(xr, yr);
      w = int(w * r);
      h = int(h * r);
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (center_) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint() {
  TGraphic* g = picture_.Graphic();
  if (!g || g->Empty()) return;
  // While this is set PictureChanged does nothing. A change reported during painting would
  // otherwise invalidate the control and ask for another painting.
  drawing_ = true;
  // The graphic may have been replaced since SetTransparent, so the setting is applied again here.
  // Its OnChange is off meanwhile and is then set to pass changes on to picture_.OnChange, which
  // is looked up at the time of the call.
  if (g->Transparent() != transparent_) {
    g->OnChange = nullptr;
    g->SetTransparent(transparent_);
    g->OnChange = [this](TObject* s) { if (picture_.OnChange) picture_.OnChange(s); };
  }
  TGraphicControl::Canvas()->StretchDraw(DestRect(), g);
  drawing_ = false;
}

void TImage::PictureChanged(TObject*) {
  if (drawing_) return;
  // An empty picture (width 0) leaves the bounds alone, and so does one that already has the
  // control's size.
  if (autoSize_ && picture_.Width() > 0 &&
      (picture_.Width() != Width() || picture_.Height() != Height()))
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Invalidate();
}

// ---- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(*Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  UINT fmt = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) |
             (alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : DT_LEFT);
  // The text's height is measured on a copy of the rectangle, then the top edge is moved down.
  // Text 16 high in a label 40 high moves by 12 when centred and by 24 at the bottom. Text taller
  // than the label gives a negative offset, which counts as 0, so its beginning stays visible.
  if (layout_ != tlTop) {
    TRect calc = r;
    DrawText(c, Caption(), calc, fmt | DT_CALCRECT);
    int dy = layout_ == tlCenter ? (r.Height() - calc.Height()) / 2 : r.Height() - calc.Height();
    r.Top += std::max(0, dy);
  }
  DrawText(c, Caption(), r, fmt);
  c->Brush()->SetStyle(bsSolid);
}

// Fits the label to its caption when autoSize_ is on and it has a parent; otherwise it only asks
// for a repaint. The text is measured on a throwaway 1 x 1 bitmap, so no painting has to be under
// way. With word wrap the width is kept and only the height follows the text.
void TLabel::AdjustBounds() {
  if (autoSize_ && Parent()) {
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(*Font());
    TRect r = Rect(0, 0, wordWrap_ ? Width() : 0, 0);
    // An empty caption is measured as one space, so the label keeps the height of a line instead
    // of collapsing to nothing.
    DrawText(probe.Canvas(), Caption().empty() ? " " : Caption(), r,
             DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
    SetBounds(Left(), Top(), wordWrap_ ? Width() : r.Width(), r.Height());
  }
  Invalidate();
}

void TLabel::TextChanged() { AdjustBounds(); }
void TLabel::FontChanged() { AdjustBounds(); }

// ---- TScrollBar

struct ScrollBarBridge {
  static void Moved(TScrollBar* s, int v, TScrollCode code) { s->WidgetMoved(v, code); }
};

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* sb = new QScrollBar(Qt::Horizontal);
  AdoptWidget(sb);
  SetBounds(0, 0, 121, 17);
  SetTabStop(true);
  // Qt reports what the user did (actionTriggered) before the value changes (valueChanged). The
  // first handler leaves the code here for the second, which uses it and resets it, so a change
  // without an action reads as scPosition. Both handlers share ownership, so the code lives as
  // long as either connection.
  auto lastCode = std::make_shared<TScrollCode>(scPosition);
  QObject::connect(sb, &QAbstractSlider::actionTriggered, [lastCode](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: *lastCode = scLineDown; break;
      case QAbstractSlider::SliderSingleStepSub: *lastCode = scLineUp; break;
      case QAbstractSlider::SliderPageStepAdd: *lastCode = scPageDown; break;
      case QAbstractSlider::SliderPageStepSub: *lastCode = scPageUp; break;
      case QAbstractSlider::SliderToMinimum: *lastCode = scTop; break;
      case QAbstractSlider::SliderToMaximum: *lastCode = scBottom; break;
      case QAbstractSlider::SliderMove: *lastCode = scTrack; break;
      default: *lastCode = scPosition; break;
    }
  });
  QObject::connect(sb, &QAbstractSlider::valueChanged, [this, lastCode](int v) {
    ScrollBarBridge::Moved(this, v, *lastCode);
    *lastCode = scPosition;
  });
  SyncWidget();
}

void TScrollBar::SetKind(TScrollBarKind k) {
  // Without this return, setting the same kind twice would swap width and height again. A real
  // change turns 121 x 17 into 17 x 121.
  if (k == kind_) return;
  kind_ = k;
  static_cast<QScrollBar*>(widget_)->setOrientation(k == sbVertical ? Qt::Vertical : Qt::Horizontal);
  SetBounds(Left(), Top(), Height(), Width());
}

// Sets range and position together. The highest position leaves room for a page: with 0..100 and a
// page size of 10 it is 100 - 9 = 91, so 95 becomes 91. A page size of 0 or 1 allows the full 100,
// and a page larger than the range pins the position to AMin. A maximum below the minimum is
// raised to it.
void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) AMax = AMin;
  int top = AMax - std::max(pageSize_ - 1, 0);
  if (top < AMin) top = AMin;
  APosition = std::clamp(APosition, AMin, top);
  bool moved = APosition != position_;
  min_ = AMin;
  max_ = AMax;
  position_ = APosition;
  SyncWidget();
  // Runs last, so a handler that reads the scroll bar finds fields and widget already agreeing.
  if (moved) Change();
}

void TScrollBar::SetSmallChange(int v) { smallChange_ = v; SyncWidget(); }
void TScrollBar::SetLargeChange(int v) { largeChange_ = v; SyncWidget(); }
// Goes through SetParams because a larger page lowers the highest position; the position may move
// and Change may run.
void TScrollBar::SetPageSize(int v) { pageSize_ = std::max(0, v); SetParams(position_, min_, max_); }

void TScrollBar::SyncWidget() {
  auto* sb = static_cast<QScrollBar*>(widget_);
  // setRange can move the value by itself, not only setValue, so the flag covers all the calls;
  // WidgetMoved ignores the signals they cause.
  syncing_ = true;
  int top = std::max(min_, max_ - std::max(pageSize_ - 1, 0));
  sb->setRange(min_, top);
  sb->setSingleStep(smallChange_);
  sb->setPageStep(pageSize_ > 0 ? pageSize_ : largeChange_);
  sb->setValue(position_);
  syncing_ = false;
}

// Handles a move that came from the widget. Scroll runs first, while position_ still holds the old
// value, and its handler may change `pos`; the widget is then put where the handler wants it.
// Change runs only if the final position differs from the old one.
void TScrollBar::WidgetMoved(int value, TScrollCode code) {
  if (syncing_) return;
  int pos = value;
  Scroll(code, pos);
  if (pos != value) {
    syncing_ = true;
    static_cast<QScrollBar*>(widget_)->setValue(pos);
    syncing_ = false;
  }
  if (pos != position_) {
    position_ = pos;
    Change();
  }
}

void TScrollBar::Change() { if (OnChange) OnChange(this); }
void TScrollBar::Scroll(TScrollCode code, int& pos) { if (OnScroll) OnScroll(this, code, pos); }

// ---- TCustomListBox

// No row is current, and the view knows it was told so: a view without a current row that was
// never told makes its first row current when it takes the focus (the window activated again
// after a message box), which the system's list box never does and which would read as a click.
namespace {
void NoCurrentRow(QListWidget* list) { static_cast<QAbstractItemView*>(list)->setCurrentIndex(QModelIndex()); }
}  // namespace

// The list box's rows. Between BeginUpdate and EndUpdate the list is not redrawn, and rows added
// at the end are collected and handed to the widget in one go (one model insertion instead of one
// per row); anything that needs the widget's rows hands them over first (Flush).
class ListBoxStrings : public TStrings {
 public:
  explicit ListBoxStrings(TCustomListBox* owner) : lb_(owner) {}
  int Count() const override { return int(items_.size()); }
  std::string Get(int i) const override { Check(i); return items_[std::size_t(i)].s; }
  void Put(int i, const std::string& s) override {
    Check(i);
    // Row i may still be among the collected ones, in which case the widget has no item for it
    // yet.
    Flush();
    items_[std::size_t(i)].s = s;
    List()->item(i)->setText(Q(s));
  }
  TObject* GetObject(int i) const override { Check(i); return items_[std::size_t(i)].obj; }
  void PutObject(int i, TObject* obj) override { Check(i); items_[std::size_t(i)].obj = obj; }
  // Changing the rows moves the selection without it being a click.
  void Clear() override {
    Quiet q(lb_);
    items_.clear();
    // Collected rows are dropped, not handed over, as they would be cleared right away.
    pending_.clear();
    List()->clear();
    NoCurrentRow(List());
  }
  void Delete(int i) override {
    Check(i);
    Flush();
    Quiet q(lb_);
    items_.erase(items_.begin() + i);
    // takeItem only detaches the row and leaves it to the caller to free.
    delete List()->takeItem(i);
  }
  void Insert(int i, const std::string& s) override {
    CheckListIndex(i, Count() + 1);
    // Only an append during an update is put off, which keeps pending_ equal to the tail of
    // items_. Count and Get see the row at once: after two appends to 3 rows, Count is 5 while the
    // widget still has 3. An insertion further up flushes first, so that indexes mean the same in
    // both.
    if (updates_ > 0 && i == Count()) {
      items_.push_back(Item{s, nullptr});
      pending_.append(Q(s));
      return;
    }
    Flush();
    Quiet q(lb_);
    items_.insert(items_.begin() + i, Item{s, nullptr});
    List()->insertItem(i, Q(s));
  }
  // Returns the index the row got. In a sorted list the binary search relies on items_ already
  // being in CompareText order, and an equal text goes after those present: adding "PEAR" to
  // "apple", "Pear" gives index 2.
  int Add(const std::string& s) override {
    int i = Count();
    // A sorted list box orders its rows without regard to case, as the system's does.
    if (lb_->Sorted())
      i = int(std::upper_bound(items_.begin(), items_.end(), s,
                               [](const std::string& a, const Item& b) {
                                 return CompareText(a, b.s) < 0;
                               }) -
              items_.begin());
    Insert(i, s);
    return i;
  }
  void BeginUpdate() override {
    // Updates nest: the outermost pair switches redrawing off and on, and an EndUpdate without a
    // BeginUpdate is ignored.
    if (updates_++ == 0) List()->setUpdatesEnabled(false);
  }
  void EndUpdate() override {
    if (updates_ == 0) return;
    if (--updates_ > 0) return;
    Flush();
    List()->setUpdatesEnabled(true);
  }
  // Hands the rows collected during an update to the widget.
  void Flush() const {
    if (pending_.isEmpty()) return;
    Quiet q(lb_);
    QStringList rows;
    // Emptied before the widget is touched, so a call that gets back here during addItems does not
    // add the same rows twice.
    rows.swap(pending_);
    List()->addItems(rows);
  }

 private:
  struct Item { std::string s; TObject* obj; };
  // Marks the list as being changed by code for the length of a scope, so that a moving current
  // row is not reported as a click. It restores the earlier value instead of clearing the flag, so
  // an inner guard, such as the one in Flush, does not end an outer one.
  struct Quiet {
    explicit Quiet(TCustomListBox* lb);
    ~Quiet();
    TCustomListBox* lb;
    bool was;
  };
  QListWidget* List() const { return static_cast<QListWidget*>(lb_->Widget()); }
  void Check(int i) const {
    CheckListIndex(i, Count());
  }
  TCustomListBox* lb_;
  std::vector<Item> items_;
  mutable QStringList pending_;  // rows at the end of items_ not yet in the widget
  int updates_ = 0;
};

// Paints owner-drawn rows through the list's DrawItem and asks MeasureItem for their heights.
class ListBoxDelegate : public QStyledItemDelegate {
 public:
  explicit ListBoxDelegate(TCustomListBox* lb) : lb_(lb) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected) state << odSelected;
    if (option.state & QStyle::State_HasFocus) state << odFocused;
    if (!(option.state & QStyle::State_Enabled)) state << odDisabled;
    TCanvas* c = lb_->Canvas();
    c->AttachPainter(painter);
    // Copied again for every row, which also undoes the highlight colour a selected row has set
    // before.
    c->Font()->Assign(*lb_->Font());
    c->Brush()->SetColor(lb_->Color());
    if (state.Contains(odSelected)) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    }
    // Qt's event code is not made to have exceptions thrown through it, so a failing handler is
    // reported here. This also lets DetachPainter run, without which the canvas would keep a
    // painter that is valid for this call only.
    try {
      lb_->DrawItem(index.row(), detail::TR(option.rect), state);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvane: drawing a list row failed: %s\n", e.what());
    }
    c->DetachPainter();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // ItemHeight is the starting value, which MeasureItem may change in the variable style only. A
    // height below 1 becomes 1.
    int h = lb_->ItemHeight();
    if (lb_->Style() == lbOwnerDrawVariable) lb_->MeasureItem(index.row(), h);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, std::max(1, h));
  }

 private:
  TCustomListBox* lb_;
};

struct ListBoxPrivate {
  std::unique_ptr<ListBoxStrings> items;
  ListBoxDelegate* delegate = nullptr;
  QAbstractItemDelegate* standardDelegate = nullptr;
  bool settingIndex = false;
  // The list widget with every row handed over (rows collected during an update included).
  static QListWidget* Rows(const TCustomListBox* lb) {
    // The constructor makes the items after it has adopted the widget, so a call from in between
    // finds none to flush.
    if (lb->lb_->items) lb->lb_->items->Flush();
    return static_cast<QListWidget*>(lb->Widget());
  }
};

ListBoxStrings::Quiet::Quiet(TCustomListBox* l) : lb(l), was(l->lb_->settingIndex) {
  lb->lb_->settingIndex = true;
}
ListBoxStrings::Quiet::~Quiet() { lb->lb_->settingIndex = was; }

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), lb_(std::make_unique<ListBoxPrivate>()) {
  auto* list = new QListWidget();
  list->setUniformItemSizes(true);  // standard rows share one height
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  AdoptWidget(list);
  // In a Qt scroll area the mouse events go to the viewport, not to the list widget itself, so the
  // viewport has to be translated too.
  TranslateEventsOf(list->viewport());
  lb_->items = std::make_unique<ListBoxStrings>(this);
  lb_->delegate = new ListBoxDelegate(this);
  // The list widget now frees the delegate; ListBoxPrivate only points to it.
  lb_->delegate->setParent(list);
  lb_->standardDelegate = list->itemDelegate();
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  NoCurrentRow(list);
  // A new selection is a click, whether by mouse or keys; setting ItemIndex from code is not.
  QObject::connect(list, &QListWidget::currentRowChanged, [this](int) {
    if (!lb_->settingIndex) Click();
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { DblClick(); });
}

TCustomListBox::~TCustomListBox() {
  // The owner-draw delegate points at this object. With the standard one back, a widget that is
  // still there no longer calls into it.
  if (widget_) static_cast<QListWidget*>(widget_)->setItemDelegate(lb_->standardDelegate);
}

TStrings* TCustomListBox::Items() { return lb_->items.get(); }

int TCustomListBox::ItemIndex() const { return ListBoxPrivate::Rows(this)->currentRow(); }

// Selects a row without a click being reported. An index outside the list, such as -1, clears both
// the selection and the current row.
void TCustomListBox::SetItemIndex(int i) {
  auto* list = ListBoxPrivate::Rows(this);
  bool was = lb_->settingIndex;
  lb_->settingIndex = true;
  if (i < 0 || i >= list->count()) {
    list->clearSelection();
    list->setCurrentRow(-1);
    NoCurrentRow(list);
  } else {
    list->setCurrentRow(i);
  }
  lb_->settingIndex = was;
}

void TCustomListBox::SetMultiSelect(bool m) {
  multiSelect_ = m;
  ListBoxPrivate::Rows(this)->setSelectionMode(m ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
}

int TCustomListBox::SelCount() const {
  // A single-selection list reports -1, as the system's list box does.
  if (!multiSelect_) return -1;
  return int(ListBoxPrivate::Rows(this)->selectedItems().size());
}

bool TCustomListBox::Selected(int i) const {
  // item() gives null for an index outside the list, which reads as not selected; SetSelected
  // ignores such an index in the same way.
  QListWidgetItem* it = ListBoxPrivate::Rows(this)->item(i);
  return it && it->isSelected();
}

void TCustomListBox::SetSelected(int i, bool s) {
  QListWidgetItem* it = ListBoxPrivate::Rows(this)->item(i);
  if (it) it->setSelected(s);
}

void TCustomListBox::SetStyle(TListBoxStyle s) {
  style_ = s;
  auto* list = ListBoxPrivate::Rows(this);
  if (s == lbOwnerDrawFixed || s == lbOwnerDrawVariable) list->setItemDelegate(lb_->delegate);
  else list->setItemDelegate(lb_->standardDelegate);
  // With uniform sizes the view measures one row and uses its height for all of them, so this has
  // to be off when MeasureItem may give each row its own.
  list->setUniformItemSizes(s != lbOwnerDrawVariable);
  ResetItemHeights();
}

void TCustomListBox::SetItemHeight(int h) {
  itemHeight_ = std::max(1, h);
  ResetItemHeights();
}

void TCustomListBox::SetSorted(bool s) {
  sorted_ = s;
  if (s) {
    // Sorted on a copy that carries the objects along, then written back in one step. This sets up
    // the order that Add searches in; switching sorting off leaves the rows as they are.
    TStringList copy;
    for (int i = 0; i < Items()->Count(); ++i) copy.AddObject(Items()->Get(i), Items()->GetObject(i));
    copy.Sort();
    Items()->Assign(copy);
  }
}

int TCustomListBox::TopIndex() const {
  auto* list = ListBoxPrivate::Rows(this);
  // Takes the row found just inside the viewport's top-left corner; with no row there, as in an
  // empty list, the answer is 0.
  QListWidgetItem* it = list->itemAt(2, 2);
  return it ? list->row(it) : 0;
}

void TCustomListBox::SetTopIndex(int i) {
  auto* list = ListBoxPrivate::Rows(this);
  if (QListWidgetItem* it = list->item(i)) list->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

// `p` is relative to the control, while itemAt wants viewport coordinates, which start inside the
// frame. Where no row lies, the answer is -1 if `existing` is set, otherwise the row count: 5
// below the last of 5 rows.
int TCustomListBox::ItemAtPos(TPoint p, bool existing) const {
  auto* list = ListBoxPrivate::Rows(this);
  QPoint vp = list->viewport()->mapFrom(list, QPoint(p.X, p.Y));
  QListWidgetItem* it = list->itemAt(vp);
  if (it) return list->row(it);
  return existing ? -1 : list->count();
}

TRect TCustomListBox::ItemRect(int index) const {
  auto* list = ListBoxPrivate::Rows(this);
  QListWidgetItem* it = list->item(index);
  return it ? detail::TR(list->visualItemRect(it)) : TRect();
}

void TCustomListBox::Clear() { Items()->Clear(); }

void TCustomListBox::ResetItemHeights() {
  auto* list = ListBoxPrivate::Rows(this);
  // A new layout makes the view ask for the row heights again; a repaint alone would keep the old
  // ones.
  list->doItemsLayout();
  list->viewport()->update();
}

// A handler replaces the standard drawing entirely. ListBoxDelegate::paint calls this with the
// canvas already attached and set to the row's font and colours.
void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas()->FillRect(Rect);
  if (Index >= 0 && Index < Items()->Count()) Canvas()->TextOut(Rect.Left + 2, Rect.Top, Items()->Get(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::FontChanged() {
  TWinControl::FontChanged();
  ResetItemHeights();
}

void TCustomListBox::ColorChanged() {
  auto* list = ListBoxPrivate::Rows(this);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, QC(Color()));
  list->setPalette(pal);
  TWinControl::ColorChanged();
}

// ---- TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  auto* e = new QLineEdit();
  AdoptWidget(e);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  QObject::connect(e, &QLineEdit::textChanged, [this](const QString& t) {
    if (syncing_) return;
    // The inherited SetText stores the text only. This class's own would write it back into the
    // widget the user is typing in.
    TControl::SetText(S(t));
    Change();
  });
}

void TEdit::SetText(const std::string& s) {
  syncing_ = true;
  static_cast<QLineEdit*>(widget_)->setText(Q(s));
  syncing_ = false;
  // Compared before the new text is stored, as afterwards the two would be equal. The widget's own
  // signal was held back above, so Change runs at most once, and not at all for the same text.
  bool changed = s != Text();
  TControl::SetText(s);
  if (changed) Change();
}

void TEdit::SetMaxLength(int m) {
  maxLength_ = m;
  // Zero or less means no limit of the caller's own; 32767 is QLineEdit's default.
  static_cast<QLineEdit*>(widget_)->setMaxLength(m > 0 ? m : 32767);
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  static_cast<QLineEdit*>(widget_)->setReadOnly(r);
}

void TEdit::SelectAll() { static_cast<QLineEdit*>(widget_)->selectAll(); }

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  // The character only switches masking on (non-zero) or off; the sign shown is up to Qt.
  static_cast<QLineEdit*>(widget_)->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::Change() { if (OnChange) OnChange(this); }

// ---- TMemo

// The memo's lines, read from and written to the widget's text.
class MemoStrings : public TStrings {
 public:
  explicit MemoStrings(TMemo* memo) : memo_(memo) {}
  // Nothing is cached: every call splits the widget's whole text again, so a loop over Get costs a
  // full split per line.
  int Count() const override { return int(Lines().size()); }
  std::string Get(int i) const override {
    auto l = Lines();
    CheckListIndex(i, int(l.size()));
    return l[std::size_t(i)];
  }
  void Put(int i, const std::string& s) override {
    auto l = Lines();
    CheckListIndex(i, int(l.size()));
    l[std::size_t(i)] = s;
    Store(l);
  }
  // Memo lines carry no objects: reading gives null and PutObject does nothing.
  TObject* GetObject(int) const override { return nullptr; }
  void PutObject(int, TObject*) override {}
  void Clear() override { Store({}); }
  void Delete(int i) override {
    auto l = Lines();
    CheckListIndex(i, int(l.size()));
    l.erase(l.begin() + i);
    Store(l);
  }
  void Insert(int i, const std::string& s) override {
    auto l = Lines();
    CheckListIndex(i, int(l.size()) + 1);
    l.insert(l.begin() + i, s);
    Store(l);
  }

 private:
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    QString text = static_cast<QPlainTextEdit*>(memo_->Widget())->toPlainText();
    // Splitting an empty text would give one empty line, whereas an empty memo has none. A final
    // line break does count: "a\nb\n" is three lines, the last one empty.
    if (text.isEmpty()) return out;
    for (const QString& line : text.split('\n')) out.push_back(S(line));
    return out;
  }
  void Store(const std::vector<std::string>& l) {
    std::string joined;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (i) joined += '\n';
      joined += l[i];
    }
    // Replaces the whole text, so changing a single line also resets the cursor and the undo
    // history, and runs Change once if the text differs.
    memo_->SetText(joined);
  }
  TMemo* memo_;
};

struct MemoPrivate {
  std::unique_ptr<MemoStrings> lines;
};

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), memo_(std::make_unique<MemoPrivate>()) {
  auto* e = new QPlainTextEdit();
  AdoptWidget(e);
  memo_->lines = std::make_unique<MemoStrings>(this);
  SetColor(clWindow);
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  // Called even for the default, since Qt would otherwise show scroll bars whenever the text needs
  // them.
  SetScrollBars(ssNone);
  QObject::connect(e, &QPlainTextEdit::textChanged, [this] {
    if (syncing_) return;
    TControl::SetText(S(static_cast<QPlainTextEdit*>(widget_)->toPlainText()));
    Change();
  });
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() { return memo_->lines.get(); }

void TMemo::SetText(const std::string& s) {
  syncing_ = true;
  static_cast<QPlainTextEdit*>(widget_)->setPlainText(Q(s));
  syncing_ = false;
  bool changed = s != Text();
  TControl::SetText(s);
  if (changed) Change();
}

void TMemo::SetReadOnly(bool r) {
  readOnly_ = r;
  static_cast<QPlainTextEdit*>(widget_)->setReadOnly(r);
}

void TMemo::SetWordWrap(bool w) {
  wordWrap_ = w;
  static_cast<QPlainTextEdit*>(widget_)->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  auto* e = static_cast<QPlainTextEdit*>(widget_);
  e->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::Change() { if (OnChange) OnChange(this); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* b = new QCheckBox();
  AdoptWidget(b);
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  QObject::connect(b, &QCheckBox::toggled, [this](bool on) {
    // SetChecked runs Click itself, so the signal it causes must not run it a second time.
    if (syncing_) return;
    checked_ = on;
    Click();
  });
}

void TCheckBox::SetChecked(bool c) {
  // Setting the state it already has is no click; a real change from code runs Click just as the
  // user's does.
  if (c == checked_) return;
  checked_ = c;
  syncing_ = true;
  static_cast<QCheckBox*>(widget_)->setChecked(c);
  syncing_ = false;
  Click();
}

void TCheckBox::SetText(const std::string& s) {
  TControl::SetText(s);
  static_cast<QCheckBox*>(widget_)->setText(Q(s));
}

}  // namespace korvane::vcl
