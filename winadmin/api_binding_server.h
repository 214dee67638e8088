#pragma once
// Forwarding operations of the binding modules for server information,
// user modals, the time of day, the audit policy and shutdown (the modules
// themselves are in api_binding.h).

#include "platform/winapi/lsa_policy.h"
#include "platform/winapi/server_info.h"
#include "platform/winapi/shutdown.h"
#include "winadmin/api_binding.h"

namespace winadmin {

namespace Security {
winapi::NTSTATUS LsaOpenPolicy(winapi::LSA_UNICODE_STRING* system,
                               winapi::LSA_OBJECT_ATTRIBUTES* attributes,
                               winapi::ACCESS_MASK access, winapi::LSA_HANDLE* policy);
winapi::NTSTATUS LsaClose(winapi::LSA_HANDLE policy);
winapi::NTSTATUS LsaFreeMemory(void* buffer);
winapi::NTSTATUS LsaQueryInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                           void** buffer);
winapi::NTSTATUS LsaSetInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                         void* buffer);
}  // namespace Security

namespace AdvApi32 {
winapi::BOOL InitiateSystemShutdownEx(char* machine, char* message, winapi::DWORD timeout,
                                      winapi::BOOL force, winapi::BOOL reboot,
                                      winapi::DWORD reason);
}  // namespace AdvApi32

namespace NetApi32 {
winapi::NET_API_STATUS NetServerGetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer);
winapi::NET_API_STATUS NetServerSetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError);
winapi::NET_API_STATUS NetWkstaGetInfo(char16_t* server, winapi::DWORD level,
                                       winapi::LPBYTE* buffer);
winapi::NET_API_STATUS NetUserModalsGet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer);
winapi::NET_API_STATUS NetUserModalsSet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError);
winapi::NET_API_STATUS NetRemoteTOD(const char16_t* server, winapi::LPBYTE* buffer);
}  // namespace NetApi32

}  // namespace winadmin
