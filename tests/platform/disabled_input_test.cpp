// Mouse input to disabled windowed controls: a disabled panel takes none, nor do its children
// (the clicks go to the window below, as Qt does with its own widgets); a child exempt from its
// parent's disabling still takes clicks while the rest is shut; enabling the parent again gives
// back what each child had.
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

struct DisabledInput : ::testing::Test {
  TForm form{nullptr};
  TCustomControl* panel = nullptr;
  TGraphicControl* help = nullptr;
  TGraphicControl* other = nullptr;
  TCustomControl* inner = nullptr;
  std::vector<std::string> clicks;

  void SetUp() override {
    form.SetBounds(0, 0, 300, 120);
    panel = new TCustomControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(100, 0, 200, 100);
    help = Graphic(10, "help");
    other = Graphic(40, "other");
    inner = new TCustomControl(&form);
    inner->SetParent(panel);
    inner->SetBounds(80, 0, 40, 20);
    inner->OnClick = [this](TObject*) { clicks.push_back("inner"); };
    form.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
      clicks.push_back("form " + std::to_string(x));
    };
    form.Show();
  }

  TGraphicControl* Graphic(int left, const std::string& name) {
    auto* c = new TGraphicControl(&form);
    c->SetParent(panel);
    c->SetBounds(left, 0, 20, 20);
    c->OnClick = [this, name](TObject*) { clicks.push_back(name); };
    return c;
  }

  // A click at x of the panel, as the window system delivers it: to the widget under the point.
  void ClickPanel(int x) {
    QWidget* target = panel->Widget()->childAt(x, 5);
    if (!target) target = panel->Widget();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(panel->Widget(), QPoint(x, 5)));
  }
  std::vector<std::string> ClickAll() {
    clicks.clear();
    for (int x : {15, 45, 90, 150}) ClickPanel(x);
    return clicks;
  }
};

TEST_F(DisabledInput, OnlyTheDisabledInputAnswersWhileItsParentIsDisabled) {
  help->SetExemptFromParentDisable(true);
  ASSERT_EQ(ClickAll(), (std::vector<std::string>{"help", "other", "inner"}));

  panel->SetEnabled(false);
  EXPECT_FALSE(panel->Enabled());
  EXPECT_TRUE(other->Enabled() && inner->Enabled()) << "the children keep their own state";
  EXPECT_FALSE(inner->Widget()->isEnabled());
  EXPECT_FALSE(inner->CanFocus());
  // The rest of the panel passes its clicks on to the form, as a disabled window would.
  EXPECT_EQ(ClickAll(), (std::vector<std::string>{"help", "form 145", "form 190", "form 250"}));

  // A windowed child enabled meanwhile stays shut until its parent is enabled again.
  inner->SetEnabled(false);
  inner->SetEnabled(true);
  EXPECT_FALSE(inner->Widget()->isEnabled());
  panel->SetEnabled(true);
  EXPECT_EQ(ClickAll(), (std::vector<std::string>{"help", "other", "inner"}));

  // A child disabled on its own stays so when its parent comes back.
  panel->SetEnabled(false);
  inner->SetEnabled(false);
  panel->SetEnabled(true);
  EXPECT_FALSE(inner->Widget()->isEnabled());

  // Covered by a windowed child, the exempt child is out of reach.
  inner->SetBounds(0, 0, 40, 20);
  panel->SetEnabled(false);
  clicks.clear();
  ClickPanel(15);
  EXPECT_EQ(clicks, std::vector<std::string>{"form 115"});
}

TEST_F(DisabledInput, WithoutAnDisabledInputTheDisabledParentTakesNothing) {
  panel->SetEnabled(false);
  EXPECT_FALSE(panel->Widget()->isEnabled());
  const std::vector<std::string> passedOn = {"form 115", "form 145", "form 190", "form 250"};
  EXPECT_EQ(ClickAll(), passedOn);

  // Exempting a child of a parent already disabled, and taking it back.
  help->SetExemptFromParentDisable(true);
  EXPECT_TRUE(panel->Widget()->isEnabled());
  EXPECT_EQ(ClickAll(), (std::vector<std::string>{"help", "form 145", "form 190", "form 250"}));
  help->SetExemptFromParentDisable(false);
  EXPECT_EQ(ClickAll(), passedOn);
}

}  // namespace
