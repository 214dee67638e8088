/*
 * Turns a tagged value into text and back: tag and data are XORed with a repeating 32-bit word and
 * then coded as Base64. XOR with the same word undoes itself, so reading runs the steps of writing
 * in reverse. Text that does not decode gives an empty string, which unscrambleValue reports as
 * nullopt because no tag is left.
 */
#include "kits/storage_base64.h"

#include <array>

namespace kits {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
  std::array<int8_t, 256> table{};
  // -1 marks a byte outside the alphabet, since 0 is the valid code of "A".
  for (auto& t : table) t = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

// XORs every 32-bit little-endian word of `area` (a whole number of words).
void xorWords(std::string& area, uint32_t word) {
  // With the word 0x11223344 the bytes of each group are XORed with 44, 33, 22 and 11.
  for (size_t i = 0; i < area.size(); ++i)
    area[i] =
        static_cast<char>(static_cast<unsigned char>(area[i]) ^ ((word >> (8 * (i % 4))) & 0xff));
}

constexpr uint16_t kTagString = 1;
constexpr uint16_t kTagBuffer = 2;
constexpr uint16_t kTagLimit = 10;
constexpr size_t kValueBytes = 8;

}  // namespace

std::string StrToBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero, and rest + 1 characters cover the real bits: the single
    // byte 0x4D gives "TQ".
    uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    for (size_t k = 0, s = 18; k < rest + 1; ++k, s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  return out;
}

std::string Base64ToStr(std::string_view text) {
  // A lone last character carries six bits, too few for a byte.
  if (text.size() % 4 == 1) return {};
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int8_t d = kDecode[static_cast<unsigned char>(c)];
    if (d < 0) return {};
    // Old bits run off the top of the unsigned accumulator harmlessly, as at most 12 pending bits
    // are ever used.
    acc = (acc << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

std::string scrambleValue(uint16_t tag, std::string_view data, uint32_t word) {
  std::string area;
  size_t used = data.size() + 2;
  area.reserve((used + 3) / 4 * 4);
  area += static_cast<char>(tag & 0xff);
  area += static_cast<char>(tag >> 8);
  area += data;
  area.resize((used + 3) / 4 * 4, '\0');
  xorWords(area, word);
  // Dropping the padding lets the length survive: 3 data bytes make 5 with the tag, are padded to
  // 8 for the XOR and stored as 5.
  area.resize(used);
  return StrToBase64(area);
}

std::optional<TpsScrambledValue> unscrambleValue(std::string_view text, uint32_t word) {
  std::string area = Base64ToStr(text);
  size_t used = area.size();
  // Without a whole tag there is nothing to read; a shorter area would make
  // the tag come from the padding.
  if (used < 2) return std::nullopt;
  area.resize((used + 3) / 4 * 4, '\0');
  xorWords(area, word);
  TpsScrambledValue value;
  value.tag = static_cast<uint16_t>(static_cast<unsigned char>(area[0]) |
                                    static_cast<unsigned char>(area[1]) << 8);
  if (value.tag >= kTagLimit) return std::nullopt;
  if (value.tag == kTagString || value.tag == kTagBuffer) {
    value.data = area.substr(2, used - 2);
  } else {
    // Bytes beyond the eight are ignored.
    if (used < 2 + kValueBytes) return std::nullopt;
    value.data = area.substr(2, kValueBytes);
  }
  return value;
}

}  // namespace kits
