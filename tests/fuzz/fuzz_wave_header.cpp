// Wave images checked before a sound is played: the check never reads past
// the bytes, and what it accepts lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/winapi/wave_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  winapi::wave::Info info;
  if (!winapi::wave::parse(copy.data(), copy.size(), info)) return 0;
  if (info.imageSize > size || info.dataSize > size || info.byteRate == 0) abort();
  (void)info.durationMs();
  return 0;
}
