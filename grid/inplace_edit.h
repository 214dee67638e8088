#pragma once
// TSmartInplaceEdit: the smart grid's in-place text editor. It filters
// typing and pasting by the cell's editor kind (integers, decimals, case
// rules, passwords), limits the length, completes from the grid's lookup
// list, validates before it lets Enter or the vertical keys leave the cell,
// and walks between cells with the cursor keys (CursorWalkEditor). Lengths
// and carets count characters of the UTF-8 text.

#include <string>

#include "grid/grid_events.h"
#include "platform/vcl/grids.h"

namespace grid {

class TSmartGrid;

class TSmartInplaceEdit : public vcl::TInplaceEdit {
  VCL_CLASS(TSmartInplaceEdit)
 public:
  explicit TSmartInplaceEdit(TSmartGrid* grid);

  // Characters the editor takes at most; 0 or less: the grid's
  // MaxEditLength (0 there: no limit).
  int LengthLimit() const { return lengthLimit_; }
  void SetLengthLimit(int value) { lengthLimit_ = value; }
  // The text right-justified.
  bool VAlign() const { return vAlign_; }
  void SetVAlign(bool value) { vAlign_ = value; }

  // The clipboard, as Ctrl+V (Shift+Insert), Ctrl+C (Ctrl+Insert) and
  // Ctrl+X (Shift+Delete) do it.
  void PasteFromClipboard();
  // Text pasted at the caret (over the selection) by the kind's rules: a
  // numeric kind takes it only when typing could have made the result (a
  // leading "-", digits, one separator in a decimal), the case kinds change
  // its case; OnClipboardPaste may refuse it.
  void PasteText(const std::string& text);
  bool ViewPaste(const std::string& text) override;
  void CopyToClipboard();
  void CutToClipboard();

  // The lookup completion of the text up to the caret.
  void DoChange();

  void UpdateContents() override;

  // The editor was just left with a text its validation refused: the move
  // that left it does not happen (until the current input event is done).
  bool RefusedLeave() const { return refusedLeave_; }
  // Validates a changed text (Enter's check); a refused one puts the cell's
  // text back (caret at its end). True when accepted.
  bool Validate();

  TSmartGrid* FGrid;
  bool GotKey = false;
  bool Workmode = true;

 protected:
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void MouseDblClick(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void UpdateView(uint32_t aspects) override;

 private:
  TEditorType kind() const;
  int limit() const;
  // The editor shows the cell's text as it now is, as if filled with it.
  void showCellText();
  // A character by the kind's rules: "" refuses it.
  std::string filtered(const std::string& character);

  int lengthLimit_ = 0;
  bool vAlign_ = false;
  bool refusedLeave_ = false;
};

// Characters (not bytes) of a UTF-8 text, and the byte offset of character n.
int CharacterCount(const std::string& text);
size_t CharacterOffset(const std::string& text, int n);

}  // namespace grid
