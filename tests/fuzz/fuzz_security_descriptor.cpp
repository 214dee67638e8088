// Descriptors arrive as bytes from the model, from share records and from
// callers: any bytes are decoded without reading past them, what decodes is
// encoded to the same entries again, and the platform's functions
// (MakeAbsoluteSD, GetAce, GetAclInformation) agree with the decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/winapi/security.h"

using namespace winapi;

// Entries are compared pairwise in order, so the same entries in another order count as different.
static bool sameList(const sd::List& a, const sd::List& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const sd::Entry &x = a.entries[i], &y = b.entries[i];
    if (x.type != y.type || x.flags != y.flags || x.mask != y.mask || x.sid != y.sid) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As an ACL.
  sd::List list;
  if (sd::decodeAcl(data, size, list)) {
    // An ACL's header holds its total size in bytes 2 and 3, low byte first: 0x1C 0x00 means 28.
    // Only that many bytes are copied, so input after the ACL stays out of the calls below.
    std::vector<std::uint8_t> acl(data, data + ((data[2] | data[3] << 8)));
    for (DWORD i = 0; i < list.entries.size(); ++i) {
      void* ace = nullptr;
      if (!GetAce(acl.data(), i, &ace)) abort();
      if (static_cast<ACE_HEADER*>(ace)->AceType != list.entries[i].type) abort();
    }
    void* none = nullptr;
    // One past the end must be refused: with 3 entries, indexes 0 to 2 succeed and 3 fails.
    if (GetAce(acl.data(), static_cast<DWORD>(list.entries.size()), &none)) abort();
    ACL_SIZE_INFORMATION info{};
    if (!GetAclInformation(acl.data(), &info, sizeof info, AclSizeInformation)) abort();
    if (info.AceCount != list.entries.size()) abort();
    std::vector<std::uint8_t> again = sd::encodeAcl(list);
    sd::List back;
    if (!sd::decodeAcl(again.data(), again.size(), back) || !sameList(list, back)) abort();
  }
  // As a self-relative descriptor.
  sd::Descriptor d;
  if (sd::decodeSelfRelative(data, size, d)) {
    std::vector<std::uint8_t> rel = sd::encodeSelfRelative(d);
    sd::Descriptor back;
    if (!sd::decodeSelfRelative(rel.data(), rel.size(), back)) abort();
    // Checking has_value() on both sides first is what lets the list comparison below dereference
    // back.dacl. A missing DACL also differs from an empty one here.
    if (back.owner != d.owner || back.group != d.group || back.dacl.has_value() != d.dacl.has_value())
      abort();
    if (d.dacl && !sameList(*d.dacl, *back.dacl)) abort();
    if (sd::declaredLength(rel.data()) != rel.size()) abort();
    SECURITY_DESCRIPTOR abs{};
    DWORD a = sizeof abs, dl = 0, sl = 0, ol = 0, gl = 0;
    // This call passes no buffers, only to have the needed sizes written to dl, sl, ol and gl; its
    // result is ignored.
    MakeAbsoluteSD(rel.data(), &abs, &a, nullptr, &dl, nullptr, &sl, nullptr, &ol, nullptr, &gl);
    std::vector<std::uint8_t> dacl(dl), sacl(sl), owner(ol), group(gl);
    if (!MakeAbsoluteSD(rel.data(), &abs, &a, dacl.data(), &dl, sacl.data(), &sl, owner.data(), &ol,
                        group.data(), &gl))
      abort();
    DWORD n = 0;
    MakeSelfRelativeSD(&abs, nullptr, &n);
    std::vector<std::uint8_t> round(n);
    // The bytes are compared with rel, the encoder's own output, not with the input, which may lay
    // out the same parts differently.
    if (!MakeSelfRelativeSD(&abs, round.data(), &n) || round != rel) abort();
  }
  return 0;
}
