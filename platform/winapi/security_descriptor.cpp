// Security descriptors, ACLs and ACEs: the platform's binary functions over
// one checked decoder and encoder.

#include <cstdlib>
#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/security.h"
#include "platform/winapi/sid.h"

namespace winapi {
namespace sd {
namespace {

// Converts security descriptors and ACLs between their binary layouts and the values of namespace
// sd, and builds the platform's calls on that. The decoders refuse malformed input, and the
// encoders turn decoded values back into bytes. An absolute descriptor stores pointers to SIDs and
// ACLs that the caller owns, a self-relative one offsets into its own block; the setters of owner,
// group and lists take only the first kind. A caller initializes a descriptor and an ACL, adds
// entries, sets the parts and packs all with MakeSelfRelativeSD; MakeAbsoluteSD goes the other
// way.
WORD word(const std::uint8_t* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
DWORD dword(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a high top byte would be shifted into
  // the sign bit.
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}
void putWord(std::vector<std::uint8_t>& out, WORD v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putDword(std::vector<std::uint8_t>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool sidAt(const std::uint8_t* data, std::size_t size, std::size_t offset,
           std::vector<std::uint8_t>& out) {
  // Offset 0 means the descriptor has no such SID, which is valid and gives an empty vector.
  if (offset == 0) {
    out.clear();
    return true;
  }
  if (offset >= size || !sid::validBytes(data + offset, size - offset)) return false;
  out.assign(data + offset, data + offset + sid::lengthOf(data + offset));
  return true;
}

}  // namespace

// Walks the entries by their own sizes and checks each against the declared size of the ACL before
// reading it. On false, out may already hold the entries decoded so far, so callers must not use
// it.
bool decodeAcl(const std::uint8_t* acl, std::size_t size, List& out) {
  out = List{};
  if (!acl || size < sizeof(ACL)) return false;
  std::size_t declared = word(acl + 2);
  WORD count = word(acl + 4);
  // Entries start on 32-bit boundaries, as the platform requires.
  if (declared < sizeof(ACL) || declared > size || declared % 4 != 0) return false;
  out.revision = acl[0];
  // Kept so that encodeAcl can give the list back its free space.
  out.declaredSize = declared;
  std::size_t at = sizeof(ACL);
  for (WORD i = 0; i < count; ++i) {
    if (at + sizeof(ACE_HEADER) > declared) return false;
    std::size_t aceSize = word(acl + at + 2);
    // The lower limit also keeps the walk moving: an entry of size 0 would leave the position
    // where it is.
    if (aceSize < sizeof(ACE_HEADER) || aceSize % 4 != 0 || at + aceSize > declared) return false;
    Entry e;
    e.type = acl[at];
    e.flags = acl[at + 1];
    if (e.type <= SYSTEM_AUDIT_ACE_TYPE) {
      // Four bytes of header, four of mask, and the eight of a SID without sub-authorities are the
      // least such an entry can have.
      if (aceSize < 8 + 8) return false;
      e.mask = dword(acl + at + 4);
      if (!sid::validBytes(acl + at + 8, aceSize - 8)) return false;
      // Only the SID's own length is taken; bytes left over in the entry are not kept.
      e.sid.assign(acl + at + 8, acl + at + 8 + sid::lengthOf(acl + at + 8));
    } else {
      // Kinds this layer does not write: kept as they are.
      e.sid.assign(acl + at + 4, acl + at + aceSize);
    }
    out.entries.push_back(std::move(e));
    at += aceSize;
  }
  return true;
}

bool decodeSelfRelative(const std::uint8_t* data, std::size_t size, Descriptor& out) {
  out = Descriptor{};
  if (!data || size < sizeof(SECURITY_DESCRIPTOR_RELATIVE) || data[0] != SECURITY_DESCRIPTOR_REVISION)
    return false;
  out.control = word(data + 2);
  if (!(out.control & SE_SELF_RELATIVE)) return false;
  if (!sidAt(data, size, dword(data + 4), out.owner) || !sidAt(data, size, dword(data + 8), out.group))
    return false;
  auto list = [&](DWORD offset, WORD presentBit, std::optional<List>& where) {
    // A list whose bit is set but whose offset is 0 also ends up as "no list"; only the control
    // bits then tell it from an absent one.
    if (!(out.control & presentBit) || offset == 0) return true;
    if (offset >= size) return false;
    List l;
    if (!decodeAcl(data + offset, size - offset, l)) return false;
    where = std::move(l);
    return true;
  };
  return list(dword(data + 12), SE_SACL_PRESENT, out.sacl) &&
         list(dword(data + 16), SE_DACL_PRESENT, out.dacl);
}

std::vector<std::uint8_t> encodeAcl(const List& list) {
  // Bytes 2 and 3 are a placeholder for the size, which is known only once the entries are
  // written.
  std::vector<std::uint8_t> out{list.revision, 0, 0, 0};
  putWord(out, static_cast<WORD>(list.entries.size()));
  putWord(out, 0);
  for (const Entry& e : list.entries) {
    bool known = e.type <= SYSTEM_AUDIT_ACE_TYPE;
    // For the three known types sid holds just the SID and the mask is written apart. For others
    // it holds everything after the four-byte header, so no mask is added.
    std::size_t aceSize = 4 + (known ? 4 : 0) + e.sid.size();
    out.push_back(e.type);
    out.push_back(e.flags);
    putWord(out, static_cast<WORD>(aceSize));
    if (known) putDword(out, e.mask);
    out.insert(out.end(), e.sid.begin(), e.sid.end());
  }
  // Restores the free space: a header and one 20-byte entry make 28 bytes, and a declared size of
  // 64 pads them with zeros to 64. A size that the 16-bit field cannot hold is ignored.
  if (out.size() < list.declaredSize && list.declaredSize <= 0xFFFF) out.resize(list.declaredSize, 0);
  out[2] = static_cast<std::uint8_t>(out.size());
  out[3] = static_cast<std::uint8_t>(out.size() >> 8);
  return out;
}

std::vector<std::uint8_t> encodeSelfRelative(const Descriptor& d) {
  std::vector<std::uint8_t> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE), 0);
  // The present bits are worked out anew from the lists at hand, so a present list without a
  // pointer loses its bit here; MakeSelfRelativeSD puts it back.
  WORD control = static_cast<WORD>((d.control & ~(SE_DACL_PRESENT | SE_SACL_PRESENT)) | SE_SELF_RELATIVE);
  if (d.dacl) control |= SE_DACL_PRESENT;
  if (d.sacl) control |= SE_SACL_PRESENT;
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  out[2] = static_cast<std::uint8_t>(control);
  out[3] = static_cast<std::uint8_t>(control >> 8);
  auto place = [&](std::size_t field, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    // The offset is the length before appending. An empty part returns earlier and leaves its
    // field 0, meaning none.
    DWORD offset = static_cast<DWORD>(out.size());
    for (int i = 0; i < 4; ++i) out[field + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  // The fields sit at fixed places, the parts in the order written: without lists, a 16-byte owner
  // lands at 20 and the group at 36.
  if (d.sacl) place(12, encodeAcl(*d.sacl));
  if (d.dacl) place(16, encodeAcl(*d.dacl));
  place(4, d.owner);
  place(8, d.group);
  return out;
}

std::size_t declaredLength(const std::uint8_t* data) {
  if (!data || data[0] != SECURITY_DESCRIPTOR_REVISION || !(word(data + 2) & SE_SELF_RELATIVE))
    return 0;
  // Takes the furthest end rather than a sum, since the parts may lie in any order. With only an
  // owner at 20 that has two sub-authorities, the end is 20 + 8 + 4 * 2 = 36.
  std::size_t end = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  for (std::size_t field : {4u, 8u})
    if (std::size_t off = dword(data + field)) end = std::max(end, off + 8 + 4 * data[off + 1]);
  for (std::size_t field : {12u, 16u})
    if (std::size_t off = dword(data + field)) end = std::max<std::size_t>(end, off + word(data + off + 2));
  return end;
}

}  // namespace sd

namespace {

using sd::Descriptor;
using sd::List;

bool selfRelative(const void* p) {
  // Control lies at byte 2 in both layouts, so this cast can tell them apart before anything else
  // is read.
  return (static_cast<const SECURITY_DESCRIPTOR*>(p)->Control & SE_SELF_RELATIVE) != 0;
}

std::uint8_t* bytes(void* p) { return static_cast<std::uint8_t*>(p); }

// The part at a self-relative offset, or the absolute pointer.
void* partOf(void* sdp, std::size_t relField, void* SECURITY_DESCRIPTOR::*absField) {
  if (selfRelative(sdp)) {
    DWORD off;
    // Copied out bytewise, as a self-relative block need not be aligned for a DWORD.
    std::memcpy(&off, bytes(sdp) + relField, 4);
    return off ? bytes(sdp) + off : nullptr;
  }
  return static_cast<SECURITY_DESCRIPTOR*>(sdp)->*absField;
}

std::size_t aclLength(const void* acl) { return static_cast<const ACL*>(acl)->AclSize; }

// Appends one entry to a caller's ACL in place. All checks come before the first write, so a
// failed call leaves the ACL as it was. The revision is only checked; the one in the ACL's header
// does not change.
BOOL addAce(PACL aclp, DWORD revision, BYTE type, BYTE flags, DWORD mask, PSID sidp) {
  if (!aclp || !sidp || !IsValidSid(sidp)) return failWith(ERROR_INVALID_PARAMETER);
  if (revision != ACL_REVISION && revision != 4) return failWith(ERROR_INVALID_PARAMETER);
  auto* acl = static_cast<ACL*>(aclp);
  List list;
  if (!sd::decodeAcl(bytes(aclp), acl->AclSize, list)) return failWith(ERROR_INVALID_ACL);
  // With the declared size cleared, encoding gives the header and entries without the free space.
  list.declaredSize = 0;
  std::size_t used = sd::encodeAcl(list).size();
  std::size_t sidLength = GetLengthSid(sidp);
  std::size_t aceSize = 8 + sidLength;
  // In a 64-byte ACL with 12-byte SIDs each entry takes 20 bytes: two bring it to 48, and a third
  // would need 68 and is refused.
  if (used + aceSize > acl->AclSize) return failWith(ERROR_ALLOTTED_SPACE_EXCEEDED);
  std::uint8_t* at = bytes(aclp) + used;
  at[0] = type;
  at[1] = flags;
  at[2] = static_cast<std::uint8_t>(aceSize);
  at[3] = static_cast<std::uint8_t>(aceSize >> 8);
  std::memcpy(at + 4, &mask, 4);
  std::memcpy(at + 8, sidp, sidLength);
  // AclSize stays the same, because it is the capacity, free space included.
  acl->AceCount = static_cast<WORD>(acl->AceCount + 1);
  return succeedWithNoError();
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sdp, DWORD revision) {
  if (!sdp) return failWith(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return failWith(ERROR_UNKNOWN_REVISION);
  // Zeroing gives an absolute descriptor with no owner, no group and neither list present. The
  // buffer must have room for the pointer layout, which is larger than the 20-byte header on
  // 64-bit systems.
  std::memset(sdp, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(sdp)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return succeedWithNoError();
}

BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR rel, PSECURITY_DESCRIPTOR abs, DWORD* absSize, PACL dacl,
                    DWORD* daclSize, PACL sacl, DWORD* saclSize, PSID owner, DWORD* ownerSize,
                    PSID group, DWORD* groupSize) {
  // The five size pointers are required even for parts the descriptor does not have; the part
  // buffers may be null in that case.
  if (!rel || !absSize || !daclSize || !saclSize || !ownerSize || !groupSize)
    return failWith(ERROR_INVALID_PARAMETER);
  // The call receives no size for its input, so the length comes from the descriptor's own
  // offsets.
  std::size_t length = sd::declaredLength(bytes(rel));
  if (length == 0) return failWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  Descriptor d;
  if (!sd::decodeSelfRelative(bytes(rel), length, d)) return failWith(ERROR_INVALID_SECURITY_DESCR);
  std::vector<std::uint8_t> daclBytes = d.dacl ? sd::encodeAcl(*d.dacl) : std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> saclBytes = d.sacl ? sd::encodeAcl(*d.sacl) : std::vector<std::uint8_t>{};
  // Compared before the sizes are overwritten below with the needed ones.
  bool shortBuffer = *absSize < sizeof(SECURITY_DESCRIPTOR) || *daclSize < daclBytes.size() ||
                     *saclSize < saclBytes.size() || *ownerSize < d.owner.size() ||
                     *groupSize < d.group.size();
  *absSize = sizeof(SECURITY_DESCRIPTOR);
  *daclSize = static_cast<DWORD>(daclBytes.size());
  *saclSize = static_cast<DWORD>(saclBytes.size());
  *ownerSize = static_cast<DWORD>(d.owner.size());
  *groupSize = static_cast<DWORD>(d.group.size());
  // The needed sizes have been stored by now, so a caller can pass zeros, allocate what is asked
  // for and call again. Nothing is copied unless all parts fit.
  if (shortBuffer || !abs || (!daclBytes.empty() && !dacl) || (!saclBytes.empty() && !sacl) ||
      (!d.owner.empty() && !owner) || (!d.group.empty() && !group))
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<SECURITY_DESCRIPTOR*>(abs);
  *out = SECURITY_DESCRIPTOR{SECURITY_DESCRIPTOR_REVISION, 0,
                             static_cast<WORD>(d.control & ~SE_SELF_RELATIVE), nullptr, nullptr,
                             nullptr, nullptr};
  auto copy = [](void* to, const std::vector<std::uint8_t>& from) -> void* {
    if (from.empty()) return nullptr;
    std::memcpy(to, from.data(), from.size());
    return to;
  };
  // The result points into the caller's buffers, which must live as long as the descriptor. The
  // control word keeps its present bits, so a present list at offset 0 comes out present with a
  // null pointer.
  out->Dacl = copy(dacl, daclBytes);
  out->Sacl = copy(sacl, saclBytes);
  out->Owner = copy(owner, d.owner);
  out->Group = copy(group, d.group);
  return succeedWithNoError();
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR abs, PSECURITY_DESCRIPTOR rel, DWORD* length) {
  if (!abs || !length) return failWith(ERROR_INVALID_PARAMETER);
  if (selfRelative(abs)) return failWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  const auto* a = static_cast<const SECURITY_DESCRIPTOR*>(abs);
  Descriptor d;
  d.control = a->Control;
  auto sidBytes = [](PSID s, std::vector<std::uint8_t>& out) {
    // A missing owner or group is allowed and becomes offset 0.
    if (!s) return true;
    if (!IsValidSid(s)) return false;
    out.assign(bytes(s), bytes(s) + GetLengthSid(s));
    return true;
  };
  if (!sidBytes(a->Owner, d.owner) || !sidBytes(a->Group, d.group))
    return failWith(ERROR_INVALID_SECURITY_DESCR);
  auto list = [&](PACL acl, WORD bit, std::optional<List>& where) {
    // The control bit decides: a pointer without its present bit is ignored, and a null pointer
    // with it is dealt with after encoding.
    if (!(a->Control & bit) || !acl) return true;
    List l;
    if (!sd::decodeAcl(bytes(acl), aclLength(acl), l)) return false;
    where = std::move(l);
    return true;
  };
  if (!list(a->Dacl, SE_DACL_PRESENT, d.dacl) || !list(a->Sacl, SE_SACL_PRESENT, d.sacl))
    return failWith(ERROR_INVALID_ACL);
  std::vector<std::uint8_t> out = sd::encodeSelfRelative(d);
  // A present but empty-pointer list stays present in the result.
  bool nullDacl = (a->Control & SE_DACL_PRESENT) && !a->Dacl;
  bool nullSacl = (a->Control & SE_SACL_PRESENT) && !a->Sacl;
  // The difference matters for access: on Windows a present null DACL lets everyone in, while an
  // empty one lets nobody in. Bytes 2 and 3 are the control word, low byte first.
  if (nullDacl || nullSacl) {
    WORD c = static_cast<WORD>(out[2] | out[3] << 8);
    if (nullDacl) c |= SE_DACL_PRESENT;
    if (nullSacl) c |= SE_SACL_PRESENT;
    out[2] = static_cast<std::uint8_t>(c);
    out[3] = static_cast<std::uint8_t>(c >> 8);
  }
  // The length is set to the needed size here as well as on success, so a null buffer serves as a
  // size query.
  if (!rel || *length < out.size()) {
    *length = static_cast<DWORD>(out.size());
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  }
  *length = static_cast<DWORD>(out.size());
  std::memcpy(rel, out.data(), out.size());
  return succeedWithNoError();
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sdp, SECURITY_DESCRIPTOR_CONTROL* control,
                                  DWORD* revision) {
  if (!sdp || !control || !revision) return failWith(ERROR_INVALID_PARAMETER);
  // Revision and Control have the same places in both layouts, so either kind can be read this
  // way.
  const auto* s = static_cast<const SECURITY_DESCRIPTOR*>(sdp);
  *control = s->Control;
  *revision = s->Revision;
  return succeedWithNoError();
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sdp, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits) {
  // Bits outside the settable range are refused, so the present and self-relative flags cannot be
  // changed here; so are bits set without their mask.
  if (!sdp || (mask & ~SE_SETTABLE_CONTROL) || (bits & ~mask))
    return failWith(ERROR_INVALID_PARAMETER);
  auto* s = static_cast<SECURITY_DESCRIPTOR*>(sdp);
  // Control 0x0004 with mask 0x3000 and bits 0x1000 becomes 0x1004: masked bits are replaced and
  // the rest stay.
  s->Control = static_cast<WORD>((s->Control & ~mask) | bits);
  return succeedWithNoError();
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sdp, PSID* owner, BOOL* defaulted) {
  // The pointer handed out leads to the descriptor's own SID, not a copy, and is null when there
  // is none.
  if (!sdp || !owner || !defaulted) return failWith(ERROR_INVALID_PARAMETER);
  *owner = partOf(sdp, 4, &SECURITY_DESCRIPTOR::Owner);
  *defaulted = (static_cast<SECURITY_DESCRIPTOR*>(sdp)->Control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return succeedWithNoError();
}

BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sdp, PSID* group, BOOL* defaulted) {
  if (!sdp || !group || !defaulted) return failWith(ERROR_INVALID_PARAMETER);
  *group = partOf(sdp, 8, &SECURITY_DESCRIPTOR::Group);
  *defaulted = (static_cast<SECURITY_DESCRIPTOR*>(sdp)->Control & SE_GROUP_DEFAULTED) ? TRUE : FALSE;
  return succeedWithNoError();
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sdp, PSID owner, BOOL defaulted) {
  if (!sdp) return failWith(ERROR_INVALID_PARAMETER);
  // A self-relative block has only 32-bit offsets and no room for a pointer.
  if (selfRelative(sdp)) return failWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  auto* s = static_cast<SECURITY_DESCRIPTOR*>(sdp);
  // Only the pointer is stored, so the SID must outlive the descriptor. It is not checked until
  // MakeSelfRelativeSD reads it.
  s->Owner = owner;
  s->Control = static_cast<WORD>(defaulted ? s->Control | SE_OWNER_DEFAULTED
                                           : s->Control & ~SE_OWNER_DEFAULTED);
  return succeedWithNoError();
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sdp, PSID group, BOOL defaulted) {
  if (!sdp) return failWith(ERROR_INVALID_PARAMETER);
  if (selfRelative(sdp)) return failWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  auto* s = static_cast<SECURITY_DESCRIPTOR*>(sdp);
  s->Group = group;
  s->Control = static_cast<WORD>(defaulted ? s->Control | SE_GROUP_DEFAULTED
                                           : s->Control & ~SE_GROUP_DEFAULTED);
  return succeedWithNoError();
}

// Shared by the DACL and SACL getters. A null list has two meanings that present tells apart: no
// list at all, or a list that is present but null.
static BOOL getList(PSECURITY_DESCRIPTOR sdp, BOOL* present, PACL* acl, BOOL* defaulted,
                    WORD presentBit, WORD defaultedBit, std::size_t relField,
                    void* SECURITY_DESCRIPTOR::*absField) {
  if (!sdp || !present || !acl || !defaulted) return failWith(ERROR_INVALID_PARAMETER);
  WORD control = static_cast<SECURITY_DESCRIPTOR*>(sdp)->Control;
  *present = (control & presentBit) ? TRUE : FALSE;
  *acl = *present ? partOf(sdp, relField, absField) : nullptr;
  *defaulted = (control & defaultedBit) ? TRUE : FALSE;
  return succeedWithNoError();
}

static BOOL setList(PSECURITY_DESCRIPTOR sdp, BOOL present, PACL acl, BOOL defaulted,
                    WORD presentBit, WORD defaultedBit, void* SECURITY_DESCRIPTOR::*absField) {
  if (!sdp) return failWith(ERROR_INVALID_PARAMETER);
  if (selfRelative(sdp)) return failWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  auto* s = static_cast<SECURITY_DESCRIPTOR*>(sdp);
  // Both bits are cleared first, so nothing of an earlier list remains; defaulted counts only when
  // a list is present.
  WORD c = s->Control & static_cast<WORD>(~(presentBit | defaultedBit));
  if (present) {
    c |= presentBit;
    if (defaulted) c |= defaultedBit;
    s->*absField = acl;
  } else {
    s->*absField = nullptr;
  }
  s->Control = c;
  return succeedWithNoError();
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sdp, BOOL* present, PACL* dacl, BOOL* defaulted) {
  // 16 is the byte offset of the Dacl field in the self-relative header; the SACL getter uses 12.
  return getList(sdp, present, dacl, defaulted, SE_DACL_PRESENT, SE_DACL_DEFAULTED, 16,
                 &SECURITY_DESCRIPTOR::Dacl);
}
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sdp, BOOL present, PACL dacl, BOOL defaulted) {
  return setList(sdp, present, dacl, defaulted, SE_DACL_PRESENT, SE_DACL_DEFAULTED,
                 &SECURITY_DESCRIPTOR::Dacl);
}
BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sdp, BOOL* present, PACL* sacl, BOOL* defaulted) {
  return getList(sdp, present, sacl, defaulted, SE_SACL_PRESENT, SE_SACL_DEFAULTED, 12,
                 &SECURITY_DESCRIPTOR::Sacl);
}
BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sdp, BOOL present, PACL sacl, BOOL defaulted) {
  return setList(sdp, present, sacl, defaulted, SE_SACL_PRESENT, SE_SACL_DEFAULTED,
                 &SECURITY_DESCRIPTOR::Sacl);
}

BOOL InitializeAcl(PACL aclp, DWORD length, DWORD revision) {
  // The upper limit is what the 16-bit AclSize can hold. Only the header is written below, so a
  // length of 30 gives an ACL of 28 bytes whose entry space keeps its old contents.
  if (!aclp || length < sizeof(ACL) || length > 0xFFFF || (revision != ACL_REVISION && revision != 4))
    return failWith(ERROR_INVALID_PARAMETER);
  auto* acl = static_cast<ACL*>(aclp);
  // Entries are whole 32-bit words: a length past the last one is not used.
  *acl = ACL{static_cast<BYTE>(revision), 0, static_cast<WORD>(length & ~3u), 0, 0};
  return succeedWithNoError();
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return addAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, 0, mask, sid);
}
BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return addAce(acl, revision, ACCESS_DENIED_ACE_TYPE, 0, mask, sid);
}
BOOL AddAuditAccessAce(PACL acl, DWORD revision, DWORD mask, PSID sid, BOOL success, BOOL failure) {
  // Success and failure together give 0x40 | 0x80 = 0xC0; with neither, the entry is still added,
  // with no flags.
  BYTE flags = static_cast<BYTE>((success ? SUCCESSFUL_ACCESS_ACE_FLAG : 0) |
                                 (failure ? FAILED_ACCESS_ACE_FLAG : 0));
  return addAce(acl, revision, SYSTEM_AUDIT_ACE_TYPE, flags, mask, sid);
}

// Entries differ in size, so the wanted one is found by stepping over those before it. Damage
// behind that entry goes unnoticed, as the walk stops there.
BOOL GetAce(PACL aclp, DWORD index, void** ace) {
  if (!aclp || !ace) return failWith(ERROR_INVALID_PARAMETER);
  const std::uint8_t* acl = bytes(aclp);
  std::size_t size = aclLength(aclp);
  WORD count = static_cast<const ACL*>(aclp)->AceCount;
  if (size < sizeof(ACL) || index >= count) return failWith(ERROR_INVALID_PARAMETER);
  std::size_t at = sizeof(ACL);
  // Needs no end condition: index is below the count, and each turn either returns or moves on by
  // at least four bytes within size.
  for (DWORD i = 0;; ++i) {
    if (at + sizeof(ACE_HEADER) > size) return failWith(ERROR_INVALID_ACL);
    std::size_t aceSize = static_cast<std::size_t>(acl[at + 2] | acl[at + 3] << 8);
    if (aceSize < sizeof(ACE_HEADER) || aceSize % 4 != 0 || at + aceSize > size)
      return failWith(ERROR_INVALID_ACL);
    if (i == index) {
      *ace = bytes(aclp) + at;
      return succeedWithNoError();
    }
    at += aceSize;
  }
}

BOOL GetAclInformation(PACL aclp, void* info, DWORD length, DWORD infoClass) {
  if (!aclp || !info) return failWith(ERROR_INVALID_PARAMETER);
  // The revision is answered from the header alone; the size query below needs the whole list to
  // decode.
  if (infoClass == AclRevisionInformation) {
    if (length < sizeof(ACL_REVISION_INFORMATION)) return failWith(ERROR_INSUFFICIENT_BUFFER);
    static_cast<ACL_REVISION_INFORMATION*>(info)->AclRevision = static_cast<ACL*>(aclp)->AclRevision;
    return succeedWithNoError();
  }
  if (infoClass != AclSizeInformation) return failWith(ERROR_INVALID_PARAMETER);
  if (length < sizeof(ACL_SIZE_INFORMATION)) return failWith(ERROR_INSUFFICIENT_BUFFER);
  List list;
  if (!sd::decodeAcl(bytes(aclp), aclLength(aclp), list)) return failWith(ERROR_INVALID_ACL);
  list.declaredSize = 0;
  DWORD used = static_cast<DWORD>(sd::encodeAcl(list).size());
  auto* out = static_cast<ACL_SIZE_INFORMATION*>(info);
  out->AceCount = static_cast<DWORD>(list.entries.size());
  out->AclBytesInUse = used;
  // An ACL of 64 bytes with one 20-byte entry reports 28 in use and 36 free.
  out->AclBytesFree = static_cast<DWORD>(aclLength(aclp)) - used;
  return succeedWithNoError();
}

}  // namespace winapi
