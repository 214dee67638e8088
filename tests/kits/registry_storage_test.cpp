/*
 * Checks how TpsRegData turns a TpsStorage tree into registry keys and values and back. The
 * fixture points VANTOREL_REGISTRY at a temporary folder, so a test starts with nothing stored.
 * Save tests write through Settings and inspect the raw types and bytes with readRaw; load tests
 * plant raw values with writeRaw and inspect the tree. The last two use a second process: one
 * shows that a scrambled value can be read by the next run, the other kills a writer inside its
 * batch and shows that the previous settings are still complete.
 */
#include "kits/registry_storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/kits/kits_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kits;
using kits_test::inChild;
using kits_test::kRoot;
using kits_test::Settings;

// Type and bytes exactly as stored, with the closing zero of a string included; the comparison
// covers both.
struct RawValue {
  reg::DWORD type = 0;
  std::string data;
  bool operator==(const RawValue&) const = default;
};

// Reads a value straight from the registry; type 0xffff when it is missing.
RawValue readRaw(const std::string& key, const std::string& name) {
  // Opens the registry afresh, so it reports what was stored and not what a storage holds in
  // memory.
  reg::TRegistry r(reg::KEY_READ);
  r.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  RawValue v{0xffff, {}};
  if (r.OpenKeyReadOnly(key)) r.ReadValue(name, v.type, v.data);
  return v;
}

// Returns void because the ASSERT macros require it. A failure leaves this function but does not
// stop the calling test.
void writeRaw(const std::string& key, const std::string& name, reg::DWORD type,
              const std::string& data) {
  reg::TRegistry r;
  r.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  // The second argument creates missing keys, which the empty registry of each test needs.
  ASSERT_TRUE(r.OpenKey(key, true));
  ASSERT_TRUE(r.WriteValue(name, type, data));
}

// Takes integers so that zeros and values above 127 can be listed plainly; 255 becomes the byte
// ff.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

std::string tagged(uint16_t tag, const void* value) {
  // Low byte of the tag first, then eight bytes copied from memory. For 0.5 under tag 4 that is 04
  // 00 and the double, ten bytes in all, so value must point to at least eight.
  std::string s = bytes({tag & 0xff, tag >> 8});
  s.append(static_cast<const char*>(value), 8);
  return s;
}

// Every test starts from an empty registry of its own.
class RegistryStorage : public testing::Test {
 protected:
  RegistryStorage() { setenv("VANTOREL_REGISTRY", folder_.str().c_str(), 1); }
  // Runs before folder_ is destroyed, so the variable no longer names the folder when it is
  // removed.
  ~RegistryStorage() override { setenv("VANTOREL_REGISTRY", saved_.c_str(), 1); }

 private:
  // Initialised before the constructor body overwrites the variable, which is what makes restoring
  // it possible.
  std::string saved_ = getenv("VANTOREL_REGISTRY");
  testing_support::TempDir folder_;
};

TEST_F(RegistryStorage, RootPathAndTheScramblingWordsPlace) {
  TpsRegData data(nullptr);
  EXPECT_EQ(data.RootKey(), TpsRegRootKey::rkLocalMachine);
  // Separators of both kinds are stripped from the ends, while the inner one stays.
  data.SetRootPath("\\/SOFTWARE\\X\\\\");
  EXPECT_EQ(data.RootPath(), "SOFTWARE\\X");
  data.SetRootPath(kRoot);
  // The scrambling word is kept outside the root path, so a save that replaces everything under
  // the root leaves it alone.
  EXPECT_EQ(data.EncryptIdKeyPath(), "SOFTWARE\\Ombrelec\\Vantorel");
  EXPECT_EQ(data.EncryptIdValueName(), "Application.EncryptId");
}

TEST_F(RegistryStorage, SavedKeysTakeTheirRegistryTypes) {
  double half = 0.5, date = 45298.25;
  // Currency counts ten-thousandths, so 15000 stands for 1.5.
  int64_t money = 15000, big = -2;
  // X then Y as two 32-bit values, which fill the eight data bytes that follow the tag.
  int32_t point[2] = {10, 20};
  // Pairs a way of writing one key with the exact registry value a save must produce for it. Type
  // 0xffff in the last row means that a key without a value is not stored.
  struct Case {
    const char* name;
    std::function<void(TpsStorage&)> write;
    RawValue raw;
  } cases[] = {
      {"Text",
       [](auto& s) { s.WriteString("Text", "a b"); },
       {reg::REG_SZ, bytes({'a', ' ', 'b', 0})}},
      {"Buf",
       [](auto& s) { s.WriteBuffer("Buf", "\x00\x01", 2); },
       {reg::REG_BINARY, bytes({0, 1})}},
      {"Int",
       [](auto& s) { s.WriteInteger("Int", -1); },
       {reg::REG_DWORD, bytes({255, 255, 255, 255})}},
      {"Bool",
       [](auto& s) {
         // Creating the key through FindKey leaves the wrapper on it, so the next line sets that
         // key's value.
         s.FindKey("Bool", true);
         s.KeyWrapper().SetAsVariant(Variant::Boolean(true));
       },
       {reg::REG_DWORD, bytes({1, 0, 0, 0})}},
      {"Float", [](auto& s) { s.WriteFloat("Float", 0.5); }, {reg::REG_BINARY, tagged(4, &half)}},
      {"Money",
       [](auto& s) {
         s.FindKey("Money", true);
         s.KeyWrapper().SetAsVariant(Variant::Currency(15000));
       },
       {reg::REG_BINARY, tagged(5, &money)}},
      {"When",
       [](auto& s) { s.WriteDateTime("When", 45298.25); },
       {reg::REG_BINARY, tagged(6, &date)}},
      {"Pt",
       [](auto& s) {
         s.WritePoint("Pt", {10, 20});
       },
       {reg::REG_BINARY, tagged(8, point)}},
      {"Big", [](auto& s) { s.WriteInt64("Big", -2); }, {reg::REG_BINARY, tagged(9, &big)}},
      {"Empty", [](auto& s) { s.FindKey("Empty", true); }, {0xffff, ""}},
  };
  Settings st;
  for (const Case& c : cases) c.write(st.storage);
  st.storage.WriteString("\\Form9.psPropSaver1\\Edit4.Text", "x");
  st.storage.Save();
  for (const Case& c : cases) EXPECT_EQ(readRaw(kRoot, c.name), c.raw) << c.name;
  // A section name with a dot is one subkey, not two levels.
  EXPECT_EQ(readRaw(kRoot + "\\Form9.psPropSaver1", "Edit4.Text").data, bytes({'x', 0}));

  // Booleans come back as integers, currencies as floats.
  Settings again;
  again.storage.Load();
  // Integers and booleans share REG_DWORD, so the boolean tag cannot be recovered on loading.
  EXPECT_EQ(again.storage.FindKey("Bool")->kvType, kvtInteger);
  EXPECT_EQ(again.storage.FindKey("Money")->kvType, kvtFloat);
  // The stored 15000 is divided by 10000 on loading, which gives the float 1.5.
  EXPECT_EQ(again.storage.ReadString("Money", "-"), "1.5");
  EXPECT_EQ(again.storage.ReadString("Pt", "-"), "(10,20)");
  EXPECT_EQ(again.storage.FindKey("When")->kvType, kvtDateTime);
  EXPECT_EQ(again.storage.ReadString("Big", "-"), "-2");
}

TEST_F(RegistryStorage, LoadReadsEachRegistryType) {
  double quarter = 0.25;
  int64_t money = 25000;
  // Strings end at the first zero byte and are trimmed at both ends, so the first row yields "v
  // w", and "%x" is not expanded. Binary data of ten bytes with a numeric tag such as 4 becomes
  // that type; tag 1, or just three bytes, stays a buffer with its tag bytes included.
  struct Case {
    const char* name;
    RawValue raw;
    int tag;  // -1: not loaded
    std::string text;
  } cases[] = {
      {"Sz", {reg::REG_SZ, bytes({' ', '\t', 'v', ' ', 'w', '\r', 0, 'x', 0})}, kvtString, "v w"},
      {"Expand", {reg::REG_EXPAND_SZ, bytes({'%', 'x', 0})}, kvtString, "%x"},
      {"Dword", {reg::REG_DWORD, bytes({7, 0, 0, 0})}, kvtInteger, "7"},
      {"Float", {reg::REG_BINARY, tagged(4, &quarter)}, kvtFloat, "0.25"},
      {"Money", {reg::REG_BINARY, tagged(5, &money)}, kvtFloat, "2.5"},
      {"TagOne", {reg::REG_BINARY, tagged(1, "abcdefgh")}, kvtBuffer, tagged(1, "abcdefgh")},
      {"Short", {reg::REG_BINARY, bytes({4, 0, 1})}, kvtBuffer, bytes({4, 0, 1})},
      {"Multi", {reg::REG_MULTI_SZ, bytes({'a', 0, 0})}, -1, ""},
      {"Qword", {reg::REG_QWORD, std::string(8, '\1')}, -1, ""},
  };
  for (const Case& c : cases) writeRaw(kRoot, c.name, c.raw.type, c.raw.data);
  // A backslash inside a value name is taken as a path, so this value becomes the key Name in the
  // section Sub.
  writeRaw(kRoot, "Sub\\Name", reg::REG_SZ, bytes({'s', 0}));
  Settings st;
  st.storage.Load();
  for (const Case& c : cases) {
    // A successful lookup also moves the storage's wrapper to the key, which the text check below
    // relies on.
    TpsKeyValue* v = st.storage.FindKey(c.name);
    if (c.tag < 0) {
      EXPECT_EQ(v, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->kvType, c.tag) << c.name;
    EXPECT_EQ(st.storage.KeyWrapper().GetAsString(), c.text) << c.name;
  }
  EXPECT_EQ(st.storage.ReadString("\\Sub\\Name", "-"), "s");
}

TEST_F(RegistryStorage, LoadTakesValuesThenSubkeysEachFromTheLast) {
  // A value whose name spells the same path as k in the subkey Dup, so both compete for one key.
  writeRaw(kRoot, "Dup\\k", reg::REG_SZ, bytes({'v', 0}));
  for (const char* sub : {"A", "b", "C", "Dup"})
    writeRaw(kRoot + "\\" + sub, "k", reg::REG_SZ, bytes({'s', 0}));
  Settings st;
  st.storage.Load();
  // The subkey, read after the values, has the last word.
  EXPECT_EQ(st.storage.ReadString("\\Dup\\k", "-"), "s");
  // Sections are numbered as they are met: Dup by the value, then C, b, A.
  std::vector<std::pair<std::string, uint32_t>> ids;
  for (int i = 0; i < st.storage.SectionCount(); ++i)
    ids.emplace_back(st.storage.Sections(i).Name, st.storage.Sections(i).Id);
  // Dup already has id 1 from the value; the subkeys are then taken backwards, giving C 2, b 3 and
  // A 4.
  EXPECT_EQ(ids, (std::vector<std::pair<std::string, uint32_t>>{
                     {"A", 4}, {"b", 3}, {"C", 2}, {"Dup", 1}}));
}

TEST_F(RegistryStorage, SaveLeavesExactlyTheTree) {
  // Left from before and never loaded into the tree: a plain value, one of a type that loading
  // skips, and nested subkeys. The save must remove them all.
  writeRaw(kRoot, "Old", reg::REG_SZ, bytes({'o', 0}));
  writeRaw(kRoot, "Multi", reg::REG_MULTI_SZ, bytes({'a', 0, 0}));
  writeRaw(kRoot + "\\Gone\\Deeper", "x", reg::REG_DWORD, bytes({1, 0, 0, 0}));
  writeRaw("SOFTWARE\\Ombrelec\\Vantorel", "InstallPath", reg::REG_SZ, bytes({'/', 0}));

  for (bool saveEmpty : {false, true}) {
    Settings st;
    st.storage.WriteString("New", "n");
    st.storage.SectionAdd("Empty");
    // Parent has no keys but does have a child section.
    st.storage.SectionAdd("Parent\\EmptyChild");
    // Setting the options replaces the whole set, so soSaveOnClose is repeated here.
    if (saveEmpty)
      st.storage.SetOptions(
          {TpsStorageOption::soSaveOnClose, TpsStorageOption::soSaveEmptySection});
    st.storage.Save();

    reg::TRegistry r(reg::KEY_READ);
    r.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKeyReadOnly(kRoot));
    EXPECT_EQ(r.GetValueNames(), std::vector<std::string>{"New"});
    // Parent is written in both passes because it has a child section; Empty has neither keys nor
    // children and needs soSaveEmptySection.
    EXPECT_EQ(r.GetKeyNames(), saveEmpty ? (std::vector<std::string>{"Empty", "Parent"})
                                         : std::vector<std::string>{"Parent"});
    // The leading backslash makes the path start at the root key instead of the key that is
    // already open.
    ASSERT_TRUE(r.OpenKeyReadOnly("\\" + kRoot + "\\Parent"));
    EXPECT_EQ(r.GetKeyNames().size(), saveEmpty ? 1u : 0u);
  }
  // Outside the root nothing is touched.
  EXPECT_EQ(readRaw("SOFTWARE\\Ombrelec\\Vantorel", "InstallPath").data, bytes({'/', 0}));
}

TEST_F(RegistryStorage, UnreachableRootLoadsAndSavesNothing) {
  for (TpsRegRootKey root : {TpsRegRootKey::rkUsers, TpsRegRootKey::rkPerformanceData}) {
    Settings st;
    st.data.SetRootKey(root);
    st.storage.WriteString("k", "v");
    EXPECT_NO_THROW(st.storage.Save());
    EXPECT_NO_THROW(st.storage.Load());
    // Load empties the tree even when the root cannot be opened: the k written above is gone.
    EXPECT_EQ(st.storage.KeyCount(), 0);
  }
  Settings noPath;
  // With no path the save must write nothing, not fall back to some other key.
  noPath.data.SetRootPath("");
  noPath.storage.WriteString("k", "v");
  noPath.storage.Save();
  EXPECT_EQ(readRaw(kRoot, "k").type, 0xffffu);
}

TEST_F(RegistryStorage, ScrambledValueReadsBackInTheNextProcess) {
  const std::string section = kRoot + "\\Form9.psPropSaver1";
  const std::string path = "\\Form9.psPropSaver1\\Edit12.Text";
  struct Case {
    bool zeroWord;
    std::string value;
  } cases[] = {{true, "5"}, {false, "18:00"}};
  for (const Case& c : cases) {
    // The writer runs in a child process, so nothing it held in memory can help the read below.
    int rc = inChild([&] {
      Settings st;
      st.storage.AddEncryptKey(path);
      st.storage.Load();
      // With word 0 the stored text is known in advance: tag 1 and "5" are 01 00 35, which is
      // "AQA1" in base64.
      if (c.zeroWord) st.storage.SetEncryptId(0);
      st.storage.WriteString(path, c.value);
      st.storage.Save();
      // The storage that saved must still read the plain value.
      return st.storage.ReadString(path, "") == c.value;
    });
    ASSERT_EQ(rc, 0);
    RawValue raw = readRaw(section, "Edit12.Text");
    EXPECT_EQ(raw.type, reg::REG_SZ);
    if (c.zeroWord) {
      EXPECT_EQ(raw.data, bytes({'A', 'Q', 'A', '1', 0}));
    }
    EXPECT_EQ(raw.data.find(c.value), std::string::npos) << "stored scrambled";
    EXPECT_EQ(readRaw("SOFTWARE\\Ombrelec\\Vantorel", "Application.EncryptId").type,
              reg::REG_DWORD);

    // This process is the next run: a new storage with a word of its own.
    Settings next;
    next.storage.AddEncryptKey(path);
    next.storage.Load();
    // Succeeds if Load uses the stored word instead of the one this storage began with.
    EXPECT_EQ(next.storage.ReadString(path, "default"), c.value);
    // Unlisted, the key holds the stored text.
    Settings unlisted;
    unlisted.storage.Load();
    EXPECT_NE(unlisted.storage.ReadString(path, ""), c.value);
  }
}

// Stops inside the save's batch and tells the parent so.
class TStoppingRegData : public TpsRegData {
 public:
  TStoppingRegData(int fd) : TpsRegData(nullptr), fd_(fd) {}
  ~TStoppingRegData() override { releaseStorage(); }

 protected:
  // Never returns. The byte tells the parent that the batch has been reached, and the process then
  // waits to be killed. If the write fails it exits, so the parent's read ends instead of hanging.
  void BatchWritten() override {
    if (write(fd_, "x", 1) != 1) _exit(3);
    // pause returns after a handled signal, hence the loop.
    for (;;) pause();
  }

 private:
  int fd_;
};

TEST_F(RegistryStorage, ProcessKilledDuringSaveLeavesThePreviousSettingsWhole) {
  {
    Settings st;
    for (int i = 0; i < 50; ++i)
      st.storage.WriteString("\\Form9.psPropSaver1\\Edit" + std::to_string(i) + ".Text", "old");
    // The child deletes this key, so the check at the end also covers a lost deletion.
    st.storage.WriteInteger("\\Form1.psPropSaver1\\Panel13.Width", 120);
    st.storage.Save();
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TpsStorage storage(nullptr);
    TStoppingRegData data(fds[1]);
    data.SetRootPath(kRoot);
    storage.SetStorageData(&data);
    storage.Load();
    for (int i = 0; i < 50; ++i)
      storage.WriteString("\\Form9.psPropSaver1\\Edit" + std::to_string(i) + ".Text", "new");
    storage.KeyDelete("\\Form1.psPropSaver1\\Panel13.Width");
    storage.Save();
    // Reached if Save returns. _exit skips the destructors and test cleanup copied from the
    // parent, which would otherwise run twice.
    _exit(4);
  }
  // With its own write end closed, the parent's read returns 0 if the child dies early; otherwise
  // it would block for ever.
  close(fds[1]);
  char c = 0;
  ASSERT_EQ(read(fds[0], &c, 1), 1) << "the child never reached its batch";
  close(fds[0]);
  // SIGKILL cannot be caught, so the child gets no chance to tidy up its half-finished save.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Confirms that the child was killed while waiting and had not exited by itself.
  ASSERT_TRUE(WIFSIGNALED(status));

  Settings after;
  after.storage.Load();
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(
        after.storage.ReadString("\\Form9.psPropSaver1\\Edit" + std::to_string(i) + ".Text", "-"),
        "old");
  EXPECT_EQ(after.storage.ReadString("\\Form1.psPropSaver1\\Panel13.Width", "-"), "120");
  // The killed writer's lock went with it: the next save goes through.
  after.storage.WriteString("\\Form9.psPropSaver1\\Edit0.Text", "later");
  after.storage.Save();
  Settings last;
  last.storage.Load();
  EXPECT_EQ(last.storage.ReadString("\\Form9.psPropSaver1\\Edit0.Text", "-"), "later");
}

}  // namespace
