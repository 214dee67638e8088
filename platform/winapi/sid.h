#pragma once
// Security identifiers: the binary form (revision 1, sub-authority count,
// six-byte identifier authority big-endian, then the sub-authorities as
// 32-bit little-endian numbers) and the text form "S-1-5-21-...".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};

constexpr BYTE SID_REVISION = 1;
constexpr std::size_t SID_MAX_SUB_AUTHORITIES = 15;

using SidBytes = std::vector<std::uint8_t>;

namespace sid {

// Whether size bytes at data start with a well-formed SID (revision 1, at
// most 15 sub-authorities, all of it within size).
bool validBytes(const std::uint8_t* data, std::size_t size);
// The length of a SID whose header is valid.
std::size_t lengthOf(const std::uint8_t* data);
// Text of a SID given by validBytes-checked bytes: authorities below 2^32 in
// decimal, larger ones as 0x and twelve hex digits.
std::string toText(const std::uint8_t* data);
std::string toText(const SidBytes& sid);
// "S-1-<authority>-<sub>..." ("s" too): authority in decimal or 0x hex below
// 2^48, 0 to 15 sub-authorities from 0 to 4294967295. nullopt otherwise.
std::optional<SidBytes> fromText(std::string_view text);
SidBytes make(std::uint64_t authority, const std::vector<std::uint32_t>& subs);

}  // namespace sid

// The platform's functions. SIDs handed out are freed with FreeSid (those of
// AllocateAndInitializeSid) or LocalFree (those of ConvertStringSidToSidW).
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE subAuthorityCount,
                              DWORD s0, DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                              DWORD s7, PSID* sid);
void* FreeSid(PSID sid);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);
SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(PSID sid);
UCHAR* GetSidSubAuthorityCount(PSID sid);
DWORD* GetSidSubAuthority(PSID sid, DWORD index);
BOOL EqualSid(PSID a, PSID b);
BOOL CopySid(DWORD destinationLength, PSID destination, PSID source);
BOOL ConvertSidToStringSidW(PSID sid, char16_t** text);
BOOL ConvertStringSidToSidW(const char16_t* text, PSID* sid);
// Frees what the layer allocated with the platform's local heap.
void* LocalFree(void* memory);

}  // namespace winapi
