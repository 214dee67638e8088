#pragma once
// TEditLink: the link between the grid and a custom cell editor (an
// application's control edited in a cell or in a popup form). The editor
// kinds fill GetEditorValue and GetEditControl; here are the exits the
// keyboard and focus handling use.

#include <string>

#include "grid/grid_events.h"
#include "platform/vcl/core/component.h"

namespace vcl {
class TCustomForm;
class TWinControl;
}  // namespace vcl

namespace grid {

class TSmartGrid;

enum class TEditStyle { esInplace, esPopup };

class TEditLink : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;

  virtual std::string GetEditorValue() { return {}; }
  virtual vcl::TWinControl* GetEditControl() { return nullptr; }

  // The text of the grid's current cell (through the real column).
  void SetCellValue(const std::string& s);
  // Stores the editor's value and hides the grid's editor and this one.
  void HideEditor();
  // HideEditor; a popup editor's form is freed.
  void EditExit();
  // The popup form lost the focus: with FForcedExit only the value is
  // stored, otherwise EditExit.
  void FormExit(vcl::TObject* sender);

  TSmartGrid* FOwner = nullptr;
  TEditStyle FEditStyle = TEditStyle::esInplace;
  vcl::TCustomForm* FPopupForm = nullptr;
  bool FForcedExit = false;
};

}  // namespace grid
