// Host and service lookups. Only names of /etc/hosts and services of
// /etc/services are looked up here: nothing may ask a name server.

#include "net/host_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages/window.h"
#include "tests/net/loopback.h"

namespace {

using net_test::pumpFor;
using net_test::pumpUntil;

struct Completion {
  int id, status;
  std::string text;
};

struct LookupRecorder {
  net::TinetIPInfo info{nullptr};
  std::vector<Completion> done;
  LookupRecorder() {
    info.OnRequestComplete = [this](vcl::TObject*, int id, int status, const std::string& text) {
      done.push_back({id, status, text});
    };
  }
  bool waitFor(size_t n) { return pumpUntil([&] { return done.size() >= n; }); }
};

TEST(HostLookupTest, NameAndAddressLookupsOfTheHostsFile) {
  LookupRecorder r;
  r.info.SetHostName("localhost");
  const int id = r.info.RequestId();
  EXPECT_EQ(r.info.PendingRequests(), 1);
  EXPECT_EQ(r.info.HostAddress(), "0.0.0.0");  // until the lookup ends
  ASSERT_TRUE(r.waitFor(1));
  EXPECT_EQ(r.done[0].id, id);
  EXPECT_EQ(r.done[0].status, 0);
  EXPECT_EQ(r.done[0].text, "OK");
  EXPECT_EQ(r.info.HostAddress(), "127.0.0.1");
  EXPECT_EQ(r.info.PendingRequests(), 0);

  r.info.SetHostAddress("127.0.0.1");
  ASSERT_TRUE(r.waitFor(2));
  EXPECT_EQ(r.done[1].status, 0);
  EXPECT_EQ(r.info.HostName(), "localhost");
}

TEST(HostLookupTest, ServiceLookupsBothWays) {
  LookupRecorder r;
  r.info.SetServiceProtocol("tcp");
  r.info.SetServiceName("ftp");
  ASSERT_TRUE(r.waitFor(1));
  EXPECT_EQ(r.done[0].status, 0);
  EXPECT_EQ(r.info.ServicePort(), 21);
  EXPECT_EQ(r.info.ServiceName(), "ftp");
  EXPECT_EQ(r.info.ServiceProtocol(), "");  // emptied by a successful lookup

  r.info.SetServicePort(21);
  ASSERT_TRUE(r.waitFor(2));
  EXPECT_EQ(r.info.ServiceName(), "ftp");

  r.info.SetServiceName("no-such-service-here");
  ASSERT_TRUE(r.waitFor(3));
  EXPECT_EQ(r.done[2].status, 11004);
  EXPECT_EQ(r.done[2].text, "[11004] Valid name, no data record (check DNS setup)");

  r.info.SetServicePort(0);  // clears the name and starts nothing
  EXPECT_EQ(r.info.ServiceName(), "");
  EXPECT_EQ(r.info.PendingRequests(), 0);
}

TEST(HostLookupTest, TheNinetySeventhPendingLookupIsRefused) {
  LookupRecorder r;
  for (int i = 0; i < 96; ++i) r.info.SetHostName("localhost");
  EXPECT_EQ(r.info.PendingRequests(), 96);
  try {
    r.info.SetHostName("localhost");
    FAIL();
  } catch (const net::EinetIPInfo& e) {
    EXPECT_EQ(e.Message(), "131: Request queue is full.");
  }
  ASSERT_TRUE(r.waitFor(96));
  EXPECT_EQ(r.info.PendingRequests(), 0);
}

TEST(HostLookupTest, CancelledLookupsRaiseNoEvent) {
  LookupRecorder r;
  std::vector<std::string> errors;
  r.info.OnError = [&](vcl::TObject*, int code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  r.info.SetHostName("localhost");
  const int first = r.info.RequestId();
  r.info.SetHostName("localhost");
  r.info.SetHostName("localhost");
  r.info.SetPendingRequests(1);
  EXPECT_EQ(r.info.PendingRequests(), 1);
  ASSERT_TRUE(r.waitFor(1));
  pumpFor(200);
  ASSERT_EQ(r.done.size(), 1u);
  EXPECT_EQ(r.done[0].id, first);
  EXPECT_TRUE(errors.empty());
}

TEST(HostLookupTest, InvalidAddressesAndUnknownRequests) {
  LookupRecorder r;
  for (const char* text : {"255.255.255.255", "not an address"}) {
    SCOPED_TRACE(text);
    try {
      r.info.SetHostAddress(text);
      FAIL();
    } catch (const net::EinetIPInfo& e) {
      EXPECT_EQ(e.Message(), "134: Invalid address string.");
    }
    EXPECT_EQ(r.info.HostAddress(), "0.0.0.0");
  }

}

std::vector<std::string> g_coreEvents;

TEST(HostLookupTest, ACompletionForARequestNeverIssuedIsAnErrorEvent) {
  auto callback = [](vcl::TComponent*, int event, int argc, const net::CoreArg* args) {
    if (event == net::ipinfo::eError && argc == 2)
      g_coreEvents.push_back(std::to_string(args[0].value) + " " + args[1].text());
    return 0;
  };
  net::HostLookup core(net::IPInfoWinsock(), callback, nullptr);
  msg::PostMessage(core.Window(), net::kHostLookupMessage, 4711, 0);
  ASSERT_TRUE(pumpUntil([] { return !g_coreEvents.empty(); }));
  EXPECT_EQ(g_coreEvents, std::vector<std::string>{"132 Message for unknown request."});
}

}  // namespace
