// List-item records, containers, container files and the stored form of a container.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/vcl/filer.h"
#include "widgets/container.h"
#include "widgets/sknstreams.h"
#include "tests/widgets/picture_fixtures.h"

using namespace korvane;
using namespace korvane::widgets;

namespace {

// A string-list item as the library's lists define them: header, then one blob when not empty.
class TTestStringItem : public TSknListItem {
 public:
  using TSknListItem::TSknListItem;
  vcl::TStringList Lines;

  // Clears only the payload. The description, ident and compressed flag belong to the header and
  // are left as they are.
  void Clear() override { Lines.Clear(); }
  bool IsEmpty() override { return Lines.Count() == 0; }
  // The payload bit follows the lines on every call, so the header always tells a reader whether a
  // blob comes next. An item with a description but no lines is written without the bit, and
  // SaveToStream then writes no blob either.
  Byte GetFlags() override { return TSknListItem::GetFlags() | (IsEmpty() ? 0 : sknfPayload); }
  void SaveToStream(TStream& s) override {
    WriteHeader(s);
    if (!IsEmpty()) SknWriteStrings(s, Lines, Compressed());
  }
  // Loads all or nothing. The header is read straight into this item, so a copy is kept to put
  // back if anything throws. The lines go into a local list first and reach Lines only once the
  // whole record has been read, so they need no backup.
  void LoadFromStream(TStream& s) override {
    TTestStringItem backup(nullptr);
    backup.AssignHeader(this);
    try {
      Byte flags = ReadHeader(s);
      vcl::TStringList lines;
      // The compressed bit comes from the flags just read, since it describes the blob in this
      // stream. Without the payload bit nothing more is read and the local list stays empty, so
      // Lines ends up empty as well.
      if (flags & sknfPayload) SknReadStrings(s, lines, flags & sknfCompressed);
      Lines.Assign(lines);
    } catch (...) {
      AssignHeader(&backup);
      throw;
    }
  }
  void Assign(TPersistent* Source) override {
    TSknListItem::Assign(Source);
    // Lines are copied only from another TTestStringItem. With a source of a different class,
    // whatever the base Assign accepts, the lines here stay unchanged.
    if (auto* item = dynamic_cast<TTestStringItem*>(Source)) Lines.Assign(item->Lines);
  }
};

class TTestContainer : public TSknCustomContainer {
 public:
  explicit TTestContainer(TComponent* AOwner) : TSknCustomContainer(AOwner) {
    // The container makes its items through this factory, both for AddItem(nullptr) and when
    // loading. The unchecked casts in Item and FillContainer rely on it always producing
    // TTestStringItem.
    ItemClass = [](TComponent* o) { return new TTestStringItem(o); };
    // The file tests write signature 3 and ask for kind 3 when loading, so the number here has to
    // agree with theirs.
    SetContainerKind(3);
  }
  TTestStringItem* Item(int i) { return static_cast<TTestStringItem*>(Items(i)); }
};

class TTestOwner : public TComponent {
 public:
  using TComponent::TComponent;
  // The form writer learns which children to store through this callback. Passing on each owned
  // component is what gets the container into the form written by the ContainerForm test.
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

void RegisterTestClasses() {
  // The initialiser of a function-local static runs once, so the classes are registered a single
  // time however often tests call this function.
  static const bool done = [] {
    vcl::TPropInfo dc;
    dc.Name = "DefaultCompressed";
    dc.Kind = vcl::pkBoolean;
    dc.HasDefault = true;
    // The cast is unchecked. It holds because this property is registered for TTestContainer
    // alone.
    dc.GetOrd = [](TObject* o) { return static_cast<TTestContainer*>(o)->DefaultCompressed(); };
    dc.SetOrd = [](TObject* o, long long v) { static_cast<TTestContainer*>(o)->SetDefaultCompressed(v); };
    vcl::RegisterComponentClass<TTestContainer>("TTestContainer", "TSknCustomContainer", {dc});
    vcl::RegisterComponentClass<TTestStringItem>("TTestStringItem", "TSknListItem");
    vcl::RegisterComponentClass<TTestOwner>("TTestOwner", "TComponent");
    return true;
  }();
  (void)done;
}

// Gives the bytes an item would store. Tests compare two items through these bytes, which covers
// description, ident, flags and payload in one check.
std::string Record(TSknListItem& item) {
  vcl::TMemoryStream s;
  item.SaveToStream(s);
  return StreamBytes(s);
}

// Builds the three items the container tests share: item 0 has one line and ident 0, item 1 has
// ident 100 and no lines, item 2 has ident 200 and two compressed lines. Together they cover
// plain, absent and compressed payloads.
void FillContainer(TTestContainer& c) {
  const char* texts[] = {"alpha", "", "gamma\ndelta"};
  for (int i = 0; i < 3; ++i) {
    auto* item = static_cast<TTestStringItem*>(c.Items(c.AddItem(nullptr)));
    item->SetDescription("item " + std::to_string(i));
    item->SetIdent(vcl::Word(i * 100));
    item->SetCompressed(i == 2);
    // Tests for an empty string, so item 1 is left without lines and its record carries no
    // payload.
    if (*texts[i]) item->Lines.SetText(texts[i]);
  }
}

class ContainerFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("korvane-containers-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // A container file: signature of `kind`, then the container with offsets.
  std::string WriteFile(const std::string& name, TSknCustomContainer& c, int kind) {
    vcl::TMemoryStream s;
    // The signature is a short string of one length byte and eight characters, 9 bytes in all.
    // That is why the file tests find Count at position 9.
    SknWriteShortString(s, SknContainerSignature(kind));
    c.SaveToStream(s, true);
    s.SaveToFile(Path(name));
    return Path(name);
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    vcl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    s.SaveToFile(Path(name));
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST(ListItemRecord, HeaderFieldsAsStored) {
  TTestStringItem item(nullptr);
  EXPECT_EQ(Record(item), std::string(1, '\0'));  // empty item: the single byte 00

  item.SetDescription(std::string(300, 'd'));
  std::string rec = Record(item);
  // One flag byte, one length byte and 255 characters: a length stored in a single byte cuts the
  // 300 characters to 255.
  ASSERT_EQ(rec.size(), 1u + 1u + 255u);
  EXPECT_EQ(Byte(rec[0]), sknfDescription);
  EXPECT_EQ(Byte(rec[1]), 255);

  // An Int32 ident reads back as its low 16 bits; compressed payloads carry flag 0x01.
  vcl::TMemoryStream s;
  // A record built by hand. No description bit is set, so the ident follows the flag byte directly
  // and the compressed strings come after it.
  SknWriteByte(s, sknfIdent | sknfCompressed | sknfPayload);
  SknWriteInt32(s, 0x00012345);
  vcl::TStringList lines;
  lines.Add("x");
  SknWriteStrings(s, lines, true);
  s.SetPosition(0);
  TTestStringItem back(nullptr);
  back.LoadFromStream(s);
  EXPECT_EQ(back.Ident(), 0x2345);
  EXPECT_TRUE(back.Compressed());
  EXPECT_EQ(back.Description(), "");
  EXPECT_EQ(back.Lines.Text(), "x\n");
  EXPECT_EQ(s.Position(), s.Size());

  // A record cut off changes nothing.
  std::string full = Record(back);
  // Tries each proper prefix, from no bytes at all up to one byte short. Every one must throw,
  // whether the cut falls in the header or in the blob.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    vcl::TMemoryStream part;
    part.WriteBuffer(full.data(), std::int64_t(cut));
    part.SetPosition(0);
    TTestStringItem keep(nullptr);
    keep.SetDescription("kept");
    keep.Lines.Add("kept");
    EXPECT_THROW(keep.LoadFromStream(part), vcl::EStreamError) << cut;
    EXPECT_EQ(keep.Description(), "kept");
    EXPECT_EQ(keep.Lines.Count(), 1);
  }
}

TEST(ListItemRecord, PixelFormatFlags) {
  // The last two cases set several bits at once: 0x10 with 0x40 gives the mono format and 0x20
  // with 0x80 gives 4 bit, so the lowest format bit wins. The 0x0F in the last case shows that the
  // low four bits play no part.
  struct Case { Byte flags; TSknSavePixelFormat format; int colors; } cases[] = {
      {0x00, spfDefault, -1}, {0x10, spfMono, 2}, {0x20, spf4bit, 16}, {0x40, spf8bit, 256},
      {0x80, spf16bit, 65536}, {0x10 | 0x40, spfMono, 2}, {0x20 | 0x80 | 0x0F, spf4bit, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SknPixelFormatFromFlags(c.flags), c.format) << int(c.flags);
    EXPECT_EQ(SknPixelFormatColors(c.format), c.colors);
    EXPECT_EQ(SknPixelFormatFromFlags(SknPixelFormatFlag(c.format)), c.format);
  }
}

TEST(Container, ListOperationsAndNotifications) {
  TTestContainer c(nullptr);
  std::vector<TObject*> senders;
  c.OnChange = [&](TObject* s) { senders.push_back(s); };
  FillContainer(c);
  ASSERT_EQ(c.Count(), 3);
  EXPECT_THROW(c.Items(3), vcl::EListError);
  EXPECT_THROW(c.Items(-1), vcl::EListError);
  // An item's change reaches the container's OnChange with the item as sender, even locked.
  senders.clear();
  c.BeginUpdate();
  c.Item(1)->SetIdent(7);
  c.EndUpdate(false);
  // Exactly one call: the item's own. EndUpdate(false) adds none, and the calls caused by
  // FillContainer were cleared beforehand.
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], c.Item(1));
  // An item freed on its own leaves the list.
  delete c.Items(0);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(0)->Description(), "item 1");
  // Assign copies the items and DefaultCompressed with one notification.
  TTestContainer copy(nullptr);
  // The target starts with an item of its own, so a count of 2 after Assign shows that the old
  // items are replaced and not added to.
  copy.AddItem(nullptr);
  c.SetDefaultCompressed(true);
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };
  copy.Assign(&c);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_TRUE(copy.DefaultCompressed());
  EXPECT_EQ(copy.Item(1)->Lines.Text(), "gamma\ndelta\n");
  // The copies belong to the target, so the two containers can be destroyed in either order
  // without sharing items.
  EXPECT_EQ(copy.Item(1)->Owner(), &copy);
  vcl::TComponent other(nullptr);
  EXPECT_THROW(copy.Assign(&other), vcl::EConvertError);
}

TEST(Container, StreamsWithAndWithoutOffsets) {
  TTestContainer c(nullptr);
  FillContainer(c);
  // The stream itself is read according to the flag passed in, so saving and loading must use the
  // same value.
  for (bool offsets : {false, true}) {
    vcl::TMemoryStream s;
    c.SaveToStream(s, offsets);
    s.SetPosition(0);
    TTestContainer back(nullptr);
    back.LoadFromStream(s, offsets);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Record(*back.Items(i)), Record(*c.Items(i)));
    EXPECT_EQ(s.Position(), s.Size());
  }
  // Empty with offsets: Count 0 only; loading it gives one notification.
  TTestContainer empty(nullptr);
  vcl::TMemoryStream s;
  empty.SaveToStream(s, true);
  // Count is a four-byte integer, and a table for zero items takes no space.
  EXPECT_EQ(StreamBytes(s), std::string(4, '\0'));
  s.SetPosition(0);
  int changes = 0;
  c.OnChange = [&](TObject*) { ++changes; };
  // The container still holds three items here. Loading the empty stream removes them all and
  // still reports a single change.
  c.LoadFromStream(s, true);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(changes, 1);
}

TEST(Container, BrokenStreamsKeepTheItems) {
  TTestContainer source(nullptr);
  FillContainer(source);
  vcl::TMemoryStream good;
  source.SaveToStream(good, true);
  std::string bytes = StreamBytes(good);
  std::vector<std::string> broken;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) broken.push_back(bytes.substr(0, cut));
  // Count is stored low byte first, so FF FF FF 7F is 2147483647. Replacing just these four bytes
  // leaves the rest of the stream intact.
  broken.push_back(std::string("\xFF\xFF\xFF\x7F", 4) + bytes.substr(4));  // Count 2^31-1
  broken.push_back(std::string("\xFF\xFF\xFF\xFF", 4) + bytes.substr(4));  // Count -1
  for (const std::string& b : broken) {
    TTestContainer c(nullptr);
    c.AddItem(nullptr);
    c.Item(0)->SetDescription("old");
    int changes = 0;
    c.OnChange = [&](TObject*) { ++changes; };
    vcl::TMemoryStream s;
    s.WriteBuffer(b.data(), std::int64_t(b.size()));
    s.SetPosition(0);
    EXPECT_THROW(c.LoadFromStream(s, true), vcl::EStreamError) << b.size();
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Item(0)->Description(), "old");
    // Items created before the failure would be owned by the container, so a component count of 1
    // proves they were freed and not merely left out of the list.
    EXPECT_EQ(c.ComponentCount(), 1);
    EXPECT_EQ(changes, 0);
  }
}

TEST_F(ContainerFile, RecordsByIndex) {
  TTestContainer c(nullptr);
  FillContainer(c);
  std::string file = WriteFile("three.txt", c, 3);
  int count = -1;
  std::vector<std::int32_t> offsets;
  EXPECT_EQ(SknReadContainerHeader(file, count, &offsets), 3);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(offsets.size(), 3u);
  // Offsets count from the start of the file: 9 bytes of signature, 4 of Count and 3 * 4 of table
  // put the first record at 25.
  EXPECT_EQ(offsets[0], 9 + 4 + 12);
  for (int i = 0; i < 3; ++i) {
    TTestStringItem item(nullptr);
    // Only index 1 passes a table read earlier. For the other two the null pointer makes the
    // function find the record from the file alone, and the result must be the same.
    EXPECT_TRUE(SknLoadItemFromFile(file, 3, i == 1 ? &offsets : nullptr, &item, i));
    EXPECT_EQ(Record(item), Record(*c.Items(i))) << i;
  }
  TTestStringItem item(nullptr);
  vcl::TFileStream f(file, vcl::fmOpenRead);
  // Without a table this lower-level call reports false and does not throw, while an index outside
  // the table throws.
  EXPECT_FALSE(SknLoadContainerItem(f, nullptr, 0, &item));
  EXPECT_THROW(SknLoadContainerItem(f, &offsets, 3, &item), vcl::EListError);
  EXPECT_THROW(SknLoadContainerItem(f, &offsets, -1, &item), vcl::EListError);
  EXPECT_THROW(SknLoadItemFromFile(file, 1, nullptr, &item, 0), vcl::Exception);  // wrong kind
  EXPECT_THROW(SknLoadItemFromFile(Path("missing"), 3, nullptr, &item, 0), vcl::EFOpenError);

  EXPECT_EQ(SknContainerExtension(0, true), ".iml");
  EXPECT_EQ(SknContainerExtension(4, false), "*");
}

TEST_F(ContainerFile, BrokenFilesFailBeforeReading) {
  TTestContainer c(nullptr);
  FillContainer(c);
  std::string good;
  {
    vcl::TMemoryStream s;
    SknWriteShortString(s, SknContainerSignature(3));
    c.SaveToStream(s, true);
    good = StreamBytes(s);
  }
  // Overwrites four bytes, low byte first. In the good file Count is at 9, the offsets are at 13,
  // 17 and 21, and records start at 25. The cast to unsigned makes the shifts work on the bit
  // pattern of negative values: -5 becomes FB FF FF FF.
  auto patched = [&](std::size_t at, std::int32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char(std::uint32_t(v) >> (8 * i));
    return b;
  };
  // An unknown signature: kind 6, Count read, offsets left alone.
  WriteBytes("unknown", "\x08SKNXXX30" + good.substr(9));
  int count = 0;
  std::vector<std::int32_t> offsets;
  EXPECT_EQ(SknReadContainerHeader(Path("unknown"), count, &offsets), SknContainerKindCount);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(offsets.empty());

  // Each case breaks one rule of the header. For instance, offset 12 points before 25, where the
  // table ends, and a file of 20 bytes holds only 7 of the table's 12.
  struct Case { const char* what; std::string bytes; } cases[] = {
      {"count beyond the file", patched(9, 0x10000000)},
      {"negative count", patched(9, -5)},
      {"offset past the end", patched(13, std::int32_t(good.size()))},
      {"offset inside the table", patched(17, 12)},
      {"negative offset", patched(21, -1)},
      {"table cut off", good.substr(0, 20)},
  };
  for (const auto& k : cases) {
    WriteBytes("broken", k.bytes);
    // A marker value: if a failing read had cleared or partly filled the vector, the 42 would be
    // gone.
    offsets = {42};
    EXPECT_THROW(SknReadContainerHeader(Path("broken"), count, &offsets), vcl::EStreamError) << k.what;
    EXPECT_EQ(offsets, std::vector<std::int32_t>{42}) << k.what;
  }
}

TEST(ContainerForm, ItemsTravelAsChildrenWithTheirRecords) {
  RegisterTestClasses();
  TTestOwner owner(nullptr);
  auto* c = new TTestContainer(&owner);
  c->SetName("Texts");
  c->SetDefaultCompressed(true);
  FillContainer(*c);
  vcl::TMemoryStream s;
  vcl::TWriter(s).WriteRootComponent(&owner);
  const std::string form = StreamBytes(s);

  TTestOwner back(nullptr);
  {
    vcl::TMemoryStream in;
    in.WriteBuffer(form.data(), std::int64_t(form.size()));
    in.SetPosition(0);
    vcl::TReader(in).ReadRootComponent(&back);
  }
  ASSERT_EQ(back.ComponentCount(), 1);
  // The container was created by the reader from its registered class name, so the cast also
  // checks that the right class was found.
  auto* read = dynamic_cast<TTestContainer*>(back.Components(0));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Name(), "Texts");
  EXPECT_TRUE(read->DefaultCompressed());
  ASSERT_EQ(read->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Record(*read->Items(i)), Record(*c->Items(i))) << i;
    EXPECT_EQ(read->Items(i)->Owner(), read);
    EXPECT_EQ(read->Items(i)->Name(), "");
  }
  EXPECT_FALSE(read->IsLoading());

  // Cut anywhere, or with a class or property renamed: EReadError and nothing left behind.
  std::vector<std::string> broken;
  for (std::size_t cut = 0; cut < form.size(); ++cut) broken.push_back(form.substr(0, cut));
  // Both replacements have the same length as the original names, so length bytes and positions in
  // the form stay valid and only the name lookup can fail.
  auto renamed = [&](const std::string& from, const std::string& to) {
    std::string b = form;
    std::size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos);
    return b.replace(at, from.size(), to);
  };
  broken.push_back(renamed("TTestStringItem", "TTestStringItez"));
  broken.push_back(renamed("Internal", "Internax"));
  for (const std::string& b : broken) {
    TTestOwner fresh(nullptr);
    vcl::TMemoryStream in;
    in.WriteBuffer(b.data(), std::int64_t(b.size()));
    in.SetPosition(0);
    EXPECT_THROW(vcl::TReader(in).ReadRootComponent(&fresh), vcl::EReadError) << b.size();
    // Components created before the error must be freed again, even those already inserted into
    // the root.
    EXPECT_EQ(fresh.ComponentCount(), 0);
  }
}
