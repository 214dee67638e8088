#pragma once
// TDBGrid: the rows of a data source's table object in a table view.
//
// The grid lists every row the table object passes (its filter in force),
// in its order, one column per field named by Columns (every field when
// none are), and marks the main thread's current row; choosing a row in the
// grid moves that cursor there. The rows are read again, from the message
// loop, whenever the table object is opened, re-filtered or refreshed, or
// the table is written by any thread; reading them walks the main thread's
// cursor and puts it back on its row (on the first row when that row has
// gone), while a row being edited is left alone until it is posted or
// cancelled.
//
// With dgEditing and not ReadOnly a cell edited in the grid is written into
// its row at once (edit, set the field, post). Ctrl+Delete deletes the
// current row, asking "Delete record?" first with dgConfirmDelete.

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/colors.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum class TDBGridOption { dgEditing, dgTitles, dgIndicator, dgColumnResize, dgConfirmDelete };
VCL_ENUM(TDBGridOption, "dgEditing", "dgTitles", "dgIndicator", "dgColumnResize", "dgConfirmDelete")
using TDBGridOptions = TSet<TDBGridOption>;

class TDBGrid;

class TColumnTitle {
 public:
  explicit TColumnTitle(TDBGrid* grid) : grid_(grid) {}
  std::string Caption() const;
  void SetCaption(const std::string& caption);

 private:
  friend class TColumn;
  friend class TDBGrid;
  TDBGrid* grid_;
  std::string caption_;  // under the grid's state lock
};

class TColumn {
 public:
  explicit TColumn(TDBGrid* grid) : grid_(grid), title_(grid) {}
  std::string FieldName() const;
  void SetFieldName(const std::string& name);
  TColumnTitle* Title() { return &title_; }
  int Width() const;
  void SetWidth(int width);

 private:
  friend class TDBGrid;
  TDBGrid* grid_;
  TColumnTitle title_;
  std::string fieldName_;
  int width_ = 64;
};

class TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid* grid) : grid_(grid) {}
  TColumn* Add();
  int Count() const;
  TColumn* Items(int index) const;
  void Clear();

 private:
  friend class TDBGrid;
  TDBGrid* grid_;
  std::vector<std::unique_ptr<TColumn>> items_;  // under the grid's state lock
};

class TDBGrid : public TWinControl {
  VCL_CLASS(TDBGrid)
 public:
  explicit TDBGrid(TComponent* owner);
  ~TDBGrid() override;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDBGridColumns* Columns() { return &columns_; }
  TDBGridOptions Options() const;
  void SetOptions(TDBGridOptions options);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // The colour of the title row and the indicator column.
  TColor FixedColor() const;
  void SetFixedColor(TColor color);

  // What the grid shows, readable from any thread: the rows as last read,
  // the column titles, and the position of the current row (-1 for none).
  int RowCount() const;
  int ColumnCount() const;
  std::string ColumnTitle(int column) const;
  std::string CellText(int column, int row) const;
  int Row() const;

  // What the view reports (main thread): the user chose a row, or finished
  // editing a cell.
  void ViewRowChosen(int row);
  void ViewCellEdited(int column, int row, const std::string& text);
  void ViewColumnResized(int column, int width);

  void DefaultKeyDown(uint16_t key, TShiftState shift) override;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Loaded() override;

 private:
  friend class TColumn;
  friend class TColumnTitle;
  friend class TDBGridColumns;
  struct Shown {
    std::vector<std::string> titles;
    std::vector<int> widths;
    std::vector<std::string> refs;                // field 0 of each row
    std::vector<std::vector<std::string>> cells;  // [row][column]
    int current = -1;
    bool operator==(const Shown&) const = default;
  };

  void dataEvent(TDataLinkEvent event);
  // Reads the rows again from the message loop (coalesced).
  void scheduleReload();
  void reload();
  // Marks the row the main thread's cursor stands on; false when it is not
  // among the rows shown.
  bool followCursor();
  // The fields shown, by name: the columns' or every field of the table.
  std::vector<std::string> shownFields(db::TTable* dataSet) const;
  void columnsChanged();
  void deleteCurrent();
  bool editable() const;

  TDataLink link_;
  TDBGridColumns columns_{this};
  TDBGridOptions options_{TDBGridOption::dgEditing, TDBGridOption::dgTitles,
                          TDBGridOption::dgIndicator, TDBGridOption::dgColumnResize,
                          TDBGridOption::dgConfirmDelete};
  bool readOnly_ = false;
  TColor fixedColor_ = clBtnFace;
  Shown shown_;
  // Main thread only.
  bool reloadPosted_ = false;
  bool reloadDeferred_ = false;
};

}  // namespace vcl
