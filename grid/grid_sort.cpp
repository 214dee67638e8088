// Sorting the smart grid's rows: the comparison of two cells by the
// column's sort style, ties broken by the following columns or the index
// list, the stable sort of the rows' order and the moving of the rows into
// it, the frames of QSort, QSortIndexed and QSortGroup, and the
// header-click sort.

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <vector>

#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TStringGrid;

namespace {

// QuickSortRows tests a result for being exactly 1 or -1, while the library's compare functions
// promise just a sign. Results of any size are cut down here.
int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int byteCompare(const std::string& a, const std::string& b) { return sign(a.compare(b)); }

template <typename T>
int order(T a, T b) {
  return a > b ? 1 : (a < b ? -1 : 0);
}

// The plain numeric conversion: "." as decimal point, an optional exponent,
// nothing else left over.
bool plainSortNumber(std::string_view text, double& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // std::from_chars accepts a minus sign but no plus sign, so "+5" would fail without this.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must have been used up: "12" is a number, "12 kg" is not unless the suffix was
  // removed before.
  return ec == std::errc() && ptr == end;
}

// Removes one occurrence, the first, wherever in the text it stands; later ones stay.
void eraseFirst(std::string& text, const std::string& part) {
  if (part.empty()) return;
  size_t p = text.find(part);
  if (p != std::string::npos) text.erase(p, part.size());
}

// A number of the numeric styles: prefix and suffix removed, thousands
// separators too for financial texts, the decimal separator made ".".
bool styledNumber(std::string text, const std::string& prefix, const std::string& suffix,
                  bool financial, double& value) {
  eraseFirst(text, suffix);
  eraseFirst(text, prefix);
  // This must come before the decimal separator is changed. With "." for thousands and "," for
  // decimals, "1.234,5" becomes "1234,5" and then "1234.5"; the other way round both points would
  // be erased.
  if (financial) std::erase(text, rtl::FormatSettings.ThousandSeparator);
  const char decimal = rtl::FormatSettings.DecimalSeparator;
  if (decimal != '.') {
    // One separator is replaced. A second one stays in the text and makes the conversion fail, so
    // "1,2,3" is not taken for a number.
    size_t p = text.find(decimal);
    if (p != std::string::npos) text[p] = '.';
  }
  return plainSortNumber(text, value);
}

// The user's collation, made again when the application's locale changes.
int localeCompare(const std::string& a, const std::string& b, bool caseSensitive) {
  struct Cached {
    QString name;
    QCollator collator;
  };
  // Two collators are kept per thread, so switching between case-sensitive and case-insensitive
  // columns does not rebuild them, and no thread uses another's.
  thread_local Cached sensitive, insensitive;
  Cached& c = caseSensitive ? sensitive : insensitive;
  const QString name = QLocale().name();
  // The locale is compared as well as its name, because two locales of the same name can still
  // differ in their options.
  if (c.name != name || c.collator.locale() != QLocale()) {
    c.collator = QCollator(QLocale());
    c.collator.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    c.name = name;
  }
  // The texts are handed over as UTF-8 with their length, so a zero byte inside does not cut them
  // short.
  return sign(c.collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()))));
}

// The automatic style of a text: numbers, "d/m..." dates, else text.
TSortStyle automaticStyle(const std::string& text) {
  const int type = IsType(text);
  if (type == 0 || type == 1) return TSortStyle::ssNumeric;
  // Only the characters next to the first slash are looked at: "3/4/2020" and "12/5" count as
  // dates, "/5" and "123/4" as text. Whether the date is valid shows later, when it is converted.
  const size_t slash = text.find('/');
  if ((slash == 1 || slash == 2) && slash + 1 < text.size()) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(text[slash - 1]) && digit(text[slash + 1])) return TSortStyle::ssDate;
  }
  return TSortStyle::ssAlphabetic;
}

}  // namespace

// ---- comparing ---------------------------------------------------------------------

int TSmartGrid::Compare(int col, int row1, int row2) {
  ++Compares;
  TSortStyle style =
      SortSettings()->AutoFormat ? TSortStyle::ssAutomatic : TSortStyle::ssAlphabetic;
  std::string prefix, suffix;
  // The default style chosen above and the two empty texts go in here, and the comparison uses
  // them as the call leaves them.
  GetColFormat(col, style, prefix, suffix);
  const std::string s1 = GetCellEx(col, row1);
  const std::string s2 = GetCellEx(col, row2);
  // The first row's text decides the style for both cells. QuickSortRows follows the same rule
  // with styles[a].
  if (style == TSortStyle::ssAutomatic) style = automaticStyle(s1);
  return compareCells(col, row1, row2, s1, s2, style, prefix, suffix);
}

// Compares two texts the caller has already read, so QuickSortRows can pass its stored keys. The
// column and rows are needed just for the raw and image styles. The result is meant for ascending
// order; the callers turn it round for descending.
int TSmartGrid::compareCells(int col, int row1, int row2, const std::string& s1,
                             const std::string& s2, TSortStyle style, const std::string& prefix,
                             const std::string& suffix) {
  TSortSettings* settings = SortSettings();
  int res = 1;
  switch (style) {
    case TSortStyle::ssAutomatic:
    case TSortStyle::ssAlphabetic:
    case TSortStyle::ssAlphaCase:
      res = byteCompare(s1, s2);
      break;
    case TSortStyle::ssAlphaNoCase:
      res = byteCompare(rtl::UpperCase(s1), rtl::UpperCase(s2));
      break;
    case TSortStyle::ssAnsiAlphaCase:
    case TSortStyle::ssAnsiAlphaNoCase:
      res = localeCompare(s1, s2, style == TSortStyle::ssAnsiAlphaCase);
      break;
    case TSortStyle::ssHTML:
      res = byteCompare(HTMLStrip(s1), HTMLStrip(s2));
      break;
    case TSortStyle::ssNumeric:
    case TSortStyle::ssFinancial: {
      const bool financial = style == TSortStyle::ssFinancial;
      double n1 = 0, n2 = 0;
      // An empty cell counts as 0. The comma expression sets the number and yields true, so the
      // cell passes as a valid number.
      bool ok1 = styledNumber(s1, prefix, suffix, financial, n1) || (s1.empty() && (n1 = 0, true));
      bool ok2 = styledNumber(s2, prefix, suffix, financial, n2) || (s2.empty() && (n2 = 0, true));
      res = ok1 && ok2 ? order(n1, n2) : 0;
      break;
    }
    case TSortStyle::ssDate: {
      rtl::TDateTime d1 = 0, d2 = 0;
      // A text that is no date is set to 0, whatever the failed conversion left in the variable,
      // so all such cells tie with one another.
      if (!rtl::TryStrToDateTime(s1, d1)) d1 = 0;
      if (!rtl::TryStrToDateTime(s2, d2)) d2 = 0;
      res = order(d1, d2);
      break;
    }
    case TSortStyle::ssShortDateEU:
      res = order(StrToShortDateEU(s1), StrToShortDateEU(s2));
      break;
    case TSortStyle::ssShortDateUS:
      res = order(StrToShortdateUS(s1), StrToShortdateUS(s2));
      break;
    case TSortStyle::ssCustom:
      // Without a handler the rows tie, and the stable sort leaves them in their order.
      res = 0;
      if (OnCustomCompare) {
        // The call goes through a copy, which stays valid if the handler assigns a new
        // OnCustomCompare while it runs.
        TCustomCompareEvent handler = OnCustomCompare;
        handler(this, s1, s2, res);
      }
      break;
    case TSortStyle::ssRaw:
      res = 0;
      if (OnRawCompare) {
        TRawCompareEvent handler = OnRawCompare;
        handler(this, col, row1, row2, res);
      }
      break;
    case TSortStyle::ssImages:
      res = order(GetCellImageIdx(col, row1), GetCellImageIdx(col, row2));
      break;
  }

  // If exactly one text is empty, this overrides the style's result. The sign is turned for
  // descending order because QuickSortRows turns it again: with blFirst and descending, an empty
  // s1 gives 1, which that sort reads as "goes before". Blanks thus stay at the chosen end in both
  // directions.
  if (settings->IgnoreBlanks && s1.empty() != s2.empty()) {
    const bool first = settings->BlankPos == TSortBlankPosition::blFirst;
    res = s1.empty() ? (first ? -1 : 1) : (first ? 1 : -1);
    if (settings->Direction == TSortDirection::sdDescending) res = -res;
  }
  return res;
}

int TSmartGrid::CompareLine(int col, int row1, int row2) {
  // The limit is tested after the comparison, so the loop still reaches the last column. With 5
  // columns last is 3, and the loop returns after comparing column 4 at the latest.
  const int last = TStringGrid::ColCount() - 2;
  for (int c = col;; ++c) {
    const int res = Compare(c, row1, row2);
    if (res != 0 || !SortSettings()->Full || c > last) return res;
  }
}

// Compares by the columns of the index list, starting at entry idx. An entry holds the column
// number and, in the kDescending bit, its direction. The direction is already in the result, which
// is why QuickSortRowsIndexed just tests for a negative value. Without Full the first entry
// decides alone, even with a tie.
int TSmartGrid::CompareLineIndexed(int idx, int row1, int row2) {
  const int count = sortIndexes_->Count();
  for (int i = idx; i < count; ++i) {
    const uint32_t entry = static_cast<uint32_t>(sortIndexes_->Items(i));
    const int c = Compare(static_cast<int>(entry & ~TSortIndexList::kDescending), row1, row2);
    if (c != 0 || !SortSettings()->Full)
      return (entry & TSortIndexList::kDescending) ? -c : c;
  }
  return 0;
}

// ---- the quicksort -----------------------------------------------------------------

// ---- the sort --------------------------------------------------------------------

void TSmartGrid::arrangeRows(int l, const std::vector<int>& order) {
  // order[k] is the row (counted from l) that goes to l + k: each cycle of
  // the permutation is walked with one swap per row it moves.
  const int n = static_cast<int>(order.size());
  // Rows A, B, C with order {2, 0, 1} should become C, A, B. Swapping 0 and 2 gives C, B, A, then
  // swapping 2 and 1 gives C, A, B. The next link leads back to the start, so the cycle ends.
  std::vector<char> placed(static_cast<size_t>(n), 0);
  for (int start = 0; start < n; ++start) {
    if (placed[start]) continue;
    for (int k = start;;) {
      placed[k] = 1;
      const int next = order[k];
      // The last row of a cycle has been put in place by the swaps before it. A row that is
      // already right ends here at once, without a swap.
      if (next == start) break;
      SortSwapRows(l + k, l + next);
      k = next;
    }
  }
}

void TSmartGrid::QuickSortRows(int col, int l, int r) {
  SortDir = SortSettings()->Direction == TSortDirection::sdAscending ? 1 : -1;
  const int n = r - l + 1;
  if (n < 2) return;
  // The rows stay where they are while their order is found (stably: equal
  // rows keep their order), so each cell of the sort column is read and
  // its style worked out once, and the handlers see the rows as they are.
  TSortStyle style =
      SortSettings()->AutoFormat ? TSortStyle::ssAutomatic : TSortStyle::ssAlphabetic;
  std::string prefix, suffix;
  GetColFormat(col, style, prefix, suffix);
  // keys[i] belongs to row l + i. The rows do not move before arrangeRows, so the keys stay in
  // step with them during the whole sort.
  std::vector<std::string> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) keys[i] = GetCellEx(col, l + i);
  std::vector<TSortStyle> styles;
  if (style == TSortStyle::ssAutomatic) {
    styles.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) styles[i] = automaticStyle(keys[i]);
  }
  const int last = TStringGrid::ColCount() - 2;
  const bool full = SortSettings()->Full;
  const int after = SortDir;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    // compareCells does not count itself, unlike Compare, which the tie-break below calls.
    ++Compares;
    int res = compareCells(col, l + a, l + b, keys[a], keys[b],
                           styles.empty() ? style : styles[a], prefix, suffix);
    // The column is raised before it is used, so the last one compared is last + 1, the same end
    // as in CompareLine.
    for (int c = col; res == 0 && full && c <= last;) res = Compare(++c, l + a, l + b);
    // Ascending order puts a before b on -1, descending on 1. A tie gives false either way, as
    // std::stable_sort requires of equal elements.
    return res == -after;
  });
  arrangeRows(l, order);
}

// Sorts by the index list. SortDir is set here too, but the order comes from the direction stored
// in each entry.
void TSmartGrid::QuickSortRowsIndexed(int idx, int l, int r) {
  SortDir = SortSettings()->Direction == TSortDirection::sdAscending ? 1 : -1;
  const int n = r - l + 1;
  if (n < 2) return;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return CompareLineIndexed(idx, l + a, l + b) < 0; });
  arrangeRows(l, order);
}

void TSmartGrid::SortSwapRows(int row1, int row2) {
  ++Swaps;
  TSortSettings* settings = SortSettings();
  // With SingleColumn just the text and object of the sort column change places. Heights, row
  // selection and SortRow stay with their positions.
  if (settings->SingleColumn) {
    const int c = settings->Column;
    std::string t1 = TStringGrid::Cells(c, row1);
    vcl::TObject* o1 = Objects(c, row1);
    TStringGrid::SetCells(c, row1, TStringGrid::Cells(c, row2));
    SetObjects(c, row1, Objects(c, row2));
    TStringGrid::SetCells(c, row2, t1);
    SetObjects(c, row2, o1);
    return;
  }
  // Every stored cell moves, the ones beyond the column count too.
  ExchangeRows(row1, row2);
  const int h1 = RowHeights(row1), h2 = RowHeights(row2);
  if (h1 != h2) {
    SetRowHeights(row1, h2);
    SetRowHeights(row2, h1);
  }
  if (MouseActions()->DisjunctRowSelect) {
    // rowSelect_ may be shorter than the grid. Swapping rows 3 and 7 needs 8 entries, and the
    // added ones count as not selected.
    const size_t need = static_cast<size_t>(std::max(row1, row2)) + 1;
    if (rowSelect_.size() < need) rowSelect_.resize(need, false);
    const bool m = rowSelect_[row1];
    rowSelect_[row1] = rowSelect_[row2];
    rowSelect_[row2] = m;
  }
  // SortRow follows the row it named through the swaps. sortFrame sets it to the current row
  // before the sort and reads its new place afterwards.
  if (row1 == SortRow)
    SortRow = row2;
  else if (row2 == SortRow)
    SortRow = row1;
}

vcl::TRect TSmartGrid::CellRect(int col, int row) const {
  // A rectangle that stays empty when the grid lines are added to it, so a
  // cell's invalidation stops at once.
  if (sorting_) return vcl::TRect{0, 0, -1 - GridLineWidth(), -1 - GridLineWidth()};
  return TBaseGrid::CellRect(col, row);
}

// ---- the frames --------------------------------------------------------------------

void TSmartGrid::sortFrame(bool keepColumn0, bool selectSortRow,
                           const std::function<void()>& sort) {
  struct Kept {
    std::string text;
    vcl::TObject* object;
  };
  std::vector<Kept> column0;
  // Column 0 is saved by position and written back after the sort, so its texts and objects stay
  // where they were while the rest of the rows move.
  const bool keep = keepColumn0 && SortSettings()->NormalCellsOnly && TStringGrid::FixedCols() > 0;
  if (keep)
    for (int r = 0; r < TStringGrid::RowCount(); ++r)
      column0.push_back({TStringGrid::Cells(0, r), Objects(0, r)});
  auto restoreColumn0 = [&] {
    for (int r = 0; r < static_cast<int>(column0.size()); ++r) {
      TStringGrid::SetCells(0, r, column0[r].text);
      SetObjects(0, r, column0[r].object);
    }
  };

  BeginUpdate();
  // The destructor puts the flag back on every way out, exceptions included, and to its earlier
  // value rather than to false.
  struct Sorting {
    bool& flag;
    bool was;
    ~Sorting() { flag = was; }
  } sorting{sorting_, sorting_};
  sorting_ = true;
  // Taken before the scratch rows are added: the row count tells removeScratch where the real rows
  // end, and the width is given back to the last column.
  const int rows = TStringGrid::RowCount();
  const int current = Row();
  const int lastCol = ColCount() - 1;
  const int lastWidth = ColWidths(lastCol);
  bool widened = false;
  // The scratch rows share objects with real rows: their slots are dropped,
  // never freed, and they go whatever happened.
  auto removeScratch = [&] {
    // A failure can come before or after the grid was widened. Widening here if needed means the
    // rows are removed in the same state in both cases.
    if (!widened) widenForHidden();
    widened = true;
    // Removes down to the saved count instead of a fixed three, so it also fits when InsertRows
    // failed part of the way.
    while (TStringGrid::RowCount() > rows) {
      const int r = TStringGrid::RowCount() - 1;
      NilRow(r);
      TStringGrid::DeleteRow(r);
    }
    narrowForHidden();
    widened = false;
    SetColWidths(lastCol, lastWidth);
    normalRowCount_ = TStringGrid::RowCount();
  };
  try {
    // The three scratch rows go behind the last row. The sort callbacks run while they are there
    // and must leave them out of their ranges.
    InsertRows(rows, 3);
    normalRowCount_ = rows;
    widenForHidden();
    widened = true;
    SortRow = current;
    sort();
    const bool entered = entered_;
    entered_ = false;
    // The focus goes with the moved row if the caller or MoveRowOnSort asks for it, else it stays
    // at the old position. A target in the fixed rows is not focused.
    const int target = selectSortRow || Navigation()->MoveRowOnSort ? SortRow : current;
    if (target >= 0 && target < rows && target >= TStringGrid::FixedRows())
      FocusCell(Col(), target, false);
    entered_ = entered;
    removeScratch();
  } catch (...) {
    // The scratch rows go first, then column 0 is restored and the update closed, before the
    // exception is passed on.
    removeScratch();
    restoreColumn0();
    EndUpdate();
    throw;
  }
  restoreColumn0();
  EndUpdate();
}

void TSmartGrid::QSort() {
  VCL_RUN_ON_MAIN_THREAD(QSort());
  sortIndexes_->Clear();
  sortFrame(true, false, [this] {
    // The 4 stands for the three scratch rows and the step from a count to an index. With 10 rows
    // and no footer the count is 13 here, and the last row sorted is 9.
    QuickSortRows(SortSettings()->Column, TStringGrid::FixedRows(),
                  TStringGrid::RowCount() - fixedFooters_ - 4);
  });
}

void TSmartGrid::QSortIndexed() {
  VCL_RUN_ON_MAIN_THREAD(QSortIndexed());
  // Thrown before sortFrame is entered, so there is nothing to undo.
  if (sortIndexes_->Count() == 0) throw ESmartGridError("No indexes specified for indexed sort");
  sortFrame(false, false, [this] {
    QuickSortRowsIndexed(0, TStringGrid::FixedRows(), TStringGrid::RowCount() - fixedFooters_ - 4);
  });
}

void TSmartGrid::QSortGroup() {
  VCL_RUN_ON_MAIN_THREAD(QSortGroup());
  sortFrame(true, true, [this] {
    const int firstScratch = TStringGrid::RowCount() - 3;
    const int nodeRows = NodeRowCount();
    int r = 1;
    for (int step = 0; step < nodeRows && r < firstScratch; ++step) {
      if (IsNode(r)) {
        int next = r + 1;
        while (next < firstScratch && !IsNode(next)) ++next;
        // The rows between two nodes are sorted among themselves and the nodes stay in place. With
        // nodes at 1 and 5, rows 2 to 4 are sorted and the walk goes on at 5.
        const int first = r + 1, last = next - 1;
        if (last - first >= 1) QuickSortRows(SortSettings()->Column, first, last);
        r = next;
      } else {
        ++r;
      }
    }
  });
}

// ---- the header click --------------------------------------------------------------

void TSmartGrid::HeaderClickSort(int col, int row, int downCol, int downRow) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  const int realCol = RemapCol(col);
  TSortSettings* settings = SortSettings();
  const vcl::TRect cell = CellRect(col, row);
  // A click near a column border belongs to sizing. In a cell from 100 to 180, clicks up to 103
  // and from 177 on do not sort.
  if (row == 0 && Options().Contains(vcl::TGridOption::goColSizing) &&
      (sortClickX_ - cell.Left < 4 || cell.Right - sortClickX_ < 4))
    return;
  // If GetFilter accepts the column, the rightmost part of the cell, less than 16 pixels from its
  // edge, does not sort either.
  if (cell.Right - sortClickX_ < 16 && GetFilter(realCol)) return;

  const bool sortable = row == downRow && row == settings->Row() && TStringGrid::FixedRows() > 0 &&
                        settings->Show && !colMoveFlg_ && RowCount() > 2;
  (void)downCol;
  if (!sortable) return;
  bool doSort = true;
  if (OnCanSort) {
    TCanSortEvent handler = OnCanSort;
    handler(this, realCol, doSort);
  }
  if (!doSort) return;
  if (HideInplaceEditor) HideInplaceEditor();
  // Merged cells are split before their rows move and merged again afterwards, when equal
  // neighbours may be different ones.
  if (settings->AutoColumnMerge)
    for (int i = 0; i < mergedColumns_->Count(); ++i) SplitColumnCells(mergedColumns_->Items(i));

  const auto started = std::chrono::steady_clock::now();
  if (!settings->IndexShow) {
    // A click on the column already sorted by turns the direction round; another column starts
    // ascending.
    if (settings->Column == realCol) {
      settings->Direction = settings->Direction == TSortDirection::sdAscending
                                ? TSortDirection::sdDescending
                                : TSortDirection::sdAscending;
    } else {
      settings->Direction = TSortDirection::sdAscending;
      settings->Column = realCol;
    }
    if (HasNodes())
      QSortGroup();
    else
      QSort();
  } else {
    const bool shift = sortClickShift_;
    const int at = sortIndexes_->FindIndex(realCol);
    // With Shift the column is added to the list or, if present, toggled. Without it, a click on
    // the sole column of the list toggles that one, and anything else starts a new list with the
    // clicked column.
    if (shift) {
      if (at < 0)
        sortIndexes_->AddIndex(realCol, true);
      else
        sortIndexes_->ToggleIndex(realCol);
    } else if (sortIndexes_->Count() == 1 && at == 0) {
      sortIndexes_->ToggleIndex(realCol);
    } else {
      sortIndexes_->Clear();
      sortIndexes_->AddIndex(realCol, true);
    }
    QSortIndexed();
  }
  // Covers the sort in milliseconds, without the splitting and merging of cells or the OnCanSort
  // handler.
  SortTime = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - started)
                 .count();
  if (settings->AutoColumnMerge)
    for (int i = 0; i < mergedColumns_->Count(); ++i)
      MergeColumnCells(mergedColumns_->Items(i), i == 0);
  if (OnClickSort) {
    TClickSortEvent handler = OnClickSort;
    handler(this, settings->Column);
  }
  Invalidate();
}

}  // namespace grid
