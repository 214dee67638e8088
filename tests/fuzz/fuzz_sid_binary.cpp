// Binary SIDs arrive in security descriptors and account lookups: the check
// must never read past the buffer, and a SID it accepts prints as a text
// that parses back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/winapi/sid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly size bytes, so ASan sees any read beyond it.
  std::vector<uint8_t> buffer(data, data + size);
  if (!winapi::sid::validBytes(buffer.data(), buffer.size())) return 0;
  std::size_t length = winapi::sid::lengthOf(buffer.data());
  if (length > size) abort();
  winapi::SidBytes sid(buffer.begin(), buffer.begin() + static_cast<long>(length));
  auto again = winapi::sid::fromText(winapi::sid::toText(sid));
  if (!again || *again != sid) abort();
  return 0;
}
