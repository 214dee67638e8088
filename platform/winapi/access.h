#pragma once
// Dispatch and access: which back end a target names, who the caller is
// there, and whether that identity may make the call.
//
// Target: "" or this computer's name (with or without "\\", any case) is the
// local back end; any other name ("\\NAME" or "NAME") is the model host NAME.
// A name over 255 characters is refused with ERROR_INVALID_NAME. An unknown
// host, or one not reachable, gives the family's code: 53 for Net*, WNet and
// registry connects, 1722 for the service manager and the event log,
// 0xC0020017 for LSA calls, 1722 for account lookups.
//
// Identity on a model host: the credentials of this process's IPC$ (or share)
// connection to it; else the current user when the host trusts it
// (trust_current_user "user" or "admin"); else anonymous when the host allows
// a null session (user level only); else none (access denied). On this
// computer: the current user, an administrator unless local.admin is false.
//
// Levels (see WINHOST.md "Access"): reads and enumerations are user level,
// everything else admin level. Denied gives ERROR_ACCESS_DENIED
// (STATUS_ACCESS_DENIED for LSA).

#include <string>
#include <string_view>

#include "platform/winapi/host_model.h"

namespace winapi {

enum class Family { Net, WNet, Registry, ServiceManager, EventLog, Lsa, Accounts };
enum class Level { User, Admin };

struct Identity {
  std::string name;  // "DOMAIN\user", "" when anonymous
  Level level = Level::User;
  bool anonymous = false;
};

struct Target {
  ModelPtr model;
  const Host* host = nullptr;  // nullptr: this computer
  bool local() const { return host == nullptr; }
  // The host's name as the model writes it, or this computer's name.
  std::string name;
  Identity identity;
};

DWORD unreachableCode(Family family);
DWORD deniedCode(Family family);

// Resolves server for a call of family needing level: ERROR_SUCCESS with out
// filled, or the code the call must give.
DWORD openTarget(std::string_view server, Family family, Level level, Target& out);

// openTarget for a NetApi32 call (Family::Net) on the server named in wide
// text, which must run its server service: NERR_ServerNotStarted otherwise.
DWORD openNetServer(const char16_t* server, Level level, Target& out);

// Like openTarget without the access check: where the name leads, or the
// family's code for an unknown, unreachable or over-long name.
DWORD resolveTarget(std::string_view server, Family family, Target& out);

// Checks user (as typed: "DOMAIN\name", "HOST\name" or "name") and password
// against the accounts of host and of its domain's primary controller.
// ERROR_LOGON_FAILURE when no account matches.
DWORD authenticate(const Model& model, const Host& host, std::string_view user,
                   std::string_view password, Identity& out);
// The account user names on host (or its domain's controller), without a
// password check (restored connections).
const Account* findAccount(const Model& model, const Host& host, std::string_view user,
                           std::string* domainOut = nullptr);

// The identity of the current user on this computer.
Identity localIdentity();
Identity localIdentity(const Model& model);

}  // namespace winapi
