// A hive file is text a user may edit by hand: reading any text must be
// safe; a text that reads must write back to a text that reads as the same
// tree; one that does not must name a line of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t badLine = 0;
  const auto tree = reg::detail::parseHive(text, "HKEY_LOCAL_MACHINE", &badLine);
  if (!tree) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (badLine < 1 || badLine > lines) abort();
    return 0;
  }
  const auto again = reg::detail::parseHive(reg::detail::formatHive(*tree, "HKEY_LOCAL_MACHINE"),
                                            "HKEY_LOCAL_MACHINE");
  if (!again || !(*again == *tree)) abort();
  return 0;
}
