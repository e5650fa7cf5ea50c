// Components with owners and names, string lists, streams, threads, critical sections, timers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/sysutils.h"
#include "platform/vcl/types.h"

namespace korvane::vcl {

// Root of the class tree; polymorphic so that handlers can test a sender with dynamic_cast.
class TObject {
 public:
  virtual ~TObject() = default;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // The class's own name without namespaces ("TBitmap"), for messages and stored forms.
  std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TFiler;  // stored-form reading and writing
class TReader;
class TWriter;

// An object whose settings can be copied from another (Assign) and stored with a form.
// Assign asks the source to copy itself (AssignTo); a pair that knows nothing of each other
// raises EConvertError "Cannot assign a <source> to a <destination>".
class TPersistent : public TObject {
 public:
  virtual void Assign(TPersistent* Source);
  // Extra, unpublished data the object stores with a form; nothing by default.
  virtual void DefineProperties(TFiler* Filer);
  // The object that owns this one in the stored form (a collection's owner, a component's
  // owner); nullptr when none.
  virtual TPersistent* GetOwner() const { return nullptr; }
  virtual std::string GetNamePath() const { return ClassName(); }

 protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };
enum TComponentStateFlag : unsigned { csLoading = 1, csReading = 2, csWriting = 4,
                                      csDestroying = 8, csDesigning = 16 };
enum TComponentStyleFlag : unsigned { csInheritable = 1, csCheckPropAvail = 2,
                                      csSubComponent = 4, csTransient = 8 };

// A component belongs to its owner, which frees it. Components in one owner may be named;
// components that reference each other learn of a removal through Notification.
// TReader (filer.h) reads them from stored forms and calls Loaded once all is read.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TPersistent* GetOwner() const override { return owner_; }
  std::string GetNamePath() const override { return name_; }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(std::size_t(index)); }
  TComponent* FindComponent(const std::string& name) const;  // case-insensitive
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  unsigned ComponentState() const { return state_; }
  bool IsLoading() const { return state_ & csLoading; }
  bool IsDestroying() const { return state_ & csDestroying; }
  bool IsDesigning() const { return state_ & csDesigning; }
  // Puts the component and everything it owns into (or out of) design mode.
  void SetDesigning(bool Value, bool SetChildren = true);
  unsigned ComponentStyle() const { return style_; }
  // Brackets property setup as a form loader would: sets csLoading, then calls Loaded on the
  // component and all it owns.
  void BeginLoading();
  void EndLoading();

  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  // Asks to be told (Notification opRemove) when `c` goes, though it is not ours.
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);

  // ---- Stored forms (platform/vcl/filer.h)
  // The components stored as this one's children, in order; none by default.
  using TGetChildProc = std::function<void(TComponent* Child)>;
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root) { (void)Proc; (void)Root; }
  // The owner of the children read for this component (nullptr: the form's root) and the
  // component the reader names as their parent while they are read.
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  // Reads this component's properties and children once the reader has created it.
  virtual void ReadState(TReader* Reader);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void Loaded();
  // Called first in the destructor of the most derived class that needs its owned children to go
  // while it still exists (forms, controls); safe to call twice.
  void DestroyComponents();
  void SetDestroying() { state_ |= csDestroying; }
  void SetComponentStyle(unsigned style) { style_ = style; }

 private:
  TComponent* owner_ = nullptr;
  std::string name_;
  int tag_ = 0;
  unsigned state_ = 0;
  unsigned style_ = csInheritable;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  friend class TReader;  // sets csReading/csLoading and calls Loaded
  friend class TWriter;  // sets csWriting
};

// ---- Collections: a list of items of one kind that belongs to an object and is stored with it.
class TCollection;

class TCollectionItem : public TPersistent {
 public:
  // Joins `Collection` (at its end) when one is given.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;  // leaves its collection
  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* Value);
  int ID() const { return id_; }
  int Index() const;
  void SetIndex(int Value);
  virtual std::string DisplayName() const { return ClassName(); }
  virtual void SetDisplayName(const std::string&) { Changed(false); }
  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

 protected:
  // Tells the collection that this item (or, with AllItems, all of them) changed.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
 public:
  // Makes a new item inside the given collection (the item class of the collection).
  using TItemClass = std::function<TCollectionItem*(TCollection*)>;
  template <class T> static TItemClass ItemClassOf() {
    return [](TCollection* c) -> TCollectionItem* { return new T(c); };
  }

  explicit TCollection(TItemClass ItemClass);
  ~TCollection() override;  // frees the items

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);  // frees the item
  void Clear();
  int Count() const { return int(items_.size()); }
  TCollectionItem* Items(int Index) const;
  TCollectionItem* FindItemID(int ID) const;
  const TItemClass& ItemClass() const { return itemClass_; }
  // Changes between BeginUpdate and EndUpdate are announced once, by the last EndUpdate.
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  // From another collection: the items are replaced by new ones assigned from the source's.
  void Assign(TPersistent* Source) override;
  std::string GetNamePath() const override;

 protected:
  // Item changed (nullptr: the whole collection); called outside BeginUpdate/EndUpdate.
  virtual void Update(TCollectionItem*) {}
  virtual void Notify(TCollectionItem*, TCollectionNotification) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  TItemClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextId_ = 0;
};

// A collection that knows its owner (the object it is stored with).
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* AOwner, TItemClass ItemClass)
      : TCollection(std::move(ItemClass)), owner_(AOwner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// ---- String lists
enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of strings, each with an attached object pointer (not owned unless OwnsObjects).
class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual TObject* GetObject(int index) const = 0;
  virtual void PutObject(int index, TObject* obj) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void InsertObject(int index, const std::string& s, TObject* obj);
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, TObject* obj);
  virtual int IndexOf(const std::string& s) const;  // case-insensitive, as the toolkit compares
  int IndexOfObject(const TObject* obj) const;
  int IndexOfName(const std::string& name) const;
  std::string Strings(int index) const { return Get(index); }
  std::string operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  std::string Names(int index) const;
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);
  // Lines joined with "\n" (each line ends with a line break); SetText splits at \n, \r\n, \r.
  std::string Text() const;
  void SetText(const std::string& text);
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  void Assign(const TStrings& other);
  void AddStrings(const TStrings& other);
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // Throws EFOpenError when the file cannot be read or written.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void Exchange(int a, int b);
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;
  int Count() const override { return int(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, const std::string& s) override;
  void InsertObject(int index, const std::string& s, TObject* obj) override;
  int Add(const std::string& s) override;
  int AddObject(const std::string& s, TObject* obj) override;
  int IndexOf(const std::string& s) const override;
  // Binary search in a sorted list; index is where s is or would go.
  bool Find(const std::string& s, int& index) const;
  void Sort();
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs) { caseSensitive_ = cs; }
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }
  TNotifyEvent OnChange;

 protected:
  int Compare(const std::string& a, const std::string& b) const;
  void Changed();

 private:
  struct Item { std::string s; TObject* obj = nullptr; };
  std::vector<Item> items_;
  bool sorted_ = false, caseSensitive_ = false, ownsObjects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

// ---- Streams
enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
  std::int64_t Size();
  // Exact-count variants: throw EStreamError when fewer bytes are there.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  std::int64_t CopyFrom(TStream& source, std::int64_t count);  // count 0 = the whole source
  // Everything from the current position to the end.
  std::string ReadRest();
};

class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  const std::uint8_t* Memory() const { return data_.data(); }
  std::uint8_t* Memory() { return data_.data(); }
  void SetSize(std::int64_t size);
  void Clear() { data_.clear(); pos_ = 0; }
  void LoadFromFile(const std::string& fileName);  // throws EFOpenError
  void SaveToFile(const std::string& fileName);    // throws EFOpenError
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s);

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

constexpr unsigned fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
                   fmCreate = 0xFF00, fmShareDenyNone = 0x0040, fmShareDenyWrite = 0x0020;

class TFileStream : public TStream {
 public:
  // Throws EFOpenError when the file cannot be opened as asked.
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::FILE* file_ = nullptr;
};

// ---- Threads
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread: created suspended or running; Execute runs once on the thread. WaitFor on the
// GUI thread keeps serving SendMessage calls from other threads, so a worker that sends to the
// GUI while the GUI waits for it cannot deadlock.
class TThread : public TObject {
 public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;  // terminates and waits when still running

  void Resume();
  void Start() { Resume(); }
  void Suspend();  // only before the first Resume: the platform cannot pause a running thread
  bool Suspended() const { return suspended_; }
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for Execute to end and returns ReturnValue.
  int WaitFor();
  bool Finished() const { return finished_; }
  // The thread deletes itself after Execute; then nobody may touch the object afterwards.
  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool v) { freeOnTerminate_ = v; }
  // Priority is kept and applied as a nice-like hint where the system allows it; normal users
  // cannot raise priority on Linux, so higher priorities run as normal.
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority p);
  std::uintptr_t Handle() const;
  std::uint64_t ThreadID() const { return threadId_; }
  int ReturnValue() const { return returnValue_; }
  void SetReturnValue(int v) { returnValue_ = v; }
  TNotifyEvent OnTerminate;  // called on the GUI thread after Execute (posted), when set

  // Runs `method` on the GUI thread and waits for it.
  void Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;
  void SetTerminated(bool v) { terminated_ = v; }

 private:
  void Run();
  std::thread thread_;
  std::mutex mutex_;
  std::atomic<bool> terminated_{false}, finished_{false}, suspended_{true}, started_{false};
  bool freeOnTerminate_ = false;
  TThreadPriority priority_ = tpNormal;
  int returnValue_ = 0;
  std::uint64_t threadId_ = 0;
};

// True on the thread that runs the GUI (the one that created the QApplication).
bool IsGuiThread();

class TCriticalSection : public TObject {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

 private:
  std::recursive_mutex mutex_;  // re-entrant on one thread, like the system's critical sections
};

// ---- Timer: OnTimer every Interval ms on the GUI thread while Enabled.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();

 private:
  void Update();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool enabled_ = true;
  unsigned interval_ = 1000;
};

}  // namespace korvane::vcl
