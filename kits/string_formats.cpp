/*
 * Turns binary data into text and back in several encodings, and keeps the table that finds an
 * encoding by its numeric id. StrToFormat and FormatToStr look the id up, ask the format's
 * validity test and then call its Encode or Decode pointer. Hexadecimal has loops of its own,
 * while base 64, UU and XX share one packer of three bytes into four characters and differ in
 * table and framing. The registry is a single object without a lock, so changes to it must not
 * overlap with lookups on another thread.
 */
#include "kits/string_formats.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kits {

namespace {

constexpr std::string_view kHexUpper = "0123456789ABCDEF";
constexpr std::string_view kHexLower = "0123456789abcdef";
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUU =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
constexpr std::string_view kXX =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kHexMarkers = "$XxhH";
// The largest UU or XX group. The length is written as one table character, so it must stay below
// 64, and as a multiple of 3 it fills whole quads: 45 bytes give 1 + 60 characters.
constexpr int kGroupBytes = 45;

bool isBlankOrBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of each character in a 64-character table, -1 outside it.
std::array<int8_t, 256> valuesOf(std::string_view table) {
  std::array<int8_t, 256> values;
  // Real values run from 0 to 63, so -1 cannot be mistaken for one.
  values.fill(-1);
  for (size_t i = 0; i < table.size(); ++i)
    values[static_cast<uint8_t>(table[i])] = static_cast<int8_t>(i);
  return values;
}

bool onlyFrom(std::string_view text, std::string_view alphabet, std::string_view extra) {
  // An empty text passes, since all_of holds for an empty range.
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return alphabet.find(c) != std::string_view::npos || extra.find(c) != std::string_view::npos ||
           isBlankOrBreak(c);
  });
}

// ---- copy ----
std::string copyCode(std::string_view s) { return std::string(s); }
bool copyValid(std::string_view, bool) { return true; }

// ---- hexadecimal ----
std::string hexEncode(std::string_view bytes, std::string_view digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
std::string hexUpper(std::string_view bytes) { return hexEncode(bytes, kHexUpper); }
std::string hexLower(std::string_view bytes) { return hexEncode(bytes, kHexLower); }

bool isHexMarker(char c) { return kHexMarkers.find(c) != std::string_view::npos; }

// Pairs digits as they come, high half first, across blanks and other skipped characters: "4 1"
// gives the byte 0x41. A last digit without a partner is dropped, so "414" also gives one byte.
std::string hexDecode(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    if (isHexMarker(c)) {
      // A marker ("$FF", "0x1F") starts the number again.
      out.clear();
      // The pending half goes too: in "0x1F" the leading 0 would otherwise pair with the 1.
      high = -1;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>((high << 4) | v);
      high = -1;
    }
  }
  return out;
}
bool hexValid(std::string_view text, bool encoding) {
  return encoding || onlyFrom(text, "0123456789ABCDEFabcdef", kHexMarkers);
}

// ---- three bytes to four characters of a 64-character table ----
void encodeTriples(std::string& out, std::string_view bytes, std::string_view table) {
  // A short last group still gives four characters, its missing bytes counting as zero. The single
  // byte 0x41 becomes 0x410000, which splits into the indexes 16, 16, 0, 0.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast keeps a byte of 0x80 or more from being sign-extended over the other bits.
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += table[(v >> shift) & 63];
  }
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  encodeTriples(out, bytes, kBase64);
  const size_t rest = bytes.size() % 3;
  // The characters that stand for missing bytes become padding. With one byte left over, 3 - 1 = 2
  // are replaced: "QQAA" turns into "QQ==".
  if (rest != 0) out.replace(out.size() - (3 - rest), 3 - rest, 3 - rest, '=');
  return out;
}

std::string base64Decode(std::string_view text) {
  static const std::array<int8_t, 256> values = valuesOf(kBase64);
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = values[static_cast<uint8_t>(c)];
    if (v < 0) continue;
    // Bits already written out stay in acc and leave at the top; the shift is unsigned, so that is
    // well defined, and the mask below hides the rest. For "QQ==" 12 bits arrive, 8 form the byte
    // 0x41 and the last 4 are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}
bool base64Valid(std::string_view text, bool encoding) {
  return encoding || onlyFrom(text, kBase64, "=");
}

// ---- UU and XX: groups of up to 45 bytes, each led by its length ----
std::string groupsEncode(std::string_view bytes, std::string_view table) {
  std::string out;
  // Groups follow each other without line breaks, and empty input gives empty text. In UU the byte
  // 0x41 becomes "!00" and two blanks: length 1, then the indexes 16, 16, 0, 0.
  for (size_t i = 0; i < bytes.size(); i += kGroupBytes) {
    const std::string_view group = bytes.substr(i, kGroupBytes);
    out += table[group.size()];
    encodeTriples(out, group, table);
  }
  return out;
}

std::string groupsDecode(std::string_view text, std::string_view table) {
  const std::array<int8_t, 256> values = valuesOf(table);
  std::string out;
  size_t i = 0;
  // Skips characters outside the table, such as line breaks, and gives -1 at the end of the text.
  // In UU the blank is in the table with value 0, so there it counts as data.
  auto next = [&]() -> int {
    while (i < text.size()) {
      const int v = values[static_cast<uint8_t>(text[i++])];
      if (v >= 0) return v;
    }
    return -1;
  };
  for (;;) {
    const int length = next();
    // A length of 0 closes the data, and -1 means that the text has ended.
    if (length <= 0) break;
    int left = length;
    while (left > 0) {
      uint32_t v = 0;
      int got = 0;
      for (; got < 4; ++got) {
        const int c = next();
        if (c < 0) break;
        v = (v << 6) | static_cast<uint32_t>(c);
      }
      // The text ended inside a quad. The bits that did arrive move to their usual place and just
      // the whole bytes among them count: two characters carry 12 bits, so one byte, and three
      // carry 18, so two.
      if (got < 4) {
        v <<= 6 * (4 - got);
        left = std::min(left, got * 6 / 8);
      }
      // left also cuts off the zero bytes with which the encoder filled the last quad of a group.
      for (int k = 0; k < 3 && left > 0; ++k, --left)
        out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
      if (got < 4) return out;
    }
  }
  return out;
}

std::string uuEncode(std::string_view bytes) { return groupsEncode(bytes, kUU); }
std::string uuDecode(std::string_view text) { return groupsDecode(text, kUU); }
// No padding character is admitted, because the length character already tells how many bytes
// count.
bool uuValid(std::string_view text, bool encoding) { return encoding || onlyFrom(text, kUU, ""); }
std::string xxEncode(std::string_view bytes) { return groupsEncode(bytes, kXX); }
std::string xxDecode(std::string_view text) { return groupsDecode(text, kXX); }
bool xxValid(std::string_view text, bool encoding) { return encoding || onlyFrom(text, kXX, ""); }

struct Registry {
  std::vector<TStringFormatClass> formats;
  // A stored setting; the conversions take an explicit id and do not fall back to it.
  int defaultFormat = fmtMIME64;
};

Registry& registry() {
  // Built on first use, so it is ready even for a registration made during static initialisation.
  static Registry r;
  return r;
}

// The reference points into the registry's vector, so it must not be kept across a registration or
// a clearing.
const TStringFormatClass& known(int id) {
  if (const TStringFormatClass* format = FindStringFormat(id)) return *format;
  throw EStringFormat("String Format \"" + std::to_string(id) + "\" not exists.");
}

}  // namespace

const TStringFormatClass& TTextCoding() {
  static const TStringFormatClass c{fmtCOPY, "copy Input to Output", "", copyCode, copyCode,
                                    copyValid};
  return c;
}
const TStringFormatClass& TTextCoding_HEX() {
  static const TStringFormatClass c{fmtHEX, "Hexadecimal", std::string(kHexUpper), hexUpper,
                                    hexDecode, hexValid};
  return c;
}
// Shares the decoder and validity test of the uppercase format, so both read either case and
// differ in what they write.
const TStringFormatClass& TTextCoding_HEXL() {
  static const TStringFormatClass c{fmtHEXL, "Hexadecimal lowercase", std::string(kHexLower),
                                    hexLower, hexDecode, hexValid};
  return c;
}
const TStringFormatClass& TTextCoding_MIME64() {
  static const TStringFormatClass c{fmtMIME64, "MIME Base 64", std::string(kBase64),
                                    base64Encode, base64Decode, base64Valid};
  return c;
}
const TStringFormatClass& TTextCoding_UU() {
  static const TStringFormatClass c{fmtUU, "UU Coding", std::string(kUU), uuEncode, uuDecode,
                                    uuValid};
  return c;
}
const TStringFormatClass& TTextCoding_XX() {
  static const TStringFormatClass c{fmtXX, "XX Coding", std::string(kXX), xxEncode, xxDecode,
                                    xxValid};
  return c;
}

void RegisterStringFormat(const TStringFormatClass& format) {
  auto& formats = registry().formats;
  const auto same = std::find_if(formats.begin(), formats.end(), [&](const auto& f) {
    return f.FormatId == format.FormatId;
  });
  // Ids stay unique. A replacement keeps the place of the earlier entry, so the order of
  // RegisteredStringFormats does not change.
  if (same != formats.end())
    *same = format;
  else
    formats.push_back(format);
}

void UnregisterStringFormats() { registry().formats.clear(); }

const TStringFormatClass* FindStringFormat(int formatId) {
  for (const TStringFormatClass& f : registry().formats)
    if (f.FormatId == formatId) return &f;
  return nullptr;
}

std::vector<int> RegisteredStringFormats() {
  std::vector<int> ids;
  for (const TStringFormatClass& f : registry().formats) ids.push_back(f.FormatId);
  return ids;
}

int DefaultStringFormat() { return registry().defaultFormat; }
void SetDefaultStringFormat(int formatId) { registry().defaultFormat = formatId; }

std::string StrToFormat(std::string_view bytes, int formatId) {
  const TStringFormatClass& format = known(formatId);
  // The built-in tests accept any bytes here, so a refusal can come only from a format registered
  // by other code.
  if (!format.IsValid(bytes, true))
    throw EStringFormat("Input can not be convert to " + format.Name + " Format.");
  return format.Encode(bytes);
}

std::string FormatToStr(std::string_view text, int formatId) {
  const TStringFormatClass& format = known(formatId);
  // The decoders skip characters they do not know, so without this test a damaged text would give
  // wrong bytes instead of an error.
  if (!format.IsValid(text, false))
    throw EStringFormat("Input is not an valid " + format.Name + " Format.");
  return format.Decode(text);
}

}  // namespace kits
