// The slot rule of the engines' object lists, free of either engine so that both builds keep
// it in one place. A list is a std::vector of object pointers; the index is the object's handle
// and never changes while it lives; a null entry is a free slot. A new entry takes the first free
// slot from index 0, else one appended at the end. Deleting empties the slot and never shortens
// the list; only a creation that fails gives its slot back, dropping it when it is the last.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::engine {

// The first null entry, or -1 (also for an empty list).
template <class T>
int32_t FindFreeSlot(const std::vector<T*>& List) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (!List[i]) return int32_t(i);
  return -1;
}

// 0 <= Index < size and the entry is not null.
template <class T>
bool IsValidIndex(const std::vector<T*>& List, int32_t Index) {
  return Index >= 0 && std::size_t(Index) < List.size() && List[std::size_t(Index)] != nullptr;
}

// Takes a slot for a new object: the first free one, else a null entry appended.
template <class T>
int32_t TakeFreeSlot(std::vector<T*>& List) {
  int32_t slot = FindFreeSlot(List);
  if (slot < 0) {
    List.push_back(nullptr);
    slot = int32_t(List.size() - 1);
  }
  return slot;
}

// Gives back the slot of a creation that failed (its object already freed): the entry is emptied
// and dropped when it is the last of the list.
template <class T>
void GiveBackSlot(std::vector<T*>& List, int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= List.size()) return;
  List[std::size_t(Index)] = nullptr;
  if (std::size_t(Index) + 1 == List.size()) List.pop_back();
}

// Frees the object in slot Index and empties the slot; false when the index is outside the list
// or the slot is empty. For the DeleteObject rows of plain lists.
template <class T>
bool FreeListEntry(std::vector<T*>& List, int32_t Index) {
  if (!IsValidIndex(List, Index)) return false;
  delete List[std::size_t(Index)];
  List[std::size_t(Index)] = nullptr;
  return true;
}

// The number of non-null entries.
template <class T>
int32_t CountEntries(const std::vector<T*>& List) {
  int32_t n = 0;
  for (const T* p : List)
    if (p) ++n;
  return n;
}

}  // namespace korvane::engine
