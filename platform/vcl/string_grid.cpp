#include <algorithm>

#include "platform/vcl/canvas.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/main_thread.h"

namespace vcl {

namespace {
void checkIndex(int col, int row) {
  if (row < 0) throw EStringListError("List index out of bounds (" + std::to_string(row) + ")");
  if (col < 0) throw EStringListError("List index out of bounds (" + std::to_string(col) + ")");
}
}  // namespace

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}
TStringGrid::~TStringGrid() = default;

const TStringGrid::Cell* TStringGrid::findCell(int col, int row) const {
  if (row >= static_cast<int>(rows_.size()) || !rows_[row]) return nullptr;
  const RowData& data = *rows_[row];
  if (col >= static_cast<int>(data.size())) return nullptr;
  return &data[col];
}

TStringGrid::Cell& TStringGrid::cellAt(int col, int row) {
  if (row >= static_cast<int>(rows_.size())) rows_.resize(row + 1);
  auto& data = rows_[row];
  if (!data) {
    data = std::make_unique<RowData>();
    data->reserve(std::max(col + 1, ColCount()));
  }
  if (col >= static_cast<int>(data->size())) data->resize(col + 1);
  return (*data)[col];
}

int TStringGrid::StoredRowCount() const {
  VCL_RUN_ON_MAIN_THREAD(StoredRowCount());
  return static_cast<int>(rows_.size());
}

int TStringGrid::StoredColCount(int row) const {
  VCL_RUN_ON_MAIN_THREAD(StoredColCount(row));
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !rows_[row]) return 0;
  return static_cast<int>(rows_[row]->size());
}

std::string TStringGrid::Cells(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(Cells(col, row));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  return cell ? cell->text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  VCL_RUN_ON_MAIN_THREAD(SetCells(col, row, text));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  if (!cell && text.empty()) return;
  if (cell && cell->text == text) return;
  cellAt(col, row).text = text;
  InvalidateCell(col, row);
}

void TStringGrid::ExchangeRows(int row1, int row2) {
  VCL_RUN_ON_MAIN_THREAD(ExchangeRows(row1, row2));
  checkIndex(0, row1);
  checkIndex(0, row2);
  if (row1 == row2) return;
  const size_t need = static_cast<size_t>(std::max(row1, row2)) + 1;
  if (rows_.size() < need) rows_.resize(need);
  if (!rows_[row1] && !rows_[row2]) return;
  rows_[row1].swap(rows_[row2]);
  InvalidateRow(row1);
  InvalidateRow(row2);
}

TObject* TStringGrid::Objects(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(Objects(col, row));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  return cell ? cell->object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, TObject* object) {
  VCL_RUN_ON_MAIN_THREAD(SetObjects(col, row, object));
  checkIndex(col, row);
  if (!object && !findCell(col, row)) return;
  cellAt(col, row).object = object;
}

void TStringGrid::DeleteRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(DeleteRow(row));
  if (row < 0 || row >= RowCount()) return;
  // The stored rows below, cut-off ones included, move up with the view.
  if (row < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + row);
  TDrawGrid::DeleteRow(row);
}

void TStringGrid::DeleteColumn(int col) {
  VCL_RUN_ON_MAIN_THREAD(DeleteColumn(col));
  if (col < 0 || col >= ColCount()) return;
  for (auto& data : rows_)
    if (data && col < static_cast<int>(data->size())) data->erase(data->begin() + col);
  TDrawGrid::DeleteColumn(col);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex) {
  if (fromIndex >= 0 && toIndex >= 0 && fromIndex != toIndex) {
    size_t need = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    if (rows_.size() < need) rows_.resize(need);
    std::unique_ptr<RowData> moving = std::move(rows_[fromIndex]);
    rows_.erase(rows_.begin() + fromIndex);
    rows_.insert(rows_.begin() + toIndex, std::move(moving));
  }
  TDrawGrid::RowMoved(fromIndex, toIndex);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex) {
  if (fromIndex >= 0 && toIndex >= 0 && fromIndex != toIndex) {
    size_t need = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    for (auto& data : rows_) {
      if (!data) continue;
      if (data->size() < need) data->resize(need);
      Cell moving = std::move((*data)[fromIndex]);
      data->erase(data->begin() + fromIndex);
      data->insert(data->begin() + toIndex, std::move(moving));
    }
  }
  TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

void TStringGrid::OpenRows(int row, int n) {
  if (row < 0 || n <= 0) return;
  if (row < static_cast<int>(rows_.size())) {
    // New empty rows: the stored rows from there on, cut-off ones included,
    // move down whole, so no cell is lost or held twice.
    for (int i = 0; i < n; ++i) rows_.insert(rows_.begin() + row, nullptr);
  }
  TDrawGrid::OpenRows(row, n);
}

void TStringGrid::OpenColumns(int col, int n) {
  if (col < 0 || n <= 0) return;
  for (auto& data : rows_)
    if (data && col < static_cast<int>(data->size())) data->insert(data->begin() + col, n, Cell{});
  TDrawGrid::OpenColumns(col, n);
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  if (DefaultDrawing()) {
    const Cell* cell = findCell(col, row);
    if (cell && !cell->text.empty()) {
      TCanvas* canvas = Canvas();
      canvas->Brush()->SetStyle(TBrushStyle::bsClear);
      canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, cell->text);
      canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
  }
  TDrawGrid::DrawCell(col, row, rect, state);
}

const TClassInfo& TStringGrid::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStringGrid>("TStringGrid", &TDrawGrid::StaticClass()).Build();
  return info;
}

}  // namespace vcl
