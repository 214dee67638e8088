#include "grid/gif_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/runtime/unique_fd.h"

namespace grid {
namespace {

// The descriptor's four values end 17 bytes after the extension's start:
// a start closer to the end than that is no frame.
bool frameStartAt(std::string_view d, size_t p) {
  return p + 17 <= d.size() && static_cast<uint8_t>(d[p]) == 0x21 &&
         static_cast<uint8_t>(d[p + 1]) == 0xF9 && static_cast<uint8_t>(d[p + 2]) == 0x04 &&
         static_cast<uint8_t>(d[p + 8]) == 0x2C;
}

uint16_t word(std::string_view d, size_t p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[p]) | (static_cast<uint8_t>(d[p + 1]) << 8));
}

}  // namespace

bool IsGIFData(std::string_view data) { return data.size() >= 5 && data.substr(0, 4) == "GIF8"; }

int CountGifFrames(std::string_view data) {
  if (!IsGIFData(data)) return -1;
  int count = 0;
  for (size_t p = 0; p + 17 <= data.size(); ++p)
    if (frameStartAt(data, p)) ++count;
  return count;
}

std::string SelectGifFrame(std::string_view data, int frame, TGifFrameInfo& info) {
  info = TGifFrameInfo{};
  if (CountGifFrames(data) <= 0) return std::string(data);
  if (data.size() >= 10) {
    info.MaxX = word(data, 6);
    info.MaxY = word(data, 8);
  }
  std::string out;
  out.reserve(data.size());
  int k = 0;
  bool skipping = false;
  for (size_t p = 0; p < data.size(); ++p) {
    if (frameStartAt(data, p)) {
      ++k;
      if (k == frame) {
        info.XPos = word(data, p + 9);
        info.YPos = word(data, p + 11);
        info.XSize = word(data, p + 13);
        info.YSize = word(data, p + 15);
      }
      skipping = k < frame;
    }
    if (!skipping) out += data[p];
  }
  return out;
}

TGifExtent GifAnnouncedExtent(std::string_view d) {
  TGifExtent extent;
  if (!IsGIFData(d) || d.size() < 13) return extent;
  extent.Width = word(d, 6);
  extent.Height = word(d, 8);
  const auto byte = [&](size_t p) { return static_cast<uint8_t>(d[p]); };
  // Sub-blocks: a length byte and that many bytes, up to a length of 0.
  const auto skipSubBlocks = [&](size_t p) {
    while (p < d.size() && byte(p) != 0) p += 1 + byte(p);
    return p + 1;
  };
  size_t p = 13;
  if (byte(10) & 0x80) p += 3u << ((byte(10) & 0x07) + 1);  // the global colour table
  while (p < d.size()) {
    const uint8_t kind = byte(p);
    if (kind == 0x21) {  // extension: label, then sub-blocks
      p = skipSubBlocks(p + 2);
    } else if (kind == 0x2C) {  // image descriptor
      if (p + 10 > d.size()) break;
      extent.Width = std::max<uint32_t>(extent.Width, uint32_t{word(d, p + 1)} + word(d, p + 5));
      extent.Height = std::max<uint32_t>(extent.Height, uint32_t{word(d, p + 3)} + word(d, p + 7));
      const uint8_t flags = byte(p + 9);
      p += 10;
      if (flags & 0x80) p += 3u << ((flags & 0x07) + 1);  // the local colour table
      p = skipSubBlocks(p + 1);                           // past the LZW code size
    } else {
      break;  // the trailer, or bytes that are no block
    }
  }
  return extent;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  rtl::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > maxBytes) return false;  // grew while read
  }
  return true;
}

}  // namespace grid
