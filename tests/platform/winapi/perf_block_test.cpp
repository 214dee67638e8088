// The performance data block: laid out, read back through the registry of a
// model host, and refused when any record points outside it.
#include <gtest/gtest.h>

#include "platform/winapi/perf_data.h"
#include "platform/winapi/perf_source.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/wide_text.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi::perf;

// Builds performance blocks from a sample, walks them back and compares, damages them on purpose,
// and reads one from a model host through the registry. The small sample here feeds buildBlock,
// which also fills the title table that gives names their numbers; walkBlock turns the bytes back
// into objects. PerfModelHost writes a host with one object and some processes for the tests that
// go through RegConnectRegistryA or sampleOf.
Sample smallSample() {
  Sample s;
  s.system = "TESTPC";
  s.time100ns = 5'000'000;
  Object p;
  p.name = "Process";
  p.counters = {{"Thread Count", "", kLargeRawCount}, {"ID", "", kRawCount}};
  // The names hold parentheses and "#", characters that also appear in counter paths, and must
  // come back unchanged.
  p.instances = {{"a) b (c", "", 0, {1, 42}}, {"sleep#1", "", 0, {2, 43}}};
  Object t;
  t.name = "Thread";
  t.counters = {{"ID Thread", "", kLargeRawCount}};
  // The parent is given as object name and instance index: index 1 of Process is "sleep#1".
  t.instances = {{"0", "Process", 1, {44}}};
  Object m;
  m.name = "Memory";
  // Without instances the values belong to the object itself, and the block marks this with an
  // instance count of -1.
  m.hasInstances = false;
  m.counters = {{"Available Bytes", "", kLargeRawCount}};
  // 5 << 33 is 42949672960, too large for 32 bits, so a value cut to half its width would show.
  m.values = {std::int64_t{5} << 33};
  s.objects = {p, t, m};
  return s;
}

TEST(PerfBlock, RoundTripKeepsObjectsInstancesParentsAndValues) {
  TitleTable titles;
  std::string bytes = buildBlock(smallSample(), titles);
  auto b = walkBlock(bytes);
  ASSERT_TRUE(b);
  EXPECT_EQ(fromWide(b->system), "TESTPC");
  ASSERT_EQ(b->objects.size(), 3u);
  const BlockObject& p = b->objects[0];
  // The block stores title numbers, not names, so the table filled by buildBlock is needed to read
  // it.
  EXPECT_EQ(p.nameTitle, titles.find("Process"));
  EXPECT_EQ(p.helpTitle, p.nameTitle + 1);
  ASSERT_EQ(p.instances.size(), 2u);
  EXPECT_EQ(fromWide(p.instances[0].name), "a) b (c");
  EXPECT_EQ(p.instances[1].values, (std::vector<std::int64_t>{2, 43}));
  // A kRawCount value takes 4 bytes, beside the 8-byte large count in front of it.
  EXPECT_EQ(p.counters[1].size, 4u);
  EXPECT_EQ(b->objects[1].instances[0].parentObjectTitle, titles.find("Process"));
  EXPECT_EQ(b->objects[1].instances[0].parentInstance, 1u);
  EXPECT_EQ(b->objects[2].instanceCount, -1);
  EXPECT_EQ(b->objects[2].values[0], std::int64_t{5} << 33);
  // The name table: index, name, index, name... ending in an empty line.
  std::string counters = titles.counterText();
  // Process has number 2 and its help text 3, so the next name starts with 4. The length 10 is
  // given because the literal contains zero characters.
  EXPECT_EQ(counters.substr(0, 11), std::string("2\0Process\0", 10) + "4");
  EXPECT_EQ(counters.back(), '\0');
}

TEST(PerfBlock, EveryDamagedLengthOrOffsetIsRefused) {
  TitleTable titles;
  const std::string good = buildBlock(smallSample(), titles);
  // Every 32-bit field in turn set to values that point past the end, to
  // zero, and to -1: the walk either refuses or stays inside the block.
  for (std::size_t at = 0; at + 4 <= good.size(); at += 4) {
    // Four values are tried for each field; the last, the block's own size, is the first offset
    // outside it.
    for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<std::uint32_t>(good.size())}) {
      // A fresh copy each time keeps the damage to one field.
      std::string bad = good;
      // Bytes are written lowest first, the order in which the block stores its numbers.
      for (int i = 0; i < 4; ++i) bad[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
      (void)walkBlock(bad);
    }
  }
  // One missing byte is enough for a refusal, as the stated length no longer fits the data.
  EXPECT_FALSE(walkBlock(good.substr(0, good.size() - 1)));
  EXPECT_FALSE(walkBlock(""));
  std::string unsigned_ = good;
  unsigned_[0] = 'Q';
  EXPECT_FALSE(walkBlock(unsigned_));
}

class PerfModelHost : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = winapi_test::corpNetwork();
    Json& srv = m.host("SRV");
    // Lets the tests reach SRV as "user" without calling connect() first.
    srv["trust_current_user"] = "user";
    srv["performance"] = {
        {"objects",
         {{{"name", "MSExchangeMTA"},
           {"help", "Mail transfer agent"},
           {"counters", {{{"name", "Work Queue Length"}, {"values", {5, 7, 9}}, {"help", ::testing::UnitTest::GetInstance()->current_test_info()->name()}}}}}}},
        {"processes", {{"w3wp", 3}}}};
    m.write();
  }
};

TEST_F(PerfModelHost, GlobalThroughRegConnectRegistryWithTheSizeNeeded) {
  HKEY key = nullptr;
  ASSERT_EQ(RegConnectRegistryA("\\\\SRV", reg::HKEY_PERFORMANCE_DATA, &key), 0);
  // Deliberately too small: the query has to fail with ERROR_MORE_DATA and put the size needed
  // into the same variable.
  DWORD size = 16, type = 0;
  std::string buf(16, '\0');
  ASSERT_EQ(RegQueryValueExA(key, "Global", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  ASSERT_GT(size, 16u);
  buf.resize(size);
  ASSERT_EQ(RegQueryValueExA(key, "Global", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size), 0);
  // The view uses the size returned by the second query, not the buffer's length.
  auto b = walkBlock(std::string_view(buf.data(), size));
  ASSERT_TRUE(b);
  ASSERT_EQ(b->objects.size(), 2u);
  ASSERT_EQ(b->objects[1].instances.size(), 3u);
  // Three processes of one name are numbered from the second on: w3wp, w3wp#1, w3wp#2.
  EXPECT_EQ(fromWide(b->objects[1].instances[2].name), "w3wp#2");
  winapi::RegCloseKey(key);

  // The name tables of the same host give the block's titles.
  HKEY lm = nullptr, names = nullptr;
  ASSERT_EQ(RegConnectRegistryA("SRV", reg::HKEY_LOCAL_MACHINE, &lm), 0);
  ASSERT_EQ(RegOpenKeyExA(lm, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009", 0,
                          reg::KEY_READ, &names),
            0);
  char text[4096];
  DWORD tsize = sizeof text;
  ASSERT_EQ(RegQueryValueExA(names, "Counter", nullptr, &type, reinterpret_cast<BYTE*>(text), &tsize), 0);
  EXPECT_EQ(type, reg::REG_MULTI_SZ);
  std::string table(text, tsize);
  // The length 15 is a zero, the 13 letters of the name and a closing zero; without it the string
  // would end at the first zero.
  std::string want = std::to_string(b->objects[0].nameTitle) + std::string("\0MSExchangeMTA\0", 15);
  EXPECT_NE(table.find(want), std::string::npos);
  winapi::RegCloseKey(names);
  winapi::RegCloseKey(lm);
}

TEST_F(PerfModelHost, PerSampleValuesAdvanceAndTheLastHolds) {
  std::vector<std::int64_t> seen;
  // Four samples are taken from a list of three values, so the fourth shows that 9 is repeated.
  for (int i = 0; i < 4; ++i) {
    Sample s;
    ASSERT_EQ(sampleOf("\\\\SRV", s), ERROR_SUCCESS);
    seen.push_back(s.find("MSExchangeMTA")->values[0]);
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 7, 9, 9}));
  Sample s;
  // An unreachable host and an unknown one give the same error.
  EXPECT_EQ(sampleOf("\\\\DOWN", s), ERROR_BAD_NETPATH);
  EXPECT_EQ(sampleOf("\\\\NOBODY", s), ERROR_BAD_NETPATH);
}

}  // namespace
