// Directory listing lines in both formats: the name is always a tail of
// the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/ftp_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (bool longFormat : {false, true}) {
    net::FtpDirEntry e;
    if (!net::ParseFtpListLine(line, longFormat, e)) continue;
    if (e.name.size() > line.size() || line.compare(line.size() - e.name.size(), e.name.size(), e.name) != 0)
      abort();
  }
  return 0;
}
