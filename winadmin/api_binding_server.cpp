#include "winadmin/api_binding_server.h"

namespace winadmin {

namespace Security {
winapi::NTSTATUS LsaOpenPolicy(winapi::LSA_UNICODE_STRING* system,
                               winapi::LSA_OBJECT_ATTRIBUTES* attributes,
                               winapi::ACCESS_MASK access, winapi::LSA_HANDLE* policy) {
  return Module().Function<decltype(winapi::LsaOpenPolicy)>("LsaOpenPolicy")(system, attributes,
                                                                             access, policy);
}
winapi::NTSTATUS LsaClose(winapi::LSA_HANDLE policy) {
  return Module().Function<decltype(winapi::LsaClose)>("LsaClose")(policy);
}
winapi::NTSTATUS LsaFreeMemory(void* buffer) {
  return Module().Function<decltype(winapi::LsaFreeMemory)>("LsaFreeMemory")(buffer);
}
winapi::NTSTATUS LsaQueryInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                           void** buffer) {
  return Module().Function<decltype(winapi::LsaQueryInformationPolicy)>(
      "LsaQueryInformationPolicy")(policy, infoClass, buffer);
}
winapi::NTSTATUS LsaSetInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                         void* buffer) {
  return Module().Function<decltype(winapi::LsaSetInformationPolicy)>("LsaSetInformationPolicy")(
      policy, infoClass, buffer);
}
}  // namespace Security

namespace AdvApi32 {
winapi::BOOL InitiateSystemShutdownEx(char* machine, char* message, winapi::DWORD timeout,
                                      winapi::BOOL force, winapi::BOOL reboot,
                                      winapi::DWORD reason) {
  return Module().Function<decltype(winapi::InitiateSystemShutdownExA)>("InitiateSystemShutdownEx")(
      machine, message, timeout, force, reboot, reason);
}
}  // namespace AdvApi32

namespace NetApi32 {
winapi::NET_API_STATUS NetServerGetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetServerGetInfo)>("NetServerGetInfo")(server, level,
                                                                                   buffer);
}
winapi::NET_API_STATUS NetServerSetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError) {
  return Module().Function<decltype(winapi::NetServerSetInfo)>("NetServerSetInfo")(
      server, level, buffer, parmError);
}
winapi::NET_API_STATUS NetWkstaGetInfo(char16_t* server, winapi::DWORD level,
                                       winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetWkstaGetInfo)>("NetWkstaGetInfo")(server, level,
                                                                                 buffer);
}
winapi::NET_API_STATUS NetUserModalsGet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetUserModalsGet)>("NetUserModalsGet")(server, level,
                                                                                   buffer);
}
winapi::NET_API_STATUS NetUserModalsSet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError) {
  return Module().Function<decltype(winapi::NetUserModalsSet)>("NetUserModalsSet")(
      server, level, buffer, parmError);
}
winapi::NET_API_STATUS NetRemoteTOD(const char16_t* server, winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetRemoteTOD)>("NetRemoteTOD")(server, buffer);
}
}  // namespace NetApi32

}  // namespace winadmin
