/*
 * Keeps a snapshot of the table object's rows, shown_, and draws a Qt table from it, so that
 * drawing and the public readers need not touch the cursor. Column changes and data events ask
 * scheduleReload for one posted reload, which builds a new snapshot, swaps it in under the state
 * lock and calls Changed; UpdateView then copies it into the widget. User actions travel the other
 * way: the widget's signals reach the View methods, which identify a row by its field 0 and move
 * the cursor or write the cell. The reload flags belong to the main thread; the snapshot and
 * columns need the lock.
 */
#include "platform/vcl/data/db_grid.h"

#include <QColor>
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/log.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {

namespace {

const char* kDeleteQuestion = "Delete record?";

}  // namespace

// ---- columns ------------------------------------------------------------------

std::string TColumnTitle::Caption() const {
  std::lock_guard lock(grid_->StateMutex());
  return caption_;
}

// The lock covers the assignment alone and is released before columnsChanged, so no work handed to
// the main thread starts while this thread still holds it. The other column setters keep the same
// order.
void TColumnTitle::SetCaption(const std::string& caption) {
  {
    std::lock_guard lock(grid_->StateMutex());
    caption_ = caption;
  }
  grid_->columnsChanged();
}

std::string TColumn::FieldName() const {
  std::lock_guard lock(grid_->StateMutex());
  return fieldName_;
}

void TColumn::SetFieldName(const std::string& name) {
  {
    std::lock_guard lock(grid_->StateMutex());
    fieldName_ = name;
  }
  grid_->columnsChanged();
}

int TColumn::Width() const {
  std::lock_guard lock(grid_->StateMutex());
  return width_;
}

void TColumn::SetWidth(int width) {
  {
    std::lock_guard lock(grid_->StateMutex());
    // A negative width is stored as 0, so SetWidth(-5) gives a column of width 0.
    width_ = std::max(width, 0);
  }
  grid_->columnsChanged();
}

// The list owns the column. The returned pointer stays good while more columns are added, since
// the vector moves its unique_ptrs and not the columns, but Clear destroys it. The first column
// added also ends the default of showing every field of the table.
TColumn* TDBGridColumns::Add() {
  TColumn* column;
  {
    std::lock_guard lock(grid_->StateMutex());
    items_.push_back(std::make_unique<TColumn>(grid_));
    column = items_.back().get();
  }
  grid_->columnsChanged();
  return column;
}

int TDBGridColumns::Count() const {
  std::lock_guard lock(grid_->StateMutex());
  return static_cast<int>(items_.size());
}

// Raises EInvalidOperation for an index outside 0 to Count() - 1. The pointer is still the list's
// own and must not be kept across Clear.
TColumn* TDBGridColumns::Items(int index) const {
  std::lock_guard lock(grid_->StateMutex());
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    throw EInvalidOperation("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

// Destroys the columns, so pointers got from Add or Items dangle afterwards. With the list empty,
// shownFields falls back to every field of the table.
void TDBGridColumns::Clear() {
  {
    std::lock_guard lock(grid_->StateMutex());
    items_.clear();
  }
  grid_->columnsChanged();
}

// ---- TDBGrid ------------------------------------------------------------------

const TClassInfo& TDBGrid::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBGrid>("TDBGrid", &TWinControl::StaticClass())
          .Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource)
          .Property("Options", &TDBGrid::Options, &TDBGrid::SetOptions)
          .Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly)
          .Property("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor)
          .Build();
  return info;
}

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  SetColor(clWindow);
  link_.OnEvent = [this](TDataLinkEvent event) { dataEvent(event); };
}

TDBGrid::~TDBGrid() {
  // The handler captures this, so it is taken off before the members it would use are destroyed.
  link_.OnEvent = nullptr;
}

void TDBGrid::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  scheduleReload();
}

TDBGridOptions TDBGrid::Options() const {
  return Get(options_);
}
void TDBGrid::SetOptions(TDBGridOptions options) {
  if (Put(options_, options)) Changed(aspect::State);
}
bool TDBGrid::ReadOnly() const {
  return Get(readOnly_);
}
void TDBGrid::SetReadOnly(bool readOnly) {
  if (Put(readOnly_, readOnly)) Changed(aspect::State);
}
TColor TDBGrid::FixedColor() const {
  return Get(fixedColor_);
}
void TDBGrid::SetFixedColor(TColor color) {
  if (Put(fixedColor_, color)) Changed(aspect::State);
}

// Counts the rows of the last snapshot, not of the table; a row written since then is missing
// until the posted reload has run.
int TDBGrid::RowCount() const {
  std::lock_guard lock(StateMutex());
  return static_cast<int>(shown_.cells.size());
}

int TDBGrid::ColumnCount() const {
  std::lock_guard lock(StateMutex());
  return static_cast<int>(shown_.titles.size());
}

std::string TDBGrid::ColumnTitle(int column) const {
  std::lock_guard lock(StateMutex());
  if (column < 0 || static_cast<size_t>(column) >= shown_.titles.size()) return {};
  return shown_.titles[static_cast<size_t>(column)];
}

// A position outside the snapshot gives the empty text instead of raising, because the rows may
// shrink between a caller's RowCount and this call.
std::string TDBGrid::CellText(int column, int row) const {
  std::lock_guard lock(StateMutex());
  if (row < 0 || static_cast<size_t>(row) >= shown_.cells.size()) return {};
  const auto& cells = shown_.cells[static_cast<size_t>(row)];
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return {};
  return cells[static_cast<size_t>(column)];
}

int TDBGrid::Row() const {
  std::lock_guard lock(StateMutex());
  return shown_.current;
}

bool TDBGrid::editable() const {
  return Options().Contains(TDBGridOption::dgEditing) && !ReadOnly();
}

void TDBGrid::Loaded() {
  TWinControl::Loaded();
  scheduleReload();
}

// Changes made while the form is loading are not reported one by one: Loaded schedules a single
// reload that covers them.
void TDBGrid::columnsChanged() {
  if (IsLoading()) return;
  InvokeOnMainThread([this] { scheduleReload(); });
}

// A cursor move is handled cheaply by moving the mark, and the rows are read again just when the
// new row is not among those shown. The end of an edit matters only if reload had to put itself
// off during it.
void TDBGrid::dataEvent(TDataLinkEvent event) {
  switch (event) {
    case TDataLinkEvent::ActiveChanged:
    case TDataLinkEvent::DataSetChanged:
      scheduleReload();
      break;
    case TDataLinkEvent::RecordChanged:
      if (!followCursor()) scheduleReload();
      break;
    case TDataLinkEvent::EditingChanged:
      if (reloadDeferred_) scheduleReload();
      break;
  }
}

void TDBGrid::scheduleReload() {
  if (!IsMainThread()) {
    InvokeOnMainThread([this] { scheduleReload(); });
    return;
  }
  // Requests are merged: if five events arrive before the loop runs, the first posts a reload and
  // the other four return here. The flag has no lock, which is why other threads are sent to the
  // main thread above.
  if (reloadPosted_ || IsLoading()) return;
  reloadPosted_ = true;
  // Never inside the event that asked for it: that may be one step of a walk
  // of the same cursor by someone else.
  std::weak_ptr<char> alive = LifeToken();
  // The grid may be destroyed before the loop gets to this call, so the life token is tested
  // before any member is touched.
  PostToMainLoop([this, alive] {
    if (alive.expired()) return;
    // Cleared before reload runs, so that an event arriving during the read can post another one.
    reloadPosted_ = false;
    reload();
  });
}

// Columns win over the table: their names are returned even with no table object, which lets
// reload show the titles of an inactive grid. With neither columns nor table the list is empty.
std::vector<std::string> TDBGrid::shownFields(db::TTable* dataSet) const {
  std::vector<std::string> fields;
  {
    std::lock_guard lock(StateMutex());
    for (const auto& column : columns_.items_) fields.push_back(column->fieldName_);
  }
  if (fields.empty() && dataSet) fields = dataSet->FieldNames();
  return fields;
}

// Gathers everything in a local snapshot and swaps it in at the end, so readers on other threads
// see either the old rows or the new ones. When the source is inactive the new snapshot has no
// rows and current stays -1.
void TDBGrid::reload() {
  db::TTable* dataSet = link_.Active() ? link_.DataSet() : nullptr;
  Shown next;
  std::vector<std::string> fields = shownFields(dataSet);
  {
    std::lock_guard lock(StateMutex());
    for (size_t i = 0; i < fields.size(); ++i) {
      // When the fields come from the table there is no column object, so the title is the field
      // name and the width 64. A column with an empty caption is titled by its field name too.
      const TColumn* column = i < columns_.items_.size() ? columns_.items_[i].get() : nullptr;
      std::string title = column ? column->title_.caption_ : std::string();
      next.titles.push_back(title.empty() ? fields[i] : title);
      next.widths.push_back(column ? column->width_ : 64);
    }
  }
  bool moved = false;
  if (dataSet) {
    // Leaves the old snapshot in place and notes the debt; the EditingChanged branch of dataEvent
    // schedules the reload again once the state changes.
    if (dataSet->State() != db::TDataSetState::dsBrowse) {
      // Walking would post or drop the row being edited.
      reloadDeferred_ = true;
      return;
    }
    reloadDeferred_ = false;
    TDataSource::QuietScope quiet(dataSet);
    try {
      const std::string ref = dataSet->Fields[0].AsString();
      // The rows in one read, which leaves the cursor where it stands: a
      // reload costs one statement however many rows there are.
      std::vector<int> positions{0};
      // Position 0 is asked for first as the row's key, so the value of shown field i comes back
      // at i + 1. A field the table lacks asks for position 0 as a filler, and present makes its
      // cell empty. For fields at 3, missing and 5 the positions are 0, 3, 0, 5, and values[2] is
      // dropped.
      std::vector<bool> present;
      for (const auto& name : fields) {
        const std::optional<db::TField> field = dataSet->FindField(name);
        present.push_back(field.has_value());
        positions.push_back(field ? field->Index() : 0);
      }
      for (std::vector<std::string>& values : dataSet->Rows(positions)) {
        next.refs.push_back(std::move(values[0]));
        std::vector<std::string> row;
        for (size_t i = 0; i < fields.size(); ++i)
          row.push_back(present[i] ? std::move(values[i + 1]) : std::string());
        next.cells.push_back(std::move(row));
      }
      const bool shown =
          !ref.empty() && std::find(next.refs.begin(), next.refs.end(), ref) != next.refs.end();
      // The cursor's row is no longer listed, for instance after a filter change, so the cursor
      // goes to the first row. The key is read afresh below because of this move.
      if (!shown && !next.refs.empty()) {
        dataSet->First();
        moved = true;
      }
      std::string now = dataSet->Fields[0].AsString();
      auto it = std::find(next.refs.begin(), next.refs.end(), now);
      next.current = it == next.refs.end() ? -1 : static_cast<int>(it - next.refs.begin());
    } catch (const std::exception& e) {
      // The error ends here and is logged. If the read itself failed, the snapshot goes on with
      // its titles and no rows.
      rtl::log::swallowed("grid " + Name() + " reading its rows", e);
    }
  }
  bool same;
  {
    std::lock_guard lock(StateMutex());
    // A refresh that finds the rows as they were (a window shown again)
    // leaves the view alone: writing thousands of cells costs more than
    // comparing them.
    same = next == shown_;
    if (!same) std::swap(shown_, next);
  }
  if (!same) Changed(aspect::State);
  // The other controls on the cursor heard nothing while it was walked.
  if (moved) link_.RecordMoved();
}

// Finds the cursor's key in the snapshot: with keys "10", "12", "15" and the cursor on "12",
// current becomes 1. An inactive source, or an empty key with no rows shown, counts as found with
// current -1, so neither causes a reload.
bool TDBGrid::followCursor() {
  int current = -1;
  bool found = true;
  if (link_.Active()) {
    std::string ref = link_.DataSet()->Fields[0].AsString();
    std::lock_guard lock(StateMutex());
    auto it = std::find(shown_.refs.begin(), shown_.refs.end(), ref);
    if (it != shown_.refs.end())
      current = static_cast<int>(it - shown_.refs.begin());
    else
      found = ref.empty() && shown_.refs.empty();
  }
  if (Put(shown_.current, current)) Changed(aspect::State);
  return found;
}

void TDBGrid::ViewRowChosen(int row) {
  if (!link_.Active()) return;
  std::string ref;
  {
    std::lock_guard lock(StateMutex());
    // The row already marked is ignored. UpdateView sets the widget's current cell itself, and
    // that signal comes back here with this very row.
    if (row < 0 || static_cast<size_t>(row) >= shown_.refs.size() || row == shown_.current) return;
    ref = shown_.refs[static_cast<size_t>(row)];
  }
  db::TTable* dataSet = link_.DataSet();
  // The row may have been deleted since the snapshot was read; the reload then takes it off the
  // screen.
  if (!dataSet->Locate(dataSet->FieldNames().at(0), ref)) scheduleReload();
}

// Writes one cell straight through: finds the row by its key, edits, sets the field and posts. Key
// and field name are copied out under the lock, which is released before the row is located and
// written.
void TDBGrid::ViewCellEdited(int column, int row, const std::string& text) {
  std::string ref, field;
  {
    std::lock_guard lock(StateMutex());
    if (row < 0 || static_cast<size_t>(row) >= shown_.refs.size() || column < 0 ||
        static_cast<size_t>(column) >= shown_.cells[static_cast<size_t>(row)].size())
      return;
    ref = shown_.refs[static_cast<size_t>(row)];
    if (columns_.items_.empty()) {
      if (link_.Active()) field = link_.DataSet()->FieldNames().at(static_cast<size_t>(column));
    } else {
      field = columns_.items_[static_cast<size_t>(column)]->fieldName_;
    }
  }
  if (!editable() || !link_.Active()) {
    // The widget already holds the typed text, so a redraw from shown_ is needed to take it back.
    Changed(aspect::State);  // back to what the row holds
    return;
  }
  db::TTable* dataSet = link_.DataSet();
  try {
    // Locate is skipped when the cursor already stands on the row. Otherwise the cursor moves
    // there and stays there after the edit.
    if (dataSet->Fields[0].AsString() != ref && !dataSet->Locate(dataSet->FieldNames().at(0), ref))
      throw db::EDatabaseError("Record/Key deleted.");
    dataSet->Edit();
    dataSet->FieldByName(field).SetAsString(text);
    dataSet->Post();
  } catch (...) {
    // A row left in edit state would make reload put itself off, so the edit is cancelled before
    // the error goes on to the caller.
    if (dataSet->State() != db::TDataSetState::dsBrowse) dataSet->Cancel();
    Changed(aspect::State);
    throw;
  }
  {
    // Puts the new text in the snapshot at once, so a redraw before the posted reload does not
    // bring the old text back. The bounds are tested again because the lock was free during the
    // write.
    std::lock_guard lock(StateMutex());
    if (static_cast<size_t>(row) < shown_.cells.size() &&
        static_cast<size_t>(column) < shown_.cells[static_cast<size_t>(row)].size())
      shown_.cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
  }
  scheduleReload();
}

// The width goes both into the snapshot, so a redraw keeps it, and into the column if there is
// one, so the next reload does too. Changed is not called, as the view already has this width.
void TDBGrid::ViewColumnResized(int column, int width) {
  {
    std::lock_guard lock(StateMutex());
    if (column >= 0 && static_cast<size_t>(column) < shown_.widths.size())
      shown_.widths[static_cast<size_t>(column)] = width;
    if (column >= 0 && static_cast<size_t>(column) < columns_.items_.size())
      columns_.items_[static_cast<size_t>(column)]->width_ = width;
  }
}

// ReadOnly blocks deletion, but dgEditing is not asked for. The empty table is ruled out before
// the question, and any answer other than OK keeps the row.
void TDBGrid::deleteCurrent() {
  if (!link_.Active() || ReadOnly()) return;
  db::TTable* dataSet = link_.DataSet();
  if (dataSet->IsEmpty()) return;
  if (Options().Contains(TDBGridOption::dgConfirmDelete) &&
      MessageDlg(kDeleteQuestion, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  dataSet->Delete();
}

void TDBGrid::KeyDown(uint16_t& key, TShiftState shift) {
  // The inherited handling comes first and gets the key by reference; if it changes the key, the
  // deletion below does not happen.
  TWinControl::KeyDown(key, shift);
  if (key == VK_DELETE && shift.Contains(TShiftStateItem::ssCtrl)) {
    key = 0;
    deleteCurrent();
  }
}

// The keys move the table's cursor, not the widget's cell; the mark follows through the
// RecordChanged event. Home and End act only together with Ctrl.
void TDBGrid::DefaultKeyDown(uint16_t key, TShiftState shift) {
  if (!link_.Active()) return;
  db::TTable* dataSet = link_.DataSet();
  bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
  switch (key) {
    case VK_UP:
      dataSet->Prior();
      break;
    case VK_DOWN:
      dataSet->Next();
      break;
    case VK_HOME:
      if (ctrl) dataSet->First();
      break;
    case VK_END:
      if (ctrl) dataSet->Last();
      break;
    default:
      break;
  }
}

QWidget* TDBGrid::CreateView(QWidget* parent) {
  auto* table = new TView<QTableWidget>(this, parent);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->horizontalHeader()->setHighlightSections(false);
  table->verticalHeader()->setDefaultSectionSize(18);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QObject::connect(table, &QTableWidget::currentCellChanged, table,
                   [table](int row, int, int previousRow, int) {
                     auto* self = dynamic_cast<TDBGrid*>(table->Owner());
                     // Moving sideways within a row is no new choice, and row is -1 when
                     // UpdateView clears the current cell.
                     if (!self || row < 0 || row == previousRow) return;
                     msg::guarded("grid row", [&] { self->ViewRowChosen(row); });
                   });
  QObject::connect(table, &QTableWidget::itemChanged, table, [table](QTableWidgetItem* item) {
    auto* self = dynamic_cast<TDBGrid*>(table->Owner());
    if (!self || !item) return;
    msg::guarded("grid cell edit", [&] {
      self->ViewCellEdited(item->column(), item->row(), FromQString(item->text()));
    });
  });
  QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                   [table](int column, int, int width) {
                     auto* self = dynamic_cast<TDBGrid*>(table->Owner());
                     if (self) self->ViewColumnResized(column, width);
                   });
  return table;
}

void TDBGrid::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  if (!(aspects & aspect::State)) return;
  auto* table = static_cast<QTableWidget*>(View());
  Shown s;
  TDBGridOptions options;
  TColor fixed;
  {
    // Works on a copy with the lock released, because setting column widths and the current cell
    // below raises signals whose handlers take this same lock.
    std::lock_guard lock(StateMutex());
    s = shown_;
    options = options_;
    fixed = fixedColor_;
  }
  const bool canEdit = editable();
  const int rows = static_cast<int>(s.cells.size());
  const int columns = static_cast<int>(s.titles.size());
  table->setColumnCount(columns);
  table->setRowCount(rows);
  QStringList titles;
  for (const auto& t : s.titles) titles << ToQString(t);
  table->setHorizontalHeaderLabels(titles);
  // Each cell and header label written tells the views on its own, and the
  // row header answers each notice with work over all its rows: thousands
  // of rows took seconds. The model is kept quiet while they are written,
  // and the views hear of them all at once after.
  QAbstractItemModel* model = table->model();
  const bool wasQuiet = model->blockSignals(true);
  // An item changed in place is looked for among all the header's items
  // (or all the cells) before the notice goes out: thousands of rows took
  // seconds. Items are made whole first and then put in their place, which
  // costs the same for any number of rows.
  const QString mark = QString::fromUtf8("\u25B6");
  for (int r = 0; r < rows; ++r) {
    const QString label = r == s.current ? mark : QString();
    const QTableWidgetItem* header = table->verticalHeaderItem(r);
    // Only headers whose mark changed are replaced: when current goes from 3 to 4, just those two
    // rows get new items.
    if (!header || header->text() != label)
      table->setVerticalHeaderItem(r, new QTableWidgetItem(label));
  }
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (canEdit) flags |= Qt::ItemIsEditable;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const QTableWidgetItem* item = table->item(r, c);
      QString text = ToQString(s.cells[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      // The flags are compared as well as the text, so switching ReadOnly or dgEditing replaces
      // cells whose text is unchanged. The table owns the items and deletes the one that setItem
      // replaces.
      if (item && item->text() == text && item->flags() == flags) continue;
      auto* next = new QTableWidgetItem(std::move(text));
      next->setFlags(flags);
      table->setItem(r, c, next);
    }
  }
  model->blockSignals(wasQuiet);
  // Without rows the last index would be -1, so nothing is announced. If the model was already
  // quiet on entry, it stays so and no notice is sent.
  if (rows > 0 && !wasQuiet) {
    Q_EMIT model->headerDataChanged(Qt::Vertical, 0, rows - 1);
    if (columns > 0)
      Q_EMIT model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
  }
  for (int c = 0; c < columns; ++c)
    if (table->columnWidth(c) != s.widths[static_cast<size_t>(c)])
      table->setColumnWidth(c, s.widths[static_cast<size_t>(c)]);
  table->horizontalHeader()->setVisible(options.Contains(TDBGridOption::dgTitles));
  table->verticalHeader()->setVisible(options.Contains(TDBGridOption::dgIndicator));
  table->horizontalHeader()->setSectionResizeMode(options.Contains(TDBGridOption::dgColumnResize)
                                                      ? QHeaderView::Interactive
                                                      : QHeaderView::Fixed);
  table->setEditTriggers(canEdit ? QAbstractItemView::DoubleClicked |
                                       QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
  table->setStyleSheet(
      QString("QHeaderView::section { background-color: %1; }").arg(ToQColor(fixed).name()));
  // Keeps the user's column while the row follows the cursor; with no current cell the column is
  // -1, which max turns into 0.
  if (s.current >= 0 && table->currentRow() != s.current)
    table->setCurrentCell(s.current, std::max(table->currentColumn(), 0));
  else if (s.current < 0)
    table->setCurrentCell(-1, -1);
}

}  // namespace vcl
