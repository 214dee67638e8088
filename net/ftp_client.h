/*
 * Splits the client into two layers that talk in numbers. TinetFTP is the component: its accessors
 * and methods pass a property or method number to the base class, and its handlers receive what
 * the core fires. FtpCore sits behind those numbers and holds the session state: login texts,
 * reply judge, listener, data connection and local file. The name tables at the top fix the
 * numbers for both layers, so their order is part of the contract between them.
 */
#pragma once
// TinetFTP: the FTP client. Every action is a blocking call that pumps the
// thread's messages until the server's final reply. The control connection
// is the reply-line layer (CR LF in any-of mode); each transfer uses a data
// connection, opened passively (PASV) or actively (PORT, with a listening
// socket whose notifications arrive at the control connection's window).
// An active data connection is taken only from the control peer's address.
//
// Texts (reply judging, PASV, PWD, listings) are in net/ftp_replies.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/component_runtime.h"
#include "net/ftp_replies.h"
#include "net/reply_lines.h"

namespace net {

namespace ftp {

// A property's number is its position in this table, counted from 1, so Action is 1 and
// RemotePath, the eighteenth entry, is 18. Inserting a name moves the numbers of the ones behind
// it.
constexpr NameTable<30> kProperties{
    "Action",       "AltFile",      "Command",      "Connected",     "FirewallData",
    "FirewallHost", "FirewallPassword", "FirewallPort", "FirewallType", "FirewallUser",
    "LastReply",    "LocalFile",    "LocalHost",    "Passive",       "Password",
    "RemoteFile",   "RemoteHost",   "RemotePath",   "RemotePort",    "SocketHandle",
    "StartByte",    "Timeout",      "TransferMode", "User",          "WinsockInfo",
    "WinsockLoaded", "WinsockMaxDatagramSize", "WinsockMaxSockets", "WinsockPath", "WinsockStatus"};
constexpr NameTable<15> kMethods{"Abort",         "Append",       "DeleteFile",      "DoEvents",
                                 "Download",      "Interrupt",    "ListDirectory",   "ListDirectoryLong",
                                 "Logoff",        "Logon",        "MakeDirectory",   "RemoveDirectory",
                                 "RenameFile",    "StoreUnique",  "Upload"};
constexpr NameTable<6> kEvents{"DirList", "EndTransfer", "Error", "PITrail", "StartTransfer", "Transfer"};
// The tables must stay sorted by name; an entry added at the end instead of in its place stops the
// build here.
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

// Looks each constant up in the table by its own spelling, so the p constants follow the table
// when it changes and are not maintained by hand.
#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(Action) NET_P(AltFile) NET_P(Command) NET_P(Connected) NET_P(FirewallData) NET_P(FirewallHost)
NET_P(FirewallPassword) NET_P(FirewallPort) NET_P(FirewallType) NET_P(FirewallUser) NET_P(LastReply)
NET_P(LocalFile) NET_P(LocalHost) NET_P(Passive) NET_P(Password) NET_P(RemoteFile) NET_P(RemoteHost)
NET_P(RemotePath) NET_P(RemotePort) NET_P(SocketHandle) NET_P(StartByte) NET_P(Timeout) NET_P(TransferMode)
NET_P(User) NET_P(WinsockInfo) NET_P(WinsockLoaded) NET_P(WinsockMaxDatagramSize) NET_P(WinsockMaxSockets)
NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
constexpr int eDirList = 1, eEndTransfer = 2, eError = 3, ePITrail = 4, eStartTransfer = 5, eTransfer = 6;
// Pins numbers at the start, the middle and the end of the table. An inserted or removed name
// shifts at least the last one, so a change of numbering cannot pass unnoticed.
static_assert(pAction == 1 && pLastReply == 11 && pRemotePath == 18 && pWinsockStatus == 30);
static_assert(names::number(kMethods, "Upload") == 15 && names::number(kEvents, "Transfer") == eTransfer);

// The values from ftpIdle (0) to ftpStoreUnique (13) line up with TinetftpActions, which crosses
// to the core as a plain integer. The last four, from kTypeAscii (14) on, have no counterpart in
// the component's enum, so further internal actions belong behind them.
enum Action {
  ftpIdle, ftpAbort, ftpLogon, ftpLogoff, ftpDownload, ftpUpload, ftpDeleteFile, ftpRenameFile,
  ftpListDirectory, ftpListDirectoryLong, ftpMakeDirectory, ftpRemoveDirectory, ftpAppend, ftpStoreUnique,
  kTypeAscii, kTypeBinary, kChangeDirectory, kRawCommand
};
// Method number -> action.
constexpr int kMethodActions[16] = {-1, ftpAbort, ftpAppend, ftpDeleteFile, -1, ftpDownload, ftpIdle,
                                    ftpListDirectory, ftpListDirectoryLong, ftpLogoff, ftpLogon,
                                    ftpMakeDirectory, ftpRemoveDirectory, ftpRenameFile, ftpStoreUnique,
                                    ftpUpload};

}  // namespace ftp

WinsockState& FTPWinsock();

// The protocol engine behind the component. Properties and methods come in by number, socket
// notifications come in as window messages, and results leave through the event callback given to
// the constructor.
class FtpCore : public IPPMsg {
 public:
  static constexpr int kReplyFailure = 141;
  static constexpr int kConnectionFailure = 142;
  static constexpr int kBusy = 143;
  // The server confirmed an upload its data connection did not carry.
  static constexpr int kUploadNotCarried = 147;
  static constexpr size_t kNameLimit = 256;

  FtpCore(EventCallback callback, vcl::TComponent* owner);
  // Has to be defined where DataConnection is a complete type, because destroying data_ deletes
  // one; an inline or defaulted destructor in this header would not compile.
  ~FtpCore() override;

  int Perform(int action);
  // Sends a command (none: only reads) and reads its whole reply.
  int ExecuteCommand(const char* verb, const std::string& argument = {});

 protected:
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;
  msg::LRESULT WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) override;

  int ReplyWaitCheck() override;
  void ConnectedEvent(int status, const char* description) override;
  void DisconnectedEvent(int status, const char* description) override;
  // Both error hooks of the base class end in fireError, so errors reported by either route reach
  // the owner in the same way.
  void Error(int code, const char* text) override { fireError(code, text); }
  void EvError(int code, const char* description) override { fireError(code, description); }

 private:
  class DataConnection;
  // Lets the data connection hand its progress to the private handlers, such as dataConnected,
  // dataIn and dataClosed, without making them public.
  friend class DataConnection;

  int perform(int action);
  void interruptedText(int rc);
  int logon();
  int logoff();
  int transfer(int mode, const char* verb);
  int openDataConnection(int mode);
  int waitForTransfer();
  void closeListener();
  void onAccept();
  void dataConnected(int status);
  void dataIn(const char* text, size_t length);
  void dataClosed();
  void closeLocal();
  void trail(int direction, const std::string& text);
  void fireError(int code, const char* text);
  void setName(std::string& field, const char* text);

  // Owned here and empty while no data connection exists.
  std::unique_ptr<DataConnection> data_;
  // Remembers an open multi-line reply between lines, so it needs a Start before the reply of each
  // new command; otherwise the rest of an old reply would colour the next verdict.
  FtpReplyJudge judge_;
  int action_ = 0;
  int transferMode_ = 0;
  bool passive_ = false;
  bool commandSent_ = false;  // the transfer command is on its way
  bool uploadCarried_ = false;  // the pump sent the file to its end
  // INVALID_SOCKET means that no listener is open, since 0 cannot serve as the mark for a socket.
  SOCKET listener_ = msg::INVALID_SOCKET;
  int dataMode_ = 0;
  // -1 means that no local file is open; 0 is a valid descriptor.
  int localFd_ = -1;
  // 64 bits wide, so that a position beyond 2 GB fits, although the BytesTransferred that
  // OnTransfer reports is an int.
  int64_t position_ = 0;
  std::string startByte_, user_, password_, localFile_, remotePath_, remoteFile_, altFile_, command_;
  std::string scratch_;
};

NET_EINET_CLASS(EinetFTP)

enum class TinetftpActions {
  // Keep this order in step with ftp::Action: SetAction sends only the number, so ftpUpload has to
  // be 5 in both enums.
  ftpIdle, ftpAbort, ftpLogon, ftpLogoff, ftpDownload, ftpUpload, ftpDeleteFile, ftpRenameFile,
  ftpListDirectory, ftpListDirectoryLong, ftpMakeDirectory, ftpRemoveDirectory, ftpAppend, ftpStoreUnique
};
VCL_ENUM(TinetftpActions, "ftpIdle", "ftpAbort", "ftpLogon", "ftpLogoff", "ftpDownload", "ftpUpload",
         "ftpDeleteFile", "ftpRenameFile", "ftpListDirectory", "ftpListDirectoryLong", "ftpMakeDirectory",
         "ftpRemoveDirectory", "ftpAppend", "ftpStoreUnique")
enum class TinetftpTransferModes { tmDefault, tmASCII, tmBinary };
VCL_ENUM(TinetftpTransferModes, "tmDefault", "tmASCII", "tmBinary")
enum class TinetftpFirewallTypes { fwNone, fwTunnel, fwSOCKS4, fwSOCKS5 };
VCL_ENUM(TinetftpFirewallTypes, "fwNone", "fwTunnel", "fwSOCKS4", "fwSOCKS5")

using TDirListEvent = std::function<void(vcl::TObject* Sender, const std::string& DirEntry,
                                         const std::string& FileName, bool IsDir, int FileSize,
                                         const std::string& FileTime)>;
using TFtpNotifyEvent = std::function<void(vcl::TObject* Sender)>;
using TPITrailEvent = std::function<void(vcl::TObject* Sender, int Direction, const std::string& Message)>;
using TFtpTransferEvent = std::function<void(vcl::TObject* Sender, int BytesTransferred, std::string_view Text)>;

// Adds typed names over the numbered interface and keeps no protocol state of its own; apart from
// the handlers, what is read or written here lives in the core.
class TinetFTP : public TinetCore {
  VCL_CLASS(TinetFTP)
 public:
  explicit TinetFTP(vcl::TComponent* owner);
  ~TinetFTP() override;
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

// Makes a getter and a Set method for one text property. The name must also exist as a p constant,
// so a misspelt one fails to compile.
#define NET_TEXT(Name) \
  std::string Name() const { return GetText(ftp::p##Name); } \
  void Set##Name(const std::string& v) { SetText(ftp::p##Name, v); }
// Enums, flags and ports all travel as int32_t. A port such as 65535 fits without turning
// negative, and the getter's cast brings back the same value.
#define NET_INT(Name, Type) \
  Type Name() const { return static_cast<Type>(GetInt(ftp::p##Name)); } \
  void Set##Name(Type v) { SetInt(ftp::p##Name, static_cast<int32_t>(v)); }
  NET_TEXT(AltFile) NET_TEXT(FirewallHost) NET_TEXT(FirewallPassword) NET_TEXT(FirewallUser)
  NET_TEXT(LocalFile) NET_TEXT(LocalHost) NET_TEXT(Password) NET_TEXT(RemoteFile) NET_TEXT(RemoteHost)
  NET_TEXT(RemotePath) NET_TEXT(StartByte) NET_TEXT(User) NET_TEXT(WinsockPath)
  NET_INT(Action, TinetftpActions) NET_INT(FirewallPort, uint16_t) NET_INT(FirewallType, TinetftpFirewallTypes)
  NET_INT(Passive, bool) NET_INT(RemotePort, uint16_t) NET_INT(Timeout, int32_t)
  NET_INT(TransferMode, TinetftpTransferModes) NET_INT(WinsockLoaded, bool)
#undef NET_TEXT
#undef NET_INT
  void SetCommand(const std::string& v) { SetText(ftp::pCommand, v); }
  // From here on the properties have a getter only, except FirewallData.
  bool Connected() const { return GetBool(ftp::pConnected); }
  std::string LastReply() const { return GetText(ftp::pLastReply); }
  // Goes through the byte accessors and not the text ones, with the length carried by the
  // string_view.
  std::string FirewallData() const { return GetBytes(ftp::pFirewallData); }
  void SetFirewallData(std::string_view v) { SetBytes(ftp::pFirewallData, v); }
  int32_t SocketHandle() const { return GetInt(ftp::pSocketHandle); }
  std::string WinsockInfo() const { return GetText(ftp::pWinsockInfo); }
  std::string WinsockStatus() const { return GetText(ftp::pWinsockStatus); }
  int32_t WinsockMaxSockets() const { return GetInt(ftp::pWinsockMaxSockets); }
  int32_t WinsockMaxDatagramSize() const { return GetInt(ftp::pWinsockMaxDatagramSize); }

  // The literals are positions in kMethods, counted from 1, and kMethodActions is indexed by the
  // same numbers: Download is 5, and entry 5 holds ftpDownload. A new method name therefore means
  // renumbering the calls behind it and extending that table.
  void Abort() { call(1); }
  void Append() { call(2); }
  void DeleteFile() { call(3); }
  void DoEvents() { call(4); }
  void Download() { call(5); }
  void Interrupt() { call(6); }
  void ListDirectory() { call(7); }
  void ListDirectoryLong() { call(8); }
  void Logoff() { call(9); }
  void Logon() { call(10); }
  void MakeDirectory() { call(11); }
  void RemoveDirectory() { call(12); }
  void RenameFile() { call(13); }
  void StoreUnique() { call(14); }
  void Upload() { call(15); }

  TDirListEvent OnDirList;
  TFtpNotifyEvent OnEndTransfer;
  TErrorEvent OnError;
  TPITrailEvent OnPITrail;
  TFtpNotifyEvent OnStartTransfer;
  TFtpTransferEvent OnTransfer;

 private:
  void call(int method) { Call(method, nullptr, 0); }
  // Static, so that it has the form of the core's plain callback; owner brings back the component
  // whose handlers are to run.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
