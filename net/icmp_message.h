#pragma once
// ICMP messages as bytes: the Internet checksum, building a message, taking
// a received raw datagram apart, and telling a ping's own answer from
// everything else a raw socket sees (other programs' pings, our own request
// looped back, unrelated errors). No sockets here, so it can be fuzzed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

constexpr uint8_t kIcmpEchoReply = 0;
constexpr uint8_t kIcmpDestinationUnreachable = 3;
constexpr uint8_t kIcmpEchoRequest = 8;

constexpr int kIcmpMessageTooShort = 119;

// RFC 1071 over the bytes: 16-bit words summed in memory order, an odd last
// byte padded with a zero that is not part of the data, carries folded,
// complemented. Stored in memory order it makes the message sum to zero.
uint16_t InternetChecksum(const void* data, size_t length);

// Type, code, checksum, then the data.
std::string BuildIcmpMessage(uint8_t type, uint8_t code, std::string_view data);

struct IcmpMessage {
  uint8_t type = 0;
  uint8_t code = 0;
  std::string_view data;  // what follows the 4-byte ICMP header
  bool checksumOk = false;
};

// A raw IPv4 socket hands over the IP header too; drop it by its own length
// (IHL × 4, options included). What is not an IPv4 header is kept.
std::string_view StripIpHeader(std::string_view datagram);

// The message after StripIpHeader; 119 when fewer than 4 bytes remain.
int ReadIcmpMessage(std::string_view datagram, IcmpMessage& message);

// An echo request of packetSize bytes (at least 8): the header, the
// identifier in memory order, then "*" up to the size.
std::string BuildEchoRequest(uint8_t type, uint16_t packetSize, uint32_t identifier);

enum class PingMatch { None, EchoReply, Unreachable };

// Whether a received message answers the request with this identifier: an
// echo reply carrying it, or a destination-unreachable message quoting the
// request (its IP header of any length, then its ICMP header and the
// identifier).
PingMatch MatchPingReply(const IcmpMessage& message, uint32_t identifier);

// The text of a destination-unreachable code.
std::string UnreachableText(int code);

}  // namespace net
