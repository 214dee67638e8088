// The URL tab's preview of a fetched page, whatever the server sent: the
// Text view's lines are well-formed UTF-8 without a line end, within the
// view's limits (10,000 lines after one note, each cut at 4 KB), and the
// text it is set to is those lines with CR LF between them; what the
// browser is given stays within its budget (the bytes taken, one break per
// 100 of them, the closing note) and, of UTF-8 input, is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/log_view.h"
#include "console/page_text_view.h"
#include "platform/runtime/code_pages.h"
#include "platform/vcl/web/layout_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  for (const bool whole : {true, false}) {
    const auto lines = console::pageTextViewLines(page, whole);
    if (lines.size() > static_cast<std::size_t>(console::kLogViewMaxLines) + 1) abort();
    for (const std::string& line : lines) {
      if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) abort();
      if (!rtl::isUtf8(line)) abort();
      if (line.size() > static_cast<std::size_t>(console::kLogViewMaxLineBytes) + 6) abort();
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
    if (console::pageTextViewText(page, whole) != joined) abort();
  }
  const std::size_t most = vcl::web::kLayoutMaxBytes + vcl::web::kLayoutMaxBytes / 100 * 3 +
                           vcl::web::kLayoutCutNote.size() + 16;
  const std::string html = vcl::web::htmlWithinLayoutBudget(page);
  const std::string text = vcl::web::textWithinLayoutBudget(page);
  if (html.size() > most || text.size() > most) abort();
  if (rtl::isUtf8(std::string(page)) && (!rtl::isUtf8(html) || !rtl::isUtf8(text))) abort();
  return 0;
}
