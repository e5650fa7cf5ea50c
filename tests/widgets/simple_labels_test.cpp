// Link labels through the desktop hook, the legacy stored switch, and the glyph label's size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/simple_labels.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// Records what would be opened and answers `taken`.
struct ShellRecorder {
  std::vector<std::string> opened;
  // The hook reads this on each call, so a test can change it after construction and decide how
  // later opens are answered.
  bool taken = true;
  vcl::TShellHook old;
  ShellRecorder() {
    // The returned hook is kept so the destructor can put it back. The lambda holds this
    // recorder's address, so the recorder must stay in place for as long as the hook is set.
    old = vcl::SetShellHook([this](const std::string& t) {
      opened.push_back(t);
      return taken;
    });
  }
  ~ShellRecorder() { vcl::SetShellHook(old); }
};

// The using-declarations make the constructors and the click and mouse methods public here, so the
// tests can drive a label by direct calls.
struct Link : w::TSknSimpleLabel {
  using TSknSimpleLabel::TSknSimpleLabel;
  using TSknSimpleLabel::Click;
  using TSknSimpleLabel::MouseDown;
  using TSknSimpleLabel::MouseUp;
};

TEST(LinkLabel, InternetTargets) {
  struct Case { const char* caption; const char* jump; const char* opened; };
  // An address in the caption gains "mailto:", while a web address passes unchanged. A jump of
  // three blanks counts as empty and falls back to the caption; a filled one wins over the caption
  // "Home" and keeps its inner space.
  for (Case c : {Case{"me@example.org", "", "mailto:me@example.org"},
                 Case{"https://example.org", "", "https://example.org"},
                 Case{"me@example.org", "   ", "mailto:me@example.org"},
                 Case{"Home", "https://example.org/x y", "https://example.org/x y"}}) {
    // Built anew for each case, so the single entry at index 0 can only come from this case's
    // click.
    ShellRecorder shell;
    vcl::TForm form{nullptr};
    auto* l = new Link(&form);
    l->SetCaption(c.caption);
    l->SetJump(c.jump);
    l->SetJumpMode(w::jmInternet);
    int clicks = 0;
    l->OnClick = [&](vcl::TObject*) { ++clicks; };
    l->Click();
    ASSERT_EQ(shell.opened.size(), 1u) << c.caption;
    EXPECT_EQ(shell.opened[0], c.opened);
    // A click that opens a target replaces OnClick instead of firing it as well.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(l->JumpMode(), w::jmInternet);
    EXPECT_TRUE(l->Enabled());
  }
}

TEST(LinkLabel, FailedOpenDisablesAndApplicationModeIgnoresResult) {
  ShellRecorder shell;
  shell.taken = false;
  vcl::TForm form{nullptr};
  auto* l = new Link(&form);
  l->SetCaption("nowhere");
  l->SetJumpMode(w::jmInternet);
  // The hook answers false, so the label gives up its link: the mode falls back to jmNone and the
  // label is disabled.
  l->Click();
  EXPECT_EQ(l->JumpMode(), w::jmNone);
  EXPECT_FALSE(l->Enabled());

  // Same refusing shell, other mode: the open is attempted, but its result changes neither the
  // mode nor the enabled state.
  auto* app = new Link(&form);
  app->SetCaption("notes.txt");
  app->SetJumpMode(w::jmApplication);
  app->Click();
  EXPECT_EQ(shell.opened.back(), "notes.txt");
  EXPECT_EQ(app->JumpMode(), w::jmApplication);
  EXPECT_TRUE(app->Enabled());

  // jmNone and jmCustom fire OnClick and open nothing.
  int clicks = 0;
  auto* plain = new Link(&form);
  plain->OnClick = [&](vcl::TObject*) { ++clicks; };
  plain->Click();
  plain->SetJumpMode(w::jmCustom);
  plain->Click();
  EXPECT_EQ(clicks, 2);
  // One entry from the refused internet label and one from the application label; the two plain
  // clicks add none.
  EXPECT_EQ(shell.opened.size(), 2u);
}

TEST(LinkLabel, LookFollowsModeAndPresses) {
  vcl::TForm form{nullptr};
  auto* l = new Link(&form);
  l->SetJumpMode(w::jmInternet);
  EXPECT_EQ(l->Font()->Color(), l->InActiveColor());
  EXPECT_TRUE(l->Font()->Style().Contains(vcl::fsUnderline));
  EXPECT_EQ(l->Cursor(), vcl::crHandPoint);
  l->MouseDown(vcl::mbLeft, {}, 1, 1);
  l->MouseUp(vcl::mbLeft, {}, 1, 1);
  EXPECT_EQ(l->Font()->Color(), l->ActiveColor());  // visited stays
  // Leaving link mode must also clear the visited colour set by the press above, along with the
  // underline and the hand cursor.
  l->SetJumpMode(w::jmNone);
  EXPECT_EQ(l->Font()->Color(), vcl::clBlack);
  EXPECT_FALSE(l->Font()->Style().Contains(vcl::fsUnderline));
  EXPECT_EQ(l->Cursor(), vcl::crDefault);
}

// Builds a bare property list with one name, one value and the end mark, which is the form
// ReadProperties takes. With `broken` set the value is a string, and useAsJump is ignored.
std::unique_ptr<vcl::TMemoryStream> LegacyStream(bool useAsJump, bool broken = false) {
  auto s = std::make_unique<vcl::TMemoryStream>();
  vcl::TWriter wr(*s);
  wr.WriteName("UseAsJump");
  if (broken)
    wr.WriteString("yes");
  else
    wr.WriteBoolean(useAsJump);
  wr.WriteListEnd();
  // Writing left the position at the end; the reader has to start at the property name.
  s->SetPosition(0);
  return s;
}

TEST(LinkLabel, LegacyUseAsJumpLoadsAsInternetWithoutTheLook) {
  vcl::TForm form{nullptr};
  auto* l = new Link(&form);
  auto s = LegacyStream(true);
  l->BeginLoading();
  vcl::TReader rd(*s);
  rd.ReadProperties(l);
  l->EndLoading();
  EXPECT_EQ(l->JumpMode(), w::jmInternet);
  // This also shows that the InActiveColor found after the release below comes from the press and
  // release, not from loading.
  EXPECT_NE(l->Font()->Color(), l->InActiveColor());  // the setter's look was not applied
  EXPECT_FALSE(l->Font()->Style().Contains(vcl::fsUnderline));
  // With the legacy switch a release restores the unvisited colour.
  l->MouseDown(vcl::mbLeft, {}, 1, 1);
  l->MouseUp(vcl::mbLeft, {}, 1, 1);
  EXPECT_EQ(l->Font()->Color(), l->InActiveColor());

  // Never written back.
  vcl::TMemoryStream out;
  vcl::TWriter wr(out);
  wr.WriteProperties(l);
  // Built with an explicit length because the written bytes may contain zeros, which would end a
  // plain C string early.
  const std::string bytes(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
  EXPECT_EQ(bytes.find("UseAsJump"), std::string::npos);

  auto* bad = new Link(&form);
  auto b = LegacyStream(true, true);
  vcl::TReader rb(*b);
  EXPECT_THROW(rb.ReadProperties(bad), vcl::EReadError);
}

TEST(GlyphLabel, SizesToCaptionAndGlyph) {
  vcl::TForm form{nullptr};
  auto* list = new w::TSknImageList(&form);
  list->AddItem(nullptr);
  vcl::TBitmap pic(16, 16);
  list->Items(0)->Add(&pic, nullptr);
  auto* l = new w::TSknGlyphLabel(&form);
  l->SetParent(&form);
  l->SetCaption("Question text");
  vcl::TRect t = l->ClientRect();
  // Measures the text alone, before a glyph is attached, so the expected sizes can be derived from
  // t.
  w::SknGetCaptionRect("Question text", l->Font3D(), 0, 0, true, false, l->Font(), t);
  l->SetImageList(list);
  l->Alignment()->SetAlignText2Glyph(w::taLeft);
  l->Alignment()->SetSpacing(2);
  // The 18 is the 16-pixel glyph plus spacing 2. Side by side, widths add and the taller part sets
  // the height; with taTop the roles swap. A text of 70 by 13 would give 88 by 16, then 70 by 31.
  EXPECT_EQ(l->Width(), t.Right + 18);
  EXPECT_EQ(l->Height(), std::max(t.Bottom, 16));
  l->Alignment()->SetAlignText2Glyph(w::taTop);
  EXPECT_EQ(l->Width(), std::max(t.Right, 16));
  EXPECT_EQ(l->Height(), t.Bottom + 18);
}

}  // namespace
