#include "console/page_text_view.h"

#include <algorithm>

#include "console/log_view.h"

namespace console {

namespace {

bool endsALine(char c) {
  return c == '\n' || c == '\r';
}

// The first line, saying what of the page is left out; empty when nothing is.
std::string omittedNote(std::string_view page, bool whole, const LogViewLead& lead) {
  const auto size = static_cast<std::int64_t>(page.size());
  if (!whole)
    return "[the page is longer than the " + std::to_string(size) + " bytes fetched; " +
           (lead.shownBytes < size ? "their first " + std::to_string(lead.shownBytes) + " are"
                                   : "they are") +
           " shown]";
  if (lead.shownBytes >= size) return "";
  const bool atLineEnd = lead.shownBytes > 0 && endsALine(page[lead.shownBytes - 1]);
  return atLineEnd ? "[" + std::to_string(lead.linesLeft) +
                         (lead.linesLeft == 1 ? " later line" : " later lines") +
                         " of the page not shown]"
                   : "[the last " + std::to_string(size - lead.shownBytes) +
                         " bytes of the page not shown]";
}

}  // namespace

std::vector<std::string> pageTextViewLines(std::string_view page, bool whole) {
  LogViewLead lead = logViewLeadingLines(page, kLogViewMaxLines, kLogViewMaxShownBytes);
  std::string note = omittedNote(page, whole, lead);
  if (!note.empty()) lead.lines.insert(lead.lines.begin(), std::move(note));
  return std::move(lead.lines);
}

std::string pageTextViewText(std::string_view page, bool whole) {
  // Room for all it may take (a byte that is no UTF-8 becomes up to 3, a
  // line gains its CR LF and a cut line " [...]") and for the first line,
  // which goes in front once the rest is known: the text never moves to a
  // larger buffer, which would hold both for a moment. Room never written
  // takes no memory.
  constexpr std::size_t kNoteRoom = 128;
  constexpr std::size_t kLineRoom = 8;
  const std::size_t shown = std::min<std::size_t>(page.size(), kLogViewMaxShownBytes);
  std::string text;
  text.reserve(kNoteRoom + 3 * shown + kLineRoom * std::min<std::size_t>(shown + 1, kLogViewMaxLines));
  std::size_t lines = 0;
  const LogViewLead lead = logViewEachLeadingLine(
      page, kLogViewMaxLines, kLogViewMaxShownBytes, [&](std::string line) {
        if (lines++) text += "\r\n";
        text += line;
      });
  const std::string note = omittedNote(page, whole, lead);
  if (!note.empty()) text.insert(0, lines ? note + "\r\n" : note);
  return text;
}

}  // namespace console
