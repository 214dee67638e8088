/*
 * Declares a numbered property, method and event interface and the two classes on either side of
 * it. The component holds no property values: its accessors pass a number from the tables to the
 * core, which answers from its own fields or the shared datagram ones. Events travel back by
 * number to FireEvents, which calls the matching handler. Both sides take their numbers from the
 * same tables, so a name's position is part of the contract.
 */
#pragma once
// TinetICMPPort: ICMP messages of any type over a raw IPv4 socket (root or
// CAP_NET_RAW). Its core, IcmpPort, adds no identifier or sequence fields:
// whatever follows the 4-byte header is the caller's data. Received
// datagrams lose their IP header (by its own length, options included) and
// arrive in OnDataIn with the checksum verdict; one shorter than 4 bytes
// gives OnError 119. The ping core is this core with a reply matcher.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/component_runtime.h"
#include "net/datagram_port.h"
#include "net/icmp_message.h"

namespace net {

namespace icmpport {

// A name's place, counted from 1, is its number: AcceptData is 1, MaxMessageSize 7, WinsockStatus
// 21. Adding a name means changing the table size too, and it shifts the numbers of all names
// behind it.
constexpr NameTable<21> kProperties{"AcceptData",        "Active",         "DataToSend",
                                    "DontRoute",         "InBufferSize",   "LocalHost",
                                    "MaxMessageSize",    "MessageSubType", "MessageType",
                                    "OutBufferSize",     "QOSFlags",       "RemoteHost",
                                    "SocketHandle",      "TimeToLive",     "UseConnection",
                                    "WinsockInfo",       "WinsockLoaded",  "WinsockMaxDatagramSize",
                                    "WinsockMaxSockets", "WinsockPath",    "WinsockStatus"};
constexpr NameTable<2> kMethods{"DoEvents", "Send"};
constexpr NameTable<3> kEvents{"DataIn", "Error", "ReadyToSend"};
// The build stops if a name is inserted out of order.
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

// Makes a constant from a name by looking it up at compile time: NET_P(Active) defines pActive as
// 2. No number is written by hand, so the constants follow the table.
#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(AcceptData)
NET_P(Active) NET_P(DataToSend) NET_P(DontRoute) NET_P(InBufferSize) NET_P(LocalHost)
    NET_P(MaxMessageSize) NET_P(MessageSubType) NET_P(MessageType) NET_P(OutBufferSize)
        NET_P(QOSFlags) NET_P(RemoteHost) NET_P(SocketHandle) NET_P(TimeToLive) NET_P(UseConnection)
            NET_P(WinsockInfo) NET_P(WinsockLoaded) NET_P(WinsockMaxDatagramSize)
                NET_P(WinsockMaxSockets) NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
                    constexpr int mDoEvents = names::number(kMethods, "DoEvents");
// The second of two methods, so 2; DoEvents is 1.
constexpr int mSend = names::number(kMethods, "Send");
// Events are numbered the same way: DataIn 1, Error 2, ReadyToSend 3. Core and component both
// switch on these constants.
constexpr int eDataIn = names::number(kEvents, "DataIn");
constexpr int eError = names::number(kEvents, "Error");
constexpr int eReadyToSend = names::number(kEvents, "ReadyToSend");
// Pins sample numbers from the start, middle and end of the table, so an insertion or removal that
// moves one of them fails to compile.
static_assert(pAcceptData == 1 && pMaxMessageSize == 7 && pTimeToLive == 14 &&
              pWinsockStatus == 21);

}  // namespace icmpport

// The core behind the component: it builds and sends messages, checks received ones and raises
// events through the callback. Derived cores can change what happens to a well-formed message by
// overriding MessageReceived, leaving socket setup and parsing as they are.
class IcmpPort : public DatagramPort {
 public:
  // The same value as kIcmpMessageTooShort; reported in the error event and returned by
  // DataReceived.
  static constexpr int kMessageTooShort = 119;

  IcmpPort(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner);

  // The capacity is never below 4, as both places here that set it add the header to a size of at
  // least 0.
  int MaxMessageSize() const { return static_cast<int>(bufferCapacity_) - 4; }
  // Clamps the size to 0 through 65536. Fails without changing anything while the port is active.
  int SetMaxMessageSize(int32_t size);
  uint8_t MessageType() const { return messageType_; }
  void SetMessageType(uint8_t type) { messageType_ = type; }
  // Takes effect when the socket is next prepared, which is why an active port refuses it.
  int SetUseConnection(bool use);
  // One message: MessageType, MessageSubType, the checksum, the data.
  int Send(std::string_view data);

 protected:
  int PrepareSocket(SOCKET s) override;
  // Strips the IP header, then hands the message on or raises the error event; 0 means it was
  // handed on.
  int DataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) override;
  // A well-formed message; the port raises OnDataIn.
  virtual void MessageReceived(const IcmpMessage& message, uint32_t source);
  void EvError(int code, const char* description) override;
  void EvReadyToSend() override;
  // Index is ignored by this core, here and in SetProperty: none of its own properties is an
  // array.
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

 private:
  // Type and code become bytes 0 and 1 of each message sent. Both start at 0, which is an echo
  // reply, so a caller who wants an echo request must set the type to 8.
  uint8_t messageType_ = 0;
  uint8_t messageCode_ = 0;
  std::string scratch_;
};

// The exception type OwnExcptnType builds from a code and a text.
NET_EINET_CLASS(EinetICMPPort)

using TICMPDataInEvent = std::function<void(vcl::TObject* Sender, uint8_t MessageType,
                                            uint8_t MessageSubType, const std::string& MessageData,
                                            bool Checksum, const std::string& SourceAddress)>;
using TReadyToSendNotify = std::function<void(vcl::TObject* Sender)>;

// One state for all ICMP port components, separate from the one the IP port uses.
WinsockState& ICMPPortWinsock();

// The component users work with. Its accessors are thin: each getter or setter names a property
// number and the core does the checking, so limits and active-state rules belong in IcmpPort and
// not here. Only the event handlers are stored in this class.
class TinetICMPPort : public TinetCore {
  VCL_CLASS(TinetICMPPort)
 public:
  explicit TinetICMPPort(vcl::TComponent* owner);
  ~TinetICMPPort() override;
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  bool AcceptData() const { return GetBool(icmpport::pAcceptData); }
  void SetAcceptData(bool v) { SetBool(icmpport::pAcceptData, v); }
  bool Active() const { return GetBool(icmpport::pActive); }
  void SetActive(bool v) { SetBool(icmpport::pActive, v); }
  // Sends the data straight away, by the same core method as Send; there is no getter because
  // nothing is kept.
  void StringDataToSend(std::string_view data) { SetBytes(icmpport::pDataToSend, data); }
  bool DontRoute() const { return GetBool(icmpport::pDontRoute); }
  void SetDontRoute(bool v) { SetBool(icmpport::pDontRoute, v); }
  int32_t InBufferSize() const { return GetInt(icmpport::pInBufferSize); }
  void SetInBufferSize(int32_t v) { SetInt(icmpport::pInBufferSize, v); }
  std::string LocalHost() const { return GetText(icmpport::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(icmpport::pLocalHost, v); }
  uint16_t MaxMessageSize() const {
    return static_cast<uint16_t>(GetInt(icmpport::pMaxMessageSize));
  }
  // Wider than the getter, so a value past 65535 reaches the core's clamp instead of wrapping
  // here.
  void SetMaxMessageSize(int32_t v) { SetInt(icmpport::pMaxMessageSize, v); }
  uint8_t MessageSubType() const { return static_cast<uint8_t>(GetInt(icmpport::pMessageSubType)); }
  // The ICMP code byte: with type 3, for instance, 1 stands for an unreachable host.
  void SetMessageSubType(uint8_t v) { SetInt(icmpport::pMessageSubType, v); }
  uint8_t MessageType() const { return static_cast<uint8_t>(GetInt(icmpport::pMessageType)); }
  void SetMessageType(uint8_t v) { SetInt(icmpport::pMessageType, v); }
  int32_t OutBufferSize() const { return GetInt(icmpport::pOutBufferSize); }
  void SetOutBufferSize(int32_t v) { SetInt(icmpport::pOutBufferSize, v); }
  uint16_t QOSFlags() const { return static_cast<uint16_t>(GetInt(icmpport::pQOSFlags)); }
  void SetQOSFlags(uint16_t v) { SetInt(icmpport::pQOSFlags, v); }
  std::string RemoteHost() const { return GetText(icmpport::pRemoteHost); }
  void SetRemoteHost(const std::string& v) { SetText(icmpport::pRemoteHost, v); }
  int32_t SocketHandle() const { return GetInt(icmpport::pSocketHandle); }
  uint16_t TimeToLive() const { return static_cast<uint16_t>(GetInt(icmpport::pTimeToLive)); }
  // Zero leaves the system's default in place, because the core then skips the socket option. The
  // same holds for QOSFlags.
  void SetTimeToLive(uint16_t v) { SetInt(icmpport::pTimeToLive, v); }
  bool UseConnection() const { return GetBool(icmpport::pUseConnection); }
  // The core rejects a change while the port is active, so set it before SetActive(true).
  void SetUseConnection(bool v) { SetBool(icmpport::pUseConnection, v); }
  std::string WinsockInfo() const { return GetText(icmpport::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(icmpport::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(icmpport::pWinsockLoaded, v); }
  int32_t WinsockMaxDatagramSize() const { return GetInt(icmpport::pWinsockMaxDatagramSize); }
  int32_t WinsockMaxSockets() const { return GetInt(icmpport::pWinsockMaxSockets); }
  std::string WinsockPath() const { return GetText(icmpport::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(icmpport::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(icmpport::pWinsockStatus); }

  // Gives the core one bounded wait, during which events can fire.
  void DoEvents() { Call(icmpport::mDoEvents, nullptr, 0); }
  void Send(std::string_view data) {
    // The argument array lives on the stack, and the data must stay valid until Call returns.
    CoreArg args[1] = {CoreArg::Bytes(data)};
    Call(icmpport::mSend, args, 1);
  }

  // Handlers may be left empty: FireEvents tests each one before calling it.
  TICMPDataInEvent OnDataIn;
  TErrorEvent OnError;
  TReadyToSendNotify OnReadyToSend;

 private:
  // Static, so it can be passed as a plain callback; the object arrives as owner.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
