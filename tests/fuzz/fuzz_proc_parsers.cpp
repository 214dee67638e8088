// The /proc texts are the kernel's, but a process names itself: any comm,
// and any damaged text, is parsed or refused without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/winapi/proc_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace winapi::proc;
  (void)parseStat(text);
  (void)parseMeminfo(text);
  (void)parseVmstat(text);
  (void)parseNetDev(text);
  (void)parseUptime(text);
  (void)parseLoadAvg(text);
  for (const SwapArea& a : parseSwaps(text))
    if (a.name.size() > size || a.type.empty()) abort();
  if (auto p = parseProcessStat(text)) {
    // The name is what lies between the first "(" and the last ")".
    if (p->comm.size() + 2 > size) abort();
  }
  // A process's cmdline and program path are its own choice too.
  const std::string_view comm = text.substr(0, std::min<std::size_t>(size, kKernelNameLength));
  const std::string full = fullProgramName(comm, text, text.substr(size / 2));
  if (!full.empty() && (full.size() <= comm.size() || full.compare(0, comm.size(), comm) != 0))
    abort();
  return 0;
}
