// Stored forms: round trips through TWriter/TReader, defaults, defined properties, children,
// and broken forms that must fail cleanly.
#include <gtest/gtest.h>

#include "platform/vcl/filer.h"
#include "platform/vcl/graphics.h"

using namespace korvane::vcl;

namespace {

// Writes small trees of test components to bytes with TWriter, reads them back with TReader, and
// damages the bytes to see how reading fails. RegisterTestClasses describes the classes and their
// properties to the registry and has to run before a form is written or read; SampleForm calls it
// and supplies the bytes for both the round trip and the broken forms. The components record what
// the filer does to them while loading, so the tests can check the order of events as well as the
// values.
class TTestItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  int Value = 0;
};

// A panel-like component with one property of each kind, a defined and a binary property,
// and children it owns.
class TTestPanel : public TComponent {
 public:
  // Items is told to create TTestItem objects, which the static casts on its entries rely on.
  explicit TTestPanel(TComponent* AOwner)
      : TComponent(AOwner), Items(this, TCollection::ItemClassOf<TTestItem>()) {}
  std::string Caption;
  int Count = 0;
  bool Visible = true;
  int Align = 0;
  long long Options = 0;
  TFont Font;
  TBrush Brush;
  TStringList Lines;
  TOwnedCollection Items;
  // Extra and Blob are not in the registered property list; they reach the stream only through
  // DefineProperties.
  int Extra = 0;
  std::string Blob;
  int LoadedCalls = 0;
  bool ReadingSeen = false;
  std::vector<std::string> Log;  // what happened in order

  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
  // Makes the panel the owner of the children read inside it. Without this a nested panel would
  // not be found among the panel's own components after loading.
  TComponent* GetChildOwner() override { return this; }
  // The last argument of each definition says whether there is anything to write, so a zero Extra
  // or an empty Blob leaves no trace in the stream. The same definitions serve reading and
  // writing.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Extra", [this](TReader* r) { Extra = int(r->ReadInteger()); },
        [this](TWriter* w) { w->WriteInteger(Extra); }, Extra != 0);
    Filer->DefineBinaryProperty(
        "Blob", [this](TStream& s) { Blob = s.ReadRest(); },
        [this](TStream& s) { s.WriteBuffer(Blob.data(), std::int64_t(Blob.size())); }, !Blob.empty());
  }
  // The reading flag is sampled before the inherited call, while the parent is logged after it,
  // when the component's own content has been read.
  void ReadState(TReader* Reader) override {
    ReadingSeen = ComponentState() & csReading;
    TComponent::ReadState(Reader);
    Log.push_back(std::string("parent ") + (Reader->Parent() ? Reader->Parent()->Name() : "-"));
  }

 protected:
  // Whether loading is still going on is noted inside the call, so a call that comes too early
  // leaves a different log entry.
  void Loaded() override {
    ++LoadedCalls;
    Log.push_back(IsLoading() ? "loaded while loading" : "loaded");
  }
};

// A form-like root: its children are the components it owns.
class TTestForm : public TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

// The registry outlives a single test, so the flag lets every test call this while the classes are
// registered once.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The cast is unchecked: these accessors may only be given a TTestPanel, the class they are
  // registered for.
  auto P = [](TObject* o) { return static_cast<TTestPanel*>(o); };
  // The size has to match the indices 0 to 8 filled in below.
  std::vector<TPropInfo> props(9);
  props[0].Name = "Caption"; props[0].Kind = pkString;
  props[0].GetStr = [P](TObject* o) { return P(o)->Caption; };
  props[0].SetStr = [P](TObject* o, const std::string& v) { P(o)->Caption = v; };
  props[1].Name = "Count"; props[1].Kind = pkInteger; props[1].HasDefault = true;
  props[1].GetOrd = [P](TObject* o) { return P(o)->Count; };
  props[1].SetOrd = [P](TObject* o, long long v) { P(o)->Count = int(v); };
  // A value equal to its default is not written, so the default must agree with the member's
  // initial value. Were Visible to start as false with a default of 1, a visible panel would be
  // left out of the stream and come back hidden.
  props[2].Name = "Visible"; props[2].Kind = pkBoolean; props[2].HasDefault = true; props[2].Default = 1;
  props[2].GetOrd = [P](TObject* o) { return P(o)->Visible; };
  props[2].SetOrd = [P](TObject* o, long long v) { P(o)->Visible = v != 0; };
  props[3].Name = "Align"; props[3].Kind = pkEnum; props[3].HasDefault = true;
  props[3].Names = {"alNone", "alTop", "alClient"};
  props[3].GetOrd = [P](TObject* o) { return P(o)->Align; };
  props[3].SetOrd = [P](TObject* o, long long v) { P(o)->Align = int(v); };
  props[4].Name = "Options"; props[4].Kind = pkSet; props[4].HasDefault = true;
  // Names stand for bits from the lowest up, so a value of 5 (bits 0 and 2) is stored as opOne and
  // opThree.
  props[4].Names = {"opOne", "opTwo", "opThree"};
  props[4].GetOrd = [P](TObject* o) { return P(o)->Options; };
  props[4].SetOrd = [P](TObject* o, long long v) { P(o)->Options = v; };
  // Object properties have a getter and no setter: the reader fills the object that the panel
  // already holds.
  props[5].Name = "Font"; props[5].Kind = pkObject;
  props[5].GetObject = [P](TObject* o) -> TObject* { return &P(o)->Font; };
  props[6].Name = "Brush"; props[6].Kind = pkObject;
  props[6].GetObject = [P](TObject* o) -> TObject* { return &P(o)->Brush; };
  props[7].Name = "Lines"; props[7].Kind = pkObject;
  props[7].GetObject = [P](TObject* o) -> TObject* { return &P(o)->Lines; };
  props[8].Name = "Items"; props[8].Kind = pkCollection;
  props[8].GetObject = [P](TObject* o) -> TObject* { return &P(o)->Items; };
  RegisterComponentClass<TTestPanel>("TTestPanel", "TComponent", props);
  RegisterComponentClass<TTestForm>("TTestForm", "TComponent");
  TPropInfo value;
  value.Name = "Value"; value.Kind = pkInteger;
  value.GetOrd = [](TObject* o) { return static_cast<TTestItem*>(o)->Value; };
  value.SetOrd = [](TObject* o, long long v) { static_cast<TTestItem*>(o)->Value = int(v); };
  RegisterClass("TTestItem", "", nullptr, {value});
}

// Takes the size from the stream, so zero bytes inside the form are kept, and copies, so the
// result outlives the stream.
std::string StreamBytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// A form with two panels, the first holding a nested panel, every property kind set.
std::string SampleForm() {
  RegisterTestClasses();
  TTestForm form(nullptr);
  auto* a = new TTestPanel(&form);
  a->SetName("PanelA");
  a->Caption = "Hallo";
  a->Count = -70000;
  a->Visible = false;
  a->Align = 2;
  a->Options = 5;
  a->Font.SetName("Arial");
  a->Font.SetStyle({fsBold, fsUnderline});
  a->Brush.SetStyle(bsClear);
  a->Lines.Add("one");
  a->Lines.Add("");
  static_cast<TTestItem*>(a->Items.Add())->Value = 7;
  static_cast<TTestItem*>(a->Items.Add())->Value = 8;
  a->Extra = 99;
  // The explicit length of 9 is needed because the data starts with a zero byte, where a plain C
  // string would end.
  a->Blob = std::string("\0\1\2binary", 9);
  a->SetTag(3);
  // Owned by the first panel and not by the form, so GetChildren of that panel writes it as a
  // nested child.
  auto* nested = new TTestPanel(a);
  nested->SetName("Inner");
  nested->Caption = "inside";
  auto* b = new TTestPanel(&form);
  // The second panel gets nothing but a name, so reading it back shows that omitted values keep
  // their defaults.
  b->SetName("PanelB");
  TMemoryStream s;
  TWriter(s).WriteRootComponent(&form);
  return StreamBytes(s);
}

void ReadForm(const std::string& bytes, TComponent* root) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  // Writing left the position at the end; without the rewind the reader would find nothing.
  s.SetPosition(0);
  TReader(s).ReadRootComponent(root);
}

}  // namespace

TEST(StoredForm, RoundTripOfEveryValueKindAndChildren) {
  std::string bytes = SampleForm();
  TTestForm form(nullptr);
  ReadForm(bytes, &form);
  ASSERT_EQ(form.ComponentCount(), 2);
  auto* a = dynamic_cast<TTestPanel*>(form.Components(0));
  auto* b = dynamic_cast<TTestPanel*>(form.Components(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Name(), "PanelA");
  EXPECT_EQ(b->Name(), "PanelB");
  EXPECT_EQ(a->Caption, "Hallo");
  EXPECT_EQ(a->Count, -70000);
  EXPECT_FALSE(a->Visible);
  EXPECT_EQ(a->Align, 2);
  EXPECT_EQ(a->Options, 5);
  EXPECT_EQ(a->Font.Name(), "Arial");
  EXPECT_EQ(a->Font.Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(a->Font.Height(), -11);
  EXPECT_EQ(a->Brush.Style(), bsClear);
  EXPECT_EQ(a->Lines.Count(), 2);
  EXPECT_EQ(a->Lines.Get(0), "one");
  ASSERT_EQ(a->Items.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(a->Items.Items(1))->Value, 8);
  EXPECT_EQ(a->Extra, 99);
  EXPECT_EQ(a->Blob, std::string("\0\1\2binary", 9));
  EXPECT_EQ(a->Tag(), 3);
  ASSERT_EQ(a->ComponentCount(), 1);  // the panel is its children's owner
  auto* inner = dynamic_cast<TTestPanel*>(a->Components(0));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->Caption, "inside");
  EXPECT_EQ(b->Caption, "");
  EXPECT_TRUE(b->Visible);
  // The filer marks reading; Loaded comes once per component after the whole form, not loading.
  for (TTestPanel* p : {a, b, inner}) {
    EXPECT_TRUE(p->ReadingSeen);
    EXPECT_EQ(p->LoadedCalls, 1);
    EXPECT_EQ(p->ComponentState() & (csReading | csLoading), 0u);
    EXPECT_EQ(p->Log.back(), "loaded");
  }
  // While a child finishes reading, the reader names its parent.
  EXPECT_EQ(inner->Log.front(), "parent PanelA");
  // Written again, the form is the same bytes.
  TMemoryStream again;
  // Comparing the bytes also catches a value or an order that the single checks above do not look
  // at.
  TWriter(again).WriteRootComponent(&form);
  EXPECT_EQ(StreamBytes(again), bytes);
}

TEST(StoredForm, DefaultValuesAreNotWritten) {
  RegisterTestClasses();
  TTestForm form(nullptr);
  auto* p = new TTestPanel(&form);
  TMemoryStream s;
  TWriter(s).WriteComponent(p);
  // Class, empty name, the three objects with nothing in them, end, no children.
  std::string expect = std::string("\x0ATTestPanel\x00", 12) + std::string("\x04" "Font\x0A\x00", 7) +
                       std::string("\x05" "Brush\x0A\x00", 8) + std::string("\x05" "Lines\x0A\x00", 8) +
                       std::string("\x00\x00", 2);
  // Names carry a length byte: 0x0A before TTestPanel is 10. Caption and Items have no declared
  // default, yet are absent when empty, while Font, Brush and Lines appear even with nothing in
  // them. The literals are split after \x04 and \x05 because F and B are hex digits and would be
  // taken into the escape.
  EXPECT_EQ(StreamBytes(s), expect);
  // A class the registry does not know cannot be written (it could not be read back).
  struct TUnknownClass : TComponent { using TComponent::TComponent; };
  TUnknownClass unknown(nullptr);
  TMemoryStream w;
  EXPECT_THROW(TWriter(w).WriteRootComponent(&unknown), EWriteError);
}

TEST(StoredForm, BrokenFormsRaiseReadErrorAndLeaveTheOwnerEmpty) {
  std::string good = SampleForm();
  std::vector<std::pair<std::string, std::string>> cases;
  // Tries every proper prefix, from no bytes at all to a form that lacks only its last byte.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  // Changes the first occurrence only, and reports when the sample no longer contains the text,
  // since the case would then test nothing. The replacements used below have the length of what
  // they replace, so length bytes stay right and only the intended value is wrong.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  cases.push_back({"unknown child class", replaced("TTestPanel", "TTestPanez")});
  cases.push_back({"unknown property", replaced("Caption", "Captioz")});
  cases.push_back({"wrong root class", replaced("TTestForm", "TTestFore")});
  cases.push_back({"wrong signature", replaced("KVF0", "KVF1")});
  cases.push_back({"unknown identifier", replaced("alClient", "alClienz")});
  cases.push_back({"unknown set member", replaced("opThree", "opThrez")});
  cases.push_back({"wrong value tag", replaced(std::string("Caption\x03", 8), std::string("Caption\x02", 8))});
  // The four bytes after the tag are the length, lowest byte first: 9 becomes 0xFFFF = 65535, far
  // more than the stream holds.
  cases.push_back({"binary length beyond the stream",
                   replaced(std::string("Blob\x09\x09\x00\x00\x00", 9), std::string("Blob\x09\xFF\xFF\x00\x00", 9))});
  for (const auto& [what, bytes] : cases) {
    TTestForm form(nullptr);
    EXPECT_THROW(ReadForm(bytes, &form), EReadError) << what;
    // Many cases break after the first panel has been created, so this shows that components
    // already made are removed again.
    EXPECT_EQ(form.ComponentCount(), 0) << what;
    EXPECT_EQ(form.ComponentState() & (csReading | csLoading), 0u) << what;
  }
  // Filer errors are stream errors for older handlers.
  TTestForm form(nullptr);
  // Three bytes are shorter than the signature, so this fails at the very start, and is caught
  // here by the base class of the error.
  EXPECT_THROW(ReadForm("KVF", &form), EStreamError);
}
