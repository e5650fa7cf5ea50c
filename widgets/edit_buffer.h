// The self-drawn edit's stacks (unit SknBuffer): TSknBuffer, a container of opaque memory items
// with a versioned stream form, and TSknDynLIFOBuffer, a linked stack with an optional entry
// limit that refuses or drops the oldest item; TSknUndoRecord is what the edit keeps in them.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/classes.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::TStream;

// Frees an item (the buffer lets go of it); without a handler the item is released with free().
using TSknBufferItemEvent = std::function<void(TObject* Sender, void* Item)>;
// The byte size of an item, for saving.
using TSknBufferItemSizeEvent = std::function<void(TObject* Sender, void* Item, int& Size)>;

// One link of a stack: the item and the next older node.
struct TSknBufferNode {
  void* Item = nullptr;
  TSknBufferNode* Next = nullptr;
};

// The text that starts every buffer stream, after its length (23 with the closing zero).
extern const char* const SknBufferStreamHeader;

class TSknBuffer : public TSknObject {
 public:
  TSknBuffer() = default;
  TSknBuffer(const TSknBuffer&) = delete;
  TSknBuffer& operator=(const TSknBuffer&) = delete;

  // -1 = unlimited; any other value is stored as at least 1.
  int MaxEntries() const { return maxEntries_; }
  void SetMaxEntries(int Value) { maxEntries_ = Value == -1 ? -1 : (Value < 1 ? 1 : Value); }
  int Count() const { return count_; }
  TSknBufferItemEvent OnFreeItem;
  TSknBufferItemSizeEvent OnGetItemSize;

  // Walking from the oldest item to the newest: First, then Next until IsEnd.
  virtual void First(TSknBufferNode*& Node) = 0;
  virtual void Next(TSknBufferNode*& Node) = 0;
  virtual void* Item(TSknBufferNode* Node) = 0;
  virtual bool IsEnd(TSknBufferNode* Node) = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsFull() = 0;
  // Takes the item (the buffer owns it then); false when it was refused (the caller keeps it).
  virtual bool Push(void* Item) = 0;
  // The newest item, now the caller's; null when empty.
  virtual void* Pop() = 0;
  virtual void Clear() = 0;
  // Stream form: header length 23, "@SknBufferStream-V0.1@" and a zero, then one record per item
  // from the oldest (32-bit little-endian length, the bytes). Another header text loads nothing.
  // A damaged stream (a length past its end, a cut record) raises EReadError and leaves the items
  // as they were: the whole stream is read before the items are replaced.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream);

 protected:
  // Frees an item through OnFreeItem, or releases its memory.
  void FreeItem(void* Item);

  int maxEntries_ = -1;
  int count_ = 0;
};

class TSknDynLIFOBuffer : public TSknBuffer {
 public:
  TSknDynLIFOBuffer() = default;
  ~TSknDynLIFOBuffer() override;

  // When full: on, the oldest item makes room (a limit of 1 replaces the item); off, pushes are
  // refused.
  bool CircleMode() const { return circleMode_; }
  void SetCircleMode(bool Value) { circleMode_ = Value; }

  void First(TSknBufferNode*& Node) override;
  void Next(TSknBufferNode*& Node) override;
  void* Item(TSknBufferNode* Node) override { return Node ? Node->Item : nullptr; }
  bool IsEnd(TSknBufferNode* Node) override { return Node == nullptr; }
  bool IsEmpty() override { return top_ == nullptr; }
  bool IsFull() override { return maxEntries_ != -1 && count_ >= maxEntries_; }
  bool Push(void* Item) override;
  void* Pop() override;
  void Clear() override;

 private:
  void DropOldest();
  bool circleMode_ = true;
  TSknBufferNode* top_ = nullptr;  // the newest item; the chain runs towards the oldest
};

// One edit step: which text replaced which, and where the selection and caret were before.
// Positions are 1-based characters of the edit's text.
struct TSknUndoRecord {
  std::string NewText;  // the text that was inserted
  std::string OldText;  // the text that was replaced
  int SelStart = 1;
  int SelLength = 0;
  int NewLength = 0;    // length of NewText
  int CaretPos = 1;
};

// The free-item handler of the edit's stacks: disposes a TSknUndoRecord.
void SknFreeUndoRecord(TObject* Sender, void* Item);

}  // namespace korvane::widgets
