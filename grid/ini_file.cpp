/*
 * Parses an INI text into lines and reads or changes integers in it. The caller passes the text
 * from readIniFile to IniText, calls ReadInteger and WriteInteger, and hands the object to
 * writeIniFile. The lines are the only state: sections are found again by scanning on each call,
 * and a change stays in memory until it is written.
 */
#include "grid/ini_file.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/runtime/strings.h"

namespace grid {

namespace {

bool isSection(std::string_view line) {
  // The bracket must be the first character, while text after the closing one is ignored: "[Grid]
  // x" is a section, " [Grid]" is not.
  return line.size() >= 2 && line.front() == '[' && line.find(']') != std::string_view::npos;
}

// Call it only when isSection holds, which makes sure there is a "]" to find.
std::string_view sectionName(std::string_view line) {
  return line.substr(1, line.find(']') - 1);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Blanks around the name in the line do not count: "Width = 80" matches "width".
bool nameIs(std::string_view line, std::string_view name) {
  size_t eq = line.find('=');
  return eq != std::string_view::npos && rtl::SameText(trim(line.substr(0, eq)), name);
}

}  // namespace

IniText::IniText(std::string_view text) {
  size_t start = 0;
  // A line end closing the text adds no empty line: "a\r\n" gives one line, "a\r\n\r\nb" three.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
}

bool IniText::ReadInteger(std::string_view section, std::string_view name, int& value) const {
  bool inSection = false;
  for (const std::string& line : lines_) {
    if (isSection(line)) {
      inSection = rtl::SameText(sectionName(line), section);
      continue;
    }
    if (!inSection || !nameIs(line, name)) continue;
    std::string_view text = trim(std::string_view(line).substr(line.find('=') + 1));
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "80px", "+80", an empty value and one too large for int
    // all fail. Parsing into v keeps value untouched until then.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
  }
  return false;
}

void IniText::WriteInteger(std::string_view section, std::string_view name, int value) {
  std::string entry = std::string(name) + "=" + std::to_string(value);
  int sectionAt = -1, lastAt = -1;
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    const std::string& line = lines_[i];
    if (isSection(line)) {
      if (sectionAt >= 0) break;
      if (rtl::SameText(sectionName(line), section)) sectionAt = lastAt = i;
      continue;
    }
    if (sectionAt < 0) continue;
    // Remembers the last line that is not blank, so a new entry goes before the blank lines that
    // separate this section from the next.
    if (!trim(line).empty()) lastAt = i;
    if (nameIs(line, name)) {
      lines_[i] = entry;
      return;
    }
  }
  if (sectionAt < 0) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(entry);
  } else {
    lines_.insert(lines_.begin() + lastAt + 1, entry);
  }
}

std::string IniText::Text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + "\r\n";
  return out;
}

std::string readIniFile(const std::string& path) {
  // Binary, so that line ends arrive unchanged. If the file does not open, nothing is copied and
  // the result is empty.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeIniFile(const std::string& path, const IniText& ini) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << ini.Text();
  // A failed open or write leaves the stream in a failed state; flushing first brings out errors
  // of data still buffered.
  return static_cast<bool>(out.flush());
}

}  // namespace grid
