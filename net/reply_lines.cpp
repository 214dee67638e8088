#include "net/reply_lines.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "net/winsock_errors.h"
#include "platform/messages/wsa_errors.h"

namespace net {

namespace {
constexpr int64_t kStepMs = 10;
// Wait steps after which a receive pass is forced: a read notification
// consumed while delivery was off must not strand a reply.
constexpr int kForcedReceiveSteps = 1000;
}  // namespace

IPPMsg::IPPMsg(WinsockState& kind, EventCallback callback, vcl::TComponent* owner)
    : TcpConnection(kind, callback, owner) {}

IPPMsg::~IPPMsg() { CloseLocalFile(); }

void IPPMsg::SetLocalFileHandle(int fd) {
  CloseLocalFile();
  localFile_ = fd;
}

void IPPMsg::CloseLocalFile() {
  if (localFile_ >= 0) ::close(localFile_);
  localFile_ = -1;
}

int IPPMsg::Progress(size_t sent) {
  if (progressToTransfer_ && messageMode_ != 0) TransferProgress(sent);
  return 0;
}

// ---- Events ---------------------------------------------------------------------

void IPPMsg::EvConnected(int status, const char* description) {
  connectStatus_ = status;
  ConnectedEvent(status, description);
}

void IPPMsg::EvDisconnected(int status, const char* description) {
  disconnectStatus_ = status;
  CloseLocalFile();
  DisconnectedEvent(status, description);
}

void IPPMsg::EvDataIn(const char* text, size_t length, bool eol) {
  if (replyTooLong_) return;
  if (reply_.Length() + length > maxReplyLength_) {
    // Nothing more is read: the wait ends and closes the connection.
    replyTooLong_ = true;
    waitingForReply_ = false;
    SetAcceptData(false);
    return;
  }
  if (reply_.Append(text, length) != 0) {
    Error(kOutOfMemory, "Out of memory in DataIn [IPPMsg].");
    return;
  }
  if (eol) {
    // A line nobody waited for (a greeting that came with a proxy's
    // answer) is kept for the next read.
    if (!waitingForReply_) unreadLine_ = true;
    waitingForReply_ = false;
    if (stopAfterReply_) SetAcceptData(false);
  }
}

// ---- Blocking operations -----------------------------------------------------------

int IPPMsg::ConnectAndWait() {
  ClearInterrupt();
  if (IsConnected()) return 0;
  reply_.Clear();
  unreadLine_ = false;
  replyTooLong_ = false;
  connectStatus_ = 0;
  disconnectStatus_ = 0;
  SetAcceptData(false);
  if (int rc = Connect()) {
    SetAcceptData(true);
    return rc;
  }
  int result;
  for (;;) {
    if (connectStatus_ != 0) {
      result = connectStatus_;
      break;
    }
    if (IsConnected()) {
      result = 0;
      break;
    }
    if (SocketHandle() == msg::INVALID_SOCKET) {
      // The proxy closed during the negotiation: no connected event comes.
      result = kInterrupted;
      break;
    }
    if (Wait(kStepMs) == 0) {
      result = kInterrupted;
      break;
    }
  }
  if (result != 0) {
    // A refused tunnel stays open and a pending socket would connect later:
    // either way the next command would talk to the wrong peer.
    if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
  }
  SetAcceptData(true);
  return result;
}

int IPPMsg::WaitForDisconnect() {
  ClearInterrupt();
  if (!IsConnected()) return 0;
  disconnectStatus_ = 0;
  if (int rc = Close(0)) return rc;
  while (IsConnected() && disconnectStatus_ == 0) {
    if (Wait(kStepMs) == 0) return kInterrupted;
  }
  return disconnectStatus_;
}

int IPPMsg::SendData(const char* data, size_t length) {
  ClearInterrupt();
  if (length == 0) return 0;
  size_t done = 0;
  for (;;) {
    const int rc = SendStep(data + done, length - done);
    done += static_cast<size_t>(BytesSent());
    if (rc != msg::WSAEWOULDBLOCK || done >= length) return rc == msg::WSAEWOULDBLOCK ? 0 : rc;
    if (Wait(kStepMs) == 0) return kInterrupted;
    if (int hook = Progress(done)) return hook;
  }
}

int IPPMsg::SendCommand(const char* verb, const char* argument, const char* lineEnd,
                        std::string_view before) {
  waitingForReply_ = true;
  if (!unreadLine_) reply_.Clear();
  SetAcceptData(false);
  if (verb && *verb) {
    std::string line(before);
    line += verb;
    if (argument && *argument) {
      line += ' ';
      line += argument;
    }
    if (lineEnd) line += lineEnd;
    if (int rc = SendData(line.data(), line.size())) {
      waitingForReply_ = false;
      SetAcceptData(true);
      return rc;
    }
  }
  return ReadReply();
}

int IPPMsg::ReadReply() {
  ClearInterrupt();
  if (unreadLine_) {
    unreadLine_ = false;
    waitingForReply_ = false;
    return 0;
  }
  reply_.Clear();
  waitingForReply_ = true;
  SetAcceptData(true);
  for (int steps = 1;; ++steps) {
    if (replyTooLong_) return failOverlongReply();
    if (!waitingForReply_) return 0;
    if (int rc = ReplyWaitCheck()) return rc;
    if (!IsConnected() && !Negotiator().Negotiating()) return connectionLost();
    if (Wait(kStepMs) == 0) return kInterrupted;
    if (steps % kForcedReceiveSteps == 0 && AcceptData()) SetAcceptData(true);
  }
}

int IPPMsg::connectionLost() {
  // The failure names its cause: a reset ("Connection reset by peer") or
  // the server's own close.
  if (disconnectStatus_ != 0)
    SetErrorTextf("%s", WinsockErrorText(disconnectStatus_).c_str());
  else
    SetErrorText("The server closed the connection.");
  return kInterrupted;
}

int IPPMsg::failOverlongReply() {
  reply_.Clear();
  if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
  SetErrorTextf("Reply line longer than %d bytes: connection closed.", static_cast<int>(maxReplyLength_));
  return kReplyTooLong;
}

}  // namespace net
