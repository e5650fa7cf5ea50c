// Speed buttons: the drop-down combo width, transparency by style, the hot redraw of latched
// office buttons, the legacy stored style, and special buttons driving their speed buttons.
#include "button_fixtures.h"

#include "platform/vcl/filer.h"
#include "widgets/special_buttons.h"

namespace {

using namespace button_fixtures;

TEST_F(ButtonFixture, DropDownComboWidensAndNarrows) {
  Speed* b = Add(0);
  ASSERT_EQ(b->Width(), 23);
  b->SetDropDownCombo(true);
  // The combo part adds 12 by default: 23 + 12 = 35. Changing its width while it is shown resizes
  // the button at once, 23 + 15 = 38.
  EXPECT_EQ(b->Width(), 35);
  b->SetDropDownComboWidth(15);
  EXPECT_EQ(b->Width(), 38);
  b->SetDropDownCombo(false);
  EXPECT_EQ(b->Width(), 23);
  // Switching off what is already off must not take the combo width away a second time.
  b->SetDropDownCombo(false);
  EXPECT_EQ(b->Width(), 23);
}

TEST_F(ButtonFixture, StylesThatShowTheBackgroundMakeTheButtonTransparent) {
  Speed* b = Add(0);
  EXPECT_FALSE(b->Transparent());
  // One style change moves three things together: Transparent turns on, the glyph object gets
  // style 1 and csOpaque leaves ControlStyle. Going back to ubsDelphi undoes all three.
  b->SetButtonStyle(w::ubsExplorer);
  EXPECT_TRUE(b->Transparent());
  EXPECT_EQ(b->GlyphObject()->Style(), 1);
  EXPECT_FALSE(b->ControlStyle & vcl::csOpaque);
  b->SetButtonStyle(w::ubsDelphi);
  EXPECT_FALSE(b->Transparent());
  EXPECT_TRUE(b->ControlStyle & vcl::csOpaque);
  EXPECT_EQ(b->GlyphObject()->Style(), 0);
  // Between two other styles a transparent button stays so.
  b->SetTransparent(true);
  b->SetButtonStyle(w::ubsFlat);
  EXPECT_TRUE(b->Transparent());
}

TEST_F(ButtonFixture, LatchedOfficeButtonRedrawsOnEnterAndLeave) {
  Speed* office = Add(0, 30);
  office->SetButtonStyle(w::ubsOffice);
  office->SetPressed(true);
  Speed* delphi = Add(30, 30);
  delphi->SetButtonStyle(w::ubsDelphi);
  vcl::TPanel* second = NewPanel(200);
  // Moved to a panel of its own before it is latched, while the office button stays latched on the
  // first panel to the end of the test.
  delphi->SetParent(second);
  delphi->SetPressed(true);
  // Setting up style, parent and latch may already have painted, so counting starts from zero
  // here.
  for (Speed* b : {office, delphi}) b->paints = 0;
  for (Speed* b : {office, delphi}) {
    b->Perform(vcl::CM_MOUSEENTER);
    b->Perform(vcl::CM_MOUSELEAVE);
  }
  // One redraw for the enter and one for the leave. The delphi button is latched as well but shows
  // no hot state, so it paints nothing.
  EXPECT_EQ(office->paints, 2);
  EXPECT_EQ(delphi->paints, 0);
  EXPECT_EQ(office->State(), w::bsLatched);
}

TEST_F(ButtonFixture, LegacyStyleLoadsWithTheXPLook) {
  Speed* b = Add(0);
  // Turned off first, so that the true found after loading can only come from the stored style.
  b->SetCtlXP(false);
  vcl::TMemoryStream s;
  {
    vcl::TWriter wr(s);
    wr.WriteName("Style");
    wr.WriteIdent("ubsWinXPTool");
    wr.WriteListEnd();
  }
  s.SetPosition(0);
  b->BeginLoading();
  vcl::TReader rd(s);
  rd.ReadProperties(b);
  b->EndLoading();
  // One stored name sets two properties: ubsWinXPTool becomes ubsExplorer together with CtlXP.
  EXPECT_EQ(b->ButtonStyle(), w::ubsExplorer);
  EXPECT_TRUE(b->GetCtlXP());
  // Never written back.
  vcl::TMemoryStream out;
  vcl::TWriter wr(out);
  wr.WriteProperties(b);
  const std::string bytes(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
  // The search matches inside longer names too, so the text "ButtonStyle" anywhere in the output
  // would also fail it.
  EXPECT_EQ(bytes.find("Style"), std::string::npos);
}

TEST_F(ButtonFixture, SpecialButtonsDriveTheirSpeedButtons) {
  w::TSknSpecialButtons buttons(panel, false);
  int changes = 0;
  buttons.OnChange = [&](vcl::TObject*) { ++changes; };
  std::vector<std::pair<int, w::TSknSpeedButton*>> owner;
  buttons.OnButtonClick = [&](w::TSknSpeedButton* b, int i) { owner.push_back({i, b}); };
  w::TSknSpecialButton* first = buttons.Add();
  w::TSknSpecialButton* second = buttons.Add();
  std::vector<int> clicked;
  second->OnClick = [&](vcl::TObject*, int i) { clicked.push_back(i); };
  // The item creates and feeds a real speed button. The panel is both its parent and its owner,
  // and its Tag holds the item's index, here 1 for the second item.
  w::TSknSpeedButton* b = second->Button();
  EXPECT_EQ(b->Parent(), panel);
  EXPECT_EQ(b->Owner(), panel);
  EXPECT_FALSE(b->GetCtlXP());
  EXPECT_EQ(b->Cursor(), vcl::crHandPoint);
  EXPECT_EQ(b->Tag(), 1);
  second->SetCaption("...");
  second->SetHint("Suchen");
  second->SetEnabled(false);
  EXPECT_EQ(b->Caption(), "...");
  EXPECT_EQ(b->Hint(), "Suchen");
  EXPECT_FALSE(b->Enabled());
  // Enabled again because the press further down has to count as a click.
  second->SetEnabled(true);

  // The setters above may have raised OnChange already; the later check needs a count taken just
  // before the glyph and font change.
  const int before = changes;
  vcl::TBitmap glyph(16, 16);
  second->SetGlyph(&glyph);
  EXPECT_EQ(b->Glyph()->Width(), 16);
  // The change is made on the item's font object, not through a setter of the item, and still has
  // to reach the speed button.
  second->Font()->SetColor(vcl::clRed);
  EXPECT_EQ(b->Font()->Color(), vcl::clRed);
  EXPECT_GT(changes, before);

  b->SetBounds(0, 40, 23, 22);
  // A single press must fire both events once, the item's OnClick and the collection's
  // OnButtonClick, each with index 1.
  Press(b);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], 1);
  ASSERT_EQ(owner.size(), 1u);
  EXPECT_EQ(owner[0].first, 1);
  EXPECT_EQ(owner[0].second, b);

  // Assign has to update the first item's own speed button as well as its stored values, hence the
  // checks on both.
  first->Assign(second);
  EXPECT_EQ(first->Caption(), "...");
  EXPECT_EQ(first->Button()->Caption(), "...");
  EXPECT_EQ(first->Button()->Glyph()->Width(), 16);
}

}  // namespace
