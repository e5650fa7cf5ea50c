/*
 * Holds the table of control states, the setting objects and the state items that refer to them by
 * name. The container owns its setting objects, while a state item keeps names with borrowed
 * pointers that ResolveSettings fills from the container. Replacing settings goes through a
 * temporary container and TakeEntries, so a copy or read that fails part way leaves the old
 * entries in place. Names can be resolved only after the container is filled, because a name that
 * is not found is removed from the item.
 */
#include "widgets/face_settings.h"

#include <memory>
#include <utility>

#include "platform/vcl/filer.h"
#include "widgets/bevel.h"
#include "widgets/captions.h"
#include "widgets/effect_object.h"
#include "widgets/fill_object.h"
#include "widgets/stored_props.h"

namespace korvane::widgets {

// Same order as the bytes of a state pattern and the held array in SknMatchState; the three must
// change together.
const char* const SknConditionNames[7] = {"Focused",  "MouseAbove", "Down",    "Modified",
                                          "ReadOnly", "WrongData",  "Disabled"};

// ---- State table

namespace {

std::vector<TSknStateEntry> stateTable;

}  // namespace

void SknInitStateTable() {
  // In a pattern 0 means either way, 1 the condition must hold and 2 it must not. Each row
  // excludes the conditions of the rows above it, and Normal takes what is left, so every
  // combination matches exactly one of these eight. A row added after them can therefore be found
  // by SknLookupStateKind but is never reached by SknMatchState.
  stateTable.clear();
  SknAddStateEntry({0, 0, 0, 0, 0, 0, 1}, "Disabled");
  SknAddStateEntry({0, 0, 0, 0, 0, 1, 2}, "Error");
  SknAddStateEntry({1, 0, 0, 0, 0, 2, 2}, "Focused");
  SknAddStateEntry({2, 0, 0, 0, 1, 2, 2}, "ReadOnly");
  SknAddStateEntry({2, 1, 0, 0, 2, 2, 2}, "Hot");
  SknAddStateEntry({2, 2, 1, 0, 2, 2, 2}, "Pressed");
  SknAddStateEntry({2, 2, 2, 1, 2, 2, 2}, "Modified");
  SknAddStateEntry({2, 2, 2, 2, 2, 2, 2}, "Normal");
}

void SknFreeStateTable() { stateTable.clear(); }

int SknStateCount() { return int(stateTable.size()); }

bool SknGetStateEntry(int Index, TSknStateEntry& Entry) {
  if (Index < 0 || Index >= SknStateCount()) return false;
  // Only the pattern is filled in; Entry.Name keeps whatever the caller had there.
  Entry.Pattern = stateTable[std::size_t(Index)].Pattern;
  return true;
}

void SknAddStateEntry(const TSknStateKind& Pattern, const std::string& Name) {
  stateTable.push_back({Pattern, Name});
}

bool SknMatchState(bool Disabled, bool WrongData, bool Focused, bool ReadOnly, bool MouseAbove,
                   bool Down, bool Modified, TSknStateEntry& Entry) {
  // The parameters come in order of priority, but this array must follow the pattern's byte order.
  // A read-only control under the mouse gives {0, 1, 0, 0, 1, 0, 0}: the Disabled, Error and
  // Focused rows each miss their required 1, and ReadOnly, {2, 0, 0, 0, 1, 2, 2}, matches.
  const bool held[7] = {Focused, MouseAbove, Down, Modified, ReadOnly, WrongData, Disabled};
  for (const TSknStateEntry& e : stateTable) {
    bool match = true;
    for (int i = 0; i < 7 && match; ++i)
      match = e.Pattern[std::size_t(i)] == 0 || e.Pattern[std::size_t(i)] == (held[i] ? 1 : 2);
    if (match) {
      Entry = e;
      return true;
    }
  }
  return false;
}

bool SknLookupStateKind(const TSknStateKind& Kind, TSknStateEntry& Entry) {
  // Compares the patterns byte for byte, with 0 as a plain value here and not as a wildcard.
  for (const TSknStateEntry& e : stateTable)
    if (e.Pattern == Kind) {
      Entry = e;
      return true;
    }
  // An unknown kind falls back to the Normal row; the result is false only when the table has no
  // such row, as after SknFreeStateTable.
  for (const TSknStateEntry& e : stateTable)
    if (e.Name == "Normal") {
      Entry = e;
      return true;
    }
  return false;
}

// ---- Colour and control settings

TSknColorObject::TSknColorObject() { SknRegisterFaceSettingClasses(); }

void TSknColorObject::SetColor(TColor Value) {
  if (Value == color_) return;
  color_ = Value;
  Change();
}

void TSknColorObject::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknColorObject*>(Source);
  if (!src) {
    TSknObject::Assign(Source);
    return;
  }
  color_ = src->color_;
  // Unlike SetColor, this notifies even when the colour is unchanged.
  Change();
}

std::string TSknColorObject::GetDisplayText() { return vcl::ColorToString(color_); }

TSknCtlSettings::TSknCtlSettings() { SknRegisterFaceSettingClasses(); }

void TSknCtlSettings::SetValue(int Index, bool Value) {
  // Index 0 is Transparent and 1 is CtlXP; others are ignored. The this-> is needed because the
  // parameter hides the method of the same name.
  if (Index < 0 || Index > 1 || this->Value(Index) == Value) return;
  (Index == 0 ? transparent_ : ctlXP_) = Value;
  Change();
}

void TSknCtlSettings::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknCtlSettings*>(Source);
  if (!src) {
    TSknObject::Assign(Source);
    return;
  }
  transparent_ = src->Value(0);
  ctlXP_ = src->Value(1);
  Change();
}

std::string TSknCtlSettings::GetDisplayText() {
  auto b = [](bool v) { return v ? std::string("True") : std::string("False"); };
  return "Transp.: " + b(transparent_) + ", CtlXP: " + b(ctlXP_);
}

// ---- The eight kinds

namespace {

struct SettingKind {
  const char* Name;
  TObject* (*Create)();
};

// Both the creation and the name check use this table, so a new kind needs a row here. Name must
// equal what the object's ClassName() returns, since that string is what gets stored and what
// Assign passes back to create the copy.
const SettingKind kKinds[] = {
    {"TFont", []() -> TObject* { return new vcl::TFont(); }},
    {"TSkn3DCaption", []() -> TObject* { return new TSkn3DCaption(); }},
    {"TSknFxCaption", []() -> TObject* { return new TSknFxCaption(); }},
    {"TSknBevel", []() -> TObject* { return new TSknBevel(); }},
    {"TSknBitmapEffectObject", []() -> TObject* { return new TSknBitmapEffectObject(); }},
    {"TSknFillObject", []() -> TObject* { return new TSknFillObject(); }},
    {"TSknColorObject", []() -> TObject* { return new TSknColorObject(); }},
    {"TSknCtlSettings", []() -> TObject* { return new TSknCtlSettings(); }},
};

// Dest takes Source's values (both of one kind).
void AssignSetting(TObject* Dest, TObject* Source) {
  // A font is assigned by reference, the other kinds through TPersistent, so it is handled apart.
  if (auto* font = dynamic_cast<vcl::TFont*>(Dest)) {
    if (auto* src = dynamic_cast<vcl::TFont*>(Source)) font->Assign(*src);
    return;
  }
  if (auto* p = dynamic_cast<TPersistent*>(Dest)) p->Assign(dynamic_cast<TPersistent*>(Source));
}

}  // namespace

TObject* SknCreateSettingObject(const std::string& ClassName) {
  for (const SettingKind& k : kKinds)
    if (ClassName == k.Name) return k.Create();
  return nullptr;
}

bool SknIsSettingClass(const std::string& ClassName) {
  for (const SettingKind& k : kKinds)
    if (ClassName == k.Name) return true;
  return false;
}

// ---- TSknCFCSettingObjects

TSknCFCSettingObjects::TSknCFCSettingObjects(TComponent* AOwner) : TComponent(AOwner) {
  SknRegisterFaceSettingClasses();
}

TSknCFCSettingObjects::~TSknCFCSettingObjects() { Clear(); }

int TSknCFCSettingObjects::Add(TObject* Obj, const std::string& Name) {
  if (!Obj) return -1;
  std::string name = Name;
  if (name.empty()) {
    const std::string base = Obj->ClassName();
    // Takes the lowest free number: with TFont0 and TFont2 present, a new font becomes TFont1. A
    // name given by the caller is used as it stands, without a check for duplicates.
    for (int n = 0;; ++n) {
      name = base + std::to_string(n);
      if (entries_.IndexOf(name) < 0) break;
    }
  }
  return entries_.AddObject(name, Obj);
}

int TSknCFCSettingObjects::Remove(TObject* Obj) {
  const int i = Obj ? entries_.IndexOfObject(Obj) : -1;
  if (i < 0) return -1;
  // The list entry goes before the object, so the list never holds a pointer to a deleted one. The
  // result is the index the entry had.
  entries_.Delete(i);
  delete Obj;
  return i;
}

void TSknCFCSettingObjects::Clear() {
  // Entries are taken from the end, which keeps the remaining indexes valid, and each leaves the
  // list before its object is deleted.
  for (int i = entries_.Count() - 1; i >= 0; --i) {
    TObject* obj = entries_.Objects(i);
    entries_.Delete(i);
    delete obj;
  }
  entries_.Clear();
}

void TSknCFCSettingObjects::TakeEntries(TSknCFCSettingObjects& Source) {
  if (&Source == this) return;
  Clear();
  for (int i = 0; i < Source.entries_.Count(); ++i)
    entries_.AddObject(Source.entries_.Strings(i), Source.entries_.Objects(i));
  // Clears the source's list without deleting the objects, which now belong to this container;
  // otherwise both would delete them.
  Source.entries_.Clear();
}

void TSknCFCSettingObjects::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknCFCSettingObjects*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  // The copy is built aside and swapped in at the end. Entries without an object, or of a class
  // not in kKinds, are left out.
  TSknCFCSettingObjects copy(nullptr);
  for (int i = 0; i < src->Count(); ++i) {
    TObject* from = src->Objects(i);
    if (!from) continue;
    TObject* obj = SknCreateSettingObject(from->ClassName());
    if (!obj) continue;
    // Added before its values are assigned, so that the temporary container frees the object if
    // the assignment throws.
    copy.entries_.AddObject(src->Names(i), obj);
    AssignSetting(obj, from);
  }
  TakeEntries(copy);
}

void TSknCFCSettingObjects::SaveToStream(vcl::TStream& Stream) {
  vcl::TWriter writer(Stream);
  writer.WriteRootComponent(this);
}

void TSknCFCSettingObjects::LoadFromStream(vcl::TStream& Stream) {
  vcl::TReader reader(Stream);
  reader.ReadRootComponent(this);
}

void TSknCFCSettingObjects::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineProperty(
      "Settings", [this](vcl::TReader* r) { ReadSettings(r); },
      [this](vcl::TWriter* w) { WriteSettings(w); }, Count() > 0);
}

void TSknCFCSettingObjects::WriteSettings(vcl::TWriter* Writer) {
  Writer->WriteListBegin();
  for (int i = 0; i < Count(); ++i) {
    TObject* obj = Objects(i);
    if (!obj) continue;
    // An entry is two lists, first class and name, then the properties. ReadSettings needs the
    // class first to create the object the properties are read into, so the two methods must keep
    // the same layout.
    Writer->WriteListBegin();
    Writer->WriteString(obj->ClassName());
    Writer->WriteString(Names(i));
    Writer->WriteListEnd();
    Writer->WriteListBegin();
    Writer->WriteProperties(obj);
    Writer->WriteListEnd();
  }
  Writer->WriteListEnd();
}

void TSknCFCSettingObjects::ReadSettings(vcl::TReader* Reader) {
  // Everything is read into a container of its own first, so a failure keeps these entries.
  TSknCFCSettingObjects read(nullptr);
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) {
    Reader->ReadListBegin();
    const std::string cls = Reader->ReadString();
    const std::string name = Reader->ReadString();
    Reader->ReadListEnd();
    // Owned here until Add takes it, so a failure while reading the properties does not leak it.
    // An unknown class stops the whole read, as there is no object to read its properties into.
    std::unique_ptr<TObject> obj(SknCreateSettingObject(cls));
    if (!obj) throw vcl::EReadError("Settings: " + cls + " is not a kind of setting");
    Reader->ReadListBegin();
    Reader->ReadProperties(obj.get());  // up to and with the list's end
    read.Add(obj.release(), name);
  }
  Reader->ReadListEnd();
  TakeEntries(read);
}

// ---- State items

TSknCFCStateObject::TSknCFCStateObject(vcl::TCollection* Collection)
    : vcl::TCollectionItem(Collection), settings_(new vcl::TStringList()) {}

TSknCFCStateObject::~TSknCFCStateObject() { delete settings_; }

void TSknCFCStateObject::SetSettings(const vcl::TStrings* Value) {
  if (Value) settings_->Assign(*Value);
  else settings_->Clear();
}

void TSknCFCStateObject::ResolveSettings() {
  auto* states = dynamic_cast<TSknCFCStateObjects*>(Collection());
  TSknCFCSettingObjects* container = states ? states->SettingObjects() : nullptr;
  // Runs backwards because Delete shifts the later lines down. Without a container every line
  // counts as not found and is removed, so this must not run before the container is set and
  // filled.
  for (int i = settings_->Count() - 1; i >= 0; --i) {
    const int at = container ? container->IndexOf(settings_->Strings(i)) : -1;
    if (at < 0) settings_->Delete(i);
    else settings_->PutObject(i, container->Objects(at));
  }
}

void TSknCFCStateObject::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSknCFCStateObject*>(Source);
  if (!src) {
    vcl::TCollectionItem::Assign(Source);
    return;
  }
  settings_->Assign(*src->settings_);
  kind_ = src->kind_;
  // The copied lines still point at the source's objects; resolving again binds the names to this
  // item's own container and drops those it lacks.
  ResolveSettings();
}

void TSknCFCStateObject::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineProperty(
      "Kind",
      [this](vcl::TReader* Reader) {
        // Starts as zeros, so a list shorter than seven leaves the remaining bytes at 0. kind_ is
        // set only at the end, so a read that throws keeps the old kind.
        TSknStateKind kind{};
        int n = 0;
        Reader->ReadListBegin();
        while (!Reader->EndOfList()) {
          if (n == 7) throw vcl::EReadError("Kind: more than seven values");
          // The range is checked on the full integer, since a plain cast to a byte would turn 257
          // into a valid 1.
          const long long v = Reader->ReadInteger();
          // A value no pattern byte has makes the kind match no pattern.
          kind[std::size_t(n++)] = std::uint8_t(v < 0 || v > 2 ? 255 : v);
        }
        Reader->ReadListEnd();
        TSknStateEntry entry;
        // An unknown kind is replaced by Normal's pattern here, so a list holding a 3 ends up as
        // Normal. With an empty table the bytes stay as read.
        if (SknLookupStateKind(kind, entry)) kind = entry.Pattern;
        kind_ = kind;
      },
      [this](vcl::TWriter* Writer) {
        Writer->WriteListBegin();
        for (std::uint8_t b : kind_) Writer->WriteInteger(b);
        Writer->WriteListEnd();
      },
      true);
}

TSknCFCStateObjects::TSknCFCStateObjects(TPersistent* Controller)
    : TSknCollection(Controller, vcl::TCollection::ItemClassOf<TSknCFCStateObject>()) {}

void TSknCFCStateObjects::ResolveAll() {
  for (int i = 0; i < Count(); ++i) Items(i)->ResolveSettings();
}

// ---- Stored properties

void SknRegisterFaceSettingClasses() {
  // The constructors of several setting classes call this function, so nothing in the lambda may
  // create one of them: entering the initialisation of a static local again while it runs is
  // undefined.
  static const bool done = [] {
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    SknRegisterCaptionClasses();
    SknRegisterBevelClass();
    SknRegisterEffectClasses();

    // TFont is stored by the platform's own property table.
    using Co = TSknColorObject;
    vcl::RegisterClass("TSknColorObject", "", nullptr,
                       {Color<Co>("Color", vcl::clBtnFace, [](Co* c) -> long long { return c->Color(); },
                                  [](Co* c, long long v) { c->SetColor(TColor(v)); })});
    using Ct = TSknCtlSettings;
    vcl::RegisterClass(
        "TSknCtlSettings", "", nullptr,
        {Ordinal<Ct>("Transparent", vcl::pkBoolean, 0, 0, 1,
                     [](Ct* c) -> long long { return c->Transparent(); },
                     [](Ct* c, long long v) { c->SetTransparent(v != 0); }),
         Ordinal<Ct>("CtlXP", vcl::pkBoolean, 1, 0, 1, [](Ct* c) -> long long { return c->CtlXP(); },
                     [](Ct* c, long long v) { c->SetCtlXP(v != 0); })});

    vcl::RegisterComponentClass<TSknCFCSettingObjects>("TSknCFCSettingObjects", "TComponent");
    vcl::TPropInfo settings;
    settings.Name = "Settings";
    settings.Kind = vcl::pkStrings;
    settings.GetList = [](TObject* o) {
      std::vector<std::string> lines;
      vcl::TStringList* s = static_cast<TSknCFCStateObject*>(o)->Settings();
      for (int i = 0; i < s->Count(); ++i) lines.push_back(s->Strings(i));
      return lines;
    };
    settings.SetList = [](TObject* o, const std::vector<std::string>& lines) {
      vcl::TStringList* s = static_cast<TSknCFCStateObject*>(o)->Settings();
      // Replaces the old lines and stores names only; their objects stay unset until
      // ResolveSettings runs.
      s->Clear();
      for (const auto& l : lines) s->Add(l);
    };
    vcl::RegisterClass("TSknCFCStateObject", "", nullptr, {settings});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
