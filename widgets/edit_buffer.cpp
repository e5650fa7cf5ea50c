/*
 * Saves a stack of opaque items as length-prefixed records and keeps such a stack as a singly
 * linked chain. Saving walks from the oldest item to the newest with First, Next and IsEnd, so
 * loading can push the records in stream order and end with the same item on top. The base class
 * does the streaming through the virtual methods and the derived class supplies the chain. Items
 * leave through Pop, which hands them to the caller, or through FreeItem when they are cleared or
 * dropped.
 */
#include "widgets/edit_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/vcl/sysutils.h"

namespace korvane::widgets {

const char* const SknBufferStreamHeader = "@SknBufferStream-V0.1@";

namespace {

constexpr std::int32_t kHeaderLength = 23;  // the header text and its zero

// Sends the low byte first whatever the machine's own byte order: 23 goes out as 23, 0, 0, 0.
void WriteInt(TStream& s, std::int32_t v) {
  const std::uint32_t u = std::uint32_t(v);
  const std::uint8_t b[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16),
                             std::uint8_t(u >> 24)};
  s.WriteBuffer(b, 4);
}

// Reads a 32-bit length; the stream must still hold it.
std::int32_t ReadInt(TStream& s, std::int64_t rest) {
  if (rest < 4) throw vcl::EReadError("Buffer stream cut inside a record length");
  std::uint8_t b[4];
  s.ReadBuffer(b, 4);
  return std::int32_t(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) |
                      (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24));
}

// Blocks read from a stream until they are handed to the buffer.
struct PendingBlocks {
  std::vector<void*> blocks;
  ~PendingBlocks() {
    for (void* b : blocks) std::free(b);
  }
};

}  // namespace

void TSknBuffer::FreeItem(void* Item) {
  if (!Item) return;
  if (OnFreeItem) OnFreeItem(this, Item);
  else std::free(Item);
}

void TSknBuffer::SaveToStream(TStream& Stream) {
  WriteInt(Stream, kHeaderLength);
  Stream.WriteBuffer(SknBufferStreamHeader, kHeaderLength);  // the text and its zero
  TSknBufferNode* node = nullptr;
  for (First(node); !IsEnd(node); Next(node)) {
    void* item = Item(node);
    int size = 0;
    if (OnGetItemSize) OnGetItemSize(this, item, size);
    // A null item or a negative size still gets a record, of length 0, so the number of records
    // matches the number of items.
    if (size < 0 || !item) size = 0;
    WriteInt(Stream, size);
    if (size > 0) Stream.WriteBuffer(item, size);
  }
}

void TSknBuffer::LoadFromStream(TStream& Stream) {
  std::int64_t rest = Stream.Size() - Stream.Position();
  const std::int32_t headerLength = ReadInt(Stream, rest);
  rest -= 4;
  if (headerLength < 0 || headerLength > rest)
    throw vcl::EReadError("Buffer stream header longer than the stream");
  std::string header(std::size_t(headerLength), '\0');
  if (headerLength > 0) Stream.ReadBuffer(header.data(), headerLength);
  rest -= headerLength;
  header.resize(std::strlen(header.c_str()));  // up to the first zero
  // Returning before Clear keeps the items held so far.
  if (header != SknBufferStreamHeader) return;  // another format: nothing is loaded

  PendingBlocks pending;
  while (rest > 0) {
    const std::int32_t length = ReadInt(Stream, rest);
    rest -= 4;
    // Checked before malloc, so a damaged length cannot ask for more memory than the stream could
    // fill.
    if (length < 0 || length > rest)
      throw vcl::EReadError("Buffer stream record of " + std::to_string(length) +
                            " bytes passes the end of the stream");
    // A zero-length record still gets a block of its own, so it is an item and not "none".
    void* block = std::malloc(std::size_t(length > 0 ? length : 1));
    if (!block) throw vcl::EReadError("Out of memory reading a buffer stream");
    pending.blocks.push_back(block);
    if (length > 0) Stream.ReadBuffer(block, length);
    rest -= length;
  }
  Clear();
  std::vector<void*> blocks;
  // The swap ends the ownership of pending, whose destructor would otherwise free blocks the stack
  // already holds. With a limit of 3 and five records, CircleMode ends with records 3 to 5, and
  // without it 1 to 3 stay.
  blocks.swap(pending.blocks);
  for (void* block : blocks)
    if (!Push(block)) std::free(block);  // a full stack without CircleMode refuses the rest
}

// ---- TSknDynLIFOBuffer

TSknDynLIFOBuffer::~TSknDynLIFOBuffer() { Clear(); }

void TSknDynLIFOBuffer::First(TSknBufferNode*& Node) {
  Node = top_;
  while (Node && Node->Next) Node = Node->Next;
}

// Nodes link only towards older ones, so the newer neighbour is searched from the top, which makes
// a whole walk quadratic. The top node has none and yields null, the end mark.
void TSknDynLIFOBuffer::Next(TSknBufferNode*& Node) {
  if (!Node || Node == top_) {
    Node = nullptr;
    return;
  }
  TSknBufferNode* n = top_;
  while (n && n->Next != Node) n = n->Next;
  Node = n;
}

void TSknDynLIFOBuffer::DropOldest() {
  if (!top_) return;
  // Holding the address of the link lets a single node be removed the same way: link is then top_
  // itself.
  TSknBufferNode** link = &top_;
  while ((*link)->Next) link = &(*link)->Next;
  TSknBufferNode* oldest = *link;
  *link = nullptr;
  --count_;
  void* item = oldest->Item;
  delete oldest;
  FreeItem(item);
}

bool TSknDynLIFOBuffer::Push(void* Item) {
  // The count can exceed a limit that was lowered later: with 5 items and a limit of 3, three are
  // dropped and the push brings the count back to 3.
  if (IsFull()) {
    if (!circleMode_) return false;
    if (maxEntries_ == 1) Clear();
    else
      while (IsFull() && top_) DropOldest();
  }
  top_ = new TSknBufferNode{Item, top_};
  ++count_;
  return true;
}

void* TSknDynLIFOBuffer::Pop() {
  if (!top_) return nullptr;
  TSknBufferNode* node = top_;
  top_ = node->Next;
  void* item = node->Item;
  delete node;
  --count_;
  return item;
}

void TSknDynLIFOBuffer::Clear() {
  while (top_) {
    TSknBufferNode* node = top_;
    top_ = node->Next;
    void* item = node->Item;
    // The node is unlinked and counted off before FreeItem, so a handler that looks at the buffer
    // finds a consistent chain.
    delete node;
    --count_;
    FreeItem(item);
  }
  count_ = 0;
}

// The record holds strings, so it needs delete to run their destructors; free() would leak their
// text.
void SknFreeUndoRecord(TObject*, void* Item) { delete static_cast<TSknUndoRecord*>(Item); }

}  // namespace korvane::widgets
