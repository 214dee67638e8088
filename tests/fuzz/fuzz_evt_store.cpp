// Event log stores come from files other programs may have written or
// damaged (backups): the walker refuses what does not check and never reads
// past the file; a store it accepts, written again, walks to the same
// records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/winapi/event_log_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<winapi::evt::Record> records;
  if (winapi::evt::walkStore(bytes, records) != winapi::ERROR_SUCCESS) return 0;
  winapi::evt::Header h;
  std::string body;
  for (const auto& r : records) body += winapi::evt::encodeStoreRecord(r);
  h.endOffset = static_cast<winapi::DWORD>(winapi::evt::kHeaderSize + body.size());
  std::string again = winapi::evt::encodeHeader(h) + body + winapi::evt::encodeEof(h);
  std::vector<winapi::evt::Record> back;
  if (winapi::evt::walkStore(again, back) != winapi::ERROR_SUCCESS) abort();
  if (back.size() != records.size()) abort();
  for (std::size_t i = 0; i < back.size(); ++i)
    if (back[i].strings != records[i].strings || back[i].number != records[i].number ||
        back[i].data != records[i].data)
      abort();
  return 0;
}
