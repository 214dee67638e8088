#pragma once
// TEditLink: the link between the grid and a custom cell editor (an
// application's control edited in a cell or in a popup form). The editor
// kinds fill GetEditorValue and GetEditControl; here are the exits the
// keyboard and focus handling use.

#include <string>

#include "grid/grid_events.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/geometry.h"

namespace vcl {
class TCustomForm;
class TFont;
class TWinControl;
}  // namespace vcl

namespace grid {

class TSmartGrid;

enum class TEditStyle { esInplace, esPopup };

class TEditLink : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;

  // The editor's slots, in the order the grid calls them when an edit
  // opens: CreateEditor on the grid (in place) or on the popup form, SetRect,
  // SetVisible, SetCellProps, SetProperties, then (after OnGetEditorProp)
  // SetEditorValue with the cell's text and SetFocus. GetEditControl is the
  // window that receives the keys.
  virtual vcl::TWinControl* GetEditControl() { return nullptr; }
  virtual void CreateEditor(vcl::TWinControl* parent) { (void)parent; }
  virtual void DestroyEditor() {}
  virtual void SetFocus(bool value) { (void)value; }
  virtual void SetRect(vcl::TRect r) { (void)r; }
  virtual void SetVisible(bool value) { (void)value; }
  virtual void SetProperties() {}
  virtual void SetCellProps(vcl::TColor color, vcl::TFont* font) {
    (void)color;
    (void)font;
  }
  virtual std::string GetEditorValue() { return {}; }
  virtual void SetEditorValue(const std::string& value) { (void)value; }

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
  int FPopupWidth = 0;
  int FPopupHeight = 0;
  bool FForcedExit = false;
  // The cell edited (real column, row).
  vcl::TPoint FEditCell{0, 0};
  int FTag = 0;
  // The keys the editor keeps for itself rather than leaving the cell with.
  bool FWantKeyLeftRight = false;
  bool FWantKeyUpDown = false;
  bool FWantKeyHomeEnd = false;
  bool FWantKeyPriorNext = false;
  bool FWantKeyReturn = false;
  bool FWantKeyEscape = false;
};

}  // namespace grid
