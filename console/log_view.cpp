#include "console/log_view.h"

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

std::vector<std::string> loadLogView(const std::string& path) {
  const rtl::RegularFile file = rtl::openRegularFile(path);
  if (file.size > kLogViewMaxBytes)
    throw rtl::EFileRefused("\"" + path + "\": larger than 64 MB");
  return logViewLines(rtl::readAt(file, 0, static_cast<std::size_t>(file.size), path));
}

}  // namespace console
