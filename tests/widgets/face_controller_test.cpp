/*
 * Checks how a face controller chooses a state item from a control's conditions and lets that
 * item's settings answer for font, colour, bevel, caption and effect. The controller keeps a list
 * of named setting objects and a list of state items; an item holds a kind pattern and setting
 * names, which ResolveSettings links to the objects, so the settings have to be added first. A
 * query matches the control's conditions to a pattern and looks for the item of that kind, falling
 * back to the control or to null. The last tests send whole controllers through a stored form and
 * damage its bytes, expecting a read error and an unchanged target.
 */
#include "widgets/face_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/filer.h"
#include "widgets/bevel.h"
#include "widgets/captions.h"
#include "widgets/effect_object.h"
#include "widgets/fill_object.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

// A control that reports what the test sets; edit-like and pressable when asked to be.
struct Conditions {
  // Designated initializers in the tests must follow this order. Only enabled starts as true, so
  // an empty initializer describes a control in the Normal state.
  bool focused = false, mouse = false, pressed = false, modified = false, readOnly = false,
       wrong = false, enabled = true;
};

// Offers the basic interface only, so it has no way to report being pressed, modified, read-only
// or wrong. The fixed answers, such as transparent and clInfoBk, let a test recognise a fallback
// to the control.
class FaceControl : public vcl::TObject, public w::ISknFaceControl {
 public:
  Conditions c;
  bool FaceFocused() override { return c.focused; }
  bool FaceMouseOver() override { return c.mouse; }
  bool FaceTransparent() override { return true; }
  bool FaceCtlXP() override { return false; }
  bool FaceThemeCtlXP() override { return false; }
  bool FaceCtl3D() override { return true; }
  bool FaceEnabled() override { return c.enabled; }
  vcl::TColor FaceColor() override { return vcl::clInfoBk; }
};

// Adds the two optional interfaces through which the remaining conditions become visible to the
// controller.
class EditControl : public FaceControl, public w::ISknFaceEditable, public w::ISknFacePressable {
 public:
  bool FaceModified() override { return c.modified; }
  bool FaceReadOnly() override { return c.readOnly; }
  bool FaceWrongData() override { return c.wrong; }
  bool FacePressed() override { return c.pressed; }
};

// Walks the state table and compares the name found by looking each pattern up again, so the
// returned pattern is one that SknLookupStateKind maps to Name. An unknown name fails the test
// without stopping it and returns an empty pattern.
w::TSknStateKind KindOf(const char* Name) {
  for (int i = 0; i < w::SknStateCount(); ++i) {
    w::TSknStateEntry e;
    w::SknGetStateEntry(i, e);
    w::TSknStateEntry named;
    w::SknLookupStateKind(e.Pattern, named);
    if (named.Name == Name) return e.Pattern;
  }
  ADD_FAILURE() << "no state " << Name;
  return {};
}

// Settings names must already be in the controller's SettingObjects(), because resolving removes
// the names it cannot find.
w::TSknCFCStateObject* AddState(w::TSknFaceController& fc, const char* Kind,
                                std::initializer_list<const char*> Settings) {
  w::TSknCFCStateObject* item = fc.States()->Add();
  item->SetKind(KindOf(Kind));
  for (const char* s : Settings) item->Settings()->Add(s);
  item->ResolveSettings();
  return item;
}

// Stores the whole component as a form root, unlike a bare property list. The bytes are copied out
// because the stream ends with the function.
std::string WriteForm(vcl::TComponent* Root) {
  vcl::TMemoryStream s;
  vcl::TWriter wr(s);
  wr.WriteRootComponent(Root);
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

void ReadForm(const std::string& Bytes, vcl::TComponent* Root) {
  vcl::TMemoryStream s;
  s.Write(Bytes.data(), std::int64_t(Bytes.size()));
  s.SetPosition(0);
  vcl::TReader rd(s);
  rd.ReadRootComponent(Root);
}

}  // namespace

TEST(FaceStates, MatchByPriority) {
  // Several conditions hold at once in most rows, and the strongest wins: Disabled before Error
  // before Focused before ReadOnly, and Hot before Pressed before Modified. Normal is what remains
  // when none holds.
  struct Case { Conditions c; const char* state; } cases[] = {
      {{.focused = true, .wrong = true}, "Error"},
      {{.focused = true, .mouse = true, .pressed = true, .wrong = true, .enabled = false}, "Disabled"},
      {{.readOnly = true, .enabled = false}, "Disabled"},
      {{.focused = true, .readOnly = true}, "Focused"},
      {{.modified = true, .readOnly = true}, "ReadOnly"},
      {{.mouse = true, .pressed = true}, "Hot"},
      {{.pressed = true}, "Pressed"},
      {{.pressed = true, .modified = true}, "Pressed"},
      {{.modified = true}, "Modified"},
      {{}, "Normal"}};
  for (const Case& k : cases) {
    const Conditions& c = k.c;
    w::TSknStateEntry e;
    // The first argument is "disabled", the opposite of the field, hence the negation.
    ASSERT_TRUE(w::SknMatchState(!c.enabled, c.wrong, c.focused, c.readOnly, c.mouse, c.pressed,
                                 c.modified, e));
    EXPECT_EQ(e.Name, k.state);
  }
  EXPECT_EQ(w::SknStateCount(), 8);
  w::TSknStateEntry e;
  // Seven ones match no state's pattern; the lookup still succeeds and answers with Normal.
  EXPECT_TRUE(w::SknLookupStateKind({1, 1, 1, 1, 1, 1, 1}, e));
  EXPECT_EQ(e.Name, "Normal");
}

TEST(FaceSettings, NamesSummariesAndRemoval) {
  w::TSknCFCSettingObjects settings(nullptr);
  auto* b0 = new w::TSknBevel();
  EXPECT_EQ(settings.Add(b0, ""), 0);
  EXPECT_EQ(settings.Add(new w::TSknBevel(), ""), 1);
  EXPECT_EQ(settings.Names(0), "TSknBevel0");
  EXPECT_EQ(settings.Names(1), "TSknBevel1");
  // A null object is refused with -1 and takes no place in the list.
  EXPECT_EQ(settings.Add(nullptr, "x"), -1);
  EXPECT_EQ(settings.Remove(b0), 0);
  // After the removal TSknBevel1 is left at index 0, so the new bevel gets the lowest free number,
  // 0. Numbering by count would give TSknBevel1 a second time.
  EXPECT_EQ(settings.Add(new w::TSknBevel(), ""), 1);
  EXPECT_EQ(settings.Names(1), "TSknBevel0");
  vcl::TFont stray;
  EXPECT_EQ(settings.Remove(&stray), -1);

  w::TSknCtlSettings ctl;
  EXPECT_EQ(ctl.GetDisplayText(), "Transp.: False, CtlXP: True");
  ctl.SetTransparent(true);
  ctl.SetCtlXP(false);
  EXPECT_EQ(ctl.GetDisplayText(), "Transp.: True, CtlXP: False");
  w::TSknColorObject colour;
  EXPECT_EQ(colour.GetDisplayText(), "clBtnFace");
  colour.SetColor(vcl::clRed);
  EXPECT_EQ(colour.GetDisplayText(), "clRed");
  // A colour without a name is shown as $ and eight hexadecimal digits.
  colour.SetColor(vcl::TColor(0x00123456));
  EXPECT_EQ(colour.GetDisplayText(), "$00123456");
}

TEST(FaceSettings, ResolveDropsMissingSettings) {
  w::TSknFaceController fc(nullptr);
  auto* bevel = new w::TSknBevel();
  fc.SettingObjects()->Add(bevel, "Frame");
  // Only the middle name exists, so Frame moves from index 1 to 0 and must keep its link to the
  // object.
  w::TSknCFCStateObject* item = AddState(fc, "Normal", {"Gone", "Frame", "Missing"});
  ASSERT_EQ(item->Settings()->Count(), 1);
  EXPECT_EQ(item->Settings()->Strings(0), "Frame");
  EXPECT_EQ(item->Settings()->Objects(0), bevel);
}

TEST(FaceController, StateItemsByControlConditions) {
  w::TSknFaceController fc(nullptr);
  auto* font = new vcl::TFont();
  auto* red = new w::TSknColorObject();
  red->SetColor(vcl::clRed);
  auto* fx = new w::TSknFxCaption();
  auto* ctl = new w::TSknCtlSettings();
  ctl->SetTransparent(false);
  fc.SettingObjects()->Add(font, "Font");
  fc.SettingObjects()->Add(red, "Red");
  fc.SettingObjects()->Add(fx, "Fx");
  fc.SettingObjects()->Add(ctl, "Ctl");
  // The Normal and Focused items share one font object; a setting may serve several states.
  w::TSknCFCStateObject* normal = AddState(fc, "Normal", {"Font"});
  w::TSknCFCStateObject* error = AddState(fc, "Error", {"Red", "Fx", "Ctl"});
  w::TSknCFCStateObject* focused = AddState(fc, "Focused", {"Font"});

  // No interfaces: no condition holds, so the Normal item answers.
  vcl::TObject plain;
  EXPECT_EQ(fc.GetState(&plain), normal);
  EXPECT_EQ(fc.GetFont(&plain), font);
  // This object cannot supply a colour and the Normal item has none, which leaves the special "no
  // colour" value.
  EXPECT_EQ(fc.GetColor(&plain), w::SknNoFaceColor);

  EditControl edit;
  edit.c.focused = true;
  edit.c.wrong = true;
  EXPECT_EQ(fc.GetState(&edit), error);
  EXPECT_EQ(fc.GetColor(&edit), vcl::clRed);
  EXPECT_EQ(fc.Get3DCaption(&edit), fx);  // the FX caption answers as a 3D caption
  // The Error item has no font, and the query does not borrow the one from the Normal item.
  EXPECT_EQ(fc.GetFont(&edit), nullptr);
  EXPECT_FALSE(fc.GetTransparent(&edit));  // the item's switches over the control's
  edit.c.wrong = false;
  EXPECT_EQ(fc.GetState(&edit), focused);

  // A state without an item: every answer falls back to the control.
  edit.c.focused = false;
  edit.c.pressed = true;
  // Pressed matches but has no item. The Normal item does not step in; it answers only when no
  // condition holds.
  EXPECT_EQ(fc.GetState(&edit), nullptr);
  EXPECT_EQ(fc.GetFont(&edit), nullptr);
  EXPECT_EQ(fc.GetBevel(&edit), nullptr);
  EXPECT_EQ(fc.GetColor(&edit), vcl::clInfoBk);
  EXPECT_TRUE(fc.GetTransparent(&edit));
  EXPECT_TRUE(fc.GetCtl3D(&edit));
  // The condition comes from the control, so it is reported even without an item for the state.
  EXPECT_TRUE(fc.IsPressed(&edit));
  FaceControl disabled;
  disabled.c.enabled = false;
  EXPECT_TRUE(fc.IsDisabled(&disabled));
  // An object without the control interface counts as enabled.
  EXPECT_FALSE(fc.IsDisabled(&plain));
}

TEST(FaceController, SizeHitTest) {
  // Corners win over edges: (99, 1) lies within 4 of the top and the right and gives 14, not 12 or
  // 11. The right band starts after 100 - 4 = 96, so (96, 50) is already inside.
  struct Case { vcl::TPoint p; int code; } cases[] = {
      {{99, 99}, 17}, {{1, 99}, 16}, {{50, 99}, 15}, {{99, 1}, 14}, {{1, 1}, 13},
      {{50, 2}, 12}, {{99, 50}, 11}, {{2, 50}, 10}, {{50, 50}, 0}, {{96, 50}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(w::SknSizeHitTest(nullptr, c.p, vcl::TRect(0, 0, 100, 100), 4), c.code)
        << c.p.X << "," << c.p.Y;
}

TEST(FaceController, RoundTripThroughAStoredForm) {
  w::TSknFaceController fc(nullptr);
  auto* bevel = new w::TSknBevel();
  bevel->SetWidthOuter(3);
  bevel->SetStyleOuter(w::bvRaised);
  auto* colour = new w::TSknColorObject();
  colour->SetColor(vcl::clTeal);
  auto* fx = new w::TSknFxCaption();
  fx->SetAngle(45);
  auto* font = new vcl::TFont();
  font->SetName("Courier New");
  font->SetStyle({vcl::fsBold, vcl::fsItalic});
  auto* effect = new w::TSknBitmapEffectObject();
  effect->SetGrayScale(true);
  effect->AlphaBlend()->SetStrength(0.3f);
  fc.SettingObjects()->Add(bevel, "");
  fc.SettingObjects()->Add(colour, "Teal");
  fc.SettingObjects()->Add(fx, "Fx");
  fc.SettingObjects()->Add(font, "");
  fc.SettingObjects()->Add(effect, "Grey");
  // TSknBevel0 and TFont0 are the names given automatically to the settings added with an empty
  // name.
  AddState(fc, "Focused", {"TSknBevel0", "Fx"});
  AddState(fc, "Error", {"Teal", "TFont0", "Grey"});

  w::TSknFaceController back(nullptr);
  ReadForm(WriteForm(&fc), &back);
  ASSERT_EQ(back.SettingObjects()->Count(), 5);
  ASSERT_EQ(back.States()->Count(), 2);
  EditControl edit;
  edit.c.focused = true;
  w::TSknBevel* b = back.GetBevel(&edit);
  ASSERT_NE(b, nullptr);
  // The state must be linked to the bevel created while reading, not to the one in the first
  // controller.
  EXPECT_NE(b, bevel);
  EXPECT_EQ(b, back.SettingObjects()->Objects(0));
  EXPECT_EQ(b->WidthOuter(), 3);
  EXPECT_EQ(b->StyleOuter(), w::bvRaised);
  // The getter returns the general caption type; the cast shows that the stored class was created
  // again.
  auto* caption = dynamic_cast<w::TSknFxCaption*>(back.Get3DCaption(&edit));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Angle(), 45);
  // Focused is still set, but Error ranks higher, so the second item now answers.
  edit.c.wrong = true;
  EXPECT_EQ(back.GetColor(&edit), vcl::clTeal);
  ASSERT_NE(back.GetFont(&edit), nullptr);
  EXPECT_EQ(back.GetFont(&edit)->Name(), "Courier New");
  EXPECT_TRUE(back.GetFont(&edit)->Style().Contains(vcl::fsItalic));
  ASSERT_NE(back.GetBitmapEffect(&edit), nullptr);
  EXPECT_TRUE(back.GetBitmapEffect(&edit)->GrayScale());
  EXPECT_FLOAT_EQ(back.GetBitmapEffect(&edit)->AlphaBlend()->Strength(), 0.3f);
  EXPECT_EQ(back.SettingObjects()->Names(3), "TFont0");

  // Assign copies settings and relinks the states to the copies.
  w::TSknFaceController copy(nullptr);
  copy.Assign(&back);
  EXPECT_EQ(copy.GetColor(&edit), vcl::clTeal);
  // Finding the font in the copy's own list proves the relinking; a pointer still leading into
  // `back` would not be found there.
  EXPECT_EQ(copy.SettingObjects()->IndexOfObject(copy.GetFont(&edit)), 3);
}

// Stored forms that do not read leave the controller as it was.
TEST(FaceController, BrokenFormsAreReadErrors) {
  w::TSknFaceController fc(nullptr);
  fc.SettingObjects()->Add(new w::TSknColorObject(), "Colour");
  AddState(fc, "Hot", {"Colour"});
  const std::string good = WriteForm(&fc);

  // Replaces the first match only. The replacement names have the same 15 letters as the original,
  // so the length stored before the name stays right.
  auto patched = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // An eighth value in "Kind": after the seven integers (tag 02 and eight bytes each), before
  // the list's end.
  std::string eight = good;
  {
    const auto kind = eight.find("Kind");
    ASSERT_NE(kind, std::string::npos);
    // Four letters of the name, one byte that opens the list, then seven integers of nine bytes:
    // the end mark is 68 bytes after the start of the name.
    const std::size_t listEnd = kind + 4 + 1 + 7 * 9;
    ASSERT_EQ(eight[listEnd], '\0');
    // The explicit length 9 is needed because the literal contains zero bytes and would otherwise
    // end after the second one.
    eight.insert(listEnd, std::string("\x02\x01\0\0\0\0\0\0\0", 9));
  }
  struct Case { const char* name; std::string form; } cases[] = {
      {"unknown setting class", patched("TSknColorObject", "TSknColourObjec")},
      {"a platform class that is no setting", patched("TSknColorObject", "TStringListXXXX")},
      {"eight kind values", eight},
      {"cut stream", good.substr(0, good.size() - 9)}};
  for (const Case& c : cases) {
    w::TSknFaceController target(nullptr);
    auto* mine = new w::TSknBevel();
    // The target starts with a setting and a state of its own, so a half-finished read would show
    // in the counts, the name or the link.
    target.SettingObjects()->Add(mine, "Mine");
    AddState(target, "Pressed", {"Mine"});
    EXPECT_THROW(ReadForm(c.form, &target), vcl::EReadError) << c.name;
    ASSERT_EQ(target.SettingObjects()->Count(), 1) << c.name;
    EXPECT_EQ(target.SettingObjects()->Names(0), "Mine") << c.name;
    ASSERT_EQ(target.States()->Count(), 1) << c.name;
    EditControl edit;
    edit.c.pressed = true;
    // Compared with the list's object rather than `mine`, so what matters is that state and
    // setting still belong together.
    EXPECT_EQ(target.GetBevel(&edit), target.SettingObjects()->Objects(0)) << c.name;
  }
  // The good form reads.
  w::TSknFaceController ok(nullptr);
  ReadForm(good, &ok);
  EXPECT_EQ(ok.States()->Count(), 1);
  EXPECT_EQ(ok.States()->Items(0)->Kind(), KindOf("Hot"));
  // A stored kind that is no pattern (all 1) reads as the Normal pattern.
  std::string ones = good;
  // Skips the name and the list's opening byte to reach the tag of the first integer.
  const std::size_t first = ones.find("Kind") + 4 + 1;
  for (int i = 0; i < 7; ++i) {
    // Each integer is a tag and eight value bytes, lowest first: byte 1 becomes 1 and bytes 2 to 8
    // become 0, whatever was stored.
    ones[first + std::size_t(i) * 9 + 1] = '\x01';
    for (int k = 2; k < 9; ++k) ones[first + std::size_t(i) * 9 + std::size_t(k)] = '\0';
  }
  w::TSknFaceController normal(nullptr);
  ReadForm(ones, &normal);
  EXPECT_EQ(normal.States()->Items(0)->Kind(), KindOf("Normal"));
  vcl::TObject plain;
  EXPECT_EQ(normal.GetState(&plain), normal.States()->Items(0));
}
