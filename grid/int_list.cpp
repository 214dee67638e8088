/*
 * Stores integers and calls OnChange after each set, add or delete, and keeps sort columns as the
 * same integers with the direction packed into the top bit. The sort methods write through the
 * base operations, so adding or toggling a column notifies the owner too.
 */
#include "grid/int_list.h"

namespace grid {

void TIntList::SetInteger(int index, int value) {
  items_.at(static_cast<size_t>(index)) = value;
  changed();
}

int TIntList::Add(int value) {
  items_.push_back(value);
  changed();
  return Count() - 1;
}

void TIntList::Delete(int index) {
  (void)items_.at(static_cast<size_t>(index));  // out of range raises
  items_.erase(items_.begin() + index);
  changed();
}

void TIntList::changed() {
  if (OnChange) {
    // Calls a copy, so a handler that replaces OnChange does not destroy the function it is
    // running in.
    TChangeEvent handler = OnChange;
    handler(this, col_, row_);
  }
}

void TSortIndexList::AddIndex(int col, bool ascending) {
  // Column 3 is stored as 3 ascending and as 0x80000003 descending.
  const uint32_t entry = (static_cast<uint32_t>(col) & ~kDescending) | (ascending ? 0 : kDescending);
  Add(static_cast<int>(entry));
}

int TSortIndexList::FindIndex(int col) const {
  const uint32_t wanted = static_cast<uint32_t>(col) & ~kDescending;
  for (int i = 0; i < Count(); ++i)
    if ((static_cast<uint32_t>(GetInteger(i)) & ~kDescending) == wanted) return i;
  return -1;
}

void TSortIndexList::ToggleIndex(int col) {
  const int i = FindIndex(col);
  if (i < 0) return;
  SetInteger(i, static_cast<int>(static_cast<uint32_t>(GetInteger(i)) ^ kDescending));
}

int TSortIndexList::Column(int index) const {
  return static_cast<int>(static_cast<uint32_t>(GetInteger(index)) & ~kDescending);
}

bool TSortIndexList::Ascending(int index) const {
  return (static_cast<uint32_t>(GetInteger(index)) & kDescending) == 0;
}

}  // namespace grid
