#include "console/log_view.h"

#include <deque>

#include "platform/runtime/code_pages.h"
#include "platform/runtime/regular_file.h"

namespace console {

namespace {

std::string displayLine(std::string_view raw) {
  std::string line(raw);
  for (char& c : line)
    if (c == '\0') c = ' ';
  return rtl::isUtf8(line) ? line : rtl::ansiToUtf8(line);
}

}  // namespace

std::vector<std::string> logViewLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.push_back(displayLine(bytes.substr(start, i - start)));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(displayLine(bytes.substr(start)));
  return lines;
}

std::string logViewDroppedLine(std::int64_t lines, std::int64_t bytes) {
  if (lines > 0)
    return "[" + std::to_string(lines) + (lines == 1 ? " earlier line" : " earlier lines") +
           " of the file not shown]";
  return "[the first " + std::to_string(bytes) + " bytes of the file not shown]";
}

std::vector<std::string> loadLogView(const std::string& path) {
  const rtl::RegularFile file = rtl::openRegularFile(path);
  if (file.size > kLogViewMaxBytes)
    throw rtl::EFileRefused("\"" + path + "\": larger than 64 MB");

  // One pass in pieces over the line ends (as logViewLines cuts them),
  // keeping where the last kLogViewMaxLines lines start.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::deque<std::int64_t> starts{0};  // of the lines (and of the text after the last end)
  std::int64_t ends = 0;               // line ends seen
  bool afterCR = false;
  for (std::int64_t offset = 0; offset < file.size; offset += kPiece) {
    const std::string piece = rtl::readAt(file, offset, kPiece, path);
    if (piece.empty()) break;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      const std::int64_t at = offset + static_cast<std::int64_t>(i);
      if (c == '\n' && afterCR) {
        // The LF of a CR LF: the line starts after it, not after the CR.
        starts.back() = at + 1;
        afterCR = false;
        continue;
      }
      afterCR = c == '\r';
      if (c != '\n' && c != '\r') continue;
      ++ends;
      starts.push_back(at + 1);
      if (static_cast<std::int64_t>(starts.size()) > kLogViewMaxLines + 1) starts.pop_front();
    }
  }
  const std::int64_t size = file.size;
  const bool openLast = starts.back() < size;  // a last line without an end
  if (!openLast) starts.pop_back();
  const std::int64_t total = ends + (openLast ? 1 : 0);
  while (static_cast<std::int64_t>(starts.size()) > kLogViewMaxLines) starts.pop_front();
  std::int64_t from = starts.empty() ? size : starts.front();
  std::int64_t dropped = total - static_cast<std::int64_t>(starts.size());
  if (size - from > kLogViewMaxShownBytes) {
    std::int64_t cut = size - kLogViewMaxShownBytes;
    // Not inside a character.
    for (int i = 0; i < 3 && cut < size; ++i) {
      const std::string one = rtl::readAt(file, cut, 1, path);
      if (one.empty() || (static_cast<unsigned char>(one[0]) & 0xC0) != 0x80) break;
      ++cut;
    }
    from = cut;
    dropped = 0;
  }
  std::vector<std::string> lines;
  if (dropped > 0 || from > 0) lines.push_back(logViewDroppedLine(dropped, from));
  std::vector<std::string> shown =
      logViewLines(rtl::readAt(file, from, static_cast<std::size_t>(size - from), path));
  // A line of megabytes would take the view minutes to lay out.
  for (std::string& line : shown) {
    if (static_cast<std::int64_t>(line.size()) <= kLogViewMaxLineBytes) continue;
    std::size_t cut = static_cast<std::size_t>(kLogViewMaxLineBytes);
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    line += " [...]";
  }
  lines.insert(lines.end(), std::make_move_iterator(shown.begin()),
               std::make_move_iterator(shown.end()));
  return lines;
}

}  // namespace console
