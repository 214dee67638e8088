/*
 * Turns the object table and a set of message fields into SNMP datagrams, and turns received
 * datagrams back into table rows and events. PerformAction opens the socket when needed, and
 * buildAndSend copies the fields into an SnmpMessage, encodes it and sends it. In the other
 * direction DataReceived parses the bytes, refills the same table and fires the event for the PDU
 * type. The component half passes properties and methods to the core by number, and FireEvents
 * hands the core's events to the user's handlers. Since both directions share one table, a handler
 * must read the rows it needs before the next message or action changes them.
 */
#include "net/snmp.h"

#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "net/ber.h"
#include "platform/messages/wsa_errors.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

namespace {
constexpr const char* kBuildError = "Error building SNMP packet.";
constexpr const char* kReceiveError = "SNMP: Error receiving packet.";
constexpr const char* kBadObjectIndexText = "Invalid object index: must be in [1..ObjCount].";
constexpr const char* kBadArrayIndexText = "Invalid array index value for ObjId";
}  // namespace

SnmpCore::SnmpCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner)
    : UdpCore(winsock, callback, owner) {
  clearObjects(0);
}

// Blanks the rows from a zero-based index to the end of the table. Callers pass the new row count,
// so rows at or past objCount_ stay blank and a larger ObjCount later uncovers empty rows, not
// remains of an older message.
void SnmpCore::clearObjects(size_t from) {
  for (size_t i = from; i < objects_.size(); ++i) objects_[i] = SnmpObject{};
}

// A negative count fails with the same code as one that is too large, and a refused count leaves
// both the old count and the rows as they were.
int SnmpCore::SetObjCount(int32_t count) {
  if (count < 0 || count > static_cast<int32_t>(kSnmpMaxObjects))
    return Fail(kTooManyObjects, "Value exceeds maximum number of objects allowed.");
  objCount_ = count;
  // Rows below the new count keep their contents. Going from 5 to 2 keeps objects_[0] and
  // objects_[1]; going back to 5 then gives three blank rows.
  clearObjects(static_cast<size_t>(count));
  return 0;
}

int SnmpCore::PerformAction(int action) {
  // Set for the length of the call, so a handler that runs during the action, such as the PDU
  // trace, reads the running action from the Action property. The single exit below puts it back
  // to 0 on failure too.
  action_ = action;
  int rc = 0;
  // A reset needs no socket, so action 0 neither opens one nor can fail for want of one.
  if (action != 0 && !Active()) {
    rc = SetActive(true);
    // A socket refused by the system says no more than the action failed.
    if (rc != 0) SetErrorText(kBuildError);
  }
  if (rc == 0) {
    // The upper bound is the last enumerator (7), so an action added to the enumeration has to
    // come before it or move this bound.
    if (action < 0 || action > static_cast<int>(TinetsnmpActions::snmpSendInformRequest)) {
      rc = Fail(kBadAction, "Invalid Action code");
    } else if (action == 0) {
      // Reset clears the table and what describes one message. Community, version, request id and
      // ports stay as they are.
      SetObjCount(0);
      errorStatus_ = errorIndex_ = nonRepeaters_ = maxRepetitions_ = 0;
      trapAgentAddress_ = 0;
      trapEnterprise_.clear();
      trapGenericType_ = trapSpecificType_ = 0;
      trapTimeStamp_ = 0;
    } else {
      rc = buildAndSend(action);
    }
  }
  action_ = 0;
  return rc;
}

int SnmpCore::buildAndSend(int action) {
  using A = TinetsnmpActions;
  const A a = static_cast<A>(action);
  // Changes the rows themselves before they are copied below, so ObjType reads as kNull after a
  // get. The values stay, but a set request that reuses the rows needs its types set again.
  if (a == A::snmpSendGetRequest)
    for (int i = 0; i < objCount_; ++i) objects_[i].type = ber::kNull;

  SnmpMessage message;
  message.version = version_;
  message.community = community_;
  message.errorStatus = errorStatus_;
  message.errorIndex = errorIndex_;
  message.nonRepeaters = nonRepeaters_;
  message.maxRepetitions = maxRepetitions_;
  // The message takes its own copy of the rows in use, so a trace handler that edits the table
  // does not alter the datagram being sent.
  message.objects.assign(objects_.begin(), objects_.begin() + objCount_);

  uint16_t port = kRequestPort;
  bool takesRequestId = true;
  switch (a) {
    case A::snmpSendGetRequest:
      message.pduTag = kPduGetRequest;
      break;
    case A::snmpSendGetNextRequest:
      message.pduTag = kPduGetNextRequest;
      break;
    case A::snmpSendSetRequest:
      message.pduTag = kPduSetRequest;
      break;
    case A::snmpSendGetResponse:
      message.pduTag = kPduGetResponse;
      break;
    case A::snmpSendGetBulkRequest:
      message.pduTag = kPduGetBulkRequest;
      break;
    case A::snmpSendInformRequest:
      message.pduTag = kPduInformRequest;
      break;
    case A::snmpSendTrap:
      port = kTrapPort;
      // The trap form follows the current version. A v2c trap takes a request id like the other
      // PDUs and carries its details in the object rows, so the Trap fields are copied for v1
      // only.
      if (version_ == 1) {
        message.pduTag = kPduTrapV2;
      } else {
        message.pduTag = kPduTrapV1;
        // The v1 trap PDU has no request id field, so no number is used up for it.
        takesRequestId = false;
        message.enterprise = trapEnterprise_;
        message.agentAddress = trapAgentAddress_;
        message.genericType = trapGenericType_;
        message.specificType = trapSpecificType_;
        message.timeStamp = trapTimeStamp_;
      }
      break;
    case A::snmpReset:
      break;
  }
  // The message carries the present value and the property moves on: with RequestId 7 the datagram
  // says 7 and RequestId then reads 8. This happens before encoding, so a message that cannot be
  // built uses up its number too. Responses draw on the same counter, so an agent sets RequestId
  // to the id of the request just before it answers.
  if (takesRequestId) message.requestId = requestId_++;

  std::string datagram;
  if (int rc = BuildSnmpMessage(message, datagram)) return Fail(rc, kBuildError);
  Fire(snmp::ePDUTrace, {CoreArg::Bytes(datagram), CoreArg::Text("")});
  // Read after the trace event, so a RemotePort set by that handler still counts. The default port
  // is only lent to the send and taken back afterwards; if it stayed, a trap sent after a get
  // would go to 161 instead of 162.
  const uint16_t setPort = RemotePort();
  if (setPort == 0) SetRemotePort(port);
  const int rc = SendDatagram(datagram);
  if (setPort == 0) SetRemotePort(0);
  return rc;
}

// The trace fires before parsing, so a datagram that turns out to be malformed is still shown to
// the owner. Such a datagram leaves the object table as it was and ends in the error event.
int SnmpCore::DataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) {
  const std::string sourceText = DottedAddress(source);
  Fire(snmp::ePDUTrace, {CoreArg::Bytes(bytes), CoreArg::Text(sourceText)});
  SnmpMessage message;
  // A mark that ParseSnmpMessage replaces once it has read a version. If parsing stops earlier, -1
  // matches neither test below and version_ keeps its value; if it stops later, the version is
  // taken over even though the message is rejected.
  message.version = -1;
  const int rc = ParseSnmpMessage(bytes, message);
  if (message.version == 0 || message.version == 1) version_ = message.version;
  if (rc != 0) {
    EvError(rc, kReceiveError);
    return 0;  // one bad datagram does not hold up the ones behind it
  }

  // The table is complete before an event fires, because the events carry no rows and handlers
  // read them through ObjCount, ObjId, ObjType and ObjValue.
  objCount_ = static_cast<int>(message.objects.size());
  // Moving the elements out leaves the vector's size unchanged, so the clearObjects call below
  // still starts at the right row.
  for (size_t i = 0; i < message.objects.size(); ++i) objects_[i] = std::move(message.objects[i]);
  clearObjects(message.objects.size());

  // Keeps the low 16 bits, the width the handlers take: 5 stays 5, and -1 arrives as 65535. The
  // received error and repetition values go only to the event; the properties of those names keep
  // what was set for sending.
  const auto low16 = [](int32_t v) { return CoreArg::Int(v & 0xFFFF); };
  const CoreArg id = CoreArg::Int(message.requestId);
  const CoreArg community = CoreArg::Bytes(message.community);
  const CoreArg from = CoreArg::Text(sourceText);
  const CoreArg port = CoreArg::Int(sourcePort);
  switch (message.pduTag) {
    case kPduGetRequest:
      Fire(snmp::eGetRequest, {id, community, from, port});
      break;
    case kPduGetNextRequest:
      Fire(snmp::eGetNextRequest, {id, community, from, port});
      break;
    case kPduSetRequest:
      Fire(snmp::eSetRequest, {id, community, from, port});
      break;
    case kPduGetResponse:
      Fire(snmp::eGetResponse,
           {id, community, low16(message.errorStatus), low16(message.errorIndex), from, port});
      break;
    case kPduInformRequest:
      Fire(snmp::eInformRequest,
           {id, community, low16(message.errorStatus), low16(message.errorIndex), from, port});
      break;
    case kPduGetBulkRequest:
      Fire(snmp::eGetBulkRequest,
           {id, community, low16(message.nonRepeaters), low16(message.maxRepetitions), from, port});
      break;
    case kPduTrapV1:
      if (message.version == 0) {
        // Enterprise trap numbers of six digits are common: all 32 bits stay.
        const std::string agent = DottedAddress(message.agentAddress);
        // The time stamp travels as the same 32 bits in a signed argument, and FireEvents casts it
        // back: 3000000000 passes through as -1294967296 and comes out as 3000000000.
        Fire(snmp::eTrap, {community, CoreArg::Text(message.enterprise), CoreArg::Text(agent),
                           low16(message.genericType), CoreArg::Int(message.specificType),
                           CoreArg::Int(static_cast<int32_t>(message.timeStamp)), from, port});
      } else {
        // With the v1 trap tag in a message of another version, the error status and error index
        // fill the places of generic and specific type, and the time stamp is 0.
        Fire(snmp::eTrap,
             {community, CoreArg::Text(""), CoreArg::Text(""), low16(message.errorStatus),
              CoreArg::Int(message.errorIndex), CoreArg::Int(0), from, port});
      }
      break;
    // Other PDU types raise no event here, although the table already holds their rows.
    default:
      break;
  }
  return 0;
}

void SnmpCore::EvError(int code, const char* description) {
  Fire(snmp::eError, {CoreArg::Int(code), CoreArg::Text(description)});
}

void SnmpCore::EvReadyToSend() {
  Fire(snmp::eReadyToSend, {});
}

// Numbers are one-based places in kProperties, and index matters only for the three Obj
// properties. A number outside the table gives a default CoreArg, not an error.
CoreArg SnmpCore::GetProperty(int number, int index) {
  using namespace snmp;
  if (number < 1 || number > static_cast<int>(kProperties.size())) return {};
  switch (number) {
    case pAction:
      return CoreArg::Int(action_);
    case pCommunity:
      return CoreArg::Bytes(community_);
    case pErrorIndex:
      return CoreArg::Int(errorIndex_);
    case pErrorStatus:
      return CoreArg::Int(errorStatus_);
    case pLocalPort:
      return CoreArg::Int(LocalPort());
    case pMaxRepetitions:
      return CoreArg::Int(maxRepetitions_);
    case pNonRepeaters:
      return CoreArg::Int(nonRepeaters_);
    case pObjCount:
      return CoreArg::Int(objCount_);
    case pObjId:
      // Reading a row that is not in use gives empty text, type 0 or an empty value, whereas
      // writing one fails with kBadObjectIndex.
      return validIndex(index) ? CoreArg::Text(objects_[index - 1].oid.c_str()) : CoreArg::Text("");
    case pObjType:
      return CoreArg::Int(validIndex(index) ? objects_[index - 1].type : 0);
    case pObjValue:
      return validIndex(index) ? CoreArg::Bytes(objects_[index - 1].value) : CoreArg::Bytes("", 0);
    case pRemotePort:
      return CoreArg::Int(RemotePort());
    case pRequestId:
      return CoreArg::Int(requestId_);
    case pShareLocalPort:
      return CoreArg::Bool(ShareLocalPort());
    case pSNMPVersion:
      // Only two versions are stored, so snmpverDefault is not read back: setting it stores 0,
      // which reads as snmpverV1.
      return CoreArg::Int(static_cast<int32_t>(version_ == 0 ? TinetsnmpSNMPVersions::snmpverV1
                                                             : TinetsnmpSNMPVersions::snmpverV2c));
    case pTrapAgentAddress:
      scratch_ = trapAgentAddress_ == 0 ? std::string() : DottedAddress(trapAgentAddress_);
      return CoreArg::Text(scratch_.c_str());
    case pTrapEnterprise:
      return CoreArg::Text(trapEnterprise_.c_str());
    case pTrapGenericType:
      return CoreArg::Int(trapGenericType_);
    case pTrapSpecificType:
      return CoreArg::Int(trapSpecificType_);
    case pTrapTimeStamp:
      return CoreArg::Int(static_cast<int32_t>(trapTimeStamp_));
    default: {
      CoreArg out;
      // Properties common to the sockets are looked up by name, so the base class need not know
      // this component's numbering.
      GetSharedProperty(kProperties[number - 1], out);
      return out;
    }
  }
}

int SnmpCore::SetProperty(int number, int index, const CoreArg& v) {
  using namespace snmp;
  if (number < 1 || number > static_cast<int>(kProperties.size())) return kUnknownProperty;
  switch (number) {
    case pAction:
      // Assigning Action runs it at once, and the result of the assignment is the result of the
      // action.
      return PerformAction(v.value);
    case pCommunity:
      community_.assign(v.view());
      return 0;
    case pErrorIndex:
      errorIndex_ = v.value;
      return 0;
    case pErrorStatus:
      errorStatus_ = v.value;
      return 0;
    case pLocalPort:
      return SetLocalPort(static_cast<uint16_t>(v.value));
    case pMaxRepetitions:
      maxRepetitions_ = v.value;
      return 0;
    case pNonRepeaters:
      nonRepeaters_ = v.value;
      return 0;
    case pObjCount:
      return SetObjCount(v.value);
    case pObjId:
      // Rows must exist before they are filled: with ObjCount 2, indexes 1 and 2 are accepted,
      // while 0 and 3 fail.
      if (!validIndex(index)) return Fail(kBadObjectIndex, kBadObjectIndexText);
      objects_[index - 1].oid = v.text();
      return 0;
    case pObjType:
      if (!validIndex(index)) return Fail(kBadObjectIndex, kBadObjectIndexText);
      objects_[index - 1].type = v.value;
      return 0;
    case pObjValue:
      if (!validIndex(index)) return Fail(kBadObjectIndex, kBadObjectIndexText);
      objects_[index - 1].value.assign(v.view());
      return 0;
    case pRemotePort:
      SetRemotePort(static_cast<uint16_t>(v.value));
      return 0;
    case pRequestId:
      requestId_ = v.value;
      return 0;
    case pShareLocalPort:
      SetShareLocalPort(v.value != 0);
      return 0;
    case pSNMPVersion:
      // Anything but snmpverV2c selects v1, including snmpverDefault.
      version_ = v.value == static_cast<int32_t>(TinetsnmpSNMPVersions::snmpverV2c) ? 1 : 0;
      return 0;
    case pTrapAgentAddress: {
      const std::string text = v.text();
      if (text.empty()) {
        trapAgentAddress_ = 0;
        return 0;
      }
      in_addr parsed{};
      // Takes only a full dotted IPv4 address; host names are not resolved. On failure the
      // previous address stays. The result is kept in network byte order, as inet_pton leaves it.
      if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return Fail(kNotAnAddress, "Value must be an IP address.");
      trapAgentAddress_ = parsed.s_addr;
      return 0;
    }
    case pTrapEnterprise:
      trapEnterprise_ = v.text();
      return 0;
    case pTrapGenericType:
      trapGenericType_ = v.value;
      return 0;
    case pTrapSpecificType:
      trapSpecificType_ = v.value;
      return 0;
    case pTrapTimeStamp:
      trapTimeStamp_ = static_cast<uint32_t>(v.value);
      return 0;
    default: {
      int rc = 0;
      // The return value tells whether the base class knows the name, and rc how the assignment
      // went. The two stay apart so that a known property's failure is not reported as an unknown
      // property.
      return SetSharedProperty(kProperties[number - 1], v, rc) ? rc : kUnknownProperty;
    }
  }
}

int SnmpCore::DoMethod(int number, CoreArg*, int) {
  using namespace snmp;
  using A = TinetsnmpActions;
  // Method numbers follow the alphabet and action numbers the enumeration, so each is mapped by
  // name: SendTrap is method 9 but action 5. The methods take no arguments; what they send comes
  // from the properties.
  auto act = [this](A a) { return PerformAction(static_cast<int>(a)); };
  switch (number) {
    case mDoEvents:
      Wait(20);
      return 0;
    case mReset:
      return act(A::snmpReset);
    case mSendGetBulkRequest:
      return act(A::snmpSendGetBulkRequest);
    case mSendGetNextRequest:
      return act(A::snmpSendGetNextRequest);
    case mSendGetRequest:
      return act(A::snmpSendGetRequest);
    case mSendGetResponse:
      return act(A::snmpSendGetResponse);
    case mSendInformRequest:
      return act(A::snmpSendInformRequest);
    case mSendSetRequest:
      return act(A::snmpSendSetRequest);
    case mSendTrap:
      return act(A::snmpSendTrap);
    default:
      return kUnknownProperty;
  }
}

// ---- The component ----

WinsockState& SNMPWinsock() {
  // Created on the first call and shared by every TinetSNMP in the process.
  static WinsockState state;
  return state;
}

const vcl::TClassInfo& TinetSNMP::StaticClass() {
  using C = TinetSNMP;
  // Built once, on first use. ObjCount, RequestId and the Trap fields are not in this list and are
  // reached through the C++ accessors.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetSNMP", &TinetCore::StaticClass())
          .Property("Action", &C::Action, &C::SetAction)
          .Property("Community", &C::Community, &C::SetCommunity)
          .Property("InBufferSize", &C::InBufferSize, &C::SetInBufferSize)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("LocalPort", &C::LocalPort, &C::SetLocalPort)
          .Property("OutBufferSize", &C::OutBufferSize, &C::SetOutBufferSize)
          .Property("RemoteHost", &C::RemoteHost, &C::SetRemoteHost)
          .Property("RemotePort", &C::RemotePort, &C::SetRemotePort)
          .Property("SNMPVersion", &C::SNMPVersion, &C::SetSNMPVersion)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetSNMP::TinetSNMP(vcl::TComponent* owner) : TinetCore(owner) {
  // The nothrow form gives null when memory runs out, and AttachCore gets that pointer together
  // with the text for the failure. The owner passed here is what FireEvents later casts back to
  // TinetSNMP.
  SnmpCore* core = new (std::nothrow) SnmpCore(SNMPWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit SNMP: Error creating component");
  // The setters work through the core, so the defaults can only follow AttachCore. Remote port 0
  // leaves the choice between 161 and 162 to each action.
  Default([&] { SetCommunity("mallow"); });
  Default([&] { SetInBufferSize(2048); });
  Default([&] { SetLocalPort(0); });
  Default([&] { SetOutBufferSize(2048); });
  Default([&] { SetRemoteHost(""); });
  Default([&] { SetRemotePort(0); });
  Default([&] { SetSNMPVersion(TinetsnmpSNMPVersions::snmpverDefault); });
  Default([&] { SetWinsockLoaded(true); });
}

uint32_t TinetSNMP::KernelDrops() const {
  // Core() is typed as the general core, so the counter is reached by a cross-cast. If the core is
  // absent or is not a DatagramPort, the cast gives null and the count is 0.
  const auto* port = dynamic_cast<const DatagramPort*>(Core());
  return port ? port->KernelDrops() : 0;
}

TinetSNMP::~TinetSNMP() {
  // Done in this destructor's body, while the handler members still exist: an event raised as the
  // core goes down reaches FireEvents, which reads them.
  DestroyCore();
}

std::exception_ptr TinetSNMP::OwnExcptnType(int code, const std::string& text) const {
  // Made but not thrown here, so that shared code can raise errors in this component's own
  // exception type.
  return std::make_exception_ptr(EinetSNMP(code, text));
}

std::string TinetSNMP::ObjId(int index) const {
  return OnOwnerThread([&] {
    // The count and the row are read within one call on the owner thread. Only ObjId reports a bad
    // index this way, with kBadArrayIndex; ObjType and ObjValue give 0 and an empty string.
    if (index < 1 || index > Core()->Get(snmp::pObjCount, 0).value)
      TreatErr(SnmpCore::kBadArrayIndex, kBadArrayIndexText);
    return Core()->Get(snmp::pObjId, index).text();
  });
}

int32_t TinetSNMP::ObjType(int index) const {
  return OnOwnerThread([&] { return Core()->Get(snmp::pObjType, index).value; });
}

std::string TinetSNMP::ObjValue(int index) const {
  return OnOwnerThread([&] { return std::string(Core()->Get(snmp::pObjValue, index).view()); });
}

// An index outside the table gives 301 with its own text, never the
// general text of that code.
#define NET_SNMP_SET_INDEXED(number, arg)                                       \
  OnOwnerThread([&] {                                                           \
    if (int rc = Core()->Set(number, index, arg))                               \
      TreatErr(rc, rc == SnmpCore::kBadObjectIndex ? kBadObjectIndexText : ""); \
  })

void TinetSNMP::SetObjId(int index, const std::string& oid) {
  NET_SNMP_SET_INDEXED(snmp::pObjId, CoreArg::Text(oid));
}
// A type set here lasts until the next get request, which turns the types of all rows in use to
// kNull.
void TinetSNMP::SetObjType(int index, int32_t type) {
  NET_SNMP_SET_INDEXED(snmp::pObjType, CoreArg::Int(type));
}
void TinetSNMP::SetObjValue(int index, std::string_view value) {
  NET_SNMP_SET_INDEXED(snmp::pObjValue, CoreArg::Bytes(value));
}
#undef NET_SNMP_SET_INDEXED

// Arguments are matched by position, so each case must agree with the Fire call for the same event
// in order and count. The argc tests keep a shorter list from being read past its end, and an
// event without a handler is dropped. The result is 0 in each case.
int TinetSNMP::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* a) {
  auto* self = static_cast<TinetSNMP*>(owner);
  const auto u16 = [](const CoreArg& arg) { return static_cast<uint16_t>(arg.value); };
  const auto bytes = [](const CoreArg& arg) { return std::string(arg.view()); };
  switch (event) {
    case snmp::eError:
      if (self->OnError && argc >= 2) self->OnError(self, a[0].value, a[1].text());
      break;
    case snmp::eGetBulkRequest:
      if (self->OnGetBulkRequest && argc >= 6)
        self->OnGetBulkRequest(self, a[0].value, bytes(a[1]), u16(a[2]), u16(a[3]), a[4].text(),
                               u16(a[5]));
      break;
    case snmp::eGetNextRequest:
      if (self->OnGetNextRequest && argc >= 4)
        self->OnGetNextRequest(self, a[0].value, bytes(a[1]), a[2].text(), u16(a[3]));
      break;
    case snmp::eGetRequest:
      if (self->OnGetRequest && argc >= 4)
        self->OnGetRequest(self, a[0].value, bytes(a[1]), a[2].text(), u16(a[3]));
      break;
    case snmp::eGetResponse:
      if (self->OnGetResponse && argc >= 6)
        self->OnGetResponse(self, a[0].value, bytes(a[1]), u16(a[2]), u16(a[3]), a[4].text(),
                            u16(a[5]));
      break;
    case snmp::eInformRequest:
      if (self->OnInformRequest && argc >= 6)
        self->OnInformRequest(self, a[0].value, bytes(a[1]), u16(a[2]), u16(a[3]), a[4].text(),
                              u16(a[5]));
      break;
    case snmp::ePDUTrace:
      if (self->OnPDUTrace && argc >= 2) self->OnPDUTrace(self, bytes(a[0]), a[1].text());
      break;
    case snmp::eReadyToSend:
      if (self->OnReadyToSend) self->OnReadyToSend(self);
      break;
    case snmp::eSetRequest:
      if (self->OnSetRequest && argc >= 4)
        self->OnSetRequest(self, a[0].value, bytes(a[1]), a[2].text(), u16(a[3]));
      break;
    case snmp::eTrap:
      // A trap has no request id, so the community comes first here, unlike in the request and
      // response events. The last argument, the source port, is passed on as a 32-bit value.
      if (self->OnTrap && argc >= 8)
        self->OnTrap(self, bytes(a[0]), a[1].text(), a[2].text(), a[3].value, a[4].value,
                     static_cast<uint32_t>(a[5].value), a[6].text(), a[7].value);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
