#pragma once
// An INI file as the grid keeps its column widths in one: sections of
// name=value lines. Reading keeps every line, so writing a value changes
// that line alone (or adds it) and leaves the rest of the file as it was.

#include <string>
#include <string_view>
#include <vector>

namespace grid {

class IniText {
 public:
  IniText() = default;
  // Lines split at LF, a CR before it dropped.
  explicit IniText(std::string_view text);

  // The value's integer, false when the value is missing or not a number
  // (value left alone). Section and name match without regard to case.
  bool ReadInteger(std::string_view section, std::string_view name, int& value) const;
  void WriteInteger(std::string_view section, std::string_view name, int value);
  // The lines joined with CR LF.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

// The file's text, empty when it cannot be read; false when it cannot be written.
std::string readIniFile(const std::string& path);
bool writeIniFile(const std::string& path, const IniText& ini);

}  // namespace grid
