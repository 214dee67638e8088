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
    TChangeEvent handler = OnChange;
    handler(this, col_, row_);
  }
}

}  // namespace grid
