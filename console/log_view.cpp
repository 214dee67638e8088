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

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A cut at `at` of text, moved back to the start of a UTF-8 character
// (text that is not UTF-8 may have any bytes there: 3 at most).
std::size_t characterStart(std::string_view text, std::size_t at) {
  for (int i = 0; i < 3 && at > 0 && at < text.size() && continuation(text[at]); ++i) --at;
  return at;
}

// Calls line(raw, next) for each line of bytes (as logViewLines cuts them;
// next: where the line after it starts) until it returns false.
template <class Line>
void eachLine(std::string_view bytes, Line line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (!line(bytes.substr(start, i - start), i + (crlf ? 2 : 1))) return;
    if (crlf) ++i;
    start = i + 1;
  }
  if (start < bytes.size()) line(bytes.substr(start), bytes.size());
}

}  // namespace

std::vector<std::string> logViewLines(std::string_view bytes) {
  std::vector<std::string> lines;
  eachLine(bytes, [&](std::string_view raw, std::size_t) {
    lines.push_back(displayLine(raw));
    return true;
  });
  return lines;
}

std::string logViewShownLine(std::string_view raw) {
  // A character takes at most 3 bytes once read as UTF-8 (4 as it came):
  // this much of the line fills the cut either way.
  const std::size_t look =
      characterStart(raw, std::min<std::size_t>(raw.size(), kLogViewMaxLineBytes + 4));
  std::string line = displayLine(raw.substr(0, look));
  if (static_cast<std::int64_t>(line.size()) <= kLogViewMaxLineBytes && look == raw.size())
    return line;
  // A line of megabytes would take the view minutes to lay out.
  line.resize(characterStart(line, std::min<std::size_t>(line.size(), kLogViewMaxLineBytes)));
  return line + " [...]";
}

LogViewLead logViewLeadingLines(std::string_view bytes, std::int64_t maxLines,
                                std::int64_t maxBytes) {
  std::vector<std::string> lines;
  LogViewLead lead = logViewEachLeadingLine(
      bytes, maxLines, maxBytes, [&](std::string line) { lines.push_back(std::move(line)); });
  lead.lines = std::move(lines);
  return lead;
}

LogViewLead logViewEachLeadingLine(std::string_view bytes, std::int64_t maxLines,
                                   std::int64_t maxBytes,
                                   const std::function<void(std::string line)>& take) {
  LogViewLead lead;
  const std::string_view kept = bytes.substr(
      0, characterStart(bytes,
                        std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(maxBytes))));
  std::size_t end = 0;
  std::int64_t taken = 0;
  eachLine(kept, [&](std::string_view raw, std::size_t next) {
    if (taken >= maxLines) return false;
    take(logViewShownLine(raw));
    ++taken;
    end = next;
    return true;
  });
  lead.shownBytes = static_cast<std::int64_t>(end);
  std::size_t from = static_cast<std::size_t>(lead.shownBytes);
  // A CR LF split by the limit ends the line shown.
  if (from > 0 && from < bytes.size() && bytes[from - 1] == '\r' && bytes[from] == '\n') ++from;
  eachLine(bytes.substr(from), [&](std::string_view, std::size_t) {
    ++lead.linesLeft;
    return true;
  });
  return lead;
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
  eachLine(rtl::readAt(file, from, static_cast<std::size_t>(size - from), path),
           [&](std::string_view raw, std::size_t) {
             lines.push_back(logViewShownLine(raw));
             return true;
           });
  return lines;
}

}  // namespace console
