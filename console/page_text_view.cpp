#include "console/page_text_view.h"

#include "console/log_view.h"

namespace console {

namespace {

bool endsALine(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

std::vector<std::string> pageTextViewLines(std::string_view page, bool whole) {
  LogViewLead lead = logViewLeadingLines(page, kLogViewMaxLines, kLogViewMaxShownBytes);
  const auto size = static_cast<std::int64_t>(page.size());
  std::string note;
  if (!whole) {
    note = "[the page is longer than the " + std::to_string(size) + " bytes fetched; " +
           (lead.shownBytes < size ? "their first " + std::to_string(lead.shownBytes) + " are"
                                   : "they are") +
           " shown]";
  } else if (lead.shownBytes < size) {
    const bool atLineEnd = lead.shownBytes > 0 && endsALine(page[lead.shownBytes - 1]);
    note = atLineEnd ? "[" + std::to_string(lead.linesLeft) +
                           (lead.linesLeft == 1 ? " later line" : " later lines") +
                           " of the page not shown]"
                     : "[the last " + std::to_string(size - lead.shownBytes) +
                           " bytes of the page not shown]";
  }
  if (!note.empty()) lead.lines.insert(lead.lines.begin(), std::move(note));
  return std::move(lead.lines);
}

std::string pageTextViewText(std::string_view page, bool whole) {
  const std::vector<std::string> lines = pageTextViewLines(page, whole);
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace console
