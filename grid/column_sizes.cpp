// Saving and loading a grid's column widths: one integer per column, named
// "Col" and the column's index, in a section of an INI file or of a
// registry key under the current user.

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "grid/smart_grid.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/main_thread.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"

namespace grid {

namespace {

// The lines of an INI file, kept as they are except the section's values
// written.
class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
    }
  }

  bool Read(const std::string& section, const std::string& name, int& value) const {
    bool inSection = false;
    for (const std::string& line : lines_) {
      if (isSection(line)) {
        inSection = rtl::SameText(sectionName(line), section);
        continue;
      }
      size_t eq = line.find('=');
      if (!inSection || eq == std::string::npos || !rtl::SameText(line.substr(0, eq), name))
        continue;
      try {
        size_t used = 0;
        int v = std::stoi(line.substr(eq + 1), &used);
        value = v;
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
    return false;
  }

  void Write(const std::string& section, const std::string& name, int value) {
    std::string entry = name + "=" + std::to_string(value);
    int sectionAt = -1, insertAt = -1;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
      const std::string& line = lines_[i];
      if (isSection(line)) {
        if (sectionAt >= 0) break;
        if (rtl::SameText(sectionName(line), section)) sectionAt = insertAt = i;
        continue;
      }
      if (sectionAt < 0) continue;
      if (!line.empty()) insertAt = i;
      size_t eq = line.find('=');
      if (eq != std::string::npos && rtl::SameText(line.substr(0, eq), name)) {
        lines_[i] = entry;
        return;
      }
    }
    if (sectionAt < 0) {
      lines_.push_back("[" + section + "]");
      lines_.push_back(entry);
    } else {
      lines_.insert(lines_.begin() + insertAt + 1, entry);
    }
  }

  bool Save() const {
    std::ofstream out(path_, std::ios::trunc);
    for (const std::string& line : lines_) out << line << "\r\n";
    return static_cast<bool>(out);
  }

 private:
  static bool isSection(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.find(']') != std::string::npos;
  }
  static std::string sectionName(const std::string& line) {
    return line.substr(1, line.find(']') - 1);
  }

  std::string path_;
  std::vector<std::string> lines_;
};

std::string valueName(int col) {
  return "Col" + std::to_string(col);
}

}  // namespace

void TSmartGrid::SaveColSizes() {
  VCL_RUN_ON_MAIN_THREAD(SaveColSizes());
  const TColumnSize& cs = *columnSize_;
  if (cs.Key.empty() || cs.Section.empty() ||
      ComponentState().Contains(vcl::TComponentStateItem::csDesigning))
    return;
  if (cs.Location == TColumnSizeLocation::clIniFile) {
    IniFile ini(rtl::mapWindowsPath(cs.Key));
    for (int c = 0; c < ColCount(); ++c) ini.Write(cs.Section, valueName(c), ColWidths(c));
    if (!ini.Save()) rtl::log::warning("Column widths of " + Name() + " not saved to " + cs.Key);
    return;
  }
  reg::TRegistry registry;
  if (!registry.OpenKey(cs.Key + "\\" + cs.Section, true)) {
    rtl::log::warning("Column widths of " + Name() + " not saved under " + cs.Key);
    return;
  }
  for (int c = 0; c < ColCount(); ++c)
    registry.WriteString(valueName(c), std::to_string(ColWidths(c)));
}

void TSmartGrid::LoadColSizes() {
  VCL_RUN_ON_MAIN_THREAD(LoadColSizes());
  const TColumnSize& cs = *columnSize_;
  if (cs.Key.empty() || cs.Section.empty() ||
      ComponentState().Contains(vcl::TComponentStateItem::csDesigning))
    return;
  std::vector<int> widths;
  if (cs.Location == TColumnSizeLocation::clIniFile) {
    IniFile ini(rtl::mapWindowsPath(cs.Key));
    for (int c = 0; c < ColCount(); ++c) {
      int w = DefaultColWidth();
      ini.Read(cs.Section, valueName(c), w);
      widths.push_back(w);
    }
  } else {
    reg::TRegistry registry;
    bool open = registry.OpenKeyReadOnly(cs.Key + "\\" + cs.Section);
    for (int c = 0; c < ColCount(); ++c) {
      int w = DefaultColWidth();
      if (open) {
        // Written as text; a number stored by other tools counts too.
        std::string text = registry.ReadString(valueName(c));
        if (!text.empty()) {
          try {
            w = std::stoi(text);
          } catch (const std::exception&) {
          }
        } else {
          w = registry.ReadInteger(valueName(c), w);
        }
      }
      widths.push_back(w);
    }
  }
  for (int c = 0; c < static_cast<int>(widths.size()); ++c)
    if (ColWidths(c) != widths[c]) SetColWidths(c, widths[c]);
}

}  // namespace grid
