#pragma once
// Account names and SIDs. A lookup on a system searches, in order: the
// well-known SIDs (Everyone, SYSTEM, BUILTIN\Administrators...), then the
// accounts of that system: for a model host its own accounts and those of
// its domain's primary controller; for this computer, with the "accounts"
// facility on linux, the passwd users (SID S-1-5-21-<machine id>-<1000+uid>),
// on model, local.accounts. ERROR_NONE_MAPPED when nothing maps.
//
// A model account without a "sid" gets the host's domain_sid (else one made
// from the host's name) followed by 500 for Administrator, 501 for Guest and
// 1000 + its position otherwise.

#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/access.h"
#include "platform/winapi/sid.h"

namespace winapi {

enum SID_NAME_USE : DWORD {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};

// *sidSize and *domainSize: buffer sizes; on success the SID's length and
// the domain's length without terminator; when short, ERROR_INSUFFICIENT_BUFFER
// with both sizes needed (the domain's with its terminator).
BOOL LookupAccountNameA(const char* systemName, const char* accountName, PSID sid, DWORD* sidSize,
                        char* domain, DWORD* domainSize, SID_NAME_USE* use);
BOOL LookupAccountSidA(const char* systemName, PSID sid, char* name, DWORD* nameSize, char* domain,
                       DWORD* domainSize, SID_NAME_USE* use);

struct AccountRecord {
  SidBytes sid;
  std::string name;
  std::string domain;
  SID_NAME_USE use = SidTypeUser;
};

namespace accounts {

std::optional<AccountRecord> wellKnownByName(std::string_view domain, std::string_view name);
std::optional<AccountRecord> wellKnownBySid(const SidBytes& sid);

// Model back end: the accounts of host, then of its domain's controller.
std::optional<AccountRecord> modelByName(const Model& model, const Host& host,
                                         std::string_view domain, std::string_view name);
std::optional<AccountRecord> modelBySid(const Model& model, const Host& host, const SidBytes& sid);
// This computer's model accounts (local.accounts).
std::optional<AccountRecord> localModelByName(const Model& model, std::string_view domain,
                                              std::string_view name);
std::optional<AccountRecord> localModelBySid(const Model& model, const SidBytes& sid);

// Linux back end: passwd users.
std::optional<AccountRecord> linuxByName(std::string_view domain, std::string_view name);
std::optional<AccountRecord> linuxBySid(const SidBytes& sid);
// S-1-5-21-<machine id numbers>: the domain SID of this computer's users.
std::string linuxDomainSid();

}  // namespace accounts
}  // namespace winapi
