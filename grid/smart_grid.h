#pragma once
// TSmartGrid: every list of the console and the engine's trap windows.
//
// On the cell store of TBaseGrid it adds the counts with their
// always-fixed variants, hidden rows and the row and column mapping, the
// cell graphics the forms use (images, progress bars), the row and column
// operations (AddRow, InsertRows, RemoveRows, Clear...), headers, the
// settings objects, the per-cell hooks and the events.
//
// Threads: every public call may come from any thread; it runs on the main
// thread and returns its result there (sent), so the store changes only on
// the main thread and no paint sees half a row operation.
//
// Ownership: a cell's properties object and graphic belong to the cell that
// holds them. Removing rows or columns, clearing cells and destroying the
// grid free them (also in cells beyond the counts); lowering a count frees
// nothing, so the cut-off cells show again when the count is raised; moves
// move ownership with the data.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/base_grid.h"
#include "grid/grid_check.h"
#include "grid/grid_error.h"
#include "grid/grid_events.h"
#include "grid/grid_settings.h"
#include "grid/html_hint_window.h"
#include "grid/html_pictures.h"
#include "grid/grid_markers.h"
#include "grid/int_list.h"
#include "grid/mini_html.h"
#include "grid/smart_util.h"
#include "platform/messages/window.h"
#include "platform/vcl/core/string_list.h"

namespace vcl {
class TCustomImageList;
}

namespace grid {

class TSmartRichEdit;
class TGridSpin;
class TGridDatePicker;
class TGridCombo;
class TGridCheckBox;
class TGridEditBtn;
class TGridUnitEditBtn;
class TGridButton;

// One condition of the row filter: the text of Column tested with
// MatchStrEx.
struct TFilterData {
  int Column = 0;
  std::string Condition;
  bool CaseSensitive = true;
};

class TFilter {
 public:
  TFilterData& Add() { return items_.emplace_back(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TFilterData& Items(int i) { return items_.at(static_cast<size_t>(i)); }
  const TFilterData& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TFilterData> items_;
};

enum class TGridLook { glStandard, glSoft, glClassic, glTMS, glXP };
VCL_ENUM(TGridLook, "glStandard", "glSoft", "glClassic", "glTMS", "glXP")
enum class TScrollType { ssNormal, ssFlat, ssEncarta };
VCL_ENUM(TScrollType, "ssNormal", "ssFlat", "ssEncarta")
enum class TScrollHints { shNone, shVertical, shHorizontal, shBoth };
VCL_ENUM(TScrollHints, "shNone", "shVertical", "shHorizontal", "shBoth")
enum class TIntelliPan { ipVertical, ipHorizontal, ipBoth, ipNone };
VCL_ENUM(TIntelliPan, "ipVertical", "ipHorizontal", "ipBoth", "ipNone")

// What a press on a fixed cell selects, chosen by where the mouse last moved.
enum class TMouseSelectMode { msNormal, msColumn, msRow, msAll, msURL };

// Where and how a cell hint shows; ShowHintProc fills it.
struct THintInfo {
  vcl::TPoint CursorPos;  // the mouse, client coordinates
  vcl::TPoint HintPos;    // the hint's top-left, screen coordinates once shown
  vcl::TColor HintColor = vcl::clInfoBk;
  int HintMaxWidth = 300;
};

// A hidden row: its index in the full data and its cells (texts and
// slots, which it owns while hidden).
class TGridItem {
 public:
  struct Cell {
    std::string text;
    vcl::TObject* object = nullptr;
  };
  int FIdx = 0;
  std::vector<Cell> FItems;
};

// Moves rect's left and top to where text rotated by angle degrees (0 to
// 360) starts, its rotated box being d + c wide and a + b high, for the
// alignments; another angle leaves rect as it is.
void PositionText(vcl::TRect& rect, vcl::TAlignment hAlign, TVAlignment vAlign, int a, int b,
                  int c, int d, int angle);

class TSmartGrid : public TBaseGrid {
  VCL_CLASS(TSmartGrid)
 public:
  explicit TSmartGrid(vcl::TComponent* owner);
  ~TSmartGrid() override;

  // ---- counts ----
  int GetRowCountEx() const;
  void SetRowCountEx(int count);
  int RowCount() const { return GetRowCountEx(); }
  void SetRowCount(int count) override { SetRowCountEx(count); }
  int GetColCountEx() const;
  void SetColCountEx(int count);
  int ColCount() const { return GetColCountEx(); }
  void SetColCount(int count) override { SetColCountEx(count); }
  // 1 when the count is 0 and the always-fixed flag is set.
  int GetFixedRowsEx() const;
  void SetFixedRowsEx(int count);
  int FixedRows() const { return GetFixedRowsEx(); }
  int GetFixedColsEx() const;
  void SetFixedColsEx(int count);
  int FixedCols() const { return GetFixedColsEx(); }
  int GetDefRowHeightEx() const;
  void SetDefRowHeightEx(int height);
  void SetDefaultRowHeight(int height) override { SetDefRowHeightEx(height); }
  bool FixedRowAlways() const { return fixedRowAlways_; }
  void SetFixedRowAlways(bool value);
  bool FixedColAlways() const { return fixedColAlways_; }
  void SetFixedColAlways(bool value);
  int FixedColWidth() const { return ColWidths(0); }
  void SetFixedColWidth(int width);
  int FixedRowHeight() const { return RowHeights(0); }
  void SetFixedRowHeight(int height);
  int FixedFooters() const { return fixedFooters_; }
  void SetFixedFooters(int count);
  int FixedRightCols() const { return fixedRightCols_; }
  void SetFixedRightCols(int count);
  void SetBounds(int left, int top, int width, int height) override;

  // ---- cell graphics ----
  vcl::TCustomImageList* GridImages() const { return gridImages_; }
  void SetGridImages(vcl::TCustomImageList* images);
  void AddImageIdx(int col, int row, int imageIndex, TCellHAlign hAlign, TCellVAlign vAlign);
  void AddProgress(int col, int row, vcl::TColor barColor, vcl::TColor backColor);
  TCellGraphic* CreateCellGraphic(int col, int row);
  bool FreeCellGraphic(int col, int row);
  virtual TCellGraphic* GetCellGraphic(int col, int row) const;
  virtual TCellType GetCellType(int col, int row) const;

  // ---- row and column mapping, hidden rows ----
  int GetRealRow() const;
  int RemapRowInv(int displayedRow) const;
  int RemapRow(int realRow) const;
  bool IsHiddenRow(int realRow) const;
  int NumHiddenRows() const;
  int GetRealCol() const;
  int RemapCol(int displayedCol) const;
  int RemapColInv(int realCol) const;
  int RealColIndex(int col) const { return RemapCol(col); }
  int NumHiddenColumns() const { return numHidden_; }
  void HideRows(int fromReal, int toReal);
  void UnHideRows(int fromReal, int toReal);
  void UnHideRowsAll();

  // ---- row and column operations ----
  void AddRow();
  virtual void InsertRows(int row, int n);
  virtual void RemoveRows(int row, int n);
  virtual void RemoveRowsEx(int row, int n);
  void RemoveSelectedRows();
  virtual void InsertCols(int col, int n);
  virtual void RemoveCols(int col, int n);
  virtual void ClearRect(int col1, int row1, int col2, int row2);
  void ClearRows(int row, int n);
  void ClearCols(int col, int n);
  // Every cell (fixed ones too) and the incremental search text; the counts stay.
  void Clear();
  void MergeColumnCells(int col, bool mainMerge);
  void SplitColumnCells(int col);
  // Runs the column-moved (row-moved) handling: data, width with
  // EnhRowColMove, and the sort column follows.
  void MoveColumn(int fromIndex, int toIndex) override;
  void MoveRow(int fromIndex, int toIndex) override;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const;
  virtual void UpdateCell(int col);
  virtual void CellsChanged(vcl::TRect r);
  virtual void CellsLoaded();
  // The footer's sums and counts; the floating footer fills it in.
  // Over the data rows (FixedRows to RowCount - 2) into the last row, while
  // the floating footer shows it (fsFixedLastRow); col -1 is every column.
  // An average over no rows is 0.
  virtual void CalcFooter(int col);
  bool ClearTextOnly() const { return clearTextOnly_; }
  void SetClearTextOnly(bool value) { clearTextOnly_ = value; }
  bool EnhRowColMove() const { return enhRowColMove_; }
  void SetEnhRowColMove(bool value) { enhRowColMove_ = value; }
  const std::string& SearchInc() const { return searchInc_; }
  void SetSearchInc(const std::string& text) { searchInc_ = text; }

  // ---- headers, row marks, selection ----
  vcl::TStrings* ColumnHeaders() const { return columnHeaders_.get(); }
  void SetColumnHeaders(vcl::TStrings* headers);
  vcl::TStrings* RowHeaders() const { return rowHeaders_.get(); }
  void SetRowHeaders(vcl::TStrings* headers);
  void ShowColumnHeaders();
  void ShowRowHeaders();
  void ClearColumnHeaders();
  void ClearRowHeaders();
  // Raise ESmartGridError "Invalid Row accessed" outside 0..RowCount - 1.
  bool GetRowSelect(int row) const;
  void SetRowSelect(int row, bool marked);
  void ClearRowSelect();
  // ---- the floating footer ----
  // Applies FloatingFooter's Visible and FooterStyle: one fixed footer row
  // while it shows, the last row drawn by the footer instead of the grid
  // in fsFixedLastRow.
  void UpdateFloatingFooter();
  // The footer panel below the grid, width x height, in its style: the
  // last row, the current row's FloatingFooter.Column cell, or the custom
  // template with "<#n>" replaced by the current row's column n.
  void PaintFooterPanel(vcl::TCanvas* canvas, int width, int height);
  // The custom template of the current row.
  std::string FooterTemplateText() const;

  // ---- scroll hints ----
  // The thumb dragged to position on a bar running 0..barMax: the hint
  // ("Row : n" / "Col : n", OnScrollHint may change it) at the mouse, and
  // with ScrollSynch the grid follows. Positions are taken on a 0..127
  // scale.
  void ScrollThumbTrack(bool vertical, int position, int barMax);
  // Scrolling ended: the hint goes.
  void ScrollEnded();
  THTMLHintWindow* ScrollHintWnd() const { return scrollHintWnd_.get(); }
  TScrollHints ScrollHints = TScrollHints::shNone;
  bool ScrollSynch = false;
  // Mouse to cell for a screen point.
  void ScreenToCell(vcl::TPoint screen, int& col, int& row) const;

  // ---- column stretching and sizing ----
  // The last column takes what the others leave of the client width; a
  // column the grid stretched while it was last gets its own width back.
  void StretchRightColumn();
  // On a sizing edge of a fixed cell (goColSizing / goRowSizing).
  bool InSizeZone(int x, int y) const;
  virtual void UpdateColSize(int col, int& width);
  virtual void UpdateAutoColSize(int col, int& width);
  // The sizing in progress, set by the mouse: the column (row) being sized,
  // -1 none; its size before; whether a user sizing has ended.
  int Colclicked = -1, Rowclicked = -1;
  int Colclickedsize = 0, Rowclickedsize = 0;
  bool ColSized = false, Rowsized = false;

  // Sets the selection outside every cell, keeping it for later.
  void HideSelection();
  // Rows inside the selection are marked; with all, the rows outside it
  // are unmarked too.
  void SelectToRowSelect(bool all);

  // ---- typed cell access (through Cells) ----
  // The empty text reads 0; other texts that are not integers raise
  // ESmartGridError "Cell does not contain integer value".
  int Ints(int col, int row) const;
  void SetInts(int col, int row, int value);
  // Read after RemoveSeps; raises ESmartGridError "Cell does not contain a
  // float value". Written with FloatFormat.
  double Floats(int col, int row) const;
  void SetFloats(int col, int row, double value);
  // The short date format; a text that is not a date raises EConvertError.
  rtl::TDateTime Dates(int col, int row) const;
  void SetDates(int col, int row, rtl::TDateTime value);

  // ---- repainting and navigation helpers ----
  // The whole grid when either corner is out of view.
  void RepaintRect(vcl::TGridRect r);
  void RepaintRow(int row) { InvalidateRow(row); }
  // Centres an axis that is out of view; an axis in view stays.
  void ScrollInView(int col, int row);
  // Changing the list splits every column and merges the listed ones.
  TIntList* MergedColumns() const { return mergedColumns_.get(); }
  void MergedColumnsChanged();
  // The cells the text export covers.
  int SaveStartCol() const;
  int SaveStartRow() const;
  int SaveEndCol() const;
  int SaveEndRow() const;
  // The text's extent in the cell's font: mini-HTML measured by the
  // renderer, rich text through RichTextSize, plain text line by line.
  vcl::TSize GetCellTextSize(int col, int row);
  // Rich text's extent; until rich text is rendered its stored text is
  // measured as plain text.
  std::function<bool(int col, int row, vcl::TSize& size)> RichTextSize;
  // Enter moves to the next editable cell in the Navigation's direction;
  // after one full round without one it stays where it started.
  void AdvanceEdit(int col, int row, bool force, bool showEditor, bool forward);
  // The in-place editor and the incremental goto of a sorted grid come
  // with editing and sorting: Esc hands the restore to RestoreEdit, the
  // goto text goes to SearchGoto (answering the row found, -1 for none),
  // a shown editor to ShowInplaceEditor and a hidden one to
  // HideInplaceEditor (the mouse hides it on presses that leave the cell).
  std::function<void()> RestoreEdit;
  std::function<int(const std::string& upperText)> SearchGoto;
  std::function<void()> ShowInplaceEditor;
  std::function<void()> HideInplaceEditor;
  // Whether the grid window itself has the focus (not its editor).
  std::function<bool()> GridHasFocus;

  // ---- sorting (grid_sort.cpp) ----
  // Rows row1 and row2 in column col by the column's sort style (OnGetFormat):
  // 1 when row1 sorts after row2, -1 before, 0 equal, in ascending terms;
  // with IgnoreBlanks an empty cell goes to BlankPos whatever the direction.
  int Compare(int col, int row1, int row2);
  // Ties decided by the columns to the right (with SortSettings.Full).
  int CompareLine(int col, int row1, int row2);
  // By the index list from entry idx on, each entry in its direction.
  int CompareLineIndexed(int idx, int row1, int row2);
  // The merged area's rectangle; none while a sort runs.
  vcl::TRect CellRect(int col, int row) const override;
  // Sort the displayed rows l..r stably (equal rows keep their order), run
  // inside QSort's frame.
  void QuickSortRows(int col, int l, int r);
  void QuickSortRowsIndexed(int idx, int l, int r);
  // All data rows by SortSettings.Column (the index list emptied); by the
  // index list (ESmartGridError "No indexes specified for indexed sort"
  // when empty); each node group by SortSettings.Column. A handler raising
  // mid-sort leaves the rows as far as sorted, the counts as before.
  void QSort();
  void QSortIndexed();
  void QSortGroup();
  // Exchanges two rows (or with SingleColumn the sort column's two cells).
  virtual void SortSwapRows(int row1, int row2);
  TSortIndexList* SortIndexes() const { return sortIndexes_.get(); }
  int SortDir = 1;      // 1 ascending, -1 descending, set by each partition
  int SortRow = 0;      // the row the selection follows through a sort
  int Compares = 0;     // calls of Compare
  int Swaps = 0;        // calls of SortSwapRows
  int64_t SortTime = 0; // milliseconds of the last header-click sort

  // ---- keys, focus, validation, incremental search (grid_keys.cpp) ----
  // The first row from the first data row whose text in the searched
  // column (SortSettings.Column with SortSettings.Show, else 1), cut to as
  // many characters as text has and upper-cased, equals text; -1 for none
  // (and for a grid of fewer than 2 rows). Texts count in characters.
  int Search(const std::string& text);
  // The incremental search text upper-cased (by characters, any script).
  std::string SearchText() const;
  // Called by the editors when an edit ends (while Editing): OnCellValidate
  // and the cell checker; an invalid value keeps the editor on the cell.
  // True when accepted or when nothing was validated.
  virtual bool ValidateCell(const std::string& value);
  void TabEdit(bool backward);
  void ShowInplaceEdit();
  void HideInplaceEdit();
  // A special editor gives up the focus with key.
  void DoneInplaceEdit(uint16_t& key, vcl::TShiftState shift);
  void DoneEditing();
  virtual void EllipsClick(const std::string& s, std::string& result);
  std::string GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const std::string& value) override;
  // The text of the current cell through the real column.
  std::string CurrentCell() const;
  void SetCurrentCell(const std::string& text);
  // The character that opened the editor (UTF-8, one character).
  const std::string& StartEditChar() const { return startEditText_; }
  bool AlwaysValidate = false;
  bool ExcelStyleDecimalSeparator = false;
  bool EditWithTags = false;
  bool Editing = false;           // an edit awaits validation
  bool EditMode = false;          // an edit is open with its editor kind chosen
  TEditorType EditControl = TEditorType::edNormal;
  bool InvokedFocusChange = false;  // the grid itself moves the focus

  // ---- cell editing (grid_editing.cpp) ----
  // The kind of the current cell's editor chosen, the special editor shown
  // over it (CanEditShow then answers false) or the in-place editor used.
  bool CanEditShow() override;
  vcl::TInplaceEdit* CreateEditor() override;
  // The special editor of EditControl placed over the cell and filled;
  // its value written back (only when the user changed it) and hidden.
  void ShowEditControl(int col, int row);
  void HideEditControl(int col, int row);
  // CellCache back into the current cell (an edit cancelled).
  void RestoreCache();
  // The cell's text when its edit started.
  std::string CellCache;
  bool SpecialEditor = false;  // a special editor is shown
  int ComboIdx = -1;           // the pick-list item for a text not in the list
  bool EditChange = false;
  TEditLink* EditLink = nullptr;
  bool Lookup = false;
  bool LookupCaseSensitive = false;
  bool LookupHistory = false;
  void ClearStartEditChar() { startEditText_.clear(); }
  // The hidden special editors, each made once, on first use.
  TGridSpin* EditSpin();
  TGridDatePicker* EditDate();
  TGridCombo* EditCombo();
  TGridCheckBox* EditCheck();
  TGridEditBtn* EditBtn();
  TGridUnitEditBtn* UnitEditBtn();
  TGridButton* GridButton();
  // The in-place rich text editor (edRichEdit).
  TSmartRichEdit* InplaceRichEdit();
  // Whether the special editor's value (as cell text) is no longer what it
  // was filled with; a value stored becomes the one it was filled with.
  bool EditorChanged(const std::string& text) const { return text != filledEditorText_; }
  void EditorStored(const std::string& text) { filledEditorText_ = text; }
  // The unit editor shows the cell's text again.
  void RestoreUnitEditor();

  // ---- the clipboard (grid_clipboard.cpp) ----
  // A range as TAB-separated text, CR LF after every row when it spans
  // more than one; with AllowRTFClipboard a single rich cell adds its rich
  // text ("text/rtf").
  void CopyFunc(vcl::TGridRect rect);
  // The cell's rich text, empty for a cell that holds none.
  std::string CopyRTFFunc(int col, int row);
  void CopySelectionToClipboard();
  void CopyToClipBoard();
  void CutSelectionToClipboard();
  // Rich text into the cell (AllowRTFClipboard), else the text; answers the
  // field count of PasteText.
  int PasteFunc(int col, int row);
  // Lines end at CR (CR LF); a text without CR ends them at LF (with
  // ExcelClipboardFormat not inside a field opened by a double quote).
  // Fields at TABs go to consecutive columns from (col, row); the grid grows
  // as allowed. Answers the fields counted, the empty rest after a final
  // line break included; pasted, when given, what it wrote and what not.
  int PasteText(int col, int row, const std::string& text, TPasted* pasted = nullptr);
  // What PasteText would write at (col, row), addedRows inserted first,
  // with nothing written.
  TPasted PasteFit(int col, int row, const std::string& text, int addedRows = 0);
  // Columns (the most fields of a line) and rows of a text.
  vcl::TPoint PasteSize(const std::string& text);
  // The paste, then with AllowSmartClipboard by the size pasted: one value
  // fills the selection; two values, down a single column or along a
  // single row, start a series over it.
  void PasteSelectionFromClipboard();
  virtual void PasteNotify(vcl::TPoint fromTopLeft, vcl::TRect toRect, TClipOperation lastOp) {
    (void)fromTopLeft, (void)toRect, (void)lastOp;
  }
  // The selection as text, every row ending in CR LF.
  std::string SelectedText();
  bool ExcelClipboardFormat = false;
  // Rich text's plain text for copying; the stored text until rich text is
  // read.
  std::function<std::string(const std::string& rtf)> RichTextToPlain;
  // The cell's text loaded into the rich edit as rich text (an empty cell
  // empties it); the rich edit's content saved as the cell's rich text.
  void CellToRich(int col, int row, TSmartRichEdit* richEdit);
  void RichToCell(int col, int row, TSmartRichEdit* richEdit);
  // The hidden rich edit that reads and measures rich cells.
  TSmartRichEdit* RichEdit() const { return FRichEdit; }


  // ---- auto-sizing, column statistics, rotated text (grid_autosize.cpp) ----
  // Each column from the first data column (or 0) to the last fitted to
  // its widest cell, then extraWidth wider.
  void AutoSizeColumns(bool doFixedCols, int extraWidth);
  void AutoSizeCol(int col) { SizeToWidth(col, false); }
  // The widest graphic and text of the column's unmerged cells (fixed ones
  // too) plus the lines and 4 pixels; OnUpdateColumnSize may change it.
  // onlyGrow never narrows the column.
  void SizeToWidth(int col, bool onlyGrow);
  // The row as high as its tallest cell needs (never below the default).
  void AutoSizeRow(int row);
  void SizeToLines(int row, int lines, int extraHeight);
  int MaxLinesInRow(int row);
  // Over (col, fromRow)..(col, toRow) read as floats: an empty cell counts
  // 0, one that is no number raises ESmartGridError "Cell does not contain
  // a float value". No rows: 0 for the sum and the average.
  double ColumnSum(int col, int fromRow, int toRow);
  double ColumnAvg(int col, int fromRow, int toRow);
  double ColumnMin(int col, int fromRow, int toRow);
  double ColumnMax(int col, int fromRow, int toRow);
  // Where text rotated by angle degrees starts in rect, by the alignments.
  void CalcTextPos(vcl::TRect& rect, int angle, vcl::TAlignment hAlign, const std::string& text);
  // The owner form's resize handler while the grid lives: SizeWithForm
  // follows the form's change of size, then the form's own handler runs
  // (an exception of it is logged and dropped), then the last column is
  // stretched.
  void GridResize(vcl::TObject* form);

  // ---- delimited and spreadsheet files (grid_csv.cpp) ----
  // The file's lines (csv_reader.h) as rows, its fields as columns, from
  // the first data cell (from (0, 0) with SaveFixedCells). The names are
  // Windows-shaped (rtl::mapWindowsPath). The delimiter is Delimiter, or
  // the one the first two lines show when it is '\0'. The row count
  // becomes the offset plus the lines (never fewer than one data row), the
  // column count grows to the widest line; OnFileProgress reports each
  // percent. Raises ESmartGridError "Cannot open file <name>"; a read error
  // raises rtl::EFileRefused.
  void LoadFromCSV(const std::string& fileName) { InputFromCSV(fileName, false); }
  // insert: the lines go after the existing rows.
  void InputFromCSV(const std::string& fileName, bool insert);
  // No spreadsheet automation server exists here: raises ESmartGridError
  // "Excel OLE server not found", the cursor as it was.
  void LoadFromXLS(const std::string& fileName) { LoadXLS(fileName, std::string()); }
  void LoadXLS(const std::string& fileName, const std::string& sheetName);
  // Lines that are not UTF-8 are code page 437 (else Windows-1252).
  bool OemConvert = false;

  // ---- drag and drop with other programs (grid_drag_source.cpp) ----
  // The selection being dragged out (Left -1 when none); a drop into this
  // grid at or above it moves it down by the rows dropped.
  vcl::TGridRect DropSelection{-1, -1, -1, -1};
  // Its text: the columns of the fields of a line, and the row each line
  // came from (moved down, as the selection, by rows a drop inserts above).
  int DropTextLeft = -1, DropTextRight = -1;
  std::vector<int> DropTextRows;
  // A drop of that text into this grid: the cell its first field went to
  // (X -1 when none) and what it wrote. A move empties (or removes) only
  // the dragged cells whose field was written, and none it wrote over.
  vcl::TPoint DropPastedAt{-1, -1};
  TPasted DropPasted;

  // ---- mouse (grid_mouse.cpp) ----
  // Not for fixed cells; with DisjunctRowSelect whether the row is marked,
  // otherwise whether the cell lies in the selection.
  bool IsSelected(int col, int row) const;
  // Records the cell and its text that a validation compares against.
  virtual void InitValidate(int col, int row);
  // OnClick, then the validation starts again at the current cell.
  void Click() override;
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  // The item of a radio cell's group at (x, y) inside the cell becomes the
  // selected one; OnRadioClick.
  void HandleRadioClick(int col, int row, int y, int x);
  TMouseSelectMode MouseSelectMode() const { return mouseSelectMode_; }
  // The disjunct cell selection: packed cells, column in the low word and
  // row in the high word.
  TIntList* SelectedCells() const { return selectedCells_.get(); }
  static int PackCell(int col, int row) { return (row << 16) | (col & 0xFFFF); }
  // The marks of a column or row drag (screen coordinates), made with the
  // grid: arrows above and below the target column (ArwD, ArwU) or left and
  // right of the target row (ArwL, ArwR), and the floating header.
  TArrowWindow *ArwU = nullptr, *ArwD = nullptr, *ArwL = nullptr, *ArwR = nullptr;
  TPopupButton* MoveButton = nullptr;
  // ShownCursor() is what the grid shows for the mouse's place, Cursor
  // staying as it is: crHandPoint over links, the selection cursors over
  // the fixed cells, the split cursor on sizing edges, the panning cursors.
  // The checker of validations.
  TSmartGridCheck* CellChecker() const { return cellChecker_; }
  void SetCellChecker(TSmartGridCheck* checker);

  // ---- timers, wheel, panning, zoom, hints (grid_timers.cpp) ----
  // The grid's window timers: kGridTimer (hover and blinking) and
  // kPanTimer (panning steps); tests tick them by hand.
  static constexpr unsigned kGridTimer = 111, kPanTimer = 999;
  void TimerTick(unsigned id);
  // Every column width and row height grows by delta and ZoomFactor with
  // it, the painting's font too; nothing when ZoomFactor would leave
  // -10..10, and a size that would not stay above 0 is kept.
  void Zoom(int delta);
  bool Panning() const { return wheelpan_; }
  vcl::TPoint PanOrigin() const { return wheelpanpos_; }
  bool GridBlink() const { return gridBlink_; }
  // The cell hint for hintInfo.CursorPos: hintStr and hintInfo as the
  // hint will show them (hintStr empty: no hint).
  void ShowHintProc(std::string& hintStr, THintInfo& hintInfo);
  bool ShowCellHint(vcl::TPoint client) override;
  THTMLHintWindow* CellHintWnd() const { return cellHintWnd_.get(); }
  // The union of the corner cells' rectangles painted again.
  void InvalidateGridRect(vcl::TGridRect r);
  std::string StrippedCells(int col, int row) const;
  // The panning origin marker at PanOrigin, and its square repainted.
  void DrawIntelliFocusPoint();
  void EraseIntelliFocusPoint();
  bool HintShowSizing = false;
  // A pressed fixed cell shows sunken until the button comes up.
  bool FixedAsButtons = false;
  bool HTMLHint = false;
  bool AnchorHint = false;
  bool URLEdit = false;

  // ---- cell classification and hooks ----
  bool IsFixed(int col, int row) const override;
  bool IsPassword(int col, int row) const;
  bool IsEditable(int col, int row) const;
  virtual void GetCellColor(int col, int row, vcl::TGridDrawState state, vcl::TBrush* brush,
                            vcl::TFont* font);
  virtual void GetCellPrintColor(int col, int row, vcl::TGridDrawState state, vcl::TBrush* brush,
                                 vcl::TFont* font);
  virtual void GetCellBorder(int col, int row, vcl::TPen* pen, TCellBorders& borders);
  virtual void GetCellPrintBorder(int col, int row, vcl::TPen* pen, TCellBorders& borders);
  virtual void GetCellAlign(int col, int row, vcl::TAlignment& hAlign, TVAlignment& vAlign);
  virtual void GetColFormat(int col, TSortStyle& style, std::string& prefix, std::string& suffix);
  virtual void GetCellEditor(int col, int row, TEditorType& editor);
  virtual void GetCellFixed(int col, int row, bool& fixed) const;
  virtual void GetCellReadOnly(int col, int row, bool& canEdit) const;
  virtual void GetCellPassword(int col, int row, bool& isPassword) const;
  virtual void GetCheckTrue(int col, int row, std::string& text);
  virtual void GetCheckFalse(int col, int row, std::string& text);
  virtual bool GetFilter(int col) const { (void)col; return false; }
  virtual void EditProgress() {}
  virtual void UpdateColHeaders() {}
  virtual std::string CalcCell(int col, int row) { return GetCellEx(col, row); }
  virtual std::string SaveCell(int col, int row) { return GetCellEx(col, row); }
  virtual int GetVersionNr() const { return 2; }
  virtual std::string GetVersionString() const { return "2.01b January, 2001"; }
  // The cell's BrushColor, clNone without a properties object.
  vcl::TColor Colors(int col, int row) const;

  // ---- painting (grid_paint.cpp, special_cells.cpp) ----
  void GetVisualProperties(int col, int row, vcl::TGridDrawState& state, bool print,
                           bool useSelection, vcl::TBrush* brush, vcl::TFont* font,
                           vcl::TAlignment& hAlign, TVAlignment& vAlign) override;
  void GetCellAlignment(int col, int row, vcl::TAlignment& hAlign, TVAlignment& vAlign);
  void DrawGridCell(vcl::TCanvas* canvas, int col, int row, vcl::TRect rect,
                    vcl::TGridDrawState state) override;
  void DrawSortIndicator(vcl::TCanvas* canvas, int col, int x, int y);
  // Drawing it twice at the same x takes it away.
  void DrawSizingLine(int x);
  // The flat frame of a soft-looking grid with a single border. The
  // control has no frame outside its client area, so the frame takes the
  // two outermost pixel rings of the canvas; every paint pass ends with it.
  void NCPaintProc();
  // Rich text cells; drawn as plain text until rich text is rendered.
  virtual void RTFPaint(int col, int row, vcl::TCanvas* canvas, vcl::TRect rect);
  // Cell graphics.
  struct TGraphicDetails {
    TCellGraphic* graphic = nullptr;
    TCellHAlign hAlign = TCellHAlign::haLeft;
    TCellVAlign vAlign = TCellVAlign::vaTop;
    vcl::TSize size;
    bool drawText = true;
  };
  TGraphicDetails GetGraphicDetails(int col, int row);
  virtual vcl::TSize GetCellGraphicSize(int col, int row);
  // As on screen, but bitmaps and icons always count and pictures are
  // divided by the printer's scale.
  virtual vcl::TSize GetPrintGraphicSize(int col, int row, double scale);
  bool HasCheckBox(int col, int row) const;
  bool HasButton(int col, int row) const;
  bool HasStaticEdit(int col, int row) const;
  bool IsRadio(int col, int row) const;
  bool GetCheckBoxState(int col, int row, bool& state);
  void GetMarker(int col, int row, int& from, int& length) const;
  int GetCellImageIdx(int col, int row) const;
  bool ToggleCheck(int col, int row, bool honourReadOnly);
  // Radio cells: the selected index (-1: the option equal to the text) and
  // the option list (nullptr for other cells).
  bool GetRadioIdx(int col, int row, int& idx) const;
  vcl::TStrings* GetRadioStrings(int col, int row) const;
  // Selects the next option, after the last the first; False for other
  // cells, a refusing read-only hook or a radio cell without options.
  bool ToggleRadio(int col, int row, bool honourReadOnly);
  // Button cells: pushed look, and where the button was last drawn (col is
  // a displayed column).
  void PushButton(int col, int row, bool pushed);
  vcl::TRect ButtonRect(int col, int row) const;
  // A comment cell's text, without its final line break.
  bool IsComment(int col, int row, std::string& text) const;
  // The image indexes of a picture-list cell, or nullptr.
  TIntList* GetCellImages(int col, int row) const;
  // Tree nodes: column 0 of a node row holds a node graphic (contracted
  // flag and span). Rows are displayed rows unless said otherwise.
  bool IsNode(int row) const;
  bool GetNodeState(int row) const;
  int GetNodeSpan(int row) const;
  // 0 a node row or none above; 1 the last child; 2 a child with more
  // rows of its node below (the tree lines follow it).
  int GetNodeSpanType(int row) const;
  // realRow is a row of the full data; the rows of the node are hidden
  // (contract) or shown again (expand).
  void ExpandNode(int realRow);
  void ContractNode(int realRow);
  int NodeIndent(int row) const override;
  bool HasNodes() const override { return NodeRowCount() > 0; }
  // The size a picture cell gives its picture of size (w, h) in a cell of
  // size (cw, ch), by the cell's stretch mode and margin.
  static vcl::TSize PictureCellSize(const TCellGraphic& graphic, int w, int h, int cw, int ch);
  // The cell's integer for progress and data images; a text that is not
  // an integer reads as 0 and the bar stays within 0..100.
  int CellProgressValue(int col, int row) const;
  void DrawCellGraphic(vcl::TCanvas* canvas, int col, int row, vcl::TRect r,
                       const TGraphicDetails& details, vcl::TGridDrawState state);
  // The link colour and the word-wrap flags of this grid's painting.
  uint32_t WordWrapFlags(bool wrap) const;

  // ---- the row filter ----
  TFilter* Filter() { return &filter_; }
  virtual bool MatchFilter(int row);
  void ApplyFilter();
  bool FilterActive() const { return filterActive_; }
  void SetFilterActive(bool value);
  TPictureLookup* PictureContainer = nullptr;
  TPictureCacheLookup* PictureCache = nullptr;
  bool EnhTextSize = false;
  bool HideFocusRect = false;

  // ---- column width persistence ----
  void SaveColSizes();
  void LoadColSizes();

  // ---- settings objects ----
  TNavigation* Navigation() const { return navigation_.get(); }
  TMouseActions* MouseActions() const { return mouseActions_.get(); }
  TSizeWhileTyping* SizeWhileTyping() const { return sizeWhileTyping_.get(); }
  TColumnSize* ColumnSize() const { return columnSize_.get(); }
  TCellNode* CellNode() const { return cellNode_.get(); }
  TControlLook* ControlLook() const { return controlLook_.get(); }
  TSortSettings* SortSettings() const { return sortSettings_.get(); }
  TFloatingFooter* FloatingFooter() const { return floatingFooter_.get(); }
  TDragDropSettings* DragDropSettings() const { return dragDropSettings_.get(); }
  THTMLSettings* HTMLSettings() const { return htmlSettings_.get(); }
  TPrintSettings* PrintSettings() const { return printSettings_.get(); }
  TBands* Bands() const { return bands_.get(); }
  TBackGround* BackGround() const { return backGround_.get(); }
  vcl::TFont* FixedFont() const { return fixedFont_.get(); }
  void SetFixedFont(vcl::TFont* font);
  vcl::TFont* ActiveCellFont() const { return activeCellFont_.get(); }
  void SetActiveCellFont(vcl::TFont* font);
  vcl::TStrings* LookupItems() const { return lookupItems_.get(); }
  void SetLookupItems(vcl::TStrings* items);
  vcl::TBitmap* RowIndicator() const { return rowIndicator_.get(); }
  void SetRowIndicator(vcl::TBitmap* bitmap);

  // ---- plain settings (published unless noted) ----
  TGridLook Look() const { return look_; }
  void SetLook(TGridLook look);
  bool ActiveCellShow() const { return activeCellShow_; }
  void SetActiveCellShow(bool value);
  bool ShowSelection() const { return showSelection_; }
  void SetShowSelection(bool value);
  vcl::TColor SelectionColor() const { return selectionColor_; }
  void SetSelectionColor(vcl::TColor color);
  vcl::TColor SelectionTextColor() const { return selectionTextColor_; }
  void SetSelectionTextColor(vcl::TColor color);
  bool SelectionRectangle() const { return selectionRectangle_; }
  void SetSelectionRectangle(bool value);
  bool URLShow() const { return urlShow_; }
  void SetURLShow(bool value);
  vcl::TColor URLColor() const { return urlColor_; }
  void SetURLColor(vcl::TColor color);
  bool URLFull() const { return urlFull_; }
  void SetURLFull(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  TVAlignment VAlignment() const { return vAlignment_; }
  void SetVAlignment(TVAlignment value);
  // The drawing's vertical alignment flags: top 0, centre 4, bottom 8.
  int VAlignFlags() const { return vAlignFlags_; }
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  // A single border shows the flat frame of the soft look.
  vcl::TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(vcl::TBorderStyle value);
  bool AutoSize() const { return autoSize_; }
  // True fits the data columns to their texts at once.
  void SetAutoSize(bool value);
  int MaxEditLength() const { return maxEditLength_; }
  void SetMaxEditLength(int value) { maxEditLength_ = value; }
  bool Hovering() const { return hovering_; }
  void SetHovering(bool value) { hovering_ = value; }
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool value);
  TScrollType ScrollType() const { return scrollType_; }
  void SetScrollType(TScrollType value) { scrollType_ = value; }
  vcl::TColor ScrollColor() const { return scrollColor_; }
  void SetScrollColor(vcl::TColor value) { scrollColor_ = value; }
  int ScrollWidth() const { return scrollWidth_; }
  void SetScrollWidth(int value) { scrollWidth_ = value; }
  bool ScrollProportional() const { return scrollProportional_; }
  void SetScrollProportional(bool value) { scrollProportional_ = value; }

  bool EnableHTML = true;
  // The cells hold texts from outside (names a system reports): each is
  // drawn as its characters whatever it starts with or holds, never as rich
  // text, markup or a link; line breaks show as blanks and other control
  // characters as a replacement sign, so nothing after them is hidden.
  bool LiteralCells = false;
  bool EnableWheel = true;
  bool IntelliZoom = true;
  TIntelliPan IntelliPan = TIntelliPan::ipVertical;
  bool EnableBlink = false;
  vcl::TColor HintColor = vcl::clInfoBk;
  bool HintShowCells = false;
  bool HintShowLargeText = false;
  std::string FloatFormat = "%.2f";
  bool Multilinecells = false;
  // Numbers (and formulas giving numbers) align right.
  bool AutoNumAlign = false;
  bool SizeWithForm = false;
  bool SaveFixedCells = true;
  // Public, not published.
  vcl::TColor SelectionRectangleColor = vcl::clBlack;
  std::string CheckTrue = "Y";
  std::string CheckFalse = "N";
  char PasswordChar = '*';
  char Delimiter = 0;
  vcl::TColor CommentColor = 0x0000FF;
  bool QuoteEmptyCells = true;
  bool AlwaysQuotes = false;
  bool SaveHiddenCells = false;
  bool JavaCSV = false;
  vcl::TPoint XYOffset{2, 2};
  int GroupColumn = -1;
  int ZoomFactor = 0;
  // The platform: no visual styles; the date picker editor may be made.
  bool IsWinXP() const { return false; }
  bool DateEditorAvailable() const { return true; }
  // Rows per wheel step: the desktop's setting when the grid was made.
  int WheelScrollLines() const { return wheelScrollLines_; }

  // ---- events ----
  TGridColorEvent OnGetCellColor, OnGetCellPrintColor;
  TGridBorderEvent OnGetCellBorder, OnGetCellPrintBorder;
  TGridBorderPropEvent OnGetCellBorderProp;
  TGridAlignEvent OnGetAlignment;
  TGridFormatEvent OnGetFormat;
  TGetCheckEvent OnGetCheckTrue, OnGetCheckFalse;
  TGridHintEvent OnGridHint;
  TRowChangingEvent OnRowChanging;
  TColChangingEvent OnColChanging;
  TCellChangingEvent OnCellChanging;
  TClickCellEvent OnClickCell, OnRightClickCell;
  TDblClickCellEvent OnDblClickCell;
  TCanEditCellEvent OnCanEditCell;
  TIsFixedCellEvent OnIsFixedCell;
  TIsPasswordCellEvent OnIsPasswordCell;
  TCanAddRowEvent OnCanAddRow;
  TAutoAddRowEvent OnAutoAddRow;
  TAutoInsertRowEvent OnAutoInsertRow;
  TAutoDeleteRowEvent OnAutoDeleteRow;
  TCanInsertRowEvent OnCanInsertRow;
  TCanDeleteRowEvent OnCanDeleteRow;
  TAutoInsertColEvent OnAutoInsertCol;
  TClickSortEvent OnClickSort;
  TCanSortEvent OnCanSort;
  TNodeClickEvent OnExpandNode, OnContractNode;
  TCustomCompareEvent OnCustomCompare;
  TRawCompareEvent OnRawCompare;
  TAnchorClickEvent OnAnchorClick;
  TAnchorEvent OnAnchorEnter, OnAnchorExit;
  TAnchorHintEvent OnAnchorHint;
  TClipboardEvent OnClipboardPaste, OnClipboardCopy, OnClipboardCut;
  TCellValidateEvent OnCellValidate;
  TCellsChangedEvent OnCellsChanged;
  TGridProgressEvent OnFileProgress, OnFilterProgress;
  TGetEditorTypeEvent OnGetEditorType;
  TGetEditorPropEvent OnGetEditorProp;
  TEllipsClickEvent OnEllipsClick;
  TButtonClickEvent OnButtonClick;
  TCheckBoxClickEvent OnCheckBoxClick, OnCheckBoxMouseUp;
  TRadioClickEvent OnRadioClick, OnRadioMouseUp;
  TComboChangeEvent OnComboChange;
  TComboObjectChangeEvent OnComboObjectChange;
  TSpinClickEvent OnSpinClick;
  TFloatSpinClickEvent OnFloatSpinClick;
  TDateTimeSpinClickEvent OnTimeSpinClick, OnDateSpinClick;
  vcl::TNotifyEvent OnRichEditSelectionChange, OnEditingDone;
  TOleDragDropEvent OnOleDrop, OnOleDrag;
  TOleDroppedEvent OnOleDropped;
  TOleDragOverEvent OnOleDragOver;
  TOleDragStartEvent OnOleDragStart;
  TOleDragStopEvent OnOleDragStop;
  TOleDropColEvent OnOleDropCol;
  TScrollHintEvent OnScrollHint;
  TColumnSizeEvent OnColumnSize, OnColumnMove;
  TRowSizeEvent OnRowSize, OnRowMove;
  TEndColumnSizeEvent OnEndColumnSize;
  TUpdateColumnSizeEvent OnUpdateColumnSize;
  TEndRowSizeEvent OnEndRowSize;
  TGridPrintEvent OnPrintPage, OnPrintPageDone, OnPrintStart, OnFitToPage, OnPrintNewPage,
      OnPrintSetColumnWidth, OnPrintSetRowHeight;

 protected:
  void Loaded() override;
  void KeyPress(char& key) override;
  // Characters start edits through ShowInplaceEditor.
  bool TypingStartsEditor() const override { return false; }
  // Read-only cells switch editing off while selected; a special editor
  // validates before the selection leaves (grid_editing.cpp).
  bool SelectCell(int col, int row) override;
  void EditorHidden() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void SizeChanged(int oldWidth, int oldHeight) override;
  void CountsChanged() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  // Nothing is drawn while an update bracket is open.
  void Paint() override;
  void ColumnMoved(int fromIndex, int toIndex) override;
  void RowMoved(int fromIndex, int toIndex) override;
  void DrawCell(int col, int row, const vcl::TRect& rect, vcl::TGridDrawState state) override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  // An edit open when the form closes ends as leaving the cell ends it
  // (grid_editing.cpp).
  void FormClosing() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseDblClick(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void CalcSizingState(int x, int y, vcl::TGridState& state, int& index) override;
  // The button-up decides about OnClick itself (not after sizing).
  bool ClickOnMouseUp() const override { return false; }
  bool DoMouseWheelDown(vcl::TShiftState shift, vcl::TPoint mousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState shift, vcl::TPoint mousePos) override;
  void ThumbTracked(bool vertical, int position, int barMax) override;
  void ScrollingEnded(bool vertical) override;

  // Seams of the work still to come, doing nothing until then:
  // the header-click sort, run by a left button-up for the cell under the
  // mouse (col, row) and the cell pressed (downCol, downRow), after the
  // button-up's own checks (no move or size happened, not a fixed column
  // unless SortSettings.FixedCols, not the second half of a fitting
  // double click);
  virtual void HeaderClickSort(int col, int row, int downCol, int downRow);
  // the drag of selected cells (or of a header) to other programs, started
  // once OnOleDrag allowed it: the drop source, OnOleDragStart, the drop's
  // effect and OnOleDragStop (grid_drag_source.cpp).
  virtual void StartOleDrag(int row, int col);
  // With DragDropSettings.OleDropTarget the new view takes drops.
  void CreateViewTree() override;

 private:
  // The canvas font (and brush) of the cell as the painting sets it, the
  // zoom included.
  void setCellFont(vcl::TCanvas* canvas, int col, int row);
  // The renderer's parameters for a cell's mini-HTML text in rect, with
  // the grid's images and pictures.
  THTMLDrawParams htmlParams(const std::string& text, vcl::TRect rect) const;
  TTextType cellTextType(std::string_view text) const;
  // ---- mouse steps (grid_mouse.cpp) ----
  void leftButtonDown(vcl::TShiftState shift, int x, int y);
  void leftButtonUp(vcl::TShiftState shift, int x, int y);
  void mouseUpCommon(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void rightButtonDown(int x, int y);
  bool clickAnchor(int col, int row, int x, int y);
  std::string anchorAt(int col, int row, int x, int y, bool& isHtml);
  void selectFixedLine(int col, int row);
  void enhancedDrag(int x, int y);
  void placeArrows();
  void showSizingHint(int x, int y);
  void updateGridCursor(int x, int y, bool overLink);
  void hideCellHint();
  // ---- timers (grid_timers.cpp) ----
  void gridTimer();
  void panStep();
  void startPanning(int x, int y);
  void endPanning();
  void blinkCells();
  void hoverCell();


  void drawCellText(vcl::TCanvas* canvas, int c, int row, vcl::TRect& r, vcl::TGridDrawState state,
                    const TGraphicDetails& details, vcl::TAlignment hAlign, TVAlignment vAlign);
  bool showsSortIndicator(int c, int row) const;
  bool isSelectedCell(int col, int row) const;
  void drawBorders(vcl::TCanvas* canvas, int c, int row, vcl::TRect r);
  void drawBackground(vcl::TCanvas* canvas, int col, int row, vcl::TRect r, bool fixed);
  void drawSelectionSides(vcl::TCanvas* canvas, int col, int row, vcl::TRect r);
  void drawProgress(vcl::TCanvas* canvas, int col, int row, vcl::TRect r, TCellGraphic* g);
  void drawCheckBox(vcl::TCanvas* canvas, vcl::TRect t, bool checked, bool enabled);
  void drawRadio(vcl::TCanvas* canvas, int col, int row, vcl::TRect r, TCellGraphic* g);
  void drawNode(vcl::TCanvas* canvas, int row, vcl::TRect r, TCellGraphic* g);
  void drawButton(vcl::TCanvas* canvas, int col, int row, vcl::TRect t, TCellGraphic* g);
  // The frame of every sort: column 0 kept with NormalCellsOnly (keepColumn0),
  // three scratch rows, the update bracket, the selection after; the
  // scratch rows go on every way out.
  void sortFrame(bool keepColumn0, bool selectSortRow, const std::function<void()>& sort);
  // Compare's comparison of two cells' texts read already, by a style
  // worked out already.
  int compareCells(int col, int row1, int row2, const std::string& s1, const std::string& s2,
                   TSortStyle style, const std::string& prefix, const std::string& suffix);
  // Puts the rows l.. into the order found: order[k] is the row (counted
  // from l) that goes to l + k.
  void arrangeRows(int l, const std::vector<int>& order);
  // While sorting no cell has a place to repaint: the update bracket
  // repaints everything at its end, and a far row's place costs a walk.
  bool sorting_ = false;
  std::unique_ptr<TSortIndexList> sortIndexes_ = std::make_unique<TSortIndexList>();
  // Keys (grid_keys.cpp).
  void gridKeyDown(uint16_t& key, vcl::TShiftState shift);
  bool characterTyped(char& key);
  void growSearch(char key);
  bool blockFocus_ = false;
  bool validating_ = false;
  // Editing (grid_editing.cpp): the seams filled, the first character
  // typed into the editor shown.
  void installEditing();
  void showInplaceEditor();
  void restoreEdit();
  // Places a special editor on the cell and shows it with the focus.
  void showSpecial(vcl::TWinControl* editor, vcl::TRect bounds);
  // Opens the link's editor on the cell (in place) or in a popup form.
  void showCustom(TEditLink* link, vcl::TRect r, int real, int row, const std::string& text);
  std::string filledEditorText_;
  vcl::TWinControl* shownEditor_ = nullptr;
  TGridSpin* editSpin_ = nullptr;
  TSmartRichEdit* FInplaceRichEdit = nullptr;
  TGridDatePicker* editDate_ = nullptr;
  TGridCombo* editCombo_ = nullptr;
  TGridCheckBox* editCheck_ = nullptr;
  TGridEditBtn* editBtn_ = nullptr;
  TGridUnitEditBtn* unitEditBtn_ = nullptr;
  TGridButton* gridButton_ = nullptr;
  std::string startEditText_;
  // Clipboard (grid_clipboard.cpp).
  std::string clipboardCellText(int col, int row, bool htmlRule);
  void smartSeries(vcl::TGridRect s, bool down);
  int pasteLines(int col, int row, const std::vector<std::string>& lines, bool write, int addedRows,
                 TPasted& done, vcl::TPoint& last);
  vcl::TPoint clipTopLeft_{0, 0};
  TClipOperation clipLastOp_ = TClipOperation::coCopy;
  int sortClickX_ = 0;          // the button-up of a header click
  bool sortClickShift_ = false;  // and whether Shift was held
  // The full-data row just before displayed row e (the last row of the
  // data when e is past the displayed rows).
  int realRowBefore(int e) const;
  // The cells SelectedText gives: their columns, and the row of each line.
  vcl::TGridRect selectedTextCells(std::vector<int>& rows);
  // Cells dragged out and what a drop into this grid did with them
  // (DropSelection and the members after it, as the drag ended).
  struct TMovedText {
    vcl::TGridRect cells;
    int left, right;
    std::vector<int> rows;
    vcl::TPoint pastedAt;
    TPasted pasted;
  };
  // The dragged cells a move empties (or rows it removes): those whose
  // field was written, those a drop into this grid wrote over excepted
  // (grid_drag_source.cpp).
  void moveLeaves(const TMovedText& moved);

  TFilter filter_;
  bool filterActive_ = false;
  int filterFixedRows_ = 0;
  // The filter's activation added an empty row to keep the header fixed.
  bool filterAddedRow_ = false;
  // Multi-line drawing applies to this grid alone.
  bool multiLineDrawn_ = false;
  void widenForHidden();
  void narrowForHidden();
  void freeCellObjects(int col, int row);
  void columnsChanged();

  std::unique_ptr<TNavigation> navigation_;
  std::unique_ptr<TMouseActions> mouseActions_;
  std::unique_ptr<TSizeWhileTyping> sizeWhileTyping_;
  std::unique_ptr<TColumnSize> columnSize_;
  std::unique_ptr<TCellNode> cellNode_;
  std::unique_ptr<TControlLook> controlLook_;
  std::unique_ptr<TSortSettings> sortSettings_;
  std::unique_ptr<TFloatingFooter> floatingFooter_;
  std::unique_ptr<TDragDropSettings> dragDropSettings_;
  std::unique_ptr<THTMLSettings> htmlSettings_;
  std::unique_ptr<TPrintSettings> printSettings_;
  std::unique_ptr<TBands> bands_;
  std::unique_ptr<TBackGround> backGround_;
  std::unique_ptr<vcl::TStringList> columnHeaders_;
  std::unique_ptr<vcl::TStringList> rowHeaders_;
  std::unique_ptr<vcl::TFont> fixedFont_;
  std::unique_ptr<vcl::TFont> activeCellFont_;
  std::unique_ptr<vcl::TStringList> lookupItems_;
  std::unique_ptr<vcl::TStringList> sortList_;
  std::unique_ptr<vcl::TBitmap> rowIndicator_;
  TSmartRichEdit* FRichEdit = nullptr;  // owned as a component

  std::vector<std::unique_ptr<TGridItem>> gridItems_;  // hidden rows, in hiding order
  std::vector<bool> visibleCol_ = std::vector<bool>(257, true);
  int numHidden_ = 0;
  std::vector<bool> rowSelect_;
  vcl::TGridRect oldSelection_;
  std::unique_ptr<TIntList> mergedColumns_;
  std::unique_ptr<THTMLHintWindow> scrollHintWnd_;
  bool scrollHintShow_ = false;
  bool colchgFlg_ = true;
  // The column stretching last widened (-1 none), its width before and the
  // width it was given: the stretched width belongs to the last column.
  struct {
    int col = -1, own = 0, given = 0;
  } stretched_;
  // The advance of AdvanceEdit, one step.
  vcl::TPoint advanceStep(int c, int r, int sx, int sy, bool forward);

  bool fixedRowAlways_ = false;
  bool fixedColAlways_ = false;
  int fixedFooters_ = 0;
  int fixedRightCols_ = 0;
  int footerHeight_ = 21;
  vcl::TCustomImageList* gridImages_ = nullptr;
  int updateCount_ = 0;
  bool clearTextOnly_ = false;
  bool nilObjects_ = false;
  bool entered_ = false;
  bool editDisable_ = false;
  // The grid moves the current cell itself (an edit advancing, a refused
  // value taken back): the cell-changing events are not asked.
  bool disableChange_ = false;
  bool colMoveFlg_ = false;
  bool enhRowColMove_ = false;
  std::string searchInc_;

  TGridLook look_ = TGridLook::glSoft;
  bool activeCellShow_ = false;
  bool showSelection_ = true;
  vcl::TColor selectionColor_ = vcl::clHighlight;
  vcl::TColor selectionTextColor_ = vcl::clHighlightText;
  bool selectionRectangle_ = false;
  bool urlShow_ = false;
  vcl::TColor urlColor_ = 0xFF0000;
  bool urlFull_ = false;
  bool wordWrap_ = false;
  TVAlignment vAlignment_ = TVAlignment::vtaTop;
  int vAlignFlags_ = 0;
  bool flat_ = false;
  vcl::TBorderStyle borderStyle_ = vcl::TBorderStyle::bsSingle;
  bool autoSize_ = false;
  int maxEditLength_ = 0;
  bool hovering_ = false;
  bool integralHeight_ = false;
  TScrollType scrollType_ = TScrollType::ssNormal;
  vcl::TColor scrollColor_ = vcl::clNone;
  int scrollWidth_ = vcl::GridScrollBarSize;
  bool scrollProportional_ = false;
  int wheelScrollLines_ = 3;

  // Sizing with the form (grid_autosize.cpp).
  vcl::TCustomForm* hookedForm_ = nullptr;
  vcl::TNotifyEvent formResize_;  // the form's handler before the grid's
  int prevSizeX_ = 0, prevSizeY_ = 0;
  int oldSize_ = 0;  // the grid's width at the last resize

  // The click in progress (grid_mouse.cpp).
  int clickPosX_ = 0, clickPosY_ = 0;
  int clickPosDx_ = 0, clickPosDy_ = 0;
  int moveCell_ = -1;
  int moveOfsX_ = 0, moveOfsY_ = 0;
  int moveColInd_ = -1, moveRowInd_ = -1;
  int downCol_ = -1, downRow_ = -1;
  TMouseSelectMode mouseSelectMode_ = TMouseSelectMode::msNormal;
  int mouseSelectStart_ = -1;
  bool selectionClick_ = false;
  bool mouseDown_ = false;
  bool deselectState_ = false;
  bool sizeFixed_ = false, sizingFixed_ = false;
  int sizeFixedX_ = 0;
  bool fixedCellPushed_ = false;
  vcl::TRect pushedFixedCell_{};
  vcl::TPoint pushedCellButton_{-1, -1};
  bool dblClk_ = false;
  bool colSizeFlg_ = false;
  bool lButFlg_ = false;
  bool sizeCursorShown_ = false;
  int sizeAtPress_ = -1;  // the sized column's (row's) size when pressed
  bool moveButtonShown_ = false;
  std::string anchor_;
  vcl::TPoint lastHintPos_{-1, -1};
  vcl::TGridRect moveSelection_{};
  std::unique_ptr<TIntList> selectedCells_;
  TSmartGridCheck* cellChecker_ = nullptr;
  int oldCol_ = -1, oldRow_ = -1;
  std::string oldCellText_;
  bool oldModifiedValue_ = false;
  bool modified_ = false;

  // Timers, panning and hints (grid_timers.cpp).
  msg::Window timerWindow_;
  bool gridBlink_ = false;
  bool wheelpan_ = false;
  vcl::TPoint wheelpanpos_{};
  vcl::TPoint lastMouse_{};  // client coordinates of the last mouse move
  vcl::TCursor prevcurs_ = vcl::crDefault;
  bool hintsOff_ = false;
  std::unique_ptr<THTMLHintWindow> cellHintWnd_;
};

}  // namespace grid
