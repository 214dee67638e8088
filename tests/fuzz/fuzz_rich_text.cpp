// Rich text reaches the grid from the clipboard and from cells: any bytes
// must read without a crash, in time linear in their length, into valid
// UTF-8; what the writer makes of it must read back to the same text and
// write again to the same RTF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grid/rich_text.h"

namespace {

bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >= 0xC2 && b < 0xE0) ? 2 : (b >= 0xE0 && b < 0xF0) ? 3
                                                     : (b >= 0xF0 && b < 0xF5) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? b : (b & (0x7F >> n));
    for (int k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const grid::rtf::TRichDocument doc = grid::rtf::ReadRTF(in);
  const std::string plain = doc.PlainText();
  if (!validUtf8(plain)) abort();
  for (const auto& p : doc.Paragraphs)
    for (const auto& r : p.Runs)
      if (!validUtf8(r.Font) || r.Size < 1 || r.Size > 1638) abort();
  const std::string once = grid::rtf::WriteRTF(doc);
  const grid::rtf::TRichDocument again = grid::rtf::ReadRTF(once);
  if (again.PlainText() != plain) abort();
  if (grid::rtf::WriteRTF(again) != once) abort();
  return 0;
}
