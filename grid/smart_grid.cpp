/*
 * Extends the string grid with cell graphics, headers, row marks, fixed footers and right columns,
 * and events that let the form decide how a cell looks and behaves. The constructor builds the
 * helper objects and ties their change callbacks to repaints or header updates; the destructor
 * stops the timers and gives the form its resize handler back before it frees the cells. Questions
 * about a cell start from the grid's own settings and then go to an event handler, if one is set.
 * Most setters store a value and invalidate the grid, which Paint() ignores while updateCount_ is
 * above zero.
 */
#include "grid/smart_grid.h"

#include <algorithm>

#include <QApplication>
#include <QTextDocument>
#include <cmath>

#include "grid/grid_bitmaps.h"
#include "grid/rich_text_document.h"
#include "grid/smart_rich_edit.h"
#include "platform/messages/timers.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace grid {

using vcl::TStringGrid;

// The order counts: helpers exist before the callbacks and calls that use them, such as
// SetDefRowHeightEx(), which also sets the height of the floating footer. The timer starts last,
// when the members that a tick may touch have been set up.
TSmartGrid::TSmartGrid(vcl::TComponent* owner) : TBaseGrid(owner) {
  installEditing();
  navigation_ = std::make_unique<TNavigation>();
  mergedColumns_ = std::make_unique<TIntList>(-1, -1);
  mergedColumns_->OnChange = [this](TIntList*, int, int) { MergedColumnsChanged(); };
  mouseActions_ = std::make_unique<TMouseActions>();
  sizeWhileTyping_ = std::make_unique<TSizeWhileTyping>();
  columnSize_ = std::make_unique<TColumnSize>(this);
  cellNode_ = std::make_unique<TCellNode>(this);
  controlLook_ = std::make_unique<TControlLook>(this);
  sortSettings_ = std::make_unique<TSortSettings>(this);
  floatingFooter_ = std::make_unique<TFloatingFooter>();
  dragDropSettings_ = std::make_unique<TDragDropSettings>(this);
  htmlSettings_ = std::make_unique<THTMLSettings>();
  printSettings_ = std::make_unique<TPrintSettings>();
  bands_ = std::make_unique<TBands>(this);
  backGround_ = std::make_unique<TBackGround>(this);
  columnHeaders_ = std::make_unique<vcl::TStringList>();
  rowHeaders_ = std::make_unique<vcl::TStringList>();
  // Edits made directly in the list reach the cells through this callback. SetColumnHeaders()
  // detaches it while it replaces the whole list.
  columnHeaders_->OnChange = [this](vcl::TObject*) {
    UpdateColHeaders();
    ShowColumnHeaders();
  };
  rowHeaders_->OnChange = [this](vcl::TObject*) { ShowRowHeaders(); };
  fixedFont_ = std::make_unique<vcl::TFont>();
  // The name is set before OnChange is attached, so building the font asks for no repaint. The
  // same goes for the style of activeCellFont_.
  fixedFont_->SetName("Tahoma");
  fixedFont_->OnChange = [this](vcl::TObject*) { Invalidate(); };
  activeCellFont_ = std::make_unique<vcl::TFont>();
  activeCellFont_->SetStyle(vcl::TFontStyles{vcl::TFontStyle::fsBold});
  activeCellFont_->OnChange = [this](vcl::TObject*) { Invalidate(); };
  lookupItems_ = std::make_unique<vcl::TStringList>();
  sortList_ = std::make_unique<vcl::TStringList>();
  SearchGoto = [this](const std::string& upperText) { return Search(upperText); };
  // The hidden rich edit: no widget, no size, never shown.
  FRichEdit = new TSmartRichEdit(this, this);
  FRichEdit->SetVisible(false);
  FRichEdit->SetBounds(0, 0, 0, 0);
  // This callback and RichTextSize work through the same hidden editor, so nothing may count on
  // its contents from one call to the next.
  RichTextToPlain = [this](const std::string& rtf) {
    FRichEdit->LoadRichText(rtf);
    return FRichEdit->PlainText();
  };
  // Returns false and leaves size alone for a cell that is not rich text, and also when no GUI
  // application exists, since Qt cannot measure fonts without one.
  RichTextSize = [this](int col, int row, vcl::TSize& size) {
    if (!rtf::IsRichText(GetCellEx(col, row)) ||
        !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      return false;
    // The grid's font goes in first, so that text which names no font of its own is measured as
    // the grid would show it.
    FRichEdit->Font()->Assign(*Font());
    CellToRich(col, row, FRichEdit);
    size.cx = FRichEdit->ReqWidth();
    size.cy = FRichEdit->ReqHeight();
    return true;
  };
  rowIndicator_ = std::make_unique<vcl::TBitmap>();

  Font()->SetName("Tahoma");
  SetDefRowHeightEx(21);
  normalRowCount_ = TStringGrid::RowCount();

  selectedCells_ = std::make_unique<TIntList>(-1, -1);
  scrollHintWnd_ = std::make_unique<THTMLHintWindow>();
  // In a program without a QApplication the member keeps its initial value.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    wheelScrollLines_ = app->wheelScrollLines();
  RegisterGridCursors();
  // Arrows, the move button and the hook on the form are for run time; in the designer they are
  // not created, and the form's OnResize stays untouched.
  if (!ComponentState().Contains(vcl::TComponentStateItem::csDesigning)) {
    ArwU = new TArrowWindow(this, TArrowDirection::arrUp);
    ArwD = new TArrowWindow(this, TArrowDirection::arrDown);
    ArwL = new TArrowWindow(this, TArrowDirection::arrLeft);
    ArwR = new TArrowWindow(this, TArrowDirection::arrRight);
    MoveButton = new TPopupButton(this);
    MoveButton->SetParent(this);
    // The grid follows its form's size; the form's own handler still runs.
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner)) {
      // Remembered so that the destructor can put the old handler back. The form's size at this
      // moment is the starting point for later resizes.
      hookedForm_ = form;
      formResize_ = form->OnResize;
      prevSizeX_ = form->Width();
      prevSizeY_ = form->Height();
      form->OnResize = [this](vcl::TObject* sender) { GridResize(sender); };
    }
  }
  // The half-second timer of hovering and blinking, and the panning steps.
  timerWindow_ = msg::Window([this](msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam,
                                    msg::LPARAM lParam) {
    if (message == msg::WM_TIMER) {
      TimerTick(static_cast<unsigned>(wParam));
      return msg::LRESULT{0};
    }
    return msg::DefWindowProc(hwnd, message, wParam, lParam);
  });
  msg::SetTimer(timerWindow_.handle(), kGridTimer, 500);
}

// Timers stop first, so that no tick reaches a grid that is half gone. Column sizes are saved
// while the columns are still intact, before Clear().
TSmartGrid::~TSmartGrid() {
  msg::KillTimer(timerWindow_.handle(), kGridTimer);
  msg::KillTimer(timerWindow_.handle(), kPanTimer);
  // A form that is itself being destroyed is left alone, as its handler is of no more use.
  if (hookedForm_ && !hookedForm_->ComponentState().Contains(vcl::TComponentStateItem::csDestroying))
    hookedForm_->OnResize = formResize_;
  if (columnSize_->Save) SaveColSizes();
  // Clear() must not run under a mode the form had chosen for its own clearing, and with
  // OnCellsChanged emptied no form code is called about a grid that is going away.
  clearTextOnly_ = false;
  nilObjects_ = false;
  OnCellsChanged = nullptr;
  Clear();
  // Hidden rows own what they hold, as the displayed cells do.
  for (auto& item : gridItems_)
    for (auto& cell : item->FItems) delete dynamic_cast<TCellProperties*>(cell.object);
  // The items go last, because the loop above reaches the cells' objects through them. Objects of
  // other types are not deleted there, since the dynamic_cast gives null for them.
  gridItems_.clear();
}

// ---- counts -------------------------------------------------------------------

int TSmartGrid::GetRowCountEx() const {
  return TStringGrid::RowCount();
}

// With fixedRowAlways_ on and no fixed row yet, a count of 5 also sets FixedRows to 1, while a
// count of 1 leaves it at 0 and GetFixedRowsEx() reports 1 in its place. normalRowCount_ follows
// the count the base grid ended up with.
void TSmartGrid::SetRowCountEx(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetRowCountEx(count));
  TStringGrid::SetRowCount(count);
  // The always-fixed row becomes a real one once there are rows under it;
  // a fixed count the form chose stays as it is.
  if (TStringGrid::RowCount() > 1 && fixedRowAlways_ && TStringGrid::FixedRows() == 0)
    TStringGrid::SetFixedRows(1);
  normalRowCount_ = TStringGrid::RowCount();
}

int TSmartGrid::GetColCountEx() const {
  return TStringGrid::ColCount();
}

void TSmartGrid::SetColCountEx(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetColCountEx(count));
  TStringGrid::SetColCount(count);
  if (TStringGrid::ColCount() > 1 && fixedColAlways_ && TStringGrid::FixedCols() == 0)
    TStringGrid::SetFixedCols(1);
  columnsChanged();
}

void TSmartGrid::columnsChanged() {
  // An integral height depends on whether every column fits.
  if (integralHeight_) SetBounds(Left(), Top(), Width(), Height());
}

// Can differ from TStringGrid::FixedRows(): the always-fixed row is reported as 1 even while the
// base grid has none. Code that needs the real number asks the base class, as ShowColumnHeaders()
// does.
int TSmartGrid::GetFixedRowsEx() const {
  VCL_RUN_ON_MAIN_THREAD(GetFixedRowsEx());
  int fixed = TStringGrid::FixedRows();
  return fixed == 0 && fixedRowAlways_ ? 1 : fixed;
}

void TSmartGrid::SetFixedRowsEx(int count) {
  TStringGrid::SetFixedRows(count);
}

int TSmartGrid::GetFixedColsEx() const {
  VCL_RUN_ON_MAIN_THREAD(GetFixedColsEx());
  int fixed = TStringGrid::FixedCols();
  return fixed == 0 && fixedColAlways_ ? 1 : fixed;
}

void TSmartGrid::SetFixedColsEx(int count) {
  TStringGrid::SetFixedCols(count);
}

int TSmartGrid::GetDefRowHeightEx() const {
  return TStringGrid::DefaultRowHeight();
}

void TSmartGrid::SetDefRowHeightEx(int height) {
  VCL_RUN_ON_MAIN_THREAD(SetDefRowHeightEx(height));
  TStringGrid::SetDefaultRowHeight(height);
  // The footer follows the default row height, so a footer height set earlier is overwritten here.
  footerHeight_ = height;
  if (floatingFooter_) floatingFooter_->Height = height;
}

void TSmartGrid::SetFixedRowAlways(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedRowAlways(value));
  fixedRowAlways_ = value;
  Invalidate();
}

void TSmartGrid::SetFixedColAlways(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedColAlways(value));
  fixedColAlways_ = value;
  Invalidate();
}

// Runs over the real fixed columns. An always-fixed column that the base grid does not count yet
// keeps its width.
void TSmartGrid::SetFixedColWidth(int width) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedColWidth(width));
  for (int c = 0; c < TStringGrid::FixedCols(); ++c) SetColWidths(c, width);
}

void TSmartGrid::SetFixedRowHeight(int height) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedRowHeight(height));
  for (int r = 0; r < TStringGrid::FixedRows(); ++r) SetRowHeights(r, height);
}

void TSmartGrid::SetFixedFooters(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedFooters(count));
  // Negative counts become 0, which keeps the border computed in IsFixed() from moving past the
  // end of the grid.
  fixedFooters_ = std::max(0, count);
  Invalidate();
}

void TSmartGrid::SetFixedRightCols(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedRightCols(count));
  fixedRightCols_ = std::max(0, count);
  Invalidate();
}

void TSmartGrid::SetBounds(int left, int top, int width, int height) {
  int rowHeight = TStringGrid::DefaultRowHeight();
  // With no row height there is nothing to be integral to.
  if (integralHeight_ && rowHeight > 0) {
    if (VisibleColCount() + TStringGrid::FixedCols() < ColCount())
      height = height - (height % rowHeight) - 1;
    else
      height = height + rowHeight - (height % rowHeight) - 1 - vcl::GridScrollBarSize;
  }
  TBaseGrid::SetBounds(left, top, width, height);
}

void TSmartGrid::SetIntegralHeight(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetIntegralHeight(value));
  integralHeight_ = value;
  // Sending the current bounds through SetBounds() applies the setting at once, without waiting
  // for the next resize.
  SetBounds(Left(), Top(), Width(), Height());
}

// ---- cell graphics ----------------------------------------------------------------

void TSmartGrid::SetCellChecker(TSmartGridCheck* checker) {
  VCL_RUN_ON_MAIN_THREAD(SetCellChecker(checker));
  // The pointer is not owned. The grid asks to be told when the checker is freed, and
  // Notification() then clears the pointer; the old checker is released from that duty first. Null
  // is allowed and detaches the checker.
  if (cellChecker_ == checker) return;
  if (cellChecker_) cellChecker_->RemoveFreeNotification(this);
  cellChecker_ = checker;
  if (checker) checker->FreeNotification(this);
}

void TSmartGrid::SetGridImages(vcl::TCustomImageList* images) {
  VCL_RUN_ON_MAIN_THREAD(SetGridImages(images));
  // Follows the same protocol as SetCellChecker(): not owned, and set to null by Notification()
  // when the list is freed.
  if (gridImages_ == images) return;
  if (gridImages_) gridImages_->RemoveFreeNotification(this);
  gridImages_ = images;
  if (images) images->FreeNotification(this);
}

// Replaces the cell's graphic; an earlier one is deleted, so pointers to it end here. The new
// graphic belongs to the cell and is deleted by FreeCellGraphic(), so the caller may fill it in
// but must not free it.
TCellGraphic* TSmartGrid::CreateCellGraphic(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(CreateCellGraphic(col, row));
  FreeCellGraphic(col, row);
  auto* graphic = new TCellGraphic();
  // The text stays as it was, also an empty one.
  std::string text = RawCell(col, row);
  // An empty cell holds a blank while the graphic is being attached and is emptied again right
  // after.
  if (text.empty()) TStringGrid::SetCells(col, row, " ");
  SetGraphicObjectEx(col, row, graphic);
  if (text.empty()) TStringGrid::SetCells(col, row, "");
  return graphic;
}

// Returns whether there was a graphic to delete. The pointer is cleared before the repaint is
// asked for, so drawing cannot meet the deleted object.
bool TSmartGrid::FreeCellGraphic(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(FreeCellGraphic(col, row));
  TCellProperties* p = PeekCellProperties(col, row);
  if (!p || !p->GraphicObject) return false;
  delete p->GraphicObject;
  p->GraphicObject = nullptr;
  InvalidateCell(col, row);
  return true;
}

void TSmartGrid::AddImageIdx(int col, int row, int imageIndex, TCellHAlign hAlign,
                             TCellVAlign vAlign) {
  VCL_RUN_ON_MAIN_THREAD(AddImageIdx(col, row, imageIndex, hAlign, vAlign));
  // Tested before CreateCellGraphic(), so that without an image list the cell keeps the graphic it
  // had.
  if (!gridImages_) return;
  CreateCellGraphic(col, row)->SetImageIdx(imageIndex, hAlign, vAlign);
}

void TSmartGrid::AddProgress(int col, int row, vcl::TColor barColor, vcl::TColor backColor) {
  VCL_RUN_ON_MAIN_THREAD(AddProgress(col, row, barColor, backColor));
  TCellGraphic* graphic = CreateCellGraphic(col, row);
  graphic->CellType = TCellType::ctProgress;
  graphic->CellBarColor = barColor;
  graphic->CellBackColor = backColor;
  graphic->CellHAlign = TCellHAlign::haLeft;
  graphic->CellVAlign = TCellVAlign::vaTop;
  graphic->CellBoolean = false;
}

TCellGraphic* TSmartGrid::GetCellGraphic(int col, int row) const {
  return GetGraphicObjectEx(col, row);
}

TCellType TSmartGrid::GetCellType(int col, int row) const {
  TCellGraphic* graphic = GetCellGraphic(col, row);
  return graphic ? TCellType{graphic->CellType} : TCellType::ctEmpty;
}

// ---- headers, marks, selection ----------------------------------------------------

namespace {
// Header lists hold one caption per line, so a line break inside a caption is spelled as a
// backslash and the letter n, which becomes a CR. A backslash before any other character, or at
// the end, stays as it is.
std::string headerText(const std::string& entry) {
  std::string out;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] == '\\' && i + 1 < entry.size() && entry[i + 1] == 'n') {
      out += '\r';
      ++i;
    } else {
      out += entry[i];
    }
  }
  return out;
}
}  // namespace

void TSmartGrid::SetColumnHeaders(vcl::TStrings* headers) {
  VCL_RUN_ON_MAIN_THREAD(SetColumnHeaders(headers));
  // The callback is taken off while the list changes, so the headers are written once, below, and
  // not on the way. A null list empties the headers.
  auto change = std::move(columnHeaders_->OnChange);
  if (headers)
    columnHeaders_->Assign(*headers);
  else
    columnHeaders_->Clear();
  columnHeaders_->OnChange = std::move(change);
  // Row 0 is blanked across all columns first, or a shorter list would leave old captions standing
  // to the right.
  if (TStringGrid::FixedRows() > 0) ClearColumnHeaders();
  ShowColumnHeaders();
}

void TSmartGrid::SetRowHeaders(vcl::TStrings* headers) {
  VCL_RUN_ON_MAIN_THREAD(SetRowHeaders(headers));
  auto change = std::move(rowHeaders_->OnChange);
  if (headers)
    rowHeaders_->Assign(*headers);
  else
    rowHeaders_->Clear();
  rowHeaders_->OnChange = std::move(change);
  // Outside the designer column 0 is not blanked, so rows past the end of the new list keep the
  // text they had.
  if (ComponentState().Contains(vcl::TComponentStateItem::csDesigning) &&
      TStringGrid::FixedCols() > 0)
    ClearRowHeaders();
  ShowRowHeaders();
}

void TSmartGrid::ShowColumnHeaders() {
  VCL_RUN_ON_MAIN_THREAD(ShowColumnHeaders());
  // Captions need a real fixed row, or they would overwrite data in row 0. The loop stops at the
  // shorter of list and grid, and surplus captions stay in the list unused.
  if (TStringGrid::FixedRows() <= 0) return;
  for (int i = 0; i < columnHeaders_->Count() && i < ColCount(); ++i)
    SetCellEx(i, 0, headerText(columnHeaders_->Get(i)));
}

void TSmartGrid::ShowRowHeaders() {
  VCL_RUN_ON_MAIN_THREAD(ShowRowHeaders());
  if (TStringGrid::FixedCols() <= 0) return;
  for (int i = 0; i < rowHeaders_->Count() && i < RowCount(); ++i)
    SetCellEx(0, i, headerText(rowHeaders_->Get(i)));
}

void TSmartGrid::ClearColumnHeaders() {
  VCL_RUN_ON_MAIN_THREAD(ClearColumnHeaders());
  for (int c = 0; c < ColCount(); ++c) SetCellEx(c, 0, "");
}

void TSmartGrid::ClearRowHeaders() {
  VCL_RUN_ON_MAIN_THREAD(ClearRowHeaders());
  for (int r = 0; r < RowCount(); ++r) SetCellEx(0, r, "");
}

bool TSmartGrid::GetRowSelect(int row) const {
  VCL_RUN_ON_MAIN_THREAD(GetRowSelect(row));
  if (row < 0 || row >= RowCount()) throw ESmartGridError("Invalid Row accessed");
  // rowSelect_ grows only when SetRowSelect() needs it, so a row past its end is simply unmarked.
  // A row outside the grid throws instead.
  return row < static_cast<int>(rowSelect_.size()) && rowSelect_[row];
}

void TSmartGrid::SetRowSelect(int row, bool marked) {
  VCL_RUN_ON_MAIN_THREAD(SetRowSelect(row, marked));
  if (row < 0 || row >= RowCount()) throw ESmartGridError("Invalid Row accessed");
  // Setting row 7 first makes the vector 8 long, with the rows before it unmarked.
  if (static_cast<int>(rowSelect_.size()) <= row) rowSelect_.resize(row + 1, false);
  if (rowSelect_[row] == marked) return;
  rowSelect_[row] = marked;
  InvalidateRow(row);
}

void TSmartGrid::ClearRowSelect() {
  VCL_RUN_ON_MAIN_THREAD(ClearRowSelect());
  rowSelect_.assign(rowSelect_.size(), false);
  Invalidate();
}

void TSmartGrid::HideSelection() {
  VCL_RUN_ON_MAIN_THREAD(HideSelection());
  // The old selection is kept, and the new one is placed one past the last column and row, where
  // no cell can show it.
  oldSelection_ = Selection();
  SetSelection(vcl::TGridRect{ColCount(), RowCount(), ColCount(), RowCount()});
}

// ---- classification and hooks -------------------------------------------------------

bool TSmartGrid::IsFixed(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(IsFixed(col, row));
  // Footer and right-hand columns are tested on the base cell of a merged area, so its parts
  // agree. With 10 rows and 2 footers, rows 8 and 9 are fixed.
  TCellPos base = BaseCell(RemapCol(col), row);
  if (base.Row >= RowCount() - fixedFooters_) return true;
  // base.Col comes from the remapped column, which counts hidden ones, so numHidden_ is added to
  // the border: 6 columns with 1 fixed on the right and 2 hidden give 6 - 1 + 2 = 7.
  if (base.Col >= ColCount() - fixedRightCols_ + numHidden_) return true;
  bool fixed = false;
  GetCellFixed(col, row, fixed);
  return fixed;
}

bool TSmartGrid::IsPassword(int col, int row) const {
  bool isPassword = false;
  GetCellPassword(col, row, isPassword);
  return isPassword;
}

bool TSmartGrid::IsEditable(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(IsEditable(col, row));
  // With goEditing off, a set editDisable_ still lets the cell through to the tests below.
  if (!Options().Contains(vcl::TGridOption::goEditing) && !editDisable_) return false;
  // Editable unless OnCanEditCell says otherwise; a cell that GetCellFixed() reports as fixed is
  // refused even if the handler allows it.
  bool canEdit = true;
  GetCellReadOnly(col, row, canEdit);
  bool fixed = false;
  GetCellFixed(col, row, fixed);
  return canEdit && !fixed;
}

vcl::TColor TSmartGrid::Colors(int col, int row) const {
  TCellProperties* p = PeekCellProperties(col, row);
  return p ? p->BrushColor : vcl::clNone;
}

// Applied in rising priority: the font for active headers, the cell's own colour, then the
// handler, which sees both and may override them. With one fixed row and column and the current
// cell at column 3, row 5, the active font goes to cells (3, 0) and (0, 5).
void TSmartGrid::GetCellColor(int col, int row, vcl::TGridDrawState state, vcl::TBrush* brush,
                              vcl::TFont* font) {
  if (activeCellShow_ && font &&
      ((col == 0 && row == Row() && TStringGrid::FixedCols() > 0 &&
        row >= TStringGrid::FixedRows()) ||
       (row == 0 && col == Col() && TStringGrid::FixedRows() > 0 &&
        col >= TStringGrid::FixedCols())))
    font->Assign(*activeCellFont_);
  if (vcl::TColor c = Colors(col, row); c != vcl::clNone && brush) brush->SetColor(c);
  if (OnGetCellColor) {
    // The local copy stays valid if the handler replaces or clears the event while it runs; the
    // other hooks do the same. Note the argument order: this event takes row before column, unlike
    // the method.
    TGridColorEvent handler = OnGetCellColor;
    handler(this, row, col, state, brush, font);
  }
}

// Printing starts from what the caller passes in: neither the cell's stored colour nor the active
// header font is applied here.
void TSmartGrid::GetCellPrintColor(int col, int row, vcl::TGridDrawState state,
                                   vcl::TBrush* brush, vcl::TFont* font) {
  if (OnGetCellPrintColor) {
    TGridColorEvent handler = OnGetCellPrintColor;
    handler(this, row, col, state, brush, font);
  }
}

void TSmartGrid::GetCellBorder(int col, int row, vcl::TPen* pen, TCellBorders& borders) {
  // Reset first, so without a handler the cell has no borders, whatever the caller's variable
  // held.
  borders = TCellBorders{};
  if (OnGetCellBorder) {
    TGridBorderEvent handler = OnGetCellBorder;
    handler(this, row, col, pen, borders);
  }
}

void TSmartGrid::GetCellPrintBorder(int col, int row, vcl::TPen* pen, TCellBorders& borders) {
  borders = TCellBorders{};
  if (OnGetCellPrintBorder) {
    TGridBorderEvent handler = OnGetCellPrintBorder;
    handler(this, row, col, pen, borders);
  }
}

// The caller passes in the defaults, which stand unless the handler changes them.
void TSmartGrid::GetCellAlign(int col, int row, vcl::TAlignment& hAlign, TVAlignment& vAlign) {
  if (OnGetAlignment) {
    TGridAlignEvent handler = OnGetAlignment;
    handler(this, row, col, hAlign, vAlign);
  }
}

void TSmartGrid::GetColFormat(int col, TSortStyle& style, std::string& prefix,
                              std::string& suffix) {
  if (OnGetFormat) {
    TGridFormatEvent handler = OnGetFormat;
    handler(this, col, style, prefix, suffix);
  }
}

void TSmartGrid::GetCellEditor(int col, int row, TEditorType& editor) {
  if (OnGetEditorType) {
    TGetEditorTypeEvent handler = OnGetEditorType;
    // Column comes before row in this event, as in the two check-text events, while the colour,
    // border, alignment and cell-state events take the row first.
    handler(this, col, row, editor);
  }
}

// A true passed in stays true. The handler is asked only about cells not fixed already, so it can
// fix further cells but cannot release one. The always-fixed flags count here while the grid has a
// single row or column.
void TSmartGrid::GetCellFixed(int col, int row, bool& fixed) const {
  fixed = fixed || (fixedRowAlways_ && row == 0 && RowCount() == 1) ||
          (fixedColAlways_ && col == 0 && ColCount() == 1) || col < TStringGrid::FixedCols() ||
          row < TStringGrid::FixedRows();
  if (!fixed && OnIsFixedCell) {
    TIsFixedCellEvent handler = OnIsFixedCell;
    handler(const_cast<TSmartGrid*>(this), row, col, fixed);
  }
}

void TSmartGrid::GetCellReadOnly(int col, int row, bool& canEdit) const {
  if (OnCanEditCell) {
    TCanEditCellEvent handler = OnCanEditCell;
    handler(const_cast<TSmartGrid*>(this), row, col, canEdit);
  }
}

void TSmartGrid::GetCellPassword(int col, int row, bool& isPassword) const {
  if (OnIsPasswordCell) {
    TIsPasswordCellEvent handler = OnIsPasswordCell;
    handler(const_cast<TSmartGrid*>(this), row, col, isPassword);
  }
}

void TSmartGrid::GetCheckTrue(int col, int row, std::string& text) {
  // The grid-wide text is the default, and a handler may replace it for a single cell.
  text = CheckTrue;
  if (OnGetCheckTrue) {
    TGetCheckEvent handler = OnGetCheckTrue;
    handler(this, col, row, text);
  }
}

void TSmartGrid::GetCheckFalse(int col, int row, std::string& text) {
  text = CheckFalse;
  if (OnGetCheckFalse) {
    TGetCheckEvent handler = OnGetCheckFalse;
    handler(this, col, row, text);
  }
}

// ---- life -----------------------------------------------------------------------------

void TSmartGrid::Loaded() {
  TBaseGrid::Loaded();
  ShowColumnHeaders();
  ShowRowHeaders();
  // Comes after the base class has finished loading, so that saved widths win over those from the
  // form. The destructor writes them under the same Save flag.
  if (columnSize_->Save) LoadColSizes();
}

// Clears the plain pointers to components that are being freed; SetCellChecker() and
// SetGridImages() signed up for these calls.
void TSmartGrid::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove && component == gridImages_) gridImages_ = nullptr;
  if (operation == vcl::TOperation::opRemove && component == cellChecker_) cellChecker_ = nullptr;
  TBaseGrid::Notification(component, operation);
}

void TSmartGrid::Paint() {
  if (updateCount_ > 0) return;
  TBaseGrid::Paint();
  NCPaintProc();
  // A repaint while panning keeps the origin mark.
  if (wheelpan_) DrawIntelliFocusPoint();
}

// ---- settings setters -------------------------------------------------------------------

void TSmartGrid::SetFixedFont(vcl::TFont* font) {
  // Copies the font and leaves the caller's object alone; null is ignored. The repaint comes from
  // the OnChange attached in the constructor.
  if (font) fixedFont_->Assign(*font);
}
void TSmartGrid::SetActiveCellFont(vcl::TFont* font) {
  if (font) activeCellFont_->Assign(*font);
}
void TSmartGrid::SetLookupItems(vcl::TStrings* items) {
  if (items) lookupItems_->Assign(*items);
}
void TSmartGrid::SetRowIndicator(vcl::TBitmap* bitmap) {
  // Null gives an empty bitmap instead of a null pointer, so other code can use rowIndicator_
  // without a test. Only column 0 of the current row is repainted.
  if (bitmap)
    rowIndicator_->Assign(*bitmap);
  else
    rowIndicator_ = std::make_unique<vcl::TBitmap>();
  InvalidateCell(0, Row());
}
void TSmartGrid::SetLook(TGridLook look) {
  if (look_ == look) return;
  look_ = look;
  Invalidate();
}
void TSmartGrid::SetActiveCellShow(bool value) {
  activeCellShow_ = value;
  Invalidate();
}
void TSmartGrid::SetShowSelection(bool value) {
  if (showSelection_ == value) return;
  showSelection_ = value;
  Invalidate();
}
void TSmartGrid::SetSelectionColor(vcl::TColor color) {
  selectionColor_ = color;
  Invalidate();
}
void TSmartGrid::SetSelectionTextColor(vcl::TColor color) {
  selectionTextColor_ = color;
  Invalidate();
}
void TSmartGrid::SetSelectionRectangle(bool value) {
  selectionRectangle_ = value;
  Invalidate();
}
void TSmartGrid::SetURLShow(bool value) {
  urlShow_ = value;
  Invalidate();
}
void TSmartGrid::SetURLColor(vcl::TColor color) {
  urlColor_ = color;
  // While links are not shown the colour makes no visible difference, so the repaint is saved.
  if (urlShow_) Invalidate();
}
void TSmartGrid::SetURLFull(bool value) {
  urlFull_ = value;
  if (urlShow_) Invalidate();
}
void TSmartGrid::SetWordWrap(bool value) {
  wordWrap_ = value;
  if (updateCount_ == 0) Invalidate();
}
void TSmartGrid::SetVAlignment(TVAlignment value) {
  vAlignment_ = value;
  // vAlignFlags_ is derived from the alignment: 4 for centre, 8 for bottom, otherwise 0. Changing
  // vAlignment_ anywhere else would leave the two out of step.
  vAlignFlags_ = value == TVAlignment::vtaCenter ? 4 : value == TVAlignment::vtaBottom ? 8 : 0;
  if (updateCount_ == 0) Invalidate();
}
void TSmartGrid::SetBorderStyle(vcl::TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  Invalidate();
}
void TSmartGrid::SetFlat(bool value) {
  flat_ = value;
  // While the form is loading the value is just stored, without a repaint for each property read.
  if (!IsLoading()) Invalidate();
}

}  // namespace grid
