#pragma once
// CRC-32 of IEEE 802.3 (bit-reflected, polynomial 0xEDB88320), table
// driven. The caller gives the starting value and applies any final
// inversion: zlib's figure is CRC32(0xFFFFFFFF, data) ^ 0xFFFFFFFF.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kits {

uint32_t CRC32(uint32_t crc, const void* data, size_t size);
inline uint32_t CRC32(uint32_t crc, std::string_view data) {
  return CRC32(crc, data.data(), data.size());
}

}  // namespace kits
