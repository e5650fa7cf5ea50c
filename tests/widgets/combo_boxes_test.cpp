// Combo boxes: the image combo box's items, pictures and heights, the focus hand-over after a
// pick, the flat border, stored forms, and a picture of the open environment chooser.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"
#include "widgets/combo_boxes.h"
#include "widgets/lists.h"
#include "widgets/push_button.h"

using namespace korvane;
using namespace korvane::widgets;
using vcl::TColor;

namespace {

TColor PictureColor(int i) { return vcl::RGB(30 + 35 * i, 200 - 25 * i, (60 * i) % 256); }

QRgb Rgb(TColor c) {
  c = vcl::ColorToRGB(c);
  return QColor::fromRgb(vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c)).rgb();
}

struct ComboBoxes : ::testing::Test {
  vcl::TForm form{nullptr};
  TSknBitmapList* pictures = nullptr;
  TSknImageComboBox* combo = nullptr;
  vcl::TEdit* next = nullptr;
  int selects = 0;

  void SetUp() override {
    form.SetBounds(0, 0, 420, 500);
    pictures = new TSknBitmapList(&form);
    combo = new TSknImageComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 180, 24);
    combo->OnSelect = [this](vcl::TObject* s) {
      EXPECT_EQ(s, combo);
      ++selects;
    };
    next = new vcl::TEdit(&form);
    next->SetParent(&form);
    next->SetBounds(250, 10, 100, 21);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), korvane::test::WaitBoundMs()));
  }
  void AddPictures(int count, int height) {
    for (int i = 0; i < count; ++i) {
      vcl::TBitmap b(150, height);
      b.Canvas()->Brush()->SetColor(PictureColor(i));
      b.Canvas()->FillRect(vcl::Rect(0, 0, 150, height));
      auto* item = new TSknBitmapListItem(nullptr);
      item->SetBitmap(&b);
      pictures->AddItem(item);
    }
  }
  // The shell's environment chooser.
  void AsEnvironmentChooser(int count, int height) {
    AddPictures(count, height);
    combo->SetOptions({lboImageListOrder, lboCalcHeight});
    combo->SetColor(vcl::clBlack);
    combo->SetDropDownCount(4);
    combo->SetItemHeight(100);
    combo->SetImagesOnly(true);
    combo->SetImageList(pictures);
  }
  // Item `index` drawn through CN_DRAWITEM onto a bitmap.
  std::unique_ptr<vcl::TBitmap> Drawn(int index, vcl::UINT state = 0) {
    auto bmp = std::make_unique<vcl::TBitmap>(200, 130);
    vcl::TDrawItemStruct dis;
    dis.CtlType = vcl::ODT_COMBOBOX;
    dis.itemID = index;
    dis.itemState = state;
    dis.hDC = bmp->Canvas();
    dis.rcItem = vcl::Rect(0, 0, 200, 130);
    combo->Perform(vcl::CN_DRAWITEM, 0, vcl::LPARAM(&dis));
    return bmp;
  }
  QAbstractItemView* View() { return static_cast<QComboBox*>(combo->Widget())->view(); }
  void PickWithMouse(int index) {
    combo->SetDroppedDown(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(View()->window(), korvane::test::WaitBoundMs()));
    const QRect r = View()->visualRect(View()->model()->index(index, 0));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }
  bool Focus(vcl::TWinControl* c) {
    c->SetFocus();
    QApplication::processEvents();
    return c->Focused();
  }
};

TEST_F(ComboBoxes, EnvironmentChooserHoldsOnePictureItemPerBitmap) {
  AsEnvironmentChooser(6, 98);
  ASSERT_EQ(combo->Items()->Count(), 6);
  EXPECT_EQ(combo->Style(), vcl::csOwnerDrawVariable);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(combo->Items()->Get(i), " ");
    EXPECT_EQ(combo->Perform(vcl::CB_GETITEMHEIGHT, vcl::WPARAM(i)), 100) << i;  // never lowered
    auto bmp = Drawn(i);
    EXPECT_EQ(bmp->Canvas()->Pixels(40, 50), PictureColor(i)) << i;
    // No caption: outside the picture only the background.
    EXPECT_EQ(bmp->Canvas()->Pixels(180, 50), vcl::clBlack) << i;
  }
  // Taller pictures raise their items to the picture's height plus two, measured again when
  // the list reports the change.
  pictures->Clear();
  AddPictures(6, 120);
  ASSERT_EQ(combo->Items()->Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(combo->Perform(vcl::CB_GETITEMHEIGHT, vcl::WPARAM(i)), 122);
  // The real drop-down shows them at that height.
  combo->SetDroppedDown(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(View()->window(), korvane::test::WaitBoundMs()));
  EXPECT_EQ(View()->visualRect(View()->model()->index(2, 0)).height(), 122);
  combo->SetDroppedDown(false);
  // Switching ImagesOnly off clears the generated items.
  combo->SetImagesOnly(false);
  EXPECT_EQ(combo->Items()->Count(), 0);
}

TEST_F(ComboBoxes, MousePickSelectsAndHandsTheFocusOver) {
  AsEnvironmentChooser(6, 98);
  combo->SetFocusControl(next);
  ASSERT_TRUE(Focus(combo));
  PickWithMouse(3);
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_TRUE(next->Focused());
  // A removed focus control is forgotten.
  delete next;
  EXPECT_EQ(combo->FocusControl(), nullptr);
  next = nullptr;
}

TEST_F(ComboBoxes, ArrowKeysBrowseWithoutHandingOverAndEnterHandsOver) {
  combo->SetOptions({lboCheckImageNr});
  for (const char* s : {"a", "b", "c"}) combo->Items()->Add(s);
  combo->SetItemIndex(0);
  combo->SetFocusControl(next);
  ASSERT_TRUE(Focus(combo));
  QTest::keyClick(combo->Widget(), Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(selects, 1);
  EXPECT_TRUE(combo->Focused());  // browsing keeps the focus
  QTest::keyClick(combo->Widget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(next->Focused());
}

TEST_F(ComboBoxes, PictureNumbersComeFromTheItemText) {
  AddPictures(5, 20);
  combo->SetImageList(pictures);
  combo->SetOptions({lboCheckImageNr});
  combo->SetDefaultItem(1);
  struct Case {
    const char* text;
    int picture;
    const char* caption;
  } cases[] = {
      {"Knight|3", 3, "Knight"},  // the word alone as caption
      {"Knight|x", -1, "Knight"}, // no integer: no picture
      {"Knight|", -1, "Knight"},
      {"Knight|9", 9, "Knight"},  // out of range: drawn as the caption alone
      {"Knight", 1, "Knight"},    // no delimiter: DefaultItem
      {"Pawn|2|4", -1, "Pawn"},   // the text after the first delimiter is no integer
  };
  for (const Case& c : cases) combo->Items()->Add(c.text);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_EQ(combo->PictureOf(i), cases[i].picture) << cases[i].text;
    std::string caption;
    combo->GetItemText(i, caption);
    EXPECT_EQ(caption, cases[i].caption) << cases[i].text;
  }
  // Without lboCheckImageNr the caption is the whole text; DefaultItem -1 stays no picture.
  combo->SetOptions({});
  combo->SetDefaultItem(-1);
  std::string caption;
  combo->GetItemText(0, caption);
  EXPECT_EQ(caption, "Knight|3");
  EXPECT_EQ(combo->PictureOf(4), -1);
  // Drawing: picture 3 beside the caption; a missing picture leaves the caption alone.
  combo->SetOptions({lboCheckImageNr});
  auto with = Drawn(0);
  EXPECT_EQ(with->Canvas()->Pixels(40, 10), PictureColor(3));
  auto without = Drawn(3);
  EXPECT_EQ(without->Canvas()->Pixels(40, 10), vcl::ColorToRGB(vcl::clWindow));
  // A selected item is filled with the highlight colour.
  auto selected = Drawn(1, vcl::ODS_SELECTED);
  EXPECT_EQ(selected->Canvas()->Pixels(190, 120), vcl::ColorToRGB(vcl::clHighlight));
}

TEST_F(ComboBoxes, FlatBorderLightsUpWhileTheMouseIsOver) {
  combo->SetFlat(true);
  combo->Items()->Add("a");
  const int w = combo->Width(), h = combo->Height();
  // The top and bottom pixel of each of the three border rings, in the middle of the width.
  auto rings = [&] {
    QImage img = combo->Widget()->grab().toImage();
    std::vector<QRgb> px;
    for (int i = 0; i < 3; ++i) {
      px.push_back(img.pixel(w / 2, i));
      px.push_back(img.pixel(w / 2, h - 1 - i));
    }
    return px;
  };
  const QRgb face = Rgb(vcl::clBtnFace), window = Rgb(vcl::clWindow);
  EXPECT_EQ(rings(), (std::vector<QRgb>{face, face, face, face, window, window}));
  combo->Perform(vcl::CM_MOUSEENTER);
  const std::vector<QRgb> hot = rings();
  EXPECT_EQ(hot[0], Rgb(vcl::clBtnShadow));     // sunken outer edge
  EXPECT_EQ(hot[1], Rgb(vcl::clBtnHighlight));
  EXPECT_EQ(hot[2], Rgb(vcl::clWindowFrame));   // inner ring: frame above, face below
  EXPECT_EQ(hot[3], face);
  combo->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(rings(), (std::vector<QRgb>{face, face, face, face, window, window}));
  // With the focus it stays hot after the mouse has gone.
  ASSERT_TRUE(Focus(combo));
  EXPECT_EQ(rings()[0], Rgb(vcl::clBtnShadow));
  // Not flat: always the hot look.
  Focus(next);
  combo->SetFlat(false);
  EXPECT_EQ(rings()[0], Rgb(vcl::clBtnShadow));
}

TEST_F(ComboBoxes, StoredFormKeepsItemsOnlyWithoutImagesOnlyAndGlobalListsByReference) {
  combo->SetOptions({lboCheckImageNr});
  combo->Items()->Add("Knight|3");
  combo->SetDefaultItem(2);
  vcl::TMemoryStream s;
  vcl::TWriter(s).WriteRootComponent(combo);
  TSknImageComboBox copy(&form);
  s.SetPosition(0);
  vcl::TReader(s).ReadRootComponent(&copy);
  ASSERT_EQ(copy.Items()->Count(), 1);
  EXPECT_EQ(copy.Items()->Get(0), "Knight|3");
  EXPECT_EQ(copy.DefaultItem(), 2);
  EXPECT_EQ(copy.Options(), TSknImageBoxOptions{lboCheckImageNr});

  // Generated items are not written; the global bitmap list is stored as its reference and the
  // items come back from it after loading.
  TSknBitmapList* global = SknGlobalContainer->BitmapList();
  vcl::TBitmap b(10, 10);
  auto* item = new TSknBitmapListItem(nullptr);
  item->SetBitmap(&b);
  global->AddItem(item);
  combo->Items()->Clear();
  combo->SetImageList(global);
  combo->SetImagesOnly(true);
  ASSERT_EQ(combo->Items()->Count(), global->Count());
  vcl::TMemoryStream s2;
  vcl::TWriter(s2).WriteRootComponent(combo);
  const std::string bytes(reinterpret_cast<const char*>(s2.Memory()), std::size_t(s2.Size()));
  EXPECT_EQ(bytes.find("Items"), std::string::npos);
  EXPECT_NE(bytes.find("Internal"), std::string::npos);
  TSknImageComboBox copy2(&form);
  s2.SetPosition(0);
  vcl::TReader(s2).ReadRootComponent(&copy2);
  EXPECT_EQ(copy2.ImageList(), global);
  EXPECT_EQ(copy2.Items()->Count(), global->Count());
  combo->SetImageList(nullptr);
  copy2.SetImageList(nullptr);
  global->Clear();
}

TEST_F(ComboBoxes, PictureOfTheOpenEnvironmentChooser) {
  AsEnvironmentChooser(6, 98);
  combo->SetBounds(10, 10, 180, 106);
  combo->SetItemIndex(1);
  combo->SetDroppedDown(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(View()->window(), korvane::test::WaitBoundMs()));
  QWidget* popup = View()->window();
  QImage closed = combo->Widget()->grab().toImage();
  QImage list = popup->grab().toImage();
  combo->SetDroppedDown(false);
  // Beside it a row of push buttons: up, hot, pushed, disabled, default.
  const char* captions[] = {"Auf", "Heiß", "Gedrückt", "Aus", "Standard"};
  std::vector<QImage> buttons;
  for (int i = 0; i < 5; ++i) {
    TSknButton b(&form);
    b.SetParent(&form);
    b.SetBounds(200, 150, 75, 25);
    b.SetButtonStyle(ubsDelphi);
    b.SetCaption(captions[i]);
    if (i == 1) b.Perform(vcl::CM_MOUSEENTER);
    if (i == 2) b.Perform(vcl::BM_SETSTATE, 1);
    if (i == 3) b.SetEnabled(false);
    if (i == 4) b.SetDefault(true);
    buttons.push_back(b.Widget()->grab().toImage());
  }
  QImage sheet(std::max(closed.width(), list.width()) + 120, closed.height() + list.height() + 30,
               QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.drawImage(10, 10, closed);
  p.drawImage(10, 20 + closed.height(), list);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    p.drawImage(sheet.width() - 90, 10 + 35 * int(i), buttons[i]);
  p.end();
  const char* dir = std::getenv("KORVANE_ARTIFACTS");
  if (dir) {
    EXPECT_TRUE(sheet.save(QString(dir) + "/widgets-combo.png"));
  }
  // Four items of 100 visible.
  EXPECT_GT(list.height(), 3 * 100);
  EXPECT_LT(list.height(), 5 * 100);
}

}  // namespace
