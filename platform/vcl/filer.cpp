// Stored forms: writer, reader, class registry and published-property tables.
#include "platform/vcl/filer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace korvane::vcl {

namespace {

// Four separate characters with no terminating zero: the writer puts out these 4 bytes and the
// reader compares the same 4. With any change here, forms already stored are refused.
constexpr char kSignature[4] = {'K', 'V', 'F', '0'};
// Deeper nesting of children or objects than any form needs is taken for a broken stream.
constexpr int kMaxDepth = 64;

// One registered class. An empty parent ends the ancestor chain; an empty create marks a class
// that has properties but that the reader cannot make by name, such as TFont.
struct ClassEntry {
  std::string name, parent;
  TComponentClass create;
  std::vector<TPropInfo> props;
};

// Folds a class name to lower case for use as the map key, so "TFont" and "TFONT" reach the same
// entry. The entry itself keeps the spelling it was registered with.
std::string Key(const std::string& name) {
  std::string k = name;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

// Integer, enumeration and set properties of the paint objects, built tersely.
TPropInfo OrdProp(const std::string& name, TPropKind kind, std::function<long long(TObject*)> get,
                  std::function<void(TObject*, long long)> set, long long def,
                  std::vector<std::string> names = {}) {
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.GetOrd = std::move(get);
  p.SetOrd = std::move(set);
  p.HasDefault = true;
  p.Default = def;
  p.Names = std::move(names);
  return p;
}

// An unchecked cast. It holds because a table is looked up by the object's own ClassName(), so a
// class must be registered under the name its objects report.
template <class T> T* As(TObject* o) { return static_cast<T*>(o); }

void RegisterBuiltIns(std::map<std::string, ClassEntry>& reg) {
  // Key(e.name) still sees the name, because std::move is only a cast; the entry's contents move
  // in the assignment, after the key has been computed.
  auto add = [&](ClassEntry e) { reg[Key(e.name)] = std::move(e); };
  add({"TComponent", "", [](TComponent* o) { return new TComponent(o); },
       {OrdProp("Tag", pkInteger, [](TObject* o) { return As<TComponent>(o)->Tag(); },
                [](TObject* o, long long v) { As<TComponent>(o)->SetTag(int(v)); }, 0)}});

  TPropInfo fontName;
  fontName.Name = "Name";
  fontName.Kind = pkString;
  fontName.GetStr = [](TObject* o) { return As<TFont>(o)->Name(); };
  fontName.SetStr = [](TObject* o, const std::string& v) { As<TFont>(o)->SetName(v); };
  fontName.HasDefault = true;
  fontName.DefaultStr = "MS Sans Serif";
  add({"TFont", "", nullptr,
       {OrdProp("Charset", pkInteger, [](TObject* o) { return As<TFont>(o)->Charset(); },
                [](TObject* o, long long v) { As<TFont>(o)->SetCharset(TFontCharset(v)); },
                DEFAULT_CHARSET),
        OrdProp("Color", pkInteger, [](TObject* o) { return As<TFont>(o)->Color(); },
                [](TObject* o, long long v) { As<TFont>(o)->SetColor(TColor(v)); }, clWindowText),
        OrdProp("Height", pkInteger, [](TObject* o) { return As<TFont>(o)->Height(); },
                [](TObject* o, long long v) { As<TFont>(o)->SetHeight(int(v)); }, -11),
        fontName,
        OrdProp("Orientation", pkInteger, [](TObject* o) { return As<TFont>(o)->Orientation(); },
                [](TObject* o, long long v) { As<TFont>(o)->SetOrientation(int(v)); }, 0),
        OrdProp("Pitch", pkEnum, [](TObject* o) { return As<TFont>(o)->Pitch(); },
                [](TObject* o, long long v) { As<TFont>(o)->SetPitch(TFontPitch(v)); }, fpDefault,
                {"fpDefault", "fpVariable", "fpFixed"}),
        OrdProp("Style", pkSet, [](TObject* o) { return As<TFont>(o)->Style().Bits(); },
                [](TObject* o, long long v) {
                  // The set is rebuilt from the four known styles, so other bits in v are dropped.
                  // The names listed below must follow the bit order of Bits(), because the writer
                  // and reader pair name i with bit i.
                  TFontStyles s;
                  for (TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
                    if (v & f) s << f;
                  As<TFont>(o)->SetStyle(s);
                },
                0, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})}});

  add({"TBrush", "", nullptr,
       {OrdProp("Color", pkInteger, [](TObject* o) { return As<TBrush>(o)->Color(); },
                [](TObject* o, long long v) { As<TBrush>(o)->SetColor(TColor(v)); }, clWhite),
        OrdProp("Style", pkEnum, [](TObject* o) { return As<TBrush>(o)->Style(); },
                [](TObject* o, long long v) { As<TBrush>(o)->SetStyle(TBrushStyle(v)); }, bsSolid,
                {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
                 "bsCross", "bsDiagCross"})}});

  TPropInfo lines;
  lines.Name = "Strings";
  lines.Kind = pkStrings;
  lines.GetList = [](TObject* o) {
    std::vector<std::string> out;
    auto* s = As<TStrings>(o);
    for (int i = 0; i < s->Count(); ++i) out.push_back(s->Get(i));
    return out;
  };
  // Replaces the whole content. Clear and the adds sit inside one BeginUpdate/EndUpdate pair, so
  // they count as a single update.
  lines.SetList = [](TObject* o, const std::vector<std::string>& v) {
    auto* s = As<TStrings>(o);
    s->BeginUpdate();
    s->Clear();
    for (const auto& line : v) s->Add(line);
    s->EndUpdate();
  };
  add({"TStrings", "", nullptr, {lines}});
  // Has no properties of its own: GetPropList follows the parent name and finds Strings in the
  // TStrings entry.
  add({"TStringList", "TStrings", nullptr, {}});
}

// Guards the map that Registry() returns. The mutex is not recursive, so code holding it must not
// call the public registry functions.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}

// Call only with RegistryLock held. As a local static the map is built on first use, so other
// source files may register classes from their static initializers.
std::map<std::string, ClassEntry>& Registry() {
  static std::map<std::string, ClassEntry> reg = [] {
    std::map<std::string, ClassEntry> r;
    // The built-in classes go straight into the local map. RegisterClass would lock the mutex the
    // caller already holds and enter this initialization again.
    RegisterBuiltIns(r);
    return r;
  }();
  return reg;
}

}  // namespace

void RegisterClass(const std::string& Name, const std::string& Parent, TComponentClass Create,
                   std::vector<TPropInfo> Properties) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry()[Key(Name)] = ClassEntry{Name, Parent, std::move(Create), std::move(Properties)};
}

bool IsClassRegistered(const std::string& Name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return Registry().count(Key(Name)) != 0;
}

bool ClassInheritsFrom(const std::string& Name, const std::string& Ancestor) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::string name = Name;
  // Walks up by parent name. For TStringList and TStrings the first round compares "TStringList",
  // the second "TStrings" and returns true. The limit of 32 steps ends a chain whose parents form
  // a circle. The comparison comes before the lookup, so a name matches itself even when it is not
  // registered.
  for (int guard = 0; !name.empty() && guard < 32; ++guard) {
    if (SameText(name, Ancestor)) return true;
    auto it = Registry().find(Key(name));
    if (it == Registry().end()) return false;
    name = it->second.parent;
  }
  return false;
}

TComponentClass FindClass(const std::string& Name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto it = Registry().find(Key(Name));
  // A class registered without a factory gives the same error as an unknown one.
  if (it == Registry().end() || !it->second.create) throw EFilerError("Class " + Name + " not found");
  // Returns a copy, so the caller runs the factory after the lock is released and a constructor
  // may use the registry itself.
  return it->second.create;
}

std::vector<const TPropInfo*> GetPropList(const std::string& ClassName) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::vector<const ClassEntry*> chain;
  std::string name = ClassName;
  // Collects entries from the class up to its oldest ancestor. A parent that is not registered
  // ends the walk, and the entries found so far are still used.
  while (!name.empty() && chain.size() < 32) {
    auto it = Registry().find(Key(name));
    if (it == Registry().end()) break;
    chain.push_back(&it->second);
    name = it->second.parent;
  }
  // Entries are never removed, only replaced; pointers stay valid until a class is registered again.
  std::vector<const TPropInfo*> out;
  // The chain runs from descendant to ancestor, so going through it backwards puts the ancestors'
  // properties first.
  for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    for (const TPropInfo& p : (*c)->props) out.push_back(&p);
  return out;
}

// Closes the loop of the recursion: the reader calls ReadState for the root and for each child,
// and this hands control back to ReadData, which reads the properties and then the children.
void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

// ---- Writer

void TWriter::WriteValue(TValueType Value) {
  Byte b = Value;
  stream_.WriteBuffer(&b, 1);
}

void TWriter::WriteShort(const std::string& S) {
  // The length is stored in one byte, so 255 bytes is the limit; a longer name would have its
  // length cut and shift everything after it.
  if (S.size() > 255) throw EWriteError("Name too long: " + S.substr(0, 40) + "...");
  Byte n = Byte(S.size());
  stream_.WriteBuffer(&n, 1);
  if (n) stream_.WriteBuffer(S.data(), n);
}

void TWriter::WriteInt32(std::int32_t V) {
  // Lowest byte first: 300 (0x12C) is stored as 2C 01 00 00.
  Byte b[4] = {Byte(V), Byte(V >> 8), Byte(V >> 16), Byte(std::uint32_t(V) >> 24)};
  stream_.WriteBuffer(b, 4);
}

void TWriter::WriteName(const std::string& Name) {
  // An empty name would be stored as a single 00 byte, which the reader takes for the end of the
  // property list.
  if (Name.empty()) throw EWriteError("A property needs a name");
  WriteShort(Name);
}

void TWriter::WriteInteger(long long Value) {
  WriteValue(vaInt);
  Byte b[8];
  // Always 8 bytes, lowest first, whatever the size of the value. Going through unsigned keeps the
  // two's complement bits: -11 is stored as F5 followed by seven FF bytes.
  for (int i = 0; i < 8; ++i) b[i] = Byte(static_cast<unsigned long long>(Value) >> (8 * i));
  stream_.WriteBuffer(b, 8);
}

void TWriter::WriteString(const std::string& Value) {
  if (Value.size() > 0x7FFFFFFF) throw EWriteError("String too long");
  WriteValue(vaString);
  WriteInt32(std::int32_t(Value.size()));
  if (!Value.empty()) stream_.WriteBuffer(Value.data(), std::int64_t(Value.size()));
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteIdent(const std::string& Ident) {
  WriteValue(vaIdent);
  WriteShort(Ident);
}

void TWriter::WriteRootComponent(TComponent* Root) {
  root_ = Root;
  stream_.WriteBuffer(kSignature, 4);
  WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component) {
  const std::string cls = Component->ClassName();
  // Checked before the first byte of this component goes out, since the reader could not resolve
  // the class name.
  if (!IsClassRegistered(cls)) throw EWriteError("Class " + cls + " is not registered");
  // Applies when a caller starts here and not at WriteRootComponent: the component becomes the
  // root handed to GetChildren, and no signature is written.
  if (!root_) root_ = Component;
  Component->state_ |= csWriting;
  try {
    WriteShort(cls);
    WriteShort(Component->Name());
    WriteProperties(Component);
    // Two end marks are needed, one for the properties and one for the children. A component with
    // neither is stored as class name, component name, 00, 00.
    WriteValue(vaNull);
    Component->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, root_);
    WriteValue(vaNull);
  } catch (...) {
    Component->state_ &= ~unsigned(csWriting);
    throw;
  }
  Component->state_ &= ~unsigned(csWriting);
}

void TWriter::WriteProperties(TObject* Instance) {
  for (const TPropInfo* p : GetPropList(Instance->ClassName())) WriteProperty(Instance, *p);
  // Defined properties join the same list as the published ones, with no mark between them; the
  // reader tells them apart by name alone.
  if (auto* persistent = dynamic_cast<TPersistent*>(Instance)) persistent->DefineProperties(this);
}

void TWriter::WriteProperty(TObject* Instance, const TPropInfo& P) {
  if (P.Stored && !P.Stored(Instance)) return;
  switch (P.Kind) {
    case pkInteger: case pkBoolean: case pkEnum: case pkSet: {
      long long v = P.GetOrd(Instance);
      // A value equal to the default leaves nothing in the stream, and the reader then leaves the
      // object as it is. Default must therefore equal what a newly made object holds, or the value
      // changes on the way through.
      if (P.HasDefault && v == P.Default) return;
      WriteName(P.Name);
      if (P.Kind == pkInteger) {
        WriteInteger(v);
      } else if (P.Kind == pkBoolean) {
        WriteBoolean(v != 0);
      } else if (P.Kind == pkEnum) {
        if (v < 0 || v >= static_cast<long long>(P.Names.size()))
          throw EWriteError("Property " + P.Name + ": value out of range");
        WriteIdent(P.Names[std::size_t(v)]);
      } else {
        WriteValue(vaSet);
        // Bit i stands for Names[i]. With the font's four style names a mask of 5 (bits 0 and 2)
        // gives "fsBold", "fsUnderline" and then the empty string that ends the set.
        for (std::size_t i = 0; i < P.Names.size() && i < 64; ++i)
          if (v & (1LL << i)) WriteShort(P.Names[i]);
        WriteShort("");
      }
      return;
    }
    case pkString: {
      std::string v = P.GetStr(Instance);
      // Without a declared default, the empty string counts as the default and is not stored.
      if (P.HasDefault ? v == P.DefaultStr : v.empty()) return;
      WriteName(P.Name);
      WriteString(v);
      return;
    }
    case pkObject: {
      TObject* sub = P.GetObject(Instance);
      if (!sub) return;
      WriteName(P.Name);
      WriteValue(vaObject);
      WriteProperties(sub);
      WriteValue(vaNull);
      return;
    }
    case pkCollection: {
      auto* c = dynamic_cast<TCollection*>(P.GetObject(Instance));
      // An empty collection is not stored at all, so on reading, the target keeps the items it
      // already has. The same holds for an empty list of lines below.
      if (!c || c->Count() == 0) return;
      WriteName(P.Name);
      WriteValue(vaCollection);
      for (int i = 0; i < c->Count(); ++i) {
        WriteValue(vaList);
        // An item is stored without its class name; on reading, the collection's own Add() decides
        // what is created.
        WriteProperties(c->Items(i));
        WriteValue(vaNull);
      }
      WriteValue(vaNull);
      return;
    }
    case pkStrings: {
      std::vector<std::string> lines = P.GetList(Instance);
      if (lines.empty()) return;
      WriteName(P.Name);
      WriteListBegin();
      for (const auto& l : lines) WriteString(l);
      WriteListEnd();
      return;
    }
  }
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&,
                             const TWriterProc& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WriteName(Name);
  // WriteData must write exactly one value, because the reader takes the byte after it as the next
  // name's length or as the end mark.
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&,
                                   const TStreamProc& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  // Collected in memory first, because the length has to precede the bytes and is known only when
  // WriteData has finished.
  TMemoryStream data;
  WriteData(data);
  if (data.Size() > 0x7FFFFFFF) throw EWriteError("Property " + Name + " too large");
  WriteName(Name);
  WriteValue(vaBinary);
  WriteInt32(std::int32_t(data.Size()));
  if (data.Size()) stream_.WriteBuffer(data.Memory(), data.Size());
}

// ---- Reader

void TReader::ReadBytes(void* Buffer, std::int64_t Count) {
  if (Count > 0 && stream_.Read(Buffer, Count) != Count) throw EReadError("Stored form cut off");
}

// Looks one byte ahead and steps back, so the stream must be able to seek. In a property or child
// list that byte may be the length of a name; since names are never empty, 00 can only be the end
// mark.
TValueType TReader::NextValue() {
  Byte b;
  ReadBytes(&b, 1);
  stream_.Seek(-1, soCurrent);
  return TValueType(b);
}

TValueType TReader::ReadValue() {
  Byte b;
  ReadBytes(&b, 1);
  return TValueType(b);
}

void TReader::CheckValue(TValueType Expected) {
  TValueType v = ReadValue();
  if (v != Expected)
    throw EReadError("Wrong value tag " + IntToStr(v) + " (expected " + IntToStr(Expected) + ")" +
                     (propName_.empty() ? std::string() : " in property " + propName_));
}

std::string TReader::ReadShort() {
  Byte n;
  ReadBytes(&n, 1);
  std::string s(n, '\0');
  ReadBytes(s.data(), n);
  return s;
}

std::string TReader::ReadName() {
  std::string s = ReadShort();
  if (s.empty()) throw EReadError("Name expected");
  return s;
}

std::int64_t TReader::ReadLength() {
  Byte b[4];
  ReadBytes(b, 4);
  std::int64_t n = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
  // Checked against the bytes left before anyone allocates: a damaged length of 2,000,000,000 in a
  // 100-byte stream is refused here and no buffer of that size is requested. FF FF FF FF becomes
  // -1 and is refused too.
  if (n < 0 || n > stream_.Size() - stream_.Position()) throw EReadError("Length beyond the stream");
  return n;
}

long long TReader::ReadInteger() {
  CheckValue(vaInt);
  Byte b[8];
  ReadBytes(b, 8);
  unsigned long long v = 0;
  // Starts from the last byte, the highest one, so each shift makes room for the next lower byte.
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return static_cast<long long>(v);
}

std::string TReader::ReadString() {
  CheckValue(vaString);
  std::string s(std::size_t(ReadLength()), '\0');
  ReadBytes(s.data(), std::int64_t(s.size()));
  return s;
}

bool TReader::ReadBoolean() {
  TValueType v = ReadValue();
  if (v != vaTrue && v != vaFalse) throw EReadError("Boolean value expected");
  return v == vaTrue;
}

std::string TReader::ReadIdent() {
  CheckValue(vaIdent);
  return ReadName();
}

void TReader::ReadRootComponent(TComponent* Root) {
  // All reading state is set anew here, so a reader whose last form failed halfway, leaving depth_
  // and parent_ as they were, can be used again.
  root_ = owner_ = parent_ = Root;
  created_.clear();
  loaded_.clear();
  depth_ = 0;
  try {
    char sig[4];
    ReadBytes(sig, 4);
    if (!std::equal(sig, sig + 4, kSignature)) throw EReadError("Not a stored form");
    std::string cls = ReadName();
    if (!SameText(cls, Root->ClassName()))
      throw EReadError("Stored class " + cls + " does not match " + Root->ClassName());
    ReadShort();  // the root keeps its own name
    Root->state_ |= csLoading | csReading;
    // The root is entered first, so its Loaded runs before those of its children, which follow in
    // creation order.
    loaded_.push_back(Root);
    Root->ReadState(this);
  } catch (const std::exception& e) {
    // Free what this read created, newest first: an owned component goes before its owner.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
    created_.clear();
    loaded_.clear();
    Root->state_ &= ~unsigned(csLoading | csReading);
    // An EReadError goes on unchanged; other standard exceptions, such as one from a property
    // setter, are turned into EReadError with their text kept.
    if (dynamic_cast<const EReadError*>(&e)) throw;
    throw EReadError(std::string("Stored form: ") + e.what());
  }
  // From here on the created components belong to their owners: an exception from a Loaded below
  // reaches the caller without freeing them.
  created_.clear();
  std::vector<TComponent*> done;
  // The list is taken out of the reader first, so a Loaded that reads another form with this
  // reader does not disturb the loops below.
  done.swap(loaded_);
  // csReading is cleared on all components before the first Loaded runs, while csLoading goes one
  // by one: during a component's Loaded, those later in the list still carry csLoading.
  for (TComponent* c : done) c->state_ &= ~unsigned(csReading);
  for (TComponent* c : done) {
    c->state_ &= ~unsigned(csLoading);
    c->Loaded();
  }
}

void TReader::ReadData(TComponent* Instance) {
  ReadProperties(Instance);
  while (!EndOfList()) ReadChild(Instance);
  // EndOfList only looks at the end mark; this consumes it. Without it the parent's child list
  // would end at this component's mark.
  ReadValue();
}

void TReader::ReadChild(TComponent* Parent) {
  // Children, nested objects and collections share this counter, so any mixture of them is held to
  // 64 levels; it keeps a damaged stream from exhausting the call stack.
  if (++depth_ > kMaxDepth) throw EReadError("Stored form nested too deeply");
  std::string cls = ReadName();
  std::string name = ReadShort();
  TComponentClass create;
  try {
    create = FindClass(cls);
  } catch (const EFilerError& e) {
    throw EReadError(e.what());
  }
  TComponent* owner = Parent->GetChildOwner();
  // A parent that names no owner for its children leaves them to the root, and the name check
  // below then covers the root's components.
  if (!owner) owner = root_;
  if (!name.empty() && owner->FindComponent(name))
    throw EReadError("A component named " + name + " already exists");
  TComponent* child = create(owner);
  // Recorded before anything else can throw, so a failure in SetName or further down still frees
  // this child.
  created_.push_back(child);
  child->state_ |= csLoading | csReading;
  loaded_.push_back(child);
  if (!name.empty()) child->SetName(name);
  TComponent* savedParent = parent_;
  TComponent* savedOwner = owner_;
  // Set for the time the child reads itself, then put back so that its next sibling starts from
  // the same values. After an exception they are not restored; ReadRootComponent sets them again.
  parent_ = Parent->GetChildParent();
  owner_ = owner;
  child->ReadState(this);
  parent_ = savedParent;
  owner_ = savedOwner;
  --depth_;
}

void TReader::ReadProperties(TObject* Instance) {
  while (!EndOfList()) ReadProperty(Instance, ReadName());
  ReadValue();
}

void TReader::ReadProperty(TObject* Instance, const std::string& Name) {
  if (auto* persistent = dynamic_cast<TPersistent*>(Instance)) {
    // A defined property's reader may read properties of its own objects: the search state of
    // the property around it is kept and given back.
    const std::string outerName = propName_;
    const bool outerFound = propFound_;
    propName_ = Name;
    propFound_ = false;
    // The object declares its defined properties to this reader, and DefineProperty reads the
    // value if one matches propName_. They are asked before the published table, so a defined
    // property wins over a published one of the same name.
    persistent->DefineProperties(this);
    bool found = propFound_;
    propName_ = outerName;
    propFound_ = outerFound;
    if (found) return;
  }
  const TPropInfo* P = nullptr;
  for (const TPropInfo* p : GetPropList(Instance->ClassName()))
    if (SameText(p->Name, Name)) { P = p; break; }
  if (!P) throw EReadError("Property " + Name + " does not exist");
  switch (P->Kind) {
    case pkInteger: P->SetOrd(Instance, ReadInteger()); return;
    case pkBoolean: P->SetOrd(Instance, ReadBoolean()); return;
    case pkEnum: {
      std::string id = ReadIdent();
      // The position in Names is the value, as in the writer. Stored forms hold the name and not
      // the number, so values may be renumbered as long as the names stay.
      for (std::size_t i = 0; i < P->Names.size(); ++i)
        if (SameText(P->Names[i], id)) { P->SetOrd(Instance, static_cast<long long>(i)); return; }
      throw EReadError("Invalid property value " + id + " for " + Name);
    }
    case pkSet: {
      CheckValue(vaSet);
      long long mask = 0;
      for (std::string m = ReadShort(); !m.empty(); m = ReadShort()) {
        auto it = std::find_if(P->Names.begin(), P->Names.end(),
                               [&](const std::string& n) { return SameText(n, m); });
        if (it == P->Names.end() || it - P->Names.begin() >= 64)
          throw EReadError("Invalid set member " + m + " for " + Name);
        // Members are combined with OR, so their order and repeats do not matter: "fsUnderline",
        // "fsBold" gives 4 | 1 = 5.
        mask |= 1LL << (it - P->Names.begin());
      }
      P->SetOrd(Instance, mask);
      return;
    }
    case pkString: P->SetStr(Instance, ReadString()); return;
    case pkObject: {
      CheckValue(vaObject);
      // The nested object must already exist in its parent: the reader fills it in and never
      // creates one.
      TObject* sub = P->GetObject(Instance);
      if (!sub) throw EReadError("Property " + Name + " has no object");
      if (++depth_ > kMaxDepth) throw EReadError("Stored form nested too deeply");
      ReadProperties(sub);
      --depth_;
      return;
    }
    case pkCollection: {
      CheckValue(vaCollection);
      auto* c = dynamic_cast<TCollection*>(P->GetObject(Instance));
      if (!c) throw EReadError("Property " + Name + " has no collection");
      if (++depth_ > kMaxDepth) throw EReadError("Stored form nested too deeply");
      c->BeginUpdate();
      try {
        // The stored items replace those the collection already held.
        c->Clear();
        while (!EndOfList()) {
          CheckValue(vaList);
          ReadProperties(c->Add());
        }
        ReadValue();
      } catch (...) {
        // Ends the update on failure too, so the collection is not left in its updating state.
        c->EndUpdate();
        throw;
      }
      c->EndUpdate();
      --depth_;
      return;
    }
    case pkStrings: {
      ReadListBegin();
      std::vector<std::string> lines;
      while (!EndOfList()) lines.push_back(ReadString());
      ReadListEnd();
      // Called only after the end mark has been read, so a list that breaks off leaves the old
      // lines in place.
      P->SetList(Instance, lines);
      return;
    }
  }
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc&, bool) {
  if (propFound_ || !SameText(Name, propName_)) return;
  // Set before ReadData runs, so later definitions of the same name are passed over. A nested
  // ReadProperty saves this flag and gives it back.
  propFound_ = true;
  if (!ReadData) throw EReadError("Property " + Name + " cannot be read");
  ReadData(this);
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc&, bool) {
  if (propFound_ || !SameText(Name, propName_)) return;
  propFound_ = true;
  if (!ReadData) throw EReadError("Property " + Name + " cannot be read");
  CheckValue(vaBinary);
  std::int64_t n = ReadLength();
  TMemoryStream data;
  data.SetSize(n);
  // The bytes are copied into a stream of their own, so ReadData cannot run past its property, and
  // one that reads too little does not shift the position in the form.
  ReadBytes(data.Memory(), n);
  data.SetPosition(0);
  ReadData(data);
}

}  // namespace korvane::vcl
