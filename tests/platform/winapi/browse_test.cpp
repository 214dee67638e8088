// The network neighbourhood of the model: the resource tree from the root
// to a server's shares and back up, the enumeration buffer rules, the
// connected and remembered scopes, provider information and link figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi/browse.h"
#include "platform/winapi/wide_text.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Browses a model network through the enumeration, parent, provider and link calls and compares
// whole records with the expected ones. Each NETRESOURCEA is copied into an Item, whose defaulted
// equality covers every field, so a test can state a complete listing, order included, in one
// expectation. The fixture writes a model with a remembered connection, a hidden share and link
// figures. Its children() runs open, enumerate and close as one step, and parent() repeats a call
// whose buffer was too small; the buffer test makes the same calls by hand to see what happens
// between them.
struct Item {
  DWORD display, usage, type;
  std::string remote, comment, provider, local;
  bool operator==(const Item&) const = default;
};

// Lets gtest print the fields when a comparison fails; it has to be in Item's namespace to be
// found.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "{" << i.display << "," << i.usage << "," << i.type << ",\"" << i.remote << "\",\""
            << i.comment << "\",\"" << i.provider << "\",\"" << i.local << "\"}";
}

const std::string kNet = kWindowsNetworkProvider;
// Longer than the 255 byte buffer that one parent() call starts with, which forces the answer that
// more room is needed.
const std::string kLongComment(300, 'c');

// The record's texts are pointers into the enumeration buffer, which the next call overwrites, so
// they are copied here. A null text, such as the local name of a resource without a letter,
// compares as an empty one.
Item itemOf(const NETRESOURCEA& r) {
  auto text = [](const char* t) { return std::string(byteView(t)); };
  return Item{r.dwDisplayType,      r.dwUsage,          r.dwType,
              text(r.lpRemoteName), text(r.lpComment),  text(r.lpProvider),
              text(r.lpLocalName)};
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    // The network type is read back from the high word: 0x20000 >> 16 is the 2 that
    // ProviderInformationAndLinkFigures expects.
    m.doc()["network"]["providers"] = {{{"name", kNet}, {"type", 0x20000}, {"version", 5}}};
    m.doc()["network"]["domains"][0]["comment"] = kLongComment;
    m.host("SRV")["shares"].push_back({{"name", "Hidden$"}});
    m.host("SRV")["comment"] = "file server";
    m.host("SRV")["link"] = {{"speed", 20000}, {"delay", 35}, {"flags", 4}};
    // Written in lower case on purpose: the connected and remembered listings must both show it as
    // L:.
    m.local()["connections"] = {
        {{"remote", "\\\\DC1\\NETLOGON"}, {"local", "l:"}, {"user", "CORP\\user"}}};
    m.write();
  }
  // Drops the connections a test made, so that they do not reach the next one.
  void TearDown() override { wnet::resetForTests(); }

  // The children of (remote, provider, display), or the error code.
  static std::vector<Item> children(const char* remote, const char* provider = nullptr,
                                    DWORD display = 0, DWORD scope = RESOURCE_GLOBALNET,
                                    DWORD type = RESOURCETYPE_ANY, DWORD usage = 0,
                                    DWORD* error = nullptr) {
    // The record's text fields are not const, so the names are copied into strings that live until
    // the open call has returned.
    NETRESOURCEA r{};
    std::string rem = remote ? remote : "", prov = provider ? provider : "";
    r.lpRemoteName = remote ? rem.data() : nullptr;
    r.lpProvider = provider ? prov.data() : nullptr;
    r.dwDisplayType = display;
    HANDLE_ENUM h = nullptr;
    std::vector<Item> out;
    // With neither a remote name nor a provider the resource is null, which asks for the root of
    // the tree.
    DWORD rc = WNetOpenEnumA(scope, type, usage, remote || provider ? &r : nullptr, &h);
    // Only the code of the open call is handed out. An empty list may mean a refused open or a
    // container with nothing to show, so a caller who must know which passes error.
    if (error) *error = rc;
    if (rc) return out;
    std::vector<char> buffer(16384);
    for (;;) {
      // Both values are rewritten by the call, so they are set again each round; 0xFFFFFFFF asks
      // for as many records as fit. The list ends with ERROR_NO_MORE_ITEMS, not with a short
      // count.
      DWORD count = 0xFFFFFFFF, size = static_cast<DWORD>(buffer.size());
      rc = WNetEnumResourceA(h, &count, buffer.data(), &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // An unexpected code has already failed the test; without this break the loop might never
      // end.
      if (rc) break;
      auto* recs = reinterpret_cast<NETRESOURCEA*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) out.push_back(itemOf(recs[i]));
    }
    EXPECT_EQ(WNetCloseEnum(h), ERROR_SUCCESS);
    return out;
  }
  // The error is that of the first call, even when the second one succeeds. A caller can therefore
  // see ERROR_MORE_DATA together with a complete Item. If no call succeeds, the Item is empty.
  static Item parent(const char* remote, DWORD* error = nullptr, DWORD bufferSize = 4096) {
    NETRESOURCEA r{};
    std::string rem = remote;
    r.lpRemoteName = rem.data();
    std::vector<char> buffer(bufferSize);
    DWORD size = bufferSize;
    DWORD rc = WNetGetResourceParentA(&r, buffer.data(), &size);
    if (error) *error = rc;
    if (rc == ERROR_MORE_DATA) {
      buffer.resize(size);
      rc = WNetGetResourceParentA(&r, buffer.data(), &size);
    }
    return rc ? Item{} : itemOf(*reinterpret_cast<NETRESOURCEA*>(buffer.data()));
  }
};

TEST_F(BrowseTest, FromTheRootDownToAServersSharesAndBackUp) {
  // The numbers are display type, usage and resource type. Display 6 is a network, 1 a domain, 2 a
  // server, 3 a share and 7 the root; usage 1 is connectable and 2 a container; type 0 is any and
  // 1 a disk.
  EXPECT_EQ(children(nullptr), (std::vector<Item>{{6, 2, 0, kNet, "", kNet, ""}}));
  EXPECT_EQ(children(kNet.c_str(), kNet.c_str(), 6),
            (std::vector<Item>{{1, 2, 0, "CORP", kLongComment, kNet, ""},
                               {1, 2, 0, "WORKGROUP", "", kNet, ""}}));
  // Unreachable DOWN is not listed; this computer is, in its own domain.
  EXPECT_EQ(children("CORP"), (std::vector<Item>{{2, 2, 0, "\\\\DC1", "", kNet, ""},
                                                 {2, 2, 0, "\\\\SRV", "file server", kNet, ""},
                                                 {2, 2, 0, "\\\\TESTPC", "", kNet, ""}}));
  EXPECT_EQ(children("WORKGROUP").size(), 4u);  // NULLHOST, NOSRV, TRUSTA, TRUSTU

  // SRV refuses to list its shares until a connection with a valid account exists. The listing
  // after it leaves out Hidden$, which SetUp added.
  DWORD rc = 0;
  EXPECT_TRUE(children("\\\\SRV", nullptr, 0, RESOURCE_GLOBALNET, 0, 0, &rc).empty());
  EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "SRV\\localadmin", "localpw"), ERROR_SUCCESS);
  EXPECT_EQ(children("\\\\SRV"), (std::vector<Item>{{3, 1, 1, "\\\\SRV\\Data", "", kNet, ""},
                                                    {3, 1, 1, "\\\\SRV\\Logs", "", kNet, ""}}));

  struct Failure {
    const char* remote;
    DWORD rc;
  } failures[] = {{"\\\\SRV\\Data", ERROR_NOT_CONTAINER},
                  {"\\\\NOWHERE", ERROR_BAD_NETPATH},
                  {"\\\\DOWN", ERROR_BAD_NETPATH},
                  {"\\\\NOSRV", ERROR_BAD_NETPATH},
                  {"NODOMAIN", ERROR_BAD_NET_NAME}};
  // The open call itself must fail with these codes. A missing server is a bad path but a missing
  // domain a bad name, and NOSRV fails although its workgroup lists it.
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.remote);
    EXPECT_TRUE(children(f.remote, nullptr, 0, RESOURCE_GLOBALNET, 0, 0, &rc).empty());
    EXPECT_EQ(rc, f.rc);
  }

  EXPECT_EQ(parent("\\\\SRV\\Data"), (Item{2, 2, 0, "\\\\SRV", "file server", kNet, ""}));
  // The domain's long comment does not fit 255 bytes: asked again with the size given.
  EXPECT_EQ(parent("\\\\SRV", &rc, 255), (Item{1, 2, 0, "CORP", kLongComment, kNet, ""}));
  EXPECT_EQ(rc, ERROR_MORE_DATA);
  EXPECT_EQ(parent("\\\\NULLHOST"), (Item{1, 2, 0, "WORKGROUP", "", kNet, ""}));
  EXPECT_EQ(parent("CORP"), (Item{6, 2, 0, kNet, "", kNet, ""}));
  EXPECT_EQ(parent(kNet.c_str()), (Item{7, 2, 0, "", "", "", ""}));
  parent("\\\\NOWHERE", &rc);
  EXPECT_EQ(rc, ERROR_BAD_NETPATH);
}

// A domain's other entries (a print queue container, a server the browse
// still lists but that is gone) come among its servers, in name order, with
// their own display type.
TEST_F(BrowseTest, DomainEntriesAreListedAmongItsServers) {
  // Replaces the model SetUp wrote with a plain one, which is why SRV has no comment in this
  // listing.
  WinHostModel m = corpNetwork();
  m.doc()["network"]["providers"] = {{{"name", kNet}}};
  m.doc()["network"]["domains"][0]["entries"] = {{{"name", "\\\\PRINTQ"}, {"display_type", 3}},
                                                 {{"name", "\\\\GONE"}, {"display_type", 2}}};
  m.write();
  EXPECT_EQ(children("CORP"), (std::vector<Item>{{2, 2, 0, "\\\\DC1", "", kNet, ""},
                                                 {2, 2, 0, "\\\\GONE", "", kNet, ""},
                                                 {3, 2, 0, "\\\\PRINTQ", "", kNet, ""},
                                                 {2, 2, 0, "\\\\SRV", "", kNet, ""},
                                                 {2, 2, 0, "\\\\TESTPC", "", kNet, ""}}));
  DWORD rc = 0;
  EXPECT_TRUE(children("\\\\GONE", nullptr, 0, RESOURCE_GLOBALNET, 0, 0, &rc).empty());
  EXPECT_EQ(rc, ERROR_BAD_NETPATH);
}

TEST_F(BrowseTest, EnumerationBufferCountAndEnd) {
  HANDLE_ENUM h = nullptr;
  NETRESOURCEA corp{};
  std::string name = "CORP";
  corp.lpRemoteName = name.data();
  ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, 0, 0, &corp, &h), ERROR_SUCCESS);
  std::vector<char> buffer(4096);
  // Not one record fits: the size of the next one, nothing handed out.
  DWORD count = 0xFFFFFFFF, size = 10;
  ASSERT_EQ(WNetEnumResourceA(h, &count, buffer.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(count, 0u);
  // The record itself plus each text with its terminator. The empty comment and the local name add
  // no byte, since neither has a text to store.
  EXPECT_EQ(size, sizeof(NETRESOURCEA) + std::string("\\\\DC1").size() + 1 + kNet.size() + 1);
  // A record and its texts, inside the caller's buffer.
  count = 1;
  // The refused call left the needed size here, so the real one is put back. The position did not
  // move: the next record is still DC1.
  size = static_cast<DWORD>(buffer.size());
  ASSERT_EQ(WNetEnumResourceA(h, &count, buffer.data(), &size), ERROR_SUCCESS);
  ASSERT_EQ(count, 1u);
  auto* r = reinterpret_cast<NETRESOURCEA*>(buffer.data());
  EXPECT_GE(r->lpRemoteName, buffer.data() + sizeof(NETRESOURCEA));
  EXPECT_LT(r->lpProvider, buffer.data() + buffer.size());
  EXPECT_EQ(r->lpLocalName, nullptr);
  EXPECT_STREQ(r->lpRemoteName, "\\\\DC1");
  count = 0xFFFFFFFF;
  ASSERT_EQ(WNetEnumResourceA(h, &count, buffer.data(), &size), ERROR_SUCCESS);
  // SRV and TESTPC, the two left after DC1 was taken alone.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(WNetEnumResourceA(h, &count, buffer.data(), &size), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(WNetCloseEnum(h), ERROR_SUCCESS);
  EXPECT_EQ(WNetCloseEnum(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WNetEnumResourceA(h, &count, buffer.data(), &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WNetOpenEnumA(9, 0, 0, nullptr, &h), ERROR_INVALID_PARAMETER);
}

TEST_F(BrowseTest, ConnectedAndRememberedScopesAndTheFilters) {
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "SRV\\localadmin", "localpw"), ERROR_SUCCESS);
  ASSERT_EQ(connect("\\\\SRV\\Data", "SRV\\localadmin", "localpw", "X:"), ERROR_SUCCESS);
  // The remembered L: was made again when the table was first used.
  std::vector<Item> connected = children(nullptr, nullptr, 0, RESOURCE_CONNECTED);
  // The order is that in which the connections were made, the remembered one first. IPC$ has type
  // 0, not disk, which is what the next filter relies on.
  EXPECT_EQ(connected, (std::vector<Item>{{3, 1, 1, "\\\\DC1\\NETLOGON", "", kNet, "L:"},
                                          {3, 1, 0, "\\\\SRV\\IPC$", "", kNet, ""},
                                          {3, 1, 1, "\\\\SRV\\Data", "", kNet, "X:"}}));
  // The scope ignores the current resource; the disk type leaves IPC$ out.
  EXPECT_EQ(children("CORP", nullptr, 0, RESOURCE_CONNECTED, RESOURCETYPE_DISK).size(), 2u);
  EXPECT_EQ(children(nullptr, nullptr, 0, RESOURCE_REMEMBERED),
            (std::vector<Item>{{3, 1, 1, "\\\\DC1\\NETLOGON", "", kNet, "L:"}}));

  // Servers are containers only, so a filter for connectable resources leaves none. 19 is 1 + 2 +
  // 16, connectable, container and attached together, so it keeps all three.
  EXPECT_TRUE(children("CORP", nullptr, 0, RESOURCE_GLOBALNET, 0, RESOURCEUSAGE_CONNECTABLE).empty());
  EXPECT_EQ(children("CORP", nullptr, 0, RESOURCE_GLOBALNET, 0, 19).size(), 3u);
  EXPECT_TRUE(children("\\\\SRV", nullptr, 0, RESOURCE_GLOBALNET, 0, RESOURCEUSAGE_CONTAINER).empty());
  EXPECT_TRUE(children("\\\\SRV", nullptr, 0, RESOURCE_GLOBALNET, RESOURCETYPE_PRINT).empty());
  // Servers have type any and pass a print filter, while SRV's disk shares in the line before do
  // not.
  EXPECT_EQ(children("CORP", nullptr, 0, RESOURCE_GLOBALNET, RESOURCETYPE_PRINT).size(), 3u);
}

TEST_F(BrowseTest, ProviderInformationAndLinkFigures) {
  NETINFOSTRUCT info{};
  // The caller states the structure's size before the call, as with the other sized Windows
  // structures.
  info.cbStructure = sizeof info;
  ASSERT_EQ(WNetGetNetworkInformationA(kNet.c_str(), &info), ERROR_SUCCESS);
  EXPECT_EQ(info.dwProviderVersion, 5u);
  EXPECT_EQ(info.wNetType, 2u);
  EXPECT_EQ(WNetGetNetworkInformationA("Other Network", &info), ERROR_BAD_PROVIDER);

  ASSERT_EQ(connect("\\\\SRV\\Data", "SRV\\localadmin", "localpw", "X:"), ERROR_SUCCESS);
  struct Case {
    const char* local;
    const char* remote;
    DWORD rc, speed, delay;
  } cases[] = {
      {"X:", nullptr, ERROR_SUCCESS, 20000, 35},
      {nullptr, "\\\\srv\\data", ERROR_SUCCESS, 20000, 35},
      {"Y:", nullptr, ERROR_NOT_CONNECTED, 0, 0},
      {nullptr, "\\\\SRV\\Other", ERROR_NOT_CONNECTED, 0, 0},
  };
  // A connection is named by its letter or by its remote name, the latter in any case. When
  // nothing matches, the figures must keep the zeros they start with.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local ? c.local : c.remote);
    NETRESOURCEA r{};
    std::string local = c.local ? c.local : "", remote = c.remote ? c.remote : "";
    r.lpLocalName = c.local ? local.data() : nullptr;
    r.lpRemoteName = c.remote ? remote.data() : nullptr;
    NETCONNECTINFOSTRUCT perf{};
    perf.cbStructure = sizeof perf;
    ASSERT_EQ(MultinetGetConnectionPerformanceA(&r, &perf), c.rc);
    EXPECT_EQ(perf.dwSpeed, c.speed);
    EXPECT_EQ(perf.dwDelay, c.delay);
    if (c.rc == ERROR_SUCCESS) {
      EXPECT_EQ(perf.dwFlags, 4u);
    }
  }
}

}  // namespace
