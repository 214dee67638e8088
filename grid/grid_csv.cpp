// Loading delimited text files into the grid, and the spreadsheet files
// that would need an automation server this system does not have.

#include <algorithm>

#include "grid/csv_reader.h"
#include "grid/smart_grid.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace grid {

namespace {

// The whole file, closed again on every way out. Open failures (a missing
// file, a folder, a device) are the grid's "Cannot open file" error.
std::string readDelimitedFile(const std::string& fileName) {
  rtl::RegularFile file;
  try {
    file = rtl::openRegularFile(rtl::mapWindowsPath(fileName));
  } catch (const rtl::Exception&) {
    throw ESmartGridError("Cannot open file " + fileName);
  }
  return rtl::readAt(file, 0, static_cast<size_t>(file.size), fileName);
}

}  // namespace

void TSmartGrid::InputFromCSV(const std::string& fileName, bool insert) {
  VCL_RUN_ON_MAIN_THREAD(InputFromCSV(fileName, insert));
  const int colOffset = SaveFixedCells ? 0 : FixedCols();
  int rowOffset = SaveFixedCells ? 0 : FixedRows();
  const std::string bytes = readDelimitedFile(fileName);
  const std::vector<std::string_view> lines = CsvFileLines(bytes);
  const int lineCount = static_cast<int>(lines.size());

  char delimiter = Delimiter;
  if (delimiter == '\0' && lineCount > 0)
    delimiter = DetectCsvDelimiter(lines[0], lineCount > 1 ? lines[1] : std::string_view());

  if (insert) {
    rowOffset = RowCount();
    SetRowCount(RowCount() + lineCount);
  } else {
    // An empty file keeps one data row under the fixed ones.
    SetRowCount(std::max(rowOffset + lineCount, FixedRows() + 1));
  }

  BeginUpdate();
  try {
    int lastProgress = 0;
    for (int l = 0; l < lineCount; ++l) {
      const std::vector<std::string> fields =
          SplitCsvLine(CsvLineText(lines[static_cast<size_t>(l)], OemConvert), delimiter, JavaCSV);
      const int needed = colOffset + static_cast<int>(fields.size());
      if (ColCount() < needed) SetColCount(needed);
      for (size_t f = 0; f < fields.size(); ++f)
        SetCellEx(colOffset + static_cast<int>(f), rowOffset + l, fields[f]);
      const int done = l + 1;
      const int progress = (done * 200 + lineCount) / (2 * lineCount);
      if (progress != lastProgress) {
        lastProgress = progress;
        if (OnFileProgress) OnFileProgress(this, static_cast<int16_t>(progress));
      }
      if (RowCount() < rowOffset + done) SetRowCount(rowOffset + done);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  CellsChanged(vcl::TRect{0, 0, ColCount(), RowCount()});
  CellsLoaded();
}

void TSmartGrid::LoadXLS(const std::string& fileName, const std::string& sheetName) {
  VCL_RUN_ON_MAIN_THREAD(LoadXLS(fileName, sheetName));
  (void)fileName, (void)sheetName;
  // The hourglass shows while the automation server is looked for; there
  // is none on this system.
  const vcl::TCursor previous = vcl::Screen->Cursor();
  vcl::Screen->SetCursor(vcl::crHourGlass);
  vcl::Screen->SetCursor(previous);
  throw ESmartGridError("Excel OLE server not found");
}

}  // namespace grid
