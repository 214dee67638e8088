/*
 * Keeps object pointers in plain vectors: one list can be held in comparison order through binary
 * search, the other grows by appending. While FFreeObjectsOnDestroy is set, deleting an entry,
 * clearing or destroying a list also frees the objects, so such an object must not be freed
 * elsewhere or sit in two lists. A bad index raises EStringListError before the vector is touched.
 */
#include "winadmin/object_list.h"

namespace winadmin {

const vcl::TClassInfo& TObjectList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TObjectList>("TObjectList", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

TObjectList::TObjectList(vcl::TObject* parent) : FParent(parent) {}

TObjectList::~TObjectList() {
  if (FFreeObjectsOnDestroy)
    for (vcl::TObject* o : FList) delete o;
}

vcl::TObject* TObjectList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw vcl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return FList[static_cast<std::size_t>(index)];
}

void TObjectList::Delete(int index) {
  vcl::TObject* o = Items(index);
  // The pointer leaves the list before its object is destroyed, so a destructor that looks at this
  // list does not meet the dying entry.
  FList.erase(FList.begin() + index);
  if (FFreeObjectsOnDestroy) delete o;
}

void TObjectList::Clear() {
  std::vector<vcl::TObject*> old;
  // After the swap the list is already empty while the destructors run.
  old.swap(FList);
  if (FFreeObjectsOnDestroy)
    for (vcl::TObject* o : old) delete o;
}

void TObjectList::Insert(int index, vcl::TObject* object) {
  // An index equal to Count() is allowed here, unlike in Items, and appends.
  if (index < 0 || index > Count())
    throw vcl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  FList.insert(FList.begin() + index, object);
}

// With duplicates accepted, a hit moves the search further left, so index ends at the first equal
// element; otherwise low = i ends the loop at the hit. Searching 20, 20, 20 for 20 starts at i =
// 1: the first way ends at 0, the second at 1. Without a match, index is the insertion point.
bool TObjectList::Find(const vcl::TObject* object, const TObjectCompare& compare,
                       int& index) const {
  bool found = false;
  int low = 0, high = Count() - 1;
  while (low <= high) {
    int i = (low + high) / 2;
    int c = compare(FList[static_cast<std::size_t>(i)], object);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != vcl::TDuplicates::dupAccept) low = i;
      }
    }
  }
  index = low;
  return found;
}

int TObjectList::SortedInsert(vcl::TObject* object, const TObjectCompare& compare) {
  int index = 0;
  Find(object, compare, index);
  Insert(index, object);
  return index;
}

const vcl::TClassInfo& TDesignItem::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TDesignItem>("TDesignItem", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TDesignList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TDesignList>("TDesignList", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

TDesignList::~TDesignList() {
  if (FFreeObjectsOnDestroy)
    for (TDesignItem* item : FList) delete item;
}

void TDesignList::Delete(int index) {
  TDesignItem* item = GetItem(index);
  if (FFreeObjectsOnDestroy) delete item;
  FList.erase(FList.begin() + index);
}

void TDesignList::Clear() {
  std::vector<TDesignItem*> old;
  old.swap(FList);
  if (FFreeObjectsOnDestroy)
    for (TDesignItem* item : old) delete item;
}

int TDesignList::AddItem(TDesignItem* item) {
  FList.push_back(item);
  int index = Count() - 1;
  // A null item is stored too, but has nowhere to keep its position.
  if (item) item->FIndex = index;
  return index;
}

TDesignItem* TDesignList::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw vcl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return FList[static_cast<std::size_t>(index)];
}

}  // namespace winadmin
