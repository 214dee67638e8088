// The mount table is read from the kernel for every disk query: any text is
// decoded without reading past it, and the mount found for a path always
// holds that path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/winapi/mountinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto mounts = winapi::mountinfo::parse(text);
  for (const auto& m : mounts)
    if (m.mountPoint.empty() || m.mountPoint[0] != '/') abort();
  for (std::string_view path : {"/", "/dev/shm", "/home/a b/c"}) {
    const auto* m = winapi::mountinfo::find(mounts, path);
    if (!m) continue;
    const std::string& mp = m->mountPoint;
    if (mp != "/" && std::string_view(path).substr(0, mp.size()) != mp) abort();
  }
  return 0;
}
