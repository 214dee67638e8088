// Anything a raw ICMP socket may hand over, through the message reader and
// the ping reply matcher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/icmp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t identifier = 0;
  std::memcpy(&identifier, data, 4);
  const std::string datagram(reinterpret_cast<const char*>(data + 4), size - 4);
  net::IcmpMessage message;
  if (net::ReadIcmpMessage(datagram, message) != 0) return 0;
  if (message.data.size() + 4 > datagram.size()) abort();
  net::MatchPingReply(message, identifier);
  net::UnreachableText(message.code);
  return 0;
}
