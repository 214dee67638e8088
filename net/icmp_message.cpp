/*
 * Builds ICMP messages and takes received ones apart, working on byte strings alone. On the way
 * out, BuildEchoRequest lays out the data and BuildIcmpMessage puts the checksummed header in
 * front. On the way in, ReadIcmpMessage drops the IP header and verifies the checksum, and
 * MatchPingReply compares the identifier with the one sent. A parsed message points into the
 * datagram it came from, so that buffer must outlive it.
 */
#include "net/icmp_message.h"

#include <cstring>
#include <iterator>

namespace net {

namespace {

constexpr size_t kIcmpHeaderSize = 4;
constexpr size_t kMinIpHeader = 20;

// Header length of an IPv4 header at the start of bytes, or 0 when the bytes
// do not start with one.
size_t ipHeaderLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto first = static_cast<uint8_t>(bytes[0]);
  if ((first >> 4) != 4) return 0;
  // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20, 0x46 gives 24. 0x44 would give
  // 16, below the minimum, and counts as no header.
  const size_t length = static_cast<size_t>(first & 0x0F) * 4;
  return length < kMinIpHeader ? 0 : length;
}

uint32_t readIdentifier(std::string_view bytes, size_t offset) {
  uint32_t id = 0;
  // Copied because the offset need not be aligned. The caller has checked that four bytes exist
  // there.
  std::memcpy(&id, bytes.data() + offset, sizeof id);
  return id;
}

}  // namespace

uint16_t InternetChecksum(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // 32 bits hold the sum of 65,537 words of 0xFFFF; the largest IPv4 datagram has 32,768.
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    uint16_t word = 0;
    std::memcpy(&word, bytes + i, 2);
    sum += word;
  }
  if (i < length) {
    const uint8_t last[2] = {bytes[i], 0};
    uint16_t word = 0;
    std::memcpy(&word, last, 2);
    sum += word;
  }
  // One fold can carry again, hence the second: 0x1FFFF becomes 0x10000, then 0x10001, whose low
  // half 0x0001 is complemented to 0xFFFE.
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

std::string BuildIcmpMessage(uint8_t type, uint8_t code, std::string_view data) {
  std::string message(kIcmpHeaderSize, '\0');
  message[0] = static_cast<char>(type);
  message[1] = static_cast<char>(code);
  message.append(data);
  // The checksum field must still be zero while the sum is taken.
  const uint16_t checksum = InternetChecksum(message.data(), message.size());
  std::memcpy(message.data() + 2, &checksum, 2);
  return message;
}

std::string_view StripIpHeader(std::string_view datagram) {
  const size_t header = ipHeaderLength(datagram);
  if (header == 0) return datagram;
  // A header longer than the datagram leaves nothing of the message.
  return header <= datagram.size() ? datagram.substr(header) : std::string_view();
}

// A bad checksum is not a failure: the result is still 0 and checksumOk is false. When the message
// is too short, the output is left untouched.
int ReadIcmpMessage(std::string_view datagram, IcmpMessage& message) {
  const std::string_view bytes = StripIpHeader(datagram);
  if (bytes.size() < kIcmpHeaderSize) return kIcmpMessageTooShort;
  message.type = static_cast<uint8_t>(bytes[0]);
  message.code = static_cast<uint8_t>(bytes[1]);
  message.data = bytes.substr(kIcmpHeaderSize);
  std::string copy(bytes);
  copy[2] = copy[3] = '\0';
  const uint16_t computed = InternetChecksum(copy.data(), copy.size());
  message.checksumOk = std::memcmp(&computed, bytes.data() + 2, 2) == 0;
  return 0;
}

std::string BuildEchoRequest(uint8_t type, uint16_t packetSize, uint32_t identifier) {
  // Eight bytes are the header plus the identifier, so the copy below always fits. A size of 64
  // gives 4 identifier bytes and 56 stars.
  const size_t size = packetSize < 8 ? 8 : packetSize;
  std::string data(size - kIcmpHeaderSize, '*');
  std::memcpy(data.data(), &identifier, sizeof identifier);
  return BuildIcmpMessage(type, 0, data);
}

PingMatch MatchPingReply(const IcmpMessage& message, uint32_t identifier) {
  const std::string_view data = message.data;
  if (message.type == kIcmpEchoReply) {
    if (data.size() >= 4 && readIdentifier(data, 0) == identifier) return PingMatch::EchoReply;
    return PingMatch::None;
  }
  if (message.type == kIcmpDestinationUnreachable) {
    // 4 unused bytes, the request's IP header, its ICMP header, the identifier.
    constexpr size_t kUnused = 4;
    // The size test keeps substr from throwing on short data. With a quoted 20-byte header the
    // identifier starts at 4 + 20 + 4 = 28, so 32 bytes are needed.
    const size_t quoted =
        ipHeaderLength(data.size() > kUnused ? data.substr(kUnused) : std::string_view());
    if (quoted == 0) return PingMatch::None;
    const size_t offset = kUnused + quoted + kIcmpHeaderSize;
    if (data.size() >= offset + 4 && readIdentifier(data, offset) == identifier)
      return PingMatch::Unreachable;
  }
  return PingMatch::None;
}

std::string UnreachableText(int code) {
  static const char* const kTexts[] = {
      "Network unreachable.",
      "Host unreachable.",
      "Protocol unreachable.",
      "Port unreachable.",
      "Fragmentation needed and DF is set.",
      "Source route failed.",
      "Destination network down.",
      "Destination host unknown.",
      "Source host isolated.",
      "Communication with destination network administratively prohibited.",
      "Communication with destination host administratively prohibited.",
      "Network unreachable for this type of service.",
      "Host unreachable for this type of service.",
  };
  // The code is the index, so the order of the texts matters; 13 and above, or a negative code,
  // get the numbered text.
  if (code >= 0 && code < static_cast<int>(std::size(kTexts))) return kTexts[code];
  return "Destination unreachable: " + std::to_string(code) + ".";
}

}  // namespace net
