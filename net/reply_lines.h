#pragma once
// IPPMsg: the reply-line layer of the command-and-reply protocols (FTP,
// HTTP, SMTP). It sends a command line, collects the server's reply one
// line at a time, and offers blocking connect, disconnect and send
// operations that pump the thread's messages while they wait.
//
// A protocol core derives from it, picks the line end and splitting mode
// (Lines()), overrides the hooks it needs and judges the reply lines itself
// (status codes, continuation lines). The deadline is the caller's: arm it
// (ArmDeadline) at the start of each action; every blocking operation here
// ends with 301 when a wait step stops (deadline, Interrupt, WM_QUIT, the
// window gone), and the wait step's text ("Timeout.", "Interrupted") stays
// as the error text.
//
// Collector: every received piece is appended to the reply text; a piece
// that ended at a line end completes the reply, and with StopAfterReply
// (the default) switches data delivery off, so the next line waits in the
// buffers until the protocol reads it (ReadReply again). A line that was
// complete before anybody waited for it (a server's greeting delivered with
// a proxy's answer) is what the next ReadReply returns.
//
// A reply line has a bound (MaxReplyLength, the protocol's to choose): a
// peer that sends more without a line end cannot make the line grow until
// the deadline. The wait then ends with 120 and its text, and the
// connection is closed, since whatever follows could not be read as a
// reply.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/grow_text.h"
#include "net/tcp_connection.h"

namespace net {

class IPPMsg : public TcpConnection {
 public:
  // A reply line longer than MaxReplyLength (the connection is closed).
  static constexpr int kReplyTooLong = 120;
  // Far above any line a mail, FTP or web server writes.
  static constexpr size_t kDefaultMaxReplyLength = 16 * 1024;

  IPPMsg(WinsockState& kind, EventCallback callback, vcl::TComponent* owner);
  ~IPPMsg() override;

  // ---- Blocking operations ----
  // 0 at once when connected; otherwise connects and waits until the
  // connection (and any firewall negotiation) stands: 0, the connect status
  // (a Winsock code, 118 for a refused negotiation), a code of Connect, or
  // 301. Every failure leaves no socket behind.
  int ConnectAndWait();
  // Closes and waits for the close: the disconnect status, or 301.
  int WaitForDisconnect();
  // Sends all bytes as they are, waiting while the socket would block; the
  // progress hook runs after each partial send. 0, a Winsock code, 301 or
  // the hook's code.
  int SendData(const char* data, size_t length);
  // Sends verb, a blank and argument (when not empty) and lineEnd as one
  // line, then waits for the next reply line (ReadReply). A null or empty
  // verb sends nothing and only waits (a server's greeting). Bytes given as
  // before (the end of a data block) go out in the same send, ahead of the
  // line.
  int SendCommand(const char* verb, const char* argument, const char* lineEnd = "\r\n",
                  std::string_view before = {});
  // Waits for the next complete reply line: 0; the reply-wait check's code;
  // 120 when the line grew past MaxReplyLength; 301 when the connection
  // closes (the error text says how: the reset's text, or the server's
  // close) or the wait step stops.
  int ReadReply();
  // Asks the running wait to end (it then returns 301).
  void Interrupt() { SocketObject::Interrupt(); }

  // The last reply line, without its line end.
  const char* LastReply() const { return reply_.c_str(); }
  size_t LastReplyLength() const { return reply_.Length(); }
  GrowText& ReplyText() { return reply_; }

  size_t MaxReplyLength() const { return maxReplyLength_; }
  void SetMaxReplyLength(size_t bytes) { maxReplyLength_ = bytes; }

  bool WaitingForReply() const { return waitingForReply_; }
  bool StopAfterReply() const { return stopAfterReply_; }
  void SetStopAfterReply(bool value) { stopAfterReply_ = value; }
  int ConnectStatus() const { return connectStatus_; }
  int DisconnectStatus() const { return disconnectStatus_; }
  // Owned by the protocol core: non-zero while a message body travels.
  uint8_t MessageMode() const { return messageMode_; }
  void SetMessageMode(uint8_t mode) { messageMode_ = mode; }

  // A file the protocol writes received data into; closed with the
  // connection.
  GrowText& LocalFileName() { return localFileName_; }
  int LocalFileHandle() const { return localFile_; }
  void SetLocalFileHandle(int fd);
  void CloseLocalFile();

 protected:
  // ---- Hooks ----
  // The protocol's error event (default: the TCP client's OnError).
  virtual void Error(int code, const char* text) { TcpConnection::EvError(code, text); }
  // After each partial send of SendData with the bytes sent so far; a
  // non-zero result ends the send with it. The default passes the count to
  // TransferProgress while MessageMode is not 0 when
  // ProgressToTransfer is chosen, and returns 0.
  virtual int Progress(size_t sent);
  // On every pass of ReadReply's wait; a non-zero result ends the wait.
  virtual int ReplyWaitCheck() { return 0; }
  // The protocol's own progress report.
  virtual void TransferProgress(size_t /*bytes*/) {}
  void SetProgressToTransfer(bool value) { progressToTransfer_ = value; }

  // The connection's connected and disconnected events, after the layer
  // has taken the status (defaults: the TCP client's events).
  virtual void ConnectedEvent(int status, const char* description) {
    TcpConnection::EvConnected(status, description);
  }
  virtual void DisconnectedEvent(int status, const char* description) {
    TcpConnection::EvDisconnected(status, description);
  }

  // The collector. A core that takes raw data (HTTP) overrides it.
  void EvDataIn(const char* text, size_t length, bool eol) override;
  void EvConnected(int status, const char* description) final;
  void EvDisconnected(int status, const char* description) final;

 private:
  int connectionLost();
  int failOverlongReply();

  GrowText reply_;
  GrowText localFileName_;
  int localFile_ = -1;
  int connectStatus_ = 0;
  int disconnectStatus_ = 0;
  uint8_t messageMode_ = 0;
  bool waitingForReply_ = false;
  bool unreadLine_ = false;
  bool stopAfterReply_ = true;
  bool progressToTransfer_ = false;
  bool replyTooLong_ = false;
  size_t maxReplyLength_ = kDefaultMaxReplyLength;
};

}  // namespace net
