// GridView's reading of tab-separated files and the escaping of its dump:
// the rows joined again give the text back, and every cell survives its
// escaping on one line.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/grid_view/grid_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const grid_view::TsvRows rows = grid_view::SplitTsv(text);
  std::string joined;
  for (const auto& fields : rows) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) joined += '\t';
      joined += fields[i];
      const std::string escaped = grid_view::EscapeCell(fields[i]);
      if (escaped.find_first_of("\t\r\n") != std::string::npos) abort();
      if (grid_view::UnescapeCell(escaped) != fields[i]) abort();
    }
    joined += '\n';
  }
  std::string expected(text);
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  if (joined != expected) abort();
  return 0;
}
