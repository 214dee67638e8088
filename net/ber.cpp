/*
 * Writes and reads BER elements, each a tag, a length and content. The builders append to a
 * string; for nesting, the inner elements are built first and WrapConstructed then puts a header
 * in front of the whole buffer. On the reading side ReadElement parses one header, ElementAt steps
 * over siblings to reach the n-th, and EnterConstructed narrows the view to an element's content.
 * The typed getters go through ElementAt and hand back the tag unchecked, so the caller must
 * compare it. The early returns on a nonzero code rely on kOk being 0.
 */
#include "net/ber.h"

#include <cstdio>
#include <vector>

namespace net::ber {

namespace {

// The largest length that the two length bytes after 0x82 can hold.
constexpr size_t kMaxLength = 65535;
// The first sub-identifier carries two numbers: 2.x arcs start at 80, so it
// may exceed 32 bits by that much.
constexpr uint64_t kMaxFirstSubId = 80ull + 0xFFFFFFFFull;
// One less than the count of numbers, because the first sub-identifier decodes into two of them.
constexpr size_t kMaxSubIds = kMaxOidNumbers - 1;

// The size is checked before anything is written, so a refusal leaves out unchanged. The shortest
// length form is chosen: 100 becomes 64, 200 becomes 81 C8, and 300 becomes 82 01 2C.
int appendPrimitive(std::string& out, uint8_t tag, std::string_view content) {
  const size_t n = content.size();
  if (n > kMaxLength) return kCannotEncode;
  out.push_back(static_cast<char>(tag));
  if (n < 128) {
    out.push_back(static_cast<char>(n));
  } else if (n < 256) {
    out.push_back(static_cast<char>(0x81));
    out.push_back(static_cast<char>(n));
  } else {
    out.push_back(static_cast<char>(0x82));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
  }
  out.append(content);
  return kOk;
}

// Seven bits per byte, high group first, with the top bit set on every byte but the last: 300
// becomes 82 2C. Ten groups are enough for 64 bits, and the do loop makes 0 one byte.
void appendBase128(std::string& out, uint64_t value) {
  char groups[10];
  int count = 0;
  do {
    groups[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<char>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// Content of up to maxLength bytes, the longest only after a leading zero,
// sign-extended from its first byte.
int readSignExtended(const Element& element, size_t maxLength, uint64_t& value) {
  const std::string_view c = element.content;
  if (c.empty() || c.size() > maxLength) return kMalformed;
  // With a limit of 5 or 9 the extra byte is there only to keep a large unsigned value from
  // reading as negative, so it must be 0. With a limit of 4 there is no such byte.
  if (c.size() == maxLength && maxLength > 4 && c[0] != 0) return kMalformed;
  // Starting from all ones keeps a negative value negative: FF 7F becomes -129. In nine-byte
  // content the leading zero is shifted out at the top.
  uint64_t v = (static_cast<uint8_t>(c[0]) & 0x80) ? ~0ull : 0;
  for (char byte : c) v = (v << 8) | static_cast<uint8_t>(byte);
  value = v;
  return kOk;
}

}  // namespace

// The shortest two's complement form: 127 becomes 7F, 128 needs 00 80 to stay positive, and -1
// becomes FF. The result of appendPrimitive can be ignored, as at most four bytes never exceed its
// limit.
void BuildInteger(std::string& out, int32_t value, uint8_t tag) {
  const uint32_t u = static_cast<uint32_t>(value);
  int length = 4;
  // Drop a leading byte while it and the next byte's top bit are all 0 or all 1.
  while (length > 1) {
    const uint32_t top9 = (u >> ((length - 1) * 8 - 1)) & 0x1FF;
    if (top9 != 0 && top9 != 0x1FF) break;
    --length;
  }
  std::string content;
  for (int i = length - 1; i >= 0; --i) content.push_back(static_cast<char>(u >> (i * 8)));
  appendPrimitive(out, tag, content);
}

// Writes all four bytes without shortening, plus a zero in front when the top bit is set: 1
// becomes 00 00 00 01, and 0x80000000 becomes 00 80 00 00 00.
void BuildUnsigned(std::string& out, uint32_t value, uint8_t tag) {
  std::string content;
  if (value & 0x80000000u) content.push_back('\0');
  for (int i = 3; i >= 0; --i) content.push_back(static_cast<char>(value >> (i * 8)));
  appendPrimitive(out, tag, content);
}

void BuildUnsigned64(std::string& out, uint64_t value, uint8_t tag) {
  int length = 8;
  while (length > 1 && ((value >> ((length - 1) * 8)) & 0xFF) == 0) --length;
  std::string content;
  // Keeps the value positive for a signed reader: 200 becomes 00 C8.
  if ((value >> ((length - 1) * 8)) & 0x80) content.push_back('\0');
  for (int i = length - 1; i >= 0; --i) content.push_back(static_cast<char>(value >> (i * 8)));
  appendPrimitive(out, tag, content);
}

void BuildNull(std::string& out, uint8_t tag) {
  appendPrimitive(out, tag, {});
}

int BuildBytes(std::string& out, std::string_view bytes, uint8_t tag) {
  return appendPrimitive(out, tag, bytes);
}

int BuildObjectId(std::string& out, std::string_view text, uint8_t tag) {
  std::vector<uint32_t> numbers;
  uint32_t current = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      current = current * 10 + static_cast<uint32_t>(c - '0');
    } else {
      numbers.push_back(current);
      current = 0;
      // Checked inside the loop too, so a long text cannot grow the vector far past the limit.
      if (numbers.size() > kMaxOidNumbers) return kCannotEncode;
    }
  }
  numbers.push_back(current);
  if (numbers.size() > kMaxOidNumbers) return kCannotEncode;

  std::string content;
  if (numbers.size() == 1) {
    content.push_back('\0');
  } else {
    const uint32_t first = numbers[0], second = numbers[1];
    // With a first number of 0 or 1 the second must stay below 40, or the sum below would read
    // back as another pair.
    if (first > 2 || (first < 2 && second >= 40)) return kCannotEncode;
    // The first two numbers share one sub-identifier: 1.3 becomes 43, the byte 2B, and 2.999
    // becomes 1079, the bytes 88 37.
    appendBase128(content, 40ull * first + second);
    for (size_t i = 2; i < numbers.size(); ++i) appendBase128(content, numbers[i]);
  }
  return appendPrimitive(out, tag, content);
}

void BuildIpAddress(std::string& out, uint32_t networkOrderAddress, uint8_t tag) {
  // The address is already in network order, so its bytes in memory go out as they are on any
  // host.
  const auto* bytes = reinterpret_cast<const char*>(&networkOrderAddress);
  appendPrimitive(out, tag, std::string_view(bytes, 4));
}

// Wraps everything the buffer holds, so it must contain only the content of this element. Lengths
// from 128 up use the two-byte form: 200 becomes 82 00 C8.
int WrapConstructed(std::string& buffer, uint8_t tag) {
  const size_t n = buffer.size();
  if (n > kMaxLength) return kCannotEncode;
  std::string header(1, static_cast<char>(tag));
  if (n < 128) {
    header.push_back(static_cast<char>(n));
  } else {
    header.push_back(static_cast<char>(0x82));
    header.push_back(static_cast<char>(n >> 8));
    header.push_back(static_cast<char>(n & 0xFF));
  }
  buffer.insert(0, header);
  return kOk;
}

int ReadElement(std::string_view data, Element& element) {
  if (data.size() < 2) return kMalformed;
  const auto tag = static_cast<uint8_t>(data[0]);
  // Low five bits all set announce a tag of several bytes, which is not supported.
  if ((tag & 0x1F) == 0x1F) return kMalformed;
  const auto first = static_cast<uint8_t>(data[1]);
  size_t header = 2;
  uint64_t length = first;
  if (first & 0x80) {
    const size_t count = first & 0x7F;
    // A count of 0 is the indefinite length form, which is refused along with lengths of more than
    // four bytes.
    if (count == 0 || count > 4) return kMalformed;
    if (data.size() < 2 + count) return kMalformed;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<uint8_t>(data[2 + i]);
    header += count;
  }
  // The checks above ensure that header is no larger than data.size(), so the subtraction cannot
  // wrap. Comparing in 64 bits before the casts keeps an oversized length out of substr.
  if (length > data.size() - header) return kMalformed;
  element.tag = tag;
  element.content = data.substr(header, static_cast<size_t>(length));
  element.size = header + static_cast<size_t>(length);
  return kOk;
}

// n counts from 0. The elements before it must parse as well, or their error is returned;
// kNoElement means the data ended cleanly first. On failure element may still hold an earlier
// sibling.
int ElementAt(std::string_view data, size_t n, Element& element) {
  for (size_t i = 0;; ++i) {
    if (data.empty()) return kNoElement;
    if (int rc = ReadElement(data, element)) return rc;
    if (i == n) return kOk;
    data.remove_prefix(element.size);
  }
}

int EnterConstructed(std::string_view& data, uint8_t& tag) {
  Element element;
  if (int rc = ReadElement(data, element)) return rc;
  tag = element.tag;
  // Bytes after the element drop out of the view, so a caller that needs them keeps a copy of the
  // old view. On failure data stays as it was.
  data = element.content;
  return kOk;
}

int GetInteger(std::string_view data, size_t n, int32_t& value, uint8_t& tag) {
  Element element;
  if (int rc = ElementAt(data, n, element)) return rc;
  uint64_t v = 0;
  if (int rc = readSignExtended(element, 4, v)) return rc;
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  tag = element.tag;
  return kOk;
}

int GetUnsigned(std::string_view data, size_t n, uint32_t& value, uint8_t& tag) {
  Element element;
  if (int rc = ElementAt(data, n, element)) return rc;
  uint64_t v = 0;
  if (int rc = readSignExtended(element, 5, v)) return rc;
  // Four bytes with the top bit set and no leading zero are accepted too: the sign extension falls
  // away in the cast, so FF FF FF FF gives 4294967295.
  value = static_cast<uint32_t>(v);
  tag = element.tag;
  return kOk;
}

int GetUnsigned64(std::string_view data, size_t n, uint64_t& value, uint8_t& tag) {
  Element element;
  if (int rc = ElementAt(data, n, element)) return rc;
  if (int rc = readSignExtended(element, 9, value)) return rc;
  tag = element.tag;
  return kOk;
}

int GetObjectId(std::string_view data, size_t n, std::string& text, uint8_t& tag) {
  Element element;
  if (int rc = ElementAt(data, n, element)) return rc;
  std::vector<uint64_t> subIds;
  uint64_t current = 0;
  bool open = false;
  for (char c : element.content) {
    const auto byte = static_cast<uint8_t>(c);
    current = (current << 7) | (byte & 0x7F);
    // Testing after every byte keeps current below 2^33 ahead of the next shift by 7, so 64 bits
    // cannot overflow.
    const uint64_t limit = subIds.empty() ? kMaxFirstSubId : 0xFFFFFFFFull;
    if (current > limit) return kMalformed;
    open = (byte & 0x80) != 0;
    if (!open) {
      if (subIds.size() == kMaxSubIds) return kMalformed;
      subIds.push_back(current);
      current = 0;
    }
  }
  // The last byte still announced another one, so the content was cut off.
  if (open) return kMalformed;

  if (subIds.empty()) {
    text = "0";
  } else {
    const uint64_t v = subIds[0];
    // Undoes the pairing of BuildObjectId: 43 gives 1.3. From 80 up the first number is 2, so 1079
    // gives 2.999.
    const uint64_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
    text = std::to_string(first) + "." + std::to_string(v - first * 40);
    for (size_t i = 1; i < subIds.size(); ++i) text += "." + std::to_string(subIds[i]);
  }
  tag = element.tag;
  return kOk;
}

int GetRaw(std::string_view data, size_t n, std::string& bytes, uint8_t& tag) {
  Element element;
  if (int rc = ElementAt(data, n, element)) return rc;
  bytes.assign(element.content);
  tag = element.tag;
  return kOk;
}

// Reads up to the first character that is not a digit: "12x" gives 12, and text without leading
// digits gives 0. Larger numbers wrap modulo 2^32; unsigned arithmetic keeps that defined and lets
// "-2147483648" through.
int32_t TextToInt32(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10 + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

uint64_t TextToUInt64(std::string_view text) {
  uint64_t v = 0;
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
  return v;
}

std::string UInt64ToText(uint64_t value) {
  return std::to_string(value);
}
std::string Int32ToText(int32_t value) {
  return std::to_string(value);
}
std::string UInt32ToText(uint32_t value) {
  return std::to_string(value);
}

std::string AddressBytesToText(std::string_view fourBytes) {
  char buffer[16] = "";
  if (fourBytes.size() >= 4)
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", static_cast<uint8_t>(fourBytes[0]),
                  static_cast<uint8_t>(fourBytes[1]), static_cast<uint8_t>(fourBytes[2]),
                  static_cast<uint8_t>(fourBytes[3]));
  return buffer;
}

}  // namespace net::ber
