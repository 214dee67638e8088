#include "net/icmp_message.h"
#include "tests/net/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using net_testing::bytes;

std::string ipHeader(int words, uint8_t protocol = 1) {
  std::string h(static_cast<size_t>(words) * 4, '\0');
  h[0] = static_cast<char>(0x40 | words);
  h[9] = static_cast<char>(protocol);
  return h;
}

TEST(IcmpMessageTest, EchoOfTenBytesIsFourteenOnTheWireAndSumsToZero) {
  const std::string m = net::BuildIcmpMessage(8, 0, "123456789a");
  ASSERT_EQ(m.size(), 14u);
  EXPECT_EQ(m.substr(0, 2), bytes({8, 0}));
  EXPECT_EQ(m.substr(4), "123456789a");
  EXPECT_EQ(net::InternetChecksum(m.data(), m.size()), 0);
  // The same bytes on any host: the sum is byte-order independent.
  EXPECT_EQ(m.substr(2, 2), bytes({0xED, 0xC9}));
}

TEST(IcmpMessageTest, OddLengthIsPaddedWithAZeroThatIsNotSent) {
  const std::string odd = net::BuildIcmpMessage(8, 0, "abc");
  ASSERT_EQ(odd.size(), 7u);
  const std::string padded = odd + std::string(1, '\0');
  EXPECT_EQ(net::InternetChecksum(padded.data(), padded.size()), 0);
  EXPECT_EQ(net::InternetChecksum(odd.data(), odd.size()), 0);
}

TEST(IcmpMessageTest, ReadingStripsTheIpHeaderByItsOwnLength) {
  const std::string reply = net::BuildIcmpMessage(0, 0, "data!");
  for (int words : {5, 6, 15}) {
    SCOPED_TRACE(words);
    // The message's data points into the datagram: it must outlive m.
    const std::string datagram = ipHeader(words) + reply;
    net::IcmpMessage m;
    ASSERT_EQ(net::ReadIcmpMessage(datagram, m), 0);
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.data, "data!");
    EXPECT_TRUE(m.checksumOk);
  }
  std::string damaged = ipHeader(5) + reply;
  damaged.back() ^= 1;
  net::IcmpMessage m;
  ASSERT_EQ(net::ReadIcmpMessage(damaged, m), 0);
  EXPECT_FALSE(m.checksumOk);

  EXPECT_EQ(net::ReadIcmpMessage(bytes({0, 0, 0}), m), net::kIcmpMessageTooShort);
  EXPECT_EQ(net::ReadIcmpMessage(ipHeader(5) + "abc", m), net::kIcmpMessageTooShort);
  // A header that claims more than arrived leaves no message.
  EXPECT_EQ(net::ReadIcmpMessage(ipHeader(5).substr(0, 20).replace(0, 1, "\x4F"), m),
            net::kIcmpMessageTooShort);
}

TEST(IcmpMessageTest, DefaultPingIsSixtyFourBytes) {
  const uint32_t id = 0x11223344;
  const std::string m = net::BuildEchoRequest(8, 64, id);
  ASSERT_EQ(m.size(), 64u);
  EXPECT_EQ(m[0], 8);
  EXPECT_EQ(m[1], 0);
  uint32_t carried = 0;
  std::memcpy(&carried, m.data() + 4, 4);
  EXPECT_EQ(carried, id);
  EXPECT_EQ(m.substr(8), std::string(56, '*'));
  EXPECT_EQ(net::InternetChecksum(m.data(), m.size()), 0);
  EXPECT_EQ(net::BuildEchoRequest(8, 3, id).size(), 8u);
}

TEST(IcmpMessageTest, PingMatcherTellsItsOwnAnswerFromEverythingElse) {
  const uint32_t id = 0xCAFEF00D, other = 0x12345678;
  const std::string request = net::BuildEchoRequest(8, 64, id);
  auto read = [](const std::string& datagram) {
    static std::string keep;
    keep = datagram;
    net::IcmpMessage m;
    EXPECT_EQ(net::ReadIcmpMessage(keep, m), 0);
    return m;
  };
  auto reply = [&](uint32_t identifier) {
    std::string r = net::BuildEchoRequest(8, 64, identifier);
    r[0] = 0;
    return ipHeader(5) + net::BuildIcmpMessage(0, 0, r.substr(4));
  };
  auto unreachable = [&](int quotedWords, const std::string& quoted, int code) {
    return ipHeader(5) + net::BuildIcmpMessage(
                             3, static_cast<uint8_t>(code),
                             std::string(4, '\0') + ipHeader(quotedWords) + quoted.substr(0, 8));
  };

  EXPECT_EQ(net::MatchPingReply(read(reply(id)), id), net::PingMatch::EchoReply);
  EXPECT_EQ(net::MatchPingReply(read(reply(other)), id), net::PingMatch::None);
  // Our own request, seen on loopback.
  EXPECT_EQ(net::MatchPingReply(read(ipHeader(5) + request), id), net::PingMatch::None);
  EXPECT_EQ(net::MatchPingReply(read(unreachable(5, request, 1)), id), net::PingMatch::Unreachable);
  // The quoted request carries IP options: the identifier is found after them.
  EXPECT_EQ(net::MatchPingReply(read(unreachable(8, request, 13)), id),
            net::PingMatch::Unreachable);
  EXPECT_EQ(net::MatchPingReply(read(unreachable(5, net::BuildEchoRequest(8, 64, other), 1)), id),
            net::PingMatch::None);
  // Cut short before the identifier.
  std::string cut = unreachable(5, request, 1);
  EXPECT_EQ(net::MatchPingReply(read(cut.substr(0, cut.size() - 1)), id), net::PingMatch::None);
}

TEST(IcmpMessageTest, UnreachableTexts) {
  EXPECT_EQ(net::UnreachableText(1), "Host unreachable.");
  EXPECT_EQ(net::UnreachableText(12), "Host unreachable for this type of service.");
  EXPECT_EQ(net::UnreachableText(13), "Destination unreachable: 13.");
  EXPECT_EQ(net::UnreachableText(-1), "Destination unreachable: -1.");
}

}  // namespace
