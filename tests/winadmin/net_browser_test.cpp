// The network browser on a model network: the console's walk from the top
// of the network to a server's shares and back up, the cached children, the
// connected scope, link figures, provider information, an entry larger
// than the enumeration buffer, and host addresses from the model.
#include <gtest/gtest.h>

#include <memory>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/net_browser.h"
#include "winadmin/nt_exception.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Names = std::vector<std::string>;

const std::string kNet = "Microsoft Windows Network";

class NetBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    model_.doc()["network"]["providers"] = {{{"name", kNet}, {"type", 0x20000}, {"version", 5}}};
    model_.local()["domain"] = "OMB";
    model_.addDomain("OMB", "DC");
    auto& dc = model_.addHost("DC", "OMB");
    dc["trust_current_user"] = "user";
    dc["address"] = "192.0.2.10";
    dc["shares"] = {{{"name", "NETLOGON"}}, {{"name", "SYSVOL"}}, {{"name", "Backup$"}}};
    dc["link"] = {{"speed", 1000}};
    model_.addHost("WS7", "OMB");
    model_.write();
    previous_ = setErrorHook([this](const std::string&, int code) { errors_.push_back(code); });
  }
  void TearDown() override {
    setErrorHook(previous_);
    winapi::wnet::resetForTests();
  }

  // The console's way: a list that does not own its items.
  static Names list(TNTNetBrowser& browser, std::vector<std::unique_ptr<TNTNetResource>>* keep = nullptr) {
    TNetResourceList items;
    items.SetFreeObjectsOnDestroy(false);
    browser.GetSubResources(&items);
    Names out;
    for (int i = 0; i < items.Count(); ++i) {
      out.push_back(items.Items(i)->RemoteName());
      if (keep)
        keep->emplace_back(items.Items(i));
      else
        delete items.Items(i);
    }
    return out;
  }

  WinHostModel model_;
  std::vector<int> errors_;
  TErrorHook previous_;
};

TEST_F(NetBrowserTest, FromTheTopOfTheNetworkToAServersSharesAndBackUp) {
  TNTNetBrowser browser(nullptr);
  std::vector<std::unique_ptr<TNTNetResource>> seen;
  browser.CurrentResource()->Clear();
  ASSERT_EQ(list(browser, &seen), Names{kNet});
  EXPECT_EQ(seen.back()->DisplayType(), 6u);

  browser.SetCurrentResource(seen.back().get());
  ASSERT_EQ(list(browser, &seen), Names{"OMB"});
  browser.SetCurrentResource(seen.back().get());
  ASSERT_EQ(list(browser, &seen), (Names{"\\\\DC", "\\\\TESTPC", "\\\\WS7"}));
  TNTNetResource* dc = seen[seen.size() - 3].get();
  EXPECT_EQ(dc->DisplayType(), 2u);
  browser.SetCurrentResource(dc);
  ASSERT_EQ(list(browser, &seen), (Names{"\\\\DC\\NETLOGON", "\\\\DC\\SYSVOL"}));
  EXPECT_EQ(seen.back()->DisplayType(), 3u);
  EXPECT_EQ(seen.back()->Provider(), kNet);

  // Up again, as the console does while the remote name is not the provider.
  browser.SetCurrentResource(seen.back().get());
  Names path;
  while (!browser.CurrentResource()->RemoteName().empty() &&
         browser.CurrentResource()->RemoteName() != browser.CurrentResource()->Provider()) {
    TNTNetResource* parent = browser.GetParentResource();
    path.push_back(parent->RemoteName());
    browser.SetCurrentResource(parent);
    ASSERT_LT(path.size(), 5u);
  }
  EXPECT_EQ(path, (Names{"\\\\DC", "OMB", kNet}));
  EXPECT_TRUE(errors_.empty());

  // The discovery wizard: a domain by its name alone.
  TNTNetBrowser wizard(nullptr);
  wizard.CurrentResource()->SetRemoteName("OMB");
  EXPECT_EQ(list(wizard), (Names{"\\\\DC", "\\\\TESTPC", "\\\\WS7"}));
}

TEST_F(NetBrowserTest, CachedChildrenUntilTheResourceOrTheFilterChanges) {
  TNTNetBrowser browser(nullptr);
  browser.CurrentResource()->SetRemoteName("OMB");
  ASSERT_EQ(browser.SubResources()->Count(), 3);

  model_.addHost("WS8", "OMB");
  model_.write();
  TNTNetResource same(nullptr);
  same.SetRemoteName("OMB");
  browser.SetCurrentResource(&same);
  EXPECT_EQ(browser.SubResources()->Count(), 3);  // kept
  same.SetRemoteName("OMb");
  browser.SetCurrentResource(&same);
  EXPECT_EQ(browser.SubResources()->Count(), 4);  // one character differs: read again

  model_.addHost("WS9", "OMB");
  model_.write();
  browser.WhatToBrowse()->SetUsage(winapi::RESOURCEUSAGE_CONTAINER);
  EXPECT_EQ(browser.SubResources()->Count(), 5);

  // The connected scope ignores the current resource.
  winapi::NETRESOURCEA r{};
  std::string remote = "\\\\DC\\NETLOGON", local = "K:";
  r.lpRemoteName = remote.data();
  r.lpLocalName = local.data();
  ASSERT_EQ(winapi::WNetAddConnection2A(&r, nullptr, nullptr, 0), 0u);
  browser.WhatToBrowse()->SetScope(winapi::RESOURCE_CONNECTED);
  ASSERT_EQ(browser.SubResources()->Count(), 1);
  TNTNetResource* k = browser.SubResources()->Items(0);
  EXPECT_EQ(k->LocalName(), "K:");
  EXPECT_EQ(k->Performance()->Speed(), 1000u);
  EXPECT_TRUE(k->Performance()->WasRefreshed());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NetBrowserTest, LinkFiguresAndProviderInformation) {
  TNTNetBrowser browser(nullptr);
  // Not connectable: zero, and the platform is not asked.
  TNTNetResource domain(&browser);
  domain.SetRemoteName("OMB");
  domain.SetUsage(winapi::RESOURCEUSAGE_CONTAINER);
  EXPECT_EQ(domain.Performance()->Speed(), 0u);
  EXPECT_FALSE(domain.Performance()->WasRefreshed());
  EXPECT_TRUE(errors_.empty());
  // Connectable but not connected: reported, and asked again at the next read.
  TNTNetResource share(&browser);
  share.SetRemoteName("\\\\DC\\SYSVOL");
  share.SetUsage(winapi::RESOURCEUSAGE_CONNECTABLE);
  EXPECT_EQ(share.Performance()->Delay(), 0u);
  EXPECT_EQ(share.Performance()->Speed(), 0u);
  EXPECT_EQ(errors_, (std::vector<int>{2250, 2250}));

  browser.SetProviderName(kNet);
  EXPECT_EQ(browser.ProviderInfo()->Version(), 5u);
  EXPECT_EQ(browser.ProviderInfo()->NetType(), 0x20000u);
  browser.SetProviderName("Other Network");
  EXPECT_EQ(browser.ProviderInfo()->NetType(), 0u);
  EXPECT_EQ(errors_.back(), 1204);
}

TEST_F(NetBrowserTest, AnEntryLargerThanTheBufferAndAFailingOpen) {
  model_.host("WS7")["comment"] = std::string(20000, 'x');  // one record over 16 KB
  model_.addHost("WS8", "OMB")["comment"] = std::string(TNTNetBrowser::kMaxEnumBuffer + 1, 'y');
  model_.write();
  TNTNetBrowser browser(nullptr);
  browser.CurrentResource()->SetRemoteName("OMB");
  std::vector<std::unique_ptr<TNTNetResource>> seen;
  // WS7 is read with a larger buffer; WS8 does not fit even 1 MB: reported, and the end.
  EXPECT_EQ(list(browser, &seen), (Names{"\\\\DC", "\\\\TESTPC", "\\\\WS7"}));
  EXPECT_EQ(seen.back()->Comment().size(), 20000u);
  EXPECT_EQ(errors_, std::vector<int>{234});
  EXPECT_EQ(browser.Handle(), nullptr);

  errors_.clear();
  browser.CurrentResource()->SetRemoteName("\\\\NOWHERE");
  EXPECT_TRUE(list(browser).empty());
  EXPECT_EQ(errors_, (std::vector<int>{53, 6}));  // the open, then the enumeration without handle
  browser.CurrentResource()->SetRemoteName("\\\\DC\\SYSVOL");
  EXPECT_TRUE(browser.GetParentResource()->RemoteName() == "\\\\DC");
  browser.CurrentResource()->SetRemoteName("NOWHERE");
  EXPECT_TRUE(browser.GetParentResource()->IsEmpty());
  EXPECT_EQ(errors_.back(), 67);
}

TEST_F(NetBrowserTest, AddressesFromTheModelAndHostsFile) {
  EXPECT_EQ(GetIPAddress("DC"), "192.0.2.10");
  EXPECT_EQ(GetIPAddress("dc"), "192.0.2.10");
  EXPECT_EQ(GetIPAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(GetIPAddress(""), "Unknown");
}

}  // namespace
