#pragma once
// Content types by file extension, the way the system's table of registered
// types (/etc/mime.types, from the media-types package) lists them.

#include <string>
#include <string_view>
#include <unordered_map>

namespace http {

// The system's table of types, read by the default constructor.
inline constexpr const char* kSystemMimeTypesFile = "/etc/mime.types";
// The type of a file whose extension no table knows.
inline constexpr const char* kDefaultMimeType = "application/octet-stream";

class TMimeTable {
 public:
  // The system table; when it cannot be read, a small built-in table of the
  // types a web folder usually holds (pages, style sheets, scripts, images).
  TMimeTable();

  // A table of the text of a mime.types file: one type per line followed by
  // its extensions, separated by blanks; '#' starts a comment that runs to the
  // end of the line; lines whose first word has no '/' are ignored. An
  // extension listed twice keeps its first type.
  static TMimeTable FromText(std::string_view text);

  // Replaces the contents with the file's. A file that cannot be read leaves
  // the built-in table and gives false.
  bool LoadFromFile(const std::string& fileName);

  // Adds (or replaces) one extension, given with or without its dot.
  void AddMimeType(std::string_view extension, std::string_view mimeType);

  // The type of a file by the extension of its last path part ("/" and "\"
  // both separate), letters compared without case; kDefaultMimeType when the
  // name has no extension or the table does not know it.
  std::string GetFileMIMEType(std::string_view fileName) const;

  int Count() const { return static_cast<int>(types_.size()); }

 private:
  struct Empty {};
  explicit TMimeTable(Empty) {}
  void loadText(std::string_view text);
  void loadBuiltIn();

  std::unordered_map<std::string, std::string> types_;  // lower-case extension, no dot
};

}  // namespace http
