// The message box: the shell's quit question shown offscreen through the box hook (buttons,
// default, focus, results, Escape), the headless answers, the box's size rules, the help button,
// the "Don't show again" box, the stored lists and legacy style, and the message's formatting.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/caption_metrics.h"
#include "widgets/check_box.h"
#include "widgets/form_styler.h"
#include "widgets/lists.h"
#include "widgets/message_box.h"
#include "widgets/push_button.h"
#include "widgets/simple_labels.h"
#include "widgets/simple_panel.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// Opens real message boxes inside the test process and inspects them from within, since a modal
// call returns only after the box has closed. The fixture installs a global hook that gets the
// box's form before its modal loop runs; a test sets Look to record what it sees and Act to press
// a button or key, then checks the recorded values and the result of the call. With that hook
// removed, the same calls go to the message hook or to a default answer. Further tests write and
// read the dialog's properties without showing a box.
template <class T> std::vector<T*> Find(vcl::TComponent* owner) {
  std::vector<T*> found;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<T*>(owner->Components(i))) found.push_back(c);
  return found;
}

// A message number in the application's own range, so it cannot collide with system messages the
// box receives.
constexpr vcl::UINT kAct = vcl::WM_APP + 7;

// Runs the box with a hook that, once the box is open, looks at it (Look) and then acts (Act).
struct MessageBox : ::testing::Test {
  vcl::TForm owner{nullptr};
  w::TSknMessageBoxDlg* dlg = nullptr;
  std::function<void(vcl::TForm*)> Look, Act;
  void SetUp() override {
    dlg = new w::TSknMessageBoxDlg(&owner);
    // Wraps the box's window procedure and posts kAct. Posting matters: the message waits until
    // the modal loop fetches it, whereas a sent one would arrive before the box is open. The old
    // procedure is captured by value, so other messages still reach it after the wrapper has taken
    // its place.
    w::SknMessageBoxHook = [this](w::TSknMessageBoxDlg*, vcl::TForm* box) {
      vcl::TWndMethod old = box->WindowProc;
      box->WindowProc = [this, box, old](vcl::TMessage& m) {
        if (m.Msg == kAct) {
          vcl::Application->ProcessMessages();  // the box becomes active
          if (Look) Look(box);
          // Without an Act the box is closed with mrOk; otherwise the modal loop would wait for
          // input that never comes.
          if (Act) Act(box);
          else box->SetModalResult(vcl::mrOk);
          return;
        }
        old(m);
      };
      vcl::PostMessage(box->Handle(), kAct, 0, 0);
    };
  }
  // The hook is global and captures this fixture, so it must not outlive the test.
  void TearDown() override { w::SknMessageBoxHook = nullptr; }
  static w::TSknButton* Button(vcl::TForm* box, int i) { return Find<w::TSknButton>(box).at(std::size_t(i)); }
  static void Escape(vcl::TForm* box) {
    vcl::Word key = vcl::VK_ESCAPE;
    box->Perform(vcl::WM_KEYDOWN, key, 0);
  }
};

TEST_F(MessageBox, TheShellsQuitQuestion) {
  dlg->SetCaptionTitle("");
  dlg->ButtonTitles()->Add("Yes");
  dlg->ButtonTitles()->Add("No");
  struct Case { const char* action; int result; };
  // The results are the usual codes for Yes, No and Cancel. Escape gives 2 although the box has no
  // Cancel button.
  for (const Case& c : {Case{"yes", 6}, Case{"no", 7}, Case{"escape", 2}}) {
    SCOPED_TRACE(c.action);
    std::vector<std::string> captions;
    bool firstDefault = false, firstFocused = false, iconLeft = false;
    Look = [&](vcl::TForm* box) {
      for (w::TSknButton* b : Find<w::TSknButton>(box)) captions.push_back(b->Caption());
      firstDefault = Button(box, 0)->Default() && !Button(box, 1)->Default();
      firstFocused = Button(box, 0)->Focused();
      auto* label = Find<w::TSknGlyphLabel>(box).at(0);
      iconLeft = !label->ImageMissing() && label->Caption() == "Quit Korvane?";
    };
    // Copied into a string so that the comparisons in Act compare text and not pointers.
    const std::string action = c.action;
    Act = [&](vcl::TForm* box) {
      if (action == "yes") Button(box, 0)->ClickButton();
      else if (action == "no") Button(box, 1)->ClickButton();
      else Escape(box);
    };
    EXPECT_EQ(dlg->MessageDlg("Quit Korvane?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0), c.result);
    EXPECT_EQ(captions, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(firstDefault);
    EXPECT_TRUE(firstFocused);
    EXPECT_TRUE(iconLeft);
  }
}

// The quit question as the window manager would frame it: the styler's caption bar painted on a
// bitmap above the box's client area, saved as widgets-msgbox.png.
TEST_F(MessageBox, PictureOfTheQuitQuestion) {
  dlg->SetCaptionTitle("Korvane");
  dlg->SetFlag(3, true);  // CaptionFill
  dlg->ButtonTitles()->Add("Yes");
  dlg->ButtonTitles()->Add("No");
  QImage shot;
  Look = [&](vcl::TForm* box) {
    vcl::Application->ProcessMessages();
    auto* styler = Find<w::TSknFormStyler>(box).at(0);
    // Inside a lambda a failed assertion leaves only the lambda. The picture then stays null, and
    // the assertion on saving it fails the test.
    ASSERT_TRUE(styler->HasHook());
    box->Perform(vcl::WM_NCACTIVATE, 1, 0);
    vcl::TRect caption, text;
    std::uint16_t flags = styler->CaptionLayoutFlags();
    w::SknGetCaptionRects(box->Handle(), caption, text, flags);
    const int frame = vcl::GetSystemMetrics(vcl::SM_CXDLGFRAME);
    vcl::TBitmap bar(box->Width(), caption.Bottom, vcl::pf24bit);
    bar.Canvas()->Brush()->SetColor(vcl::clBtnFace);
    bar.Canvas()->FillRect(vcl::Rect(0, 0, box->Width(), caption.Bottom));
    styler->PaintCaptionBar(bar.Canvas(), caption, text, flags, true);
    EXPECT_EQ(bar.Canvas()->Pixels(caption.Left, caption.Top), vcl::clBlack);
    shot = QImage(box->Width(), box->Height(), QImage::Format_RGB32);
    // This grey remains visible wherever neither the caption bar nor the client area is painted,
    // as along the frame.
    shot.fill(QColor(160, 160, 160));
    QPainter p(&shot);
    p.drawImage(0, 0, bar.ToImage());
    p.drawImage(frame, vcl::GetSystemMetrics(vcl::SM_CYCAPTION) + frame, box->Widget()->grab().toImage());
  };
  Act = [](vcl::TForm* box) { Button(box, 0)->ClickButton(); };
  EXPECT_EQ(dlg->MessageDlg("Quit Korvane?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0), 6);
  QDir().mkpath(KORVANE_ARTIFACTS);
  ASSERT_TRUE(shot.save(QString(KORVANE_ARTIFACTS) + "/widgets-msgbox.png"));
}

TEST_F(MessageBox, WithoutAScreenTheMessageHookOrTheDefaultAnswers) {
  w::SknMessageBoxHook = nullptr;
  // The answers below hold only where no dialog can be shown, so the test stops here if one could.
  ASSERT_FALSE(vcl::CanShowDialogs());
  dlg->ButtonTitles()->Add("Yes");
  dlg->ButtonTitles()->Add("No");
  vcl::TMessageRequest seen;
  vcl::SetMessageHook([&](const vcl::TMessageRequest& r) { seen = r; return int(vcl::mrYes); });
  EXPECT_EQ(dlg->MessageDlg("Quit Korvane?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0), 6);
  // The hook refers to the local variable seen and must go before the test ends. The default
  // answers further down also need it gone.
  vcl::SetMessageHook(nullptr);
  EXPECT_EQ(seen.Text, "Quit Korvane?");
  EXPECT_EQ(seen.Type, vcl::mtConfirmation);
  EXPECT_EQ(seen.Buttons, vcl::mbYes | vcl::mbNo);
  EXPECT_EQ(seen.ButtonCaptions, (std::vector<std::string>{"Yes", "No"}));
  struct Case { vcl::TMsgDlgButtons buttons; int result; };
  // With nobody to ask, the box answers No rather than Yes, Cancel rather than OK, and Retry
  // rather than Ignore; a lone OK gives 1.
  for (const Case& c : {Case{vcl::mbYes | vcl::mbNo, 7}, Case{vcl::mbOK | vcl::mbCancel, 2},
                        Case{vcl::mbOK, 1}, Case{vcl::mbRetry | vcl::mbIgnore, 4}})
    EXPECT_EQ(dlg->MessageDlg("?", vcl::mtConfirmation, c.buttons, 0), c.result);
}

TEST_F(MessageBox, MessageIsFormattedOnlyWithArguments) {
  w::SknMessageBoxHook = nullptr;
  std::string text;
  vcl::SetMessageHook([&](const vcl::TMessageRequest& r) { text = r.Text; return 1; });
  dlg->MessageDlg("100% sure?", vcl::mtWarning, vcl::mbOK, 0);
  EXPECT_EQ(text, "100% sure?");
  // The arguments are strings even for %d, and %% becomes a single percent sign. The text above,
  // passed without arguments, keeps its percent sign as it is. Too few arguments raise, as the
  // next call shows.
  dlg->Execute("", "Delete %s (%d%%)?", {"game 3", "50"}, vcl::mbOK, vcl::mtWarning, 0);
  EXPECT_EQ(text, "Delete game 3 (50%)?");
  EXPECT_THROW(dlg->Execute("", "%s and %s", {"one"}, vcl::mbOK, vcl::mtWarning, 0), vcl::Exception);
  vcl::SetMessageHook(nullptr);
}

TEST_F(MessageBox, EmptyButtonSetsAndTheBoxSize) {
  // No buttons given: the component's Buttons.
  std::vector<std::string> captions;
  Look = [&](vcl::TForm* box) {
    for (w::TSknButton* b : Find<w::TSknButton>(box)) captions.push_back(b->Caption());
  };
  dlg->MessageDlg("Hi", vcl::mtInformation, 0, 0);
  EXPECT_EQ(captions, (std::vector<std::string>{"OK"}));

  // Neither: no button panel, and the height is caption bar + text + 10.
  dlg->SetButtons(0);
  int height = 0, panels = 0;
  Look = [&](vcl::TForm* box) {
    height = box->Height();
    panels = int(Find<w::TSknSimplePanel>(box).size());
  };
  dlg->MessageDlg("Hi", vcl::mtCustom, 0, 0);
  EXPECT_EQ(panels, 0);
  // The text height depends on the font, so no constant would do. This label repeats the caption,
  // multi-line setting and offsets expected of the box's own label and is measured in its place.
  vcl::TForm measure(nullptr);
  measure.SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
  auto* label = new w::TSknGlyphLabel(&measure);
  label->SetParent(&measure);
  label->SetCaption("Hi");
  label->SetMultiLine(true);
  label->Alignment()->SetOffsetX(10);
  label->Alignment()->SetOffsetY(3);
  label->SetAutoSize(true);
  EXPECT_EQ(height, vcl::GetSystemMetrics(vcl::SM_CYCAPTION) + label->Height() + 10);

  // Three buttons make the box at least 266 wide; BoxWidth 300 gives 304 with the buttons centred.
  dlg->SetButtons(vcl::mbYes | vcl::mbNo | vcl::mbCancel);
  int width = 0, firstLeft = 0;
  Look = [&](vcl::TForm* box) {
    width = box->Width();
    firstLeft = Button(box, 0)->Left();
  };
  dlg->MessageDlg("Hi", vcl::mtCustom, 0, 0);
  EXPECT_EQ(width, 266);
  dlg->SetInteger(2, 300);
  dlg->MessageDlg("Hi", vcl::mtCustom, 0, 0);
  EXPECT_EQ(width, 304);
  // Buttons take 80 pixels each, so three need 240 and the first starts at (304 - 240) / 2 = 32.
  EXPECT_EQ(firstLeft, (304 - 3 * 80) / 2);
}

// A short question under a long title: the box is as wide as its title bar needs, in the
// window manager's bar and in the styled one alike.
TEST_F(MessageBox, TheBoxIsAsWideAsItsTitle) {
  for (const char* title : {"Start new game", "File already exists", "Information"}) {
    for (bool styled : {false, true}) {
      SCOPED_TRACE(std::string(title) + (styled ? " styled" : ""));
      dlg->SetFlag(3, styled);
      dlg->SetCaptionTitle(title);
      int width = 0;
      Look = [&](vcl::TForm* box) { width = box->Width(); };
      // The short text and single button leave the title as the part that asks for width.
      dlg->MessageDlg("Yes?", vcl::mtConfirmation, vcl::mbOK, 0);
      EXPECT_GE(width, vcl::TitleBarWidth(title));
    }
  }
}

TEST_F(MessageBox, HelpButtonLeavesTheBoxOpen) {
  vcl::TObject* helpSender = nullptr;
  dlg->OnHelpClick = [&](vcl::TObject* s) { helpSender = s; };
  vcl::TObject* helpButton = nullptr;
  Act = [&](vcl::TForm* box) {
    w::TSknButton* help = Button(box, 1);
    helpButton = help;
    EXPECT_EQ(help->Caption(), "&Hilfe");
    help->ClickButton();
    // A click on Help calls the event but sets no modal result. The Escape that follows is what
    // closes the box, hence the result 2.
    EXPECT_EQ(box->ModalResult(), vcl::mrNone);
    Escape(box);
  };
  EXPECT_EQ(dlg->MessageDlg("Help?", vcl::mtInformation, vcl::mbOK | vcl::mbHelp, 0), 2);
  // The sender is the button itself, not the dialog. Both pointers are only compared here, as the
  // box has already closed.
  EXPECT_EQ(helpSender, helpButton);
}

TEST_F(MessageBox, TickedShowAgainBoxClearsShowAgain) {
  dlg->ShowAgainBox = true;
  std::string caption;
  Act = [&](vcl::TForm* box) {
    auto* again = Find<w::TSknCheckBox>(box).at(0);
    caption = again->Caption();
    EXPECT_FALSE(again->Checked());
    // A click needs both messages, button down and button up, at a point inside the check box.
    // Ticking it means not showing again, so ShowAgain ends up false.
    again->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(3, 3));
    again->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(3, 3));
    Button(box, 0)->ClickButton();
  };
  EXPECT_EQ(dlg->MessageDlg("Again?", vcl::mtInformation, vcl::mbOK, 0), 1);
  EXPECT_EQ(caption, "Don't show again");
  EXPECT_FALSE(dlg->ShowAgain);
}

TEST_F(MessageBox, AWaveIndexBeyondTheListPlaysNothing) {
  auto* waves = new w::TSknWaveList(&owner);
  dlg->SetWaveList(waves);
  dlg->SetFlag(2, true);
  // The wave list is empty, so index 3 lies past its end; the box must still open and return 1 for
  // OK.
  dlg->SetInteger(4, 3);
  EXPECT_EQ(dlg->MessageDlg("Sound?", vcl::mtInformation, vcl::mbOK, 0), 1);
  delete waves;
  EXPECT_EQ(dlg->WaveList(), nullptr);
}

// The stored form of the two lists named "Internal": written in order, read back by position.
TEST(StoredMessageBox, BothInternalListsRoundTrip) {
  ASSERT_NE(w::SknGlobalContainer, nullptr);
  w::TSknCustomImageList* bitmaps = w::SknGlobalContainer->BitmapList();
  w::TSknCustomImageList* images = w::SknGlobalContainer->ImageList();
  vcl::TForm owner(nullptr);
  auto* local = new w::TSknBitmapList(&owner);
  struct Case { w::TSknCustomImageList* image; w::TSknCustomImageList* glyph; w::TSknCustomImageList* imageBack; w::TSknCustomImageList* glyphBack; };
  // Global lists come back and a user's list comes back as null. The rows with one null or local
  // entry matter most: the remaining list must return to its own property and not slip into the
  // other, though both are stored under the same name.
  const Case cases[] = {
      {bitmaps, images, bitmaps, images}, {images, bitmaps, images, bitmaps},
      {nullptr, images, nullptr, images}, {bitmaps, nullptr, bitmaps, nullptr},
      {local, bitmaps, nullptr, bitmaps}, {bitmaps, local, bitmaps, nullptr},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    w::TSknMessageBoxDlg out(&owner);
    out.SetImageList(c.image);
    out.SetCustomGlyphImageList(c.glyph);
    vcl::TMemoryStream s;
    vcl::TWriter wr(s);
    wr.WriteProperties(&out);
    // Ends the property list by hand, because ReadProperties reads until it meets this mark.
    wr.WriteListEnd();
    s.SetPosition(0);
    w::TSknMessageBoxDlg in(&owner);
    in.BeginLoading();
    vcl::TReader rd(s);
    rd.ReadProperties(&in);
    in.EndLoading();
    EXPECT_EQ(in.ImageList(), c.imageBack);
    EXPECT_EQ(in.CustomGlyphImageList(), c.glyphBack);
  }
}

// One list as both image list and custom glyph list: whether either moves to another list
// first or neither does, the box forgets the shared list when it is freed.
TEST(MessageBoxLists, ASharedListIsForgottenWhenFreed) {
  vcl::TForm owner(nullptr);
  enum Moved { kImages, kGlyphs, kNeither };
  for (const Moved moved : {kImages, kGlyphs, kNeither}) {
    SCOPED_TRACE(moved);
    w::TSknMessageBoxDlg box(&owner);
    w::TSknBitmapList other(nullptr);
    // Made without an owner, so the test decides when it dies. Both properties point to it, and
    // moving one away must not cancel the notice the other still relies on; otherwise the delete
    // below would leave a dangling pointer.
    auto* shared = new w::TSknBitmapList(nullptr);
    box.SetImageList(shared);
    box.SetCustomGlyphImageList(shared);
    if (moved == kImages) box.SetImageList(&other);
    if (moved == kGlyphs) box.SetCustomGlyphImageList(&other);
    delete shared;
    EXPECT_EQ(box.ImageList(), moved == kImages ? &other : nullptr);
    EXPECT_EQ(box.CustomGlyphImageList(), moved == kGlyphs ? &other : nullptr);
  }
}

TEST(StoredMessageBox, LegacyButtonStyleAndUnknownListNames) {
  vcl::TForm owner(nullptr);
  struct Case { const char* ident; w::TSknUserButtonStyle style; };
  // The first three names map to a style of the present property. The last is unknown and leaves
  // the value set before loading, which is why each case starts from ubsFlat.
  for (const Case& c : {Case{"nbsWin31", w::TSknUserButtonStyle(1)}, Case{"nbsWin40", w::TSknUserButtonStyle(2)},
                        Case{"nbsAutoDetect", w::ubsWin40}, Case{"nbsOther", w::ubsFlat}}) {
    SCOPED_TRACE(c.ident);
    vcl::TMemoryStream s;
    vcl::TWriter wr(s);
    wr.WriteName("ButtonStyle");
    wr.WriteIdent(c.ident);
    wr.WriteName("Internal");
    wr.WriteString("SKNXXX30");
    wr.WriteListEnd();
    s.SetPosition(0);
    w::TSknMessageBoxDlg in(&owner);
    in.ButtonsStyle = w::ubsFlat;
    // Starts with a list assigned, so the null after loading shows that an unknown name clears the
    // property.
    in.SetImageList(w::SknGlobalContainer->BitmapList());
    in.BeginLoading();
    vcl::TReader rd(s);
    rd.ReadProperties(&in);
    in.EndLoading();
    EXPECT_EQ(in.ButtonsStyle, c.style);
    EXPECT_EQ(in.ImageList(), nullptr);
    // Never written back.
    vcl::TMemoryStream out;
    vcl::TWriter wo(out);
    wo.WriteProperties(&in);
    const std::string bytes(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
    // The present name, ButtonsStyle, does not contain this text, because a small s stands before
    // Style; a match could only come from the legacy name.
    EXPECT_EQ(bytes.find("ButtonStyle"), std::string::npos);
  }
}

}  // namespace
