/*
 * Provides the controls that the grid lays over a cell while it is edited, from check box and spin
 * to combo and button. They work on the grid's current cell, so a value has to be stored before
 * the selection moves. Escape puts the cell's content back, while keys that finish an edit may
 * first have ValidateValue write and check the value; a refusal keeps the editor open. Otherwise
 * the grid closes the edit. Losing the focus leads there too, as DoExit has the grid hide the
 * editor before the base class reacts.
 */
#include "grid/grid_editors.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "grid/smart_grid.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/canvas.h"

namespace grid {

using vcl::TShiftState;
using vcl::TShiftStateItem;

namespace {

// Throws for a null owner as well, since the cast then gives null. The editors can therefore use
// FGrid without testing it.
TSmartGrid* gridOf(vcl::TComponent* owner) {
  auto* grid = dynamic_cast<TSmartGrid*>(owner);
  if (!grid) throw rtl::Exception("Invalid class typecast");
  return grid;
}

// Without goTabs the editors leave Tab to the form, which moves the focus to the next control.
bool tabWanted(const TSmartGrid* grid) {
  return grid->Options().Contains(vcl::TGridOption::goTabs);
}

// The validation step of Enter and the vertical keys: the cell takes the
// editor's text (only when the user changed it) and is validated. A
// refused value puts the cell's text back into the editor (with reread an
// accepted one too: the validation may have changed it), the caret at its
// end.
template <class Editor>
bool validated(TSmartGrid* grid, Editor& editor, bool reread) {
  // The new text is written to the cell before it is checked, so ValidateCell and its handlers see
  // it in place and may change it. What the editor shows afterwards is therefore read from the
  // cell, not from text. Unchanged text counts as valid without a check.
  const std::string text = editor.Text();
  auto show = [&editor](const std::string& t) {
    editor.SetText(t);
    editor.SetSelStart(static_cast<int>(t.size()));
  };
  if (!grid->EditorChanged(text)) return true;
  grid->SetCurrentCell(text);
  if (!grid->ValidateCell(text)) {
    show(grid->CurrentCell());
    return false;
  }
  if (reread) show(grid->CurrentCell());
  // Tells the grid the text as the cell now holds it, which may differ from what was typed.
  grid->EditorStored(grid->CurrentCell());
  return true;
}

}  // namespace

// ---- TGridCheckBox ----------------------------------------------------------------------

const vcl::TClassInfo& TGridCheckBox::StaticClass() {
  // Built at the first call and kept, so later calls return the same object. The other StaticClass
  // methods work alike.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridCheckBox>("TGridCheckBox", &vcl::TCheckBox::StaticClass()).Build();
  return info;
}

TGridCheckBox::TGridCheckBox(vcl::TComponent* owner)
    : vcl::TCheckBox(owner), FGrid(gridOf(owner)) {}

// When the grid itself hides the focused editor, this runs in the middle of HideEditControl. The
// flags cleared there keep the second request from storing again.
void TGridCheckBox::DoExit() {
  FGrid->HideInplaceEdit();
  vcl::TCheckBox::DoExit();
}

bool TGridCheckBox::WantsKey(uint16_t key) const {
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_LEFT ||
         key == vcl::VK_RIGHT || key == vcl::VK_UP || key == vcl::VK_DOWN;
}

// The base class sees the key first and may clear it, in which case nothing below happens. Escape
// only adds the caption reset and then closes like the rest. After closing, Enter advances to the
// next cell, Up and Down are sent on to the grid, and the other keys leave the selection where it
// is.
void TGridCheckBox::KeyDown(uint16_t& key, TShiftState shift) {
  vcl::TCheckBox::KeyDown(key, shift);
  switch (key) {
    case vcl::VK_ESCAPE:
      SetCaption(FGrid->CurrentCell());
      [[fallthrough]];
    case vcl::VK_RETURN:
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
    case vcl::VK_END:
    case vcl::VK_LEFT:
    case vcl::VK_UP:
    case vcl::VK_RIGHT:
    case vcl::VK_DOWN: {
      // Kept because key is cleared before the edit is closed, while the code below still has to
      // know which key it was.
      const uint16_t pressed = key;
      key = 0;
      FGrid->HideInplaceEdit();
      if (FGrid->CanFocus()) FGrid->SetFocus();
      if (pressed == vcl::VK_RETURN)
        FGrid->AdvanceEdit(FGrid->Col(), FGrid->Row(), false, true, true);
      if (pressed == vcl::VK_UP || pressed == vcl::VK_DOWN) {
        uint16_t k = pressed;
        FGrid->SendKey(k, shift);
      }
      break;
    }
    default:
      break;
  }
}

// ---- TGridSpin --------------------------------------------------------------------------

const vcl::TClassInfo& TGridSpin::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridSpin>("TGridSpin", &TSgSpinEdit::StaticClass()).Build();
  return info;
}

TGridSpin::TGridSpin(vcl::TComponent* owner) : TSgSpinEdit(owner), FGrid(gridOf(owner)) {
  // Set once, at creation. The grid reuses one spin, so limits changed later also hold for the
  // following edits.
  MaxValue = 100;
  MinValue = 0;
  Increment = 1;
}

void TGridSpin::DoExit() {
  FGrid->HideInplaceEdit();
  TSgSpinEdit::DoExit();
}

bool TGridSpin::WantsKey(uint16_t key) const {
  if (key == vcl::VK_TAB) return tabWanted(FGrid);
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || TSgSpinEdit::WantsKey(key);
}

// Called after the base class has stepped, so the handlers get the new value. The spin type
// decides which event is raised.
void TGridSpin::spinClicked(bool up) {
  const int col = FGrid->Col(), row = FGrid->Row();
  switch (SpinType()) {
    case TSgSpinType::sptNormal:
      if (FGrid->OnSpinClick) FGrid->OnSpinClick(FGrid, col, row, Value(), up);
      break;
    case TSgSpinType::sptFloat:
      if (FGrid->OnFloatSpinClick) FGrid->OnFloatSpinClick(FGrid, col, row, FloatValue(), up);
      break;
    case TSgSpinType::sptDate:
      if (FGrid->OnDateSpinClick) FGrid->OnDateSpinClick(FGrid, col, row, DateValue(), up);
      break;
    case TSgSpinType::sptTime:
      if (FGrid->OnTimeSpinClick) FGrid->OnTimeSpinClick(FGrid, col, row, TimeValue(), up);
      break;
  }
}

void TGridSpin::UpClick() {
  TSgSpinEdit::UpClick();
  spinClicked(true);
}

void TGridSpin::DownClick() {
  TSgSpinEdit::DownClick();
  spinClicked(false);
}

void TGridSpin::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vcl::VK_UP || key == vcl::VK_DOWN) {
    TSgSpinEdit::KeyDown(key, shift);
    return;
  }
  const bool integer = SpinType() == TSgSpinType::sptNormal;
  const bool decimal = SpinType() == TSgSpinType::sptFloat;
  if (key == vcl::VK_PRIOR || key == vcl::VK_NEXT || key == vcl::VK_HOME || key == vcl::VK_END) {
    const bool up = key == vcl::VK_PRIOR || key == vcl::VK_HOME;
    if (integer) {
      // A step that would pass a limit is left out, not shortened: with a maximum of 100 and an
      // increment of 5, Page Up on 98 keeps 98. Home goes to the maximum and End to the minimum.
      const int v = Value();
      if (key == vcl::VK_PRIOR && v + Increment <= MaxValue) SetValue(v + Increment);
      if (key == vcl::VK_NEXT && v - Increment >= MinValue) SetValue(v - Increment);
      if (key == vcl::VK_HOME) SetValue(MaxValue);
      if (key == vcl::VK_END) SetValue(MinValue);
    } else if (decimal) {
      const double v = FloatValue();
      if (key == vcl::VK_PRIOR && v + IncrementFloat <= MaxFloatValue)
        SetFloatValue(v + IncrementFloat);
      if (key == vcl::VK_NEXT && v - IncrementFloat >= MinFloatValue)
        SetFloatValue(v - IncrementFloat);
      if (key == vcl::VK_HOME) SetFloatValue(MaxFloatValue);
      if (key == vcl::VK_END) SetFloatValue(MinFloatValue);
    }
    if (FGrid->OnSpinClick) FGrid->OnSpinClick(FGrid, FGrid->Col(), FGrid->Row(), Value(), up);
    key = 0;
    return;
  }
  if (key == vcl::VK_TAB || key == vcl::VK_RETURN || key == vcl::VK_ESCAPE) {
    // Escape skips the check, as its text comes from the cell. Tab is validated like Enter here;
    // after a refusal the key is swallowed and the spin stays open. DoneInplaceEdit needs the key,
    // so it is cleared afterwards.
    if (key == vcl::VK_ESCAPE) {
      SetText(FGrid->CurrentCell());
    } else if (!ValidateValue()) {
      key = 0;
      return;
    }
    FGrid->DoneInplaceEdit(key, shift);
    key = 0;
    return;
  }
  TSgSpinEdit::KeyDown(key, shift);
}

bool TGridSpin::ValidateValue() {
  return validated(FGrid, *this, false);
}

void TGridSpin::KeyPress(char& key) {
  // KeyDown has dealt with Enter and Tab already; their characters must not reach the edit as
  // input.
  if (key == '\r' || key == '\t') {
    key = 0;
    return;
  }
  TSgSpinEdit::KeyPress(key);
}

// ---- TGridDatePicker --------------------------------------------------------------------

const vcl::TClassInfo& TGridDatePicker::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridDatePicker>("TGridDatePicker", &vcl::TDateTimePicker::StaticClass())
          .Build();
  return info;
}

TGridDatePicker::TGridDatePicker(vcl::TComponent* owner)
    : vcl::TDateTimePicker(owner), FGrid(gridOf(owner)) {}

// bothParts_ notes whether the cell held a date and a time, so that CellText does not lose the
// part the picker hides. A date-time counts days, the time being the fraction: 45000.25 has a time
// part, 45000 has none, and midnight therefore counts as a date alone.
void TGridDatePicker::Fill(const std::string& cell) {
  const bool time = Kind() == vcl::TDateTimeKind::dtkTime;
  rtl::TDateTime value = 0;
  bool read = false;
  if (time) {
    read = rtl::TryStrToTime(cell, value);
    if (!read && rtl::TryStrToDateTime(cell, value)) read = bothParts_ = true;
    else bothParts_ = false;
  } else {
    read = rtl::TryStrToDateTime(cell, value);
    bothParts_ = read && value != std::trunc(value);
  }
  // An empty or unreadable cell starts at the current moment, and CellText then gives just the
  // part that the kind stands for.
  if (!read) {
    value = rtl::Now();
    bothParts_ = false;
  }
  SetDateTime(value);
}

std::string TGridDatePicker::CellText() const {
  if (bothParts_) return rtl::DateTimeToStr(DateTime());
  return Kind() == vcl::TDateTimeKind::dtkTime ? rtl::TimeToStr(DateTime())
                                               : rtl::DateToStr(DateTime());
}

void TGridDatePicker::DoExit() {
  FGrid->HideInplaceEdit();
  vcl::TDateTimePicker::DoExit();
}

bool TGridDatePicker::WantsKey(uint16_t key) const {
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_PRIOR ||
         key == vcl::VK_NEXT || key == vcl::VK_END || vcl::TDateTimePicker::WantsKey(key);
}

void TGridDatePicker::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_PRIOR ||
      key == vcl::VK_NEXT || key == vcl::VK_END) {
    if (key == vcl::VK_ESCAPE) Fill(FGrid->CurrentCell());
    // With the calendar open these keys belong to it and go to the base class; the edit ends only
    // when it is closed. No check is made here, as closing stores the picker's value.
    if (!DroppedDown()) {
      FGrid->DoneInplaceEdit(key, shift);
      key = 0;
      return;
    }
  }
  vcl::TDateTimePicker::KeyDown(key, shift);
}

// ---- TGridCombo -------------------------------------------------------------------------

const vcl::TClassInfo& TGridCombo::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridCombo>("TGridCombo", &TSGComboBox::StaticClass()).Build();
  return info;
}

TGridCombo::TGridCombo(vcl::TComponent* owner) : TSGComboBox(owner), FGrid(gridOf(owner)) {
  SetButtonWidth(16);
}

void TGridCombo::DoExit() {
  // The text is taken before the grid closes the edit. With LookupHistory a new text joins the
  // list; empty and listed ones do not.
  const std::string text = Text();
  if (FGrid->LookupHistory && !text.empty() && Items()->IndexOf(text) < 0) Items()->Add(text);
  FGrid->HideInplaceEdit();
  TSGComboBox::DoExit();
}

bool TGridCombo::WantsKey(uint16_t key) const {
  if (key == vcl::VK_TAB) return tabWanted(FGrid);
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_LEFT ||
         key == vcl::VK_RIGHT || key == vcl::VK_UP || key == vcl::VK_DOWN;
}

void TGridCombo::KeyDown(uint16_t& key, TShiftState shift) {
  // Backspace and Delete switch completion off, or DoChange would put the deleted ending straight
  // back when the key is released.
  WorkMode = key != vcl::VK_BACK && key != vcl::VK_DELETE;
  const bool pickList = !Editable();
  if (key == vcl::VK_ESCAPE) {
    const std::string cell = FGrid->CurrentCell();
    const int index = Items()->IndexOf(cell);
    if (index >= 0)
      SetItemIndex(index);
    else if (Editable())
      SetText(cell);
  }
  if (pickList) {
    if (key == vcl::VK_TAB || key == vcl::VK_RETURN || key == vcl::VK_ESCAPE ||
        key == vcl::VK_LEFT || key == vcl::VK_RIGHT) {
      const uint16_t pressed = key;
      if (pressed == vcl::VK_RETURN && !ValidateValue()) {
        key = 0;
        return;
      }
      // Closing comes first, since it stores into the current cell and the arrow then moves away
      // from it. After SendKey the key is zeroed, so DoneInplaceEdit does not act on the same
      // arrow again. Up and Down are not caught here and stay with the list.
      FGrid->HideInplaceEdit();
      uint16_t k = pressed;
      if (pressed == vcl::VK_LEFT || pressed == vcl::VK_RIGHT) {
        FGrid->SendKey(k, shift);
        k = 0;
      }
      FGrid->DoneInplaceEdit(k, shift);
      key = 0;
      return;
    }
  } else if (key == vcl::VK_TAB || key == vcl::VK_RETURN || key == vcl::VK_ESCAPE ||
             key == vcl::VK_PRIOR || key == vcl::VK_NEXT || key == vcl::VK_END ||
             key == vcl::VK_UP || key == vcl::VK_DOWN) {
    // Enter, Up and Down are checked before the edit ends; Tab, Escape, End and the page keys go
    // on without a check here.
    const bool v = key == vcl::VK_RETURN || key == vcl::VK_UP || key == vcl::VK_DOWN;
    if (v && !ValidateValue()) {
      key = 0;
      return;
    }
    FGrid->DoneInplaceEdit(key, shift);
    key = 0;
    return;
  }
  TSGComboBox::KeyDown(key, shift);
}

bool TGridCombo::ValidateValue() {
  return validated(FGrid, *this, true);
}

void TGridCombo::KeyPress(char& key) {
  if (key == '\r' || key == '\t') key = 0;
  TSGComboBox::KeyPress(key);
}

void TGridCombo::KeyUp(uint16_t& key, TShiftState shift) {
  if (key != vcl::VK_RETURN) TSGComboBox::KeyUp(key, shift);
  // Completion waits for the key's release, when the typed character is already in the text.
  DoChange();
}

// Completes the text before the caret with the first item that begins with it. With London in the
// list and case ignored, typing lo gives london: the typed letters stay, the caret follows them
// and ndon is selected, so the next character replaces it.
void TGridCombo::DoChange() {
  if (!WorkMode || !FGrid->Lookup || !Editable()) return;
  const std::string text = Text();
  const std::string typed = text.substr(0, static_cast<size_t>(SelStart()));
  if (typed.empty()) return;
  auto up = [this](const std::string& s) {
    return FGrid->LookupCaseSensitive ? s : QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
  };
  const std::string prefix = up(typed);
  for (int i = 0; i < Items()->Count(); ++i) {
    const std::string item = Items()->Get(i);
    if (item.size() < typed.size() || up(item.substr(0, typed.size())) != prefix) continue;
    std::string rest = item.substr(typed.size());
    if (rest.size() > 255) rest.resize(255);
    // The index is set before the text, because choosing an item puts the item's own text into the
    // edit.
    SetItemIndex(i);
    SetText(typed + rest);
    SetSelStart(static_cast<int>(typed.size()));
    SetSelLength(static_cast<int>(rest.size()));
    return;
  }
}

// Starts from the combo's width and only grows. At width 100, a text of 90 in a list that scrolls
// exceeds 75 and gives 115; in a list that does not scroll it fits below 95 and changes nothing.
void TGridCombo::SizeDropDownWidth() {
  int w = Width();
  vcl::TCanvas* canvas = FGrid->Canvas();
  const bool scrolls = Items()->Count() > DropDownCount();
  for (int i = 0; i < Items()->Count(); ++i) {
    const int tw = canvas->TextWidth(Items()->Get(i));
    if (scrolls && tw > w - 25) w = tw + 25;
    if (!scrolls && tw > w - 5) w = tw + 8;
  }
  SetDropWidth(w);
}

// With no item chosen the handlers get index -1, the typed text and a null object.
void TGridCombo::RaiseComboChange() {
  const int index = ItemIndex();
  const std::string text = index >= 0 ? Items()->Get(index) : Text();
  if (FGrid->OnComboChange) FGrid->OnComboChange(this, FGrid->Col(), FGrid->Row(), index, text);
  if (FGrid->OnComboObjectChange)
    FGrid->OnComboObjectChange(this, FGrid->Col(), FGrid->Row(), index, text,
                               index >= 0 ? Items()->GetObject(index) : nullptr);
}

// One item per call, however large the delta, stopping at both ends. The events are raised even if
// the index did not move, and true reports the wheel as handled.
bool TGridCombo::DoMouseWheel(TShiftState, int wheelDelta, vcl::TPoint) {
  const int index = ItemIndex();
  if (wheelDelta < 0 && index + 1 < Items()->Count()) SetItemIndex(index + 1);
  if (wheelDelta > 0 && index > 0) SetItemIndex(index - 1);
  RaiseComboChange();
  return true;
}

void TGridCombo::Select() {
  TSGComboBox::Select();
  RaiseComboChange();
}

// ---- TGridEditBtn -----------------------------------------------------------------------

const vcl::TClassInfo& TGridEditBtn::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridEditBtn>("TGridEditBtn", &TSgEditBtn::StaticClass()).Build();
  return info;
}

TGridEditBtn::TGridEditBtn(vcl::TComponent* owner) : TSgEditBtn(owner), FGrid(gridOf(owner)) {
  SetButtonCaption("...");
  OnClickBtn = [this](vcl::TObject*) { ExtClick(); };
}

// EllipsClick gets the editor's text and hands its answer back in s, which replaces the text as a
// whole.
void TGridEditBtn::ExtClick() {
  std::string s;
  FGrid->EllipsClick(Text(), s);
  SetText(s);
  SelectAll();
}

void TGridEditBtn::DoExit() {
  FGrid->HideInplaceEdit();
  TSgEditBtn::DoExit();
}

bool TGridEditBtn::WantsKey(uint16_t key) const {
  if (key == vcl::VK_TAB) return tabWanted(FGrid);
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_UP ||
         key == vcl::VK_DOWN;
}

void TGridEditBtn::KeyDown(uint16_t& key, TShiftState shift) {
  // With Ctrl held these keys go to the base class. Enter, Up and Down must pass ValidateValue;
  // Tab and the page keys end the edit without it.
  if (!shift.Contains(TShiftStateItem::ssCtrl) &&
      (key == vcl::VK_TAB || key == vcl::VK_RETURN || key == vcl::VK_ESCAPE ||
       key == vcl::VK_PRIOR || key == vcl::VK_NEXT || key == vcl::VK_UP || key == vcl::VK_DOWN)) {
    if (key == vcl::VK_ESCAPE) {
      SetText(FGrid->CurrentCell());
    } else if ((key == vcl::VK_RETURN || key == vcl::VK_UP || key == vcl::VK_DOWN) &&
               !ValidateValue()) {
      key = 0;
      return;
    }
    FGrid->DoneInplaceEdit(key, shift);
    key = 0;
    return;
  }
  TSgEditBtn::KeyDown(key, shift);
}

bool TGridEditBtn::ValidateValue() {
  return validated(FGrid, *this, true);
}

void TGridEditBtn::KeyPress(char& key) {
  if (key == '\r') {
    key = 0;
    return;
  }
  const std::string text = Text();
  const int start = SelStart(), length = SelLength();
  const std::string selected = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
  const bool digit = key >= '0' && key <= '9';
  const bool control = key == '\b' || key == '\t';
  // Whole numbers take digits, Backspace, Tab and one leading minus: at caret 0 it is accepted
  // before 12 but refused before -12.
  if (FGrid->EditControl == TEditorType::edNumericEditBtn && !digit && !control) {
    if (!(key == '-' && start == 0 && text.find('-') == std::string::npos)) {
      vcl::Beep();
      key = 0;
    }
  } else if (FGrid->EditControl == TEditorType::edFloatEditBtn && !digit && !control) {
    // The selection will be replaced, so just the text around it counts. In 1.5 with .5 selected a
    // comma is accepted, because only 1 remains. A minus may likewise replace a selection that
    // contains one.
    const std::string outside = text.substr(0, static_cast<size_t>(start)) +
                                text.substr(static_cast<size_t>(start + length));
    if (key == ',' || key == '.') {
      if (outside.find_first_of(".,") != std::string::npos) key = 0;
    } else if (key == '-') {
      if (!((start == 0 && text.find('-') == std::string::npos) ||
            selected.find('-') != std::string::npos)) {
        vcl::Beep();
        key = 0;
      }
    } else {
      key = 0;
    }
  }
  if (key) TSgEditBtn::KeyPress(key);
}

// ---- TGridUnitEditBtn -------------------------------------------------------------------

const vcl::TClassInfo& TGridUnitEditBtn::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridUnitEditBtn>("TGridUnitEditBtn", &TSgUnitEditBtn::StaticClass())
          .Build();
  return info;
}

TGridUnitEditBtn::TGridUnitEditBtn(vcl::TComponent* owner)
    : TSgUnitEditBtn(owner), FGrid(gridOf(owner)) {}

void TGridUnitEditBtn::DoExit() {
  FGrid->HideInplaceEdit();
  TSgUnitEditBtn::DoExit();
}

bool TGridUnitEditBtn::WantsKey(uint16_t key) const {
  if (key == vcl::VK_TAB) return tabWanted(FGrid);
  return key == vcl::VK_RETURN || key == vcl::VK_ESCAPE || key == vcl::VK_UP ||
         key == vcl::VK_DOWN;
}

void TGridUnitEditBtn::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vcl::VK_TAB || key == vcl::VK_RETURN || key == vcl::VK_ESCAPE ||
      key == vcl::VK_PRIOR || key == vcl::VK_NEXT || key == vcl::VK_UP || key == vcl::VK_DOWN) {
    if (key == vcl::VK_ESCAPE) {
      // The content is spread over two fields, so the grid splits the cell's text again instead of
      // a plain SetText.
      FGrid->RestoreUnitEditor();
    } else if ((key == vcl::VK_RETURN || key == vcl::VK_UP || key == vcl::VK_DOWN) &&
               !ValidateValue()) {
      key = 0;
      return;
    }
    FGrid->DoneInplaceEdit(key, shift);
    key = 0;
    return;
  }
  TSgUnitEditBtn::KeyDown(key, shift);
}

bool TGridUnitEditBtn::ValidateValue() {
  // validated() reads just Text(), so the same steps are repeated here with number and unit
  // joined. A refusal splits the cell's text back into both fields; an accepted value is not
  // reloaded.
  const std::string value = Text() + UnitID();
  if (!FGrid->EditorChanged(value)) return true;
  FGrid->SetCurrentCell(value);
  if (!FGrid->ValidateCell(value)) {
    FGrid->RestoreUnitEditor();
    return false;
  }
  FGrid->EditorStored(FGrid->CurrentCell());
  return true;
}

void TGridUnitEditBtn::KeyPress(char& key) {
  if (key == '\r') {
    key = 0;
    return;
  }
  TSgUnitEditBtn::KeyPress(key);
}

// ---- TGridButton ------------------------------------------------------------------------

const vcl::TClassInfo& TGridButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TGridButton>("TGridButton", &vcl::TButton::StaticClass()).Build();
  return info;
}

TGridButton::TGridButton(vcl::TComponent* owner) : vcl::TButton(owner), FGrid(gridOf(owner)) {}

void TGridButton::DoExit() {
  FGrid->HideInplaceEdit();
  vcl::TButton::DoExit();
}

bool TGridButton::WantsKey(uint16_t key) const {
  return key == vcl::VK_ESCAPE || key == vcl::VK_LEFT || key == vcl::VK_RIGHT ||
         key == vcl::VK_UP || key == vcl::VK_DOWN;
}

void TGridButton::MouseUp(vcl::TMouseButton button, TShiftState shift, int x, int y) {
  if (button == vcl::TMouseButton::mbLeft) {
    // The caption passes the cell's text to EllipsClick and takes the answer. KeyUp does the same
    // for the space bar.
    std::string s;
    FGrid->EllipsClick(Caption(), s);
    SetCaption(s);
  }
  vcl::TButton::MouseUp(button, shift, x, y);
}

void TGridButton::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vcl::VK_ESCAPE) {
    key = 0;
    // Closing a button edit writes nothing, so RestoreCache alone brings back the text from before
    // the edit. It runs after the close and repaints the cell.
    FGrid->HideInplaceEdit();
    if (FGrid->CanFocus()) FGrid->SetFocus();
    FGrid->RestoreCache();
    return;
  }
  vcl::TButton::KeyDown(key, shift);
}

void TGridButton::KeyUp(uint16_t& key, TShiftState shift) {
  if (key == vcl::VK_LEFT || key == vcl::VK_UP || key == vcl::VK_RIGHT || key == vcl::VK_DOWN) {
    // Arrows leave the cell on release. The button is closed and the grid focused before the key
    // is sent on, so the grid moves with no editor open.
    const uint16_t pressed = key;
    key = 0;
    FGrid->HideInplaceEdit();
    if (FGrid->CanFocus()) FGrid->SetFocus();
    uint16_t k = pressed;
    FGrid->SendKey(k, shift);
    return;
  }
  if (key == vcl::VK_SPACE) {
    std::string s;
    FGrid->EllipsClick(Caption(), s);
    SetCaption(s);
  }
  vcl::TButton::KeyUp(key, shift);
}

}  // namespace grid
