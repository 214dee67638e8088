// Records handed out by ReadEventLogA are checked before they are taken
// apart: the check must never read past the buffer, and a record it accepts
// decodes and encodes back to a record with the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/winapi/event_log_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buffer(data, data + size);
  bool sound = winapi::evt::checkAnsiRecord(buffer.data(), buffer.size());
  winapi::evt::Record r;
  if (winapi::evt::decodeAnsiRecord(buffer.data(), buffer.size(), r) != sound) abort();
  if (!sound) return 0;
  std::string again = winapi::evt::encodeAnsiRecord(r);
  winapi::evt::Record back;
  auto* p = reinterpret_cast<const uint8_t*>(again.data());
  if (!winapi::evt::decodeAnsiRecord(p, again.size(), back)) abort();
  if (back.strings != r.strings || back.source != r.source || back.computer != r.computer ||
      back.data != r.data || back.sid != r.sid || back.eventId != r.eventId)
    abort();
  return 0;
}
