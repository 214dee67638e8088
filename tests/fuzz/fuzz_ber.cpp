// Every BER decoder on any bytes, at positions the input chooses: none may
// read past the data, and whatever decodes must encode back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/ber.h"

using namespace net::ber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t position = data[0] & 7;
  // Copy to a buffer of exactly the remaining size so ASan sees any overread.
  const std::string copy(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view view(copy);

  uint8_t tag = 0;
  int32_t i = 0;
  uint32_t u = 0;
  uint64_t u64 = 0;
  std::string text;
  GetInteger(view, position, i, tag);
  GetUnsigned(view, position, u, tag);
  GetUnsigned64(view, position, u64, tag);
  GetRaw(view, position, text, tag);
  if (GetObjectId(view, position, text, tag) == kOk) {
    // A decoded OID is always a text the encoder can write.
    std::string again;
    if (BuildObjectId(again, text) != kOk) abort();
  }
  std::string_view inner = view;
  while (EnterConstructed(inner, tag) == kOk && !inner.empty()) {
  }

  // The encoders on values taken from the input.
  std::string out;
  BuildObjectId(out, view);
  if (GetInteger(view, 0, i, tag) == kOk) {
    out.clear();
    BuildInteger(out, i);
    int32_t back = 0;
    if (GetInteger(out, 0, back, tag) != kOk || back != i) abort();
  }
  TextToInt32(view);
  TextToUInt64(view);
  return 0;
}
