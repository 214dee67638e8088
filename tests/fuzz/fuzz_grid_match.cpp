// A filter condition may be typed by anyone: any condition on any text
// must end quickly, whatever its stars, comparisons and operators.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "grid/smart_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The condition and the text are split at the first NUL.
  const size_t split = input.find('\0');
  const std::string_view condition = input.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  grid::MatchStrEx(condition, text, true);
  grid::MatchStrEx(condition, text, false);
  grid::IsType(text);
  grid::TextType(text, true);
  grid::TGridCellName cell;
  grid::NameToCell(text, cell);
  return 0;
}
