// Editing a cell: which cells may be edited (read-only cells switch the
// grid's editing off while selected), the editor kind chosen when an edit
// starts, the in-place editor for the text kinds, the special editors
// shown over the cell and written back, and the editor seams of the keys
// and the mouse.

#include "grid/edit_link.h"
#include "grid/grid_editors.h"
#include "grid/inplace_edit.h"
#include "grid/smart_grid.h"
#include "grid/smart_rich_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/key_stroke.h"

namespace grid {

using vcl::TGridOption;
using vcl::TStringGrid;

namespace {

// Kinds edited in the in-place text editor; edDataCheckBox gets no editor.
bool inplaceKind(TEditorType kind) {
  // Kinds listed here go to the base grid's text editor; CanEditShow sends the rest, apart from
  // edDataCheckBox, to ShowEditControl. A new text kind must be added here, or ShowEditControl's
  // default branch abandons its edit.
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

// The lambdas capture this, so they must not outlive the grid. The hiding one does nothing unless
// EditMode is on.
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
  // Selecting the current cell again asks no handler and validates nothing, but its read-only
  // state is still worked out anew.
  const bool leaving = !(col == Col() && row == Row());
  if (auto* editor = dynamic_cast<TSmartInplaceEdit*>(InplaceEditor());
      leaving && editor && editor->RefusedLeave())
    return false;
  // The handlers run in the order row, column, cell and share one allow flag, so a later one can
  // overturn an earlier answer. OnCellChanging takes the row before the column.
  if (leaving && col >= 0 && row >= 0 && !disableChange_) {
    bool allow = true;
    const int oldCol = Col(), oldRow = Row();
    if (row != oldRow && OnRowChanging) {
      // The local copy keeps the function alive if the handler replaces or clears the event while
      // it runs.
      TRowChangingEvent handler = OnRowChanging;
      handler(this, oldRow, row, allow);
    }
    if (col != oldCol && OnColChanging) {
      TColChangingEvent handler = OnColChanging;
      handler(this, oldCol, col, allow);
    }
    if (OnCellChanging) {
      TCellChangingEvent handler = OnCellChanging;
      handler(this, oldRow, oldCol, row, col, allow);
    }
    if (!allow) return false;
  }
  if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount()) {
    const int real = RemapCol(col);
    CellCache = GetCellEx(real, row);
    if (!HasStaticEdit(col, row)) {
      const bool editing = Options().Contains(TGridOption::goEditing);
      // editDisable_ remembers that goEditing was taken off by this method and not by the form.
      // Say the option is on and a read-only cell is selected: can comes back false, the option
      // goes and editDisable_ is set. On the next writable cell can starts true because of
      // editDisable_, and the option returns.
      bool can = editing || editDisable_;
      GetCellReadOnly(real, row, can);
      // Only editing a read-only cell switched off comes back: a grid its
      // form keeps read-only stays so whatever the handler answers.
      if (can && (editing || editDisable_)) {
        editDisable_ = false;
        if (!editing) {
          EditChange = true;
          InitValidate(col, row);
          SetOptions(Options() + vcl::TGridOptions{TGridOption::goEditing});
        }
        // The old cell's editor is closed while Row() still points there, because HideEditControl
        // writes to the current row. Closing can change cells, so the target's text is read again.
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
  if (SpecialEditor && leaving && !ValidateCell(CurrentCell()))
    return false;
  return TBaseGrid::SelectCell(col, row);
}

// ---- starting and ending an edit -------------------------------------------------------

bool TSmartGrid::CanEditShow() {
  // True lets the base grid show its text editor; false can also mean that a special editor was
  // opened instead. No edit starts while a validation is running.
  if (validating_) return false;
  if (EditMode && SpecialEditor) return false;
  if (!TBaseGrid::CanEditShow()) return false;
  // BaseCell works with real columns, HasStaticEdit and ShowEditControl with displayed ones, hence
  // the mapping back with RemapColInv.
  const TCellPos base = BaseCell(RemapCol(Col()), Row());
  // Kind and cache are settled once, when the edit starts. A call during a running text edit skips
  // this block, so CellCache keeps the text from before the typing.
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
    // The special editor is opened right here; returning false keeps the base grid from laying its
    // text editor over it.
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

void TSmartGrid::FormClosing() {
  if (!EditMode) return;
  // What was typed is checked as Enter checks it (without moving on) and
  // stored when the editor goes; a value the validation refuses gives way
  // to the cell's text and goes with the editor.
  if (inplaceKind(EditControl)) {
    if (auto* editor = dynamic_cast<TSmartInplaceEdit*>(InplaceEditor()); editor && EditorMode())
      editor->Validate();
  } else if (SpecialEditor) {
    switch (EditControl) {
      case TEditorType::edSpinEdit:
      case TEditorType::edFloatSpinEdit:
      case TEditorType::edTimeSpinEdit:
      case TEditorType::edDateSpinEdit:
        // The result can be ignored: after a refusal the editor already shows the cell's text
        // again, and HideInplaceEdit below works with that.
        EditSpin()->ValidateValue();
        break;
      case TEditorType::edComboEdit:
      case TEditorType::edComboList:
        EditCombo()->ValidateValue();
        break;
      case TEditorType::edEditBtn:
      case TEditorType::edNumericEditBtn:
      case TEditorType::edFloatEditBtn:
        EditBtn()->ValidateValue();
        break;
      case TEditorType::edUnitEditBtn:
        UnitEditBtn()->ValidateValue();
        break;
      default:  // the pickers, the check box and button, rich text, a link: stored as they are
        break;
    }
  }
  HideInplaceEdit();
}

// A special editor opened by ShowEditor has already used up startEditText_, so typed is empty
// then. For a text editor SelectAll makes the typed text replace the old: 7 typed on a cell with
// 120 gives 7, not 1207.
void TSmartGrid::showInplaceEditor() {
  ShowEditor();
  const std::string typed = startEditText_;
  startEditText_.clear();
  if (typed.empty() || !EditorMode() || !InplaceEditor()->Visible()) return;
  InplaceEditor()->SelectAll();
  vcl::SendCharacter(*InplaceEditor(), 0, {}, typed);
}

// Special editors keep EditMode here, since hiding the text editor does not end their edit;
// HideEditControl clears the flag for them.
void TSmartGrid::EditorHidden() {
  if (inplaceKind(EditControl)) EditMode = false;
}

// Writes CellCache back to the cell. The editor is not closed here, and EditMode stays as it is.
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

namespace {

// Named as the grid's accessor, so that a path of settings reaches it.
template <class T>
T* made(T*& editor, TSmartGrid* grid, const char* name) {
  // Created at the first request, then kept in the referenced pointer for later edits. The grid is
  // the owner, which frees it, and the parent, which shows it. Hiding and disabling come before
  // SetParent, so it cannot appear until showSpecial turns it on.
  if (!editor) {
    editor = new T(grid);
    editor->SetName(name);
    editor->SetVisible(false);
    editor->SetEnabled(false);
    editor->SetParent(grid);
  }
  return editor;
}

}  // namespace

TGridSpin* TSmartGrid::EditSpin() {
  return made(editSpin_, this, "EditSpin");
}
TGridDatePicker* TSmartGrid::EditDate() {
  return made(editDate_, this, "EditDate");
}
TGridCombo* TSmartGrid::EditCombo() {
  return made(editCombo_, this, "EditCombo");
}
TGridCheckBox* TSmartGrid::EditCheck() {
  return made(editCheck_, this, "EditCheck");
}
TGridEditBtn* TSmartGrid::EditBtn() {
  return made(editBtn_, this, "EditBtn");
}
TGridUnitEditBtn* TSmartGrid::UnitEditBtn() {
  return made(unitEditBtn_, this, "UnitEditBtn");
}
TGridButton* TSmartGrid::GridButton() {
  return made(gridButton_, this, "GridButton");
}

// This class has no grid-specific DoExit or KeyDown overrides in use here, so the two handlers
// below do that work.
TSmartRichEdit* TSmartGrid::InplaceRichEdit() {
  if (!FInplaceRichEdit) {
    FInplaceRichEdit = new TSmartRichEdit(this, this);
    FInplaceRichEdit->SetVisible(false);
    FInplaceRichEdit->SetEnabled(false);
    FInplaceRichEdit->SetParent(this);
    FInplaceRichEdit->SetBorderless(true);
    // Leaving the editor stores the text; Escape goes back to the cell's.
    FInplaceRichEdit->OnExit = [this](vcl::TObject*) { HideInplaceEdit(); };
    FInplaceRichEdit->OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
      if (key != vcl::VK_ESCAPE) return;
      // The cell's content is loaded back before the edit ends, so the typing is dropped. The key
      // is zeroed last because DoneInplaceEdit takes it.
      CellToRich(RemapCol(Col()), Row(), FInplaceRichEdit);
      DoneInplaceEdit(key, shift);
      key = 0;
    };
  }
  return FInplaceRichEdit;
}

// HideEditControl stores nothing unless shownEditor_ is set. Enabling and showing come before
// SetFocus, because a hidden or disabled control cannot take the focus.
void TSmartGrid::showSpecial(vcl::TWinControl* editor, vcl::TRect bounds) {
  shownEditor_ = editor;
  editor->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  editor->SetEnabled(true);
  editor->SetVisible(true);
  if (vcl::GetParentForm(editor) && editor->CanFocus()) editor->SetFocus();
}

// Sorts the characters one by one: digits, comma, minus and point go to the number, the others,
// blanks included, to the unit. A cell with 12.5 kg gives 12.5 and the unit with its leading
// blank. An empty cell empties both.
void TSmartGrid::RestoreUnitEditor() {
  TGridUnitEditBtn* unit = UnitEditBtn();
  std::string number, rest;
  for (char c : CurrentCell()) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.')
      number += c;
    else
      rest += c;
  }
  unit->SetText(number);
  unit->SetUnitID(rest);
}

// Sets up and fills the shared control, notes its text in filledEditorText_, shows it and then
// passes on the typed text. col is a displayed column; cell data is read with the real one.
void TSmartGrid::ShowEditControl(int col, int row) {
  Editing = true;
  SpecialEditor = true;
  const vcl::TRect r = CellRect(col, row);
  // One pixel stays free at the right and bottom: a cell of 64 by 24 gets an editor of 63 by 23.
  const int w = r.Width() - 1, h = r.Height() - 1;
  const vcl::TRect placed = vcl::Rect(r.Left, r.Top, r.Left + w, r.Top + h);
  const int real = RemapCol(col);
  const std::string text = GetEditText(col, row);
  CancelMouseMode();
  vcl::TWinControl* editor = nullptr;
  // The grid as it was before the edit was asked for.
  auto abandon = [this] {
    Editing = false;
    SpecialEditor = false;
    EditMode = false;
    startEditText_.clear();
  };
  switch (EditControl) {
    case TEditorType::edSpinEdit:
    case TEditorType::edFloatSpinEdit:
    case TEditorType::edTimeSpinEdit:
    case TEditorType::edDateSpinEdit: {
      TGridSpin* spin = EditSpin();
      try {
        switch (EditControl) {
          case TEditorType::edSpinEdit:
            spin->SetSpinType(TSgSpinType::sptNormal);
            spin->SetValue(Ints(real, row));
            break;
          case TEditorType::edFloatSpinEdit:
            spin->SetSpinType(TSgSpinType::sptFloat);
            spin->SetFloatValue(Floats(real, row));
            break;
          case TEditorType::edTimeSpinEdit:
            spin->SetSpinType(TSgSpinType::sptTime);
            spin->SetText(GetCellEx(real, row));
            break;
          default:
            spin->SetSpinType(TSgSpinType::sptDate);
            spin->SetDateValue(Dates(real, row));
            break;
        }
      } catch (...) {
        // A cell of another type: the edit does not open.
        abandon();
        throw;
      }
      // Read back from the spin, which may write the same value differently from the cell.
      // HideEditControl compares with this text, so an untouched edit does not rewrite the cell.
      filledEditorText_ = spin->Text();
      editor = spin;
      break;
    }
    case TEditorType::edComboEdit:
    case TEditorType::edComboList: {
      TGridCombo* combo = EditCombo();
      const bool list = EditControl == TEditorType::edComboList;
      combo->SetStyle(list ? vcl::TComboBoxStyle::csDropDownList
                           : vcl::TComboBoxStyle::csDropDown);
      combo->SetFlat(Look() == TGridLook::glSoft);
      combo->SetEtched(Look() == TGridLook::glSoft);
      if (list) {
        combo->SetDropDownCount(8);
        // With five items, an unlisted text selects item 2 if ComboIdx is 2, and item 0 if
        // ComboIdx is -1. In an empty list 0 is not below the count, so the index becomes -1.
        int index = combo->Items()->IndexOf(text);
        // Not in the list: the chosen item, else the first; none in an empty list.
        if (index < 0) index = ComboIdx >= 0 ? ComboIdx : 0;
        combo->SetItemIndex(index < combo->Items()->Count() ? index : -1);
      } else {
        combo->SetText(text);
      }
      if (Navigation()->AutoComboDropSize) combo->SizeDropDownWidth();
      // A pick list left as opened keeps the cell's text, in the list or not.
      filledEditorText_ = combo->Text();
      editor = combo;
      break;
    }
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn: {
      TGridEditBtn* btn = EditBtn();
      btn->SetMaxLength(MaxEditLength());
      btn->SetText(text);
      filledEditorText_ = btn->Text();
      editor = btn;
      break;
    }
    case TEditorType::edUnitEditBtn: {
      TGridUnitEditBtn* unit = UnitEditBtn();
      unit->SetMaxLength(MaxEditLength());
      RestoreUnitEditor();
      // Number and unit are joined just as in HideEditControl and TGridUnitEditBtn::ValidateValue;
      // the three must agree, or an untouched cell would count as changed.
      filledEditorText_ = unit->Text() + unit->UnitID();
      editor = unit;
      break;
    }
    case TEditorType::edCheckBox: {
      TGridCheckBox* check = EditCheck();
      check->SetCaption(text);
      check->SetChecked(false);
      editor = check;
      break;
    }
    case TEditorType::edButton: {
      TGridButton* button = GridButton();
      button->SetCaption(text);
      // For a 64 by 24 cell the button measures 65 by 25. Clearing editor keeps the common call
      // below from placing it again.
      showSpecial(button, vcl::Rect(r.Left - 1, r.Top - 1, r.Left + w + 1, r.Top + h + 1));
      editor = nullptr;
      break;
    }
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
    case TEditorType::edTimeEdit: {
      TGridDatePicker* picker = EditDate();
      const bool time = EditControl == TEditorType::edTimeEdit;
      // The kind comes before Fill, which chooses how to read the text by it.
      picker->SetKind(time ? vcl::TDateTimeKind::dtkTime : vcl::TDateTimeKind::dtkDate);
      picker->SetDateMode(EditControl == TEditorType::edDateEditUpDown
                              ? vcl::TDTDateMode::dmUpDown
                              : vcl::TDTDateMode::dmComboBox);
      picker->Fill(text);
      filledEditorText_ = picker->CellText();
      // The time picker takes the cell's height too; the date picker keeps its own.
      showSpecial(picker, vcl::Rect(r.Left, r.Top, r.Left + w, r.Top + (time ? h : picker->Height())));
      editor = nullptr;
      break;
    }
    case TEditorType::edCustom: {
      if (!EditLink) {
        abandon();
        return;
      }
      showCustom(EditLink, r, real, row, text);
      break;
    }
    case TEditorType::edRichEdit: {
      TSmartRichEdit* rich = InplaceRichEdit();
      rich->Font()->Assign(*Font());
      rich->Lock();
      CellToRich(real, row, rich);
      rich->Unlock();
      filledEditorText_ = rich->RichText();
      editor = rich;
      break;
    }
    default:
      abandon();
      return;
  }
  if (editor) showSpecial(editor, placed);
  EditMode = true;
  const std::string typed = startEditText_;
  // Emptied before sending, so that code run by the typed text cannot send it a second time.
  startEditText_.clear();
  if (!typed.empty() && shownEditor_) vcl::SendCharacter(*shownEditor_, 0, {}, typed);
}

// The link creates its control, takes its properties, and gets the value only after
// OnGetEditorProp has run. A handler can thus prepare the editor, for instance fill its list,
// before the value arrives.
void TSmartGrid::showCustom(TEditLink* link, vcl::TRect r, int real, int row,
                            const std::string& text) {
  link->FOwner = this;
  link->FEditCell = vcl::Point(real, row);
  if (link->FEditStyle == TEditStyle::esPopup) {
    // The application owns the popup, not the grid. Its size comes from the link, its corner from
    // the cell in screen coordinates, and losing activation leads to the link's FormExit.
    auto* form = new vcl::TForm(vcl::Application);
    form->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    form->OnDeactivate = [link](vcl::TObject* sender) { link->FormExit(sender); };
    const vcl::TPoint at = ClientToScreen(vcl::Point(r.Left, r.Top));
    form->SetBounds(at.X, at.Y, link->FPopupWidth, link->FPopupHeight);
    link->FPopupForm = form;
    form->Show();
    link->CreateEditor(form);
    link->SetRect(vcl::Rect(0, 0, link->FPopupWidth, link->FPopupHeight));
  } else {
    link->CreateEditor(this);
    link->SetRect(r);
  }
  link->SetVisible(true);
  link->SetCellProps(Color(), Font());
  link->SetProperties();
  if (OnGetEditorProp) {
    TGetEditorPropEvent handler = OnGetEditorProp;
    handler(this, real, row, link);
  }
  link->SetEditorValue(text);
  // What the cell is compared with when the link stores its value.
  filledEditorText_ = link->GetEditorValue();
  link->SetFocus(true);
  shownEditor_ = link->GetEditControl();
}

// Values go to Row() whatever row is passed, so the call must come before the selection moves.
// SpecialEditor and shownEditor_ are cleared early: hiding a focused editor sets off its DoExit,
// which asks for the close again, and that nested call must not store a second time.
void TSmartGrid::HideEditControl(int col, int row) {
  (void)row;
  const bool special = SpecialEditor;
  SpecialEditor = false;
  startEditText_.clear();
  const int real = RemapCol(col);
  if (special && EditControl == TEditorType::edCustom) {
    // The link stores its value itself; a popup's form goes with the link's exit.
    vcl::TWinControl* control = shownEditor_;
    shownEditor_ = nullptr;
    // Asked before hiding, since a hidden control loses the focus. The grid takes the focus back
    // only if the editor had it, so a click into another control keeps it.
    const bool hadFocus = control && control->Focused();
    if (EditLink && EditLink->FEditStyle != TEditStyle::esPopup) EditLink->SetVisible(false);
    EditMode = false;
    if (hadFocus && vcl::GetParentForm(this) && CanFocus()) SetFocus();
    DoneEditing();
    return;
  }
  if (special && shownEditor_) {
    vcl::TWinControl* editor = shownEditor_;
    shownEditor_ = nullptr;
    switch (EditControl) {
      case TEditorType::edSpinEdit:
      case TEditorType::edTimeSpinEdit:
      case TEditorType::edFloatSpinEdit:
      case TEditorType::edDateSpinEdit: {
        TGridSpin* spin = EditSpin();
        // Floats and dates are stored through their typed setters, integers and times as text.
        if (EditorChanged(spin->Text())) {
          if (EditControl == TEditorType::edFloatSpinEdit)
            SetFloats(real, Row(), spin->FloatValue());
          else if (EditControl == TEditorType::edDateSpinEdit)
            SetDates(real, Row(), spin->DateValue());
          else
            SetCellEx(real, Row(), spin->Text());
        }
        break;
      }
      case TEditorType::edComboEdit:
      case TEditorType::edComboList:
        if (EditorChanged(EditCombo()->Text())) SetCellEx(real, Row(), EditCombo()->Text());
        break;
      case TEditorType::edEditBtn:
      case TEditorType::edNumericEditBtn:
      case TEditorType::edFloatEditBtn:
        if (EditorChanged(EditBtn()->Text())) SetCellEx(real, Row(), EditBtn()->Text());
        break;
      case TEditorType::edDateEdit:
      case TEditorType::edDateEditUpDown:
      case TEditorType::edTimeEdit: {
        // The same form as the text noted at opening, so a picker opened on an empty cell and left
        // alone keeps it empty.
        const std::string value = EditDate()->CellText();
        if (EditorChanged(value)) SetCellEx(real, Row(), value);
        break;
      }
      case TEditorType::edRichEdit:
        if (EditorChanged(InplaceRichEdit()->RichText())) RichToCell(real, Row(), InplaceRichEdit());
        break;
      case TEditorType::edUnitEditBtn: {
        const std::string value = UnitEditBtn()->Text() + UnitEditBtn()->UnitID();
        if (EditorChanged(value)) SetCellEx(real, Row(), value);
        break;
      }
      default:
        break;
    }
    const bool hadFocus = editor->Focused();
    editor->SetEnabled(false);
    editor->SetVisible(false);
    // Cleared before the grid gets the focus, so code reacting to the focus finds the edit over.
    EditMode = false;
    if (hadFocus && vcl::GetParentForm(this) && CanFocus()) SetFocus();
  }
  if (inplaceKind(EditControl)) TStringGrid::HideEditor();
  DoneEditing();
}

}  // namespace grid
