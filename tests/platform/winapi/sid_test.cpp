// SIDs in binary and text form.
#include <gtest/gtest.h>

#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"

namespace {

using namespace winapi;

// Checks SIDs as text and as bytes, through both the Win32 functions and the sid helpers beneath
// them. The tests convert in both directions, build SIDs from numbers, copy and compare them, and
// give each malformed form its own refusal. Memory from the conversion functions is released with
// LocalFree, and a SID from AllocateAndInitializeSid with FreeSid.
TEST(Sid, DomainSidRoundTripsThroughTheWideFunctions) {
  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-21-3623811015-3361044348-30300820-1013", &sid));
  EXPECT_TRUE(IsValidSid(sid));
  // Eight bytes of header and four for each of the five sub-authorities, 28 in all.
  EXPECT_EQ(GetLengthSid(sid), 8u + 4 * 5);
  EXPECT_EQ(*GetSidSubAuthorityCount(sid), 5);
  // The authority is six bytes with the highest first, so a small value sits in the last one.
  EXPECT_EQ(GetSidIdentifierAuthority(sid)->Value[5], 5);
  EXPECT_EQ(*GetSidSubAuthority(sid, 1), 3623811015u);  // above 2^31
  EXPECT_EQ(*GetSidSubAuthority(sid, 4), 1013u);
  char16_t* text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
  EXPECT_EQ(std::u16string(text), u"S-1-5-21-3623811015-3361044348-30300820-1013");
  LocalFree(text);
  LocalFree(sid);
}

TEST(Sid, TextForms) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  };
  // An authority is written in decimal while it fits 32 bits and as twelve hex digits above that,
  // so 4294967296 (2^32) becomes 0x000100000000. A SID without sub-authorities is accepted, but
  // one without an authority is not.
  const Case cases[] = {
      {"S-1-5-18", "S-1-5-18"},
      {"s-1-5-32-544", "S-1-5-32-544"},
      {"S-1-5", "S-1-5"},
      {"S-1-5-4294967295", "S-1-5-4294967295"},
      {"S-1-0x123456789ABC-1", "S-1-0x123456789ABC-1"},
      {"S-1-4294967296-1", "S-1-0x000100000000-1"},
      {"S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
      {"S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},  // 16 sub-authorities
      {"S-1-5-4294967296", nullptr},
      {"S-1-281474976710656-1", nullptr},  // authority above 2^48 - 1
      {"S-2-5-18", nullptr},
      {"S-1-5-", nullptr},
      {"S-1--5", nullptr},
      {"S-1-5-+1", nullptr},
      {"S-1-5- 1", nullptr},
      {"X-1-5-18", nullptr},
      {"S-1", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto parsed = sid::fromText(c.text);
    if (!c.canonical) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(sid::toText(*parsed), c.canonical) << c.text;
  }
  PSID sid = reinterpret_cast<PSID>(1);
  EXPECT_FALSE(ConvertStringSidToSidW(u"S-1-5-x", &sid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
}

TEST(Sid, AllocatedSidsTakeAtMostEightSubAuthorities) {
  SID_IDENTIFIER_AUTHORITY nt{{0, 0, 0, 0, 0, 5}};
  PSID sid = nullptr;
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The count of 2 decides which values are used: 32 and 544 enter the SID, and the zeros after
  // them do not. The comparison with the parsed text confirms it.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &sid));
  PSID other = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-32-544", &other));
  EXPECT_TRUE(EqualSid(sid, other));
  // This SID needs 8 + 2 * 4 = 16 bytes, so eight are too few and the 16 below fit exactly.
  std::uint8_t small[8];
  EXPECT_FALSE(CopySid(sizeof small, small, sid));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::uint8_t big[16];
  EXPECT_TRUE(CopySid(sizeof big, big, sid));
  EXPECT_TRUE(EqualSid(big, sid));
  FreeSid(sid);
  LocalFree(other);
}

TEST(Sid, BinaryFormIsCheckedAgainstItsBuffer) {
  SidBytes s = sid::make(5, {21, 1, 2, 3});
  EXPECT_TRUE(sid::validBytes(s.data(), s.size()));
  EXPECT_FALSE(sid::validBytes(s.data(), s.size() - 1));  // cut short
  s[1] = 16;
  // The stated 200 bytes would cover 16 sub-authorities (8 + 64 = 72), so only the limit of 15 can
  // cause the refusal.
  EXPECT_FALSE(sid::validBytes(s.data(), 200));  // too many sub-authorities
  // Puts the right count back so that the revision is the only thing wrong.
  s[1] = 4;
  s[0] = 2;
  EXPECT_FALSE(sid::validBytes(s.data(), s.size()));  // revision
  EXPECT_FALSE(IsValidSid(s.data()));
}

}  // namespace
