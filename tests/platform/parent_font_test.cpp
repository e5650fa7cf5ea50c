// A parent's font change reaches every child as CM_PARENTFONTCHANGED carrying the font; only the
// children with ParentFont take it.
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

class Listener : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<const TFont*> heard;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_PARENTFONTCHANGED) heard.push_back(reinterpret_cast<const TFont*>(m.WParam));
    TCustomControl::Dispatch(m);
  }
};

TEST(ParentFont, EveryChildHearsTheChangeAndFollowersTakeTheFont) {
  TForm form(nullptr);
  auto* own = new Listener(&form);
  own->Font()->SetName("DejaVu Serif");  // no longer ParentFont
  own->SetParent(&form);
  auto* follower = new Listener(&form);
  follower->SetParent(&form);
  auto* grandchild = new Listener(&form);
  grandchild->SetParent(follower);
  ASSERT_FALSE(own->ParentFont());
  // Being put on a parent is heard too, without a font.
  EXPECT_EQ(own->heard, (std::vector<const TFont*>{nullptr}));
  own->heard.clear();
  follower->heard.clear();
  grandchild->heard.clear();

  form.Font()->SetSize(14);
  EXPECT_EQ(own->heard, (std::vector<const TFont*>{form.Font()}));
  EXPECT_EQ(own->Font()->Name(), "DejaVu Serif");
  EXPECT_NE(own->Font()->Size(), 14);
  EXPECT_EQ(follower->heard, (std::vector<const TFont*>{form.Font()}));
  EXPECT_EQ(follower->Font()->Size(), 14);
  EXPECT_TRUE(follower->ParentFont());
  // The follower passes its own (new) font on.
  EXPECT_EQ(grandchild->heard, (std::vector<const TFont*>{follower->Font()}));
  EXPECT_EQ(grandchild->Font()->Size(), 14);

  // Switching ParentFont back on takes the parent's font at once.
  own->SetParentFont(true);
  EXPECT_EQ(own->Font()->Name(), form.Font()->Name());
  EXPECT_EQ(own->Font()->Size(), 14);
}

}  // namespace
