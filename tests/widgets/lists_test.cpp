// Bitmap, string and wave lists: records, stored forms of a data module, pictures fetched from
// the container's source, the containers and the global container's reference strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/settings/paths.h"
#include "platform/vcl/filer.h"
#include "widgets/lists.h"
#include "widgets/sknstreams.h"
#include "tests/widgets/picture_fixtures.h"

using namespace korvane;
using namespace korvane::widgets;
using vcl::RGB;

namespace {

// Stores and reloads list items and whole lists through memory streams and files, then checks
// counts, pixels and exact bytes. Single items go through two helpers that turn an item into its
// record and back; a whole list travels as a child of a small data module. The global container is
// shared by all tests, so the test that fills its string list empties it before and after. Tests
// of pictures loaded on demand work in a temporary program folder that their fixture creates and
// removes.
std::string RecordOf(TSknListItem& item) {
  vcl::TMemoryStream s;
  item.SaveToStream(s);
  return StreamBytes(s);
}

// Rewinds before loading, because writing leaves the stream at its end, where the item would find
// nothing to read.
void LoadRecord(TSknListItem& item, const std::string& bytes) {
  vcl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  s.SetPosition(0);
  item.LoadFromStream(s);
}

TEST(ListItems, RecordWithoutPayloadKeepsAPictureButClearsTextAndSound) {
  // A record of one zero byte. The explicit length is needed, since a plain literal would end at
  // that byte and give an empty string.
  const std::string bare("\x00", 1);
  TSknBitmapListItem bitmap(nullptr);
  bitmap.SetBitmap(FilledBitmap(4, 4, vcl::clRed).get());
  LoadRecord(bitmap, bare);
  EXPECT_FALSE(bitmap.IsEmpty());

  TSknStringListItem text(nullptr);
  text.Items()->Add("Hallo");
  LoadRecord(text, bare);
  EXPECT_TRUE(text.IsEmpty());

  TSknWaveListItem sound(nullptr);
  EXPECT_EQ(RecordOf(sound), bare);  // an empty wave writes only its header
  vcl::TMemoryStream raw;
  sound.Wave()->SaveRaw(raw);  // now holds an empty stream: still no payload
  EXPECT_EQ(RecordOf(sound), bare);
  // A string item's record round trip, compressed, with description and ident.
  TSknStringListItem source(nullptr);
  source.Items()->Add("eins");
  source.Items()->Add("zwei");
  source.SetDescription("Zahlen");
  source.SetIdent(7);
  source.SetCompressed(true);
  LoadRecord(text, RecordOf(source));
  EXPECT_EQ(text.Items()->Count(), 2);
  EXPECT_EQ(text.Description(), "Zahlen");
  EXPECT_EQ(text.Ident(), 7);
  // A broken picture blob raises and keeps the picture.
  std::string broken("\x08\x10\0\0\0BMnotabitmapatall", 22);
  // The item still holds the 4 by 4 red picture from the start of the test, so a width of 4
  // afterwards shows that the failed load did not replace it.
  EXPECT_THROW(LoadRecord(bitmap, broken), vcl::Exception);
  EXPECT_EQ(bitmap.StoredBitmap()->Width(), 4);
}

class TDataModule : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  // Reports each owned component as a child, which is how the list gets into the module's stored
  // form.
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

TEST(BitmapList, DataModuleFormKeepsItemsInOrderWithTheirPictures) {
  vcl::RegisterComponentClass<TDataModule>("TDataModule", "TComponent");
  const TColor colours[] = {vcl::clRed, vcl::clLime, vcl::clBlue};
  TDataModule module(nullptr);
  auto* list = new TSknBitmapList(&module);
  list->SetName("BmpList");
  for (int i = 0; i < 3; ++i) {
    auto* item = list->Items(list->AddItem(nullptr));
    item->SetBitmap(FilledBitmap(5 + i, 3, colours[i]).get());
    // The three items differ on purpose: the first is plain, the second has an ident, the third is
    // compressed. One round trip covers all three forms, and the widths 5, 6 and 7 reveal any
    // change of order.
    if (i == 1) item->SetIdent(1);
    if (i == 2) item->SetCompressed(true);
  }
  // The length 5 keeps the zero bytes in the expected string; without it the comparison would stop
  // after two characters.
  EXPECT_EQ(RecordOf(*list->Items(1)).substr(0, 5), std::string("\x0C\x01\0\0\0", 5));
  vcl::TMemoryStream form;
  vcl::TWriter(form).WriteRootComponent(&module);
  form.SetPosition(0);
  TDataModule back(nullptr);
  vcl::TReader(form).ReadRootComponent(&back);
  auto* read = dynamic_cast<TSknBitmapList*>(back.FindComponent("BmpList"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read->Items(i)->Ident(), i == 1 ? 1 : 0) << i;
    EXPECT_EQ(read->GetDimension(i, 0), 5 + i) << i;
    EXPECT_EQ(read->GetPixel({1, 1}, i, 0), colours[i]) << i;
  }
  // The pictures draw through the image-list operations.
  auto target = FilledBitmap(20, 20, vcl::clWhite);
  // Draws item 2, which is 7 wide, at x = 2. It covers x from 2 to 8, so the pixel at 9 must still
  // be white.
  read->Draw(target->Canvas(), 2, 2, 2, 0);
  EXPECT_EQ(target->Canvas()->Pixels(2, 2), vcl::clBlue);
  EXPECT_EQ(target->Canvas()->Pixels(9, 2), vcl::clWhite);
  TRect drawn;
  // Item 0 is 5 by 3 and the target is 20 by 10 starting at y = 10. Centring gives left (20 - 5) /
  // 2 = 7 and top 10 + (10 - 3) / 2 = 13, so the drawn rectangle ends at 12 and 16.
  read->DrawGlyph(target->Canvas(), TRect(0, 10, 20, 20), sdfCenter, 0, 0, drawn);
  EXPECT_EQ(drawn, TRect(7, 13, 12, 16));
  EXPECT_EQ(target->Canvas()->Pixels(7, 13), vcl::clRed);
}

TEST(BitmapList, EmptyItemsHaveNoImages) {
  TSknBitmapList list(nullptr);
  list.AddItem(nullptr);
  EXPECT_EQ(list.GetImageCount(0), 0);
  EXPECT_FALSE(list.IsValidImage(0, 0));
  EXPECT_FALSE(list.IsValidImage(0, 5));
  // The list has one item, so index 1 is just past its end: that yields no images and a white
  // transparent colour, whereas a negative index raises.
  EXPECT_EQ(list.GetImageCount(1), 0);
  EXPECT_EQ(list.GetTransparentColor(1, 0), 0xFFFFFF);
  EXPECT_THROW(list.GetImageCount(-1), vcl::EListError);
  EXPECT_FALSE(list.GetMasked(0));
}

TEST(GlobalContainer, MadeByStartUpAndNamedByReferenceStrings) {
  ASSERT_NE(SknGlobalContainer, nullptr);
  TSknBitmapList user(nullptr);
  EXPECT_FALSE(SknIsGlobalList(nullptr));
  EXPECT_FALSE(SknIsGlobalList(&user));
  EXPECT_TRUE(SknIsGlobalList(SknGlobalContainer->BitmapList()));
  EXPECT_TRUE(SknIsGlobalList(SknGlobalContainer->ImageList()));
  EXPECT_TRUE(SknIsBitmapList(&user));
  EXPECT_FALSE(SknIsBitmapList(SknGlobalContainer->ImageList()));
  EXPECT_FALSE(SknAssignedList(nullptr));

  vcl::TMemoryStream s;
  {
    vcl::TWriter w(s);
    SknWriteGlobalListRef(&w, &user);  // nothing for a user's list
    SknWriteGlobalListRef(&w, SknGlobalContainer->BitmapList());
    SknWriteGlobalListRef(&w, SknGlobalContainer->ImageList());
    w.WriteString("SKNXXX30");
  }
  const std::string bytes = StreamBytes(s);
  // The user's list wrote nothing: the first value is the bitmap list's string.
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(bytes[0], char(vcl::vaString));
  // The text follows the type byte and four more bytes, so this first value takes 5 + 8 = 13
  // bytes.
  EXPECT_EQ(bytes.substr(5, 8), "SKNBML30");
  s.SetPosition(0);
  vcl::TReader r(s);
  // Each call consumes one string, so the reads must follow the order of writing. The last string
  // names neither list and yields null.
  EXPECT_EQ(SknReadGlobalListRef(&r), SknGlobalContainer->BitmapList());
  EXPECT_EQ(SknReadGlobalListRef(&r), SknGlobalContainer->ImageList());
  EXPECT_EQ(SknReadGlobalListRef(&r), nullptr);
}

TEST(GlobalContainer, DesignTimeChangesReachTheGlobalLists) {
  ASSERT_NE(SknGlobalContainer, nullptr);
  SknGlobalContainer->StringList()->Clear();
  TSknContainer running(nullptr);
  running.StringList()->AddItem(nullptr);
  EXPECT_EQ(SknGlobalContainer->StringList()->Count(), 0);

  TSknContainer designed(nullptr);
  // Set before anything is added, since only a designing container passes its changes on; the
  // running one above left the global list empty.
  designed.SetDesigning(true);
  int changes = 0;
  designed.OnChange = [&](vcl::TObject*) { ++changes; };
  auto* item = designed.StringList()->Items(designed.StringList()->AddItem(nullptr));
  EXPECT_EQ(SknGlobalContainer->StringList()->Count(), 1);
  item->Items()->Add("Hallo");
  item->SetDescription("Gruss");  // an item's change reports through its list
  // The description was set after the item had been added, so the global copy follows later edits
  // as well as additions.
  EXPECT_EQ(SknGlobalContainer->StringList()->Items(0)->Description(), "Gruss");
  EXPECT_GT(changes, 0);
  SknGlobalContainer->StringList()->Clear();
}

// Pictures fetched from the container's source on first use.
class SourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("liststest" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Resources");
    saved_ = settings::ProgramDir();
    settings::SetProgramDir(dir_.string());
  }
  void TearDown() override {
    // The program folder is a process-wide setting; left unrestored, later tests would resolve
    // names in a folder that no longer exists.
    settings::SetProgramDir(saved_);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  std::filesystem::path dir_;
  std::string saved_;
};

TEST_F(SourceTest, SourcesFetchTheirPictureOnceAndMissingFilesRaise) {
  // 1: a bitmap-list container file; 2: program resources; 4: single files.
  {
    TSknBitmapList store(nullptr);
    for (TColor c : {vcl::clRed, vcl::clLime, vcl::clBlue})
      store.Items(store.AddItem(nullptr))->SetBitmap(FilledBitmap(3, 3, c).get());
    vcl::TFileStream f(Path("pics.bml"), vcl::fmCreate);
    // The signature goes in front of the list data, so a container file is a short string followed
    // by the stored list.
    SknWriteShortString(f, SknContainerSignature(1));
    store.SaveToStream(f, true);
  }
  FilledBitmap(4, 4, vcl::clYellow)->SaveToFile(Path("Resources/7.bmp"));
  FilledBitmap(6, 6, vcl::clAqua)->SaveToFile(Path("pic2.bmp"));

  struct Case { vcl::Byte source; std::string file; int ident; TColor colour; int width; };
  // The ident picks the picture differently for each source. In the container file, 2 is a
  // zero-based position and gives the third picture, blue. In the program's resources, 7 means
  // Resources/7.bmp. For single files, picture.bmp with 2 becomes pic2.bmp: the first three
  // letters, then the ident.
  const Case cases[] = {
      {1, Path("pics.bml"), 2, vcl::clBlue, 3},
      {2, "", 7, vcl::clYellow, 4},
      {4, Path("picture.bmp"), 2, vcl::clAqua, 6},
  };
  for (const Case& c : cases) {
    TSknBitmapList list(nullptr);
    list.SetSourceKind(c.source);
    list.SetPathPrefix(ppFixed);
    list.SetFileName(c.file);
    auto* item = list.Items(list.AddItem(nullptr));
    item->SetIdent(vcl::Word(c.ident));
    EXPECT_EQ(list.GetImageCount(0), 1) << int(c.source);
    EXPECT_EQ(list.GetPixel({0, 0}, 0, 0), c.colour) << int(c.source);
    // Fetched once: a picture in place is not fetched again.
    item->Bitmap()->Canvas()->SetPixels(0, 0, vcl::clBlack);
    EXPECT_EQ(list.GetPixel({0, 0}, 0, 0), vcl::clBlack) << int(c.source);
    EXPECT_EQ(list.GetDimension(0, 0), c.width) << int(c.source);
  }
  // A missing file raises, leaves the item empty, and is asked for again.
  TSknBitmapList list(nullptr);
  list.SetSourceKind(4);
  list.SetPathPrefix(ppFixed);
  list.SetFileName(Path("absent.bmp"));
  auto* item = list.Items(list.AddItem(nullptr));
  item->SetIdent(3);
  // Asks for abs3.bmp, formed from absent.bmp and ident 3. Once that file is written below, the
  // same call succeeds, so a failure is not remembered.
  EXPECT_THROW(item->Bitmap(), vcl::Exception);
  EXPECT_TRUE(item->IsEmpty());
  FilledBitmap(2, 2, vcl::clRed)->SaveToFile(Path("abs3.bmp"));
  EXPECT_EQ(item->Bitmap()->Width(), 2);
  // A library of pictures cannot be loaded: the item stays empty, nothing raises.
  TSknBitmapList library(nullptr);
  library.SetSourceKind(3);
  library.SetFileName("pictures.dll");
  library.AddItem(nullptr);
  EXPECT_EQ(library.GetImageCount(0), 0);
  TBitmap bmp;
  EXPECT_FALSE(SknLoadBitmapFromLibrary("pictures.dll", 1, &bmp));
  // A stored list (source 0) fetches nothing.
  TSknBitmapList stored(nullptr);
  stored.AddItem(nullptr);
  EXPECT_EQ(stored.GetImageCount(0), 0);
}

TEST(WaveList, ItemsCarryTheirWaves) {
  TSknWaveList list(nullptr);
  auto* item = list.Items(list.AddItem(nullptr));
  // An item without a wave still has a record, a single zero byte, so its place in a stored list
  // is kept.
  EXPECT_EQ(RecordOf(*item), std::string(1, '\0'));
  EXPECT_EQ(list.ContainerKind(), 2);
  TSknStringList strings(nullptr);
  EXPECT_EQ(strings.ContainerKind(), 3);
}

}  // namespace
