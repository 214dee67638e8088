// The kernel's list of locks names who holds a lock that keeps a writer
// waiting: any text is read without reading out of bounds, and a holder
// found is a process id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/file_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const unsigned major = size > 0 ? data[0] : 0, minor = size > 1 ? data[1] : 0;
  for (const std::uint64_t inode : {std::uint64_t{0}, std::uint64_t{42}, std::uint64_t{size}})
    if (rtl::flockHolderIn(text, major, minor, inode) < 0) abort();
  return 0;
}
