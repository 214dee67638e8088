// The smart grid's keyboard: keys (home and end rows, tab over merged
// cells, the clipboard shortcuts, inserting and deleting rows, select-all,
// disjunct row marks, space on check boxes and radio cells), characters
// (the editor start, the keypad decimal separator, the incremental search),
// focus, the validation of an edited cell and the exits of the in-place
// editor and of custom editor links.

#include <QString>

#include <algorithm>

#include "grid/edit_link.h"
#include "grid/smart_grid.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TGridOption;
using vcl::TShiftState;
using vcl::TShiftStateItem;
using vcl::TStringGrid;

namespace {

// The characters of a UTF-8 text: where each starts.
std::vector<size_t> characterStarts(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so every other byte starts a character. "aé"
  // is the bytes 61 C3 A9 and gives {0, 1}; an empty text gives an empty list.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

// Upper-cased by the Unicode rules, not only ASCII.
std::string upperText(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toUpper()
      .toStdString();
}

// The first n characters of text.
std::string firstCharacters(const std::string& text, size_t n) {
  const std::vector<size_t> starts = characterStarts(text);
  // starts[n] is where the character after the wanted ones begins, so the cut never splits a
  // character. For "aéb" and n = 2 the starts are {0, 1, 3} and the result is the first 3 bytes,
  // "aé".
  return n >= starts.size() ? text : text.substr(0, starts[n]);
}

}  // namespace

// ---- keys --------------------------------------------------------------------------

void TSmartGrid::gridKeyDown(uint16_t& key, TShiftState shift) {
  // The base class gets key by reference and may change it, so the steps after TBaseGrid::KeyDown
  // test this copy. For the same reason col and row hold the cell the key was pressed in, while
  // later calls of Row() give the cell reached.
  const uint16_t pressed = key;
  const vcl::TGridRect before = Selection();
  const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
  const bool shifted = shift.Contains(TShiftStateItem::ssShift);
  const bool alt = shift.Contains(TShiftStateItem::ssAlt);
  const int col = Col(), row = Row();

  if (key == vcl::VK_SPACE && HasStaticEdit(col, row)) {
    // goEditing gives the starting answer, which GetCellReadOnly may change through the reference
    // for this cell.
    bool canEdit = Options().Contains(TGridOption::goEditing);
    GetCellReadOnly(col, row, canEdit);
    if (canEdit) {
      if (HasCheckBox(col, row)) {
        ToggleCheck(col, row, false);
        // Read back after the toggle, so the handler receives the new state and not the one before
        // the key.
        bool state = false;
        GetCheckBoxState(col, row, state);
        if (OnCheckBoxClick) {
          // The handler runs from a copy, so it may reassign or clear the event without destroying
          // the function being executed. The other events here are called the same way.
          TCheckBoxClickEvent handler = OnCheckBoxClick;
          handler(this, col, row, state);
        }
      } else if (IsRadio(col, row)) {
        ToggleRadio(col, row, false);
        int idx = -1;
        GetRadioIdx(col, row, idx);
        if (OnRadioClick) {
          TRadioClickEvent handler = OnRadioClick;
          handler(this, col, row, idx);
        }
      }
    }
  }

  if (Navigation()->HomeEndKey == THomeEndAction::heFirstLastRow &&
      (key == vcl::VK_HOME || key == vcl::VK_END)) {
    int target = TStringGrid::FixedRows();
    // With a visible floating footer and more than two rows, End stops one row earlier: 10 rows
    // give row 8 instead of 9. The std::max below keeps the target from falling into the fixed
    // rows when there are no others.
    if (key == vcl::VK_END)
      target = FloatingFooter()->Visible && RowCount() > 2 ? RowCount() - 2 : RowCount() - 1;
    FocusCell(Col(), std::max(target, TStringGrid::FixedRows()), false);
    SelectBaseCell();
    key = 0;
    return;
  }
  if (key == vcl::VK_TAB && Options().Contains(TGridOption::goTabs) && IsMergedCell(col, row)) {
    TabEdit(shifted);
    key = 0;
    return;
  }

  TBaseGrid::KeyDown(key, shift);
  // Both the rectangle left behind and the new one are repainted, since cells may have lost or
  // gained the selection.
  if (SelectionRectangle() && !(Selection() == before)) {
    InvalidateGridRect(before);
    InvalidateGridRect(Selection());
    moveSelection_ = Selection();
  }

  TNavigation* nav = Navigation();
  // Without a handler the action runs; a handler can stop it by setting allow to false. The key is
  // consumed either way, so a refused shortcut does not go on to another action.
  auto clipboardAction = [&](TClipboardEvent& event, void (TSmartGrid::*action)()) {
    bool allow = true;
    if (event) {
      TClipboardEvent handler = event;
      handler(this, allow);
    }
    if (allow) (this->*action)();
    key = 0;
  };
  if (nav->AllowClipboardShortCuts) {
    // Comes before the row deletion and returns, so Shift+Delete cuts. With the shortcuts switched
    // off it does not delete a row either, because that step requires Shift to be up.
    if ((ctrl && pressed == 'X') || (shifted && !ctrl && pressed == vcl::VK_DELETE))
      return clipboardAction(OnClipboardCut, &TSmartGrid::CutSelectionToClipboard);
    if ((ctrl && pressed == 'V') || (shifted && !ctrl && pressed == vcl::VK_INSERT))
      return clipboardAction(OnClipboardPaste, &TSmartGrid::PasteSelectionFromClipboard);
    if (ctrl && (pressed == 'C' || pressed == vcl::VK_INSERT))
      return clipboardAction(OnClipboardCopy, &TSmartGrid::CopySelectionToClipboard);
  }
  if (pressed == vcl::VK_INSERT && !ctrl && !shifted && !alt && nav->AllowInsertRow) {
    bool canInsert = true;
    if (OnCanInsertRow) {
      TCanInsertRowEvent handler = OnCanInsertRow;
      handler(this, Row(), canInsert);
    }
    if (canInsert) {
      // With the cursor on row 3, pInsertAfter inserts at 4 and the focus then follows to the new
      // row. Otherwise the row goes in at 3, which is already the current index, so no move is
      // needed.
      const int at = nav->InsertPosition == TInsertPosition::pInsertAfter ? Row() + 1 : Row();
      InsertRows(at, 1);
      if (OnAutoInsertRow) {
        TAutoInsertRowEvent handler = OnAutoInsertRow;
        handler(this, at);
      }
      if (nav->InsertPosition == TInsertPosition::pInsertAfter) FocusCell(Col(), at, false);
      CalcFooter(-1);
    }
  }
  if (ctrl && pressed == 'A' && Options().Contains(TGridOption::goRowSelect) &&
      Options().Contains(TGridOption::goRangeSelect)) {
    // Fixed columns and rows, right fixed columns and footers stay outside: 8 columns with one
    // fixed on the right give 6 as the right edge.
    SetSelection(vcl::TGridRect{TStringGrid::FixedCols(), TStringGrid::FixedRows(),
                                ColCount() - fixedRightCols_ - 1,
                                RowCount() - fixedFooters_ - 1});
    key = 0;
    return;
  }
  const bool disjunct = MouseActions()->DisjunctRowSelect;
  if (disjunct && (pressed == vcl::VK_UP || pressed == vcl::VK_DOWN)) {
    // A plain arrow key clears the row marks, Shift marks the selected range, and Ctrl alone adds
    // the current row to the marks.
    if (!shifted && !ctrl)
      ClearRowSelect();
    else if (shifted)
      SelectToRowSelect(false);
    else
      SetRowSelect(Row(), true);
  }
  if (disjunct && pressed == vcl::VK_SPACE && Row() < RowCount())
    SetRowSelect(Row(), !GetRowSelect(Row()));
  if (pressed == vcl::VK_DELETE && !alt && !shifted && nav->AllowDeleteRow &&
      RowCount() - fixedFooters_ > TStringGrid::FixedRows()) {
    bool canDelete = true;
    // Kept before the handler is asked, so the row it approved is the one deleted and reported
    // even if the handler moves the cursor.
    const int at = Row();
    if (OnCanDeleteRow) {
      TCanDeleteRowEvent handler = OnCanDeleteRow;
      handler(this, at, canDelete);
    }
    if (canDelete) {
      // The last normal row is emptied instead of removed, so one always remains. With 3 rows, 1
      // fixed and 1 footer, 3 - 1 - 1 = 1 takes this branch. OnAutoDeleteRow is called in both
      // cases.
      if (RowCount() - fixedFooters_ - TStringGrid::FixedRows() == 1)
        ClearRows(at, 1);
      else
        RemoveRows(at, 1);
      if (OnAutoDeleteRow) {
        TAutoDeleteRowEvent handler = OnAutoDeleteRow;
        handler(this, at);
      }
      CalcFooter(-1);
    }
  }
  if (pressed == vcl::VK_TAB && Options().Contains(TGridOption::goTabs) && fixedRightCols_ > 0 &&
      col == ColCount() - fixedRightCols_ - 1) {
    // Goes to the row after the one the key was pressed in; past the last row above the footers it
    // wraps to the first normal row.
    int next = row + 1;
    if (next > RowCount() - fixedFooters_ - 1) next = TStringGrid::FixedRows();
    FocusCell(TStringGrid::FixedCols(), next, false);
    key = 0;
  }
}

void TSmartGrid::KeyUp(uint16_t& key, TShiftState shift) {
  switch (key) {
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
    case vcl::VK_END:
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT:
    case vcl::VK_UP:
    case vcl::VK_DOWN:
    case vcl::VK_INSERT:
    case vcl::VK_DELETE:
      // Navigating or editing with these keys ends the running search, so the next typed character
      // starts a new one.
      searchInc_.clear();
      break;
    default:
      break;
  }
  const uint16_t released = key;
  TBaseGrid::KeyUp(key, shift);
  if (!Navigation()->AlwaysEdit) return;
  const bool arrow = released == vcl::VK_LEFT || released == vcl::VK_RIGHT ||
                     released == vcl::VK_UP || released == vcl::VK_DOWN;
  if (arrow || (released == vcl::VK_TAB && Options().Contains(TGridOption::goTabs)))
    ShowInplaceEdit();
}

// The character step before the key-press handling of smart_grid_access:
// the keypad's "." and the editor start. Answers whether the character is
// done with.
bool TSmartGrid::characterTyped(char& key) {
  // The replaced character is used by everything below, so with "," as the separator the editor
  // starts with "," too.
  if (ExcelStyleDecimalSeparator && key == '.' && vcl::CurrentKeyStroke().Keypad)
    key = rtl::FormatSettings.DecimalSeparator;
  // gridKeyDown has already toggled the check box or radio cell for this Space, so the character
  // is reported as done.
  if (key == ' ' && HasStaticEdit(Col(), Row())) return true;
  // Backspace and printable characters start the edit; other control characters such as Enter (13)
  // are left to the caller. The cast matters because bytes from 0x80 up are negative where char is
  // signed.
  if (Options().Contains(TGridOption::goEditing) &&
      (key == '\b' || static_cast<unsigned char>(key) >= 32)) {
    const std::string& typed = vcl::CurrentKeyStroke().Text;
    // One char holds only a single byte of a non-ASCII character, so the full text of the key
    // stroke is taken for those.
    startEditText_ = static_cast<unsigned char>(key) >= 0x80 && !typed.empty()
                         ? typed
                         : std::string(1, key);
    if (!HasStaticEdit(Col(), Row()) && ShowInplaceEditor) ShowInplaceEditor();
    return true;
  }
  return false;
}

void TSmartGrid::growSearch(char key) {
  const std::string& typed = vcl::CurrentKeyStroke().Text;
  const std::string character =
      static_cast<unsigned char>(key) >= 0x80 && !typed.empty() ? typed : std::string(1, key);
  if (!Navigation()->AutoGotoIncremental) {
    searchInc_ = character;
  } else if (key == '\b') {
    const std::vector<size_t> starts = characterStarts(searchInc_);
    // Removes the last character whole: "aé" has starts {0, 1}, so erasing from 1 leaves "a". An
    // empty search text stays empty.
    if (!starts.empty()) searchInc_.erase(starts.back());
  } else {
    searchInc_ += character;
  }
}

std::string TSmartGrid::SearchText() const { return upperText(searchInc_); }

// ---- the incremental search --------------------------------------------------------

int TSmartGrid::Search(const std::string& text) {
  VCL_RUN_ON_MAIN_THREAD(Search(text));
  if (RowCount() < 2) return -1;
  const int col = SortSettings()->Show ? SortSettings()->Column : 1;
  // The text must already be upper-cased, as SearchText returns it, because only the cell's side
  // is converted. For "AB" the cell "abacus" is cut to "ab", becomes "AB" and matches. Counting
  // characters instead of bytes keeps non-ASCII texts comparable. An empty text matches the first
  // non-fixed row.
  const size_t length = characterStarts(text).size();
  for (int r = TStringGrid::FixedRows(); r < RowCount(); ++r)
    if (upperText(firstCharacters(GetCellEx(col, r), length)) == text) return r;
  return -1;
}

// ---- tabbing over merged cells -----------------------------------------------------

void TSmartGrid::TabEdit(bool backward) {
  const int firstCol = TStringGrid::FixedCols();
  const int lastCol = ColCount() - fixedRightCols_ - 1;
  const int firstRow = TStringGrid::FixedRows();
  const int lastRow = RowCount() - fixedFooters_ - 1;
  int col = Col(), row = Row();
  if (backward) {
    if (col > firstCol) {
      --col;
    } else {
      col = lastCol;
      row = row > firstRow ? row - 1 : lastRow;
    }
  } else {
    // Skips the columns the merged cell covers: from column 2 with a span of 1 the next stop is 2
    // + 1 + 1 = 4. Past the last column the move goes on in the next row, and from the last row
    // back to the first.
    const int after = col + CellSpan(col, row).Col + 1;
    if (after <= lastCol) {
      col = after;
    } else {
      col = firstCol;
      row = row < lastRow ? row + 1 : firstRow;
    }
  }
  FocusCell(col, row, false);
}

// ---- focus -------------------------------------------------------------------------

void TSmartGrid::DoEnter() {
  // DoneInplaceEdit sets this flag while it returns the focus to the grid, so that return does not
  // select the cell again.
  if (blockFocus_) return;
  struct Init {
    TSmartGrid* grid;
    // Runs on leaving DoEnter, after SelectCell, and so uses the cell that is current by then.
    ~Init() { grid->InitValidate(grid->Col(), grid->Row()); }
  } init{this};
  TBaseGrid::DoEnter();
  SelectCell(Col(), Row());
}

void TSmartGrid::DoExit() {
  TBaseGrid::DoExit();
  // The focus going to the grid's own editor leaves the edit open.
  vcl::TCustomForm* form = vcl::GetParentForm(this);
  vcl::TWinControl* next = form ? form->ActiveControl() : nullptr;
  // The check covers direct children of the grid only.
  if (next && next->Parent() == this) return;
  if (!Options().Contains(TGridOption::goAlwaysShowEditor)) HideInplaceEdit();
}

void TSmartGrid::Click() {
  TBaseGrid::Click();
  entered_ = false;
  InitValidate(Col(), Row());
}

// ---- validation --------------------------------------------------------------------

bool TSmartGrid::ValidateCell(const std::string& value) {
  VCL_RUN_ON_MAIN_THREAD(ValidateCell(value));
  // Without an open edit there is nothing to check. A nested call, say from a handler or from
  // FocusCell below, is accepted at once and cannot start a second validation.
  if (!Editing || validating_) return true;
  Editing = false;
  validating_ = true;
  struct Done {
    bool& flag;
    // Clears the flag on every way out, including an exception thrown by a handler; otherwise
    // later values would be accepted unchecked.
    ~Done() { flag = false; }
  } done{validating_};
  bool valid = true;
  const int col = RemapCol(oldCol_);
  const int row = oldRow_;
  if (value != oldCellText_ || AlwaysValidate) {
    UpdateCell(col);
    // The text passes through correction, the handler and error marking in that order, and each
    // step sees what the one before it left.
    std::string s = value;
    if (cellChecker_ && cellChecker_->AutoCorrect) s = cellChecker_->Correct(col, row, s);
    if (OnCellValidate) {
      TCellValidateEvent handler = OnCellValidate;
      handler(this, col, row, s, valid);
    }
    if (cellChecker_ && cellChecker_->AutoMarkError) s = cellChecker_->MarkError(col, row, s);
    CellsChanged(vcl::Rect(col, row, col, row));
    if (valid) {
      SetCellEx(col, row, s);
    } else {
      // A replacement text is stored even when the value is refused; otherwise the old text
      // returns. With "12" in the cell and "abc" typed, an untouched refusal restores "12", while
      // a handler that sets "0" leaves "0".
      SetCellEx(col, row, s != value ? s : oldCellText_);
      modified_ = oldModifiedValue_;
      const bool was = disableChange_;
      disableChange_ = true;
      FocusCell(oldCol_, row, false);
      disableChange_ = was;
      // Cleared at the top, so it has to be set again before the editor reopens: ValidateCell
      // accepts everything while Editing is false.
      Editing = true;
      ShowInplaceEdit();
    }
    oldCellText_ = GetCellEx(col, row);
  }
  InitValidate(Col(), Row());
  return valid;
}

// ---- the in-place editor's exits ---------------------------------------------------

void TSmartGrid::ShowInplaceEdit() {
  if (HasStaticEdit(Col(), Row())) return;
  if (ShowInplaceEditor) ShowInplaceEditor();
}

void TSmartGrid::HideInplaceEdit() {
  // Makes repeated calls harmless, as several exits lead here: DoExit, DoneInplaceEdit and
  // TEditLink::HideEditor.
  if (!EditMode) return;
  if (HideInplaceEditor) HideInplaceEditor();
  EditMode = false;
  SelectCell(Col(), Row());
}

void TSmartGrid::DoneInplaceEdit(uint16_t& key, TShiftState shift) {
  blockFocus_ = true;
  struct Unblock {
    bool& flag;
    ~Unblock() { flag = false; }
  } unblock{blockFocus_};
  HideInplaceEdit();
  // Only Tab and the arrows are replayed as grid keys, after the editor has gone. gridKeyDown may
  // set key to 0, and the Enter test at the end reads the same variable.
  const bool handOver = key == vcl::VK_TAB || key == vcl::VK_LEFT || key == vcl::VK_RIGHT ||
                        key == vcl::VK_UP || key == vcl::VK_DOWN;
  if (handOver) gridKeyDown(key, shift);
  const bool alwaysEdit = Navigation()->AlwaysEdit;
  // Switched off only while SetFocus runs and then put back, so code triggered by the focus change
  // sees it as false.
  Navigation()->AlwaysEdit = false;
  if (CanFocus()) SetFocus();
  Navigation()->AlwaysEdit = alwaysEdit;
  if (key == vcl::VK_RETURN) AdvanceEdit(Col(), Row(), false, true, true);
}

void TSmartGrid::DoneEditing() {
  if (OnEditingDone) {
    vcl::TNotifyEvent handler = OnEditingDone;
    handler(this);
  }
}

void TSmartGrid::EllipsClick(const std::string& s, std::string& result) {
  // Preset to the incoming text, so without a handler the caller gets its own text back unchanged.
  result = s;
  if (OnEllipsClick) {
    TEllipsClickEvent handler = OnEllipsClick;
    handler(this, RemapCol(Col()), Row(), result);
  }
}

std::string TSmartGrid::GetEditText(int col, int row) {
  const std::string text = GetCellEx(RemapCol(col), row);
  return EditWithTags ? text : HTMLStrip(text);
}

void TSmartGrid::SetEditText(int col, int row, const std::string& value) {
  SetCellEx(RemapCol(col), row, value);
}

std::string TSmartGrid::CurrentCell() const { return GetCellEx(RemapCol(Col()), Row()); }

void TSmartGrid::SetCurrentCell(const std::string& text) { SetCellEx(RemapCol(Col()), Row(), text); }

// ---- custom editor links -----------------------------------------------------------

void TEditLink::SetCellValue(const std::string& s) {
  if (FOwner) FOwner->SetCurrentCell(s);
}

void TEditLink::HideEditor() {
  // Only a value the user changed reaches the cell.
  const std::string value = GetEditorValue();
  // The value is written before HideInplaceEdit, which selects the cell again, and before the
  // control is hidden.
  if (FOwner && FOwner->EditorChanged(value)) SetCellValue(value);
  if (FOwner) FOwner->HideInplaceEdit();
  if (vcl::TWinControl* control = GetEditControl()) control->Hide();
}

void TEditLink::EditExit() {
  HideEditor();
  if (FEditStyle == TEditStyle::esPopup && FPopupForm) {
    // Freed once its running handlers (its own deactivation among them)
    // have returned.
    vcl::TCustomForm* form = FPopupForm;
    // Cleared before Release, so an EditExit arriving again finds no form and does not release it
    // twice.
    FPopupForm = nullptr;
    form->Release();
  }
}

void TEditLink::FormExit(vcl::TObject*) {
  // A forced exit only stores a changed value; it neither hides the editor nor releases the popup
  // form, which the normal way through EditExit does.
  if (FForcedExit) {
    const std::string value = GetEditorValue();
    if (FOwner && FOwner->EditorChanged(value)) SetCellValue(value);
  }
  else
    EditExit();
}

}  // namespace grid
