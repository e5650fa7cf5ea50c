// The engine's object lists: the slot rule every list follows (assets included; the rule itself is
// in slots.h), finding an entry by name, taking a slot with its identity for the object log, and
// the table of kinds that deletion and counting walk (object_lists.cpp).
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/slots.h"

namespace korvane::engine {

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
  const int32_t slot = TakeFreeSlot(List);
  Engine.StampSlot(Kind, slot);
  return slot;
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
