/*
 * Maps file extensions to content types and answers lookups by file name. Text in the mime.types
 * layout, whether it comes from a file, a caller or the built-in list, passes through loadText,
 * which fills types_; GetFileMIMEType then reads that map. Adding and looking up both fold case
 * and leave out the dot, so the two sides agree on keys. Nothing here locks, so a table must not
 * be changed while another thread reads it.
 */
#include "platform/http/mime_table.h"
#include "platform/runtime/strings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace http {

namespace {

using rtl::LowerCase;

bool isBlank(char c) {
  // '\r' counts as a blank so that a file with CRLF line ends does not leave a carriage return on
  // its last extension.
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

TMimeTable::TMimeTable() {
  if (!LoadFromFile(kSystemMimeTypesFile)) loadBuiltIn();
}

TMimeTable TMimeTable::FromText(std::string_view text) {
  TMimeTable table{Empty{}};
  table.loadText(text);
  return table;
}

bool TMimeTable::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(fileName, ec)) in.open(fileName, std::ios::binary);
  if (!in.is_open()) {
    loadBuiltIn();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Needed because loadText only adds: entries left from before would win over the file's.
  types_.clear();
  loadText(text.str());
  return true;
}

void TMimeTable::loadText(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // On a last line without '\n' this goes one past the size, which ends the loop.
    pos = end + 1;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    std::string type;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isBlank(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !isBlank(line[i])) ++i;
      if (start == i) break;
      std::string_view word = line.substr(start, i - start);
      if (type.empty()) {
        if (word.find('/') == std::string_view::npos) break;
        type = LowerCase(word);
      } else {
        if (!word.empty() && word.front() == '.') word.remove_prefix(1);
        // emplace leaves an existing key alone, so the first type stays, while AddMimeType assigns
        // and so replaces.
        if (!word.empty()) types_.emplace(LowerCase(word), type);
      }
    }
  }
}

void TMimeTable::loadBuiltIn() {
  types_.clear();
  loadText(
      "text/html html htm\n"
      "text/css css\n"
      "text/plain txt\n"
      "text/xml xml\n"
      "application/javascript js\n"
      "application/json json\n"
      "application/pdf pdf\n"
      "image/gif gif\n"
      "image/jpeg jpg jpeg\n"
      "image/png png\n"
      "image/svg+xml svg\n"
      "image/vnd.microsoft.icon ico\n");
}

void TMimeTable::AddMimeType(std::string_view extension, std::string_view mimeType) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty()) return;
  types_[LowerCase(extension)] = std::string(mimeType);
}

std::string TMimeTable::GetFileMIMEType(std::string_view fileName) const {
  size_t slash = fileName.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  // The dot is sought in the last path part only: "a.b/readme" gives the default type, as does
  // "name.", while "x.tar.gz" is looked up as "gz".
  if (dot == std::string_view::npos || dot + 1 == base.size()) return kDefaultMimeType;
  auto it = types_.find(LowerCase(base.substr(dot + 1)));
  return it == types_.end() ? std::string(kDefaultMimeType) : it->second;
}

}  // namespace http
