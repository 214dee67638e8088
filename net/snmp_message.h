#pragma once
// SNMP v1 and v2c messages: one datagram built from the fields and variable
// bindings the SNMP component holds, and one received datagram taken apart
// into them. No sockets here, so the parser can be fuzzed on its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// PDU tags.
constexpr uint8_t kPduGetRequest = 0xA0;
constexpr uint8_t kPduGetNextRequest = 0xA1;
constexpr uint8_t kPduGetResponse = 0xA2;
constexpr uint8_t kPduSetRequest = 0xA3;
constexpr uint8_t kPduTrapV1 = 0xA4;
constexpr uint8_t kPduGetBulkRequest = 0xA5;
constexpr uint8_t kPduInformRequest = 0xA6;
constexpr uint8_t kPduTrapV2 = 0xA7;

// Codes of the receive side besides the codec's 446 and 447.
constexpr int kSnmpBadVersion = 305;
constexpr int kSnmpBadPdu = 306;

constexpr size_t kSnmpMaxObjects = 256;

// One variable binding: the OID as dotted text, the value's tag and the
// value in the text form the component shows (numbers as decimal text,
// addresses dotted, other types as their content bytes).
struct SnmpObject {
  std::string oid;
  int32_t type = 4;
  std::string value;
};

struct SnmpMessage {
  int32_t version = 0;  // 0 = v1, 1 = v2c
  std::string community;
  uint8_t pduTag = kPduGetRequest;
  int32_t requestId = 0;
  int32_t errorStatus = 0;
  int32_t errorIndex = 0;
  int32_t nonRepeaters = 0;    // GetBulk only
  int32_t maxRepetitions = 0;  // GetBulk only
  // v1 trap only.
  std::string enterprise;
  uint32_t agentAddress = 0;  // network order
  int32_t genericType = 0;
  int32_t specificType = 0;
  uint32_t timeStamp = 0;
  std::vector<SnmpObject> objects;
};

// The whole datagram; 445 (or another codec code) when a value cannot be
// written.
int BuildSnmpMessage(const SnmpMessage& message, std::string& datagram);

// Takes a received datagram apart. The version is stored as soon as it has
// been read (the component follows it even when the rest is bad); on any
// failure the code is returned: 305 for a version other than 0 and 1, 306
// for a PDU other than A0 to A6 (the v2c trap A7 included), 446 or 447 from
// the codec. At most 256 bindings are kept.
int ParseSnmpMessage(std::string_view datagram, SnmpMessage& message);

// The IPv4 address of a dotted text as the component sends it in an
// IpAddress value: anything that is not an address gives 255.255.255.255.
uint32_t DottedTextToAddress(const std::string& text);

}  // namespace net
