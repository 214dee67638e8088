/*
 * Gives every SNMP property, method and event a number at compile time and declares the two
 * classes that talk through those numbers. SnmpCore holds the state and does the protocol work;
 * TinetSNMP is a typed shell whose accessors turn each call into a get, set or method call with
 * such a number. Results come back through the same calls, while received messages arrive as
 * numbered events that FireEvents spreads over the On... handlers. The numbers follow from the
 * order of the name tables, so the tables, the constants and the checks below have to change
 * together.
 */
#pragma once
// TinetSNMP: SNMP v1 and v2c messages of every PDU type over the UDP core.
// One instance is manager and agent at once: the object table (up to 256
// variable bindings) holds what the next action sends and what the last
// received message carried, and every received PDU raises its event with
// the table filled. Requests go to port 161 and traps to 162 while
// RemotePort is 0. The version follows the last message received.
//
// Received traps keep the full 32-bit specific type and read the v1
// time-stamp as unsigned TimeTicks (an agent up for more than 248 days
// sends five content bytes); a v2c trap (A7) gives OnError 306.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "net/component_runtime.h"
#include "net/snmp_message.h"
#include "net/udp_core.h"

namespace net {

namespace snmp {

// A name's one-based place is its property number: "Community" is fourth, so pCommunity is 4. The
// order ignores case, which is why "ShareLocalPort" stands before "SNMPVersion". A new name goes
// to its alphabetical place, raises the table size and shifts the numbers behind it.
constexpr NameTable<33> kProperties{"AcceptData",
                                    "Action",
                                    "Active",
                                    "Community",
                                    "ErrorIndex",
                                    "ErrorStatus",
                                    "InBufferSize",
                                    "LocalHost",
                                    "LocalPort",
                                    "MaxRepetitions",
                                    "NonRepeaters",
                                    "ObjCount",
                                    "ObjId",
                                    "ObjType",
                                    "ObjValue",
                                    "OutBufferSize",
                                    "RemoteHost",
                                    "RemotePort",
                                    "RequestId",
                                    "ShareLocalPort",
                                    "SNMPVersion",
                                    "SocketHandle",
                                    "TrapAgentAddress",
                                    "TrapEnterprise",
                                    "TrapGenericType",
                                    "TrapSpecificType",
                                    "TrapTimeStamp",
                                    "WinsockInfo",
                                    "WinsockLoaded",
                                    "WinsockMaxDatagramSize",
                                    "WinsockMaxSockets",
                                    "WinsockPath",
                                    "WinsockStatus"};
constexpr NameTable<9> kMethods{"DoEvents",           "Reset",          "SendGetBulkRequest",
                                "SendGetNextRequest", "SendGetRequest", "SendGetResponse",
                                "SendInformRequest",  "SendSetRequest", "SendTrap"};
// SnmpCore fires these numbers and TinetSNMP::FireEvents switches on them; both use the e
// constants, so a shift in the table reaches both sides at once.
constexpr NameTable<10> kEvents{
    "Error",         "GetBulkRequest", "GetNextRequest", "GetRequest", "GetResponse",
    "InformRequest", "PDUTrace",       "ReadyToSend",    "SetRequest", "Trap"};
// A name put in the wrong place stops the build here instead of quietly changing the numbering.
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

// Looks the number up from the name itself, so a constant cannot drift from its table. The m and e
// constants below are made in the same way.
#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(AcceptData)
NET_P(Action) NET_P(Active) NET_P(Community) NET_P(ErrorIndex) NET_P(ErrorStatus)
    NET_P(InBufferSize) NET_P(LocalHost) NET_P(LocalPort) NET_P(MaxRepetitions) NET_P(NonRepeaters)
        NET_P(ObjCount) NET_P(ObjId) NET_P(ObjType) NET_P(ObjValue) NET_P(OutBufferSize)
            NET_P(RemoteHost) NET_P(RemotePort) NET_P(RequestId) NET_P(ShareLocalPort)
                NET_P(SNMPVersion) NET_P(SocketHandle) NET_P(TrapAgentAddress) NET_P(TrapEnterprise)
                    NET_P(TrapGenericType) NET_P(TrapSpecificType) NET_P(TrapTimeStamp)
                        NET_P(WinsockInfo) NET_P(WinsockLoaded) NET_P(WinsockMaxDatagramSize)
                            NET_P(WinsockMaxSockets) NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
#define NET_M(name) constexpr int m##name = names::number(kMethods, #name);
                                NET_M(DoEvents) NET_M(Reset) NET_M(SendGetBulkRequest) NET_M(
                                    SendGetNextRequest) NET_M(SendGetRequest) NET_M(SendGetResponse)
                                    NET_M(SendInformRequest) NET_M(SendSetRequest) NET_M(SendTrap)
#undef NET_M
#define NET_E(name) constexpr int e##name = names::number(kEvents, #name);
                                        NET_E(Error) NET_E(GetBulkRequest) NET_E(GetNextRequest)
                                            NET_E(GetRequest) NET_E(GetResponse)
                                                NET_E(InformRequest) NET_E(PDUTrace)
                                                    NET_E(ReadyToSend) NET_E(SetRequest) NET_E(Trap)
#undef NET_E
                                                        static_assert(pCommunity == 4 &&
                                                                      pObjId == 13 &&
                                                                      pRemotePort == 18 &&
                                                                      pSNMPVersion == 21 &&
                                                                      pTrapTimeStamp == 27 &&
                                                                      pWinsockStatus == 33);
// Pins a few numbers, the last of each table among them. A name inserted anywhere moves the last
// number (eTrap would become 11) and fails the build, so renumbering has to be deliberate.
static_assert(mReset == 2 && mSendTrap == 9 && eError == 1 && eTrap == 10);

}  // namespace snmp

// The values are what the Action property takes, from 0 for snmpReset to 7 for
// snmpSendInformRequest. They are unrelated to the method numbers, and PerformAction uses the last
// one as its upper limit.
enum class TinetsnmpActions {
  snmpReset,
  snmpSendGetRequest,
  snmpSendGetNextRequest,
  snmpSendSetRequest,
  snmpSendGetResponse,
  snmpSendTrap,
  snmpSendGetBulkRequest,
  snmpSendInformRequest
};
// The names stand in the order of the enumerators, and a new action has to be added at the same
// place in both lists.
VCL_ENUM(TinetsnmpActions, "snmpReset", "snmpSendGetRequest", "snmpSendGetNextRequest",
         "snmpSendSetRequest", "snmpSendGetResponse", "snmpSendTrap", "snmpSendGetBulkRequest",
         "snmpSendInformRequest")

enum class TinetsnmpSNMPVersions { snmpverDefault, snmpverV1, snmpverV2c };
// These values differ from the version number in the message: snmpverV2c is 2 here but is stored
// and sent as 1, and both other values stand for 0. SnmpCore converts in GetProperty and
// SetProperty.
VCL_ENUM(TinetsnmpSNMPVersions, "snmpverDefault", "snmpverV1", "snmpverV2c")

class SnmpCore : public UdpCore {
 public:
  // The two default ports serve only while RemotePort is 0; a port set by the user applies to
  // requests and traps alike.
  static constexpr uint16_t kRequestPort = 161;
  static constexpr uint16_t kTrapPort = 162;
  // Reported by TinetSNMP::ObjId when reading, while kBadObjectIndex comes from the core when a
  // row is written.
  static constexpr int kBadArrayIndex = 280;
  // The reply-line layer uses 301 for a wait that was stopped, so here the code has to travel with
  // its own text.
  static constexpr int kBadObjectIndex = 301;
  // Also given for a negative count.
  static constexpr int kTooManyObjects = 302;
  static constexpr int kNotAnAddress = 303;
  static constexpr int kBadAction = 304;

  SnmpCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner);

  // Runs one action to its end and returns 0 or an error code. Any action but 0 first opens the
  // socket if it is not active, and the socket stays open afterwards.
  int PerformAction(int action);
  int SetObjCount(int32_t count);

 protected:
  // Gives 0 for rejected datagrams as well; their errors go out through EvError.
  int DataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) override;
  void EvError(int code, const char* description) override;
  void EvReadyToSend() override;
  // The index is one-based and is ignored by properties that are not part of the object table.
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

 private:
  int buildAndSend(int action);
  void clearObjects(size_t from);
  // Callers see rows 1 to objCount_, while the array starts at 0, so each access after this test
  // uses index - 1. With objCount_ 0 no index is valid.
  bool validIndex(int index) const { return index >= 1 && index <= objCount_; }

  // Not 0 only while PerformAction runs.
  int action_ = 0;
  int version_ = 0;  // 0 = v1, 1 = v2c
  // The id the next message will carry. Received ids are not stored here; they go to the event.
  int32_t requestId_ = 0;
  std::string community_;
  // This and the next three fields describe outgoing messages only. Received counterparts are
  // passed to the handlers and do not overwrite them.
  int32_t errorStatus_ = 0;
  int32_t errorIndex_ = 0;
  int32_t nonRepeaters_ = 0;
  int32_t maxRepetitions_ = 0;
  // Rows 0 to objCount_ - 1 of objects_ are in use, and those behind them are kept blank. Setting
  // ObjCount and receiving a message both change it.
  int objCount_ = 0;
  // A fixed array inside the core, so changing the count never moves a row; it only changes how
  // many are in use.
  std::array<SnmpObject, kSnmpMaxObjects> objects_;
  // In network byte order; 0 means that no address is set. Like the other trap fields, it enters a
  // message only when the version is v1.
  uint32_t trapAgentAddress_ = 0;
  std::string trapEnterprise_;
  int32_t trapGenericType_ = 0;
  int32_t trapSpecificType_ = 0;
  uint32_t trapTimeStamp_ = 0;
  // Holds the dotted text behind the last TrapAgentAddress read; the next such read overwrites it.
  std::string scratch_;
};

NET_EINET_CLASS(EinetSNMP)

using TSNMPRequestEvent =
    std::function<void(vcl::TObject* Sender, int32_t RequestId, const std::string& Community,
                       const std::string& SourceAddress, uint16_t SourcePort)>;
using TSNMPResponseEvent = std::function<void(
    vcl::TObject* Sender, int32_t RequestId, const std::string& Community, uint16_t ErrorStatus,
    uint16_t ErrorIndex, const std::string& SourceAddress, uint16_t SourcePort)>;
using TSNMPBulkRequestEvent = std::function<void(
    vcl::TObject* Sender, int32_t RequestId, const std::string& Community, uint16_t NonRepeaters,
    uint16_t MaxRepetitions, const std::string& SourceAddress, uint16_t SourcePort)>;
using TSNMPPDUTraceEvent = std::function<void(vcl::TObject* Sender, const std::string& PDU,
                                              const std::string& SourceAddress)>;
// TimeStamp is unsigned TimeTicks.
using TSNMPTrapEvent = std::function<void(
    vcl::TObject* Sender, const std::string& Community, const std::string& Enterprise,
    const std::string& AgentAddress, int32_t GenericType, int32_t SpecificType, uint32_t TimeStamp,
    const std::string& SourceAddress, int32_t SourcePort)>;

// One state for all SNMP components, handed to each core when it is built.
WinsockState& SNMPWinsock();

// Holds no protocol state of its own, only the handlers. Values live in the core, so an accessor
// shows what the last received message or action left there, not necessarily what was last set.
class TinetSNMP : public TinetCore {
  VCL_CLASS(TinetSNMP)
 public:
  explicit TinetSNMP(vcl::TComponent* owner);
  ~TinetSNMP() override;
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  bool AcceptData() const { return GetBool(snmp::pAcceptData); }
  void SetAcceptData(bool v) { SetBool(snmp::pAcceptData, v); }
  // Reads as snmpReset (0) except inside a handler that runs during an action.
  TinetsnmpActions Action() const { return static_cast<TinetsnmpActions>(GetInt(snmp::pAction)); }
  void SetAction(TinetsnmpActions v) { SetInt(snmp::pAction, static_cast<int32_t>(v)); }
  bool Active() const { return GetBool(snmp::pActive); }
  void SetActive(bool v) { SetBool(snmp::pActive, v); }
  // Moved as bytes and not as text, since a community is an octet string in SNMP and may hold a
  // zero byte.
  std::string Community() const { return GetBytes(snmp::pCommunity); }
  void SetCommunity(const std::string& v) { SetBytes(snmp::pCommunity, v); }
  int32_t ErrorIndex() const { return GetInt(snmp::pErrorIndex); }
  void SetErrorIndex(int32_t v) { SetInt(snmp::pErrorIndex, v); }
  int32_t ErrorStatus() const { return GetInt(snmp::pErrorStatus); }
  void SetErrorStatus(int32_t v) { SetInt(snmp::pErrorStatus, v); }
  int32_t InBufferSize() const { return GetInt(snmp::pInBufferSize); }
  void SetInBufferSize(int32_t v) { SetInt(snmp::pInBufferSize, v); }
  // The datagrams the system dropped on the socket for want of buffer
  // space (DatagramPort::KernelDrops); read on the owner thread.
  uint32_t KernelDrops() const;
  std::string LocalHost() const { return GetText(snmp::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(snmp::pLocalHost, v); }
  // Property values travel as 32-bit integers; the cast brings a port back to its own width.
  uint16_t LocalPort() const { return static_cast<uint16_t>(GetInt(snmp::pLocalPort)); }
  void SetLocalPort(uint16_t v) { SetInt(snmp::pLocalPort, v); }
  int32_t MaxRepetitions() const { return GetInt(snmp::pMaxRepetitions); }
  void SetMaxRepetitions(int32_t v) { SetInt(snmp::pMaxRepetitions, v); }
  int32_t NonRepeaters() const { return GetInt(snmp::pNonRepeaters); }
  void SetNonRepeaters(int32_t v) { SetInt(snmp::pNonRepeaters, v); }
  // After a message arrives this is the number of rows it carried, so code that builds the next
  // message sets it anew.
  int32_t ObjCount() const { return GetInt(snmp::pObjCount); }
  void SetObjCount(int32_t v) { SetInt(snmp::pObjCount, v); }
  std::string ObjId(int index) const;
  void SetObjId(int index, const std::string& oid);
  int32_t ObjType(int index) const;
  void SetObjType(int index, int32_t type);
  std::string ObjValue(int index) const;
  void SetObjValue(int index, std::string_view value);
  int32_t OutBufferSize() const { return GetInt(snmp::pOutBufferSize); }
  void SetOutBufferSize(int32_t v) { SetInt(snmp::pOutBufferSize, v); }
  std::string RemoteHost() const { return GetText(snmp::pRemoteHost); }
  void SetRemoteHost(const std::string& v) { SetText(snmp::pRemoteHost, v); }
  // Still reads 0 after a send that used a default port, because the core puts the 0 back.
  uint16_t RemotePort() const { return static_cast<uint16_t>(GetInt(snmp::pRemotePort)); }
  void SetRemotePort(uint16_t v) { SetInt(snmp::pRemotePort, v); }
  // The id of the next message, not of the last one sent: after a send that carried 7 it reads 8.
  // A manager that matches answers notes the value before sending.
  int32_t RequestId() const { return GetInt(snmp::pRequestId); }
  void SetRequestId(int32_t v) { SetInt(snmp::pRequestId, v); }
  bool ShareLocalPort() const { return GetBool(snmp::pShareLocalPort); }
  void SetShareLocalPort(bool v) { SetBool(snmp::pShareLocalPort, v); }
  // Can change without a call to the setter, since the core takes over the version of each v1 or
  // v2c message it receives.
  TinetsnmpSNMPVersions SNMPVersion() const {
    return static_cast<TinetsnmpSNMPVersions>(GetInt(snmp::pSNMPVersion));
  }
  void SetSNMPVersion(TinetsnmpSNMPVersions v) {
    SetInt(snmp::pSNMPVersion, static_cast<int32_t>(v));
  }
  int32_t SocketHandle() const { return GetInt(snmp::pSocketHandle); }
  std::string TrapAgentAddress() const { return GetText(snmp::pTrapAgentAddress); }
  void SetTrapAgentAddress(const std::string& v) { SetText(snmp::pTrapAgentAddress, v); }
  std::string TrapEnterprise() const { return GetText(snmp::pTrapEnterprise); }
  void SetTrapEnterprise(const std::string& v) { SetText(snmp::pTrapEnterprise, v); }
  int32_t TrapGenericType() const { return GetInt(snmp::pTrapGenericType); }
  void SetTrapGenericType(int32_t v) { SetInt(snmp::pTrapGenericType, v); }
  int32_t TrapSpecificType() const { return GetInt(snmp::pTrapSpecificType); }
  void SetTrapSpecificType(int32_t v) { SetInt(snmp::pTrapSpecificType, v); }
  // Kept as unsigned in the core and carried as a signed 32-bit value in between; the casts here
  // and in the setter undo each other, so values above 2147483647 survive.
  uint32_t TrapTimeStamp() const { return static_cast<uint32_t>(GetInt(snmp::pTrapTimeStamp)); }
  void SetTrapTimeStamp(uint32_t v) { SetInt(snmp::pTrapTimeStamp, static_cast<int32_t>(v)); }
  std::string WinsockInfo() const { return GetText(snmp::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(snmp::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(snmp::pWinsockLoaded, v); }
  int32_t WinsockMaxDatagramSize() const { return GetInt(snmp::pWinsockMaxDatagramSize); }
  int32_t WinsockMaxSockets() const { return GetInt(snmp::pWinsockMaxSockets); }
  std::string WinsockPath() const { return GetText(snmp::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(snmp::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(snmp::pWinsockStatus); }

  void DoEvents() { Call(snmp::mDoEvents, nullptr, 0); }
  // Empties the table, the error and repetition fields and the trap fields. Community, version,
  // RequestId and ports are kept.
  void Reset() { Call(snmp::mReset, nullptr, 0); }
  void SendGetBulkRequest() { Call(snmp::mSendGetBulkRequest, nullptr, 0); }
  void SendGetNextRequest() { Call(snmp::mSendGetNextRequest, nullptr, 0); }
  void SendGetRequest() { Call(snmp::mSendGetRequest, nullptr, 0); }
  // Sends the table as it stands with the current RequestId, ErrorStatus and ErrorIndex. A
  // received request fills in the table but none of these three, so they are set from the
  // handler's arguments before the call.
  void SendGetResponse() { Call(snmp::mSendGetResponse, nullptr, 0); }
  void SendInformRequest() { Call(snmp::mSendInformRequest, nullptr, 0); }
  void SendSetRequest() { Call(snmp::mSendSetRequest, nullptr, 0); }
  void SendTrap() { Call(snmp::mSendTrap, nullptr, 0); }

  // Handlers may be left empty; such events are skipped. The object table is already filled when a
  // handler for a received PDU runs.
  TErrorEvent OnError;
  TSNMPBulkRequestEvent OnGetBulkRequest;
  TSNMPRequestEvent OnGetNextRequest;
  TSNMPRequestEvent OnGetRequest;
  TSNMPResponseEvent OnGetResponse;
  TSNMPResponseEvent OnInformRequest;
  // Sees both directions: each encoded datagram before it is sent and each received one before it
  // is parsed.
  TSNMPPDUTraceEvent OnPDUTrace;
  std::function<void(vcl::TObject* Sender)> OnReadyToSend;
  TSNMPRequestEvent OnSetRequest;
  TSNMPTrapEvent OnTrap;

 private:
  // Static, so that it can serve as the plain callback the core is given; the component comes back
  // as the owner argument.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
