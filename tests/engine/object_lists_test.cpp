// The slot rule of the engine's lists, deletion by kind and index with its callback, counting,
// and the object log, on the null device with textures as the objects.
#include "tests/engine/asset_fixture.h"

namespace korvane::engine::testing {
namespace {

// The function-local static outlives each test, so SetUp has to empty it. Otherwise kinds recorded
// by an earlier test in the same process would turn up in the next test's comparisons.
std::vector<int>& Deleted() {
  static std::vector<int> kinds;
  return kinds;
}
void RecordDelete(uint8_t kind) { Deleted().push_back(kind); }

class ObjectListTest : public AssetTest {
 protected:
  // The three files have different names because loading one name twice shares a single entry, and
  // these tests need separate slots.
  void SetUp() override {
    AssetTest::SetUp();
    Deleted().clear();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
      WriteFile(std::string("Textures/") + name, BmpBytes(2, 2, vcl::clRed));
  }
  // Tests that compare Deleted() start the engine here, since the callback can only be set once
  // Start has returned the engine.
  TEngine& StartWithCallback() {
    TEngine& e = Start();
    e.OnDeleteObject = &RecordDelete;
    return e;
  }
};

// A result of -1 covers both an empty list and a full one, so it means there is no hole to fill.
// IsValidIndex wants an index in range and a non-null entry: of -1, 1, 2 and 3 in a list of three
// with a hole at 1, just 2 passes.
TEST(SlotRule, FreeSlotsTakenFirstAndFailedSlotsGivenBack) {
  int x = 0;
  std::vector<int*> list;
  EXPECT_EQ(FindFreeSlot(list), -1);
  list = {&x, &x, &x};
  EXPECT_EQ(FindFreeSlot(list), -1);
  list[1] = nullptr;
  EXPECT_EQ(FindFreeSlot(list), 1);
  EXPECT_FALSE(IsValidIndex(list, 1));
  EXPECT_FALSE(IsValidIndex(list, -1));
  EXPECT_FALSE(IsValidIndex(list, 3));
  EXPECT_TRUE(IsValidIndex(list, 2));

  GiveBackSlot(list, 1);  // a middle slot stays
  EXPECT_EQ(list.size(), 3u);
  // Dropping the last slot shifts no other entry. Removing a middle one would renumber those
  // behind it, and callers hold on to their indices.
  GiveBackSlot(list, 2);  // the last one is dropped
  EXPECT_EQ(list.size(), 2u);
}

// After a.bmp is released, c.bmp gets the same index 0, so an index alone cannot show that the
// object behind it has changed. SlotIdentity can: it is nonzero for a live object, differs between
// slots and is new after reuse. It gives 0 for an index out of range or a kind such as 200.
TEST_F(ObjectListTest, SlotsReusedAndIdentitiesRenewed) {
  TEngine& e = Start();
  const int32_t a = e.LoadTexture("a.bmp", false, 0), b = e.LoadTexture("b.bmp", false, 0);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  const uint32_t first = e.SlotIdentity(KindTexture, a);
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, e.SlotIdentity(KindTexture, b));
  ASSERT_TRUE(e.ReleaseResource(KindTexture, a));
  EXPECT_EQ(FindFreeSlot(e.Textures), a);
  EXPECT_EQ(e.LoadTexture("c.bmp", false, 0), a);  // the freed slot, other indices unchanged
  EXPECT_EQ(FindResource(e.Textures, "B.BMP"), b);
  EXPECT_NE(e.SlotIdentity(KindTexture, a), first);
  EXPECT_EQ(e.SlotIdentity(KindTexture, 99), 0u);
  EXPECT_EQ(e.SlotIdentity(200, 0), 0u);
}

TEST_F(ObjectListTest, DeleteObjectRefusesBadInput) {
  TEngine& e = StartWithCallback();
  const int32_t a = e.LoadTexture("a.bmp", false, 0);
  e.LoadTexture("b.bmp", false, 0);
  ASSERT_TRUE(e.ReleaseResource(KindTexture, a));  // slot 0 now empty
  // The list has two slots, the first empty and the second filled. Index 2 is therefore just past
  // the end, while index 0 is in range but holds nothing. No refusal may call the callback or
  // touch slot 1.
  const struct {
    uint8_t kind;
    int32_t index;
  } cases[] = {{KindTexture, -1}, {KindTexture, 2}, {KindTexture, 1000}, {KindTexture, 0},
               {2, 0},            {8, 0},           {12, 0},             {KindNone, 0},
               {255, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "," + std::to_string(c.index));
    EXPECT_FALSE(e.DeleteObject(c.kind, c.index));
  }
  EXPECT_TRUE(Deleted().empty());
  ASSERT_NE(e.Textures[1], nullptr);
}

// Both loads share one entry with two references. The first delete returns false although it did
// release one; the second empties the slot, returns true and calls the callback once. A false
// result therefore does not mean that nothing changed.
TEST_F(ObjectListTest, DeleteTextureReleasesOneReference) {
  TEngine& e = StartWithCallback();
  const int32_t a = e.LoadTexture("a.bmp", false, 0);
  e.LoadTexture("a.bmp", false, 0);
  EXPECT_FALSE(e.DeleteObject(KindTexture, a));  // one reference left
  EXPECT_TRUE(Deleted().empty());
  EXPECT_TRUE(e.DeleteObject(KindTexture, a));
  EXPECT_EQ(e.Textures[a], nullptr);
  EXPECT_EQ(Deleted(), std::vector<int>{KindTexture});
  EXPECT_FALSE(e.DeleteObject(KindTexture, a));
}

// Four loads make three entries, and releasing b leaves a hole, so the count is 2 although the
// list still spans three slots.
TEST_F(ObjectListTest, CountObjects) {
  TEngine& e = Start();
  e.LoadTexture("a.bmp", false, 0);
  e.LoadTexture("a.bmp", false, 0);  // shared: still one entry
  const int32_t b = e.LoadTexture("b.bmp", false, 0);
  e.LoadTexture("c.bmp", false, 0);
  ASSERT_TRUE(e.ReleaseResource(KindTexture, b));
  EXPECT_EQ(e.CountObjects(KindTexture), 2);
  for (uint8_t kind : {KindObject, KindMD2Object, KindImage, KindParticleSystem, KindXFile,
                       KindMD2Model, KindCal3DModel, KindSound, KindTerrain, uint8_t(2),
                       KindNone})
    EXPECT_EQ(e.CountObjects(kind), 0) << int(kind);
}

TEST_F(ObjectListTest, LoggedObjectsDeletedInOrder) {
  TEngine& e = StartWithCallback();
  e.BeginObjectLog();
  EXPECT_TRUE(e.ObjectLogging);
  const int32_t a = e.LoadTexture("a.bmp", false, 0);
  const int32_t b = e.LoadTexture("b.bmp", false, 0);
  // Loading a texture does not log it, so the test does that itself. It logs b before a to show
  // that entries keep the order of the calls, not of the indices.
  e.LogObject(KindTexture, b);
  e.LogObject(KindTexture, a);
  e.EndObjectLog();
  e.LogObject(KindTexture, a);  // logging is off: not recorded
  ASSERT_EQ(e.LoggedObjects.size(), 2u);
  EXPECT_EQ(e.LoggedObjects[0].Index, b);
  EXPECT_EQ(e.LoggedObjects[1].Kind, KindTexture);

  e.DeleteLoggedObjects();
  EXPECT_EQ(e.Textures[a], nullptr);
  EXPECT_EQ(e.Textures[b], nullptr);
  EXPECT_EQ(Deleted(), (std::vector<int>{KindTexture, KindTexture}));
  EXPECT_TRUE(e.LoggedObjects.empty());
  EXPECT_FALSE(e.ObjectLogging);
}

// LogObject is called before any BeginObjectLog and so records nothing. With the flag set but the
// log empty, the delete has no entries to work on and just clears the flag.
TEST_F(ObjectListTest, DeleteLoggedWithoutLoggingDeletesNothing) {
  TEngine& e = StartWithCallback();
  const int32_t a = e.LoadTexture("a.bmp", false, 0);
  e.LogObject(KindTexture, a);
  e.ObjectLogging = true;  // switched on by hand, as a stale flag would be
  e.DeleteLoggedObjects();
  EXPECT_NE(e.Textures[a], nullptr);
  EXPECT_FALSE(e.ObjectLogging);
  EXPECT_TRUE(Deleted().empty());
}

TEST_F(ObjectListTest, ReusedSlotSurvivesDeleteLogged) {
  // A logged texture is released by other code; its slot is taken by a new texture that was
  // not logged. Deleting the logged scene must leave the new texture alone.
  TEngine& e = StartWithCallback();
  e.BeginObjectLog();
  const int32_t a = e.LoadTexture("a.bmp", false, 0);
  e.LogObject(KindTexture, a);
  e.EndObjectLog();
  ASSERT_TRUE(e.ReleaseResource(KindTexture, a));
  const int32_t c = e.LoadTexture("c.bmp", false, 0);
  // Kind and index now match the logged entry exactly, so those two alone would delete the wrong
  // texture. What tells the two apart has to change when a slot is reused, as SlotIdentity does.
  ASSERT_EQ(c, a);
  e.DeleteLoggedObjects();
  ASSERT_NE(e.Textures[c], nullptr);
  EXPECT_EQ(e.Textures[c]->GetName(), "c.bmp");
  EXPECT_TRUE(Deleted().empty());
}

// The text must arrive unchanged and exactly once in the messages the fixture collects.
TEST_F(ObjectListTest, ShowMessageUsesTheMessageBox) {
  TEngine& e = Start();
  e.ShowMessage("Can not create xFile!");
  EXPECT_EQ(messages_, std::vector<std::string>{"Can not create xFile!"});
}

}  // namespace
}  // namespace korvane::engine::testing
