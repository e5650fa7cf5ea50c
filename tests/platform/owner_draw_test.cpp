// Owner-drawn combo boxes and push buttons, the combo's notifications, focus moves reported as
// CM_ENTER/CM_EXIT/CM_FOCUSCHANGED, and Enter/Escape pressing a form's buttons.
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

using namespace korvane::vcl;

namespace {

// Records what the toolkit asks of it and draws each item in its own colour.
class DrawnCombo : public TComboBox {
 public:
  using TComboBox::TComboBox;
  // Filled in the order the messages arrive, so a test can compare both the ids and their order.
  std::vector<int> measured;              // item ids of CN_MEASUREITEM
  std::vector<TDrawItemStruct> drawn;     // every CN_DRAWITEM
  std::vector<int> notifications;         // CN_COMMAND codes
  // One entry for each CBN_SELCHANGE, holding whether the list was still open at that moment.
  std::vector<bool> droppedAtSelChange;
  // Gives each index its own red part: item 0 has 40, item 1 has 80, item 2 has 120. Indexes up to
  // 5 stay within a byte.
  static TColor ItemColor(int i) { return RGB(40 * (i + 1), 0, 200); }
  // Each message is recorded before the base class handles it, and is then passed on unchanged, so
  // the recording does not replace the normal handling.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_MEASUREITEM)
      measured.push_back(reinterpret_cast<TMeasureItemStruct*>(m.LParam)->itemID);
    // The struct is copied, because the pointer in LParam belongs to the sender and the tests read
    // the fields later.
    if (m.Msg == CN_DRAWITEM) drawn.push_back(*reinterpret_cast<TDrawItemStruct*>(m.LParam));
    if (m.Msg == CN_COMMAND) {
      // The notification code is in the high word of WParam.
      notifications.push_back(HIWORD(m.WParam));
      if (HIWORD(m.WParam) == CBN_SELCHANGE) droppedAtSelChange.push_back(DroppedDown());
    }
    TComboBox::Dispatch(m);
  }

 protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState) override {
    Canvas()->Brush()->SetColor(ItemColor(Index));
    Canvas()->FillRect(Rect);
  }
  // Adds the index to the height passed in, so that equal heights cannot hide a mix-up of items:
  // with an item height of 20, items 0, 1 and 2 become 20, 21 and 22.
  void MeasureItem(int Index, int& Height) override { Height += Index; }
};

// Builds an opaque QRgb from the colour's three channels, so that it compares equal to what
// QImage::pixel returns for a solid fill.
QRgb Rgb(TColor c) { return QColor::fromRgb(GetRValue(c), GetGValue(c), GetBValue(c)).rgb(); }

// Shows a form and waits until it is exposed before a test adds controls, as grabs, focus and
// popups depend on a window that is really there.
struct OwnerDraw : ::testing::Test {
  TForm form{nullptr};
  void SetUp() override {
    form.SetBounds(0, 0, 400, 300);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), korvane::test::WaitBoundMs()));
  }
  // Sets the style and item height before adding the items, so the items arrive in a combo that is
  // already owner-drawn. The width of 150 is the lower limit that the dropped width test checks
  // against.
  DrawnCombo* Combo(TComboBoxStyle style, int items) {
    auto* c = new DrawnCombo(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 150, 21);
    c->SetStyle(style);
    c->SetItemHeight(20);
    for (int i = 0; i < items; ++i) c->Items()->Add("item " + std::to_string(i));
    return c;
  }
};

TEST_F(OwnerDraw, VariableComboMeasuresEachItemAndDrawsItemsAndTheSelectionField) {
  DrawnCombo* c = Combo(csOwnerDrawVariable, 3);
  EXPECT_EQ(c->measured, (std::vector<int>{0, 1, 2}));  // once per item as it arrives
  EXPECT_EQ(c->Height(), 26);                           // ItemHeight + 6
  EXPECT_EQ(c->ItemIndex(), -1);                        // adding selects nothing
  // The heights come back as 20, 21 and 22: the item height of 20 plus what MeasureItem adds.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c->Perform(CB_GETITEMHEIGHT, WPARAM(i)), 20 + i);
  // A fixed style asks too but keeps ItemHeight (MeasureItem is only for variable heights).
  DrawnCombo* fixed = Combo(csOwnerDrawFixed, 2);
  // Item 1 would be 21 high if MeasureItem's result were used here.
  EXPECT_EQ(fixed->Perform(CB_GETITEMHEIGHT, 1), 20);

  // The closed box: the selection field through CN_DRAWITEM with ODS_COMBOBOXEDIT.
  c->SetItemIndex(1);
  // Drops what was drawn so far, so that the first record below comes from the grab.
  c->drawn.clear();
  // grab() paints the widget at once into a pixmap, so the draw messages have been sent when it
  // returns.
  QImage shot = c->Widget()->grab().toImage();
  ASSERT_FALSE(c->drawn.empty());
  const TDrawItemStruct field = c->drawn.front();
  EXPECT_EQ(field.CtlType, ODT_COMBOBOX);
  EXPECT_EQ(field.itemID, 1);
  EXPECT_TRUE(field.itemState & ODS_COMBOBOXEDIT);
  const TRect r = field.rcItem;
  ASSERT_FALSE(r.IsEmpty());
  // The middle of the field must have item 1's colour, which shows that DrawItem painted into the
  // rectangle the message named.
  EXPECT_EQ(shot.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Rgb(DrawnCombo::ItemColor(1)));

  // The open list draws its items, each at its measured height.
  c->drawn.clear();
  // The records were cleared just before, so the draws found below belong to the opened list or to
  // a repaint of the box; the state flag tells them apart.
  c->SetDroppedDown(true);
  EXPECT_TRUE(c->DroppedDown());
  QAbstractItemView* view = static_cast<QComboBox*>(c->Widget())->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), korvane::test::WaitBoundMs()));
  // The rows of the Qt view must have the same heights the message interface reported, not just
  // the stored numbers.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(view->visualRect(view->model()->index(i, 0)).height(), 20 + i) << i;
  QImage list = view->viewport()->grab().toImage();
  const QRect second = view->visualRect(view->model()->index(2, 0));
  EXPECT_EQ(list.pixel(second.center()), Rgb(DrawnCombo::ItemColor(2)));
  bool itemDrawn = false;
  // Only a draw of item 2 without ODS_COMBOBOXEDIT counts, since the closed box also sends draw
  // messages, with that flag set.
  for (const auto& d : c->drawn) itemDrawn |= d.itemID == 2 && !(d.itemState & ODS_COMBOBOXEDIT);
  EXPECT_TRUE(itemDrawn);
  c->SetDroppedDown(false);

  // Re-creating the window measures again; a style change too.
  c->measured.clear();
  // Item 1 is still selected from above, so this also checks that filling the new window leaves
  // the index alone.
  c->RecreateWnd();
  EXPECT_EQ(c->measured, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(c->ItemIndex(), 1);  // the selection survives the measuring
}

// Picks an item with a real mouse click in the popup, and checks both the order of the
// notifications and that each event handler runs exactly once.
TEST_F(OwnerDraw, ClickPickArrivesAsSelChangeWithTheListClosed) {
  DrawnCombo* c = Combo(csOwnerDrawFixed, 4);
  int selects = 0, changes = 0, closeUps = 0;
  c->OnSelect = [&](TObject*) { ++selects; };
  c->OnChange = [&](TObject*) { ++changes; };
  c->OnCloseUp = [&](TObject*) { ++closeUps; };
  c->SetDroppedDown(true);
  QAbstractItemView* view = static_cast<QComboBox*>(c->Widget())->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), korvane::test::WaitBoundMs()));
  // The row's rectangle is in viewport coordinates, which is why the click goes to the viewport
  // and not to the view.
  const QRect item = view->visualRect(view->model()->index(2, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_FALSE(c->DroppedDown());
  // A single false entry: one selection change came, and a handler asking DroppedDown during it
  // already sees the list closed.
  EXPECT_EQ(c->droppedAtSelChange, std::vector<bool>{false});
  EXPECT_EQ(c->notifications, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(c->Text(), "item 2");
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(closeUps, 1);
  // Dropped width: at least the control's width.
  EXPECT_EQ(c->Perform(CB_SETDROPPEDWIDTH, 300), 300);
  // The message returns the width in effect: 20 is less than the control's 150, so 150 comes back.
  EXPECT_EQ(c->Perform(CB_SETDROPPEDWIDTH, 20), 150);
}

// The string lists only serve as two distinct object addresses. "b" is added first and ends up
// last, so its object has to move with it when sorting is switched on; "a2", added afterwards, has
// to land between the two.
TEST_F(OwnerDraw, SortedComboKeepsObjectsAndIgnoresCase) {
  auto* c = new TComboBox(&form);
  c->SetParent(&form);
  TStringList a, b;
  c->Items()->AddObject("b", &b);
  c->Items()->AddObject("A", &a);
  c->SetSorted(true);
  c->Items()->Add("a2");
  ASSERT_EQ(c->Items()->Count(), 3);
  EXPECT_EQ(c->Items()->Get(0), "A");
  EXPECT_EQ(c->Items()->Objects(0), &a);
  EXPECT_EQ(c->Items()->Get(1), "a2");
  EXPECT_EQ(c->Items()->Objects(2), &b);
}

// Draws a solid face and records the states it was asked for.
class DrawnButton : public TButton {
 public:
  using TButton::TButton;
  std::vector<UINT> states;
  bool ownerDraw = true;
  // Handles CN_DRAWITEM completely and returns without the base class, so the face consists only
  // of this fill: red while ODS_SELECTED is set, lime otherwise.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_DRAWITEM) {
      auto* dis = reinterpret_cast<TDrawItemStruct*>(m.LParam);
      states.push_back(dis->itemState);
      dis->hDC->Brush()->SetColor(dis->itemState & ODS_SELECTED ? clRed : clLime);
      dis->hDC->FillRect(dis->rcItem);
      return;
    }
    TButton::Dispatch(m);
  }
  int styleCalls = 0;
  bool lastStyle = false;

 protected:
  // The base class fills in the style first; the owner-draw bit is then added to it. Tests clear
  // ownerDraw to get an ordinary button.
  void CreateParams(TCreateParams& p) override {
    TButton::CreateParams(p);
    if (ownerDraw) p.Style |= BS_OWNERDRAW;
  }
  // Records the call without passing it to the base class. lastStyle therefore holds the most
  // recent request to look like the default button or not.
  void SetButtonStyle(bool ADefault) override {
    ++styleCalls;
    lastStyle = ADefault;
  }
};

TEST_F(OwnerDraw, OwnerDrawnButtonShowsOnlyWhatDrawItemDraws) {
  auto* b = new DrawnButton(&form);
  b->SetParent(&form);
  b->SetBounds(10, 50, 80, 30);
  b->SetText("Caption");
  // The grab forces a paint, so at least one state has been recorded by the next line.
  QImage up = b->Widget()->grab().toImage();
  ASSERT_FALSE(b->states.empty());
  EXPECT_EQ(b->states.back() & ODS_SELECTED, 0u);
  for (int y = 0; y < up.height(); ++y)
    for (int x = 0; x < up.width(); ++x)
      ASSERT_EQ(up.pixel(x, y), Rgb(clLime)) << x << "," << y;  // no frame, no caption
  // BM_SETSTATE pushes without a click.
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->Perform(BM_SETSTATE, 1);
  EXPECT_EQ(b->Perform(BM_GETSTATE) & BST_PUSHED, BST_PUSHED);
  QImage down = b->Widget()->grab().toImage();
  // (40, 15) is the middle of the 80 by 30 button.
  EXPECT_EQ(down.pixel(40, 15), Rgb(clRed));
  EXPECT_TRUE(b->states.back() & ODS_SELECTED);
  b->Perform(BM_SETSTATE, 0);
  EXPECT_EQ(b->Perform(BM_GETSTATE) & BST_PUSHED, 0);
  EXPECT_EQ(clicks, 0);
  // Without the style the widget paints itself.
  b->ownerDraw = false;
  // Cleared so that an empty list after the next grab means that this paint sent no draw message.
  b->states.clear();
  b->Widget()->grab();
  EXPECT_TRUE(b->states.empty());
}

// Adds an edit box, a default button, a cancel button and a plain one to the form. Every click
// appends the button's name to pressed, so one string shows which buttons were pressed and in what
// order.
struct DialogKeys : OwnerDraw {
  TEdit* edit = nullptr;
  DrawnButton* ok = nullptr;
  DrawnButton* cancel = nullptr;
  DrawnButton* other = nullptr;
  std::string pressed;
  void SetUp() override {
    // The base set-up comes first, so that the controls are added to a form already on the screen.
    OwnerDraw::SetUp();
    edit = new TEdit(&form);
    edit->SetParent(&form);
    ok = Button("ok", 40);
    cancel = Button("cancel", 80);
    other = Button("other", 120);
    ok->SetDefault(true);
    cancel->SetCancel(true);
  }
  DrawnButton* Button(const std::string& name, int top) {
    auto* b = new DrawnButton(&form);
    b->SetParent(&form);
    b->SetTop(top);
    // The name is captured by value, since the parameter is gone by the time the button is
    // clicked.
    b->OnClick = [this, name](TObject*) { pressed += name + ";"; };
    return b;
  }
  // Moves the focus through the form and lets the pending events run before sending the key, so
  // that the default button has been settled for the newly focused control.
  void Key(TWinControl* c, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    c->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(c->Widget(), key, mods);
  }
};

TEST_F(DialogKeys, EnterPressesTheFocusedOrDefaultButtonAndEscapeTheCancelButton) {
  Key(edit, Qt::Key_Return);
  EXPECT_EQ(pressed, "ok;");
  Key(edit, Qt::Key_Escape);
  EXPECT_EQ(pressed, "ok;cancel;");
  Key(other, Qt::Key_Return);  // a focused button takes Enter from the default one
  EXPECT_EQ(pressed, "ok;cancel;other;");
  // The focused button has taken over the default role, and ok was told to drop its default look.
  EXPECT_TRUE(other->Active());
  EXPECT_FALSE(ok->Active());
  EXPECT_FALSE(ok->lastStyle);
  Key(edit, Qt::Key_Return, Qt::ControlModifier);  // modified keys are not dialog keys
  EXPECT_EQ(pressed, "ok;cancel;other;");
  // The key pressed nothing, but moving the focus back to the edit box returned the default role
  // to ok.
  EXPECT_TRUE(ok->Active());
  EXPECT_TRUE(ok->lastStyle);
  // A disabled default button is passed over; a memo keeps Enter for its lines.
  ok->SetEnabled(false);
  // pressed stays as it was: Enter does not fall through to another button when the default one is
  // disabled.
  Key(edit, Qt::Key_Return);
  EXPECT_EQ(pressed, "ok;cancel;other;");
  ok->SetEnabled(true);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(200, 10, 100, 80);
  Key(memo, Qt::Key_Return);
  EXPECT_EQ(pressed, "ok;cancel;other;");
  // The memo keeps only Enter to itself; Escape still reaches the cancel button.
  Key(memo, Qt::Key_Escape);
  EXPECT_EQ(pressed, "ok;cancel;other;cancel;");
}

TEST_F(DialogKeys, ModalResultOfTheDefaultButtonClosesTheModalForm) {
  ok->SetModalResult(mrYes);
  TModalResult result = mrNone;
  // Armed before ShowModal, which blocks until the form closes. The timer fires inside the modal
  // loop, and the Enter it sends presses ok.
  QTimer::singleShot(50, [this] { Key(edit, Qt::Key_Return); });
  // The set-up has already shown the form, so it is hidden first for ShowModal to open it.
  form.Hide();
  result = form.ShowModal();
  EXPECT_EQ(result, mrYes);
}

// Records the focus messages of a control.
template <class Base>
class FocusLog : public Base {
 public:
  // Several controls write to the same log string, which makes the order of messages between them
  // visible.
  FocusLog(TComponent* owner, std::string name, std::string* log)
      : Base(owner), name_(std::move(name)), log_(log) {}
  // The entry is written before the base class acts, so it precedes anything that the handling
  // itself causes.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_ENTER) *log_ += "enter " + name_ + ";";
    if (m.Msg == CM_EXIT) *log_ += "exit " + name_ + ";";
    Base::Dispatch(m);
  }

 private:
  std::string name_;
  std::string* log_;
};

// Two edit boxes share the left panel and a combo box sits in the right one, so the test covers a
// move within one parent and a move across two.
TEST_F(OwnerDraw, FocusMovesSendExitThenEnterThroughTheParentsTheyCross) {
  std::string log;
  auto* left = new FocusLog<TPanel>(&form, "left", &log);
  auto* right = new FocusLog<TPanel>(&form, "right", &log);
  left->SetParent(&form);
  right->SetParent(&form);
  left->SetBounds(0, 0, 150, 200);
  right->SetBounds(200, 0, 150, 200);
  auto* a = new FocusLog<TEdit>(&form, "a", &log);
  auto* b = new FocusLog<TEdit>(&form, "b", &log);
  auto* c = new FocusLog<TComboBox>(&form, "c", &log);
  a->SetParent(left);
  b->SetParent(left);
  b->SetTop(40);
  c->SetParent(right);
  a->SetFocus();
  QApplication::processEvents();
  // Discards the messages of the first focus change, which only sets the starting point.
  log.clear();
  b->SetFocus();
  QApplication::processEvents();
  // Both boxes are in the left panel, so the panel itself is neither left nor entered.
  EXPECT_EQ(log, "exit a;enter b;");
  log.clear();
  c->SetFocus();  // an editable combo: the focus lands in its edit part
  QApplication::processEvents();
  // Exits run from the inner control outwards, then enters run from the outer panel inwards. The
  // form holds both panels and is not crossed.
  EXPECT_EQ(log, "exit b;exit left;enter right;enter c;");
  log.clear();
  c->SetDroppedDown(true);  // the open list belongs to the combo box
  QApplication::processEvents();
  c->SetDroppedDown(false);
  QApplication::processEvents();
  // Opening and closing the list must not look like leaving the combo box, even though the list is
  // a window of its own.
  EXPECT_EQ(log, "");
}

}  // namespace
