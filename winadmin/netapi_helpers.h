#pragma once
// What the NetApi32 wrappers share: an entry of the library looked up by
// name, the wide texts its functions take and give, and the freeing of the
// buffers they return.

#include <string>

#include "platform/winapi/wide_text.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"

namespace winadmin {

template <class F>
F* netApiEntry(const char* entry) {
  return NetApi32::Module().Function<F>(entry);
}

using winapi::narrowText;
using winapi::toWide;

// A buffer the library returned; a failure to free it raises its error.
inline void freeNetApiBuffer(void* buffer) {
  if (winapi::DWORD rc = NetApi32::NetApiBufferFree(buffer)) {
    CreateNetApiException(static_cast<int>(rc));
  }
}

}  // namespace winadmin
