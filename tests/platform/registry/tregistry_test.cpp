// The registry object as its callers use it: the installation folder lookup,
// the start-with-Windows value, and typed reads that never raise.

#include "platform/registry/tregistry.h"

#include <string>
#include <vector>

#include "tests/platform/registry/registry_test_util.h"

namespace registry_test {
namespace {

using namespace std::string_literals;

class TRegistryTest : public RegistryFolderTest {};

// Opening without the create flag must fail and leave no key behind; the second open, with the
// flag set, makes the whole path. CurrentPath drops the leading backslash.
TEST_F(TRegistryTest, InstallPathLookup) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("\\Software\\Ombrelec\\Vantorel", false));
  EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);

  ASSERT_TRUE(reg.OpenKey("\\Software\\Ombrelec\\Vantorel", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Ombrelec\\Vantorel");
  ASSERT_TRUE(reg.WriteString("InstallPath", "/home/ann/.local/share/vantorel/"));
  reg.CloseKey();

  // A second object sees what the first one wrote. The path and the value name are spelled in
  // another case here, since registry names compare without regard to case.
  TRegistry reader(KEY_READ);
  reader.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reader.OpenKey("\\SOFTWARE\\Ombrelec\\Vantorel", false));
  EXPECT_TRUE(reader.ValueExists("InstallPath"));
  EXPECT_EQ(reader.ReadString("installpath"), "/home/ann/.local/share/vantorel/");
  // The key is open, but the object asked for KEY_READ, so the refusal comes from the access
  // rights and not from a missing key.
  EXPECT_FALSE(reader.WriteString("x", "y"));
  EXPECT_EQ(reader.LastError(), ERROR_ACCESS_DENIED);
}

TEST_F(TRegistryTest, StartWithWindowsValue) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
  ASSERT_TRUE(reg.WriteString("Kelbrook.exe", "C:\\Vantorel\\Kelbrook.exe"));
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion", false));
  // Relative to the open key; the path grows with it.
  ASSERT_TRUE(reg.OpenKey("Run", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Kelbrook.exe"});
  // Deletion ignores case too. The repeated call below finds nothing and reports false instead of
  // raising.
  EXPECT_TRUE(reg.DeleteValue("KELBROOK.EXE"));
  EXPECT_FALSE(reg.ValueExists("Kelbrook.exe"));
  EXPECT_FALSE(reg.DeleteValue("Kelbrook.exe"));
}

// No root key is set, so the object works under the root it starts with. The first half reads
// values back by their own type; the second half asks for a wrong type or a missing name and
// expects the caller's default, or an empty string.
TEST_F(TRegistryTest, TypedReadsGiveDefaultsInsteadOfRaising) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Typed", true));
  ASSERT_TRUE(reg.WriteInteger("Width", -120));
  ASSERT_TRUE(reg.WriteBool("Visible", true));
  ASSERT_TRUE(reg.WriteString("Text", "abc"));
  // The s suffix keeps the length of the literal, so the zero second byte does not cut the data
  // short and all ten bytes are stored.
  ASSERT_TRUE(reg.WriteBinaryData("Float", "\x04\x00\x01\x02\x03\x04\x05\x06\x07\x08"s));
  // Six bytes with a NUL in the middle: ReadString stops at the first NUL and gives "ab".
  ASSERT_TRUE(reg.WriteValue("Embedded", REG_SZ, "ab\0cd\0"s));

  EXPECT_EQ(reg.ReadInteger("Width"), -120);
  EXPECT_TRUE(reg.ReadBool("Visible"));
  EXPECT_EQ(reg.ReadString("Text"), "abc");
  EXPECT_EQ(reg.ReadString("Embedded"), "ab");
  EXPECT_EQ(reg.ReadBinaryData("Float"), "\x04\x00\x01\x02\x03\x04\x05\x06\x07\x08"s);
  EXPECT_EQ(reg.GetDataSize("Float"), 10);
  // A missing value reports -1, which keeps it apart from a value that exists with no data.
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  DWORD type = 0, size = 0;
  ASSERT_TRUE(reg.GetDataInfo("Visible", type, size));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(reg.ReadInteger("Text", 5), 5);
  EXPECT_EQ(reg.ReadInteger("Missing", 6), 6);
  EXPECT_EQ(reg.ReadString("Width"), "");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_TRUE(reg.ReadBool("Missing", true));
}

TEST_F(TRegistryTest, DeleteKeyTakesItsSubkeys) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Creating a deep path makes its parents too, so Tree, A and Two need no calls of their own.
  for (const char* path : {"Tree\\A\\One", "Tree\\A\\Two\\Deep", "Tree\\B", "Keep"})
    ASSERT_TRUE(reg.CreateKey(path));
  ASSERT_TRUE(reg.OpenKey("Tree", false));
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(reg.KeyExists("A\\Two\\Deep"));

  // A handle held on a key inside the branch shows what deletion does to open handles: the key is
  // gone for them as well. The value "v" was not written, yet the expected code is
  // ERROR_KEY_DELETED, so the state of the key is reported ahead of the missing value.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Tree\\A\\Two", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_TRUE(reg.DeleteKey("A"));
  EXPECT_EQ(query(key, "v").rc, ERROR_KEY_DELETED);
  RegCloseKey(key);
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"B"});
  EXPECT_FALSE(reg.KeyExists("A"));
  // A leading backslash starts from the root key; without it the name would be looked up below
  // Tree.
  EXPECT_TRUE(reg.KeyExists("\\Keep"));
  EXPECT_FALSE(reg.DeleteKey("A"));
  EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace registry_test
