#include "net/ping.h"

#include "platform/messages/clock.h"

namespace net {

Ping::Ping() {
  SetMessageType(kIcmpEchoRequest);
  SetTimeout(10);
}

int Ping::PingHost(const std::string& host) {
  responseSource_.clear();
  if (host.empty()) {
    SetActive(false);
    return 0;
  }
  SetActive(false);
  if (packetSize_ - 4 > MaxMessageSize()) return fail(kPortMessageTooLong, "Message can't be longer than MaxMessageSize.");
  if (int rc = DatagramPort::SetRemoteHost(host)) return rc;
  if (int rc = SetActive(true)) return rc;

  auto finish = [this](int result) {
    const std::string text = lastErrorText();
    SetActive(false);
    clearErrorText();
    if (!text.empty()) fail(result, text.c_str());
    return result;
  };

  armDeadline();
  unreachableCode_ = -1;
  identifier_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) +
                static_cast<uint32_t>(msg::tickCount64() + static_cast<int64_t>(Timeout()) * 1000);
  const std::string request = BuildEchoRequest(MessageType(), packetSize_, identifier_);
  startTick_ = msg::tickCount64();
  if (int rc = sendDatagram(request)) return finish(rc);

  clearErrorText();
  while (Active()) {
    if (!waitForSocketEvents(10)) {
      responseTime_ = 0;
      return finish(kInterrupted);
    }
  }
  if (unreachableCode_ == -1) return finish(0);
  fail(kPingUnreachable, UnreachableText(unreachableCode_).c_str());
  return finish(kPingUnreachable);
}

void Ping::messageReceived(const IcmpMessage& message, uint32_t source) {
  const PingMatch match = MatchPingReply(message, identifier_);
  if (match == PingMatch::None) return;
  if (match == PingMatch::Unreachable) unreachableCode_ = message.code;
  responseSource_ = addressText(source).substr(0, 19);
  responseTime_ = msg::tickCount64() - startTick_;
  SetActive(false);  // deferred to the end of the read loop
}

}  // namespace net
