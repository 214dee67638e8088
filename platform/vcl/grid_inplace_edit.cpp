// The grid's in-place editing: TInplaceEdit, and the grid's side of it
// (showing, placing, storing and hiding the editor).

#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/main_thread.h"

namespace vcl {

// ---- the grid's side ----------------------------------------------------------

std::string TCustomGrid::GetEditText(int col, int row) {
  (void)col, (void)row;
  // The base grid holds no text, so UpdateContents would fill the editor with an empty string.
  return {};
}

void TCustomGrid::SetEditText(int col, int row, const std::string& value) {
  (void)col, (void)row, (void)value;
}

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

bool TCustomGrid::CanEditShow() {
  if (!options_.Contains(TGridOption::goEditing) || options_.Contains(TGridOption::goRowSelect))
    return false;
  // Fixed cells are never edited: with fixedCols_ 1 and colCount_ 5, columns 1 to 4 pass.
  return current_.X >= fixedCols_ && current_.Y >= fixedRows_ && current_.X < colCount_ &&
         current_.Y < rowCount_;
}

void TCustomGrid::SetEditorMode(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetEditorMode(value));
  if (value)
    ShowEditor();
  else
    HideEditor();
}

// Opens the editor on the current cell, or only gives it the focus when it is already open there.
// Does nothing while HideEditor runs, so a SetEditText that asks for the editor cannot reopen it
// halfway through.
void TCustomGrid::ShowEditor() {
  VCL_RUN_ON_MAIN_THREAD(ShowEditor());
  if (hidingEditor_) return;
  const bool open = editorMode_ && inplaceCell_ == current_;
  if (!open) {
    // Stores the previous cell's text while inplaceCell_ still names that cell.
    if (editorMode_) HideEditor();
    if (!CanEditShow()) return;
    if (!inplaceEdit_) {
      inplaceEdit_ = CreateEditor();
      if (!inplaceEdit_) return;
      inplaceEdit_->SetVisible(false);
      inplaceEdit_->SetParent(this);
    }
    // Both are set before the next two calls: UpdateContents reads inplaceCell_, and
    // UpdateEditorPlace returns at once unless editorMode_ is on.
    editorMode_ = true;
    inplaceCell_ = current_;
    inplaceEdit_->UpdateContents();
    UpdateEditorPlace();
  }
  // UpdateEditorPlace may have hidden the editor because the cell has no visible area; the focus
  // then stays where it is.
  if (inplaceEdit_->Visible() && GetParentForm(inplaceEdit_) && inplaceEdit_->CanFocus() &&
      !inplaceEdit_->Focused())
    inplaceEdit_->SetFocus();
}

void TCustomGrid::HideEditor() {
  VCL_RUN_ON_MAIN_THREAD(HideEditor());
  if (!editorMode_ || hidingEditor_) return;
  hidingEditor_ = true;
  // Clears the flag on every way out, also when SetEditText raises; otherwise the editor could
  // never be shown or hidden again.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{hidingEditor_};
  UpdateText();
  editorMode_ = false;
  inplaceCell_ = TGridCoord{-1, -1};
  // Asked before the editor is hidden, since hiding it can move the focus.
  const bool hadFocus = inplaceEdit_->Focused();
  inplaceEdit_->SetVisible(false);
  if (hadFocus && GetParentForm(this) && CanFocus()) SetFocus();
  Invalidate();
  EditorHidden();
}

void TCustomGrid::UpdateText() {
  if (!inplaceEdit_ || inplaceCell_.X < 0) return;
  const std::string text = inplaceEdit_->Text();
  if (text == inplaceEdit_->FilledText()) return;
  // Recorded before the store, so a nested call from SetEditText finds no difference and does not
  // store the same text twice.
  inplaceEdit_->SetFilledText(text);
  SetEditText(inplaceCell_.X, inplaceCell_.Y, text);
}

void TCustomGrid::UpdateEditorPlace() {
  if (!editorMode_ || !inplaceEdit_ || inplaceCell_.X < 0) return;
  const TRect r = CellRect(inplaceCell_.X, inplaceCell_.Y);
  // A cell with no visible area hides the editor but leaves editorMode_ on, so a later call can
  // show it again with its text.
  if (r.Right <= r.Left || r.Bottom <= r.Top) {
    inplaceEdit_->SetVisible(false);
    return;
  }
  inplaceEdit_->BoundsChanged(r);
  inplaceEdit_->SetVisible(true);
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  if (!alwaysShowsEditor() || editorMode_) return;
  // After the focus change is done: showing the editor moves the focus on.
  std::weak_ptr<char> alive = LifeToken();
  // By the time this runs the grid may be freed, may have lost the focus or may already be
  // editing, so everything is checked again.
  PostToMainLoop([this, alive] {
    if (!alive.expired() && Focused() && alwaysShowsEditor() && !editorMode_) ShowEditor();
  });
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  const char ch = key;
  const unsigned char c = static_cast<unsigned char>(ch);
  if (!TypingStartsEditor() || !options_.Contains(TGridOption::goEditing) || c < 0x20 ||
      c == 0x7F)
    return;
  ShowEditor();
  if (!editorMode_ || !inplaceEdit_->Visible()) return;
  // The grid's key ends here. The selected content is replaced by the typed character, for which a
  // byte from 0x80 up stands only in part: the key stroke's whole text is sent then, while an 'A'
  // is sent as it is.
  key = 0;
  inplaceEdit_->SelectAll();
  const std::string& typed = CurrentKeyStroke().Text;
  SendCharacter(*inplaceEdit_, 0, {}, c >= 0x80 && !typed.empty() ? typed : std::string(1, ch));
}

// ---- the editor -------------------------------------------------------------------

const TClassInfo& TInplaceEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TInplaceEdit>("TInplaceEdit", &TMemo::StaticClass()).Build();
  return info;
}

TInplaceEdit::TInplaceEdit(TCustomGrid* grid) : TMemo(grid), grid_(grid) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetWordWrap(false);
  SetTabStop(false);
}

void TInplaceEdit::UpdateContents() {
  const std::string text = grid_->GetEditText(grid_->inplaceCell_.X, grid_->inplaceCell_.Y);
  SetText(text);
  // Read back from the memo, not copied from text: if the memo changed the text on setting,
  // UpdateText would otherwise take that for an edit.
  filledText_ = Text();
  SelectAll();
}

void TInplaceEdit::BoundsChanged(const TRect& cellRect) {
  // One pixel short at the right and bottom: a cell of 64 by 24 gets an editor of 63 by 23.
  SetBounds(cellRect.Left, cellRect.Top, std::max(0, cellRect.Width() - 1),
            std::max(0, cellRect.Height() - 1));
}

bool TInplaceEdit::WantsKey(uint16_t key) const {
  switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      return true;
    case VK_TAB:
      return grid_->Options().Contains(TGridOption::goTabs);
    default:
      return false;
  }
}

bool TInplaceEdit::OnFirstLine() const {
  // Looks for a line break before the caret. In "ab\r\ncd" a caret at 2 is on the first line and
  // one at 4 is not. The test for less than 2 covers text that begins with a break, which the
  // search from 0 would find.
  return GetText().rfind("\r\n", static_cast<size_t>(std::max(0, SelStart() - 1))) ==
             std::string::npos ||
         SelStart() < 2;
}

bool TInplaceEdit::OnLastLine() const {
  return GetText().find("\r\n", static_cast<size_t>(SelStart() + SelLength())) ==
         std::string::npos;
}

void TInplaceEdit::SendToGrid(uint16_t& key, TShiftState shift) {
  grid_->KeyDown(key, shift);
}

void TInplaceEdit::SendCharToGrid(char& key) { grid_->KeyPress(key); }

void TInplaceEdit::KeyDown(uint16_t& key, TShiftState shift) {
  TMemo::KeyDown(key, shift);
  const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
  // Kept for KeyPress, which gets the character without the shift state.
  ctrlEnter_ = key == VK_RETURN && ctrl;
  const bool always = grid_->Options().Contains(TGridOption::goAlwaysShowEditor);
  switch (key) {
    case VK_ESCAPE: {
      // The original text goes back first, so the UpdateText inside HideEditor sees no change and
      // stores nothing.
      SetText(filledText_);
      SelectAll();
      char c = '\x1b';
      SendCharToGrid(c);
      if (!always) grid_->HideEditor();
      key = 0;
      break;
    }
    case VK_UP:
    case VK_PRIOR:
      // Up leaves the cell only from the first line; on lower lines it stays with the memo. Page
      // Up goes to the grid from any line, and Ctrl keeps both here.
      if (ctrl || (key == VK_UP && !OnFirstLine())) break;
      SendToGrid(key, shift);
      break;
    case VK_DOWN:
    case VK_NEXT:
      if (ctrl || (key == VK_DOWN && !OnLastLine())) break;
      SendToGrid(key, shift);
      break;
    case VK_LEFT:
      // Left changes cell only in a permanently shown editor, with the caret at the very start and
      // nothing selected.
      if (always && SelStart() == 0 && SelLength() == 0 && shift.Empty()) SendToGrid(key, shift);
      break;
    case VK_RIGHT:
      if (always && SelStart() >= static_cast<int>(GetText().size()) && shift.Empty())
        SendToGrid(key, shift);
      break;
    case VK_TAB:
      if (grid_->Options().Contains(TGridOption::goTabs)) SendToGrid(key, shift);
      break;
    default:
      break;
  }
}

void TInplaceEdit::KeyPress(char& key) {
  TMemo::KeyPress(key);
  if (key == '\r' && ctrlEnter_) {
    TypeText("\r\n");
    key = 0;
  } else if (key == '\t') {
    key = 0;
  } else if (key == '\r') {
    // The grid's: store, or move on.
    char c = key;
    key = 0;
    SendCharToGrid(c);
    // The grid can keep the editor open by changing c. The other tests matter because its handler
    // may already have ended the edit or replaced the editor.
    if (c == '\r' && grid_->EditorMode() && grid_->inplaceEdit_ == this &&
        !grid_->Options().Contains(TGridOption::goAlwaysShowEditor))
      grid_->HideEditor();
  } else if (key == '\x1b') {
    key = 0;
  } else if (static_cast<unsigned char>(key) >= 0x20 && key != '\x7f') {
    // The whole character typed, as the editor's own text.
    TypeCharacter(TypedCharacter(key));
    key = 0;
  }
}

// Runs the key through TWinControl::KeyPress on a copy, bypassing the memo's and this class's
// handling; false means it was changed or swallowed there.
bool TInplaceEdit::KeyFilterPasses(char key) {
  char k = key;
  TWinControl::KeyPress(k);
  return k == key;
}

std::string TInplaceEdit::TypedCharacter(char key) {
  const std::string& typed = CurrentKeyStroke().Text;
  return static_cast<unsigned char>(key) >= 0x80 && !typed.empty() ? typed
                                                                    : std::string(1, key);
}

void TInplaceEdit::TypeCharacter(const std::string& character) {
  if (!ReadOnly()) TypeText(character);
}

void TInplaceEdit::DoExit() {
  TMemo::DoExit();
  // Hiding the editor can itself cause this exit; HideEditor is already storing the text then.
  if (!grid_->EditorMode() || grid_->hidingEditor_) return;
  // The focus left for another control: the edit ends there.
  TCustomForm* form = GetParentForm(this);
  // With the focus back on the grid itself, the text is stored but the edit stays open.
  if (form && form->ActiveControl() == grid_) {
    grid_->UpdateText();
    return;
  }
  if (grid_->Options().Contains(TGridOption::goAlwaysShowEditor))
    grid_->UpdateText();
  else
    grid_->HideEditor();
}

}  // namespace vcl
