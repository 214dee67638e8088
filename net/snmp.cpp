#include "net/snmp.h"

#include <arpa/inet.h>

#include "net/ber.h"

namespace net {

namespace {
constexpr const char* kBuildError = "Error building SNMP packet.";
constexpr const char* kReceiveError = "SNMP: Error receiving packet.";
constexpr const char* kBadObjectIndex = "Invalid object index: must be in [1..ObjCount].";
}  // namespace

Snmp::Snmp() { clearObjects(0); }

void Snmp::clearObjects(size_t from) {
  for (size_t i = from; i < objects_.size(); ++i) objects_[i] = SnmpObject{};
}

int Snmp::SetObjCount(int count) {
  clearErrorText();
  if (count < 0 || count > static_cast<int>(kSnmpMaxObjects))
    return fail(kSnmpTooManyObjects, "Value exceeds maximum number of objects allowed.");
  objCount_ = count;
  clearObjects(static_cast<size_t>(count));
  return 0;
}

int Snmp::ObjId(int index, std::string& oid) {
  if (index < 1 || index > objCount_) return fail(kSnmpBadArrayIndex, "Invalid array index value for ObjId");
  oid = objects_[index - 1].oid;
  return 0;
}

int Snmp::SetObjId(int index, const std::string& oid) {
  clearErrorText();
  if (index < 1 || index > objCount_) return fail(kSnmpBadObjectIndex, kBadObjectIndex);
  objects_[index - 1].oid = oid;
  return 0;
}

int Snmp::ObjType(int index, int& type) {
  if (index < 1 || index > objCount_) return fail(kSnmpBadObjectIndex, kBadObjectIndex);
  type = objects_[index - 1].type;
  return 0;
}

int Snmp::SetObjType(int index, int type) {
  clearErrorText();
  if (index < 1 || index > objCount_) return fail(kSnmpBadObjectIndex, kBadObjectIndex);
  objects_[index - 1].type = type;
  return 0;
}

int Snmp::ObjValue(int index, std::string& value) {
  if (index < 1 || index > objCount_) return fail(kSnmpBadObjectIndex, kBadObjectIndex);
  value = objects_[index - 1].value;
  return 0;
}

int Snmp::SetObjValue(int index, const std::string& value) {
  clearErrorText();
  if (index < 1 || index > objCount_) return fail(kSnmpBadObjectIndex, kBadObjectIndex);
  objects_[index - 1].value = value;
  return 0;
}

int Snmp::SetTrapAgentAddress(const std::string& address) {
  clearErrorText();
  if (address.empty()) {
    trapAgentAddress_ = 0;
    return 0;
  }
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    return fail(kSnmpNotAnAddress, "Value must be an IP address.");
  trapAgentAddress_ = parsed.s_addr;
  return 0;
}

int Snmp::SetAction(int action) {
  clearErrorText();
  action_ = action;
  const int rc = performAction(action);
  action_ = 0;
  return rc;
}

int Snmp::performAction(int action) {
  if (action != snmpReset && !Active()) {
    if (int rc = SetActive(true)) {
      // A refusal of the socket carries no text of its own.
      fail(rc, kBuildError);
      return rc;
    }
  }
  if (action < snmpReset || action > snmpSendInformRequest) return fail(kSnmpBadAction, "Invalid Action code");
  if (action == snmpReset) {
    SetObjCount(0);
    errorStatus_ = errorIndex_ = nonRepeaters_ = maxRepetitions_ = 0;
    trapAgentAddress_ = 0;
    trapEnterprise_.clear();
    trapGenericType_ = trapSpecificType_ = 0;
    trapTimeStamp_ = 0;
    return 0;
  }
  return buildAndSend(action);
}

int Snmp::buildAndSend(int action) {
  if (action == snmpSendGetRequest)
    for (int i = 0; i < objCount_; ++i) objects_[i].type = ber::kNull;

  SnmpMessage message;
  message.version = version_;
  message.community = community_;
  message.errorStatus = errorStatus_;
  message.errorIndex = errorIndex_;
  message.nonRepeaters = nonRepeaters_;
  message.maxRepetitions = maxRepetitions_;
  message.objects.assign(objects_.begin(), objects_.begin() + objCount_);

  uint16_t port = kRequestPort;
  bool takesRequestId = true;
  switch (action) {
    case snmpSendGetRequest: message.pduTag = kPduGetRequest; break;
    case snmpSendGetNextRequest: message.pduTag = kPduGetNextRequest; break;
    case snmpSendSetRequest: message.pduTag = kPduSetRequest; break;
    case snmpSendGetResponse: message.pduTag = kPduGetResponse; break;
    case snmpSendGetBulkRequest: message.pduTag = kPduGetBulkRequest; break;
    case snmpSendInformRequest: message.pduTag = kPduInformRequest; break;
    case snmpSendTrap:
      port = kTrapPort;
      if (version_ == 1) {
        message.pduTag = kPduTrapV2;
      } else {
        message.pduTag = kPduTrapV1;
        takesRequestId = false;
        message.enterprise = trapEnterprise_;
        message.agentAddress = trapAgentAddress_;
        message.genericType = trapGenericType_;
        message.specificType = trapSpecificType_;
        message.timeStamp = trapTimeStamp_;
      }
      break;
  }
  if (takesRequestId) message.requestId = requestId_++;

  std::string datagram;
  if (int rc = BuildSnmpMessage(message, datagram)) return fail(rc, kBuildError);
  if (OnPDUTrace) OnPDUTrace(datagram, "");
  const uint16_t setPort = static_cast<uint16_t>(RemotePort());
  if (setPort == 0) SetRemotePort(port);
  const int rc = sendDatagram(datagram);
  if (setPort == 0) SetRemotePort(0);
  return rc;
}

int Snmp::dataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) {
  const std::string sourceText = addressText(source);
  if (OnPDUTrace) OnPDUTrace(std::string(bytes), sourceText);
  SnmpMessage message;
  message.version = -1;
  const int rc = ParseSnmpMessage(bytes, message);
  if (message.version == 0 || message.version == 1) version_ = message.version;
  if (rc != 0) {
    if (OnError) OnError(rc, kReceiveError);
    return 0;  // one bad datagram does not hold up the ones behind it
  }

  objCount_ = static_cast<int>(message.objects.size());
  for (size_t i = 0; i < message.objects.size(); ++i) objects_[i] = std::move(message.objects[i]);
  clearObjects(message.objects.size());

  const auto low16 = [](int32_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
  switch (message.pduTag) {
    case kPduGetRequest:
      if (OnGetRequest) OnGetRequest(message.requestId, message.community, sourceText, sourcePort);
      break;
    case kPduGetNextRequest:
      if (OnGetNextRequest) OnGetNextRequest(message.requestId, message.community, sourceText, sourcePort);
      break;
    case kPduSetRequest:
      if (OnSetRequest) OnSetRequest(message.requestId, message.community, sourceText, sourcePort);
      break;
    case kPduGetResponse:
      if (OnGetResponse)
        OnGetResponse(message.requestId, message.community, low16(message.errorStatus), low16(message.errorIndex),
                      sourceText, sourcePort);
      break;
    case kPduInformRequest:
      if (OnInformRequest)
        OnInformRequest(message.requestId, message.community, low16(message.errorStatus),
                        low16(message.errorIndex), sourceText, sourcePort);
      break;
    case kPduGetBulkRequest:
      if (OnGetBulkRequest)
        OnGetBulkRequest(message.requestId, message.community, low16(message.nonRepeaters),
                         low16(message.maxRepetitions), sourceText, sourcePort);
      break;
    case kPduTrapV1:
      if (!OnTrap) break;
      if (message.version == 0) {
        // The specific type keeps all 32 bits: enterprise trap numbers of
        // six digits are common.
        OnTrap(message.community, message.enterprise,
               ber::AddressBytesToText(std::string_view(reinterpret_cast<const char*>(&message.agentAddress), 4)),
               low16(message.genericType), message.specificType, message.timeStamp, sourceText, sourcePort);
      } else {
        OnTrap(message.community, "", "", low16(message.errorStatus), message.errorIndex, 0, sourceText, sourcePort);
      }
      break;
  }
  return 0;
}

}  // namespace net
