#pragma once
// TIntList: a list of integers that belongs to a cell (a picture-list
// cell's image indexes, the grid's own column lists) and says when it
// changes, naming that cell. TSortIndexList: the columns a sort goes by,
// each with its direction.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vcl/core/object.h"

namespace grid {

class TIntList : public vcl::TObject {
 public:
  using TChangeEvent = std::function<void(TIntList* sender, int col, int row)>;

  TIntList(int col, int row) : col_(col), row_(row) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // Raise std::out_of_range for an index outside the list.
  int GetInteger(int index) const { return items_.at(static_cast<size_t>(index)); }
  void SetInteger(int index, int value);
  int Items(int index) const { return GetInteger(index); }
  int Add(int value);
  void Delete(int index);
  void Clear() { items_.clear(); }

  TChangeEvent OnChange;

 private:
  void changed();

  int col_;
  int row_;
  std::vector<int> items_;
};

// Each entry: a column in its low 31 bits, bit 31 set for a descending one.
class TSortIndexList : public TIntList {
 public:
  static constexpr uint32_t kDescending = 0x80000000u;

  TSortIndexList() : TIntList(-1, -1) {}
  void AddIndex(int col, bool ascending);
  // The position of the first entry for col, -1 for none.
  int FindIndex(int col) const;
  // Flips the direction of the first entry for col (raising OnChange);
  // nothing for a column not in the list.
  void ToggleIndex(int col);
  // The column and direction of entry index.
  int Column(int index) const;
  bool Ascending(int index) const;
};

}  // namespace grid
