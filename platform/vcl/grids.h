#pragma once
// The grids: TCustomGrid (rows and columns of cells, fixed rows and columns
// at the top and left, scrolling, selection by keys and mouse, sizing of
// columns and rows by mouse), TDrawGrid (cells drawn by OnDrawCell) and
// TStringGrid (a text and an object per cell).
//
// The grid paints its backing picture: fixed cells, then the scrolling cells
// from TopRow/LeftCol, each through the virtual DrawCell. The scroll bars
// are real widgets beside the client area when there is a view; their
// range, page and position are kept in the control (VertScrollInfo,
// HorzScrollInfo), so headless runs and tests see the same figures.
//
// Every call that changes the grid runs on the main thread (it is sent
// there from other threads), so a paint never sees half a change.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/edit.h"  // TScrollStyle
#include "platform/vcl/win_control.h"

namespace vcl {

enum class TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
VCL_ENUM(TGridOption, "goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
         "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving",
         "goColMoving", "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor",
         "goThumbTracking")
using TGridOptions = TSet<TGridOption>;

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
VCL_ENUM(TGridDrawStateItem, "gdSelected", "gdFocused", "gdFixed")
using TGridDrawState = TSet<TGridDrawStateItem>;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Columns Left..Right and rows Top..Bottom, both ends included.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// What a left button held on the grid is doing.
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// A count the grid cannot take (a fixed count not below its count).
class EInvalidGridOperation : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// One scroll bar as the grid keeps it: positions Min..Max, Page of them in
// view, the thumb at Position (Min..Max - Page + 1).
struct TGridScrollInfo {
  bool Visible = false;
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Position = 0;
};

// Width of a scroll bar beside the client area, in pixels.
constexpr int GridScrollBarSize = 17;

using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;
using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, TRect rect, TGridDrawState state)>;
using TMovedEvent = std::function<void(TObject* sender, int fromIndex, int toIndex)>;

// The in-place editor of a grid (below); CreateEditor makes it.
class TInplaceEdit;

class TCustomGrid : public TCustomControl {
  VCL_CLASS(TCustomGrid)
 public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  int ColCount() const;
  virtual void SetColCount(int count);
  int RowCount() const;
  virtual void SetRowCount(int count);
  int FixedCols() const;
  virtual void SetFixedCols(int count);
  int FixedRows() const;
  virtual void SetFixedRows(int count);

  int DefaultColWidth() const;
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const;
  virtual void SetDefaultRowHeight(int height);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  // Width of the lines between cells (cells keep their widths).
  int GridLineWidth() const;
  virtual void SetGridLineWidth(int width);

  TColor FixedColor() const;
  void SetFixedColor(TColor color);
  TGridOptions Options() const;
  void SetOptions(TGridOptions options);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle bars);
  bool DefaultDrawing() const;
  virtual void SetDefaultDrawing(bool value);

  // The current cell.
  int Col() const;
  void SetCol(int col);
  int Row() const;
  void SetRow(int row);
  // The selected range (the current cell at one corner).
  TGridRect Selection() const;
  void SetSelection(const TGridRect& rect);

  // The first scrolling row and column in view.
  int TopRow() const;
  void SetTopRow(int row);
  int LeftCol() const;
  void SetLeftCol(int col);
  // Scrolling rows (columns) wholly in view from TopRow (LeftCol).
  int VisibleRowCount() const;
  int VisibleColCount() const;

  // The cell's rectangle in client coordinates; empty when it is not in view.
  virtual TRect CellRect(int col, int row) const;
  // The cell under a client point; -1 for a coordinate outside the cells.
  void MouseToCell(int x, int y, int& col, int& row) const;
  TGridCoord MouseCoord(int x, int y) const;

  TGridScrollInfo VertScrollInfo() const;
  TGridScrollInfo HorzScrollInfo() const;

  int ClientWidth() const override;
  int ClientHeight() const override;

  // Deletes a row (column): the following ones move up (left), sizes with
  // them, and the count goes down by one.
  virtual void DeleteRow(int row);
  virtual void DeleteColumn(int col);
  // Moves a row (column) to another index, sizes with it, then
  // RowMoved/ColumnMoved. A row (column) dragged by its fixed cell with
  // goRowMoving (goColMoving) is moved through these.
  virtual void MoveRow(int fromIndex, int toIndex);
  virtual void MoveColumn(int fromIndex, int toIndex);

  void InvalidateCell(int col, int row);
  void InvalidateRow(int row);
  void InvalidateCol(int col);
  void InvalidateGrid();

  // In-place editing (goEditing): F2 or a typed character opens the editor
  // on the current cell, Escape or leaving the cell ends it. The editor's
  // text goes to the cell (SetEditText) when the edit ends or the cell is
  // left, and only when the user changed it. With goAlwaysShowEditor the
  // editor stays open and follows the current cell.
  bool EditorMode() const { return editorMode_; }
  void SetEditorMode(bool value);
  void ShowEditor();
  // Stores the editor's text (when changed) and hides the editor.
  void HideEditor();
  TInplaceEdit* InplaceEditor() const { return inplaceEdit_; }
  // The text the editor starts from, and where its text goes.
  virtual std::string GetEditText(int col, int row);
  virtual void SetEditText(int col, int row, const std::string& value);

  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

  // Hooks of the view (main thread).
  void ViewScrolled(bool vertical, int position);
  // The user drags a scroll bar's thumb to position (of 0..barMax), and
  // lets it go.
  virtual void ThumbTracked(bool vertical, int position, int barMax) {
    (void)vertical, (void)position, (void)barMax;
  }
  virtual void ScrollingEnded(bool vertical) { (void)vertical; }
  // The mouse rests at a client point long enough for a hint; true when
  // the grid showed one of its own (the control's Hint is shown otherwise).
  virtual bool ShowCellHint(TPoint client) {
    (void)client;
    return false;
  }

 protected:
  // Draws one cell; the grid has drawn its lines already.
  virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // May the cell become current? The base asks OnSelectCell.
  virtual bool SelectCell(int col, int row);
  virtual void TopLeftChanged();
  // The data follows a move made by MoveRow/MoveColumn (sizes moved already).
  virtual void ColumnMoved(int fromIndex, int toIndex);
  virtual void RowMoved(int fromIndex, int toIndex);
  // Sizes changed by the user or code.
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  // In-place editing: the editor made once (a TInplaceEdit owned by the
  // grid) and whether it may show now (goEditing, no row selection, a
  // scrolling cell).
  virtual TInplaceEdit* CreateEditor();
  virtual bool CanEditShow();
  // The editor's text to its cell when the user changed it.
  void UpdateText();
  // Puts the editor on its cell's rectangle (hidden while the cell is out
  // of view).
  void UpdateEditorPlace();
  // A character typed on the grid opens the editor and types into it
  // (unless the grid starts its edits itself: TypingStartsEditor false).
  void KeyPress(char& key) override;
  virtual bool TypingStartsEditor() const { return true; }
  // The editor was hidden (its text stored).
  virtual void EditorHidden() {}
  // goAlwaysShowEditor with goEditing: the grid with the focus shows the
  // current cell's editor.
  bool alwaysShowsEditor() const {
    return options_.Contains(TGridOption::goAlwaysShowEditor) &&
           options_.Contains(TGridOption::goEditing);
  }
  void DoEnter() override;
  // The wheel: one call per step of 120; true when used. The base moves the
  // current row by one.
  virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
  virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);

  void Paint() override;
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  bool WantsKey(uint16_t key) const override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void SizeChanged(int oldWidth, int oldHeight) override;
  // After the row or column count changed, the scroll bars already following
  // it (so the client area is the new one).
  virtual void CountsChanged() {}

  // Makes (col, row) current, moving the selection's anchor too unless
  // extend; scrolls it into view. Nothing happens when SelectCell refuses.
  void FocusCell(int col, int row, bool extend);
  // The highest TopRow (LeftCol) that still fills the client area.
  int MaxTopRow() const;
  int MaxLeftCol() const;
  // The cell's rectangle whether or not it is in view: left and top of the
  // scrolling cells are counted from LeftCol and TopRow.
  TRect UnclippedCellRect(int col, int row) const;
  // Opens n rows (columns) of default size at index, moving the rows
  // (columns) from there on down (right), data with them; the count stays,
  // so the last ones move beyond it. TStringGrid moves its store too.
  virtual void OpenRows(int row, int n);
  virtual void OpenColumns(int col, int n);
  // The sizing, moving or selecting in progress ends (a count or size
  // changed under it, or the grid returns to its normal state).
  void CancelMouseMode();
  TGridState GridState() const { return mouseMode_; }
  // Puts the grid into range selection as if a cell had been pressed.
  void StartSelecting() { mouseMode_ = TGridState::gsSelecting; }
  // Whether a left press at (x, y) starts sizing a column (gsColSizing) or
  // a row (gsRowSizing) and which (index); gsNormal when it does not.
  virtual void CalcSizingState(int x, int y, TGridState& state, int& index);
  // The row (column) being moved by its fixed cell and where it would go.
  int MoveIndex() const { return moveIndex_; }
  // The column (row) being sized.
  int SizingIndex() const { return sizingIndex_; }
  int MovePos() const { return movePos_; }

 private:
  friend class GridView;
  void paintViewFor(QPainter& painter) { PaintView(painter); }
  void checkFixed(int count, int fixed, bool rows) const;
  void clampTopLeft();
  void clampCurrent();
  void scrollInView(int col, int row);
  // Repaints the rows first..last that are in view, the whole width.
  void invalidateRows(int first, int last);
  void setTopLeft(int left, int top);
  void updateScrollBars();
  void geometryChanged();
  int fixedWidth() const;
  int fixedHeight() const;
  // Index of the column (row) whose right (bottom) edge lies within a few
  // pixels of x (y) in the fixed area, or -1.
  int sizingColAt(int x, int y) const;
  int sizingRowAt(int x, int y) const;

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  TColor fixedColor_ = clBtnFace;
  TGridOptions options_;
  TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
  bool defaultDrawing_ = true;
  TGridCoord current_{1, 1};
  TGridCoord anchor_{1, 1};
  TGridCoord topLeft_{1, 1};
  TGridScrollInfo vert_;
  TGridScrollInfo horz_;
  int wheelAccumulator_ = 0;

  // Follows the mouse during a move: the target under it, scrolling when it
  // leaves the scrolling area.
  void trackMove(int x, int y);
  // The bar showing where a moved column (row) will land.
  void paintMoveMark(TCanvas* canvas);

  TGridState mouseMode_ = TGridState::gsNormal;
  int sizingIndex_ = -1;
  int sizingOrigin_ = 0;  // pixel where the sized column (row) starts
  int moveIndex_ = -1;
  int movePos_ = -1;

  friend class TInplaceEdit;
  TInplaceEdit* inplaceEdit_ = nullptr;  // owned as a component
  bool editorMode_ = false;
  bool hidingEditor_ = false;
  TGridCoord inplaceCell_{-1, -1};  // the cell the editor edits
};

// The grid's in-place editor: a multi-line edit without a border over the
// current cell. Enter, Escape, Tab (with goTabs) and the vertical keys on
// the first (last) line go to the grid; Ctrl+Enter breaks the line.
class TInplaceEdit : public TMemo {
  VCL_CLASS(TInplaceEdit)
 public:
  explicit TInplaceEdit(TCustomGrid* grid);

  TCustomGrid* Grid() const { return grid_; }
  // The text the editor was filled with: the edit changed nothing while
  // its text equals it.
  const std::string& FilledText() const { return filledText_; }
  void SetFilledText(const std::string& text) { filledText_ = text; }
  // Loads the cell's editor text (all of it selected).
  virtual void UpdateContents();
  // Placed on the cell's rectangle.
  virtual void BoundsChanged(const TRect& cellRect);

 protected:
  bool WantsKey(uint16_t key) const override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  // OnKeyPress alone: KeyPress types the character itself and hands Enter
  // to the grid. (An editor that takes kinds of text rules its pastes in
  // ViewPaste.)
  bool KeyFilterPasses(char key) override;
  void DoExit() override;
  // Hands a key (a character) to the grid's own handling.
  void SendToGrid(uint16_t& key, TShiftState shift);
  void SendCharToGrid(char& key);
  // The whole character of the key stroke whose byte key is.
  static std::string TypedCharacter(char key);
  // Types a character (UTF-8) at the caret.
  void TypeCharacter(const std::string& character);
  // The caret's line is the first (last) of the text.
  bool OnFirstLine() const;
  bool OnLastLine() const;

 private:
  TCustomGrid* grid_;
  std::string filledText_;
  bool ctrlEnter_ = false;
};

// The view's scroll bar (a QScrollBar) beside the client area, nullptr
// without a view: tests move its thumb. Main thread.
QWidget* GridScrollBarWidget(TCustomGrid& grid, bool vertical);

// Cells drawn by the application.
class TDrawGrid : public TCustomGrid {
  VCL_CLASS(TDrawGrid)
 public:
  using TCustomGrid::TCustomGrid;

  TDrawCellEvent OnDrawCell;

 protected:
  // Raises OnDrawCell.
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
};

// A text and an object slot per cell, in a sparse store: a cell never
// written reads as the empty text (also beyond the counts), and lowering a
// count keeps what the cut-off cells hold.
class TStringGrid : public TDrawGrid {
  VCL_CLASS(TStringGrid)
 public:
  explicit TStringGrid(TComponent* owner);
  ~TStringGrid() override;

  // A negative index raises EStringListError.
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  // The slot is the application's: the grid never frees what it holds.
  TObject* Objects(int col, int row) const;
  void SetObjects(int col, int row, TObject* object);

  // The store's rows, cut-off rows included.
  int StoredRowCount() const;
  // The stored cells of a row, beyond the column count included.
  int StoredColCount(int row) const;
  // Exchanges two rows' stored cells (texts and objects, beyond the column
  // count included) without copying them; both rows are repainted.
  void ExchangeRows(int row1, int row2);

  void SetRowCount(int count) override;
  void DeleteRow(int row) override;
  void DeleteColumn(int col) override;
  // The editor edits the cell's text.
  std::string GetEditText(int col, int row) override { return Cells(col, row); }
  void SetEditText(int col, int row, const std::string& value) override {
    SetCells(col, row, value);
  }

 protected:
  // Texts, then the base's drawing (OnDrawCell).
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
  void ColumnMoved(int fromIndex, int toIndex) override;
  void RowMoved(int fromIndex, int toIndex) override;
  void OpenRows(int row, int n) override;
  void OpenColumns(int col, int n) override;
  // Told of every object that comes into column 0 of the rows within the
  // row count (shown) or leaves it: by a slot written, rows or columns
  // inserted, deleted, moved or exchanged, or the row count changed. A
  // subclass keeps a tally of what that column holds with it, so that no
  // paint has to walk every row.
  virtual void FirstColumnObjectShown(TObject* object, bool shown) { (void)object, (void)shown; }

 private:
  struct Cell {
    std::string text;
    TObject* object = nullptr;
  };
  using RowData = std::vector<Cell>;
  const Cell* findCell(int col, int row) const;
  Cell& cellAt(int col, int row);
  // FirstColumnObjectShown for the objects of column 0 in rows [from, to).
  void showFirstColumn(int from, int to, bool shown);

  std::deque<std::unique_ptr<RowData>> rows_;
};

}  // namespace vcl
