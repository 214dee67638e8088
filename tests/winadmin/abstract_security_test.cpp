// Service descriptors through the security base of the service component,
// on a model host, by both ways of reaching them (named-object functions
// and the service manager).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/abstract_security.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_service.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Json = nlohmann::json;

// The second argument is the entry type and the first the flag byte. For type 2, bit 0x40 selects
// success, 0x80 failure and both together full. With neither bit set, or with a type such as 7,
// the result falls back to actAccessAllowed. Type 1 stays actAccessDenied even with 0xC0 set.
TEST(AceConversions, FlagsAndTypes) {
  EXPECT_EQ(DWORDToAceType(0xC0, 2), TAceType::actAuditFull);
  EXPECT_EQ(DWORDToAceType(0x40, 2), TAceType::actAuditSuccess);
  EXPECT_EQ(DWORDToAceType(0x80, 2), TAceType::actAuditFailure);
  EXPECT_EQ(DWORDToAceType(0x00, 2), TAceType::actAccessAllowed);
  EXPECT_EQ(DWORDToAceType(0xC0, 1), TAceType::actAccessDenied);
  EXPECT_EQ(DWORDToAceType(0x00, 7), TAceType::actAccessAllowed);
  // An audit type adds its own bits to the flags: 0xC0 for actAuditFull plus 0x08 gives 0xC8. The
  // denied entry below adds none, so 0x04 plus 0x10 gives 0x14.
  EXPECT_EQ(AceFlagsToByte({TAceFlag::acfInheritOnly}, TAceType::actAuditFull), 0xC8);
  EXPECT_EQ(AceFlagsToByte({TAceFlag::acfNoPropagate, TAceFlag::acfInherited}, TAceType::actAccessDenied),
            0x14);
  // 0x1F has its five low bits set, and each yields one flag.
  EXPECT_EQ(DWORDToAceFlags(0x1F).size(), 5u);
}

// Every TEST_P here runs once per access mode, so an expectation must hold on both paths unless it
// branches on GetParam().
class SecurityTest : public ::testing::TestWithParam<TAccessMode> {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    auto& h = m.addHost("SRV1");
    h["trust_current_user"] = "admin";
    h["domain_sid"] = "S-1-5-21-7-8-9";
    // The order matters: later tests expect alice to have the SID ending in 1000 and bob the one
    // ending in 1001.
    for (const char* name : {"alice", "bob", "carol"}) WinHostModel::addAccount(h, name, "pw", false);
    h["services"] = Json::array({{{"name", "Spooler"}, {"state", 4}}, {{"name", "Open"}, {"state", 4}}});
    // A null dacl means the list is absent, which differs from an empty array. Spooler gets no
    // entry here, so reading it shows the default descriptor.
    h["service_security"] = {{"OPEN", {{"owner", "S-1-5-32-544"}, {"dacl", nullptr}}}};
    m.write();
    BindAll();
    // The hook captures this fixture, so TearDown must put the previous one back before the
    // fixture is destroyed.
    previous = setErrorHook([this](const std::string&, int code) { errors.push_back(code); });
    s.SetMachineName("\\\\SRV1");
    s.SetAccessMode(GetParam());
    s.SetServiceName("Spooler");
  }
  void TearDown() override {
    setErrorHook(previous);
    ReleaseAll();
  }
  // Reads the model afresh, so it sees what was really written. The key is the upper-case service
  // name, and it must already be stored: indexing a const Json with a missing key is undefined.
  static Json stored(const std::string& service) {
    Json doc = WinHostModel::read();
    for (const Json& h : doc["hosts"])
      if (h["name"] == "SRV1") return h["service_security"][service];
    return {};
  }
  // Each comparison adds 1 or 0, so the sum is the number of descriptor writes in the journal.
  static std::size_t writes() {
    std::size_t n = 0;
    for (const Json& e : WinHostModel::journal()) n += e["kind"] == "security-set";
    return n;
  }
  // A null list gives an empty vector, because the loop condition tests the pointer first.
  static std::vector<std::string> names(TAccessList* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->Items(i)->UserName());
    return out;
  }

  WinHostModel m;
  std::vector<int> errors;
  TErrorHook previous;
  TNTService s{nullptr};
};

TEST_P(SecurityTest, ReadsTheDefaultDescriptorWithoutWriting) {
  EXPECT_EQ(s.ObjectOwner(), "BUILTIN\\Administrators");
  EXPECT_TRUE(s.ControlAccess());
  TAccessControlList* list = s.AccessList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(names(list), (std::vector<std::string>{"SYSTEM", "BUILTIN\\Administrators", "Authenticated Users"}));
  EXPECT_EQ(list->Items(0)->Mask(), 0xF01FFu);
  EXPECT_EQ(list->Items(2)->AceType(), TAceType::actAccessAllowed);
  TAuditList* audit = s.SystemAudit();
  ASSERT_EQ(audit->Count(), 1);
  EXPECT_EQ(audit->Items(0)->AceType(), TAceType::actAuditFailure);
  EXPECT_EQ(writes(), 0u);  // filling the lists wrote nothing back
  EXPECT_TRUE(errors.empty());
}

// Entries go in as alice (allowed, inherited), bob (allowed), carol (denied) and must be stored as
// carol, bob, alice, so the order of the Add calls does not decide the stored order.
TEST_P(SecurityTest, WritesDeniedThenAllowedThenInherited) {
  TAccessControlList* list = s.AccessList();
  ASSERT_NE(list, nullptr);
  // Clear writes at once rather than waiting for the first Add, which makes four writes in all:
  // one here and three below.
  list->Clear();
  list->Add("alice", 0x20000, TAceType::actAccessAllowed, {TAceFlag::acfInherited});
  list->Add("bob", 0xF01FF, TAceType::actAccessAllowed, {});
  list->Add("carol", 0x10, TAceType::actAccessDenied, {TAceFlag::acfContainer});
  Json dacl = stored("SPOOLER")["dacl"];
  ASSERT_EQ(dacl.size(), 3u);
  EXPECT_EQ(dacl[0]["type"], 1);  // carol, denied
  EXPECT_EQ(dacl[0]["flags"], 0x02);
  EXPECT_EQ(dacl[1]["mask"], 0xF01FF);  // bob
  EXPECT_EQ(dacl[2]["flags"], 0x10);  // alice, inherited, last
  EXPECT_EQ(dacl[2]["sid"], "S-1-5-21-7-8-9-1000");
  EXPECT_EQ(writes(), 4u);  // the clear and each add
  // Reading the list again follows the stored order and returns names qualified with the machine,
  // although the entries were added by bare name.
  EXPECT_EQ(names(s.AccessList()), (std::vector<std::string>{"SRV1\\carol", "SRV1\\bob", "SRV1\\alice"}));
  EXPECT_EQ(list->GetNamePath(), ".AccessList");
  EXPECT_TRUE(errors.empty());
}

TEST_P(SecurityTest, AnUnknownAccountChangesNothing) {
  TAccessControlList* list = s.AccessList();
  ASSERT_NE(list, nullptr);
  EXPECT_THROW(list->Add("nobody-here", 1, TAceType::actAccessAllowed, {}), ENTException);
  EXPECT_EQ(list->Count(), 3);  // the entry went with the failed write
  // A failed rename must leave the entry as it was, so the old name is read back after the
  // exception.
  EXPECT_THROW(list->Items(1)->SetUserName("nobody-here"), ENTException);
  EXPECT_EQ(list->Items(1)->UserName(), "BUILTIN\\Administrators");
  EXPECT_EQ(writes(), 0u);
  list->Items(1)->SetMask(list->Items(1)->Mask());  // equal: nothing written
  EXPECT_EQ(writes(), 0u);
  list->Add("alice", 1, TAceType::actAuditSuccess, {});  // the wrong kind is reported, then added
  // The single -1 also shows that the two failures above were thrown without going through the
  // hook.
  EXPECT_EQ(errors, std::vector<int>{-1});
  EXPECT_EQ(list->Count(), 4);
}

// An absent list still yields a list object with a count of 0, so only ControlAccess tells it
// apart from an empty one. Switching it on stores an empty array, and switching it off stores null
// again.
TEST_P(SecurityTest, ControlAccessAndAnAbsentList) {
  s.SetServiceName("Open");
  EXPECT_FALSE(s.ControlAccess());
  ASSERT_NE(s.AccessList(), nullptr);
  EXPECT_EQ(s.AccessList()->Count(), 0);
  s.SetControlAccess(false);  // its value already: nothing written
  EXPECT_EQ(writes(), 0u);
  s.SetControlAccess(true);  // an empty list: no one has access
  EXPECT_EQ(writes(), 1u);
  EXPECT_TRUE(s.ControlAccess());
  EXPECT_EQ(stored("OPEN")["dacl"], Json::array());
  s.SetControlAccess(false);
  EXPECT_TRUE(stored("OPEN")["dacl"].is_null());
  EXPECT_TRUE(errors.empty());
}

TEST_P(SecurityTest, OwnerAndControlWord) {
  s.SetObjectOwner("bob");
  EXPECT_EQ(stored("SPOOLER")["owner"], "S-1-5-21-7-8-9-1001");
  EXPECT_EQ(s.ObjectOwner(), "SRV1\\bob");
  // The value is 0x1004, and the check below masks with 0x3F00, which leaves 0x1000 if the control
  // word was carried. That happens for amWin95; for amWinNT the masked result is 0.
  s.SetControlWord(0x1000 | 0x0004);  // protected list; other bits are not the caller's
  // Only the whole descriptor carries its control word: the named-object
  // write takes the parts alone, as the platform's does.
  EXPECT_EQ(s.ControlWord() & 0x3F00, GetParam() == TAccessMode::amWin95 ? 0x1000 : 0);
  // Writing the control word must not drop the access list.
  EXPECT_TRUE(s.ControlAccess());
  EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SecurityTest,
                         ::testing::Values(TAccessMode::amWinNT, TAccessMode::amWin95));

// Runs outside the fixture, so it binds and releases the entries itself. Binding has to come
// before InitializeEveryOneSD, while constructing the service does not depend on it.
TEST(SecurityEveryone, InitializeEveryOneSD) {
  TNTService s(nullptr);
  BindAll();
  s.InitializeEveryOneSD();
  ASSERT_FALSE(s.RelativeSID.empty());
  winapi::sd::Descriptor d;
  // Despite its name, RelativeSID holds a whole self-relative descriptor, which is decoded here to
  // check its parts.
  ASSERT_TRUE(winapi::sd::decodeSelfRelative(s.RelativeSID.data(), s.RelativeSID.size(), d));
  // The list must be present before its entries are looked at: a descriptor without one would
  // leave nothing to dereference below.
  ASSERT_TRUE(d.dacl);
  ASSERT_EQ(d.dacl->entries.size(), 1u);
  EXPECT_EQ(d.dacl->entries[0].mask, 0x1F01FFu);
  EXPECT_EQ(d.dacl->entries[0].flags, 0);
  EXPECT_FALSE(d.sacl);
  ReleaseAll();
}

}  // namespace
