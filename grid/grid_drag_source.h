#pragma once
// The grid as the source of drags to other programs: TGridDropSource on the
// rules of grid_drag_drop.h. TSmartGrid::StartOleDrag runs the drag.

#include "grid/grid_drag_drop.h"

namespace grid {

class TSmartGrid;

class TGridDropSource : public TSGDropSource {
 public:
  explicit TGridDropSource(TSmartGrid* grid) : grid_(grid) {}
  // The last move or copy the feedback told; DROPEFFECT_NONE before.
  int LastEffect() const { return lastEffect_; }

 protected:
  void CurrentEffect(int effect) override;
  // The floating header follows the mouse: its left at the mouse, its
  // bottom at the mouse.
  void QueryDrag() override;

 private:
  TSmartGrid* grid_;
  int lastEffect_ = vcl::DROPEFFECT_NONE;
};

}  // namespace grid
