/*
 * Gives each test its own registry store by redirecting an environment variable before the test
 * body runs and putting the earlier value back afterwards. The free functions go straight to the
 * Win32-style calls, so a test can set up or check state without passing through the class it
 * exercises. They hand back the raw result code, or record a failed expectation where a call is
 * bound to succeed.
 */
#pragma once
// Small helpers shared by the registry tests: a registry folder of the test's
// own, and the Win32 calls wrapped for std::string.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace registry_test {

using namespace reg;

// Points the registry at a fresh folder for the life of the object.
class RegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("VANTOREL_REGISTRY")) saved_ = old;
    // setenv copies the text, so the temporary path may die at the end of this statement. The old
    // value has to be read before this line overwrites it.
    setenv("VANTOREL_REGISTRY", folder().c_str(), 1);
  }
  // Runs before dir_ is destroyed, so the variable no longer names the folder by the time its
  // owner goes away.
  void TearDown() override { setenv("VANTOREL_REGISTRY", saved_.c_str(), 1); }

  std::filesystem::path folder() const { return dir_.path() / "registry"; }
  std::filesystem::path hiveFile(const char* hive = "HKEY_LOCAL_MACHINE") const {
    return folder() / (std::string(hive) + ".reg");
  }
  void useFolder(const std::filesystem::path& other) {
    setenv("VANTOREL_REGISTRY", other.c_str(), 1);
  }

  testing_support::TempDir dir_;

 private:
  std::string saved_;
};

// Stores exactly data.size() bytes and adds no terminator; a test that wants a terminated string
// must put the NUL into data itself.
inline LONG setValue(HKEY key, const std::string& name, DWORD type, const std::string& data) {
  return RegSetValueEx(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
}

struct Got {
  LONG rc = -1;
  DWORD type = 0;
  std::string data;
};

inline Got query(HKEY key, const std::string& name) {
  Got got;
  DWORD size = 0;
  // The first call passes no buffer and learns just the size; the second fills a buffer of that
  // size, and the last resize trims it to what was written.
  got.rc = RegQueryValueEx(key, name.c_str(), nullptr, &got.type, nullptr, &size);
  if (got.rc != ERROR_SUCCESS) return got;
  got.data.resize(size);
  got.rc = RegQueryValueEx(key, name.c_str(), nullptr, &got.type,
                           reinterpret_cast<BYTE*>(got.data.data()), &size);
  got.data.resize(size);
  return got;
}

// A key that must open or be created; closed by the caller.
inline HKEY create(HKEY root, const char* path) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(rc, ERROR_SUCCESS) << path;
  return key;
}

inline std::vector<std::string> subkeyNames(HKEY key) {
  std::vector<std::string> names;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    // The call replaces size with the length of the name, so the full capacity must be set again
    // on each round.
    DWORD size = sizeof buf;
    LONG rc = RegEnumKeyEx(key, i, buf, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      return names;
    }
    names.emplace_back(buf, size);
  }
}

// Little-endian bytes as a DWORD value holds them: 0x01020304 becomes 04 03 02 01.
inline std::string dword(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

}  // namespace registry_test
