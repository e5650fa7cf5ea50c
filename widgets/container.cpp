// Containers, list items and container files.
#include "widgets/container.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/sysutils.h"
#include "widgets/sknstreams.h"

namespace korvane::widgets {

using vcl::EListError;
using vcl::EReadError;

namespace {

// The position in this table is the container kind. Each entry must be exactly eight characters
// long, because SknReadContainerHeader compares eight bytes without checking a length.
const char* const kSignatures[SknContainerKindCount] = {"SKNIML30", "SKNBML30", "SKNWVL30",
                                                        "SKNSLL30", "SKNGLL50", "SKNRTL50"};
const char* const kExtensions[SknContainerKindCount] = {"iml", "bmp", "wav", "txt", "*", "rtf"};

// The base classes take part in the class registry so that descendants inherit their tables.
void RegisterBaseClasses() {
  // The static initialiser runs the lambda on the first call only, so every item and container
  // constructor can call this without registering twice.
  static const bool done = [] {
    vcl::RegisterClass("TSknListItem", "TComponent", nullptr);
    vcl::RegisterClass("TSknCustomContainer", "TComponent", nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

// The tests run from the lowest bit up, so 0x30 gives spfMono. Bits that belong to other parts of
// the record are ignored: 0x48 gives spf8bit, and 0x08 alone gives spfDefault.
TSknSavePixelFormat SknPixelFormatFromFlags(Byte Flags) {
  if (Flags & sknfMono) return spfMono;
  if (Flags & sknf4bit) return spf4bit;
  if (Flags & sknf8bit) return spf8bit;
  if (Flags & sknf16bit) return spf16bit;
  return spfDefault;
}

// The inverse of SknPixelFormatFromFlags. A default format sets no bit, and a byte without format
// bits reads back as spfDefault.
Byte SknPixelFormatFlag(TSknSavePixelFormat Format) {
  switch (Format) {
    case spfMono: return sknfMono;
    case spf4bit: return sknf4bit;
    case spf8bit: return sknf8bit;
    case spf16bit: return sknf16bit;
    default: return 0;
  }
}

int SknPixelFormatColors(TSknSavePixelFormat Format) {
  switch (Format) {
    case spfMono: return 2;
    case spf4bit: return 16;
    case spf8bit: return 256;
    case spf16bit: return 65536;
    default: return -1;
  }
}

// ---- TSknListItem

TSknListItem::TSknListItem(TComponent* AOwner) : TSknCustomComponent(AOwner) {
  RegisterBaseClasses();
}

// An equal value returns early, here and in the two setters below, so Change and the container's
// OnChange run only on a real difference.
void TSknListItem::SetDescription(const std::string& Value) {
  if (Value == description_) return;
  description_ = Value;
  Change();
}

void TSknListItem::SetIdent(vcl::Word Value) {
  if (Value == ident_) return;
  ident_ = Value;
  Change();
}

void TSknListItem::SetCompressed(bool Value) {
  if (Value == compressed_) return;
  compressed_ = Value;
  Change();
}

// A compressed item with ident 5 and no description gives 0x01 | 0x04 = 0x05. An empty description
// or an ident of 0 sets no bit and takes no room in the record; ReadHeader restores exactly those
// defaults when the bit is missing.
Byte TSknListItem::GetFlags() {
  Byte f = 0;
  if (compressed_) f |= sknfCompressed;
  if (!description_.empty()) f |= sknfDescription;
  if (ident_ != 0) f |= sknfIdent;
  return f;
}

Byte TSknListItem::ReadHeader(TStream& Stream) {
  // Everything is read before anything is set, so a record cut off changes nothing.
  Byte flags = SknReadByte(Stream);
  std::string description = (flags & sknfDescription) ? SknReadShortString(Stream) : std::string();
  // The stream holds 32 bits but the field is a Word, so only the low 16 bits are kept: 65537
  // reads as 1.
  vcl::Word ident = (flags & sknfIdent) ? vcl::Word(SknReadInt32(Stream)) : 0;
  compressed_ = flags & sknfCompressed;
  description_ = description;
  ident_ = ident;
  return flags;
}

void TSknListItem::WriteHeader(TStream& Stream) {
  // GetFlags is virtual, so bits added by a descendant go out in the same byte. The fields must
  // follow in the order ReadHeader takes them: description, then ident.
  Byte flags = GetFlags();
  SknWriteByte(Stream, flags);
  if (flags & sknfDescription) SknWriteShortString(Stream, description_);
  if (flags & sknfIdent) SknWriteInt32(Stream, ident_);
}

// Copies the fields directly instead of through the setters, so no Change is raised.
void TSknListItem::AssignHeader(TSknListItem* Source) {
  compressed_ = Source->compressed_;
  description_ = Source->description_;
  ident_ = Source->ident_;
}

void TSknListItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TSknListItem*>(Source)) {
    if (item != this) AssignHeader(item);
    return;
  }
  TSknCustomComponent::Assign(Source);
}

TSknCustomContainer* TSknListItem::Container() const {
  return dynamic_cast<TSknCustomContainer*>(Owner());
}

void TSknListItem::Change() {
  TSknCustomComponent::Change();
  if (TSknCustomContainer* c = Container())
    if (c->OnChange) c->OnChange(this);
}

void TSknListItem::ReadState(vcl::TReader* Reader) {
  TSknCustomComponent::ReadState(Reader);
  if (auto* c = dynamic_cast<TSknCustomContainer*>(Reader->Parent())) c->AddItem(this);
}

void TSknListItem::DefineProperties(vcl::TFiler* Filer) {
  TSknCustomComponent::DefineProperties(Filer);
  // Both handlers call virtual methods, so this one registration also carries the payload of a
  // descendant.
  Filer->DefineBinaryProperty(
      "Internal", [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { SaveToStream(s); },
      true);
}

// ---- TSknCustomContainer

TSknCustomContainer::TSknCustomContainer(TComponent* AOwner) : TSknBaseController(AOwner) {
  RegisterBaseClasses();
  // NewItem creates every item through this function, so a container for another item type has to
  // replace it before items are added, copied or loaded.
  ItemClass = [](TComponent* o) { return new TSknListItem(o); };
}

TSknCustomContainer::~TSknCustomContainer() {
  // The items die with the container as their owner; the list goes first.
  items_.clear();
}

TSknListItem* TSknCustomContainer::Items(int Index) {
  if (Index < 0 || Index >= int(items_.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return items_[std::size_t(Index)];
}

TSknListItem* TSknCustomContainer::NewItem() { return ItemClass(this); }

void TSknCustomContainer::Adopt(TSknListItem* Item) {
  // The list holds only items the container owns, so that each dies exactly once.
  if (Item->Owner() != this) InsertComponent(Item);
}

int TSknCustomContainer::AddItem(TSknListItem* Item) {
  if (!Item) Item = NewItem();
  Adopt(Item);
  items_.push_back(Item);
  Change();
  return int(items_.size()) - 1;
}

// Index may equal the count, which appends: with three items, 0 to 3 are accepted. The check comes
// before NewItem, so a bad index creates nothing.
void TSknCustomContainer::InsertItem(int Index, TSknListItem* Item) {
  if (Index < 0 || Index > int(items_.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (!Item) Item = NewItem();
  Adopt(Item);
  items_.insert(items_.begin() + Index, Item);
  Change();
}

void TSknCustomContainer::Clear() {
  std::vector<TSknListItem*> old;
  // The list is emptied before the items are deleted. Each deletion can call Notification, which
  // erases from items_, and that must not happen to the vector being walked.
  old.swap(items_);
  for (TSknListItem* item : old) delete item;
  Change();
}

// Appends to what is already there. NewItem makes this container the owner, so the items skip
// Adopt, and Change runs once after the last copy instead of once per item.
void TSknCustomContainer::CopyItems(TSknCustomContainer* Source) {
  for (int i = 0; i < Source->Count(); ++i) {
    TSknListItem* item = NewItem();
    items_.push_back(item);
    item->Assign(Source->Items(i));
  }
  Change();
}

void TSknCustomContainer::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknCustomContainer*>(Source);
  // Accepted from the same class or from an ancestor class of this container.
  if (other && (typeid(*other) == typeid(*this) ||
                vcl::ClassInheritsFrom(ClassName(), other->ClassName()))) {
    // Without this check, Clear would delete the very items that are about to be copied.
    if (other == this) return;
    BeginUpdate();
    Clear();
    defaultCompressed_ = other->defaultCompressed_;
    CopyItems(other);
    EndUpdate(true);
    return;
  }
  TSknBaseController::Assign(Source);
}

void TSknCustomContainer::GetChildren(const TGetChildProc& Proc, TComponent*) {
  // A copy is walked, so Proc may add or remove items without upsetting the loop.
  std::vector<TSknListItem*> items = items_;
  for (TSknListItem* item : items) Proc(item);
}

void TSknCustomContainer::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknBaseController::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove)
    items_.erase(std::remove(items_.begin(), items_.end(), AComponent), items_.end());
}

// Writes the offset table twice: first as zeros to reserve its room, then with the real positions
// once the records are out. For two items starting at position 9, the count takes 9 to 12, the
// table 13 to 20, and the first record begins at 21. The stream must be seekable.
void TSknCustomContainer::SaveToStream(TStream& Stream, bool WithOffsets) {
  const int count = Count();
  SknWriteInt32(Stream, count);
  if (!WithOffsets || count == 0) {
    for (TSknListItem* item : items_) item->SaveToStream(Stream);
    return;
  }
  const std::int64_t table = Stream.Position();
  std::vector<std::int32_t> offsets(std::size_t(count), 0);
  for (std::int32_t& o : offsets) SknWriteInt32(Stream, o);
  for (int i = 0; i < count; ++i) {
    // Offsets are absolute stream positions, not relative to the table, so they hold only while
    // the data stays at the same place in the stream.
    offsets[std::size_t(i)] = std::int32_t(Stream.Position());
    items_[std::size_t(i)]->SaveToStream(Stream);
  }
  const std::int64_t end = Stream.Position();
  Stream.SetPosition(table);
  for (std::int32_t o : offsets) SknWriteInt32(Stream, o);
  // Back to the end of the records, so that a caller can go on writing after them.
  Stream.SetPosition(end);
}

void TSknCustomContainer::LoadFromStream(TStream& Stream, bool WithOffsets) {
  const std::int32_t count = SknReadInt32(Stream);
  // Every record holds at least its flag byte, every offset four bytes.
  const std::int64_t perItem = WithOffsets ? 5 : 1;
  // The product is computed in 64 bits and cannot overflow. Ten items with offsets need at least
  // 50 bytes after the count.
  if (count < 0 || count * perItem > Stream.Size() - Stream.Position())
    throw EReadError("Container: item count beyond the stream");
  // The table is skipped, not used: the records are read one after another in stored order.
  if (WithOffsets && count > 0) Stream.Seek(std::int64_t(count) * 4, vcl::soCurrent);
  // The new items are read aside; the old ones go only when all of them have been read.
  std::vector<std::unique_ptr<TSknListItem>> fresh;
  for (std::int32_t i = 0; i < count; ++i) {
    // The unique_ptr frees the items already read if a later record raises. At that point items_
    // has not been touched.
    fresh.emplace_back(NewItem());
    fresh.back()->LoadFromStream(Stream);
  }
  BeginUpdate();
  Clear();
  for (auto& item : fresh) AddItem(item.release());
  EndUpdate(true);
}

// ---- Container files

std::string SknContainerSignature(int Kind) {
  return Kind >= 0 && Kind < SknContainerKindCount ? kSignatures[Kind] : "";
}

// An unknown kind gives an empty string even when WithDot is set, without a lone dot.
std::string SknContainerExtension(int Kind, bool WithDot) {
  if (Kind < 0 || Kind >= SknContainerKindCount) return "";
  return (WithDot ? "." : "") + std::string(kExtensions[Kind]);
}

// For an unknown signature, Count is still read but Offsets is left alone, and the result is
// SknContainerKindCount.
int SknReadContainerHeader(const std::string& FileName, int& Count,
                           std::vector<std::int32_t>* Offsets) {
  vcl::TFileStream f(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  Byte sig[9];
  f.ReadBuffer(sig, 9);
  int kind = SknContainerKindCount;
  for (int k = 0; k < SknContainerKindCount; ++k)
    if (sig[0] == 8 && std::equal(sig + 1, sig + 9, kSignatures[k])) { kind = k; break; }
  Count = SknReadInt32(f);
  if (kind < SknContainerKindCount && Offsets) {
    const std::int64_t size = f.Size();
    // The first possible record position: 9 bytes of signature, 4 of count and 4 per offset, so 21
    // for two records.
    const std::int64_t records = 13 + std::int64_t(Count) * 4;
    if (Count < 0 || records > size) throw EReadError("Container file: count beyond the file");
    std::vector<std::int32_t> table(static_cast<std::size_t>(Count));
    for (std::int32_t& o : table) {
      o = SknReadInt32(f);
      if (o < records || o >= size) throw EReadError("Container file: offset outside the file");
    }
    // The caller's vector is replaced only after every offset has passed the check, so a failure
    // leaves it unchanged.
    Offsets->swap(table);
  }
  return kind;
}

bool SknLoadContainerItem(TStream& Stream, const std::vector<std::int32_t>* Offsets, int Index,
                          TSknListItem* Item) {
  if (!Offsets) return false;
  if (Index < 0 || Index >= int(Offsets->size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  const std::int32_t at = (*Offsets)[std::size_t(Index)];
  // Checked against this stream as well, since the table may have been read earlier or supplied by
  // the caller.
  if (at < 0 || at >= Stream.Size()) throw EReadError("Container file: offset outside the file");
  Stream.SetPosition(at);
  Item->LoadFromStream(Stream);
  return true;
}

// Kind is compared only when the header is read here; with a table passed in, it is not looked at.
bool SknLoadItemFromFile(const std::string& FileName, int Kind,
                         const std::vector<std::int32_t>* Offsets, TSknListItem* Item, int Index) {
  std::vector<std::int32_t> own;
  if (!Offsets) {
    int count = 0;
    if (SknReadContainerHeader(FileName, count, &own) != Kind)
      throw vcl::Exception("Container file " + FileName + " is not of the expected kind");
    // Points at the local table, which lives until the function returns.
    Offsets = &own;
  }
  vcl::TFileStream f(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  return SknLoadContainerItem(f, Offsets, Index, Item);
}

}  // namespace korvane::widgets
