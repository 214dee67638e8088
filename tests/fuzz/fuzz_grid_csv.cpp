// Any file may be handed or dropped to a grid: its lines, their decoding,
// the delimiter detection and the fields under each delimiter must hold for
// any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grid/csv_reader.h"
#include "platform/runtime/code_pages.h"

// Takes the bytes through the reader's steps in order, lines, delimiter detection, decoding,
// splitting, and checks a size or content bound after most of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = grid::CsvFileLines(bytes);
  if (lines.size() > size) abort();
  const char detected = lines.empty()
                            ? '\0'
                            : grid::DetectCsvDelimiter(lines[0], lines.size() > 1 ? lines[1]
                                                                                  : std::string_view());
  for (std::string_view raw : lines) {
    if (raw.find_first_of("\r\n") != std::string_view::npos) abort();
    for (bool oem : {false, true}) {
      const std::string line = grid::CsvLineText(raw, oem);
      if (!rtl::isUtf8(line)) abort();
      // The detected delimiter may repeat one of the fixed ones; '\0' is tried even when detection
      // gives something else.
      for (char delimiter : {detected, ',', ';', '#', '\t', '|', '\0'}) {
        for (bool java : {false, true}) {
          const auto fields = grid::SplitCsvLine(line, delimiter, java);
          // Two semicolons in "a;b;c" allow at most three fields. With '\0' the whole line must
          // stay one field, so NUL bytes in it are not counted as delimiters.
          const size_t most =
              delimiter == '\0' ? 1 : static_cast<size_t>(std::count(line.begin(), line.end(), delimiter)) + 1;
          if (fields.size() > most) abort();
          // A field may outgrow its line, but only to twice the length; an empty line allows only
          // empty fields.
          for (const std::string& f : fields)
            if (f.size() > 2 * line.size()) abort();
        }
      }
    }
  }
  return 0;
}
