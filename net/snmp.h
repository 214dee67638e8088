#pragma once
// The SNMP core: SNMP v1 and v2c messages of every PDU type over the UDP
// core, one object table of up to 256 variable bindings shared by the next
// message to send and the last one received, and an event per received
// PDU. One instance serves as manager (requests, responses) and as agent
// or trap listener (requests and traps received).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "net/snmp_message.h"
#include "net/udp_core.h"

namespace net {

// Actions (the Action property and the Send... methods).
enum TinetsnmpActions {
  snmpReset = 0,
  snmpSendGetRequest = 1,
  snmpSendGetNextRequest = 2,
  snmpSendSetRequest = 3,
  snmpSendGetResponse = 4,
  snmpSendTrap = 5,
  snmpSendGetBulkRequest = 6,
  snmpSendInformRequest = 7,
};

enum TinetsnmpSNMPVersions { snmpverDefault = 0, snmpverV1 = 1, snmpverV2c = 2 };

constexpr int kSnmpBadArrayIndex = 280;
constexpr int kSnmpBadObjectIndex = 301;
constexpr int kSnmpTooManyObjects = 302;
constexpr int kSnmpNotAnAddress = 303;
constexpr int kSnmpBadAction = 304;

class Snmp : public UdpCore {
 public:
  static constexpr uint16_t kRequestPort = 161;
  static constexpr uint16_t kTrapPort = 162;

  Snmp();

  int Action() const { return action_; }
  int SetAction(int action);
  int Reset() { return SetAction(snmpReset); }
  int SendGetRequest() { return SetAction(snmpSendGetRequest); }
  int SendGetNextRequest() { return SetAction(snmpSendGetNextRequest); }
  int SendSetRequest() { return SetAction(snmpSendSetRequest); }
  int SendGetResponse() { return SetAction(snmpSendGetResponse); }
  int SendTrap() { return SetAction(snmpSendTrap); }
  int SendGetBulkRequest() { return SetAction(snmpSendGetBulkRequest); }
  int SendInformRequest() { return SetAction(snmpSendInformRequest); }

  const std::string& Community() const { return community_; }
  void SetCommunity(const std::string& community) { community_ = community; }
  int ErrorIndex() const { return errorIndex_; }
  void SetErrorIndex(int value) { errorIndex_ = value; }
  int ErrorStatus() const { return errorStatus_; }
  void SetErrorStatus(int value) { errorStatus_ = value; }
  int MaxRepetitions() const { return maxRepetitions_; }
  void SetMaxRepetitions(int value) { maxRepetitions_ = value; }
  int NonRepeaters() const { return nonRepeaters_; }
  void SetNonRepeaters(int value) { nonRepeaters_ = value; }
  int RequestId() const { return requestId_; }
  void SetRequestId(int value) { requestId_ = value; }
  int SNMPVersion() const { return version_ == 0 ? snmpverV1 : snmpverV2c; }
  void SetSNMPVersion(int version) { version_ = version == snmpverV2c ? 1 : 0; }

  // The object table, indexed from 1 to ObjCount.
  int ObjCount() const { return objCount_; }
  int SetObjCount(int count);
  int ObjId(int index, std::string& oid);
  int SetObjId(int index, const std::string& oid);
  int ObjType(int index, int& type);
  int SetObjType(int index, int type);
  int ObjValue(int index, std::string& value);
  int SetObjValue(int index, const std::string& value);

  std::string TrapAgentAddress() const { return trapAgentAddress_ == 0 ? "" : addressText(trapAgentAddress_); }
  int SetTrapAgentAddress(const std::string& address);
  const std::string& TrapEnterprise() const { return trapEnterprise_; }
  void SetTrapEnterprise(const std::string& oid) { trapEnterprise_ = oid; }
  int TrapGenericType() const { return trapGenericType_; }
  void SetTrapGenericType(int value) { trapGenericType_ = value; }
  int TrapSpecificType() const { return trapSpecificType_; }
  void SetTrapSpecificType(int value) { trapSpecificType_ = value; }
  uint32_t TrapTimeStamp() const { return trapTimeStamp_; }
  void SetTrapTimeStamp(uint32_t value) { trapTimeStamp_ = value; }

  // Events. Sources are dotted addresses and ports of the sender.
  using RequestEvent = std::function<void(int requestId, const std::string& community,
                                          const std::string& source, int sourcePort)>;
  using ResponseEvent = std::function<void(int requestId, const std::string& community, uint16_t errorStatus,
                                           uint16_t errorIndex, const std::string& source, int sourcePort)>;
  std::function<void(int requestId, const std::string& community, uint16_t nonRepeaters,
                     uint16_t maxRepetitions, const std::string& source, int sourcePort)>
      OnGetBulkRequest;
  RequestEvent OnGetNextRequest;
  RequestEvent OnGetRequest;
  ResponseEvent OnGetResponse;
  ResponseEvent OnInformRequest;
  std::function<void(const std::string& pdu, const std::string& source)> OnPDUTrace;
  RequestEvent OnSetRequest;
  std::function<void(const std::string& community, const std::string& enterprise,
                     const std::string& agentAddress, int genericType, int specificType, uint32_t timeStamp,
                     const std::string& source, int sourcePort)>
      OnTrap;

 protected:
  int dataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) override;

 private:
  int performAction(int action);
  int buildAndSend(int action);
  void clearObjects(size_t from);

  int action_ = 0;
  int version_ = 0;
  int32_t requestId_ = 0;
  std::string community_ = "mallow";
  int32_t errorStatus_ = 0;
  int32_t errorIndex_ = 0;
  int32_t nonRepeaters_ = 0;
  int32_t maxRepetitions_ = 0;
  int objCount_ = 0;
  std::array<SnmpObject, kSnmpMaxObjects> objects_;
  uint32_t trapAgentAddress_ = 0;
  std::string trapEnterprise_;
  int32_t trapGenericType_ = 0;
  int32_t trapSpecificType_ = 0;
  uint32_t trapTimeStamp_ = 0;
};

}  // namespace net
