// Registry reads: a model host's tree through a remote connection, and this
// computer's hives with the Windows keys it has facts for laid over them.
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/winapi/registry_api.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Reads registry keys in two settings: over a connection to hosts described in a model, and from
// this computer's own root. The helpers query and subkeys open a key, read it and close it again,
// so each check starts afresh from the root handle it is given. What a read finds depends on the
// model in force, so each test writes or removes one before its first read. The path below is used
// in both settings.
const char* kTcpip = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// Returns an empty text for a failure as well as for an empty value; rc tells the two apart. A key
// that cannot be opened passes its code on and the value is not asked for.
std::string query(HKEY key, const char* path, const char* value, LONG* rc = nullptr) {
  HKEY k = nullptr;
  LONG r = RegOpenKeyExA(key, path, 0, reg::KEY_READ, &k);
  std::string out;
  if (r == 0) {
    char data[512];
    DWORD size = sizeof data, type = 0;
    r = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    // The size of a REG_SZ value counts its terminator, so "trustu" arrives as 7 bytes and 6 are
    // kept. The test of size keeps an empty value from wrapping below zero. Other types keep all
    // their bytes.
    if (r == 0) out.assign(data, type == reg::REG_SZ && size ? size - 1 : size);
    winapi::RegCloseKey(k);
  }
  if (rc) *rc = r;
  return out;
}

// Enumerates by index until the first code other than 0, so the end of the list and an error look
// alike. A key that cannot be opened gives an empty list too.
std::vector<std::string> subkeys(HKEY key, const char* path) {
  std::vector<std::string> out;
  HKEY k = nullptr;
  if (RegOpenKeyExA(key, path, 0, reg::KEY_READ, &k) != 0) return out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The size is the room on the way in and the length of the name on the way out, so it must be
    // set again in each round.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
    out.emplace_back(name, size);
  }
  winapi::RegCloseKey(k);
  return out;
}

// Extends the shared network with a host that has a registry tree, TRUSTU, and one whose remote
// registry is switched off, TRUSTA.
class RemoteRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    auto& t = m.host("TRUSTU");
    // Each entry maps a full key path to its values. An empty object is a key without values, and
    // the keys in between, such as Services, are not listed themselves.
    t["registry"] = {{kTcpip, {{"Hostname", "trustu"}, {"Domain", "corp.example"}}},
                     {"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\Vantorel",
                      {{"TypesSupported", 7}}},
                     {"SYSTEM\\CurrentControlSet\\Services\\Alerter", nlohmann::json::object()}};
    // The trust is granted so that a failed connection to this host comes from the switched-off
    // service and not from a lack of rights.
    m.host("TRUSTA")["trust_current_user"] = "user";
    m.host("TRUSTA")["remote_registry"] = false;
    m.write();
  }
};

TEST_F(RemoteRegistryTest, ReadsTheHostsTree) {
  HKEY root = nullptr;
  ASSERT_EQ(RegConnectRegistryA("\\\\TRUSTU", reg::HKEY_LOCAL_MACHINE, &root), 0);
  EXPECT_EQ(query(root, kTcpip, "Hostname"), "trustu");
  // Case does not matter in key and value names, and backslashes at either end of the path are
  // ignored.
  EXPECT_EQ(query(root, "\\system\\currentcontrolset\\services\\tcpip\\parameters\\", "DOMAIN"),
            "corp.example");
  // Only the next part of each stored path shows: Eventlog\Application\Vantorel adds just
  // Eventlog, and the names come sorted.
  EXPECT_EQ(subkeys(root, "SYSTEM\\CurrentControlSet\\Services"),
            (std::vector<std::string>{"Alerter", "Eventlog", "Tcpip"}));
  LONG rc = 0;
  query(root, kTcpip, "Missing", &rc);
  // A missing value and, below, a missing key give the same code, 2.
  EXPECT_EQ(rc, 2);
  query(root, "SOFTWARE\\Nothing", "x", &rc);
  EXPECT_EQ(rc, 2);

  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(root, kTcpip, 0, reg::KEY_READ, &k), 0);
  // The 9 is there so that a call which leaves the count untouched fails the check for 0.
  DWORD subKeys = 9, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                             &maxName, &maxData, nullptr, nullptr),
            0);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 8u);   // "Hostname"
  EXPECT_EQ(maxData, 13u);  // "corp.example" and its terminator
  char small[4];
  DWORD size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k, "Domain", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  // The failed read still reports the size needed, 12 characters and the terminator, so a caller
  // can come back with a larger buffer.
  EXPECT_EQ(size, 13u);
  HKEY writable = nullptr;
  // Writing is refused when the key is opened, before any value could be set.
  EXPECT_EQ(RegOpenKeyExA(root, kTcpip, 0, reg::KEY_SET_VALUE, &writable), ERROR_ACCESS_DENIED);
  winapi::RegCloseKey(k);
  winapi::RegCloseKey(root);
}

TEST_F(RemoteRegistryTest, ConnectFollowsTheAccessRules) {
  HKEY root = nullptr;
  // An unknown host, one that is down and one without the service all give 53; only a host that
  // answers but does not admit the user gives access denied.
  EXPECT_EQ(RegConnectRegistryA("\\\\NOWHERE", reg::HKEY_LOCAL_MACHINE, &root), 53);
  EXPECT_EQ(RegConnectRegistryA("\\\\DOWN", reg::HKEY_LOCAL_MACHINE, &root), 53);
  EXPECT_EQ(RegConnectRegistryA("\\\\SRV", reg::HKEY_LOCAL_MACHINE, &root), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegConnectRegistryA("\\\\TRUSTA", reg::HKEY_LOCAL_MACHINE, &root), 53);  // service off
  // The current user's root is refused even on a host that lets the machine's root through.
  EXPECT_EQ(RegConnectRegistryA("\\\\TRUSTU", reg::HKEY_CURRENT_USER, &root), ERROR_INVALID_HANDLE);
  ASSERT_EQ(RegConnectRegistryA("\\\\TRUSTU", reg::HKEY_LOCAL_MACHINE, &root), 0);
  // The host goes down after the connection.
  WinHostModel m = corpNetwork();
  // The new model also lacks the registry tree, so 53 instead of 2 shows that the host is checked
  // again at each use of an open handle, before the key is looked up.
  m.host("TRUSTU")["reachable"] = false;
  m.write();
  LONG rc = 0;
  query(root, kTcpip, "Hostname", &rc);
  EXPECT_EQ(rc, 53);
  winapi::RegCloseKey(root);
}

TEST(LocalRegistry, WindowsFactsOverTheHives) {
  WinHostModel::remove();  // the Linux facts
  std::string host = firstLine(runShell("hostname -s"));
  EXPECT_EQ(query(reg::HKEY_LOCAL_MACHINE, kTcpip, "Hostname"), host);
  EXPECT_EQ(query(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                  "SystemRoot"),
            "C:\\");
  // Our own keys come through from the hive.
  reg::HKEY own = nullptr;
  // The functions in reg write to the hive itself, while query reads the combined view. The key is
  // made under "Software" and read back under "SOFTWARE".
  ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, "Software\\Ombrelec\\Vantorel", 0, nullptr,
                                0, reg::KEY_ALL_ACCESS, nullptr, &own, nullptr),
            0);
  const char path[] = "/opt/vantorel/";
  // The size of the array includes the terminator, which query takes off again.
  ASSERT_EQ(reg::RegSetValueEx(own, "InstallPath", 0, reg::REG_SZ,
                               reinterpret_cast<const reg::BYTE*>(path), sizeof path),
            0);
  reg::RegCloseKey(own);
  EXPECT_EQ(query(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrelec\\Vantorel", "InstallPath"), path);
  std::vector<std::string> software = subkeys(reg::HKEY_LOCAL_MACHINE, "SOFTWARE");
  EXPECT_EQ(software, (std::vector<std::string>{"Microsoft", "Ombrelec"}));  // merged, in order
  // Through a connection to this computer's own name, too.
  HKEY root = nullptr;
  // A null name stands for this computer and must lead to the same facts as the local root.
  ASSERT_EQ(RegConnectRegistryA(nullptr, reg::HKEY_LOCAL_MACHINE, &root), 0);
  EXPECT_EQ(query(root, kTcpip, "Hostname"), host);
  winapi::RegCloseKey(root);
  HKEY writable = nullptr;
  // Keys that come from facts cannot be opened for writing, although the user's own key above
  // could be created.
  EXPECT_EQ(RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, kTcpip, 0, reg::KEY_WRITE, &writable),
            ERROR_ACCESS_DENIED);
}

TEST(LocalRegistry, FacilitiesAddFactsToTheView) {
  WinHostModel::remove();
  // A fact is a key path, a value name and a callback that gives the text. The key can be opened
  // afterwards without having been created in a hive.
  registry::addLocalFact("SYSTEM\\CurrentControlSet\\Services\\TestFacts", "Present",
                         [] { return std::optional<std::string>("yes"); });
  EXPECT_EQ(
      query(reg::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TestFacts", "Present"),
      "yes");
}

TEST(LocalRegistry, ModelBackEndReadsTheLocalTree) {
  WinHostModel m;
  m.local()["registry"] = {{kTcpip, {{"Hostname", "modelled"}}}};
  m.write();
  EXPECT_EQ(query(reg::HKEY_LOCAL_MACHINE, kTcpip, "Hostname"), "modelled");
  LONG rc = 0;
  // With a model in force the built-in facts no longer show: SystemRoot, which the test without a
  // model reads, is not found.
  query(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot",
        &rc);
  EXPECT_EQ(rc, 2);
}

}  // namespace
