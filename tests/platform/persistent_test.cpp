// Copying settings between objects (Assign), collections of items, component style and design
// mode, colour tables and the screen's extra answers.
#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Exercises assignment between persistent objects, owned collections, component flags, palettes
// and screen values. The small subclasses make inner behaviour visible: one carries a text that a
// collection copy must transfer, one records its Update and Notify calls in vectors for the test
// to compare, and one drops a style flag in its constructor. The collection test is a single
// sequence in which steps rely on the item order and count left by earlier ones.
class TNamed : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::string Text;
  void Assign(TPersistent* Source) override {
    // A null source or one of another class fails the cast and is left to the base class.
    if (auto* other = dynamic_cast<TNamed*>(Source)) Text = other->Text;
    else TCollectionItem::Assign(Source);
  }
};

class TCountingCollection : public TOwnedCollection {
 public:
  using TOwnedCollection::TOwnedCollection;
  std::vector<TCollectionItem*> updates;
  std::vector<TCollectionNotification> notes;

 protected:
  void Update(TCollectionItem* Item) override { updates.push_back(Item); }
  void Notify(TCollectionItem*, TCollectionNotification n) override { notes.push_back(n); }
};

class TPlainPersistent : public TPersistent {};

class TStyledComponent : public TComponent {
 public:
  explicit TStyledComponent(TComponent* AOwner) : TComponent(AOwner) {
    // Clears one bit of the inherited flags, so the other style flags stay as the base constructor
    // set them.
    SetComponentStyle(ComponentStyle() & ~csInheritable);
  }
};

}  // namespace

TEST(Persistent, AssignBetweenUnrelatedClassesRaisesConvertError) {
  TPlainPersistent a;
  TCollection c(TCollection::ItemClassOf<TNamed>());
  try {
    c.Assign(&a);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot assign a TPlainPersistent to a TCollection");
  }
  EXPECT_THROW(a.Assign(nullptr), EConvertError);
  TComponent comp(nullptr);
  EXPECT_EQ(comp.ClassName(), "TComponent");
  EXPECT_EQ(comp.GetOwner(), nullptr);
}

TEST(Persistent, CollectionAddsDeletesAndReportsChanges) {
  TComponent owner(nullptr);
  owner.SetName("Owner1");
  TCountingCollection c(&owner, TCollection::ItemClassOf<TNamed>());
  auto* a = static_cast<TNamed*>(c.Add());
  auto* b = static_cast<TNamed*>(c.Add());
  a->Text = "a";
  b->Text = "b";
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(c.FindItemID(b->ID()), b);
  EXPECT_EQ(c.GetOwner(), &owner);
  // The path joins the owner's name, the collection's class name and the item's current index,
  // which is still 0 for a here.
  EXPECT_EQ(a->GetNamePath(), "Owner1.TCountingCollection[0]");

  // Moving b to the front pushes a to index 1, which is why the copy further down starts with "b".
  b->SetIndex(0);
  EXPECT_EQ(c.Items(0), b);
  EXPECT_THROW(c.Items(2), EListError);

  // One change report for a whole update bracket.
  c.updates.clear();
  c.BeginUpdate();
  c.Add();
  c.Add();
  EXPECT_TRUE(c.updates.empty());
  c.EndUpdate();
  // Two additions leave one entry, and it is null instead of an item because the report covers the
  // whole collection.
  EXPECT_EQ(c.updates, std::vector<TCollectionItem*>{nullptr});

  // A copy replaces the items by new ones assigned from the source's.
  TCollection copy(TCollection::ItemClassOf<TNamed>());
  copy.Assign(&c);
  // The two named items plus the two added inside the bracket make four.
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_EQ(static_cast<TNamed*>(copy.Items(0))->Text, "b");
  EXPECT_NE(copy.Items(0), c.Items(0));

  // Drops whatever the earlier steps recorded, so that only the notifications of this deletion are
  // compared, in their order.
  c.notes.clear();
  c.Delete(0);
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.notes, (std::vector<TCollectionNotification>{cnDeleting, cnExtracting}));
  // Delete(0) removed b, so this is a; destroying it directly must bring the count from 3 to 2.
  delete c.Items(0);  // an item freed by itself leaves its collection
  EXPECT_EQ(c.Count(), 2);
}

TEST(Persistent, ComponentStyleAndDesignMode) {
  TComponent owner(nullptr);
  auto* child = new TStyledComponent(&owner);
  auto* grandchild = new TComponent(child);
  EXPECT_TRUE(owner.ComponentStyle() & csInheritable);
  EXPECT_FALSE(child->ComponentStyle() & csInheritable);
  owner.SetDesigning(true);
  EXPECT_TRUE(owner.IsDesigning() && child->IsDesigning() && grandchild->IsDesigning());
  // With the second argument false the change stops at the owner, while the call above reached
  // down to the grandchild.
  owner.SetDesigning(false, false);
  EXPECT_FALSE(owner.IsDesigning());
  EXPECT_TRUE(grandchild->IsDesigning());
}

TEST(Persistent, PalettesChangeNothingOnTrueColourCanvases) {
  EXPECT_EQ(CreatePalette(0x300, {}), nullptr);
  HPALETTE pal = CreatePalette(0x300, {{10, 20, 30, PC_NOCOLLAPSE}});
  ASSERT_NE(pal, nullptr);
  // An ASSERT, since the next line indexes entry 0 and must not run on an empty list.
  ASSERT_EQ(GetPaletteEntries(pal).size(), 1u);
  EXPECT_EQ(GetPaletteEntries(pal)[0].Green, 20);
  TBitmap bmp;  // width first, then height: the picture gets both
  bmp.SetWidth(4);
  bmp.SetHeight(4);
  ASSERT_EQ(bmp.Width(), 4);
  EXPECT_EQ(SelectPalette(bmp.Canvas(), pal, false), nullptr);
  EXPECT_EQ(RealizePalette(bmp.Canvas()), 0u);
  // A palette-relative colour draws as its RGB.
  bmp.Canvas()->Brush()->SetColor(TColor(0x02000000 | RGB(1, 2, 3)));
  bmp.Canvas()->FillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), RGB(1, 2, 3));
  EXPECT_TRUE(DeleteObject(pal));
  // The handle is used up by the first call, so deleting it again must report failure.
  EXPECT_FALSE(DeleteObject(pal));
}

TEST(Persistent, ScreenReportsFontsDepthAndWorkArea) {
  // These are lower bounds because the actual values depend on the machine running the test.
  EXPECT_GT(Screen->Fonts()->Count(), 0);
  EXPECT_GE(Screen->ColorDepth(), 16);
  EXPECT_GE(Screen->WorkAreaLeft(), 0);
  EXPECT_GE(Screen->WorkAreaTop(), 0);
  // Message numbers the controls rely on stay apart.
  EXPECT_EQ(CM_ENABLEDCHANGED, 0xB00Cu);
  EXPECT_EQ(CM_DIALOGCHAR, 0xB006u);
  EXPECT_NE(CM_FONTCHANGED, CM_DIALOGCHAR);
  EXPECT_EQ(CN_COMMAND, 0xBD11u);
}
