// The binding modules: library choice by system version, entry names, and
// what an unbound entry does.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;

// Puts the system version into the local host of a new model. Code that chooses by version sees it
// from the next call on, but modules already bound need a rebind.
void writeVersion(int platform, int major, int minor) {
  WinHostModel m;
  m.local()["os"] = {{"platform", platform}, {"major", major}, {"minor", minor}};
  m.write();
}

class ApiBindingTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseAll(); }
  // The release has to come first: initialising a loaded module again only counts, so it would
  // keep the library chosen for the earlier version. The version must also be written before
  // BindAll, which chooses by it.
  static void rebind(int platform, int major, int minor) {
    ReleaseAll();
    writeVersion(platform, major, minor);
    BindAll();
  }
};

TEST_F(ApiBindingTest, VersionTests) {
  struct Case {
    int platform, major, minor;
    bool nt, w2000;
  };
  // Platform 2 is enough for NT, but the Windows 2000 test also wants major version 5, with either
  // minor shown. So 5.1 passes, while 4.0 and 6.0 are NT only and platform 1 fails both.
  const Case cases[] = {
      {2, 5, 0, true, true},  {2, 5, 1, true, true},    {2, 6, 0, true, false},
      {2, 4, 0, true, false}, {1, 4, 10, false, false},
  };
  for (const Case& c : cases) {
    // Nothing is bound or released between cases, so both tests must read the version at each call
    // and not keep an earlier answer.
    writeVersion(c.platform, c.major, c.minor);
    EXPECT_EQ(IsWindowsNt(), c.nt) << c.platform << " " << c.major;
    EXPECT_EQ(IsWindows2000(), c.w2000) << c.platform << " " << c.major;
  }
}

TEST_F(ApiBindingTest, NtBindsAdvapiAndNetapi) {
  rebind(2, 5, 1);
  EXPECT_EQ(Windows2000::Module().LibraryName(), "advapi32.dll");
  EXPECT_EQ(AdvApi32::Module().LibraryName(), "advapi32.dll");
  EXPECT_EQ(NetApi32::Module().LibraryName(), "netapi32.dll");
  EXPECT_TRUE(AdvApi32::Module().Bound("RegQueryValueEx"));
  // Callers use the plain name, and the module maps it to the exported one. An entry with an ANSI
  // form gets the A suffix, while ControlService keeps its name.
  EXPECT_EQ(AdvApi32::Module().EntryName("RegQueryValueEx"), "RegQueryValueExA");
  EXPECT_EQ(AdvApi32::Module().EntryName("ControlService"), "ControlService");
  EXPECT_TRUE(NT_vs_95::Module().Bound("LookupAccountName"));
  // Two modules bind the same entry, each in its own table, so both are checked.
  EXPECT_TRUE(Security::Module().Bound("AllocateAndInitializeSid"));
  EXPECT_TRUE(NT_vs_95::Module().Bound("AllocateAndInitializeSid"));
  // A second initialisation only counts.
  AdvApi32::Module().Initialize();
  EXPECT_TRUE(AdvApi32::Module().Loaded());
}

TEST_F(ApiBindingTest, AnEntryNotServedRaisesWhenCalled) {
  rebind(2, 5, 1);
  // Shows that the library itself is loaded, so the failure below concerns a single entry.
  EXPECT_TRUE(NetApi32::Module().Bound("NetShareEnum"));
  // Whichever entry the layer does not serve yet.
  std::string unserved;
  // The loop does not stop at the first match, so the last unbound entry is used; any of them
  // would do.
  for (const auto& w : NetApi32::Module().WrappedFunctions())
    if (!NetApi32::Module().Bound(w.operation)) unserved = w.operation;
  if (unserved.empty()) GTEST_SKIP() << "every entry is served";
  try {
    NetApi32::Module().Entry(unserved);
    FAIL() << "no exception";
  } catch (const ENTException& e) {
    // The code is 0, and the message names the library rather than the entry, even though that
    // library is loaded.
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_EQ(e.Message(), "Cannot load library \"netapi32.dll\" or linked libraries");
  }
}

TEST_F(ApiBindingTest, Windows9xTakesRadmin32WithAnsiNetApiNames) {
  rebind(1, 4, 10);
  EXPECT_EQ(Security::Module().LibraryName(), "radmin32.dll");
  EXPECT_EQ(NetApi32::Module().LibraryName(), "radmin32.dll");
  // The library is not loaded, yet EntryName still answers below, since names are chosen apart
  // from loading.
  EXPECT_FALSE(NetApi32::Module().Loaded());
  EXPECT_EQ(NetApi32::Module().EntryName("NetShareEnum"), "NetShareEnumA");
  EXPECT_EQ(NetApi32::Module().EntryName("NetApiBufferFree"), "NetApiBufferFree");
  EXPECT_EQ(GetName("NetGetDCName"), "NetGetDCNameA");
  try {
    // The null key does not matter: the call raises because the entry is unbound, before any
    // library function could receive it.
    AdvApi32::RegCloseKey(nullptr);
    FAIL() << "no exception";
  } catch (const ENTException& e) {
    EXPECT_EQ(e.Message(), "Cannot load library \"radmin32.dll\" or linked libraries");
  }
}

// Version 6.0 fails the Windows 2000 test, so that module alone moves to radmin32.dll while
// AdvApi32 stays on the NT library. Its message also ends with a question that the other modules'
// messages lack.
TEST_F(ApiBindingTest, LaterNtHasNoWindows2000Module) {
  rebind(2, 6, 0);
  EXPECT_EQ(Windows2000::Module().LibraryName(), "radmin32.dll");
  EXPECT_EQ(AdvApi32::Module().LibraryName(), "advapi32.dll");
  try {
    Windows2000::ConvertSidToStringSid(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const ENTException& e) {
    EXPECT_EQ(e.Message(),
              "Cannot load library \"radmin32.dll\" or linked libraries. Not Windows 2000?");
  }
}

TEST_F(ApiBindingTest, TextConversionsAreSizedToTheText) {
  writeVersion(2, 5, 1);
  TSomeChar empty = StringToSomeChar("");
  ASSERT_TRUE(empty.Wide());
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.WideText()[0], u'\0');  // a lone terminator
  std::string longName(300, 'n');
  TSomeChar wide = StringToSomeChar(longName);
  EXPECT_EQ(wide.Length(), 300u);  // not cut at 255
  EXPECT_EQ(SomeCharToString(wide.Data()), longName);
  EXPECT_EQ(SomeCharToString(nullptr), "");
  // Changing the version alone switches new conversions to narrow text; no rebind is needed.
  writeVersion(1, 4, 10);
  TSomeChar narrow = StringToSomeChar("abc");
  EXPECT_FALSE(narrow.Wide());
  EXPECT_EQ(SomeCharToString(narrow.Data()), "abc");

  // The record is wide even though the version is now platform 1. Its lengths count bytes: three
  // characters of two bytes give 6, and the terminator brings the maximum to 8.
  TLsaString lsa = InitLsaString("DOM");
  EXPECT_EQ(lsa.Record.Length, 6);
  EXPECT_EQ(lsa.Record.MaximumLength, 8);
  EXPECT_EQ(std::u16string(lsa.Record.Buffer), u"DOM");
  // Empty text gives a null buffer here, unlike StringToSomeChar, which gives a lone terminator.
  TLsaString none = InitLsaString("");
  EXPECT_EQ(none.Record.Buffer, nullptr);
  EXPECT_EQ(none.Record.Length, 0);
}

}  // namespace
