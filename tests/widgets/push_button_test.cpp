// The windowed push button: faces by state, modal results and the drop-down menu, repeated
// clicks, hiding a hot button, the legacy style names, and a picture of a row of buttons.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "platform/vcl/filer.h"
#include "platform/vcl/vcl.h"
#include "widgets/lists.h"
#include "widgets/push_button.h"

using namespace korvane;
using namespace korvane::widgets;

namespace {

struct PushButtons : ::testing::Test {
  vcl::TForm form{nullptr};
  void SetUp() override {
    vcl::SetCursorPos(3000, 3000);  // no button starts under the pointer
    form.SetBounds(0, 0, 420, 200);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  }
  TSknButton* Button(int left, TSknUserButtonStyle style) {
    auto* b = new TSknButton(&form);
    b->SetParent(&form);
    b->SetBounds(left, 10, 75, 25);
    b->SetButtonStyle(style);
    return b;
  }
  static void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

// The face the button should show: SknDrawButtonFace with the state and flags of the drawing.
QImage ReferenceFace(TSknButton* b, vcl::Byte state, vcl::Word flags) {
  vcl::TBitmap bmp(b->Width(), b->Height());
  vcl::TRect r = vcl::Rect(0, 0, b->Width(), b->Height());
  SknDrawButtonFace(b, bmp.Canvas(), b->MouseOver(), nullptr, b->Color(), flags, state,
                    b->ButtonStyle(), r);
  QImage img(b->Width(), b->Height(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      vcl::TColor c = bmp.Canvas()->Pixels(x, y);
      img.setPixel(x, y, qRgb(vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c)));
    }
  return img;
}

TEST_F(PushButtons, FacesFollowUpHotPushedAndDisabled) {
  for (TSknUserButtonStyle style : {ubsWin40, ubsDelphi}) {
    TSknButton* b = Button(10, style);  // no caption: the face alone
    struct Case {
      const char* name;
      vcl::Byte state;
      vcl::Word flags;
    } cases[] = {{"up", 0, 1}, {"hot", 2, 1 | 0x40}, {"pushed", 4, 1 | 0x40}, {"disabled", 1, 1}};
    for (const Case& c : cases) {
      if (c.state == 2) b->Perform(vcl::CM_MOUSEENTER);
      if (c.state == 4) b->Perform(vcl::BM_SETSTATE, 1);
      if (c.state == 1) {
        b->Perform(vcl::BM_SETSTATE, 0);
        b->Perform(vcl::CM_MOUSELEAVE);
        b->SetEnabled(false);
      }
      const QImage shot = b->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(b->DrawState(), c.state) << c.name;
      EXPECT_EQ(shot, ReferenceFace(b, c.state, c.flags)) << int(style) << " " << c.name;
    }
    delete b;
  }
}

TEST_F(PushButtons, ModalResultClosesTheFormButADropDownMenuOpensInstead) {
  TSknButton* yes = Button(10, ubsWin40);
  yes->SetModalResult(6);
  QTimer::singleShot(50, [yes] { QTest::mouseClick(yes->Widget(), Qt::LeftButton); });
  form.Hide();
  EXPECT_EQ(form.ShowModal(), 6);

  TSknButton* menuButton = Button(100, ubsWin40);
  menuButton->SetModalResult(6);
  vcl::TPopupMenu menu(&form);
  auto* item = new vcl::TMenuItem(&menu);
  item->SetCaption("Eins");
  menu.Items()->Add(item);
  int picked = 0, clicks = 0, dropDowns = 0;
  item->OnClick = [&](vcl::TObject*) { ++picked; };
  menuButton->OnClick = [&](vcl::TObject*) { ++clicks; };
  menuButton->OnDropDown() = [&](vcl::TObject*) { ++dropDowns; };
  menuButton->SetDropDownMenu(&menu);
  vcl::TPoint shownAt;
  bool pushedWhileOpen = false;
  auto old = vcl::SetMenuHook([&](vcl::TPopupMenu*, vcl::TPoint at) -> vcl::TMenuItem* {
    shownAt = at;
    pushedWhileOpen = menuButton->Perform(vcl::BM_GETSTATE) & vcl::BST_PUSHED;
    EXPECT_TRUE(menuButton->MenuShowing());
    return item;
  });
  form.Show();
  form.SetModalResult(0);
  QTest::mouseClick(menuButton->Widget(), Qt::LeftButton);
  vcl::SetMenuHook(old);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(picked, 1);
  EXPECT_TRUE(pushedWhileOpen);
  EXPECT_EQ(shownAt, menuButton->ClientToScreen(vcl::Point(0, 25)));  // below the button
  EXPECT_FALSE(menuButton->MenuShowing());
  EXPECT_EQ(menuButton->Perform(vcl::BM_GETSTATE) & vcl::BST_PUSHED, 0);
  EXPECT_EQ(form.ModalResult(), 0);  // the menu does not close the form
}

TEST_F(PushButtons, RepeatedClickRepeatsWhileHeldOverTheButton) {
  TSknButton* b = Button(10, ubsWin40);
  b->SetRepeatedClick(true);
  int clicks = 0;
  b->OnClick = [&](vcl::TObject*) { ++clicks; };
  b->Perform(vcl::CM_MOUSEENTER);
  QTest::mousePress(b->Widget(), Qt::LeftButton);
  Wait(400);
  EXPECT_EQ(clicks, 0);  // the first repeat comes after 500 ms
  // Then a repeat every 100 ms while held (waited for, not timed: a busy machine runs late).
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 2; }, 5000));
  // Away from the button the repeats pause.
  b->Perform(vcl::CM_MOUSELEAVE);
  const int held = clicks;
  Wait(250);
  EXPECT_EQ(clicks, held);
  b->Perform(vcl::CM_MOUSEENTER);
  QTest::mouseRelease(b->Widget(), Qt::LeftButton);
  EXPECT_EQ(clicks, held + 1);  // the click of the release
  Wait(250);
  EXPECT_EQ(clicks, held + 1);  // and no more
}

TEST_F(PushButtons, HidingAHotButtonClearsItsHotLook) {
  TSknButton* b = Button(10, ubsDelphi);
  int enters = 0, exits = 0;
  b->OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  b->OnMouseExit = [&](vcl::TObject*) { ++exits; };
  b->Perform(vcl::CM_MOUSEENTER);
  EXPECT_TRUE(b->MouseOver());
  EXPECT_EQ(enters, 1);
  b->Hide();
  EXPECT_FALSE(b->MouseOver());
  b->Show();
  b->Widget()->grab();
  EXPECT_EQ(b->DrawState(), 0);
  b->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_EQ(exits, 1);
}

TEST_F(PushButtons, DefaultLookFollowsTheFocus) {
  TSknButton* a = Button(10, ubsWin40);
  TSknButton* b = Button(100, ubsWin40);
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  edit->SetTop(60);
  a->SetDefault(true);
  edit->SetFocus();
  QApplication::processEvents();
  EXPECT_TRUE(a->DefaultLook());
  b->SetFocus();
  QApplication::processEvents();
  EXPECT_FALSE(a->DefaultLook());
  EXPECT_TRUE(b->DefaultLook());
}

TEST_F(PushButtons, GlyphComesFromTheImageListAndGoesWhenThePictureIsMissing) {
  TSknButton* b = Button(10, ubsWin40);
  auto* list = new TSknBitmapList(&form);
  vcl::TBitmap picture(12, 10);
  auto* item = new TSknBitmapListItem(nullptr);
  item->SetBitmap(&picture);
  list->AddItem(item);
  b->SetImageList(list);
  EXPECT_EQ(b->Glyph()->Width(), 12);
  b->SetListIndex(1);  // no such item: no glyph
  EXPECT_TRUE(b->Glyph()->Empty());
  b->SetListIndex(0);
  EXPECT_FALSE(b->Glyph()->Empty());
  delete list;  // a freed list is let go of
  EXPECT_EQ(b->ImageList(), nullptr);
}

// Captures the readers of the properties an object defines.
struct CaptureFiler : vcl::TFiler {
  explicit CaptureFiler(vcl::TStream& s) : vcl::TFiler(s) {}
  std::map<std::string, vcl::TReaderProc> readers;
  void DefineProperty(const std::string& Name, const vcl::TReaderProc& ReadData,
                      const vcl::TWriterProc&, bool) override {
    readers[Name] = ReadData;
  }
  void DefineBinaryProperty(const std::string&, const vcl::TStreamProc&, const vcl::TStreamProc&,
                            bool) override {}
};

TEST_F(PushButtons, LegacyStyleNamesAreReadAndNeverWritten) {
  TSknButton* b = Button(10, ubsDelphi);
  auto read = [&](const char* property, const char* ident) {
    vcl::TMemoryStream s;
    vcl::TWriter(s).WriteIdent(ident);
    s.SetPosition(0);
    CaptureFiler filer(s);
    b->DefineProperties(&filer);
    vcl::TReader reader(s);
    filer.readers.at(property)(&reader);
  };
  struct Case {
    const char* property;
    const char* ident;
    int style;
  } cases[] = {{"Style", "nbsWin31", 1}, {"Style", "nbsWin40", 2}, {"Style", "nbsUnknown", 2},
               {"Style", "nbsAutoDetect", ubsWin40}, {"ExtStyle", "ubsOffice", ubsOffice}};
  for (const Case& c : cases) {
    read(c.property, c.ident);
    EXPECT_EQ(int(b->ButtonStyle()), c.style) << c.property << " " << c.ident;
  }
  // Nothing of them is written.
  vcl::TMemoryStream out;
  vcl::TWriter writer(out);
  b->DefineProperties(&writer);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(PushButtons, PictureOfARowOfButtons) {
  const char* names[] = {"Up", "Hot", "Pushed", "Disabled", "Default"};
  QImage sheet(5 * 85 + 10, 2 * 35 + 10, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  int row = 0;
  for (TSknUserButtonStyle style : {ubsWin40, ubsDelphi}) {
    for (int i = 0; i < 5; ++i) {
      TSknButton* b = Button(10, style);
      b->SetCaption(names[i]);
      if (i == 1) b->Perform(vcl::CM_MOUSEENTER);
      if (i == 2) b->Perform(vcl::BM_SETSTATE, 1);
      if (i == 3) b->SetEnabled(false);
      if (i == 4) b->SetDefault(true);
      p.drawImage(10 + 85 * i, 10 + 35 * row, b->Widget()->grab().toImage());
      delete b;
    }
    ++row;
  }
  p.end();
  if (const char* dir = std::getenv("KORVANE_ARTIFACTS")) {
    EXPECT_TRUE(sheet.save(QString(dir) + "/widgets-push-buttons.png"));
  }
}

}  // namespace
