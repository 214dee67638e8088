/*
 * Runs FTP sessions over two connections: the core itself is the control connection, and data_
 * carries files and listings. Requests arrive through SetProperty or DoMethod at Perform, which
 * lets one action run at a time, logs on when needed and hands over to perform. ExecuteCommand
 * sends one command and reads replies until the judge decides; transfer wraps it with opening the
 * data connection and waiting for its end. The data connection's events open, fill and close the
 * local file, while uploads are pumped from ReplyWaitCheck during waits. dataMode_, position_,
 * localFd_ and commandSent_ tie these parts together. The TinetFTP wrapper turns core events into
 * its own.
 */
#include "net/ftp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "net/winsock_errors.h"
#include "platform/messages/wsa_errors.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

namespace {
// Bytes read from the file per upload step. The buffer is on the stack, and this is also the most
// that has to be read again after a partial send.
constexpr size_t kUploadPiece = 4096;
constexpr int32_t kDataBufferSize = 65536;
}  // namespace

// Created on the first call and shared by the control and data connections of every FTP core.
WinsockState& FTPWinsock() {
  static WinsockState state;
  return state;
}

// The data connection: a TCP connection of the same thread whose events go
// to the FTP core.
class FtpCore::DataConnection : public TcpConnection {
 public:
  // No callback and no owner are passed: the events reach the core through the overrides below.
  // The core owns this object, so core_ outlives it.
  explicit DataConnection(FtpCore& core) : TcpConnection(FTPWinsock(), nullptr, nullptr), core_(core) {
    SetProperty(ipport::pInBufferSize, 0, CoreArg::Int(kDataBufferSize));
    SetProperty(ipport::pOutBufferSize, 0, CoreArg::Int(kDataBufferSize));
    Lines().SetCapacity(kDataBufferSize);
  }

 protected:
  void EvConnected(int status, const char*) override { core_.dataConnected(status); }
  void EvDataIn(const char* text, size_t length, bool) override { core_.dataIn(text, length); }
  void EvDisconnected(int, const char*) override { core_.dataClosed(); }
  void EvError(int code, const char* description) override { core_.fireError(code, description); }
  // Nothing to do here, as ReplyWaitCheck sends the next piece when the wait calls it.
  void EvReadyToSend() override {}

 private:
  FtpCore& core_;
};

// 21 is FTP's usual control port. The data connection's constructor only stores the reference to
// this core and sets buffer sizes, so it can be made while the core is still under construction.
FtpCore::FtpCore(EventCallback callback, vcl::TComponent* owner) : IPPMsg(FTPWinsock(), callback, owner) {
  SetEol("\r\n", 2);
  Lines().SetMode(LineBuffer::Mode::AnyOf);
  SetRemotePort(21);
  data_ = std::make_unique<DataConnection>(*this);
}

FtpCore::~FtpCore() {
  DetachEvents();
  Interrupt();
  closeLocal();
  closeListener();
  // The data connection goes while the rest of the core is still whole, because its event
  // overrides call into the core.
  data_.reset();
}

// ---- Events ----------------------------------------------------------------------

void FtpCore::trail(int direction, const std::string& text) {
  // Direction 0 is a command sent, 1 a reply line received and 2 a note of the client's own.
  Fire(ftp::ePITrail, {CoreArg::Int(direction), CoreArg::Text(text)});
}

// Only raises the event. The error text and the result of the running action are set separately,
// so callers that also fail the action must do both.
void FtpCore::fireError(int code, const char* text) {
  Fire(ftp::eError, {CoreArg::Int(code), CoreArg::Text(text)});
}

void FtpCore::ConnectedEvent(int status, const char* description) {
  // There is no event of its own for a connect: success shows as a trail note, failure as an error
  // event.
  if (status != 0) {
    const std::string text = std::string("Failed to connect: ") + description;
    fireError(kConnectionFailure, text.c_str());
  } else {
    trail(2, "Connected.");
  }
}

void FtpCore::DisconnectedEvent(int status, const char* description) {
  if (status != 0) {
    const std::string text = std::string("Disconnected: ") + description;
    fireError(kConnectionFailure, text.c_str());
  } else {
    trail(2, "Disconnected.");
  }
}

// ---- Commands --------------------------------------------------------------------

int FtpCore::ExecuteCommand(const char* verb, const std::string& argument) {
  // logon calls this without a verb right after connecting, so that the server's greeting is
  // judged like a reply. The trail then shows no command.
  if (verb && *verb) {
    std::string shown = verb;
    if (!argument.empty()) shown += " " + argument;
    // Only the text for the event is cut to kNameLimit; the command itself is sent in full.
    trail(0, shown.substr(0, kNameLimit));
  }
  // ABOR can bring two replies, 426 for the transfer cut short and 226 for the command itself, so
  // the judge is told when it reads for ABOR.
  judge_.Start(verb && std::strcmp(verb, "ABOR") == 0);
  int rc = SendCommand(verb, argument.c_str(), "\r\n");
  for (;;) {
    if (rc != 0) return rc;
    SetAcceptData(false);
    const std::string line = LastReply();
    trail(1, line);
    // Wait means this line does not settle the command. A download is answered with 150 before the
    // data and 226 after it, and only the second ends the loop. That is why this call lasts for
    // most of a transfer.
    switch (judge_.Line(line)) {
      case FtpReplyJudge::Verdict::Success:
        return 0;
      case FtpReplyJudge::Verdict::Failure:
        // The reply is passed as an argument and not as the format, since a server's text may
        // contain percent signs.
        SetErrorTextf("%s", line.c_str());
        return kReplyFailure;
      case FtpReplyJudge::Verdict::Wait:
        break;
    }
    rc = ReadReply();
  }
}

// ---- Actions ---------------------------------------------------------------------

int FtpCore::Perform(int action) {
  // Event handlers can call in here while an action is waiting. Only idle and abort get through
  // then, as both are meant to break into it.
  if (action_ != 0 && action != ftp::ftpIdle && action != ftp::ftpAbort) {
    SetErrorText("Busy performing current action.");
    return kBusy;
  }
  // Idle is no action of its own: it interrupts the running one and leaves action_ and the
  // deadline alone.
  if (action == ftp::ftpIdle) {
    Interrupt();
    return 0;
  }
  ArmDeadline();
  ClearInterrupt();
  ClearErrorText();
  // Other actions log on by themselves when there is no connection. Logon does that as its own
  // work, and logoff would have nothing to log off from.
  if (!IsConnected() && action != ftp::ftpLogon && action != ftp::ftpLogoff) {
    if (int rc = logon()) {
      interruptedText(rc);
      return rc;
    }
  }
  // An abort can run inside a download's wait. action_ then goes from download to abort and back,
  // so the download still counts as busy; for the outermost action it returns to 0.
  const int previous = action_;
  action_ = action;
  const int rc = perform(action);
  action_ = previous;
  // A failed action must not leave the data side waiting: the passive connection is closed, or in
  // active mode the listening port.
  if (rc != 0) {
    if (passive_) data_->Close(0);
    else closeListener();
    interruptedText(rc);
  }
  return rc;
}

// A wait that stopped says why ("Timeout.", a lost connection's reason);
// "Interrupted" only when nothing more is known.
void FtpCore::interruptedText(int rc) {
  if (rc == kInterrupted && *GetLastError() == '\0') SetErrorText("Interrupted");
}

int FtpCore::logon() {
  // On an open connection the connect and the greeting are skipped, and user, password and type
  // are sent again.
  if (!IsConnected()) {
    trail(2, "Connecting to FTP server.");
    if (int rc = ConnectAndWait()) return rc;
    if (int rc = ExecuteCommand(nullptr)) return rc;
  }
  if (!user_.empty())
    if (int rc = ExecuteCommand("USER", user_)) return rc;
  if (!password_.empty())
    if (int rc = ExecuteCommand("PASS", password_)) return rc;
  // A mode chosen before the connect takes effect here: 1 is ASCII, 2 is binary. Any other value
  // sends no TYPE and keeps the server's default.
  if (transferMode_ == 1) return ExecuteCommand("TYPE", "A");
  if (transferMode_ == 2) return ExecuteCommand("TYPE", "I");
  return 0;
}

// Always succeeds: the connection is closed even when QUIT fails. The note about forcing it is
// left out for an interruption.
int FtpCore::logoff() {
  if (IsConnected()) {
    const int rc = ExecuteCommand("QUIT");
    if (rc != 0 && rc != kInterrupted) trail(2, "Forcing disconnection from FTP server.");
  }
  Close(0);
  return 0;
}

int FtpCore::perform(int action) {
  using namespace ftp;
  switch (action) {
    case ftpAbort: {
      const WinsockState& ws = Winsock();
      const int on = 1;
      ws.setsockopt(SocketHandle(), SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
      static const char kInterruptAndMark[] = {'\xFF', '\xF4', '\xFF', '\xF2'};
      // Interrupt and mark go as urgent data ahead of ABOR, as FTP's Telnet rules describe, so
      // that a server busy sending a file takes notice. Closing the data connection then also ends
      // the loop in waitForTransfer of the transfer being aborted.
      ws.send(SocketHandle(), kInterruptAndMark, sizeof kInterruptAndMark, MSG_OOB);
      data_->Close(0);
      return ExecuteCommand("ABOR");
    }
    case ftpLogon: return logon();
    case ftpLogoff: return logoff();
    // Without a local file the bytes are handed out in transfer events (mode 1); with one they are
    // written to it (mode 3).
    case ftpDownload: return transfer(localFile_.empty() ? 1 : 3, "RETR");
    case ftpUpload:
    case ftpAppend:
      if (remoteFile_.empty()) {
        SetErrorText("Please specify a remote file for upload.");
        return 146;
      }
      [[fallthrough]];
    // With STOU the server picks the name, so the check for a remote file above does not apply,
    // but a local file is still needed.
    case ftpStoreUnique: {
      if (localFile_.empty()) {
        SetErrorText("Please specify a local file for upload.");
        return 145;
      }
      // Opened only to see whether it can be read, before anything is sent to the server. The real
      // open happens in dataConnected, where a failure can only be raised as an event.
      const int probe = ::open(rtl::mapWindowsPath(localFile_).c_str(), O_RDONLY | O_CLOEXEC);
      if (probe < 0) {
        SetErrorText("Can't open LocalFile for reading.");
        return 145;
      }
      ::close(probe);
      return transfer(2, action == ftpUpload ? "STOR" : action == ftpAppend ? "APPE" : "STOU");
    }
    case ftpDeleteFile: return ExecuteCommand("DELE", remoteFile_);
    case ftpRenameFile:
      // RNTO is valid only directly after an accepted RNFR, so a refusal of the old name ends the
      // action.
      if (int rc = ExecuteCommand("RNFR", remoteFile_)) return rc;
      return ExecuteCommand("RNTO", altFile_);
    case ftpListDirectory: return transfer(4, "NLST");
    case ftpListDirectoryLong: return transfer(5, "LIST");
    case ftpMakeDirectory: return ExecuteCommand("MKD", remoteFile_);
    case ftpRemoveDirectory: return ExecuteCommand("RMD", remoteFile_);
    case kTypeAscii:
    case kTypeBinary: {
      const int rc = ExecuteCommand("TYPE", action == kTypeAscii ? "A" : "I");
      // The mode is recorded only once the server has accepted it, so the property does not run
      // ahead of the session.
      if (rc == 0) transferMode_ = action == kTypeAscii ? 1 : 2;
      return rc;
    }
    case kChangeDirectory:
      if (remotePath_ == "..") return ExecuteCommand("CDUP");
      return ExecuteCommand("CWD", remotePath_);
    // The whole command line goes as the verb, with no separate argument.
    case kRawCommand: return ExecuteCommand(command_.c_str());
    default: return msg::WSAEINVAL;
  }
}

int FtpCore::transfer(int mode, const char* verb) {
  if (int rc = openDataConnection(mode)) return rc;
  // REST has to come directly before the transfer command, so it follows PASV or PORT.
  // dataConnected moves the local file to the same offset.
  if (!startByte_.empty())
    if (int rc = ExecuteCommand("REST", startByte_)) return rc;
  // The upload may only start once the server has its command: a server
  // that connects at once on PORT would otherwise get the file before it.
  commandSent_ = true;
  uploadCarried_ = false;
  int rc = ExecuteCommand(verb, remoteFile_);
  // The server can only have the whole file once the data connection has
  // carried it to its end: a confirmation before that (a data connection
  // that never came, or was refused for its address) is no upload.
  const bool carried = uploadCarried_;
  if (rc == 0) rc = waitForTransfer();
  // Keeps the pump idle in the waits of later commands.
  commandSent_ = false;
  if (rc == 0 && mode == 2 && !carried) {
    SetErrorText("Upload failed: the data connection did not carry the whole file.");
    rc = kUploadNotCarried;
  }
  return rc;
}

// The server's final reply may arrive before the last data has been read, so the transfer ends
// only when the data socket is gone. If no data connection ever came, the loop ends at once.
int FtpCore::waitForTransfer() {
  while (data_->SocketHandle() != msg::INVALID_SOCKET) {
    if (ReplyWaitCheck() == 0 && Wait(10) == 0) return kInterrupted;
  }
  DrainMessages(100);
  return 0;
}

int FtpCore::openDataConnection(int mode) {
  dataMode_ = mode;
  // Listings (modes 4 and 5) are split at line ends so that dataIn gets one line per call. File
  // bytes must pass unsplit, so no line end is set for them.
  data_->SetEol(mode >= 4 ? "\r\n" : "", mode >= 4 ? 2 : 0);
  const WinsockState& ws = Winsock();
  if (passive_) {
    data_->Close(0);
    if (int rc = ExecuteCommand("PASV")) return rc;
    uint32_t address = 0;
    uint16_t port = 0;
    // The reply to PASV names the port in two numbers, high byte first: 4,56 is 4*256+56, port
    // 1080.
    if (!ParsePasvReply(LastReply(), address, port)) {
      fireError(kReplyFailure, "Unexpected server reply.");
      SetErrorText("Unexpected server reply.");
      return kReplyFailure;
    }
    if (int rc = data_->SetRemoteHost(DottedAddress(address).c_str())) return rc;
    if (int rc = data_->SetRemotePort(port)) return rc;
    // The outcome of this connect arrives through dataConnected.
    return data_->Connect();
  }
  closeListener();
  data_->Close(0);
  const SOCKET s = ws.socket(AF_INET, SOCK_STREAM, 0);
  if (s == msg::INVALID_SOCKET) return ws.WSAGetLastError();
  const int on = 1;
  ws.setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The zeroed structure means any local address and port 0, so the system chooses a free port.
  // getsockname then reads back which one, for the PORT command.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t len = sizeof a;
  if (ws.bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ws.getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ws.listen(s, 1) != 0 ||
      ws.WSAAsyncSelect(s, Window(), kTcpSocketMessage, msg::FD_ACCEPT) != 0) {
    // Taken before closesocket, which could replace the last error.
    const int err = ws.WSAGetLastError();
    ws.closesocket(s);
    return err;
  }
  listener_ = s;
  // The listener is bound to no particular address, so the one to announce comes from the control
  // connection: the server already reaches this host there.
  sockaddr_in local{};
  len = sizeof local;
  ws.getsockname(SocketHandle(), reinterpret_cast<sockaddr*>(&local), &len);
  const auto* b = reinterpret_cast<const uint8_t*>(&local.sin_addr.s_addr);
  const uint16_t port = ntohs(a.sin_port);
  char text[64];
  // The address bytes are in network order, so b[0] is the first number. Port 50000 becomes
  // 195,80, as 195*256+80 is 50000.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", b[0], b[1], b[2], b[3], port >> 8, port & 0xFF);
  return ExecuteCommand("PORT", text);
}

void FtpCore::closeListener() {
  // Harmless without a listener, so every path can call it. The notification is switched off
  // before the socket is closed, and listener_ is reset so that WindowProc no longer matches its
  // number.
  if (listener_ == msg::INVALID_SOCKET) return;
  Winsock().WSAAsyncSelect(listener_, Window(), kTcpSocketMessage, 0);
  Winsock().closesocket(listener_);
  listener_ = msg::INVALID_SOCKET;
}

msg::LRESULT FtpCore::WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
  // The listener shares the message number with the control connection, so the socket in wParam
  // tells them apart. What belongs to the listener ends here; the rest goes to the base class.
  if (message == kTcpSocketMessage && listener_ != msg::INVALID_SOCKET && static_cast<SOCKET>(wParam) == listener_) {
    if (msg::WSAGETSELECTEVENT(lParam) == msg::FD_ACCEPT) onAccept();
    return 0;
  }
  return IPPMsg::WindowProc(message, wParam, lParam);
}

void FtpCore::onAccept() {
  const WinsockState& ws = Winsock();
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const SOCKET s = ws.accept(listener_, reinterpret_cast<sockaddr*>(&from), &len);
  if (s == msg::INVALID_SOCKET) {
    fireError(311, "Failed to accept new socket.");
    return;
  }
  // Only the server may connect: anyone else could inject into or take a
  // transfer. The listener stays for the server's own connection.
  sockaddr_in server{};
  len = sizeof server;
  // When the server's address cannot be read, the newcomer is refused too.
  if (ws.getpeername(SocketHandle(), reinterpret_cast<sockaddr*>(&server), &len) != 0 ||
      server.sin_addr.s_addr != from.sin_addr.s_addr) {
    ws.closesocket(s);
    return;
  }
  // One connection serves one transfer: the old data socket and the listener are gone before the
  // new socket is taken over.
  data_->Close(0);
  closeListener();
  if (data_->AdoptConnected(s) != 0) fireError(312, "Error calling WSAAsyncSelect on new socket.");
}

// ---- Data connection -----------------------------------------------------------------

void FtpCore::closeLocal() {
  // -1 stands for no open file. dataIn and ReplyWaitCheck test for it, so closing also stops
  // further writing or pumping.
  if (localFd_ >= 0) ::close(localFd_);
  localFd_ = -1;
}

void FtpCore::dataConnected(int status) {
  if (status != 0) return;
  // Positions count from the start of the whole file: a start byte of "1000" makes the first
  // received or sent byte number 1000 on both sides.
  position_ = startByte_.empty() ? 0 : std::strtoll(startByte_.c_str(), nullptr, 10);
  closeLocal();
  const std::string path = rtl::mapWindowsPath(localFile_);
  if (dataMode_ == 2) {
    localFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (localFd_ < 0) {
      fireError(3, "Error opening local file.");
    } else if (::lseek(localFd_, position_, SEEK_SET) < 0) {
      closeLocal();
      fireError(8, "Error opening local file.");
    }
  } else if (dataMode_ == 3) {
    const bool restart = !startByte_.empty();
    // A restart leaves out O_TRUNC, since the part before the start byte must survive. Without a
    // restart an existing file is emptied first.
    localFd_ = ::open(path.c_str(), restart ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC),
                      0644);
    if (localFd_ < 0) {
      fireError(4, "Error opening local file.");
    } else if (restart && ::lseek(localFd_, position_, SEEK_SET) < 0) {
      closeLocal();
      fireError(8, "Error opening local file.");
    }
  }
  Fire(ftp::eStartTransfer, {});
}

void FtpCore::dataIn(const char* text, size_t length) {
  position_ += static_cast<int64_t>(length);
  switch (dataMode_) {
    case 1:
      Fire(ftp::eTransfer, {CoreArg::Int(static_cast<int32_t>(position_)), CoreArg::Bytes(text, length)});
      break;
    case 3: {
      if (localFd_ >= 0) {
        // write may take only part of the piece, so the loop goes on with the rest. After an error
        // the file is closed, and later pieces are no longer written.
        size_t done = 0;
        while (done < length) {
          const ssize_t n = ::write(localFd_, text + done, length - done);
          if (n <= 0) {
            closeLocal();
            fireError(7, "Error writing to local file.");
            break;
          }
          done += static_cast<size_t>(n);
        }
      }
      // The bytes went to the file, so the event reports only the position.
      Fire(ftp::eTransfer, {CoreArg::Int(static_cast<int32_t>(position_)), CoreArg::Text("")});
      break;
    }
    case 4:
    case 5: {
      FtpDirEntry e;
      // Lines the parser does not accept as an entry raise no event.
      if (ParseFtpListLine(std::string_view(text, length), dataMode_ == 5, e))
        Fire(ftp::eDirList, {CoreArg::Text(e.line), CoreArg::Text(e.name), CoreArg::Bool(e.isDir),
                             CoreArg::Int(e.size), CoreArg::Text(e.time)});
      break;
    }
    default:
      break;
  }
}

void FtpCore::dataClosed() {
  // The file is closed before the event, so a handler can already open or move it.
  closeLocal();
  Fire(ftp::eEndTransfer, {});
}

// The upload pump: feeds the data connection while its socket takes the
// pieces, and ends the upload by closing it at the end of the file.
int FtpCore::ReplyWaitCheck() {
  // Pieces flow only in an upload whose command has been sent, with the file open and the data
  // connection up. In all other waits this is a no-op.
  if (dataMode_ != 2 || !commandSent_ || localFd_ < 0 || !data_->IsConnected()) return 0;
  struct stat st {};
  char buffer[kUploadPiece];
  for (;;) {
    // The size is asked anew on each turn, so a file that is still growing is followed. An empty
    // file ends here on the first pass, as 0 >= 0. Closing the data connection is what tells the
    // server that the file is complete.
    if (::fstat(localFd_, &st) == 0 && position_ >= st.st_size) {
      closeLocal();
      data_->Close(0);
      uploadCarried_ = true;
      return 0;
    }
    const ssize_t n = ::read(localFd_, buffer, sizeof buffer);
    if (n < 0) {
      SetErrorText("Error reading from local file.");
      return 144;
    }
    // The file ended sooner than its size promised, for example because it was cut meanwhile.
    // Moving the position to that size lets the next turn take the end branch.
    if (n == 0) {
      position_ = st.st_size;
      continue;
    }
    const int rc = data_->SendStep(buffer, static_cast<size_t>(n));
    const int32_t sent = rc == 0 ? static_cast<int32_t>(n) : data_->BytesSent();
    if (rc != 0 && rc != msg::WSAEWOULDBLOCK) return rc;
    if (sent < n) {
      // Goes back to the first byte not sent: with 4096 read and 1000 sent the offset moves by
      // -3096. lseek returns the new offset, which becomes the position.
      const off_t back = ::lseek(localFd_, -(static_cast<off_t>(n) - sent), SEEK_CUR);
      if (back < 0) {
        SetErrorText("Error seeking in local file.");
        return 144;
      }
      position_ = back;
    } else {
      position_ += n;
    }
    Fire(ftp::eTransfer, {CoreArg::Int(static_cast<int32_t>(position_)), CoreArg::Text("")});
    if (rc == msg::WSAEWOULDBLOCK) return 0;  // FD_WRITE wakes the wait
  }
}

// ---- Numbered interface ----------------------------------------------------------------

void FtpCore::setName(std::string& field, const char* text) {
  // A null text is stored as empty, and longer names are cut at kNameLimit.
  field = text ? text : "";
  if (field.size() > kNameLimit) field.resize(kNameLimit);
}

CoreArg FtpCore::GetProperty(int number, int) {
  using namespace ftp;
  switch (number) {
    case pAction: return CoreArg::Int(action_);
    case pAltFile: return CoreArg::Text(altFile_);
    case pConnected: return CoreArg::Bool(IsConnected());
    // The firewall and host settings live in the TCP layer, which has its own property numbers, so
    // they are translated here.
    case pFirewallData: return TcpConnection::GetProperty(ipport::pFirewallData, 0);
    case pFirewallHost: return TcpConnection::GetProperty(ipport::pFirewallHost, 0);
    case pFirewallPassword: return TcpConnection::GetProperty(ipport::pFirewallPassword, 0);
    case pFirewallPort: return TcpConnection::GetProperty(ipport::pFirewallPort, 0);
    case pFirewallType: return TcpConnection::GetProperty(ipport::pFirewallType, 0);
    case pFirewallUser: return TcpConnection::GetProperty(ipport::pFirewallUser, 0);
    case pLastReply: return CoreArg::Text(LastReply());
    case pLocalFile: return CoreArg::Text(localFile_);
    case pLocalHost: return TcpConnection::GetProperty(ipport::pLocalHost, 0);
    case pPassive: return CoreArg::Bool(passive_);
    case pPassword: return CoreArg::Text(password_);
    case pRemoteFile: return CoreArg::Text(remoteFile_);
    case pRemoteHost: return TcpConnection::GetProperty(ipport::pRemoteHost, 0);
    case pRemotePath:
      // Reading this property can send PWD and wait for the answer. During an action or without a
      // connection the last known path is returned, and a failed PWD leaves it unchanged. The
      // deadline is armed here because this does not go through Perform.
      if (IsConnected() && action_ == 0) {
        ArmDeadline();
        if (ExecuteCommand("PWD") == 0) ParsePwdReply(LastReply(), remotePath_);
      }
      return CoreArg::Text(remotePath_);
    case pRemotePort: return CoreArg::Int(RemotePort());
    case pSocketHandle: return CoreArg::Int(SocketHandle());
    case pStartByte: return CoreArg::Text(startByte_);
    case pTimeout: return CoreArg::Int(Timeout());
    case pTransferMode: return CoreArg::Int(transferMode_);
    case pUser: return CoreArg::Text(user_);
    case pWinsockInfo: return CoreArg::Text(WinsockInfo());
    case pWinsockLoaded: return CoreArg::Bool(WinsockLoaded());
    case pWinsockMaxDatagramSize: return CoreArg::Int(WinsockMaxDatagramSize());
    case pWinsockMaxSockets: return CoreArg::Int(WinsockMaxSockets());
    case pWinsockPath: return CoreArg::Text(WinsockPath());
    case pWinsockStatus: return CoreArg::Text(WinsockStatus());
    default: return {};
  }
}

int FtpCore::SetProperty(int number, int, const CoreArg& v) {
  using namespace ftp;
  switch (number) {
    case pAction: return Perform(v.value);
    case pAltFile: setName(altFile_, v.data); return 0;
    case pCommand:
      command_ = v.text();
      return Perform(kRawCommand);
    case pFirewallData: return TcpConnection::SetProperty(ipport::pFirewallData, 0, v);
    case pFirewallHost: return TcpConnection::SetProperty(ipport::pFirewallHost, 0, v);
    case pFirewallPassword: return TcpConnection::SetProperty(ipport::pFirewallPassword, 0, v);
    case pFirewallPort: return TcpConnection::SetProperty(ipport::pFirewallPort, 0, v);
    case pFirewallType: return TcpConnection::SetProperty(ipport::pFirewallType, 0, v);
    case pFirewallUser: return TcpConnection::SetProperty(ipport::pFirewallUser, 0, v);
    case pLocalFile: setName(localFile_, v.data); return 0;
    case pLocalHost: return TcpConnection::SetProperty(ipport::pLocalHost, 0, v);
    case pPassive: passive_ = v.value != 0; return 0;
    case pPassword: password_ = v.text(); return 0;
    case pRemoteFile: setName(remoteFile_, v.data); return 0;
    case pRemoteHost: return TcpConnection::SetProperty(ipport::pRemoteHost, 0, v);
    case pRemotePath:
      if (action_ != 0) {
        SetErrorText("Busy performing current action.");
        return kBusy;
      }
      setName(remotePath_, v.data);
      // With a connection the new path is sent at once as CWD, or CDUP for ".."; otherwise it is
      // only stored.
      return IsConnected() ? Perform(kChangeDirectory) : 0;
    case pRemotePort: return TcpConnection::SetProperty(ipport::pRemotePort, 0, v);
    case pStartByte: startByte_ = v.text(); return 0;
    case pTimeout: SetTimeout(v.value); return 0;
    case pTransferMode:
      if (action_ != 0) {
        SetErrorText("Busy performing current action.");
        return kBusy;
      }
      // Without a connection the value waits for logon to send it. With one, perform stores it
      // after the server agrees; any non-zero value other than 1 asks for binary.
      if (!IsConnected() || v.value == 0) {
        transferMode_ = v.value;
        return 0;
      }
      return Perform(v.value == 1 ? kTypeAscii : kTypeBinary);
    case pUser: user_ = v.text(); return 0;
    case pWinsockLoaded: SetWinsockLoaded(v.value != 0); return 0;
    case pWinsockPath: SetWinsockPath(v.data); return 0;
    // Read-only properties: setting them is accepted and has no effect.
    case pConnected: case pLastReply: case pSocketHandle: case pWinsockInfo: case pWinsockMaxDatagramSize:
    case pWinsockMaxSockets: case pWinsockStatus:
      return 0;
    default: return kUnknownProperty;
  }
}

int FtpCore::DoMethod(int number, CoreArg*, int) {
  // Method 4 only waits and handles messages. It bypasses Perform, so it also works while an
  // action is running. The other numbers are an index into the action table, hence the bounds.
  if (number == 4) {
    Wait(20);
    return 0;
  }
  if (number < 1 || number > 15) return kUnknownProperty;
  return Perform(ftp::kMethodActions[number]);
}

// ---- Wrapper -------------------------------------------------------------------------

const vcl::TClassInfo& TinetFTP::StaticClass() {
  using C = TinetFTP;
  // Built on the first call and kept for the life of the program.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetFTP", &TinetCore::StaticClass())
          .Property("Action", &C::Action, &C::SetAction)
          .Property("AltFile", &C::AltFile, &C::SetAltFile)
          .Property("FirewallHost", &C::FirewallHost, &C::SetFirewallHost)
          .Property("FirewallPassword", &C::FirewallPassword, &C::SetFirewallPassword)
          .Property("FirewallPort", &C::FirewallPort, &C::SetFirewallPort)
          .Property("FirewallType", &C::FirewallType, &C::SetFirewallType)
          .Property("FirewallUser", &C::FirewallUser, &C::SetFirewallUser)
          .Property("LocalFile", &C::LocalFile, &C::SetLocalFile)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("Passive", &C::Passive, &C::SetPassive)
          .Property("Password", &C::Password, &C::SetPassword)
          .Property("RemoteFile", &C::RemoteFile, &C::SetRemoteFile)
          .Property("RemoteHost", &C::RemoteHost, &C::SetRemoteHost)
          .Property("RemotePath", &C::RemotePath, &C::SetRemotePath)
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .Property("TransferMode", &C::TransferMode, &C::SetTransferMode)
          .Property("User", &C::User, &C::SetUser)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetFTP::TinetFTP(vcl::TComponent* owner) : TinetCore(owner) {
  // With nothrow a failed allocation reaches AttachCore as a null pointer along with the message.
  // The defaults below go through the ordinary setters and need the core, so it is attached first.
  AttachCore(new (std::nothrow) FtpCore(&FireEvents, this), "InetKit FTP: Error creating component");
  Default([&] { SetAltFile(""); });
  Default([&] { SetFirewallHost(""); });
  Default([&] { SetFirewallPassword(""); });
  Default([&] { SetFirewallPort(0); });
  Default([&] { SetFirewallType(TinetftpFirewallTypes::fwNone); });
  Default([&] { SetFirewallUser(""); });
  Default([&] { SetLocalFile(""); });
  Default([&] { SetPassive(false); });
  Default([&] { SetPassword(""); });
  Default([&] { SetRemoteFile(""); });
  Default([&] { SetRemoteHost(""); });
  Default([&] { SetRemotePath(""); });
  Default([&] { SetTimeout(0); });
  Default([&] { SetTransferMode(TinetftpTransferModes::tmDefault); });
  Default([&] { SetUser(""); });
  Default([&] { SetWinsockLoaded(true); });
}

// The core goes before the event handler members of this object do, since its events are delivered
// to them.
TinetFTP::~TinetFTP() { DestroyCore(); }

std::exception_ptr TinetFTP::OwnExcptnType(int code, const std::string& text) const {
  // Wraps errors in this component's own type, so that callers can catch FTP failures separately.
  return std::make_exception_ptr(EinetFTP(code, text));
}

int TinetFTP::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* a) {
  // The owner is the component its constructor passed to the core. Events without a handler, or
  // with too few arguments, are dropped.
  auto* self = static_cast<TinetFTP*>(owner);
  switch (event) {
    case ftp::eDirList:
      if (self->OnDirList && argc >= 5)
        self->OnDirList(self, a[0].text(), a[1].text(), a[2].value != 0, a[3].value, a[4].text());
      break;
    case ftp::eEndTransfer:
      if (self->OnEndTransfer) self->OnEndTransfer(self);
      break;
    case ftp::eError:
      if (self->OnError && argc >= 2) self->OnError(self, a[0].value, a[1].text());
      break;
    case ftp::ePITrail:
      if (self->OnPITrail && argc >= 2) self->OnPITrail(self, a[0].value, a[1].text());
      break;
    case ftp::eStartTransfer:
      if (self->OnStartTransfer) self->OnStartTransfer(self);
      break;
    case ftp::eTransfer:
      // Passed as a view with its length, because file data may contain zero bytes.
      if (self->OnTransfer && argc >= 2) self->OnTransfer(self, a[0].value, a[1].view());
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
