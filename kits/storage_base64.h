#pragma once
// The text form of scrambled settings: Base64 without "=" padding, and the
// scrambling of a typed value with a 32-bit word. The stored form is fixed
// (registries written by earlier versions hold it), so both routines keep
// its exact byte layout.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kits {

// RFC 4648 alphabet, no padding: n bytes give 4 * (n / 3) characters, plus
// n % 3 + 1 when n % 3 is not 0.
std::string StrToBase64(std::string_view bytes);
// The inverse. Any character outside the alphabet ("=" included) or a last
// group of a single character makes the whole result empty.
std::string Base64ToStr(std::string_view text);

// A value as it is scrambled: its type tag and its data (the bytes of a
// string or buffer, the 8 value bytes of any other tag).
struct TpsScrambledValue {
  uint16_t tag = 0;
  std::string data;
};

// Tag (16-bit little-endian) and data, padded to whole 32-bit words, each
// word XORed with `word`, the padding dropped again, then Base64.
std::string scrambleValue(uint16_t tag, std::string_view data, uint32_t word);
// The inverse; nullopt when the text does not hold a scrambled value: it does
// not decode, it is too short for its tag, or the tag is not a known one
// (10 or above).
std::optional<TpsScrambledValue> unscrambleValue(std::string_view text, uint32_t word);

}  // namespace kits
