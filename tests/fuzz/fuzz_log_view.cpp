// The Log File tab's view of a file's bytes: whatever the bytes (NUL, lone
// CR, invalid UTF-8), every line is well-formed UTF-8 without a line end or
// a NUL, and there is one line for each line end, plus one for text after
// the last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/log_view.h"
#include "platform/runtime/code_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = console::logViewLines(bytes);
  std::size_t ends = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\r') ++ends;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  const bool openLast = !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
  if (lines.size() != ends + (openLast ? 1 : 0)) abort();
  for (const std::string& line : lines) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) abort();
    if (!rtl::isUtf8(line)) abort();
  }
  return 0;
}
