/*
 * Turns an SnmpMessage into one BER datagram and a received datagram back into an SnmpMessage.
 * Building goes from the inside out, because BER puts a length ahead of its content: values go
 * into bindings, bindings into a list, the list into the PDU, and the PDU into the outer sequence.
 * Parsing walks the same nesting from the outside in, picking elements by position. A nonzero
 * codec code ends the work at once and is returned.
 */
#include "net/snmp_message.h"

#include <arpa/inet.h>

#include <cstring>

#include "net/ber.h"

namespace net {

namespace {

// Appends one encoded value to out. The type decides how the text is read: numbers are parsed, an
// IpAddress goes through DottedTextToAddress, and a null ignores the text.
int buildValue(const SnmpObject& object, std::string& out) {
  switch (object.type) {
    case ber::kInteger:
      ber::BuildInteger(out, ber::TextToInt32(object.value));
      return ber::kOk;
    case ber::kOctetString:
      return ber::BuildBytes(out, object.value);
    case ber::kNull:
      ber::BuildNull(out);
      return ber::kOk;
    case ber::kObjectId:
      return ber::BuildObjectId(out, object.value);
    case ber::kIpAddress:
      ber::BuildIpAddress(out, DottedTextToAddress(object.value));
      return ber::kOk;
    case ber::kCounter32:
    case ber::kGauge32:
    case ber::kTimeTicks:
    case ber::kUInteger32:
      ber::BuildUnsigned(out, static_cast<uint32_t>(ber::TextToInt32(object.value)),
                         static_cast<uint8_t>(object.type));
      return ber::kOk;
    case ber::kCounter64:
      ber::BuildUnsigned64(out, ber::TextToUInt64(object.value), ber::kCounter64);
      return ber::kOk;
    // Low five bits of 0x1F announce a longer tag in BER, so 0x5F is refused, as is 0x100, which
    // exceeds a byte; 0x44 passes.
    default:
      // Any other one-byte tag carries the bytes as given; a code that is no
      // tag at all cannot be written.
      if (object.type < 0 || object.type > 0xFF || (object.type & 0x1F) == 0x1F)
        return ber::kCannotEncode;
      return ber::BuildBytes(out, object.value, static_cast<uint8_t>(object.type));
  }
}

// The list grows in a local string, so a binding that fails leaves out as it was. With no objects
// the empty list is still wrapped and appended.
int buildBindings(const std::vector<SnmpObject>& objects, std::string& out) {
  std::string list;
  for (const auto& object : objects) {
    std::string binding;
    if (int rc = ber::BuildObjectId(binding, object.oid)) return rc;
    if (int rc = buildValue(object, binding)) return rc;
    if (int rc = ber::WrapConstructed(binding, ber::kSequence)) return rc;
    list += binding;
  }
  if (int rc = ber::WrapConstructed(list, ber::kSequence)) return rc;
  out += list;
  return ber::kOk;
}

// Reads the second element of a binding, whose first is the OID. The type is set before the value
// is decoded, so it stays set when decoding fails.
int decodeValue(std::string_view binding, SnmpObject& object) {
  ber::Element element;
  if (int rc = ber::ElementAt(binding, 1, element)) return rc;
  object.type = element.tag;
  uint8_t tag = 0;
  switch (element.tag) {
    case ber::kInteger: {
      int32_t v = 0;
      if (int rc = ber::GetInteger(binding, 1, v, tag)) return rc;
      object.value = ber::Int32ToText(v);
      return ber::kOk;
    }
    case ber::kNull:
      object.value.clear();
      return ber::kOk;
    case ber::kObjectId:
      return ber::GetObjectId(binding, 1, object.value, tag);
    case ber::kIpAddress:
      if (element.content.size() != 4) return ber::kMalformed;
      object.value = ber::AddressBytesToText(element.content);
      return ber::kOk;
    case ber::kCounter32:
    case ber::kGauge32:
    case ber::kTimeTicks:
    case ber::kUInteger32: {
      uint32_t v = 0;
      if (int rc = ber::GetUnsigned(binding, 1, v, tag)) return rc;
      object.value = ber::UInt32ToText(v);
      return ber::kOk;
    }
    case ber::kCounter64: {
      uint64_t v = 0;
      if (int rc = ber::GetUnsigned64(binding, 1, v, tag)) return rc;
      object.value = ber::UInt64ToText(v);
      return ber::kOk;
    }
    default:
      object.value.assign(element.content);
      return ber::kOk;
  }
}

// Reads the list at the given index: 5 after the fields of a v1 trap, 3 after those of other PDUs.
// Old objects are dropped once the list itself proves readable; a bad binding later on leaves
// those decoded before it in place.
int decodeBindings(std::string_view pdu, size_t position, std::vector<SnmpObject>& objects) {
  ber::Element list;
  if (int rc = ber::ElementAt(pdu, position, list)) return rc;
  if (list.tag != ber::kSequence) return ber::kMalformed;
  objects.clear();
  std::string_view rest = list.content;
  // Reaching kSnmpMaxObjects ends the loop without an error: a list of 300 yields 256, and the
  // last 44 are not looked at.
  while (!rest.empty() && objects.size() < kSnmpMaxObjects) {
    ber::Element binding;
    if (int rc = ber::ReadElement(rest, binding)) return rc;
    if (binding.tag != ber::kSequence) return ber::kMalformed;
    SnmpObject object;
    uint8_t tag = 0;
    if (int rc = ber::GetObjectId(binding.content, 0, object.oid, tag)) return rc;
    if (int rc = decodeValue(binding.content, object)) return rc;
    objects.push_back(std::move(object));
    rest.remove_prefix(binding.size);
  }
  return ber::kOk;
}

}  // namespace

uint32_t DottedTextToAddress(const std::string& text) {
  return inet_addr(text.c_str());
}

int BuildSnmpMessage(const SnmpMessage& message, std::string& datagram) {
  std::string pdu;
  if (message.pduTag == kPduTrapV1) {
    if (int rc = ber::BuildObjectId(pdu, message.enterprise)) return rc;
    ber::BuildIpAddress(pdu, message.agentAddress);
    ber::BuildInteger(pdu, message.genericType);
    ber::BuildInteger(pdu, message.specificType);
    // TimeTicks are unsigned: from 2^31 the minimal signed form would read
    // back as a negative, out-of-range time.
    ber::BuildUnsigned64(pdu, message.timeStamp, ber::kTimeTicks);
  } else {
    ber::BuildInteger(pdu, message.requestId);
    if (message.pduTag == kPduGetBulkRequest) {
      ber::BuildInteger(pdu, message.nonRepeaters);
      ber::BuildInteger(pdu, message.maxRepetitions);
    } else {
      ber::BuildInteger(pdu, message.errorStatus);
      ber::BuildInteger(pdu, message.errorIndex);
    }
  }
  if (int rc = buildBindings(message.objects, pdu)) return rc;

  std::string out;
  ber::BuildInteger(out, message.version);
  if (int rc = ber::BuildBytes(out, message.community)) return rc;
  if (int rc = ber::BuildBytes(out, pdu, message.pduTag)) return rc;
  if (int rc = ber::WrapConstructed(out, ber::kSequence)) return rc;
  // Reached only when the whole message was encoded, so a failure leaves the caller's datagram
  // unchanged.
  datagram = std::move(out);
  return ber::kOk;
}

// Fields are stored as they are read, so a failure part way leaves message with a mix of new and
// previous values.
int ParseSnmpMessage(std::string_view datagram, SnmpMessage& message) {
  std::string_view body = datagram;
  uint8_t tag = 0;
  if (int rc = ber::EnterConstructed(body, tag)) return rc;
  if (tag != ber::kSequence) return ber::kMalformed;

  int32_t version = 0;
  if (int rc = ber::GetInteger(body, 0, version, tag)) return rc;
  if (version != 0 && version != 1) return kSnmpBadVersion;
  message.version = version;

  if (int rc = ber::GetRaw(body, 1, message.community, tag)) return rc;
  ber::Element pduElement;
  if (int rc = ber::ElementAt(body, 2, pduElement)) return rc;
  message.pduTag = pduElement.tag;
  if (pduElement.tag < kPduGetRequest || pduElement.tag > kPduInformRequest) return kSnmpBadPdu;
  const std::string_view pdu = pduElement.content;

  if (pduElement.tag == kPduTrapV1 && version == 0) {
    if (int rc = ber::GetObjectId(pdu, 0, message.enterprise, tag)) return rc;
    ber::Element agent;
    if (int rc = ber::ElementAt(pdu, 1, agent)) return rc;
    if (agent.content.size() != 4) return ber::kMalformed;
    std::memcpy(&message.agentAddress, agent.content.data(), 4);
    if (int rc = ber::GetInteger(pdu, 2, message.genericType, tag)) return rc;
    if (int rc = ber::GetInteger(pdu, 3, message.specificType, tag)) return rc;
    if (int rc = ber::GetUnsigned(pdu, 4, message.timeStamp, tag)) return rc;
    return decodeBindings(pdu, 5, message.objects);
  }
  if (int rc = ber::GetInteger(pdu, 0, message.requestId, tag)) return rc;
  const bool bulk = pduElement.tag == kPduGetBulkRequest;
  // The tag picks which pair of fields receives positions 1 and 2; the other pair keeps what it
  // held before the call.
  if (int rc = ber::GetInteger(pdu, 1, bulk ? message.nonRepeaters : message.errorStatus, tag))
    return rc;
  if (int rc = ber::GetInteger(pdu, 2, bulk ? message.maxRepetitions : message.errorIndex, tag))
    return rc;
  return decodeBindings(pdu, 3, message.objects);
}

}  // namespace net
