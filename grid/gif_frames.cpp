#include "grid/gif_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
