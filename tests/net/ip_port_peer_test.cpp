// The TCP client against socat.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/ip_port.h"
#include "tests/net/loopback.h"
#include "tests/peers/socat.h"
#include "tests/support/temp_dir.h"

namespace {

struct Lines {
  net::TinetIPPort port{nullptr};
  std::vector<std::string> got;  // "text|" with EOL, "text~" without
  std::vector<std::string> closes;
  Lines() {
    port.SetEOL("\r\n");
    port.SetTimeout(5);
    port.OnDataIn = [this](vcl::TObject*, std::string_view text, bool eol) {
      got.push_back(std::string(text) + (eol ? "|" : "~"));
    };
    port.OnDisconnected = [this](vcl::TObject*, int code, const std::string& text) {
      closes.push_back(std::to_string(code) + " " + text);
    };
  }
};

TEST(IPPortPeerTest, LinesComeBackFromAnEchoServer) {
  peers::SocatServer socat("PIPE");
  Lines l;
  l.port.Connect("127.0.0.1", socat.port());
  l.port.Send("one\r\ntwo\r\n");
  ASSERT_TRUE(net_test::pumpUntil([&] { return l.got.size() == 2; }));
  EXPECT_EQ(l.got, (std::vector<std::string>{"one|", "two|"}));
  l.port.Disconnect();
  EXPECT_EQ(l.closes, std::vector<std::string>{"0 OK"});
}

TEST(IPPortPeerTest, APeerThatClosesDeliversItsLastPartialLine) {
  testing_support::TempDir dir;
  const auto script = dir.write("greet.sh", "#!/bin/sh\nprintf 'hello\\r\\nbye'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  peers::SocatServer socat("EXEC:" + script.string());
  Lines l;
  l.port.Connect("127.0.0.1", socat.port());
  ASSERT_TRUE(net_test::pumpUntil([&] { return !l.closes.empty(); }));
  EXPECT_EQ(l.got, (std::vector<std::string>{"hello|", "bye~"}));
  EXPECT_EQ(l.closes, std::vector<std::string>{"0 OK"});
  EXPECT_FALSE(l.port.Connected());
}

}  // namespace
