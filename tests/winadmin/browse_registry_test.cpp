// The registry browser on a model host, and after its connection ends.
#include <gtest/gtest.h>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/browse_registry.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;

// Gives this computer and SRV1 registries that share no key, so a read that lands on the wrong
// machine fails instead of passing by chance.
class BrowseRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    WinHostModel m;
    m.local()["registry"] = {{"SOFTWARE\\Local\\Only", {{"Here", "yes"}}}};
    auto& h = m.addHost("SRV1");
    h["trust_current_user"] = "user";
    h["registry"] = {
        {"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\Vantorel",
         {{"TypesSupported", 7}}},
        {"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\System\\Service Control Manager",
         nlohmann::json::object()},
        {"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
         {{"Hostname", "srv1"}, {"Long", std::string(600, 'L')}}}};
    // The model object ends with SetUp, so the tests see only what write() has stored.
    m.write();
    BindAll();
  }
  void TearDown() override { ReleaseAll(); }
};

TEST_F(BrowseRegistryTest, ReadsAModelHost) {
  TBrowseRegistry b;
  b.SetAccessMask(0x20019);
  ASSERT_TRUE(b.RegistryConnect("\\\\SRV1"));
  ASSERT_EQ(b.OpenKey("\\SYSTEM\\CurrentControlSet"), 0);
  ASSERT_EQ(b.OpenKey("Services\\Tcpip"), 0);  // relative to the open key
  EXPECT_EQ(b.CurrentPath(), "SYSTEM\\CurrentControlSet\\Services\\Tcpip");
  vcl::TStringList names;
  b.GetKeyNames(&names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Get(0), "Parameters");
  ASSERT_EQ(b.OpenKey("Parameters"), 0);
  // The list still holds "Parameters" from the call above; a count of 0 shows that GetKeyNames
  // replaces the content and does not append.
  b.GetKeyNames(&names);
  EXPECT_EQ(names.Count(), 0);  // a key without sub-keys
  b.GetValueNames(&names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(b.ReadString("Hostname"), "srv1");
  EXPECT_EQ(b.ReadString("Long"), std::string(600, 'L'));  // past the first buffer
  EXPECT_EQ(b.ReadString("Missing"), "");
  // A leading backslash starts from the root again, although Tcpip\Parameters is the open key.
  ASSERT_EQ(b.OpenKey("\\SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\Vantorel"), 0);
  // The model holds the number 7; ReadString returns numeric values as text.
  EXPECT_EQ(b.ReadString("TypesSupported"), "7");
  // 2 is the Windows code for "file not found".
  EXPECT_EQ(b.OpenKey("\\NOPE"), 2);
}

TEST_F(BrowseRegistryTest, FindRegistryLocationSearchesDepthFirst) {
  std::string location = "old";
  // The result is the path of the key that contains the match, not of the match itself. Here
  // Vantorel is found below Application, without regard to case, and the trailing backslash of the
  // start path is not doubled.
  FindRegistryLocation("\\\\SRV1", reg::HKEY_LOCAL_MACHINE,
                       "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\", location, "vantorel");
  EXPECT_EQ(location, "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application");
  FindRegistryLocation("\\\\SRV1", reg::HKEY_LOCAL_MACHINE, "SYSTEM", location,
                       "Service Control Manager");
  EXPECT_EQ(location, "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\System");
  // location still holds the last hit, so the empty result proves that a search without a match
  // clears it.
  FindRegistryLocation("\\\\SRV1", reg::HKEY_LOCAL_MACHINE, "SYSTEM", location, "Absent");
  EXPECT_EQ(location, "");
  FindRegistryLocation("\\\\NOWHERE", reg::HKEY_LOCAL_MACHINE, "SYSTEM", location, "Application");
  EXPECT_EQ(location, "");
}

TEST_F(BrowseRegistryTest, AfterDisconnectOrAFailedConnect) {
  TBrowseRegistry b;
  b.SetAccessMask(0x20019);
  ASSERT_TRUE(b.RegistryConnect("\\\\SRV1"));
  b.RegistryDisconnect();
  EXPECT_EQ(b.RootKey(), reg::HKEY_LOCAL_MACHINE);  // the predefined root again
  // Only this computer has the key, so opening it shows that the root is local again.
  ASSERT_EQ(b.OpenKey("\\SOFTWARE\\Local\\Only"), 0);
  EXPECT_EQ(b.ReadString("Here"), "yes");
  // A failed connection must not read this computer's registry instead.
  EXPECT_FALSE(b.RegistryConnect("\\\\NOWHERE"));
  // 6 is the Windows code for an invalid handle: after a failed connect no key opens until
  // RegistryDisconnect brings back the local root.
  EXPECT_EQ(b.OpenKey("\\SOFTWARE\\Local\\Only"), 6);
  EXPECT_EQ(b.CurrentKey(), nullptr);
  b.RegistryDisconnect();
  EXPECT_EQ(b.OpenKey("\\SOFTWARE\\Local\\Only"), 0);
}

}  // namespace
