// Core objects: change notification and the update flag, controllers and change links, the
// glyph-text layout, and the lookup of the background behind a control.
#include <gtest/gtest.h>

#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "widgets/background.h"
#include "widgets/controller.h"
#include "widgets/glyph_text_layout.h"

namespace vcl = korvane::vcl;
using namespace korvane::widgets;
using vcl::TPoint;

namespace {

// A background provider whose answers the test sets.
struct FakeBackground : ISknBackground {
  // The bitmap is borrowed from the test, and HasBackground depends on it alone: a null pointer
  // means no background.
  vcl::TBitmap* bitmap = nullptr;
  bool transparent = false;
  TPoint shift;
  int changed = 0;
  std::vector<TControl*> children;
  vcl::TBitmap* GetBackgroundBitmap() override { return bitmap; }
  bool HasBackground() override { return bitmap != nullptr; }
  bool PaintBackground(vcl::TCanvas*, const vcl::TRect&, TPoint) override { return false; }
  bool IsTransparent() override { return transparent; }
  // A fixed shift that has nothing to do with the control's position, so a test can tell this
  // mapping from plain addition of Left and Top.
  TPoint MapToBackground(TPoint p) override { return TPoint(p.X + shift.X, p.Y + shift.Y); }
  vcl::HPALETTE GetBackgroundPalette() override { return nullptr; }
  void BackgroundChanged() override { ++changed; }
  // The index is not checked, so callers must stay below GetBackgroundChildCount.
  TControl* GetBackgroundChild(int i) override { return children[std::size_t(i)]; }
  int GetBackgroundChildCount() override { return int(children.size()); }
};

// Control and background provider in one object, so the lookup can find the provider by looking at
// a control's parent.
class BgPanel : public vcl::TWinControl, public FakeBackground {
 public:
  using TWinControl::TWinControl;
};
class BgGraphic : public vcl::TGraphicControl, public FakeBackground {
 public:
  using TGraphicControl::TGraphicControl;
};
// A provider that is no control. It stands on a form as a plain component and supplies the
// background for the form's own children.
class BgComponent : public vcl::TComponent, public FakeBackground {
 public:
  using TComponent::TComponent;
};

struct Counter {
  int count = 0;
  std::vector<vcl::TObject*> senders;
  // The returned handler keeps a pointer to this counter, so the counter must live at least as
  // long as the handler can be called.
  vcl::TNotifyEvent Handler() {
    return [this](vcl::TObject* s) { ++count; senders.push_back(s); };
  }
};

}  // namespace

TEST(Core, UpdateFlagIsOneFlagNotACounter) {
  // Each case gets a fresh object and states how many notifications its steps give. In the first,
  // two BeginUpdate calls and one EndUpdate leave the object unlocked, so Change notifies once. A
  // nesting counter would still be at 1 and give none.
  struct Case { const char* name; std::function<void(TSknObject&)> steps; int notifications; };
  const Case cases[] = {
      {"nested lock ends at the first EndUpdate",
       [](TSknObject& o) { o.BeginUpdate(); o.BeginUpdate(); o.EndUpdate(false); o.Change(); }, 1},
      {"EndUpdate(true) notifies without a change",
       [](TSknObject& o) { o.BeginUpdate(); o.EndUpdate(true); }, 1},
      {"changes while locked are not remembered",
       [](TSknObject& o) { o.BeginUpdate(); o.Change(); o.Change(); o.EndUpdate(false); }, 0},
      {"a sub-object's change bubbles up", [](TSknObject& o) { o.ObjectChanged(nullptr); }, 1},
  };
  for (const Case& c : cases) {
    TSknObject o;
    Counter n;
    o.OnChange = n.Handler();
    c.steps(o);
    EXPECT_EQ(n.count, c.notifications) << c.name;
  }
  // The component base class has a lock of its own, so the single-flag rule is checked there
  // separately.
  TSknCustomComponent comp(nullptr);
  Counter n;
  comp.OnChange = n.Handler();
  comp.BeginUpdate();
  comp.BeginUpdate();
  comp.EndUpdate(false);
  comp.ObjectChanged(nullptr);
  EXPECT_EQ(n.count, 1);
}

TEST(Core, ControllerNotifiesItselfThenEveryLinkInOrder) {
  TSknBaseController ctl(nullptr);
  EXPECT_FALSE(ctl.ComponentStyle() & vcl::csInheritable);
  std::vector<std::string> order;
  ctl.OnChange = [&](vcl::TObject*) { order.push_back("ctl"); };
  TSknChangeLink a, b;
  vcl::TObject* sender = nullptr;
  a.OnChange = [&](vcl::TObject* s) { order.push_back("a"); sender = s; };
  b.OnChange = [&](vcl::TObject*) { order.push_back("b"); };
  ctl.RegisterChanges(&a);
  ctl.RegisterChanges(&b);
  // Registering null must add no entry, as the exact order checked below shows.
  ctl.RegisterChanges(nullptr);
  ctl.Change();
  EXPECT_EQ(order, (std::vector<std::string>{"ctl", "a", "b"}));
  EXPECT_EQ(sender, &ctl);

  order.clear();
  ctl.BeginUpdate();
  ctl.Change();
  ctl.EndUpdate(false);
  ctl.BeginLoading();  // a controller being loaded fires nothing
  ctl.Change();
  EXPECT_TRUE(order.empty());
  // The list of calls is not cleared after this point, so the final check also proves that neither
  // EndLoading nor UnregisterChanges notifies by itself.
  ctl.EndLoading();
  ctl.UnregisterChanges(&a);
  EXPECT_EQ(a.Sender, nullptr);
  ctl.Change();
  EXPECT_EQ(order, (std::vector<std::string>{"ctl", "b"}));
}

TEST(Core, LinkRegisteredTwice) {
  TSknBaseController ctl(nullptr);
  auto* link = new TSknChangeLink;
  Counter n;
  link->OnChange = n.Handler();
  ctl.RegisterChanges(link);
  ctl.RegisterChanges(link);
  ctl.UnregisterChanges(link);  // the first entry only
  EXPECT_EQ(ctl.LinkCount(), 1);
  ctl.Change();
  // One call for the one entry that remains. Had UnregisterChanges removed both entries, the count
  // would be 0.
  EXPECT_EQ(n.count, 1);
  // Still listed, so the link still knows its controller and leaves it when freed.
  EXPECT_EQ(link->Sender, &ctl);
  // The link's destructor takes it out of the controller through Sender, which is why Sender had
  // to stay set while an entry was left.
  delete link;
  EXPECT_EQ(ctl.LinkCount(), 0);
  // Must not reach the freed link.
  ctl.Change();
}

TEST(Core, ControllerFreedBeforeItsClients) {
  auto* ctl = new TSknBaseController(nullptr);
  auto* a = new TSknChangeLink;
  auto* b = new TSknChangeLink;
  ctl->RegisterChanges(a);
  ctl->RegisterChanges(b);
  // The second entry for the same link checks that the controller's destructor copes with meeting
  // a link again after its Sender was cleared.
  ctl->RegisterChanges(a);
  delete ctl;
  EXPECT_EQ(a->Sender, nullptr);
  EXPECT_EQ(b->Sender, nullptr);
  delete a;  // nothing left to unregister from
  delete b;
}

TEST(Core, HandlerThatFreesALinkDuringNotification) {
  TSknBaseController ctl(nullptr);
  TSknChangeLink first;
  auto* second = new TSknChangeLink;
  Counter n;
  // Frees the link that is next in line while the controller is still walking its list. The loop
  // must notice that the entry is gone, otherwise it would call into freed memory.
  first.OnChange = [&](vcl::TObject*) { delete second; second = nullptr; };
  ctl.RegisterChanges(&first);
  ctl.RegisterChanges(second);
  second->OnChange = n.Handler();
  ctl.Change();
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(ctl.LinkCount(), 1);
}

TEST(Core, GlyphTextLayout) {
  TSknGlyphTextLayout layout;
  EXPECT_EQ(layout.AlignText2Glyph(), taRight);
  EXPECT_EQ(layout.Spacing(), 2);
  EXPECT_EQ(layout.Alignment(), agTopLeft);
  Counter n;
  layout.OnChange = n.Handler();
  layout.SetSpacing(2);
  layout.SetOffsetX(0);
  layout.SetAlignment(agTopLeft);
  EXPECT_EQ(n.count, 0);  // no change, no notification
  layout.SetOffsetY(4);
  layout.SetAlignText2Glyph(taBottom);
  EXPECT_EQ(n.count, 2);

  TSknGlyphTextLayout copy;
  Counter m;
  copy.OnChange = m.Handler();
  copy.Assign(&layout);
  // Several properties change, but Assign reports them together as one notification.
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(copy.OffsetY(), 4);
  EXPECT_EQ(copy.AlignText2Glyph(), taBottom);
  // Assigning an object to itself changes nothing and gives no notification.
  copy.Assign(&copy);
  EXPECT_EQ(m.count, 1);

  TSknObject other;
  try {
    copy.Assign(&other);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot assign a TSknObject to a TSknGlyphTextLayout");
  }
}

TEST(Core, BackgroundLookup) {
  vcl::TBitmap picture(40, 40), formPicture(80, 80);
  vcl::TForm form(nullptr);
  auto* panel = new BgPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 20, 50, 50);
  // Unlike the panel's position of 10, 20, so a result shows which of the two was used.
  panel->shift = TPoint(100, 200);
  auto* onPanel = new BgGraphic(&form);
  onPanel->SetParent(panel);
  onPanel->SetBounds(3, 4, 10, 10);
  auto* onForm = new BgGraphic(&form);
  onForm->SetParent(&form);
  onForm->SetBounds(7, 8, 10, 10);
  auto* plain = new vcl::TGraphicControl(&form);  // no interface: never has a background
  plain->SetParent(panel);

  // The last two fields are the expected answers for the control on the panel and for the one
  // directly on the form. A panel's picture counts only for a transparent control. A provider on
  // the form serves even an opaque one, but only if it has a picture.
  struct Case { const char* name; bool panelPicture, transparent, provider, providerPicture;
                bool onPanelSees, onFormSees; };
  const Case cases[] = {
      {"opaque control, panel with picture", true, false, false, false, false, false},
      {"transparent control, panel with picture", true, true, false, false, true, false},
      {"transparent control, panel without picture", false, true, false, false, false, false},
      {"form provider with picture, opaque control", false, false, true, true, false, true},
      {"form provider without picture", false, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    panel->bitmap = c.panelPicture ? &picture : nullptr;
    onPanel->transparent = onForm->transparent = c.transparent;
    BgComponent* provider = nullptr;
    if (c.provider) {
      provider = new BgComponent(&form);
      provider->bitmap = c.providerPicture ? &formPicture : nullptr;
    }
    EXPECT_EQ(SknHasParentBackground(onPanel), c.onPanelSees) << c.name;
    EXPECT_EQ(SknHasParentBackground(onForm), c.onFormSees) << c.name;
    EXPECT_FALSE(SknHasParentBackground(plain)) << c.name;
    // Removes the provider from the form so it cannot influence the next case. Deleting null is
    // harmless for cases without one.
    delete provider;
  }

  // Bitmaps and mapping: through the panel's own mapping, or by position on the form.
  panel->bitmap = &picture;
  EXPECT_EQ(SknParentBackgroundBitmap(onPanel), &picture);
  TPoint mapped;
  SknMapToParentBackground(onPanel, TPoint(1, 1), mapped);
  // The point is first moved by the control's position, 1+3 and 1+4, and the panel's mapping then
  // adds 100 and 200: 104, 205.
  EXPECT_EQ(mapped, TPoint(104, 205));
  SknMapToParentBackground(onForm, TPoint(1, 1), mapped);
  EXPECT_EQ(mapped, TPoint(1, 1));  // no provider on the form
  auto* provider = new BgComponent(&form);
  provider->bitmap = &formPicture;
  ISknBackground* found = nullptr;
  EXPECT_TRUE(SknFindFormBackground(&form, found));
  // The interface is a second base class and may have another address than the component, so both
  // sides are compared as interface pointers.
  EXPECT_EQ(found, static_cast<ISknBackground*>(provider));
  EXPECT_EQ(SknParentBackgroundBitmap(onForm), &formPicture);
  SknMapToParentBackground(onForm, TPoint(1, 1), mapped);
  // A provider that is no parent control takes no part in the mapping: 1+7 and 1+8 give the
  // position on the form.
  EXPECT_EQ(mapped, TPoint(8, 9));
  EXPECT_EQ(SknParentBackgroundPalette(onForm), nullptr);

  // Notifying children: every aware child but the control itself.
  panel->children = {onPanel, plain, panel};
  SknBackgroundChanged(panel);
  EXPECT_EQ(onPanel->changed, 1);
  EXPECT_EQ(panel->changed, 0);
  // With no provider to ask for children nothing is notified, and the null must not be used.
  SknNotifyBackgroundChildren(nullptr, onForm);  // a provider without children
  EXPECT_EQ(onForm->changed, 0);
}
