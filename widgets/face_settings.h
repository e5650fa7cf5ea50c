// Face settings and control states (units SknCFCSettingObject and SknCFCStateObject): the named
// setting objects a face controller hands to controls, the state items saying which settings
// apply in which state, and the library-wide table of the eight control states.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "widgets/graph.h"
#include "widgets/object.h"

namespace korvane::widgets {

// One byte per condition, in this order: Focused, MouseAbove, Down, Modified, ReadOnly,
// WrongData, Disabled. In a pattern 0 means "does not matter", 1 "must hold", 2 "must not hold".
using TSknStateKind = std::array<std::uint8_t, 7>;
extern const char* const SknConditionNames[7];

struct TSknStateEntry {
  TSknStateKind Pattern{};
  std::string Name;
};

// The state table (Disabled, Error, Focused, ReadOnly, Hot, Pressed, Modified, Normal: the order
// is the priority), filled by the library start-up and emptied at shut-down.
void SknInitStateTable();
void SknFreeStateTable();
int SknStateCount();
// Pattern bytes only; false for an index outside the table.
bool SknGetStateEntry(int Index, TSknStateEntry& Entry);
void SknAddStateEntry(const TSknStateKind& Pattern, const std::string& Name);
// The first entry in table order that the conditions satisfy; false only for an empty table.
bool SknMatchState(bool Disabled, bool WrongData, bool Focused, bool ReadOnly, bool MouseAbove,
                   bool Down, bool Modified, TSknStateEntry& Entry);
// The entry whose pattern equals Kind, else the Normal entry.
bool SknLookupStateKind(const TSknStateKind& Kind, TSknStateEntry& Entry);
inline bool SknSameKind(const TSknStateKind& A, const TSknStateKind& B) { return A == B; }

// A colour setting.
class TSknColorObject : public TSknObject {
 public:
  TSknColorObject();
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  void Assign(TPersistent* Source) override;
  // The colour's name ("clBtnFace") or its hex form.
  std::string GetDisplayText() override;

 private:
  TColor color_ = vcl::clBtnFace;
};

// Control switches: transparency and the themed look.
class TSknCtlSettings : public TSknObject {
 public:
  TSknCtlSettings();
  // Index 0 Transparent, 1 CtlXP.
  bool Value(int Index) const { return Index == 0 ? transparent_ : ctlXP_; }
  void SetValue(int Index, bool Value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool V) { SetValue(0, V); }
  bool CtlXP() const { return ctlXP_; }
  void SetCtlXP(bool V) { SetValue(1, V); }
  void Assign(TPersistent* Source) override;
  // "Transp.: False, CtlXP: True".
  std::string GetDisplayText() override;

 private:
  bool transparent_ = false;
  bool ctlXP_ = true;
};

// The eight kinds of setting object, by class name: TFont, TSkn3DCaption, TSknFxCaption,
// TSknBevel, TSknBitmapEffectObject, TSknFillObject, TSknColorObject, TSknCtlSettings.
// Null for any other name.
TObject* SknCreateSettingObject(const std::string& ClassName);
bool SknIsSettingClass(const std::string& ClassName);

// The named setting objects of a face controller; it owns them.
class TSknCFCSettingObjects : public TComponent {
 public:
  explicit TSknCFCSettingObjects(TComponent* AOwner);
  ~TSknCFCSettingObjects() override;

  int Count() const { return entries_.Count(); }
  TObject* Objects(int Index) const { return entries_.Objects(Index); }
  std::string Names(int Index) const { return entries_.Strings(Index); }
  int IndexOf(const std::string& Name) const { return entries_.IndexOf(Name); }
  int IndexOfObject(const TObject* Obj) const { return entries_.IndexOfObject(Obj); }
  // Takes Obj over. An empty Name becomes the class name and the smallest free number
  // ("TSknBevel0"). -1 for a null object.
  int Add(TObject* Obj, const std::string& Name);
  // Frees Obj and drops its entry; -1 when it is not listed.
  int Remove(TObject* Obj);
  void Clear();
  // Copies of Source's objects under Source's names.
  void Assign(TPersistent* Source) override;
  void LoadFromStream(vcl::TStream& Stream);
  void SaveToStream(vcl::TStream& Stream);
  // "Settings": per entry its class and name, then the object's stored properties. A reader
  // error (unknown class, wrong value, cut stream) leaves the entries as they were.
  void DefineProperties(vcl::TFiler* Filer) override;
  // Moves Source's entries here, replacing these.
  void TakeEntries(TSknCFCSettingObjects& Source);

 private:
  void ReadSettings(vcl::TReader* Reader);
  void WriteSettings(vcl::TWriter* Writer);
  vcl::TStringList entries_;
};

// Which settings apply in one control state.
class TSknCFCStateObject : public vcl::TCollectionItem {
 public:
  explicit TSknCFCStateObject(vcl::TCollection* Collection);
  ~TSknCFCStateObject() override;

  const TSknStateKind& Kind() const { return kind_; }
  void SetKind(const TSknStateKind& Value) { kind_ = Value; }
  // Names of setting objects; each line's object is the setting of that name once resolved.
  vcl::TStringList* Settings() const { return settings_; }
  void SetSettings(const vcl::TStrings* Value);
  // Drops lines naming no setting; points the others at their setting objects.
  void ResolveSettings();
  void Assign(TPersistent* Source) override;
  // "Kind": the seven kind bytes as a list of integers; a stored kind reads as one of the table's
  // patterns. More than seven values is a read error.
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  TSknStateKind kind_{};
  vcl::TStringList* settings_;
};

class TSknCFCStateObjects : public TSknCollection {
 public:
  explicit TSknCFCStateObjects(TPersistent* Controller);
  void SetSettingObjects(TSknCFCSettingObjects* Container) { settings_ = Container; }
  TSknCFCSettingObjects* SettingObjects() const { return settings_; }
  TSknCFCStateObject* Items(int Index) const {
    return static_cast<TSknCFCStateObject*>(TCollection::Items(Index));
  }
  TSknCFCStateObject* Add() { return static_cast<TSknCFCStateObject*>(TCollection::Add()); }
  void ResolveAll();

 protected:
  void Update(vcl::TCollectionItem*) override {}

 private:
  TSknCFCSettingObjects* settings_ = nullptr;
};

// Registers the setting classes with their stored properties (TFont by the platform), and the
// setting container and state item classes.
void SknRegisterFaceSettingClasses();

}  // namespace korvane::widgets
