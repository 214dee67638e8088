/*
 * Turns dropped URI text into local file paths. ReadUriList cuts the text into lines, localPath
 * tests each line that is neither empty nor a comment and strips it to an absolute path, and
 * percentDecoded turns that path into raw bytes. A refusal at either stage is an empty optional,
 * which drops that one line and keeps the others.
 */
#include "grid/uri_list.h"

#include <optional>

#include "platform/runtime/strings.h"

namespace grid {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end is refused, while a closing "%41"
    // passes and gives 0x41, "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The local path of one URI, or nothing.
std::optional<std::string> localPath(std::string_view uri, std::string_view hostName) {
  if (uri.size() < 5 || !rtl::SameText(uri.substr(0, 5), "file:")) return std::nullopt;
  // A URI holds no blanks or control characters (raw ones are no URI).
  for (char c : uri)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !rtl::SameText(host, "localhost") &&
        !(!hostName.empty() && rtl::SameText(host, hostName)))
      return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  // A query or fragment is no part of a file's name.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  // Decoding comes last, so an escaped "%3F" or "%23" still counts as part of the name, although a
  // raw "?" or "#" was refused.
  return percentDecoded(rest);
}

}  // namespace

std::vector<std::string> ReadUriList(std::string_view text, std::string_view hostName) {
  std::vector<std::string> files;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != '#')
      if (auto path = localPath(line, hostName)) files.push_back(std::move(*path));
    // After the last line end is text.size(), so start passes it and the loop ends.
    start = end + 1;
  }
  return files;
}

}  // namespace grid
