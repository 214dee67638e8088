// The hive file: every value comes back byte for byte, hand-written files are
// read as documented, and damaged ones, or a FIFO in its place, are refused
// without being overwritten.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/hive.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/support/fifo.h"

namespace registry_test {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

class HiveFileTest : public RegistryFolderTest {};

std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

struct Case {
  std::string name;
  DWORD type;
  std::string data;
};

std::vector<Case> everyKindOfValue() {
  using namespace std::string_literals;
  return {
      {"", REG_SZ, "the default value\0"s},
      {"InstallPath", REG_SZ, "C:\\Program Files\\Vantorel\\\0"s},
      {"nul, newline, quote", REG_SZ, "a\0b\nc\r\"d\"%41\x7f\t\0"s},
      {"no terminator", REG_SZ, "abc"s},
      {"empty sz", REG_SZ, ""s},
      {"expand", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s},
      {"multi", REG_MULTI_SZ, "one\0two words\0\0"s},
      {"multi none", REG_MULTI_SZ, "\0"s},
      {"multi empty text", REG_MULTI_SZ, "a\0\0\0"s},
      {"multi unterminated", REG_MULTI_SZ, "a\0"s},
      {"binary", REG_BINARY, allBytes()},
      {"binary empty", REG_BINARY, ""s},
      {"float", REG_BINARY, "\x04\x00\x00\x00\x00\x00\x00\x00\xf0\x3f"s},
      {"dword", REG_DWORD, dword(0x2a)},
      {"dword short", REG_DWORD, "\x01\x02\x03"s},
      {"qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x80"s},
      {"none", REG_NONE, "\x00\xff"s},
      {"big endian", REG_DWORD_BIG_ENDIAN, "\x00\x00\x00\x2a"s},
      {"odd type", 0xffffffff, allBytes()},
      {"name with \"quotes\" = ] [ % \\ / \n\r\t\x01\x7f and \xc3\xa9", REG_SZ, "x\0"s},
  };
}

TEST_F(HiveFileTest, EveryValueComesBackByteForByteFromTheFile) {
  const std::vector<Case> cases = everyKindOfValue();
  const char* keyPath = "Software\\Round/Trip\\odd ]%[\x01 key";
  HKEY key = create(HKEY_LOCAL_MACHINE, keyPath);
  for (const Case& c : cases) ASSERT_EQ(setValue(key, c.name, c.type, c.data), ERROR_SUCCESS);
  RegCloseKey(key);

  // A fresh folder holding a copy of the file: what is read comes from the text.
  fs::path copy = dir_.path() / "copy";
  fs::create_directories(copy);
  fs::copy_file(hiveFile(), copy / "HKEY_LOCAL_MACHINE.reg");
  useFolder(copy);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
  char name[256];
  std::vector<char> data(1024);
  for (DWORD i = 0; i <= cases.size(); ++i) {
    DWORD nameSize = sizeof name, dataSize = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = RegEnumValue(key, i, name, &nameSize, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (i == cases.size()) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    ASSERT_EQ(rc, ERROR_SUCCESS) << i;
    EXPECT_EQ(std::string(name, nameSize), cases[i].name) << i;
    EXPECT_EQ(type, cases[i].type) << cases[i].name;
    EXPECT_EQ(std::string(data.data(), dataSize), cases[i].data) << cases[i].name;
  }
  RegCloseKey(key);

  // The text is the documented one, readable by a person.
  std::string text = readFile(hiveFile());
  for (const char* line :
       {"Vantorel Registry Hive 1\n", "\n[HKEY_LOCAL_MACHINE\\Software\\Round/Trip]\n",
        "\n[HKEY_LOCAL_MACHINE\\Software\\Round/Trip\\odd %5d%25%5b%01 key]\n",
        "\n\"InstallPath\"=sz:\"C:\\Program Files\\Vantorel\\\"\n",
        "\n\"nul, newline, quote\"=sz:\"a%00b%0ac%0d%22d%22%2541%7f%09\"\n",
        "\n\"no terminator\"=hex(1):61,62,63\n", "\n\"multi\"=multi_sz:\"one\",\"two words\"\n",
        "\n\"multi none\"=multi_sz:\n", "\n\"multi empty text\"=multi_sz:\"a\",\"\"\n",
        "\n\"dword\"=dword:0000002a\n", "\n\"qword\"=qword:8007060504030201\n",
        "\n\"binary empty\"=hex:\n", "\n\"none\"=hex(0):00,ff\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(HiveFileTest, FilesArePrivate) {
  HKEY key = create(HKEY_CURRENT_USER, "Software");
  ASSERT_EQ(setValue(key, "x", REG_SZ, std::string("y", 2)), ERROR_SUCCESS);
  RegCloseKey(key);
  struct stat st {};
  ASSERT_EQ(stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const char* file : {"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.lock"}) {
    ASSERT_EQ(stat((folder() / file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
}

// Replaces the hive the way a writer does, so the change is atomic.
void replaceHive(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  fs::path temp = file.string() + ".edit";
  {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  fs::rename(temp, file);
}

TEST_F(HiveFileTest, ReadsAHandWrittenHiveAndNoticesItsReplacement) {
  replaceHive(hiveFile(), "Vantorel Registry Hive 1\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:1\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "v").data, dword(1));

  using namespace std::string_literals;
  replaceHive(hiveFile(),
              "Vantorel Registry Hive 1\r\n"
              "; written by hand, with CRLF line ends\r\n"
              "\r\n"
              "[hkey_local_machine\\a]\r\n"
              "\"v\"=dword:FFFFFFFE\r\n"
              "\"s\"=sz:\"caf\xc3\xa9 %25 %0A\"\r\n"
              "\"m\"=multi_sz:\"x\",\"y\"\r\n"
              "\"q\"=qword:1\r\n"
              "\"b\"=hex:0A,ff\r\n"
              "\"t\"=hex(2):41,00\r\n"
              "[HKEY_LOCAL_MACHINE\\A\\Deep\\Er]\n");
  EXPECT_EQ(query(key, "V").data, "\xfe\xff\xff\xff"s);
  const std::vector<std::pair<std::string, Got>> expected = {
      {"s", {ERROR_SUCCESS, REG_SZ, "caf\xc3\xa9 % \n\0"s}},
      {"m", {ERROR_SUCCESS, REG_MULTI_SZ, "x\0y\0\0"s}},
      {"q", {ERROR_SUCCESS, REG_QWORD, "\x01\0\0\0\0\0\0\0"s}},
      {"b", {ERROR_SUCCESS, REG_BINARY, "\x0a\xff"s}},
      {"t", {ERROR_SUCCESS, REG_EXPAND_SZ, "A\0"s}},
  };
  for (const auto& [name, want] : expected) {
    Got got = query(key, name);
    EXPECT_EQ(got.rc, want.rc) << name;
    EXPECT_EQ(got.type, want.type) << name;
    EXPECT_EQ(got.data, want.data) << name;
  }
  EXPECT_EQ(subkeyNames(key), std::vector<std::string>{"Deep"});
  RegCloseKey(key);
}

TEST_F(HiveFileTest, DamagedHiveIsRefusedAndLeftAlone) {
  const std::string head = "Vantorel Registry Hive 1\n";
  const std::vector<std::string> damaged = {
      "Some other file\n[HKEY_LOCAL_MACHINE]\n",
      head + "[HKEY_CURRENT_USER\\A]\n",
      head + "\"v\"=dword:1\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=sz:\"%zz\"\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=sz:\"open\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:123456789\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=float:1.5\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:0,1\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=multi_sz:\"a\",\n",
      head + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n",
      head + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n",
      head + "[HKEY_LOCAL_MACHINE\\A]\nv=dword:1\n",
  };
  for (const std::string& text : damaged) {
    replaceHive(hiveFile(), text);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_BADDB) << text;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_BADDB)
        << text;
    EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, "x", REG_SZ, "y"), ERROR_BADDB) << text;
    EXPECT_EQ(readFile(hiveFile()), text);
  }
  // The other hive is unaffected, and a repaired file is read again.
  HKEY key = create(HKEY_CURRENT_USER, "Fine");
  RegCloseKey(key);
  replaceHive(hiveFile(), head + "[HKEY_LOCAL_MACHINE\\Fixed]\n");
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "fixed", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A hive that is a FIFO would keep every reader waiting for a writer, and
// the program with them: it is refused at once, like a damaged one, and
// said for what it is.
TEST_F(HiveFileTest, AHiveThatIsAFifoIsRefusedAtOnce) {
  std::filesystem::create_directories(folder());
  // Let go long after a reader would have been given up on.
  testing_support::Fifo fifo(hiveFile().string(), std::chrono::seconds(30));
  const auto began = std::chrono::steady_clock::now();
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(setValue(HKEY_LOCAL_MACHINE, "x", REG_SZ, "y"), ERROR_SUCCESS);
  EXPECT_EQ(hiveDamage(HKEY_LOCAL_MACHINE), "The registry hive \"" + hiveFile().string() +
                                                "\" cannot be read: a FIFO, not a regular file");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  // Still the FIFO: nothing was written over it.
  struct stat st {};
  ASSERT_EQ(stat(hiveFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A hive file beyond the bound is refused unread, like a damaged one, its
// size named, however well it parses (here: one key, then blank lines);
// nothing is written over it. One of the bound's size is read.
TEST_F(HiveFileTest, AHiveBeyondTheBoundIsRefusedUnread) {
  const std::string head =
      "Vantorel Registry Hive 1\n[HKEY_LOCAL_MACHINE\\Software\\Ombrelec\\Vantorel]\n"
      "\"InstallPath\"=sz:\"/opt/vantorel/\"\n";
  struct Case {
    std::int64_t size;
    DWORD opened;
  };
  for (const Case c : {Case{kMaxHiveBytes + 1, ERROR_BADDB}, Case{kMaxHiveBytes, ERROR_SUCCESS}}) {
    SCOPED_TRACE(c.size);
    replaceHive(hiveFile(),
                head + std::string(static_cast<std::size_t>(c.size) - head.size(), '\n'));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ombrelec\\Vantorel", 0, KEY_READ, &key),
              c.opened);
    if (key) RegCloseKey(key);
    if (c.opened == ERROR_SUCCESS) {
      EXPECT_EQ(hiveDamage(HKEY_LOCAL_MACHINE), "");
      continue;
    }
    EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, "x", REG_SZ, "y"), ERROR_BADDB);
    EXPECT_EQ(hiveDamage(HKEY_LOCAL_MACHINE),
              "The registry hive \"" + hiveFile().string() + "\" cannot be read: it is " +
                  std::to_string(c.size) + " bytes, more than the 64 MB a hive may hold");
    EXPECT_EQ(salvagedString(HKEY_LOCAL_MACHINE, "\\Software\\Ombrelec\\Vantorel", "InstallPath"),
              "");
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(hiveFile())), c.size);
  }
}

// A damaged hive still gives up a value its sound lines hold (the program
// finds its log with it to say what is wrong); never one of a bad line.
TEST_F(HiveFileTest, ASalvagedStringSkipsTheLinesAtFault) {
  replaceHive(hiveFile(),
              "Vantorel Registry Hive 1\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Ombrelec\\Vantorel]\n"
              "\"Broken\"=sz\"no colon\"\n"
              "\"InstallPath\"=sz:\"/opt/van%25torel/\"\n"
              "\"Also\"=dword:zz\n"
              "\"Bad\"=sz:\"open\n");
  EXPECT_EQ(salvagedString(HKEY_LOCAL_MACHINE, "\\Software\\Ombrelec\\Vantorel", "InstallPath"),
            "/opt/van%torel/");
  EXPECT_EQ(salvagedString(HKEY_LOCAL_MACHINE, "\\Software\\Ombrelec\\Vantorel", "Bad"), "");
  EXPECT_EQ(salvagedString(HKEY_LOCAL_MACHINE, "\\Software\\Elsewhere", "InstallPath"), "");
  // Nothing was written.
  EXPECT_NE(readFile(hiveFile()).find("no colon"), std::string::npos);
}

}  // namespace
}  // namespace registry_test
