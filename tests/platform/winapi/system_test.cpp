// This computer's facts, the process token, the domain controller lookup,
// the message table and the export table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "platform/winapi/error_text.h"
#include "platform/winapi/exports.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/token.h"
#include "platform/winapi/wide_text.h"
#include "tests/platform/winapi/winapi_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Compares what the layer says about this computer with a second source: shell commands, the
// written model, or the text of the layer's own headers. The tests set or remove the model before
// asking, since it decides the answers. After the computer's facts come the token's privileges and
// the domain controller lookup, then the message table, which must cover every code that
// layerCodes reads from the headers, and the export table, which must bind each of its entries.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(LocalFacts, LinuxNameUserAndDefaultVersion) {
  // With no model present, the names must come from Linux itself and the version must be the
  // built-in default, 5.1.
  WinHostModel::remove();
  char name[256];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(std::string(name), upper(firstLine(runShell("hostname -s"))));
  // On success the computer name's size leaves out the terminator, while the user name's size
  // below counts it.
  EXPECT_EQ(size, std::strlen(name));
  char user[256];
  size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  EXPECT_EQ(std::string(user), firstLine(runShell("id -un")));
  EXPECT_EQ(size, std::strlen(user) + 1);
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, 2u);
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  // The caller states the structure's size, and a size that matches no known layout is refused.
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&v));
}

TEST(LocalFacts, ModelValuesAndShortBuffers) {
  WinHostModel m;
  m.local()["os"] = {{"platform", 2}, {"major", 6}, {"minor", 0}};
  m.write();
  char name[4];
  DWORD size = sizeof name;
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 7u);  // "TESTPC" and its terminator
  // The failed call replaced size with the 7 it needs. Left so, the next call would take the
  // 4-byte array for large enough to hold "tester" and its terminator.
  size = 3;
  EXPECT_FALSE(GetUserNameA(name, &size));
  // The two functions report a short buffer with different codes, and both return the needed size
  // with the terminator.
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 7u);  // "tester"
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
}

TEST(Token, PrivilegesFromTheModel) {
  WinHostModel m;
  // One privilege is held but off and one is held and on. SeDebugPrivilege is not held, yet its
  // name can still be looked up.
  m.local()["privileges"] = {{"SeShutdownPrivilege", false}, {"SeBackupPrivilege", true}};
  m.write();
  LUID shutdown{}, debug{};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdown));
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &debug));
  LUID unknown{};
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &unknown));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES change{1, {{shutdown, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr));
  // The call returns TRUE whether or not every privilege was changed, so only the last error tells
  // a full success from the partial one below.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  change.Privileges[0].Luid = debug;  // not held
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);

  DWORD need = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenPrivileges, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Elements of 64 bits keep the structure aligned, and the extra one makes up for the division
  // rounding down: 28 bytes give 4 elements, or 32 bytes.
  std::vector<std::uint64_t> buffer(need / 8 + 1);
  auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
  ASSERT_TRUE(GetTokenInformation(token, TokenPrivileges, list, need, &need));
  // The attempt to enable the debug privilege must not have added it to the token.
  ASSERT_EQ(list->PrivilegeCount, 2u);
  for (DWORD i = 0; i < list->PrivilegeCount; ++i)
    EXPECT_EQ(list->Privileges[i].Attributes, SE_PRIVILEGE_ENABLED) << i;  // both enabled now
  CloseHandle(token);
  // This token lacks TOKEN_ADJUST_PRIVILEGES, so the change that returned TRUE above is now denied
  // outright.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(token);
}

TEST(NetGetDCName, TheDomainsPrimaryController) {
  corpNetwork().write();
  // Writes the name and frees the buffer only on success; after an error, name keeps its earlier
  // value.
  auto dc = [](const char16_t* server, const char16_t* domain, std::string* name) {
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetGetDCName(server, domain, &buffer);
    if (rc == 0) {
      *name = fromWide(wideView(reinterpret_cast<const char16_t*>(buffer)));
      NetApiBufferFree(buffer);
    }
    return rc;
  };
  std::string name;
  ASSERT_EQ(dc(nullptr, nullptr, &name), 0u);  // this computer's domain
  EXPECT_EQ(name, "\\\\DC1");
  // The question goes to another host and names the domain in lower case, and must give the same
  // controller.
  ASSERT_EQ(dc(u"\\\\TRUSTU", u"corp", &name), 0u);
  EXPECT_EQ(name, "\\\\DC1");
  EXPECT_EQ(dc(nullptr, u"ELSEWHERE", &name), NERR_DCNotFound);
  EXPECT_EQ(dc(u"\\\\TRUSTU", nullptr, &name), NERR_DCNotFound);  // TRUSTU has no domain
  EXPECT_EQ(dc(u"\\\\NOWHERE", u"CORP", &name), ERROR_BAD_NETPATH);
  // SRV exists but does not let this caller in, which is a different answer from the unknown host
  // above.
  EXPECT_EQ(dc(u"\\\\SRV", u"CORP", &name), ERROR_ACCESS_DENIED);
  WinHostModel m = corpNetwork();
  // Lets the current user in on NOSRV, so that the lookup gets past the access check and reports
  // the server service that is not running.
  m.host("NOSRV")["trust_current_user"] = "user";
  m.write();
  EXPECT_EQ(dc(u"\\\\NOSRV", u"CORP", &name), NERR_ServerNotStarted);
}

// Every code the layer names in its headers (ERROR_..., NERR_..., RPC_S_...),
// read from the headers themselves: a code added there without a text
// fails here.
std::map<std::string, DWORD> layerCodes() {
  // Finds only definitions written as "constexpr DWORD NAME = number;" with a plain decimal or hex
  // number. A code given by an expression or with another type is not collected. Group 1 is the
  // full name and group 3 the number.
  static const std::regex named(R"(constexpr DWORD ((ERROR|NERR|RPC_S)_\w+) = (0x[0-9A-Fa-f]+|\d+);)");
  std::map<std::string, DWORD> codes;
  const std::filesystem::path folder = testing_support::sourceRoot() / "platform/winapi";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".h") continue;
    // Kept in a variable because the regex iterators point into this text for as long as the loop
    // runs.
    const std::string text = testing_support::readFile(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m)
      codes[(*m)[1]] = static_cast<DWORD>(std::stoul((*m)[3], nullptr, 0));
  }
  return codes;
}

TEST(MessageTable, EveryCodeOfTheLayerHasAText) {
  const std::map<std::string, DWORD> codes = layerCodes();
  // The headers were found and read.
  ASSERT_GT(codes.size(), 50u);
  // One known value shows that the numbers are parsed properly, and not just that names were
  // found.
  ASSERT_EQ(codes.at("ERROR_FILE_CORRUPT"), 1392u);
  for (const auto& [name, code] : codes) {
    EXPECT_FALSE(systemErrorText(code).empty()) << name << " " << code;
    char buffer[1024];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, sizeof buffer, nullptr);
    // The text must be longer than its line ending; this also keeps buffer + n - 2 inside the
    // array.
    ASSERT_GT(n, 2u) << name << " " << code;
    EXPECT_EQ(std::string(buffer + n - 2), "\r\n") << code;
    // The returned length leaves out the terminator.
    EXPECT_EQ(std::strlen(buffer), n);
  }
  // Code 5 reads "Access is denied." and needs 20 bytes with line ending and terminator, so eight
  // cannot hold it.
  char buffer[8];
  EXPECT_EQ(
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, sizeof buffer, nullptr),
      0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, sizeof buffer, nullptr),
      0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  char* allocated = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // hence the cast. The function allocates the text itself, and the caller releases it with
  // LocalFree.
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5,
                           0, reinterpret_cast<char*>(&allocated), 0, nullptr),
            0u);
  EXPECT_EQ(std::string(allocated), "Access is denied.\r\n");
  LocalFree(allocated);
}

TEST(ExportTable, BindsByLibraryAndEntryName) {
  HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
  ASSERT_NE(advapi, nullptr);
  EXPECT_EQ(GetProcAddress(advapi, "RegOpenKeyExA"), reinterpret_cast<FARPROC>(&RegOpenKeyExA));
  // The wide variant is not in the table, so a known library is not enough to find an entry.
  EXPECT_EQ(GetProcAddress(advapi, "RegOpenKeyExW"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(advapi, "NetGetDCName"), nullptr);  // another library's
  EXPECT_EQ(LoadLibraryA("radmin32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A library name without its extension is accepted, and the upper case above shows that case
  // does not matter.
  EXPECT_NE(LoadLibraryA("netapi32"), nullptr);
  // mapi32 loads where the model sets MAPI up.
  testing_support::WinHostModel model;
  model.local()["mapi"] = nlohmann::json::object();
  model.write();
  // Goes through the whole table, so each entry must be found under its own library and name and
  // give exactly its own function.
  for (const ExportEntry& e : exportTable()) {
    HMODULE m = LoadLibraryA(e.dll);
    EXPECT_EQ(GetProcAddress(m, e.name), e.function) << e.name;
    FreeLibrary(m);
  }
  // The handle must still be valid after the loop, which loads and frees libraries of its own.
  // Once it is freed here, the same lookup fails because of the handle and not the name.
  ASSERT_TRUE(FreeLibrary(advapi));
  EXPECT_EQ(GetProcAddress(advapi, "RegOpenKeyExA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
