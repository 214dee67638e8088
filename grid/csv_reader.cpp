/*
 * Turns the bytes of a delimited file into fields in separate steps that share no state. The bytes
 * are cut into lines, a line is brought to UTF-8, the delimiter is guessed from two lines, and a
 * line is split by it. The line views refer to the caller's bytes, which must outlive them.
 */
#include "grid/csv_reader.h"

#include "grid/smart_util.h"
#include "platform/runtime/code_pages.h"

namespace grid {

std::vector<std::string_view> CsvFileLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t start = 0;
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(bytes.substr(start, i - start));
    // Skips the LF of a CR LF pair, which would otherwise add an empty line.
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.push_back(bytes.substr(start));
  return lines;
}

std::string CsvLineText(std::string_view line, bool oemConvert) {
  // Decided for each line by itself, so one file may mix encodings.
  if (rtl::isUtf8(line)) return std::string(line);
  return oemConvert ? rtl::oemToUtf8(line) : rtl::ansiToUtf8(line);
}

char DetectCsvDelimiter(std::string_view line1, std::string_view line2) {
  static constexpr char kCandidates[] = {',', ';', '#', '\t', '|'};
  for (auto count : {NumSingleChar, NumChar}) {
    char taken = '\0';
    int best = 0;
    for (char c : kCandidates) {
      // For "a,b;c;d" and "1,2;3;4" the comma counts 1 and the semicolon 2, so the semicolon wins.
      // On a tie the earlier candidate stays.
      const int first = count(c, line1);
      if (first == count(c, line2) && first > best) {
        best = first;
        taken = c;
      }
    }
    if (taken != '\0') return taken;
  }
  return '\0';
}

namespace {

void convertBreaks(std::string& field, bool javaCSV) {
  if (javaCSV)
    JavaToLineFeeds(field);
  else
    CSVToLineFeeds(field);
}

}  // namespace

std::vector<std::string> SplitCsvLine(std::string_view line, char delimiter, bool javaCSV) {
  std::vector<std::string> fields;
  size_t d;
  while (delimiter != '\0' && (d = line.find(delimiter)) != std::string_view::npos) {
    if (line.front() != '"') {
      std::string field(line.substr(0, d));
      convertBreaks(field, javaCSV);
      fields.push_back(std::move(field));
      line.remove_prefix(d + 1);
      continue;
    }
    // d may lie inside the quotes, so the closing quote is sought first. With ; as delimiter,
    // "a;b";c gives close 4, counted from 1 in body: the field is a;b and ;c remains.
    const std::string_view body = line.substr(1);
    int close = 0;
    SinglePos('"', body, close);
    if (close == 0) {
      // No closing quote: an empty field, its text up to the delimiter gone.
      fields.emplace_back();
      line.remove_prefix(d + 1);
      continue;
    }
    std::string field = DoubleToSingleChar('"', body.substr(0, static_cast<size_t>(close) - 1));
    convertBreaks(field, javaCSV);
    fields.push_back(std::move(field));
    line = body.substr(static_cast<size_t>(close));
    if (const size_t next = line.find(delimiter); next != std::string_view::npos)
      line.remove_prefix(next + 1);
  }
  // With ; as delimiter, a;b; yields two fields, not three.
  if (!line.empty()) {
    if (line.front() == '"') line.remove_prefix(1);
    if (!line.empty() && line.back() == '"') line.remove_suffix(1);
    std::string field = DoubleToSingleChar('"', line);
    convertBreaks(field, javaCSV);
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace grid
