#pragma once
// One NetApiBufferAllocate block holding an array of info records followed
// by the texts they point to, as the LAN Manager functions hand them out.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/netapi.h"
#include "platform/winapi/wide_text.h"

namespace winapi::netpack {

// Texts of one record, in the order its fill function takes them.
using Texts = std::vector<std::u16string>;

inline std::size_t recordBytes(std::size_t recordSize, const Texts& texts) {
  std::size_t n = recordSize;
  for (const auto& t : texts) n += (t.size() + 1) * sizeof(char16_t);
  return n;
}

// fill(record, pointers to the copied texts) for each record.
template <class Record>
NET_API_STATUS pack(const std::vector<Texts>& texts,
                    const std::function<void(std::size_t i, Record&, char16_t* const*)>& fill,
                    LPBYTE* buffer) {
  std::size_t total = texts.size() * sizeof(Record);
  for (const Texts& t : texts) total = total + recordBytes(0, t);
  void* block = nullptr;
  if (NET_API_STATUS rc = NetApiBufferAllocate(static_cast<DWORD>(total), &block); rc) return rc;
  auto* records = static_cast<Record*>(block);
  auto* strings = reinterpret_cast<char16_t*>(static_cast<char*>(block) + texts.size() * sizeof(Record));
  std::vector<char16_t*> ptrs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ptrs.clear();
    for (const auto& t : texts[i]) {
      std::memcpy(strings, t.c_str(), (t.size() + 1) * sizeof(char16_t));
      ptrs.push_back(strings);
      strings += t.size() + 1;
    }
    new (&records[i]) Record{};
    fill(i, records[i], ptrs.data());
  }
  *buffer = static_cast<LPBYTE>(block);
  return ERROR_SUCCESS;
}

// How many records from `from` fit preferred bytes (at least one when any
// remain; all for MAX_PREFERRED_LENGTH).
inline std::size_t fitting(const std::vector<std::size_t>& sizes, std::size_t from, DWORD preferred) {
  if (from >= sizes.size()) return 0;
  if (preferred == 0xFFFFFFFF) return sizes.size() - from;
  std::size_t used = 0, n = 0;
  for (std::size_t i = from; i < sizes.size(); ++i) {
    if (n > 0 && used + sizes[i] > preferred) break;
    used += sizes[i];
    ++n;
  }
  return n;
}

}  // namespace winapi::netpack
