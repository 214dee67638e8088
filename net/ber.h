#pragma once
// The Basic Encoding Rules as SNMP uses them: definite lengths, one-byte
// tags, INTEGER, OCTET STRING, NULL, OBJECT IDENTIFIER, SEQUENCE and the SNMP
// application types, plus the text forms the SNMP component shows.
//
// Encoders append one element to a byte buffer. Decoders read from a view of
// elements that follow one another; "position n" skips n whole elements
// first. Every length read is checked against the bytes that remain, so a
// datagram from anyone on the network cannot make a decoder read past it.

#include <cstdint>
#include <string>
#include <string_view>

namespace net::ber {

// Result codes.
constexpr int kOk = 0;
constexpr int kCannotEncode = 445;  // a value or length that cannot be written
constexpr int kMalformed = 446;     // a bad element, or one longer than the data
constexpr int kNoElement = 447;     // fewer elements than the position asks for

// Universal and SNMP application tags.
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kNull = 0x05;
constexpr uint8_t kObjectId = 0x06;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kIpAddress = 0x40;
constexpr uint8_t kCounter32 = 0x41;
constexpr uint8_t kGauge32 = 0x42;
constexpr uint8_t kTimeTicks = 0x43;
constexpr uint8_t kCounter64 = 0x46;
constexpr uint8_t kUInteger32 = 0x47;

// The most numbers one OID text may hold (and so the most sub-identifiers
// a received OID may have, the first counting for two).
constexpr size_t kMaxOidNumbers = 256;

// --- Encoders -----------------------------------------------------------

// Two's complement, 1 to 4 bytes, leading bytes dropped while the top nine
// bits of the rest are all equal.
void BuildInteger(std::string& out, int32_t value, uint8_t tag = kInteger);
// Always the four value bytes, after a 0x00 when bit 31 is set.
void BuildUnsigned(std::string& out, uint32_t value, uint8_t tag);
// Minimal unsigned form: leading zero bytes dropped, a 0x00 in front when
// the first remaining byte has its top bit set.
void BuildUnsigned64(std::string& out, uint64_t value, uint8_t tag);
void BuildNull(std::string& out, uint8_t tag = kNull);
// The bytes as given; 445 past 65535 bytes.
int BuildBytes(std::string& out, std::string_view bytes, uint8_t tag = kOctetString);
// From dotted text; 445 for more than 256 numbers, a first number above 2,
// or a second above 39 under a first of 0 or 1 (X.690 cannot write them).
int BuildObjectId(std::string& out, std::string_view text, uint8_t tag = kObjectId);
// The four address bytes, network order.
void BuildIpAddress(std::string& out, uint32_t networkOrderAddress, uint8_t tag = kIpAddress);
// Puts tag and length in front of the whole buffer (lengths from 128 always
// in the three-byte 0x82 form); 445 past 65535 bytes.
int WrapConstructed(std::string& buffer, uint8_t tag);

// --- Decoders -----------------------------------------------------------

struct Element {
  uint8_t tag = 0;
  std::string_view content;
  size_t size = 0;  // header and content
};

// The element at the start of data: 446 for a multi-byte tag, an
// indefinite length (0x80), a length form of 0x85 or more, or a content that
// runs past the end.
int ReadElement(std::string_view data, Element& element);
// The element after n whole elements; 447 when there are not that many.
int ElementAt(std::string_view data, size_t n, Element& element);

// Replaces data by the content of its first element and gives its tag.
int EnterConstructed(std::string_view& data, uint8_t& tag);
// Content of 1 to 4 bytes, sign-extended.
int GetInteger(std::string_view data, size_t n, int32_t& value, uint8_t& tag);
// Content of 1 to 5 bytes (5 only after a leading 0x00), sign-extended from
// the first byte and kept to 32 bits.
int GetUnsigned(std::string_view data, size_t n, uint32_t& value, uint8_t& tag);
// Content of 1 to 9 bytes (9 only after a leading 0x00), likewise.
int GetUnsigned64(std::string_view data, size_t n, uint64_t& value, uint8_t& tag);
// Dotted text; 446 when the content ends inside a sub-identifier, a
// sub-identifier passes 32 bits, or there are more than 255 of them.
int GetObjectId(std::string_view data, size_t n, std::string& text, uint8_t& tag);
// The content as it stands.
int GetRaw(std::string_view data, size_t n, std::string& bytes, uint8_t& tag);

// --- Text conversions ----------------------------------------------------

// Optional "-", then the digits up to the first other character; wraps
// modulo 2^32; "" gives 0.
int32_t TextToInt32(std::string_view text);
// Digits up to the first other character; wraps modulo 2^64.
uint64_t TextToUInt64(std::string_view text);
std::string UInt64ToText(uint64_t value);
std::string Int32ToText(int32_t value);
std::string UInt32ToText(uint32_t value);
// "%d.%d.%d.%d" of four bytes in network order.
std::string AddressBytesToText(std::string_view fourBytes);

}  // namespace net::ber
