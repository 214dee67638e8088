/*
 * Checks the SNMP message codec in both directions. BuildSnmpMessage turns an SnmpMessage into a
 * datagram and ParseSnmpMessage fills an SnmpMessage from one, each returning 0 or an error code.
 * Building is pinned to a literal byte string, parsing to a datagram in net-snmp's form, and the
 * two together by round trips compared field by field. Messages the codec must refuse are made by
 * changing a tag or assembling the BER by hand.
 */
#include "net/snmp_message.h"

#include <gtest/gtest.h>

#include <string>

#include "net/ber.h"
#include "tests/net/bytes.h"

namespace {

using net::SnmpMessage;
using net::SnmpObject;

using net_testing::bytes;

TEST(SnmpMessageTest, GetRequestIsTheFortyByteDatagram) {
  SnmpMessage m;
  m.community = "public";
  m.pduTag = net::kPduGetRequest;
  m.objects = {{"1.3.6.1.2.1.1.5.0", 5, ""}};
  std::string datagram;
  ASSERT_EQ(net::BuildSnmpMessage(m, datagram), 0);
  // The lengths nest: 0x26 is 38 bytes, made of 3 for the version, 8 for the community and 27 for
  // the PDU. The PDU's 0x19 is 25, three integers of 3 bytes each and a 16-byte binding list. The
  // first two OID numbers share one byte, 1 * 40 + 3 = 0x2B, so nine numbers take eight bytes.
  const std::string expected =
      bytes({0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06}) + "public" +
      bytes({0xA0, 0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30,
             0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00});
  EXPECT_EQ(datagram.size(), 40u);
  EXPECT_EQ(datagram, expected);
}

TEST(SnmpMessageTest, EveryValueTypeSurvivesARoundTrip) {
  SnmpMessage sent;
  sent.version = 1;
  // The explicit length keeps the zero byte in the string. A codec that treated the community as a
  // C string would give back "c" and fail the comparison.
  sent.community = std::string("c\0m", 3);
  sent.pduTag = net::kPduGetResponse;
  sent.requestId = -7;
  sent.errorStatus = 2;
  sent.errorIndex = 1;
  // Each type is the decimal form of its BER tag, and each value is text whatever the type. The
  // largest numbers have their top bit set: 4294967295 needs a leading zero byte on the wire, and
  // 18446744073709551615 needs nine content bytes. Decoding either as signed would change its
  // text.
  sent.objects = {
      {"1.3.6.1.2.1.1.1.0", 4, std::string("bin\0ary", 7)},
      {"1.3.6.1.2.1.1.2.0", 6, "1.3.6.1.4.1.8072.3.2.10"},
      {"1.3.6.1.2.1.1.3.0", 67, "3000000000"},
      {"1.3.6.1.2.1.2.2.1.10.1", 65, "4294967295"},
      {"1.3.6.1.2.1.2.2.1.5.1", 66, "100"},
      {"1.3.6.1.2.1.31.1.1.1.6.1", 70, "18446744073709551615"},
      {"1.3.6.1.2.1.4.20.1.1.127.0.0.1", 64, "127.0.0.1"},
      {"1.3.6.1.2.1.1.7.0", 2, "-72"},
      {"1.3.6.1.2.1.1.8.0", 5, ""},
      {"1.3.6.1.2.1.1.9.0", 0x80, ""},
  };
  std::string datagram;
  ASSERT_EQ(net::BuildSnmpMessage(sent, datagram), 0);
  SnmpMessage got;
  ASSERT_EQ(net::ParseSnmpMessage(datagram, got), 0);
  EXPECT_EQ(got.version, 1);
  EXPECT_EQ(got.community, sent.community);
  EXPECT_EQ(got.pduTag, net::kPduGetResponse);
  EXPECT_EQ(got.requestId, -7);
  EXPECT_EQ(got.errorStatus, 2);
  EXPECT_EQ(got.errorIndex, 1);
  // Fatal, because the loop below indexes got.objects by the positions of sent.objects.
  ASSERT_EQ(got.objects.size(), sent.objects.size());
  for (size_t i = 0; i < sent.objects.size(); ++i) {
    SCOPED_TRACE(sent.objects[i].oid);
    EXPECT_EQ(got.objects[i].oid, sent.objects[i].oid);
    EXPECT_EQ(got.objects[i].type, sent.objects[i].type);
    EXPECT_EQ(got.objects[i].value, sent.objects[i].value);
  }
}

TEST(SnmpMessageTest, VersionOneTrapKeepsFullSpecificTypeAndUnsignedTime) {
  SnmpMessage sent;
  sent.community = "mallow";
  sent.pduTag = net::kPduTrapV1;
  sent.enterprise = "1.3.6.1.4.1.311";
  sent.agentAddress = net::DottedTextToAddress("10.1.2.3");
  sent.genericType = 6;
  // 70000 is above 65535, so a 16-bit specific type anywhere on the path would come back as 4464.
  sent.specificType = 70000;
  sent.timeStamp = 3000000000u;
  sent.objects = {{"1.3.6.1.2.1.1.5.0", 4, "host"}};
  std::string datagram;
  ASSERT_EQ(net::BuildSnmpMessage(sent, datagram), 0);
  // The time-stamp goes out as five content bytes of unsigned TimeTicks.
  EXPECT_NE(datagram.find(bytes({0x43, 0x05, 0x00, 0xB2, 0xD0, 0x5E, 0x00})), std::string::npos);

  SnmpMessage got;
  ASSERT_EQ(net::ParseSnmpMessage(datagram, got), 0);
  EXPECT_EQ(got.enterprise, "1.3.6.1.4.1.311");
  EXPECT_EQ(got.agentAddress, sent.agentAddress);
  EXPECT_EQ(got.genericType, 6);
  EXPECT_EQ(got.specificType, 70000);
  EXPECT_EQ(got.timeStamp, 3000000000u);
  ASSERT_EQ(got.objects.size(), 1u);
  EXPECT_EQ(got.objects[0].value, "host");
}

TEST(SnmpMessageTest, TrapFromNetSnmpWithLargeSpecificTypeAndTimeStamp) {
  // snmptrap -v 1 -c public ... 1.3.6.1.4.1.8072 127.0.0.1 6 116385 3000000000
  //          1.3.6.1.2.1.1.5.0 s host
  const std::string datagram =
      bytes({0x30, 0x3f, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',
             0xa4, 0x32, 0x06, 0x07, 0x2b, 0x06, 0x01, 0x04, 0x01, 0xbf, 0x08, 0x40, 0x04,
             0x7f, 0x00, 0x00, 0x01, 0x02, 0x01, 0x06, 0x02, 0x03, 0x01, 0xc6, 0xa1, 0x43,
             0x05, 0x00, 0xb2, 0xd0, 0x5e, 0x00, 0x30, 0x12, 0x30, 0x10, 0x06, 0x08, 0x2b,
             0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x04, 0x04, 'h',  'o',  's',  't'});
  SnmpMessage got;
  ASSERT_EQ(net::ParseSnmpMessage(datagram, got), 0);
  EXPECT_EQ(got.community, "public");
  EXPECT_EQ(got.enterprise, "1.3.6.1.4.1.8072");
  EXPECT_EQ(got.agentAddress, net::DottedTextToAddress("127.0.0.1"));
  EXPECT_EQ(got.genericType, 6);
  EXPECT_EQ(got.specificType, 116385);
  EXPECT_EQ(got.timeStamp, 3000000000u);
  ASSERT_EQ(got.objects.size(), 1u);
  EXPECT_EQ(got.objects[0].oid, "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(got.objects[0].value, "host");
}

TEST(SnmpMessageTest, ReceiveFailures) {
  // BuildSnmpMessage accepts versions and PDU tags that ParseSnmpMessage refuses, so it can make
  // the input for these cases.
  auto build = [](int version, uint8_t tag) {
    SnmpMessage m;
    m.version = version;
    m.pduTag = tag;
    m.objects = {{"1.3.6.1", 5, ""}};
    std::string d;
    net::BuildSnmpMessage(m, d);
    return d;
  };
  SnmpMessage got;
  EXPECT_EQ(net::ParseSnmpMessage(build(2, net::kPduGetRequest), got), net::kSnmpBadVersion);
  // Cleared so that the version 1 checked below can have come from nowhere but the next parse.
  got = {};
  EXPECT_EQ(net::ParseSnmpMessage(build(1, net::kPduTrapV2), got), net::kSnmpBadPdu);
  EXPECT_EQ(got.version, 1);  // read before the PDU was refused
  EXPECT_EQ(net::ParseSnmpMessage(build(0, 0xA8), got), net::kSnmpBadPdu);
  EXPECT_EQ(net::ParseSnmpMessage("", got), net::ber::kMalformed);
  // An octet string tag where the outer sequence must start.
  EXPECT_EQ(net::ParseSnmpMessage(bytes({0x04, 0x00}), got), net::ber::kMalformed);

  // A v1 trap whose agent address is not four bytes.
  std::string pdu;
  net::ber::BuildObjectId(pdu, "1.3.6.1");
  net::ber::BuildBytes(pdu, "12345", net::ber::kIpAddress);
  for (int i = 0; i < 3; ++i) net::ber::BuildInteger(pdu, 0);
  std::string list;
  net::ber::WrapConstructed(list, net::ber::kSequence);
  pdu += list;
  std::string message;
  net::ber::BuildInteger(message, 0);
  net::ber::BuildBytes(message, "c");
  net::ber::BuildBytes(message, pdu, net::kPduTrapV1);
  net::ber::WrapConstructed(message, net::ber::kSequence);
  EXPECT_EQ(net::ParseSnmpMessage(message, got), net::ber::kMalformed);

  // An IpAddress value of three bytes.
  SnmpMessage m;
  m.pduTag = net::kPduGetResponse;
  // 0x44 is a tag the builder accepts with three bytes of content, which gives a well-formed
  // datagram to alter below.
  m.objects = {{"1.3.6.1", 0x44, "abc"}};
  std::string d;
  ASSERT_EQ(net::BuildSnmpMessage(m, d), 0);
  // The value is the last thing in the datagram: one tag byte, one length byte and "abc" make
  // five, so size() - 5 is the tag.
  d[d.size() - 5] = 0x40;  // retag the three-byte value as an IpAddress
  EXPECT_EQ(net::ParseSnmpMessage(d, got), net::ber::kMalformed);

  // A type code that is no one-byte tag cannot be sent.
  m.objects = {{"1.3.6.1", 300, ""}};
  EXPECT_EQ(net::BuildSnmpMessage(m, d), net::ber::kCannotEncode);
}

TEST(SnmpMessageTest, BulkFieldsAndTheBindingLimit) {
  SnmpMessage sent;
  sent.version = 1;
  sent.pduTag = net::kPduGetBulkRequest;
  sent.nonRepeaters = 1;
  sent.maxRepetitions = 10;
  // The names run from 1.3.6.1.2.0 to 1.3.6.1.2.299, so the last number of each name is its
  // position in the list.
  for (int i = 0; i < 300; ++i) sent.objects.push_back({"1.3.6.1.2." + std::to_string(i), 5, ""});
  std::string datagram;
  ASSERT_EQ(net::BuildSnmpMessage(sent, datagram), 0);
  SnmpMessage got;
  ASSERT_EQ(net::ParseSnmpMessage(datagram, got), 0);
  EXPECT_EQ(got.nonRepeaters, 1);
  EXPECT_EQ(got.maxRepetitions, 10);
  // Bindings past the 256th are dropped and the parse still returns 0. The last one kept is index
  // 255, which shows that the front of the list survives.
  ASSERT_EQ(got.objects.size(), 256u);
  EXPECT_EQ(got.objects[255].oid, "1.3.6.1.2.255");
}

}  // namespace
