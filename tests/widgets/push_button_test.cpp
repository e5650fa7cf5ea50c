// The windowed push button: faces by state, modal results and the drop-down menu, repeated
// clicks, hiding a hot button, the legacy style names, the background behind the transparent
// styles, and pictures of a row of buttons.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/filer.h"
#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"
#include "widgets/form_fill.h"
#include "widgets/lists.h"
#include "widgets/panels.h"
#include "widgets/push_button.h"

using namespace korvane;
using namespace korvane::widgets;

namespace {

struct PushButtons : ::testing::Test {
  vcl::TForm form{nullptr};
  void SetUp() override {
    // A real pointer over a button would make it hot and spoil the comparisons; tests send
    // CM_MOUSEENTER themselves instead.
    vcl::SetCursorPos(3000, 3000);  // no button starts under the pointer
    form.SetBounds(0, 0, 420, 200);
    form.Show();
    // A fatal failure here makes the test framework skip the test body, so no test goes on with a
    // window that was not exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), korvane::test::WaitBoundMs()));
  }
  TSknButton* Button(int left, TSknUserButtonStyle style) {
    auto* b = new TSknButton(&form);
    b->SetParent(&form);
    b->SetBounds(left, 10, 75, 25);
    b->SetButtonStyle(style);
    return b;
  }
  // Events handled for at least `ms`, and at least once however late this process runs.
  static void Wait(int ms) {
    // The do-while handles events before it looks at the clock, so timers that are already due
    // still get one pass when the process was held up.
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
  }
};

// The face the button should show: SknDrawButtonFace with the state and flags of the drawing,
// over the rectangle of `Background` under the button (its parent's coordinates) when given,
// else over a fill with the button's Color.
QImage ReferenceFace(TSknButton* b, vcl::Byte state, vcl::Word flags, vcl::TBitmap* Background = nullptr) {
  // The state and flags come from the caller, but the hot flag, Color and style are read from the
  // button as it is now. Put the button into the wanted state before calling this, or the
  // reference mixes two states.
  vcl::TBitmap bmp(b->Width(), b->Height());
  vcl::TRect r = vcl::Rect(0, 0, b->Width(), b->Height());
  if (Background) {
    // The source rectangle is the button's place in its parent, so the bitmap's origin has to be
    // the parent's top left corner.
    bmp.Canvas()->CopyRect(r, Background->Canvas(), vcl::Bounds(b->Left(), b->Top(), b->Width(), b->Height()));
  } else {
    bmp.Canvas()->Brush()->SetColor(b->Color());
    bmp.Canvas()->FillRect(r);
  }
  SknDrawButtonFace(b, bmp.Canvas(), b->MouseOver(), nullptr, b->Color(), flags, state,
                    b->ButtonStyle(), r);
  QImage img(b->Width(), b->Height(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // TColor and QRgb order their channels differently, so each pixel is taken apart and rebuilt
      // rather than copied as a number.
      vcl::TColor c = bmp.Canvas()->Pixels(x, y);
      img.setPixel(x, y, qRgb(vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c)));
    }
  return img;
}

void SaveArtifact(const QImage& picture, const char* name) {
  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  EXPECT_TRUE(picture.save(dir + "/" + name));
}

// Both sides of a comparison use Format_RGB32, because QImage treats images of different formats
// as unequal even when they look the same.
QImage Shot(vcl::TWinControl* c) { return c->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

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
        // The push and the hot look left by the earlier rows are undone first, so that the
        // disabled face is compared on its own.
        b->Perform(vcl::BM_SETSTATE, 0);
        b->Perform(vcl::CM_MOUSELEAVE);
        b->SetEnabled(false);
      }
      // The picture is taken before DrawState is read, so a drawing in the new state has happened
      // by then.
      const QImage shot = Shot(b);
      EXPECT_EQ(b->DrawState(), c.state) << c.name;
      EXPECT_EQ(shot, ReferenceFace(b, c.state, c.flags)) << int(style) << " " << c.name;
    }
    // The next style's button takes the same place, so this one has to go first.
    delete b;
  }
}

TEST_F(PushButtons, ModalResultClosesTheFormButADropDownMenuOpensInstead) {
  TSknButton* yes = Button(10, ubsWin40);
  yes->SetModalResult(6);
  // The click is queued before ShowModal because that call does not return until the form closes;
  // the timer fires inside its event loop.
  QTimer::singleShot(50, [yes] { QTest::mouseClick(yes->Widget(), Qt::LeftButton); });
  // SetUp has already shown the form, so it is hidden before being shown modally.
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
  // The hook stands in for the popup and returns the item to be picked, so mouseClick runs through
  // without waiting for a user. It records what holds while the menu is open: the position, the
  // pushed state and MenuShowing.
  auto old = vcl::SetMenuHook([&](vcl::TPopupMenu*, vcl::TPoint at) -> vcl::TMenuItem* {
    shownAt = at;
    pushedWhileOpen = menuButton->Perform(vcl::BM_GETSTATE) & vcl::BST_PUSHED;
    EXPECT_TRUE(menuButton->MenuShowing());
    return item;
  });
  form.Show();
  // The first half left 6 in the form. Without this reset the last check could not tell an old
  // result from one set by the menu button.
  form.SetModalResult(0);
  QTest::mouseClick(menuButton->Widget(), Qt::LeftButton);
  // The hook captures locals by reference, so the former one is put back before they go out of
  // scope.
  vcl::SetMenuHook(old);
  // Opening the menu does not replace the click: OnClick, OnDropDown and the picked item each fire
  // once.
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
  // Repeats depend on the mouse being over the button, so the enter message is sent by hand before
  // the press.
  b->Perform(vcl::CM_MOUSEENTER);
  QTest::mousePress(b->Widget(), Qt::LeftButton);
  Wait(400);
  EXPECT_EQ(clicks, 0);  // the first repeat comes after 500 ms
  // Then a repeat every 100 ms while held (waited for, not timed: a busy machine runs late).
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 2; }, korvane::test::WaitBoundMs()));
  // Away from the button the repeats pause.
  b->Perform(vcl::CM_MOUSELEAVE);
  // The count is taken right after the leave message with no events handled in between. The 250 ms
  // that follow would hold two repeats at 100 ms each if they had not paused.
  const int held = clicks;
  Wait(250);
  EXPECT_EQ(clicks, held);
  // The button is entered again before the release so that the release counts as a click on it.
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
  // No leave message is sent here: hiding alone has to clear the hot flag.
  b->Hide();
  EXPECT_FALSE(b->MouseOver());
  b->Show();
  // The grab forces a drawing, so DrawState is that of the button shown again and not of an
  // earlier paint.
  b->Widget()->grab();
  EXPECT_EQ(b->DrawState(), 0);
  b->Perform(vcl::CM_MOUSELEAVE);
  // Hiding and the late leave message together give one exit, matching the single enter.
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
  // Focus changes are handled through the event loop, so the looks are read after it has run.
  QApplication::processEvents();
  // The edit is not a button, so the Default button keeps the default look while the edit has the
  // focus. Once another button is focused, that one takes the look over.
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
  // No list index has been set yet, so the glyph comes from item 0, whose picture is 12 wide.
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
  // The reader is stored and not run, so a test can pick one property by name and call its reader
  // on a stream of its own.
  void DefineProperty(const std::string& Name, const vcl::TReaderProc& ReadData,
                      const vcl::TWriterProc&, bool) override {
    readers[Name] = ReadData;
  }
  void DefineBinaryProperty(const std::string&, const vcl::TStreamProc&, const vcl::TStreamProc&,
                            bool) override {}
};

TEST_F(PushButtons, LegacyStyleNamesAreReadAndNeverWritten) {
  TSknButton* b = Button(10, ubsDelphi);
  // Plays the part of a form file holding one property: the identifier is written to a stream, the
  // button's readers are collected, and the named one is run on that stream.
  auto read = [&](const char* property, const char* ident) {
    vcl::TMemoryStream s;
    vcl::TWriter(s).WriteIdent(ident);
    // Writing left the position at the end; without the rewind the reader would find nothing.
    s.SetPosition(0);
    CaptureFiler filer(s);
    b->DefineProperties(&filer);
    vcl::TReader reader(s);
    // at() throws if the button no longer defines the property, so a dropped legacy name fails the
    // test.
    filer.readers.at(property)(&reader);
  };
  // The rows share one button and so depend on their order: nbsUnknown expects 2 and starts from
  // the 2 that nbsWin40 left.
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
  // Five columns of 85 by two rows of 35, plus 10 for the margin, make 435 x 80. The last button
  // is drawn at (350, 45).
  QImage sheet(5 * 85 + 10, 2 * 35 + 10, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  int row = 0;
  for (TSknUserButtonStyle style : {ubsWin40, ubsDelphi}) {
    for (int i = 0; i < 5; ++i) {
      // Each button is made at the same spot, grabbed and deleted; its place on the sheet comes
      // from drawImage alone.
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
  // Painting is ended before the image is saved.
  p.end();
  SaveArtifact(sheet, "widgets-push-buttons.png");
}

// A panel filled with a tiled picture whose every pixel differs, and buttons on it that count
// their drawings and the news of a changed background.
struct CountingButton : TSknButton {
  using TSknButton::TSknButton;
  // Both counters run from construction, so a test that wants the effect of one step resets them
  // or makes sure nothing was counted before it.
  int draws = 0, backgroundChanges = 0;
  void DrawItem(const vcl::TDrawItemStruct& Item) override {
    ++draws;
    TSknButton::DrawItem(Item);
  }
  void BackgroundChanged() override {
    ++backgroundChanges;
    TSknButton::BackgroundChanged();
  }
};

std::unique_ptr<vcl::TBitmap> Tile(int shift) {
  // Red and green reach 240 and tell the pixels apart, while the shift changes blue alone: Tile(0)
  // has 120 and Tile(100) has 220, so the two differ at every pixel. A shift above 135 would leave
  // the byte range.
  auto b = std::make_unique<vcl::TBitmap>(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->Canvas()->SetPixels(x, y, vcl::RGB(x * 16, y * 16, 120 + shift));
  return b;
}

struct ButtonsOnAPicture : PushButtons {
  TSknPanelFill* panel = nullptr;
  std::unique_ptr<vcl::TBitmap> tile = Tile(0);
  void SetUp() override {
    PushButtons::SetUp();
    panel = new TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 50, 380, 120);
    panel->Bevel()->SetStyleOuter(bvNone);
    panel->FillObject()->SetBitmap(tile.get());
    panel->FillObject()->SetTileMode(tmTile);
    panel->FillObject()->SetStyle(sfBitmap);
    // Pending messages are handled here so that the panel has its picture ready before a test
    // reads Buffer.
    vcl::Application->ProcessMessages();
  }
  CountingButton* OnPanel(int left, TSknUserButtonStyle style, vcl::TWinControl* parent = nullptr) {
    auto* b = new CountingButton(&form);
    b->SetParent(parent ? parent : panel);
    // The top of 13 and the usual left of 37 return in the pixel sums of the tests below; changing
    // them here breaks those numbers.
    b->SetBounds(left, 13, 75, 25);
    b->SetButtonStyle(style);
    return b;
  }
};

TEST_F(ButtonsOnAPicture, TransparentStylesShowThePictureAroundTheirFace) {
  for (TSknUserButtonStyle style : {ubsExplorer, ubsExplorerColored, ubsOfficeTransp}) {
    SCOPED_TRACE(SknButtonStyleName(style));
    TSknButton* b = OnPanel(37, style);
    // ReferenceFace falls back to the button's Color when given null, so a missing buffer has to
    // stop the test here instead of changing what is compared.
    ASSERT_NE(panel->Buffer(), nullptr);
    EXPECT_EQ(Shot(b), ReferenceFace(b, 0, 1, panel->Buffer()));
    b->Perform(vcl::CM_MOUSEENTER);
    EXPECT_EQ(Shot(b), ReferenceFace(b, 2, 1 | 0x40, panel->Buffer()));
    delete b;
  }
  // An opaque style keeps its own face and Color; a transparent one on a panel without a
  // picture shows its Color.
  TSknButton* opaque = OnPanel(37, ubsWin40);
  EXPECT_EQ(Shot(opaque), ReferenceFace(opaque, 0, 1));
  delete opaque;
  panel->FillObject()->SetStyle(sfNone);
  // Without a fill style the panel has no buffer, which is what sends the transparent button back
  // to its Color.
  ASSERT_EQ(panel->Buffer(), nullptr);
  TSknButton* bare = OnPanel(37, ubsExplorer);
  bare->SetColor(vcl::clAqua);
  EXPECT_EQ(Shot(bare), ReferenceFace(bare, 0, 1));
}

TEST_F(ButtonsOnAPicture, TheButtonAnswersForTheBackgroundBehindIt) {
  TSknButton* b = OnPanel(37, ubsExplorer);
  ISknBackground* intf = nullptr;
  ASSERT_TRUE(SknComponentSupports(b, intf));
  EXPECT_TRUE(intf->IsTransparent());
  EXPECT_TRUE(intf->HasBackground());
  EXPECT_EQ(intf->GetBackgroundBitmap(), panel->Buffer());
  // The button sits at (37, 13) in the panel, so its point (2, 3) is (39, 16) in the panel's
  // picture.
  EXPECT_EQ(intf->MapToBackground(vcl::TPoint(2, 3)), vcl::TPoint(39, 16));
  EXPECT_EQ(intf->GetBackgroundPalette(), nullptr);
  EXPECT_EQ(intf->GetBackgroundChildCount(), 0);
  EXPECT_EQ(intf->GetBackgroundChild(0), nullptr);
  vcl::TBitmap copy(10, 5);
  EXPECT_TRUE(intf->PaintBackground(copy.Canvas(), vcl::Rect(0, 0, 10, 5), vcl::TPoint(4, 6)));
  // The copy starts at the button's point (4, 6), so its pixel (3, 2) is the button's (7, 8) and
  // the panel's (44, 21).
  EXPECT_EQ(copy.Canvas()->Pixels(3, 2), panel->Buffer()->Canvas()->Pixels(37 + 4 + 3, 13 + 6 + 2));
  // An opaque style is not transparent, so the panel's picture is not its background.
  b->SetButtonStyle(ubsDelphi);
  // The interface pointer is still the one fetched before the style changed; its answers follow
  // the button's current style and parent.
  EXPECT_FALSE(intf->IsTransparent());
  EXPECT_FALSE(intf->HasBackground());
  // Without a parent there is nothing to copy.
  b->SetParent(nullptr);
  EXPECT_EQ(intf->GetBackgroundBitmap(), nullptr);
  EXPECT_FALSE(intf->PaintBackground(copy.Canvas(), vcl::Rect(0, 0, 10, 5), vcl::TPoint(0, 0)));
  delete b;
}

TEST_F(ButtonsOnAPicture, ANewPictureOnThePanelRedrawsTheButton) {
  CountingButton* b = OnPanel(37, ubsOfficeTransp);
  Wait(30);
  // The first paints were let through by the wait above, so draws counted from here belong to the
  // new picture.
  b->draws = 0;
  auto other = Tile(100);
  panel->FillObject()->SetBitmap(other.get());
  // Checked before any events are handled: the news of the change arrives within SetBitmap, while
  // the redraw comes later through the event loop.
  EXPECT_EQ(b->backgroundChanges, 1);
  korvane::test::ProcessEventsUntil([&] { return b->draws > 0; });
  EXPECT_GT(b->draws, 0);
  EXPECT_EQ(Shot(b), ReferenceFace(b, 0, 1, panel->Buffer()));
  // Tiling starts at the panel's corner, so (37, 13) shows the tile's pixel (5, 13), whose blue
  // tells the new tile from the old.
  EXPECT_EQ(panel->Buffer()->Canvas()->Pixels(37, 13), other->Canvas()->Pixels(37 % 16, 13 % 16));
}

TEST_F(ButtonsOnAPicture, OnAFormTheFormFillIsTheBackground) {
  auto* fill = new TSknFormFill(&form);
  fill->BeginLoading();  // as the form loader makes it
  fill->FillObject()->SetBitmap(tile.get());
  fill->FillObject()->SetTileMode(tmTile);
  fill->FillObject()->SetStyle(sfBitmap);
  fill->EndLoading();
  form.Repaint();
  // With the form as parent the button's coordinates are the form's, which is what ReferenceFace
  // needs to cut from the form fill's bitmap.
  CountingButton* b = OnPanel(37, ubsExplorer, &form);
  ASSERT_TRUE(b->HasBackground());
  ASSERT_NE(fill->GetBackgroundBitmap(), nullptr);
  EXPECT_EQ(Shot(b), ReferenceFace(b, 0, 1, fill->GetBackgroundBitmap()));
}

TEST_F(ButtonsOnAPicture, PictureOfEveryStyleOnAPicturePanel) {
  // A sunset of soft bands with a darker diagonal weave, so what shows through is plain to see.
  vcl::TBitmap picture(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Adding 64 keeps x - y + 64 at 1 or more, so the division rounds the same way across the
      // whole tile. Where the sum of both band numbers is even, 18 is taken off each channel.
      const int weave = ((x + y) / 8 + (x - y + 64) / 8) % 2 ? 0 : 18;
      picture.Canvas()->SetPixels(x, y, vcl::RGB(240 - weave, 170 + y - weave, 90 + 2 * x - weave));
    }
  form.SetBounds(0, 0, 760, 220);
  panel->SetBounds(0, 0, 712, 130);
  panel->FillObject()->SetBitmap(&picture);
  std::vector<TSknButton*> buttons;
  // The loop counts on the style values running without gaps from 0 to ubsWin40Ext, and the vector
  // is later indexed by style value, so buttons are stored in that order.
  for (int style = 0; style <= int(ubsWin40Ext); ++style) {
    const auto s = TSknUserButtonStyle(style);
    TSknButton* b = OnPanel(12 + 100 * (style % 7), s);
    // Seven buttons go in a row: style 8 lands at left 112, top 80.
    b->SetBounds(b->Left(), 25 + 55 * (style / 7), 92, 26);
    std::string name = SknButtonStyleName(s).substr(3);
    b->SetCaption(name);
    // The hot look is set by message and not by the pointer, so two buttons can be hot in one
    // picture.
    if (style == int(ubsExplorer) || style == int(ubsOffice)) b->Perform(vcl::CM_MOUSEENTER);  // two hot ones
    buttons.push_back(b);
  }
  Wait(30);
  const QImage sheet = Shot(panel);
  // Around the face of a transparent style the picture shows.
  TSknButton* explorer = buttons[std::size_t(ubsExplorerColored)];
  // The sheet is a picture of the panel with its buttons, so the button's Left and Top address its
  // corner there and in the panel's buffer alike.
  const QRgb corner = sheet.pixel(explorer->Left(), explorer->Top());
  const vcl::TColor under = panel->Buffer()->Canvas()->Pixels(explorer->Left(), explorer->Top());
  EXPECT_EQ(vcl::RGB(qRed(corner), qGreen(corner), qBlue(corner)), under);
  SaveArtifact(sheet, "widgets-push-buttons-on-picture.png");
}

}  // namespace
