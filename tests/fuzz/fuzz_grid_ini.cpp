// A grid's column widths may be read from any INI file the user names:
// reading any text must be safe, and a width written into it must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grid/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  grid::IniText ini(text);
  int width = 64;
  ini.ReadInteger("Grid", "Col0", width);
  ini.ReadInteger("", "", width);
  ini.WriteInteger("Grid", "Col1", 123);
  grid::IniText again(ini.Text());
  int back = 0;
  if (!again.ReadInteger("Grid", "Col1", back) || back != 123) abort();
  return 0;
}
