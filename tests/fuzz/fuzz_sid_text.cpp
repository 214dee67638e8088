// SID texts come from stored settings, the model file and the console: any
// text is parsed or refused safely, and a parsed SID prints as a text that
// parses back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/winapi/sid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto sid = winapi::sid::fromText(text);
  if (!sid) return 0;
  if (!winapi::sid::validBytes(sid->data(), sid->size())) abort();
  auto again = winapi::sid::fromText(winapi::sid::toText(*sid));
  if (!again || *again != *sid) abort();
  return 0;
}
