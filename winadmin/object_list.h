#pragma once
// Owned object lists of the administration components: TObjectList (a sorted
// list with binary search, the SID cache's base) and TDesignList/TDesignItem
// (the lists of the security and share components).

#include <functional>
#include <vector>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"

namespace winadmin {

// <0, 0 or >0 as a is below, equal to or above b.
using TObjectCompare = std::function<int(const vcl::TObject* a, const vcl::TObject* b)>;

class TObjectList : public vcl::TPersistent {
  VCL_CLASS(TObjectList)
 public:
  explicit TObjectList(vcl::TObject* parent);
  ~TObjectList() override;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  virtual void Delete(int index);
  virtual void Clear();

  int Count() const { return static_cast<int>(FList.size()); }
  vcl::TObject* Items(int index) const;
  void Insert(int index, vcl::TObject* object);
  // Binary search in a list sorted by compare: true when an equal element
  // exists; index is the lower bound the search reached (unless duplicates
  // are accepted, an equal element's index).
  bool Find(const vcl::TObject* object, const TObjectCompare& compare, int& index) const;
  int SortedInsert(vcl::TObject* object, const TObjectCompare& compare);

  vcl::TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(vcl::TDuplicates d) { FDuplicates = d; }
  bool FreeObjectsOnDestroy() const { return FFreeObjectsOnDestroy; }
  void SetFreeObjectsOnDestroy(bool f) { FFreeObjectsOnDestroy = f; }
  vcl::TObject* Parent() const { return FParent; }

 protected:
  vcl::TDuplicates FDuplicates = vcl::TDuplicates::dupAccept;
  bool FFreeObjectsOnDestroy = true;
  std::vector<vcl::TObject*> FList;
  vcl::TObject* FParent;
};

class TDesignList;

class TDesignItem : public vcl::TPersistent {
  VCL_CLASS(TDesignItem)
 public:
  explicit TDesignItem(TDesignList* owner) : FOwner(owner) {}
  TDesignList* GetOwner() const { return FOwner; }
  int Index() const { return FIndex; }

 protected:
  friend class TDesignList;
  TDesignList* FOwner;
  int FIndex = -1;
};

class TDesignList : public vcl::TPersistent {
  VCL_CLASS(TDesignList)
 public:
  explicit TDesignList(vcl::TComponent* owner) : FOwner(owner) {}
  ~TDesignList() override;
  TDesignList(const TDesignList&) = delete;
  TDesignList& operator=(const TDesignList&) = delete;

  // Frees the item when the list owns it, then removes it.
  virtual void Delete(int index);
  virtual void Clear();
  // Reads the list again from the target.
  virtual void Refresh() = 0;

  int Count() const { return static_cast<int>(FList.size()); }
  // Appends item and gives it its position.
  int AddItem(TDesignItem* item);
  TDesignItem* GetItem(int index) const;
  vcl::TComponent* GetOwner() const { return FOwner; }

 protected:
  std::vector<TDesignItem*> FList;
  vcl::TDuplicates FDuplicates = vcl::TDuplicates::dupAccept;
  bool FFreeObjectsOnDestroy = true;
  vcl::TComponent* FOwner;
};

}  // namespace winadmin
