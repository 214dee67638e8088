#include "net/firewall_negotiator.h"

namespace net {

void FirewallNegotiator::SetType(int type) {
  type_ = type;
  port_ = (type == fwSOCKS4 || type == fwSOCKS5) ? 1080 : 80;
}

int FirewallNegotiator::SetCredential(GrowText& field, const char* text, size_t length) {
  if (int rc = field.SetLength(length, text)) return rc;
  return length > kCredentialLimit ? field.SetLength(kCredentialLimit) : 0;
}

void FirewallNegotiator::SendFirewallRequest(int status) {
  if (status != 0 || type_ == fwNone) {
    link_.RaiseConnected(status);
    return;
  }
  // No negotiation protocol is available: refuse as a failed negotiation does.
  negotiating_ = true;
  link_.RaiseError(kFirewallError, "Firewall negotiation is not available.");
  negotiating_ = false;
  link_.RaiseConnected(kFirewallError);
  link_.CloseConnection(0);
}

void FirewallNegotiator::HandleFirewallReply(char* piece, size_t length, bool eol) {
  if (type_ == fwNone || !negotiating_) link_.RaiseDataIn(piece, length, eol);
}

void FirewallNegotiator::Disconnected(int status) {
  Reset();
  link_.RaiseDisconnected(status);
}

void FirewallNegotiator::Reset() {
  negotiating_ = false;
  reply_.Clear();
}

}  // namespace net
