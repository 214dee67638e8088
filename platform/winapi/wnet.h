#pragma once
// Network connections of this process (mpr): "\\HOST\IPC$" sessions and disk
// shares, with or without a drive letter, in one process-wide table.
//
// The credentials of a connection to a host are the identity every later
// call to that host runs under (access.h). A second connection to a host with
// other credentials gives ERROR_SESSION_CREDENTIAL_CONFLICT; admin shares
// (C$, ADMIN$) need an administrator; a null session (user "" and password
// "") reaches IPC$ only. Connections made with CONNECT_UPDATE_PROFILE are
// remembered in the model's local.connections and made again, without their
// passwords, when the table is first used in a process. Connects and cancels
// are journaled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/access.h"
#include "platform/winapi/types.h"

namespace winapi {

struct NETRESOURCEA {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  char* lpLocalName;
  char* lpRemoteName;
  char* lpComment;
  char* lpProvider;
};

constexpr DWORD RESOURCETYPE_ANY = 0;
constexpr DWORD RESOURCETYPE_DISK = 1;
constexpr DWORD CONNECT_UPDATE_PROFILE = 1;

// user nullptr: the current user's credentials; user "" with password "": a
// null session.
DWORD WNetAddConnection2A(const NETRESOURCEA* resource, const char* password, const char* user,
                          DWORD flags);
// name: the drive ("X:") or the remote name. ERROR_NOT_CONNECTED when no
// connection has it.
DWORD WNetCancelConnection2A(const char* name, DWORD flags, BOOL force);
// The user of the connection named (drive or remote name), or of this
// process when name is null or empty. *length counts the terminator; a short
// buffer gives ERROR_MORE_DATA with the length needed.
DWORD WNetGetUserA(const char* name, char* user, DWORD* length);
// The calling thread's extended network error (set by providers that report
// ERROR_EXTENDED_ERROR); code 0 and empty texts when there is none.
DWORD WNetGetLastErrorA(DWORD* error, char* description, DWORD descriptionSize, char* provider,
                        DWORD providerSize);

namespace wnet {

struct Connection {
  std::string remote;  // as given
  std::string local;   // "X:" or ""
  std::string host;    // the model host's name, "" for this computer
  std::string share;   // upper case
  std::string user;    // as typed ("" for a null session)
  Identity identity;
  bool remembered = false;
};

// Whether name is a local device name: a letter and a colon ("X:").
bool isDeviceName(std::string_view name);

// The identity of this process's connections to host, if any.
std::optional<Identity> identityOn(std::string_view host);
std::vector<Connection> connections();
// Sets the calling thread's extended error (providers).
void setExtendedError(DWORD code, std::string description, std::string provider);
// Forgets every connection of this process without journaling (tests, and
// the end of a session in the command-line tool).
void resetForTests();

}  // namespace wnet
}  // namespace winapi
