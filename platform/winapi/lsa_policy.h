#pragma once
// The local security authority's policy of a machine: only the audit events
// information (class 2) is served. A model host (or this computer) keeps it
// as "audit" {"enabled": false, "options": [nine option sets], "count": 9};
// options are sets of POLICY_AUDIT_EVENT_SUCCESS (1), _FAILURE (2) and
// _NONE (4). Querying and setting need an administrator; a set is journaled
// ("audit-set") and stores the options up to the count the caller gives.

#include "platform/winapi/types.h"

namespace winapi {

using LSA_HANDLE = void*;
using ACCESS_MASK = DWORD;

struct LSA_OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  LSA_UNICODE_STRING* ObjectName;
  ULONG Attributes;
  void* SecurityDescriptor;
  void* SecurityQualityOfService;
};

constexpr ACCESS_MASK POLICY_VIEW_LOCAL_INFORMATION = 0x0001;
constexpr ACCESS_MASK POLICY_VIEW_AUDIT_INFORMATION = 0x0002;
constexpr ACCESS_MASK POLICY_SET_AUDIT_REQUIREMENTS = 0x0100;
constexpr DWORD PolicyAuditEventsInformation = 2;
constexpr ULONG POLICY_AUDIT_EVENT_SUCCESS = 1;
constexpr ULONG POLICY_AUDIT_EVENT_FAILURE = 2;
constexpr ULONG POLICY_AUDIT_EVENT_NONE = 4;
constexpr ULONG kAuditCategories = 9;

struct POLICY_AUDIT_EVENTS_INFO {
  BYTE AuditingMode;  // BOOLEAN
  ULONG* EventAuditingOptions;
  ULONG MaximumAuditEventCount;
};

NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* systemName, LSA_OBJECT_ATTRIBUTES* attributes,
                       ACCESS_MASK desiredAccess, LSA_HANDLE* policy);
NTSTATUS LsaClose(LSA_HANDLE policy);
NTSTATUS LsaFreeMemory(void* buffer);
NTSTATUS LsaQueryInformationPolicy(LSA_HANDLE policy, DWORD informationClass, void** buffer);
NTSTATUS LsaSetInformationPolicy(LSA_HANDLE policy, DWORD informationClass, void* buffer);

}  // namespace winapi
