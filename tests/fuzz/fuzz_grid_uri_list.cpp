// A drop from any program hands a URI list: whatever it holds, only
// absolute local paths without NUL come out, no more than its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grid/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto files = grid::ReadUriList(text, "thishost");
  if (files.size() > static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1) abort();
  for (const auto& f : files) {
    if (f.empty() || f.front() != '/') abort();
    if (f.find('\0') != std::string::npos) abort();
    if (f.size() > size) abort();
  }
  return 0;
}
