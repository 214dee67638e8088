/*
 * Reads a filter text in one left-to-right pass into a field name and an unquoted value, and cuts
 * semicolon lists into names. Only the form is checked here, not whether a field exists.
 */
#include "platform/db/filter_expression.h"

#include <cctype>

#include "platform/db/errors.h"
#include "platform/runtime/strings.h"

namespace db::detail {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

FilterComparison parseFilter(std::string_view text) {
  // Always throws; the return type just lets each check leave with "return bad(...)".
  auto bad = [&](const char* why) -> FilterComparison {
    throw EDatabaseError("Invalid filter expression \"" + std::string(text) + "\": " + why);
  };
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  skipBlanks();
  FilterComparison c;
  size_t start = i;
  // The cast matters: isalnum is undefined for negative char values.
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
    ++i;
  c.field = std::string(text.substr(start, i - start));
  if (c.field.empty()) return bad("a field name is expected");
  skipBlanks();
  if (i >= text.size() || text[i] != '=') return bad("\"=\" is expected after the field name");
  ++i;
  skipBlanks();
  if (i >= text.size() || text[i] != '\'') return bad("a quoted text is expected after \"=\"");
  ++i;
  for (;;) {
    if (i >= text.size()) return bad("unclosed quote");
    char ch = text[i++];
    if (ch == '\'') {
      // A doubled quote is one quote of the value, a lone one ends it: 'O''Neil' gives O'Neil.
      // Backslashes are kept as they stand.
      if (i < text.size() && text[i] == '\'') {
        c.value += '\'';
        ++i;
        continue;
      }
      break;
    }
    c.value += ch;
  }
  skipBlanks();
  // Without this, "A = 'x' AND B = 'y'" would pass as its first half.
  if (i != text.size()) return bad("unexpected text after the comparison");
  return c;
}

std::vector<std::string> splitFieldList(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    // Empty pieces are kept: "A; B;" gives "A", "B" and "", and an empty list one empty name.
    size_t end = list.find(';', start);
    names.push_back(
        rtl::Trim(list.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

}  // namespace db::detail
