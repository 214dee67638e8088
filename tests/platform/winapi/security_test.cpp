// The descriptor functions on their own: the two forms, sizes asked for,
// entries past the end, a list that is full.
#include <gtest/gtest.h>

#include <vector>

#include "platform/winapi/last_error.h"
#include "platform/winapi/security.h"
#include "platform/winapi/sid.h"

namespace {

using namespace winapi;

// Builds access lists and a descriptor in buffers of its own, converts the descriptor from the
// absolute form, which holds pointers, to the self-relative form, one block with offsets, and
// back, and compares the bytes. Each conversion is called twice, first to learn the sizes and then
// to fill buffers of that size. The absolute descriptor points at the owner and list it was given,
// so those must outlive it. A second test breaks a list by hand and expects it to be refused.
TEST(SecurityDescriptor, AbsoluteAndSelfRelativeRoundTrip) {
  SidBytes admins = *sid::fromText("S-1-5-32-544"), system = *sid::fromText("S-1-5-18");
  // Room for the 8-byte header and two entries of 8 bytes and the longer SID: 8 + 2 * 24 = 56. The
  // second entry has the shorter SID and takes 20, so 4 bytes stay free, too few for a third.
  std::vector<std::uint8_t> acl(8 + 2 * (8 + admins.size()));
  ASSERT_TRUE(InitializeAcl(acl.data(), static_cast<DWORD>(acl.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessDeniedAce(acl.data(), ACL_REVISION, 0x10, admins.data()));
  ASSERT_TRUE(AddAccessAllowedAce(acl.data(), ACL_REVISION, 0xF01FF, system.data()));
  EXPECT_FALSE(AddAccessAllowedAce(acl.data(), ACL_REVISION, 1, system.data()));  // full
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  void* ace = nullptr;
  // Entries count from 0, so 2 is just past the last of two.
  EXPECT_FALSE(GetAce(acl.data(), 2, &ace));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(GetAce(acl.data(), 1, &ace));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, 0xF01FFu);

  SECURITY_DESCRIPTOR abs{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&abs, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&abs, admins.data(), FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&abs, TRUE, acl.data(), FALSE));
  // The first number says which bits to change and the second what they become.
  ASSERT_TRUE(SetSecurityDescriptorControl(&abs, 0x1000, 0x1000));
  EXPECT_FALSE(SetSecurityDescriptorControl(&abs, SE_DACL_PRESENT, 0));  // not settable
  DWORD size = 0;
  EXPECT_FALSE(MakeSelfRelativeSD(&abs, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<std::uint8_t> rel(size);
  ASSERT_TRUE(MakeSelfRelativeSD(&abs, rel.data(), &size));
  EXPECT_EQ(sd::declaredLength(rel.data()), rel.size());

  SECURITY_DESCRIPTOR back{};
  DWORD a = sizeof back, d = 0, s = 0, o = 0, g = 0;
  // Only the descriptor itself has room here; the other parts are null and report what they need.
  // A part the descriptor lacks, like the system list, reports 0.
  EXPECT_FALSE(MakeAbsoluteSD(rel.data(), &back, &a, nullptr, &d, nullptr, &s, nullptr, &o, nullptr, &g));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The list travels with its 4 spare bytes, 56 and not 52, which is what lets the copies compare
  // equal below.
  EXPECT_EQ(d, acl.size());
  EXPECT_EQ(o, admins.size());
  EXPECT_EQ(s, 0u);
  std::vector<std::uint8_t> dacl(d), owner(o);
  ASSERT_TRUE(MakeAbsoluteSD(rel.data(), &back, &a, dacl.data(), &d, nullptr, &s, owner.data(), &o,
                             nullptr, &g));
  EXPECT_EQ(dacl, acl);
  EXPECT_EQ(owner, admins);
  EXPECT_EQ(back.Control & 0x1000, 0x1000);
  BOOL present = FALSE, defaulted = TRUE;
  PACL got = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(rel.data(), &present, &got, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(got), static_cast<std::uint8_t*>(got) + acl.size()),
            acl);
  // The self-relative form has offsets into its own block, so it cannot take a pointer to an owner
  // elsewhere.
  EXPECT_FALSE(SetSecurityDescriptorOwner(rel.data(), nullptr, FALSE));  // not the absolute form
  EXPECT_EQ(GetLastError(), ERROR_BAD_DESCRIPTOR_FORMAT);
}

TEST(SecurityDescriptor, DamagedListsAreRefused) {
  SidBytes everyone = *sid::fromText("S-1-1-0");
  // Exactly one entry fits: 8 + 8 + 12 = 28 bytes.
  std::vector<std::uint8_t> acl(8 + 8 + everyone.size());
  ASSERT_TRUE(InitializeAcl(acl.data(), static_cast<DWORD>(acl.size()), ACL_REVISION));
  ASSERT_TRUE(AddAuditAccessAce(acl.data(), ACL_REVISION, 1, everyone.data(), TRUE, TRUE));
  sd::List list;
  ASSERT_TRUE(sd::decodeAcl(acl.data(), acl.size(), list));
  EXPECT_EQ(list.entries[0].flags, SUCCESSFUL_ACCESS_ACE_FLAG | FAILED_ACCESS_ACE_FLAG);
  // The list header takes bytes 0 to 7, then come the entry's type, its flags and, from byte 10,
  // its size. The size goes from 20 to 255 with only 20 bytes left.
  acl[10] = 0xFF;  // the entry claims more than the list holds
  EXPECT_FALSE(sd::decodeAcl(acl.data(), acl.size(), list));
  void* ace = nullptr;
  EXPECT_FALSE(GetAce(acl.data(), 0, &ace));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ACL);
  // Seven bytes cannot hold even the 8-byte header.
  EXPECT_FALSE(sd::decodeAcl(acl.data(), 7, list));
}

}  // namespace
