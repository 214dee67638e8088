#pragma once
// The network neighbourhood (mpr): enumeration of the resource tree, the
// parent of a resource, provider information and connection performance.
//
// The tree of the global network (scope RESOURCE_GLOBALNET):
//   root (no resource, or one without remote name and provider)
//     providers of network.providers     display type NETWORK (6), containers
//       their domains (network.domains,  display type DOMAIN (1), containers
//       and WORKGROUP for the hosts without a domain)
//         the reachable hosts of the     display type SERVER (2), containers,
//         domain, this computer in its   remote name "\\NAME", in name order
//         own domain
//           the server's disk shares     display type SHARE (3), connectable,
//           (hidden "$" shares left out) remote name "\\NAME\share"
// Listing a server's shares needs user-level access to it (access.h).
// Scope RESOURCE_CONNECTED lists this process's connection table, scope
// RESOURCE_REMEMBERED the remembered connections (local.connections).
//
// The children are taken when the enumeration opens. WNetEnumResourceA puts
// the records (sizeof(NETRESOURCEA) each) at the start of the caller's
// buffer and their texts after them; an empty text is a null pointer.

#include <cstdint>

#include "platform/winapi/types.h"
#include "platform/winapi/wnet.h"

namespace winapi {

using HANDLE_ENUM = HANDLE;

constexpr DWORD RESOURCE_CONNECTED = 1;
constexpr DWORD RESOURCE_GLOBALNET = 2;
constexpr DWORD RESOURCE_REMEMBERED = 3;
constexpr DWORD RESOURCETYPE_PRINT = 2;
constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;
constexpr DWORD RESOURCEUSAGE_ATTACHED = 0x10;
constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 1;
constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
constexpr DWORD RESOURCEDISPLAYTYPE_NETWORK = 6;
constexpr DWORD RESOURCEDISPLAYTYPE_ROOT = 7;
constexpr DWORD ERROR_BAD_PROVIDER = 1204;
constexpr DWORD ERROR_NOT_CONTAINER = 1207;

// The provider of the platform's own network, used where the model names
// none.
constexpr const char* kWindowsNetworkProvider = "Microsoft Windows Network";
// The group of the hosts without a domain.
constexpr const char* kWorkgroup = "WORKGROUP";

struct NETINFOSTRUCT {
  DWORD cbStructure;
  DWORD dwProviderVersion;
  DWORD dwStatus;
  DWORD dwCharacteristics;
  std::uintptr_t dwHandle;
  WORD wNetType;
  DWORD dwPrinters;
  DWORD dwDrives;
};

struct NETCONNECTINFOSTRUCT {
  DWORD cbStructure;
  DWORD dwFlags;
  DWORD dwSpeed;  // in 100 bit/s
  DWORD dwDelay;  // milliseconds
  DWORD dwOptDataSize;
};

// resource: the container whose children to list (null: the root); ignored
// for the connected and remembered scopes. ERROR_NOT_CONTAINER for a share;
// ERROR_BAD_NETPATH for an unknown or unreachable server; ERROR_BAD_NET_NAME
// for a domain or provider the network does not have.
DWORD WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEA* resource,
                    HANDLE_ENUM* handle);
// *count: wanted (0xFFFFFFFF: as many as fit), then given. ERROR_MORE_DATA
// with the size needed in *bufferSize when not one record fits;
// ERROR_NO_MORE_ITEMS once every child was handed out.
DWORD WNetEnumResourceA(HANDLE_ENUM handle, DWORD* count, void* buffer, DWORD* bufferSize);
DWORD WNetCloseEnum(HANDLE_ENUM handle);
// The parent of the resource, as one record with its texts in buffer;
// ERROR_MORE_DATA with the size needed. The parent of a provider is the root
// (display type ROOT, no texts).
DWORD WNetGetResourceParentA(const NETRESOURCEA* resource, void* buffer, DWORD* bufferSize);
// ERROR_BAD_PROVIDER for a provider the network does not have.
DWORD WNetGetNetworkInformationA(const char* provider, NETINFOSTRUCT* info);
// The link to a connected resource (by its local or remote name):
// hosts[].link {speed, delay, flags, opt_data_size}. ERROR_NOT_CONNECTED when
// no connection has that name.
DWORD MultinetGetConnectionPerformanceA(const NETRESOURCEA* resource,
                                        NETCONNECTINFOSTRUCT* info);

}  // namespace winapi
