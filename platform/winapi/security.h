#pragma once
// Security descriptors, ACLs and ACEs in the platform's binary layout, and
// the descriptors of services (GetNamedSecurityInfoA with object type 2,
// Query/SetServiceObjectSecurity).
//
// Layouts: a self-relative descriptor is a 20-byte header (revision,
// padding, control, then 32-bit offsets of owner, group, SACL and DACL) with
// its parts after it; an absolute one holds pointers instead. An ACL is an
// 8-byte header (revision, padding, size, entry count, padding) followed by
// its entries: type, flags, size, the 32-bit mask and the SID.
//
// A machine keeps the descriptors of its services in its section's
// "service_security" {NAME: {"owner", "group", "control", "dacl": [entries]
// or null, "sacl": [entries] or null}}, an entry being {"sid", "type",
// "flags", "mask"}. A service without one has a default descriptor
// (Administrators own it; SYSTEM and Administrators have full access,
// Authenticated Users read access); it is kept once written. Reading needs
// user level (the audit list: administrator); writing needs an
// administrator and is journaled ("security-set").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/services.h"
#include "platform/winapi/types.h"

namespace winapi {

using PACL = void*;
using PSECURITY_DESCRIPTOR = void*;
using SECURITY_INFORMATION = DWORD;
using SECURITY_DESCRIPTOR_CONTROL = WORD;

constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 4;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 8;

constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
constexpr WORD SE_GROUP_DEFAULTED = 0x0002;
constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_DEFAULTED = 0x0008;
constexpr WORD SE_SACL_PRESENT = 0x0010;
constexpr WORD SE_SACL_DEFAULTED = 0x0020;
constexpr WORD SE_SELF_RELATIVE = 0x8000;
// The bits SetSecurityDescriptorControl may change.
constexpr WORD SE_SETTABLE_CONTROL = 0x3F00;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD ACL_REVISION = 2;
constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
constexpr BYTE SYSTEM_AUDIT_ACE_TYPE = 2;
constexpr BYTE SUCCESSFUL_ACCESS_ACE_FLAG = 0x40;
constexpr BYTE FAILED_ACCESS_ACE_FLAG = 0x80;

constexpr DWORD SE_SERVICE = 2;

constexpr DWORD ERROR_INVALID_ACL = 1336;
constexpr DWORD ERROR_ALLOTTED_SPACE_EXCEEDED = 1344;
constexpr DWORD ERROR_INVALID_SECURITY_DESCR = 1338;
constexpr DWORD ERROR_BAD_DESCRIPTOR_FORMAT = 1361;

struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};

struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};

struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};

struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  DWORD Mask;
  DWORD SidStart;
};

constexpr DWORD AclRevisionInformation = 1;
constexpr DWORD AclSizeInformation = 2;
struct ACL_REVISION_INFORMATION {
  DWORD AclRevision;
};
struct ACL_SIZE_INFORMATION {
  DWORD AceCount;
  DWORD AclBytesInUse;
  DWORD AclBytesFree;
};

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR selfRelative, PSECURITY_DESCRIPTOR absolute,
                    DWORD* absoluteSize, PACL dacl, DWORD* daclSize, PACL sacl, DWORD* saclSize,
                    PSID owner, DWORD* ownerSize, PSID group, DWORD* groupSize);
BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative,
                        DWORD* bufferLength);
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL* control,
                                  DWORD* revision);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits);
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, BOOL* defaulted);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID* group, BOOL* defaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* dacl, BOOL* defaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* sacl, BOOL* defaulted);
BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL sacl, BOOL defaulted);

BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAuditAccessAce(PACL acl, DWORD revision, DWORD mask, PSID sid, BOOL auditSuccess,
                       BOOL auditFailure);
BOOL GetAce(PACL acl, DWORD index, void** ace);
BOOL GetAclInformation(PACL acl, void* information, DWORD length, DWORD informationClass);

// The descriptor (self-relative, freed with LocalFree) of a service named
// "NAME" (this computer) or "\\HOST\NAME"; the part pointers point into it.
DWORD GetNamedSecurityInfoA(const char* objectName, DWORD objectType, SECURITY_INFORMATION info,
                            PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                            PSECURITY_DESCRIPTOR* descriptor);
DWORD SetNamedSecurityInfoA(const char* objectName, DWORD objectType, SECURITY_INFORMATION info,
                            PSID owner, PSID group, PACL dacl, PACL sacl);
BOOL QueryServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info,
                                PSECURITY_DESCRIPTOR descriptor, DWORD bufSize,
                                DWORD* bytesNeeded);
BOOL SetServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info,
                              PSECURITY_DESCRIPTOR descriptor);

// The checked decoding under the entries above, for any bytes.
namespace sd {

struct Entry {
  BYTE type = 0, flags = 0;
  DWORD mask = 0;
  std::vector<std::uint8_t> sid;
};
struct List {
  BYTE revision = ACL_REVISION;
  std::vector<Entry> entries;
  // The size the list was given (its free space kept); 0: just what it holds.
  std::size_t declaredSize = 0;
};
struct Descriptor {
  WORD control = 0;
  std::vector<std::uint8_t> owner, group;  // empty: none
  std::optional<List> dacl, sacl;          // nullopt: no list
};

// The entries of an ACL of size bytes; false when it is not well formed
// (its declared size past size, an entry past its size, a bad SID...).
bool decodeAcl(const std::uint8_t* acl, std::size_t size, List& out);
// A self-relative descriptor of size bytes.
bool decodeSelfRelative(const std::uint8_t* data, std::size_t size, Descriptor& out);
std::vector<std::uint8_t> encodeAcl(const List& list);
std::vector<std::uint8_t> encodeSelfRelative(const Descriptor& d);
// The bytes a self-relative descriptor says it spans (its header and the
// parts its offsets reach), or 0 when the header is not that of one.
std::size_t declaredLength(const std::uint8_t* data);

}  // namespace sd
}  // namespace winapi
