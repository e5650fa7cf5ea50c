/*
 * Implements the non-visual base of the toolkit: object names and copying, owned components,
 * collections, string lists, streams, threads and timers. Components and collections keep links in
 * both directions, so a destructor unhooks its object from the other side before the memory goes.
 * The abstract string list and stream classes build their larger operations on a few virtual
 * primitives that the concrete classes supply. Threads run Execute once on a std::thread and hand
 * GUI work to the GUI thread, while timers wrap a QTimer. Bad indexes, failed opens and misuse are
 * mostly reported by exceptions.
 */
#include "platform/vcl/classes.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

// ---- TObject and TPersistent

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates the result with malloc, so it is copied into a string and released
  // with free. If demangling fails, the mangled name is used instead.
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  // Keeps what follows the last "::", so "korvane::vcl::TBitmap" becomes "TBitmap".
  std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TPersistent::Assign(TPersistent* Source) {
  // The source gets the first say through its AssignTo. A class that can read a foreign source
  // overrides Assign and falls back to this version for the rest.
  if (Source) Source->AssignTo(this);
  else AssignError(nullptr);
}

// Reached when neither side knows the other. The call goes to Dest so that the message names this
// object as the source and Dest as the destination.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  throw EConvertError("Cannot assign a " + (Source ? Source->ClassName() : std::string("nil")) +
                      " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

// ---- Collections

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// Moves the item between collections. RemoveItem clears collection_ and InsertItem sets it again,
// so the item is never listed in two collections; null just takes it out.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == collection_) return;
  if (collection_) collection_->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  // The position is searched for on each call rather than stored, so it stays right when other
  // items come and go.
  return int(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int current = Index();
  if (current < 0 || Value == current) return;
  auto& items = collection_->items_;
  // Out-of-range targets are clamped to the ends. The new place counts after the removal: in A B
  // C, moving A to 2 first leaves B C, then gives B C A.
  Value = std::clamp(Value, 0, int(items.size()) - 1);
  items.erase(items.begin() + current);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  // A single changed item is passed on by pointer; null stands for the whole collection. Nothing
  // is reported inside an update, because the last EndUpdate reports for all.
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

TCollection::TCollection(TItemClass ItemClass) : itemClass_(std::move(ItemClass)) {}

TCollection::~TCollection() {
  // Clear raises this count to 2 and brings it back to 1, so it never reaches 0 and Update is not
  // called.
  updateCount_ = 1;  // no change reports while the items go
  Clear();
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_) throw EInvalidOperation("Collection has no item class");
  TCollectionItem* item = itemClass_(this);
  // The item class may return an item that has not joined yet; it is put in here.
  if (item->collection_ != this) item->SetCollection(this);
  // An item that joined in its base constructor was reported before its derived part existed. This
  // report comes when it is complete.
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* item = Add();
  // Add has put the item at the end, so this only moves it; an Index outside the list is clamped,
  // not refused.
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  // The item is still whole and listed at this point. Deleting it then calls RemoveItem through
  // its destructor, which sends cnExtracting and unlists it, so nothing is erased here.
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  // Each delete shrinks items_ through the item's destructor, which is what ends this loop.
  // Working from the back avoids shifting the remaining items.
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    Notify(item, cnDeleting);
    delete item;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return items_[std::size_t(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go negative.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TCollection*>(Source);
  // Any other source, null included, goes through the general path, which ends in EConvertError
  // unless the source knows how to copy itself here.
  if (!other) return TPersistent::Assign(Source);
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    // The update must be closed on failure too, or the collection would stay silent from then on.
    // Items copied before the exception remain in the list.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  std::string path = owner->GetNamePath();
  // With an owner path of "Grid1", a TOwnedCollection gives "Grid1.TOwnedCollection", and its
  // third item adds "[2]".
  return path.empty() ? ClassName() : path + "." + ClassName();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  items_.push_back(Item);
  Item->collection_ = this;
  // Ids start at 0 and are not handed out again, even after Clear. An item that leaves and comes
  // back gets a new one.
  Item->id_ = nextId_++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) return;
  // Sent before the erase, so a handler can still ask the item for its index and collection.
  Notify(Item, cnExtracting);
  items_.erase(it);
  Item->collection_ = nullptr;
  Changed();
}

// ---- TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set first, so that removals during the teardown no longer call this object's own Notification.
  state_ |= csDestroying;
  DestroyComponents();
  // One at a time from the live list: a handler may unregister or free other listeners.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    // The link is cut on the other side before the handler runs, so c keeps no pointer to this
    // component even if its Notification override does not call the base.
    c->RemoveFreeNotification(this);
    c->Notification(this, opRemove);
  }
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  state_ |= csDestroying;
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Unlinking before the delete leaves the child without an owner, so its destructor does not
    // come back here to remove itself. The loop rereads the list each time because a child's
    // destructor may change it.
    RemoveComponent(c);
    delete c;
  }
}

void TComponent::SetName(const std::string& name) { name_ = name; }

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Looks only at directly owned components, not at what those own in turn.
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading() {
  // Children finish first, so this component's Loaded finds everything it owns loaded. Its own
  // flag is cleared before Loaded is called.
  for (TComponent* c : components_) c->EndLoading();
  state_ &= ~unsigned(csLoading);
  Loaded();
}

void TComponent::InsertComponent(TComponent* c) {
  // A component has one owner at a time; the former owner is told of the removal before this one
  // lists it.
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
  // When this runs from the TComponent constructor, c is not yet its derived class, so a handler's
  // dynamic_cast to that class gives null.
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it == components_.end()) return;
  components_.erase(it);
  c->owner_ = nullptr;
  // The component is already unlisted when the handler hears of it. An owner being destroyed skips
  // the notice.
  if (!(state_ & csDestroying)) Notification(c, opRemove);
}

void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  // The link is entered once in both lists, so whichever component goes first can find the other
  // and tell it.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end())
    freeNotifies_.push_back(c);
  if (std::find(c->freeNotifies_.begin(), c->freeNotifies_.end(), this) == c->freeNotifies_.end())
    c->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c),
                      freeNotifies_.end());
  // Both sides let go: a link left in the other's list would reach this component after it
  // is freed.
  if (c && c != this)
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this),
                           c->freeNotifies_.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) RemoveFreeNotification(AComponent);
  // Owned components hear of each other's removal, as the toolkit broadcasts it.
  if (Operation == opRemove && !(state_ & csDestroying)) {
    std::vector<TComponent*> owned = components_;  // a handler may free or add components
    for (TComponent* c : owned)
      if (c != AComponent && std::find(components_.begin(), components_.end(), c) != components_.end())
        c->Notification(AComponent, Operation);
  }
}

void TComponent::Loaded() {}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value) state_ |= csDesigning;
  else state_ &= ~unsigned(csDesigning);
  if (SetChildren)
    for (TComponent* c : components_) c->SetDesigning(Value, true);
}

// ---- TStrings

void TStrings::InsertObject(int index, const std::string& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::Add(const std::string& s) {
  int n = Count();
  Insert(n, s);
  return n;
}

// The object goes to the index Add returned, which need not be the end of the list in a class that
// orders its strings.
int TStrings::AddObject(const std::string& s, TObject* obj) {
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), s)) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  std::string s = Get(index);
  std::size_t eq = s.find('=');
  // Splits at the first '=', so "a=b=c" has the name "a" and the value "b=c". A line without '='
  // has an empty name.
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    std::size_t eq = s.find('=');
    if (eq != std::string::npos && SameText(s.substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string& name) const {
  int i = IndexOfName(name);
  // A missing name and a line "name=" both give an empty string; IndexOfName tells them apart.
  if (i < 0) return {};
  std::string s = Get(i);
  return s.substr(s.find('=') + 1);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    // An empty value removes the line, so "name=" is never written by this method.
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    // The whole line is rewritten, so the name takes the spelling given here, even if the match
    // differed in case.
    Put(i, name + "=" + value);
  } else {
    Add(name + "=" + value);
  }
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) out += Get(i) + "\n";
  return out;
}

void TStrings::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find_first_of("\r\n", i);
    if (e == std::string::npos) { Add(text.substr(i)); break; }
    Add(text.substr(i, e - i));
    i = e + 1;
    // A "\r\n" pair counts as one break: "a\r\nb" gives "a" and "b". A break at the very end adds
    // no empty line, which lets Text and SetText round-trip.
    if (text[e] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += ',';
    std::string s = Get(i);
    // An empty string is quoted as well, so that it stays visible between commas. Quotes inside
    // are doubled: the item a"b is written as "a""b".
    if (s.find_first_of(" ,\"") != std::string::npos || s.empty()) {
      out += '"';
      for (char c : s) { if (c == '"') out += '"'; out += c; }
      out += '"';
    } else {
      out += s;
    }
  }
  return out;
}

void TStrings::SetCommaText(const std::string& text) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string item;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote is one literal quote; a single one ends the item.
          if (i + 1 < text.size() && text[i + 1] == '"') { item += '"'; i += 2; continue; }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ') item += text[i++];
      while (i < text.size() && text[i] == ' ') ++i;
    }
    Add(item);
    if (i < text.size() && text[i] == ',') ++i;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
  if (&other == this) return;
  BeginUpdate();
  Clear();
  AddStrings(other);
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& other) {
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  std::stringstream ss;
  // For an empty file this insertion sets the failbit of ss, but str() still returns an empty
  // text.
  ss << in.rdbuf();
  SetText(ss.str());
}

void TStrings::SaveToFile(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EFOpenError("Cannot create file \"" + fileName + "\"");
  out << Text();
  if (!out) throw EFOpenError("Cannot write file \"" + fileName + "\"");
}

void TStrings::Exchange(int a, int b) {
  // Both entries are read in full before anything is written, as the first Put overwrites one of
  // them.
  std::string sa = Get(a), sb = Get(b);
  TObject* oa = GetObject(a);
  TObject* ob = GetObject(b);
  Put(a, sb); PutObject(a, ob);
  Put(b, sa); PutObject(b, oa);
}

// ---- TStringList

TStringList::~TStringList() {
  if (ownsObjects_)
    for (Item& it : items_) delete it.obj;
}

namespace detail {
void CheckListIndex(int index, int count) {
  if (index < 0 || index >= count)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace detail
using detail::CheckListIndex;

std::string TStringList::Get(int index) const {
  CheckListIndex(index, Count());
  return items_[std::size_t(index)].s;
}

void TStringList::Put(int index, const std::string& s) {
  CheckListIndex(index, Count());
  // A new string could break the order that Find relies on. PutObject stays allowed, since objects
  // play no part in the order.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  items_[std::size_t(index)].s = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckListIndex(index, Count());
  return items_[std::size_t(index)].obj;
}

void TStringList::PutObject(int index, TObject* obj) {
  CheckListIndex(index, Count());
  items_[std::size_t(index)].obj = obj;
  Changed();
}

void TStringList::Clear() {
  if (ownsObjects_)
    for (Item& it : items_) delete it.obj;
  items_.clear();
  Changed();
}

void TStringList::Delete(int index) {
  CheckListIndex(index, Count());
  if (ownsObjects_) delete items_[std::size_t(index)].obj;
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* obj) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  // One more than Count is allowed here, so that an index equal to Count appends.
  CheckListIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* obj) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      // The existing entry is returned as it is: obj is not attached to it, and OnChange is not
      // called.
      if (duplicates_ == dupIgnore) return index;
      if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
  return index;
}

int TStringList::Compare(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? a.compare(b) : CompareText(a, b);
}

int TStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int i;
    return Find(s, i) ? i : -1;
  }
  // Unlike the base version this follows the list's own case setting through Compare.
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[std::size_t(i)].s, s) == 0) return i;
  return -1;
}

// Needs the items in Compare order. Without a match, index ends at the first larger string, which
// is where AddObject inserts.
bool TStringList::Find(const std::string& s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(items_[std::size_t(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With duplicates allowed the search goes on to the left for the first match: in a, b, b,
        // c a search for b hits 1, then rules out 0 and ends at 1. Otherwise lo = mid, with hi
        // just below it, ends the loop at the hit.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  // A stable sort keeps equal strings in their former order, together with their objects.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.s, b.s) < 0; });
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  // Sorts only when switching on; while sorted_ is set, AddObject keeps the order by inserting in
  // place.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

// ---- Streams

std::int64_t TStream::Size() {
  // The length is found by seeking to the end, so the position is remembered and put back.
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    // A count of 0 rewinds the source and takes all of it; a positive count copies from where the
    // source stands.
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<char> buf(64 * 1024);
  std::int64_t left = count;
  while (left > 0) {
    // Copies in blocks of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. A source
    // that ends early raises EStreamError, with the earlier blocks already written.
    std::int64_t n = std::min<std::int64_t>(left, std::int64_t(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

std::string TStream::ReadRest() {
  std::string out;
  char buf[65536];
  for (;;) {
    std::int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
  }
  return out;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t avail = std::int64_t(data_.size()) - pos_;
  // The position may lie past the end, which makes avail negative; the result is then 0. At
  // position 8 of 10 bytes, a request for 5 gives 2.
  std::int64_t n = std::max<std::int64_t>(0, std::min(avail, count));
  if (n > 0) std::memcpy(buffer, data_.data() + pos_, std::size_t(n));
  pos_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the data and fills any gap with zeros: 3 bytes written at position
  // 10 of 4 make the size 13.
  if (pos_ + count > std::int64_t(data_.size())) data_.resize(std::size_t(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, std::size_t(count));
  pos_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : std::int64_t(data_.size());
  // The position cannot go below 0 but may go past the end; the data grows only when something is
  // written there.
  pos_ = std::max<std::int64_t>(0, base + offset);
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(std::size_t(std::max<std::int64_t>(0, size)));
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

void TMemoryStream::LoadFromStream(TStream& s) {
  // Takes the whole source, whatever its position was, and leaves this stream at its start.
  s.SetPosition(0);
  std::string all = s.ReadRest();
  data_.assign(all.begin(), all.end());
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& s) { s.WriteBuffer(data_.data(), std::int64_t(data_.size())); }

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  const char* m = "rb";
  // Creating empties an existing file, while both write modes need the file to exist and keep its
  // contents. The sharing bits do not affect the choice.
  if ((mode & 0xFF00) == fmCreate) m = "w+b";
  else if ((mode & 3) == fmOpenWrite) m = "r+b";
  else if ((mode & 3) == fmOpenReadWrite) m = "r+b";
  file_ = std::fopen(fileName.c_str(), m);
  if (!file_)
    throw EFOpenError(std::string(mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
                      fileName + "\": " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  return count > 0 ? std::int64_t(std::fread(buffer, 1, std::size_t(count), file_)) : 0;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  return count > 0 ? std::int64_t(std::fwrite(buffer, 1, std::size_t(count), file_)) : 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  std::fseek(file_, long(offset), whence);
  // Returns the position the file really has, so a seek that failed shows as an unchanged
  // position.
  return std::ftell(file_);
}

// ---- TThread

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no GUI thread, and the answer is false on any thread.
  return app && QThread::currentThread() == app->thread();
}

TThread::TThread(bool CreateSuspended) {
  if (!CreateSuspended) Resume();
}

TThread::~TThread() {
  if (started_ && !freeOnTerminate_) {
    terminated_ = true;
    WaitFor();
  }
  // Run detaches thread_ before it deletes the object, so on that path nothing is left to join.
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
  }
}

void TThread::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A thread starts once; further calls do nothing, even after Execute has ended.
  if (started_) return;
  started_ = true;
  suspended_ = false;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Suspend() {
  if (started_) throw EThread("A running thread cannot be suspended on this platform");
  suspended_ = true;
}

void TThread::Run() {
  // Resume holds the lock until thread_ is assigned; a thread that frees itself must not detach
  // (or delete) before that.
  { std::lock_guard<std::mutex> lock(mutex_); }
  threadId_ = std::uint64_t(::syscall(SYS_gettid));
  // Each step below normal adds 5 to the nice value: tpLower gives 5, tpLowest 10 and tpIdle 15.
  // Linux applies it to this thread alone, because the id is a thread id.
  if (priority_ < tpNormal) setpriority(PRIO_PROCESS, id_t(threadId_), (tpNormal - priority_) * 5);
  try {
    Execute();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane: thread ended with an exception: %s\n", e.what());
  }
  // The choice is taken before the handler runs, so a change made in OnTerminate no longer counts.
  bool selfFree = freeOnTerminate_;
  if (OnTerminate) {
    TNotifyEvent handler = OnTerminate;
    detail::RunOnGuiThread([handler, this] { handler(this); }, true);
  }
  // Set after the handler call, so Finished stays false until that call has returned.
  finished_ = true;
  if (selfFree) {
    // A joinable std::thread must not be destroyed, so it is detached before the object goes. No
    // member may be touched after the delete.
    thread_.detach();
    delete this;
  }
}

int TThread::WaitFor() {
  if (!started_) throw EThread("Cannot wait for a thread that was never started");
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
    throw EThread("A thread cannot wait for itself");
  // The GUI thread keeps serving sends from the worker while it waits.
  if (IsGuiThread()) {
    // A plain join here would block a worker that is itself waiting for the GUI thread. Once
    // finished_ is set, the join below has only the thread's last steps to wait for.
    while (!finished_) {
      ServePendingSends();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // After the first join the thread is no longer joinable, so a repeated WaitFor returns the same
  // value at once.
  if (thread_.joinable()) thread_.join();
  return returnValue_;
}

void TThread::SetPriority(TThreadPriority p) {
  priority_ = p;
  // Before Run has stored the id there is nothing to adjust, and Run applies priority_ itself. The
  // check also matters because setpriority takes an id of 0 to mean the caller.
  if (started_ && !finished_ && threadId_ && p <= tpNormal)
    setpriority(PRIO_PROCESS, id_t(threadId_), (tpNormal - p) * 5);
}

std::uintptr_t TThread::Handle() const {
  return std::uintptr_t(const_cast<std::thread&>(thread_).native_handle());
}

void TThread::Synchronize(const std::function<void()>& method) {
  detail::RunOnGuiThread(method, true);
}

// ---- TTimer

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  // The QTimer is a member of impl_, so this connection and its captured pointer end with the
  // component.
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] { Timer(); });
  // A new timer is enabled with an interval of 1000 ms, so it starts counting right here, before
  // OnTimer is set.
  Update();
}

TTimer::~TTimer() { impl_->timer.stop(); }

void TTimer::SetEnabled(bool e) { enabled_ = e; Update(); }
void TTimer::SetInterval(unsigned ms) { interval_ = ms; Update(); }

void TTimer::Update() {
  // Any change starts the period afresh: a new interval set 900 ms into the old one counts from
  // zero. An interval of 0 keeps the timer stopped even when enabled.
  impl_->timer.stop();
  if (enabled_ && interval_ > 0) impl_->timer.start(int(interval_));
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

}  // namespace korvane::vcl
