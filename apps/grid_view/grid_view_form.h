#pragma once
// GridView's one form: "GridView", holding one smart grid that fills it.

#include <string>

#include "grid/smart_grid.h"
#include "platform/vcl/forms.h"

namespace grid_view {

class TGridViewForm : public vcl::TForm {
 public:
  explicit TGridViewForm(vcl::TComponent* owner);

  grid::TSmartGrid* SmartGrid1;

  // "rows R cols C fixed FR FC", "current COL ROW", "widths ...",
  // "heights ...", then one line a row: its cells (as shown) escaped and
  // joined by TAB. Every line ends in LF.
  std::string DumpText() const;
};

extern TGridViewForm* GridViewForm;

}  // namespace grid_view
