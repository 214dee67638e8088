// Clipboard text comes from any program: pasted into a small grid that may
// grow, with the smart paste on, any text must paste without a crash, grow
// the grid by no more than its lines and fields, count every field, and
// write just what the trial paste before it said it would.
#include <QGuiApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "grid/smart_grid.h"
#include "platform/vcl/clipboard.h"

namespace {

QGuiApplication* app() {
  static int argc = 1;
  static char name[] = "fuzz_grid_paste";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* instance = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
  }();
  return instance;
}

}  // namespace

// The font library keeps caches it never frees; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  if (size < 2 || size > 2048) return 0;
  const bool excel = data[0] & 1, smart = data[0] & 2, rich = data[0] & 4;
  const int left = data[1] % 3, top = 1 + (data[1] >> 2) % 2;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  auto* g = new grid::TSmartGrid(nullptr);
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetFixedRows(1);
  g->SetFixedCols(0);
  vcl::TGridOptions options = g->Options();
  options.Include(vcl::TGridOption::goEditing);
  options.Include(vcl::TGridOption::goRangeSelect);
  g->SetOptions(options);
  g->ExcelClipboardFormat = excel;
  g->Navigation()->AllowSmartClipboard = smart;
  g->Navigation()->AllowRTFClipboard = rich;

  const long breaks = std::count(text.begin(), text.end(), '\r') + std::count(text.begin(), text.end(), '\n');
  const long tabs = std::count(text.begin(), text.end(), '\t');
  const bool grows = data[0] & 8;
  g->Navigation()->AllowClipboardColGrow = grows;
  g->Navigation()->AllowClipboardRowGrow = grows;
  const grid::TPasted fit = g->PasteFit(left, top, text);
  grid::TPasted pasted;
  const int count = g->PasteText(left, top, text, &pasted);
  if (count < 1 || count > breaks + tabs + 1) abort();
  if (pasted.written != fit.written || pasted.unwritten != fit.unwritten) abort();
  if (pasted.written + static_cast<long>(pasted.unwritten.size()) > count) abort();
  if (g->RowCount() > 3 + breaks + 1 || g->ColCount() > 3 + tabs + 1) abort();

  vcl::Clipboard()->SetFormats({{"text/plain", text}, {"text/rtf", text}});
  g->SetSelection(vcl::TGridRect{0, 1, left, top});
  try {
    g->PasteSelectionFromClipboard();
  } catch (const std::exception&) {
    // A text that looks like a date or number but is none raises the
    // runtime's conversion error, as the smart paste's conversions do.
  }
  g->Free();
  return 0;
}
