// Command lines come from stored notification actions and item settings:
// splitting any text must be safe, and joining the pieces again must give a
// line that splits back into the same pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/command_line.h"
#include "platform/runtime/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto args = rtl::splitCommandLine(text);
  bool has_nul = text.find('\0') != std::string_view::npos;
  if (!has_nul && !args.empty()) {
    try {
      if (rtl::splitCommandLine(rtl::joinCommandLine(args)) != args) abort();
    } catch (const rtl::Exception&) {
      // A program name holding a double quote cannot be written.
    }
  }
  return 0;
}
