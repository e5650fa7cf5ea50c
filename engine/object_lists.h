// The engine's object lists: the one slot rule every list follows (assets included), finding an
// entry by name, and the table of kinds that deletion and counting walk (object_lists.cpp).
//
// A list is a std::vector of object pointers; the index is the object's handle and never changes
// while it lives; a null entry is a free slot. A new entry takes the first free slot from index
// 0, else one appended at the end. Deleting empties the slot and never shortens the list; only a
// creation that fails gives its slot back, dropping it when it is the last of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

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

// Names compare in full with ASCII letters upper-cased on both sides.
bool SameName(const std::string& A, const std::string& B);

// The first entry, from index 0, whose GetName() equals Name without regard to case; -1 when none.
template <class T>
int32_t FindResource(const std::vector<T*>& List, const std::string& Name) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i] && SameName(List[i]->GetName(), Name)) return int32_t(i);
  return -1;
}

// Takes a slot for a new object of Kind (KindNone for lists without a kind): the first free one,
// else a null entry appended. The slot gets a new identity for the object log, so every creation
// must take its slot here.
template <class T>
int32_t TakeSlot(TEngine& Engine, uint8_t Kind, std::vector<T*>& List) {
  int32_t slot = FindFreeSlot(List);
  if (slot < 0) {
    List.push_back(nullptr);
    slot = int32_t(List.size() - 1);
  }
  Engine.StampSlot(Kind, slot);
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

// One row of the kinds table: what DeleteObject and CountObjects do for a kind. A kind without a
// row deletes nothing and counts 0.
struct TKindRow {
  uint8_t Kind;
  // Frees the object (index rules included) and empties its slot; true when one was freed.
  // Null: the kind is never deleted as an object.
  bool (*Delete)(TEngine& Engine, int32_t Index);
  // The live entries of the kind's list; null: not counted.
  int32_t (*Count)(const TEngine& Engine);
};

// The table (object_lists.cpp), one row per kind.
const std::vector<TKindRow>& KindTable();

}  // namespace korvane::engine
