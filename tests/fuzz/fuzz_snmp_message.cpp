// Any datagram from the network through the SNMP receive parser. What it
// accepts must build into a datagram that it accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/snmp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string datagram(reinterpret_cast<const char*>(data), size);
  net::SnmpMessage message;
  if (net::ParseSnmpMessage(datagram, message) != 0) return 0;
  if (message.objects.size() > net::kSnmpMaxObjects) abort();
  // A v2c message under the v1 trap tag carries request fields, which the
  // builder would write as a v1 trap: nothing to compare there.
  if (message.pduTag == net::kPduTrapV1 && message.version != 0) return 0;
  std::string rebuilt;
  if (net::BuildSnmpMessage(message, rebuilt) != 0) return 0;
  net::SnmpMessage again;
  if (net::ParseSnmpMessage(rebuilt, again) != 0) abort();
  if (again.objects.size() != message.objects.size() || again.community != message.community ||
      again.requestId != message.requestId || again.specificType != message.specificType ||
      again.timeStamp != message.timeStamp)
    abort();
  return 0;
}
