/*
 * Ranks the 256 byte values by how the C library's locale collation orders their characters, and
 * derives the inverse and the case maps from those ranks. BuildCollationTable turns each byte into
 * a wide character, counts how many others sort below it, and keeps the ranks only if no two bytes
 * share one. The table in use is held as a plain pointer, so whoever passes it to
 * SetCurrentCollation must keep it alive until another is set.
 */
#include "kits/collation.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cstdlib>
#include <map>

#include "platform/runtime/code_pages.h"

namespace kits {

namespace {

const TCollationTable* current = nullptr;

// The code point of byte c read as Windows-1252.
wchar_t codePoint(int c) {
  // Windows-1252 characters need at most three UTF-8 bytes. Byte 0x80, the euro sign, becomes E2
  // 82 AC, and 0x2000 | 0x80 | 0x2C gives 0x20AC.
  const std::string utf8 = rtl::ansiToUtf8(std::string(1, static_cast<char>(c)));
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 1) return p[0];
  if (utf8.size() == 2) return static_cast<wchar_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
  return static_cast<wchar_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
}

struct Locale {
  locale_t handle;
  explicit Locale(const std::string& name) {
    handle = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, name.c_str(), locale_t(0));
    if (!handle) handle = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", locale_t(0));
  }
  ~Locale() {
    if (handle) freelocale(handle);
  }
};

}  // namespace

std::string UserCollationLocale() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

TCollationTable BuildCollationTable(const std::string& localeName) {
  TCollationTable table;
  // Holds the name asked for, even when Locale has fallen back to "C".
  table.LocaleName = localeName;
  const Locale locale(localeName);
  std::array<wchar_t, 256> points;
  std::array<std::array<wchar_t, 2>, 256> texts;
  for (int c = 0; c < 256; ++c) {
    points[c] = codePoint(c);
    texts[c] = {points[c], L'\0'};
  }
  bool permutation = true;
  std::array<bool, 256> seen{};
  for (int c = 0; c < 256; ++c) {
    int below = 0;
    for (int d = 0; d < 256; ++d)
      if (d != c && wcscoll_l(texts[d].data(), texts[c].data(), locale.handle) < 0) ++below;
    table.Rank[c] = static_cast<uint8_t>(below);
    // Characters that compare equal have the same number below them: two equal ones with five
    // below both get rank 5 and leave rank 6 empty, so Inverse could not be filled.
    if (seen[below]) permutation = false;
    seen[below] = true;
  }
  table.LocaleOrder = permutation;
  if (permutation) {
    std::map<wchar_t, int> byPoint;
    for (int c = 0; c < 256; ++c) byPoint[points[c]] = c;
    auto mapCase = [&](int c, bool upper) {
      const wint_t to = upper ? towupper_l(static_cast<wint_t>(points[c]), locale.handle)
                              : towlower_l(static_cast<wint_t>(points[c]), locale.handle);
      const auto found = byPoint.find(static_cast<wchar_t>(to));
      // A case partner outside the 256 characters has no rank, so c stays its own partner.
      return found == byPoint.end() ? c : found->second;
    };
    for (int c = 0; c < 256; ++c) {
      table.Inverse[table.Rank[c]] = static_cast<uint8_t>(c);
      table.UpperCase[table.Rank[c]] = table.Rank[mapCase(c, true)];
      table.LowerCase[table.Rank[c]] = table.Rank[mapCase(c, false)];
    }
  } else {
    // Byte order, and the plain case maps of the letters A to Z.
    for (int c = 0; c < 256; ++c) {
      table.Rank[c] = table.Inverse[c] = static_cast<uint8_t>(c);
      table.UpperCase[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
      table.LowerCase[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  }
  return table;
}

const TCollationTable* CurrentCollation() { return current; }
void SetCurrentCollation(const TCollationTable* table) { current = table; }

}  // namespace kits
