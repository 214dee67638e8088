// The Win32-shaped functions: names, sizes, ends of enumerations, deletion
// rules, handles and rights, with the platform's codes.

#include <string>
#include <vector>

#include "tests/platform/registry/registry_test_util.h"

namespace registry_test {
namespace {

using namespace std::string_literals;

// Drives the Win32-shaped calls within one process and compares return codes, sizes and data with
// fixed expectations. The tests build their keys through the shared helpers, then come back to
// them with other spellings, short buffers, narrower rights or stale handles. Steps in a test
// depend on the ones before: later counts, orders and codes rest on the keys and values already
// made, so a step moved or added can change what follows. One `key` variable often holds several
// handles in turn, each closed before the next is opened.
class RegistryApiTest : public RegistryFolderTest {};

TEST_F(RegistryApiTest, NamesAreCaseInsensitiveAndKeepTheirCase) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Ombrelec\\Vantorel");
  ASSERT_EQ(setValue(key, "InstallPath", REG_SZ, "/opt/v/\0"s), ERROR_SUCCESS);
  // Differs from the line above only in case, so it must replace the data of the same value. The
  // first spelling stays: enumeration below gives "InstallPath" while the data is "/srv/v/".
  ASSERT_EQ(setValue(key, "INSTALLPATH", REG_SZ, "/srv/v/\0"s), ERROR_SUCCESS);
  RegCloseKey(key);

  // Leading and trailing separators are tolerated; any case finds the key.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\ombrelec\\VANTOREL\\", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  Got got = query(key, "installpath");
  EXPECT_EQ(got.data, "/srv/v/\0"s);
  char name[64];
  // The size goes in as the buffer's capacity and comes back as the name's length without the NUL,
  // which is why the string can be built from exactly `size` characters.
  DWORD size = sizeof name;
  ASSERT_EQ(RegEnumValue(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, size), "InstallPath");
  RegCloseKey(key);

  // Creating through another case adds nothing and renames nothing; "/" is
  // part of a name.
  DWORD disposition = 0;
  // Two of the three parts exist under another case, so only "a/b" is new and the call reports a
  // created key. The listings below show that "Software" still has one child, spelled as it was
  // first created.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\OMBRELEC\\a/b", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(subkeyNames(key), std::vector<std::string>{"Ombrelec"});
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ombrelec", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeyNames(key), (std::vector<std::string>{"a/b", "Vantorel"}));
  HKEY sub = nullptr;
  // Were "/" a separator, "a" would exist as a parent of "b" and this open would succeed.
  EXPECT_EQ(RegOpenKeyEx(key, "a", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(sub, nullptr);
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrelec\\Vantorel", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
}

TEST_F(RegistryApiTest, EnumerationOrderAndItsEnd) {
  HKEY key = create(HKEY_CURRENT_USER, "Order");
  // Created in an order that matches no sorted one, so a listing in creation order fails. "_" is
  // 0x5f, after "Z" (0x5a) but before "a" (0x61): folding to lower case would wrongly put "_x"
  // first.
  for (const char* name : {"b", "_x", "A", "C"}) RegCloseKey(create(key, name));
  for (const char* name : {"z", "a", "M"}) ASSERT_EQ(setValue(key, name, REG_DWORD, dword(1)), 0);
  // Subkeys in the platform's order (upper-cased: "_" after the letters),
  // values in creation order; then 259.
  EXPECT_EQ(subkeyNames(key), (std::vector<std::string>{"A", "b", "C", "_x"}));
  char name[16];
  std::vector<std::string> values;
  // The loop has no bound of its own: the end code breaks it, and any other failure stops the test
  // at the assertion.
  for (DWORD i = 0;; ++i) {
    // Reset on every round, because the call overwrites it with the name's length. After "z" it
    // would be 1, too small for the next name and its NUL.
    DWORD size = sizeof name;
    LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    values.emplace_back(name, size);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "M"}));

  // "A" was made above, so this opens it. It holds nothing, which makes index 0 already past the
  // end for both enumerations.
  HKEY empty = create(key, "A");
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(empty, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValue(empty, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(empty);

  // The longest names are counted in characters without the NUL: 2 for "_x" and 1 for each value
  // name. The largest data is the 4 bytes of a dword.
  DWORD subkeys = 0, maxSubkey = 0, values_ = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values_,
                            &maxName, &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  EXPECT_EQ(maxSubkey, 2u);
  EXPECT_EQ(values_, 3u);
  EXPECT_EQ(maxName, 1u);
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryApiTest, SmallBuffersGetMoreDataWithTheSizeNeeded) {
  HKEY key = create(HKEY_CURRENT_USER, "Sizes");
  // The NUL is added by hand because a REG_SZ value's stored size includes it: 12 characters and
  // the NUL make the 13 expected below.
  const std::string text = "twelve bytes"s + '\0';
  ASSERT_EQ(setValue(key, "LongValueName", REG_SZ, text), ERROR_SUCCESS);
  RegCloseKey(create(key, "LongSubkeyName"));

  BYTE buf[64] = {};
  DWORD type = 0, size = 0;
  // With no data buffer the call is a question about size and type, so it succeeds instead of
  // reporting more data.
  EXPECT_EQ(RegQueryValueEx(key, "LongValueName", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 13u);
  EXPECT_EQ(type, REG_SZ);
  // Too small on purpose. The call fails but replaces the 5 with the 13 needed, so a caller can
  // allocate and try again.
  size = 5;
  EXPECT_EQ(RegQueryValueEx(key, "LongValueName", nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 13u);
  EXPECT_EQ(buf[0], 0) << "a short buffer is left alone";
  size = 13;
  EXPECT_EQ(RegQueryValueEx(key, "LongValueName", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), text);

  char name[64];
  DWORD nameSize = 13;  // no room for the terminating NUL
  // The data buffer is ample here, so the name alone can cause the failure. The next call turns
  // this round: room for the name, only 3 bytes for the data.
  size = sizeof buf;
  EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
  nameSize = sizeof name;
  size = 3;
  EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 13u);
  // "LongSubkeyName" has 14 characters and needs 15 with its NUL, so 14 fails and 15 passes. The
  // size returned is 14 again, the NUL left out.
  nameSize = 14;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  nameSize = 15;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(nameSize, 14u);

  EXPECT_EQ(query(key, "missing").rc, ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer gives the call no capacity to respect, so it is refused
  // as a bad parameter.
  EXPECT_EQ(RegQueryValueEx(key, "LongValueName", nullptr, nullptr, buf, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryApiTest, DeletionRules) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Del\\Parent\\Child");
  ASSERT_EQ(setValue(key, "v", REG_SZ, "x\0"s), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_FILE_NOT_FOUND);

  // "Parent" still has "Child", and deletion does not recurse. The same key can be deleted further
  // down, once the child is gone.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Del\\Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Del\\Nothing"), ERROR_FILE_NOT_FOUND);
  // An empty path means the handle's own key. For a root that is refused; for the ordinary key
  // opened below it deletes that key.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "del\\parent\\CHILD"), ERROR_SUCCESS);
  // A handle outlives its key: calls through it say the key is gone.
  EXPECT_EQ(setValue(key, "v", REG_SZ, "x\0"s), ERROR_KEY_DELETED);
  EXPECT_EQ(query(key, "v").rc, ERROR_KEY_DELETED);
  // Deleting the key does not release the handle, so it still has to be closed, and closing it
  // succeeds.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  key = create(HKEY_LOCAL_MACHINE, "Del\\Parent");
  EXPECT_EQ(RegDeleteKey(key, ""), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Del", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_TRUE(subkeyNames(key).empty());
  RegCloseKey(key);
}

TEST_F(RegistryApiTest, HandlesAndRights) {
  HKEY key = create(HKEY_CURRENT_USER, "Rights");
  ASSERT_EQ(setValue(key, "v", REG_DWORD, dword(7)), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // `key` keeps its old number after the close. A second close and a query through it must both be
  // told the handle is invalid.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(query(key, "v").rc, ERROR_INVALID_HANDLE);
  EXPECT_EQ(query(reinterpret_cast<HKEY>(std::uintptr_t{12345}), "v").rc, ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, ".DEFAULT", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, nullptr, 0, KEY_READ, &key), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The handle was opened for reading only, so setting, deleting and creating are each refused.
  // The query afterwards finds 7, not 8, so the refusals changed nothing.
  EXPECT_EQ(setValue(key, "v", REG_DWORD, dword(8)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(query(key, "v").data, dword(7));
  RegCloseKey(key);
  // Enumerate-only, as a registry browser opens keys: no value reads.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", 0, KEY_ENUMERATE_SUB_KEYS, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(query(key, "v").rc, ERROR_ACCESS_DENIED);
  // Listing subkeys is allowed with this right. The empty result also shows that the refused
  // creation of "New" left no key behind.
  EXPECT_TRUE(subkeyNames(key).empty());
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", 0, GENERIC_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "v").data, dword(7));
  RegCloseKey(key);

  // Bad paths are refused, not guessed at.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a\\\\b", 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
  // The path above fails for its empty middle part; this one fails because a single name has 256
  // characters.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApiTest, ClassesRootIsTheMachinesSoftwareClasses) {
  char name[16];
  DWORD size = sizeof name;
  // Nothing has been created under this root yet, and listing it still gives a plain end of
  // enumeration, not a missing key.
  EXPECT_EQ(RegEnumKeyEx(HKEY_CLASSES_ROOT, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // Written through one root and read back through the other, in another case. The empty value
  // name is the key's default value.
  HKEY key = create(HKEY_CLASSES_ROOT, ".txt");
  ASSERT_EQ(setValue(key, "", REG_SZ, "txtfile\0"s), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\.TXT", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(query(key, "").data, "txtfile\0"s);
  RegCloseKey(key);
}

}  // namespace
}  // namespace registry_test
