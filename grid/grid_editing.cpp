// Editing a cell: which cells may be edited (read-only cells switch the
// grid's editing off while selected), the editor kind chosen when an edit
// starts, the in-place editor for the text kinds, the special editors
// shown over the cell and written back, and the editor seams of the keys
// and the mouse.

#include "grid/edit_link.h"
#include "grid/inplace_edit.h"
#include "grid/smart_grid.h"
#include "platform/vcl/key_stroke.h"

namespace grid {

using vcl::TGridOption;
using vcl::TStringGrid;

namespace {

// Kinds edited in the in-place text editor; edDataCheckBox gets no editor.
bool inplaceKind(TEditorType kind) {
  switch (kind) {
    case TEditorType::edNormal:
    case TEditorType::edNumeric:
    case TEditorType::edPositiveNumeric:
    case TEditorType::edFloat:
    case TEditorType::edCapital:
    case TEditorType::edMixedCase:
    case TEditorType::edPassword:
    case TEditorType::edLowerCase:
    case TEditorType::edUpperCase:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TSmartGrid::installEditing() {
  ShowInplaceEditor = [this] { showInplaceEditor(); };
  HideInplaceEditor = [this] {
    if (EditMode) HideEditControl(Col(), Row());
  };
  RestoreEdit = [this] { restoreEdit(); };
  GridHasFocus = [this] { return Focused(); };
}

vcl::TInplaceEdit* TSmartGrid::CreateEditor() { return new TSmartInplaceEdit(this); }

// ---- selecting a cell ----------------------------------------------------------------

bool TSmartGrid::SelectCell(int col, int row) {
  if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount()) {
    const int real = RemapCol(col);
    CellCache = GetCellEx(real, row);
    if (!HasStaticEdit(col, row)) {
      const bool editing = Options().Contains(TGridOption::goEditing);
      bool can = editing || editDisable_;
      GetCellReadOnly(real, row, can);
      if (can) {
        editDisable_ = false;
        if (!editing) {
          EditChange = true;
          InitValidate(col, row);
          SetOptions(Options() + vcl::TGridOptions{TGridOption::goEditing});
        }
        if (Editing && EditMode && !(col == Col() && row == Row())) {
          HideInplaceEdit();
          CellCache = GetCellEx(real, row);
        }
      } else if (editing) {
        editDisable_ = true;
        EditChange = true;
        if (EditMode) HideInplaceEdit();
        SetOptions(Options() - vcl::TGridOptions{TGridOption::goEditing});
      }
    }
  }
  // A special editor with the focus validates the cell before it is left.
  if (SpecialEditor && !(col == Col() && row == Row()) && !ValidateCell(CurrentCell()))
    return false;
  return TBaseGrid::SelectCell(col, row);
}

// ---- starting and ending an edit -------------------------------------------------------

bool TSmartGrid::CanEditShow() {
  if (validating_) return false;
  if (EditMode && SpecialEditor) return false;
  if (!TBaseGrid::CanEditShow()) return false;
  const TCellPos base = BaseCell(RemapCol(Col()), Row());
  if (!EditMode) {
    if (HasStaticEdit(RemapColInv(base.Col), base.Row)) return false;
    CellCache = CurrentCell();
    EditControl = TEditorType::edNormal;
    GetCellEditor(base.Col, base.Row, EditControl);
    EditMode = true;
    InitValidate(Col(), Row());
    if (EditControl == TEditorType::edDataCheckBox) {
      EditMode = false;
      return false;
    }
    if (!inplaceKind(EditControl)) {
      ShowEditControl(RemapColInv(base.Col), base.Row);
      entered_ = true;
      return false;
    }
  }
  entered_ = true;
  Editing = true;
  return true;
}

void TSmartGrid::showInplaceEditor() {
  ShowEditor();
  const std::string typed = startEditText_;
  startEditText_.clear();
  if (typed.empty() || !EditorMode() || !InplaceEditor()->Visible()) return;
  InplaceEditor()->SelectAll();
  vcl::SendCharacter(*InplaceEditor(), 0, {}, typed);
}

void TSmartGrid::EditorHidden() {
  if (inplaceKind(EditControl)) EditMode = false;
}

void TSmartGrid::restoreEdit() {
  if (!EditMode && !EditorMode()) return;
  RestoreCache();
  Editing = false;
}

void TSmartGrid::RestoreCache() {
  if (CurrentCell() != CellCache) SetCurrentCell(CellCache);
  InvalidateCell(Col(), Row());
}

// ---- special editors -------------------------------------------------------------------

void TSmartGrid::ShowEditControl(int col, int row) {
  (void)col, (void)row;
  startEditText_.clear();
  // The special editors come with their controls; none is shown yet.
  EditMode = false;
}

void TSmartGrid::HideEditControl(int col, int row) {
  (void)col, (void)row;
  SpecialEditor = false;
  startEditText_.clear();
  if (inplaceKind(EditControl)) TStringGrid::HideEditor();
  DoneEditing();
}

}  // namespace grid
