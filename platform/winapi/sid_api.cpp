/*
 * Gives SIDs to callers in the platform's style: BOOL results, a last error, and memory the caller
 * must free. Each SID is one flat block with a revision byte, a count byte, six authority bytes
 * and then four bytes per sub-authority. Layout and text conversion are left to the sid namespace;
 * the functions here check arguments, call it and copy the result into a malloc block. Such blocks
 * go back through FreeSid or LocalFree, both of which end in std::free.
 */
#include <cstdlib>
#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

const std::uint8_t* rawSidBytes(PSID sid) {
  return static_cast<const std::uint8_t*>(sid);
}

// Reads only the first two bytes, so the caller must guarantee that the block really holds the
// length its count byte implies.
bool headerValid(PSID sid) {
  return sid && rawSidBytes(sid)[0] == SID_REVISION &&
         rawSidBytes(sid)[1] <= SID_MAX_SUB_AUTHORITIES;
}

PSID copyOut(const SidBytes& s) {
  void* p = std::malloc(s.size());
  if (p) std::memcpy(p, s.data(), s.size());
  return p;
}

}  // namespace

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                              PSID* sid) {
  // The count can't exceed the eight values s0 to s7; those past count are ignored.
  if (!authority || !sid || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD all[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  std::uint64_t auth = 0;
  // The authority is stored most significant byte first: 0,0,0,0,0,5 becomes 5.
  for (BYTE b : authority->Value) auth = (auth << 8) | b;
  *sid = copyOut(sid::make(auth, std::vector<std::uint32_t>(all, all + count)));
  if (!*sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

void* FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}

BOOL IsValidSid(PSID sid) {
  return headerValid(sid) ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID sid) {
  return headerValid(sid) ? static_cast<DWORD>(sid::lengthOf(rawSidBytes(sid))) : 0;
}

// The result points into the SID itself, so sid must not be null and must outlive the pointer. The
// same holds for the next two accessors.
SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(PSID sid) {
  return reinterpret_cast<SID_IDENTIFIER_AUTHORITY*>(static_cast<std::uint8_t*>(sid) + 2);
}

UCHAR* GetSidSubAuthorityCount(PSID sid) {
  return static_cast<std::uint8_t*>(sid) + 1;
}

DWORD* GetSidSubAuthority(PSID sid, DWORD index) {
  // Sub-authorities sit at offset 8 + 4n, so they are aligned as DWORDs
  // whenever the SID is (the platform makes the same assumption).
  return reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(sid) + 8 + 4 * std::size_t{index});
}

// FALSE has two meanings that only the last error separates: ERROR_SUCCESS for two valid but
// different SIDs, ERROR_INVALID_SID for a bad header.
BOOL EqualSid(PSID a, PSID b) {
  if (!headerValid(a) || !headerValid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  std::size_t la = sid::lengthOf(rawSidBytes(a)), lb = sid::lengthOf(rawSidBytes(b));
  // Lengths are compared first so that memcmp never runs past the shorter SID.
  return la == lb && std::memcmp(a, b, la) == 0 ? TRUE : FALSE;
}

BOOL CopySid(DWORD length, PSID destination, PSID source) {
  if (!headerValid(source)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  std::size_t need = sid::lengthOf(rawSidBytes(source));
  if (!destination || length < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // An exact fit is enough: two sub-authorities need 16 bytes. memmove allows the two blocks to
  // overlap.
  std::memmove(destination, source, need);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ConvertSidToStringSidW(PSID sid, char16_t** text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!headerValid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  std::u16string w = toWide(sid::toText(rawSidBytes(sid)));
  // One extra unit holds the terminator, which c_str() supplies to the copy below.
  auto* out = static_cast<char16_t*>(std::malloc((w.size() + 1) * sizeof(char16_t)));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(char16_t));
  *text = out;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ConvertStringSidToSidW(const char16_t* text, PSID* sid) {
  if (!text || !sid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Text that doesn't parse leaves *sid untouched; only a failed allocation sets it to null.
  std::optional<SidBytes> parsed = sid::fromText(fromWide(wideView(text)));
  if (!parsed) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  *sid = copyOut(*parsed);
  if (!*sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace winapi
