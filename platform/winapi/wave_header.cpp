/*
 * Checks a RIFF/WAVE image and reads its format by walking the chunks from byte 12 until the data
 * chunk. Multi-byte fields are put together byte by byte, so neither alignment nor the host's byte
 * order matters.
 */
#include "platform/winapi/wave_header.h"

#include <cstring>

namespace winapi::wave {
namespace {

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool parse(const std::uint8_t* bytes, std::size_t size, Info& out) {
  out = Info{};
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  // Widened to 64 bits so that adding 8 to a size near the 32-bit limit can't wrap.
  std::uint64_t riffEnd = std::uint64_t(u32(bytes + 4)) + 8;
  std::size_t end = riffEnd < size ? static_cast<std::size_t>(riffEnd) : size;
  out.imageSize = end;
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= end;) {
    std::uint32_t length = u32(bytes + at + 4);
    const std::uint8_t* body = bytes + at + 8;
    // Can't go below 0, as the loop condition keeps the 8-byte chunk header inside end.
    std::size_t room = end - at - 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (length < 16 || length > room) return false;
      out.format = u16(body);
      out.channels = u16(body + 2);
      out.sampleRate = u32(body + 4);
      out.byteRate = u32(body + 8);
      out.blockAlign = u16(body + 12);
      out.bitsPerSample = u16(body + 14);
      if (!out.channels || !out.sampleRate || !out.byteRate) return false;
      haveFormat = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      if (!haveFormat) return false;
      out.dataSize = static_cast<std::uint32_t>(length < room ? length : room);
      return true;
    }
    // Chunks are padded to even lengths: a length of 17 moves on by 8 + 17 + 1 = 26 bytes. The
    // step is at least 8, so the loop ends.
    std::uint64_t next = std::uint64_t(at) + 8 + length + (length & 1);
    if (next > end) return false;
    at = static_cast<std::size_t>(next);
  }
  return false;
}

}  // namespace winapi::wave
