// Saving and loading a grid's column widths: one integer per column, named
// "Col" and the column's index, in a section of an INI file or of a
// registry key under the current user.

#include <vector>

#include "grid/ini_file.h"
#include "grid/smart_grid.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/main_thread.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"

namespace grid {

namespace {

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
    std::string path = rtl::mapWindowsPath(cs.Key);
    // Starts from the file's present contents, because the whole text is written back and not just
    // this grid's section.
    IniText ini(readIniFile(path));
    for (int c = 0; c < ColCount(); ++c) ini.WriteInteger(cs.Section, valueName(c), ColWidths(c));
    if (!writeIniFile(path, ini)) rtl::log::warning("Column widths of " + Name() + " not saved to " + cs.Key);
    return;
  }
  reg::TRegistry registry;
  // The true lets the key be created when it does not exist yet, as on a first save.
  if (!registry.OpenKey(cs.Key + "\\" + cs.Section, true)) {
    rtl::log::warning("Column widths of " + Name() + " not saved under " + cs.Key);
    return;
  }
  // Widths go in as decimal text, 64 as "64", which LoadColSizes parses back.
  for (int c = 0; c < ColCount(); ++c)
    registry.WriteString(valueName(c), std::to_string(ColWidths(c)));
}

void TSmartGrid::LoadColSizes() {
  VCL_RUN_ON_MAIN_THREAD(LoadColSizes());
  const TColumnSize& cs = *columnSize_;
  if (cs.Key.empty() || cs.Section.empty() ||
      ComponentState().Contains(vcl::TComponentStateItem::csDesigning))
    return;
  // Widths are gathered for all columns first and applied in one loop at the end, whichever place
  // they came from.
  std::vector<int> widths;
  if (cs.Location == TColumnSizeLocation::clIniFile) {
    IniText ini(readIniFile(rtl::mapWindowsPath(cs.Key)));
    for (int c = 0; c < ColCount(); ++c) {
      int w = DefaultColWidth();
      ini.ReadInteger(cs.Section, valueName(c), w);
      widths.push_back(w);
    }
  } else {
    reg::TRegistry registry;
    // When the key does not open, each column ends up with the default width.
    bool open = registry.OpenKeyReadOnly(cs.Key + "\\" + cs.Section);
    for (int c = 0; c < ColCount(); ++c) {
      int w = DefaultColWidth();
      if (open) {
        // Written as text; a number stored by other tools counts too.
        std::string text = registry.ReadString(valueName(c));
        if (!text.empty()) {
          try {
            // stoi takes a leading number, so "120px" gives 120. Text without one, or a number too
            // big for int, throws, and w keeps the default.
            w = std::stoi(text);
          } catch (const std::exception&) {
          }
        } else {
          // Reached when no text came back; w is handed in as the fallback.
          w = registry.ReadInteger(valueName(c), w);
        }
      }
      widths.push_back(w);
    }
  }
  // Only columns whose width differs are set, so loading the widths already shown changes nothing.
  for (int c = 0; c < static_cast<int>(widths.size()); ++c)
    if (ColWidths(c) != widths[c]) SetColWidths(c, widths[c]);
}

}  // namespace grid
