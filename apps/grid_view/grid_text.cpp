/*
 * Splits tab-separated text into rows of strings, and converts cells to and from a form without
 * raw TAB, CR or LF. The functions keep no state, and UnescapeCell restores whatever EscapeCell
 * wrote.
 */
#include "apps/grid_view/grid_text.h"

namespace grid_view {

TsvRows SplitTsv(std::string_view text) {
  TsvRows rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string>& fields = rows.emplace_back();
    const std::string_view line = text.substr(start, end - start);
    size_t from = 0;
    // The body runs at least once, so an empty line still gives a row with one empty field:
    // "a\n\nb" makes three rows. A trailing TAB likewise adds an empty last field.
    while (true) {
      const size_t tab = line.find('\t', from);
      fields.emplace_back(
          line.substr(from, tab == std::string_view::npos ? line.npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    start = end + 1;
  }
  return rows;
}

std::string EscapeCell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string UnescapeCell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        // Only the backslash is used up here: continue skips the extra ++i below, so for "\x" the
        // next turn copies the x as plain text.
        out += '\\';
        continue;
    }
    ++i;
  }
  return out;
}

}  // namespace grid_view
