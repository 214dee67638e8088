// Shares, sessions and open files of model hosts and of this computer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/runtime/paths.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/wide_text.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Checks the share, session and open file calls against a model host, SRV, and against this
// computer. SetUp clears the connection state, writes the model and only then connects to SRV as
// its administrator, which the detailed levels, changes and deletions in the tests rely on.
// Results come back in buffers that each test reads and then frees with NetApiBufferFree. TearDown
// clears the connections again so that none carries over to the next test.
class SharesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    auto& srv = m.host("SRV");
    // Logs leaves out the remark and both use counts, so the tests can also see what the layer
    // fills in for missing values.
    srv["shares"] = {{{"name", "Data"}, {"remark", "data files"}, {"path", "D:\\data"},
                      {"max_uses", 10}, {"current_uses", 2}},
                     {{"name", "Logs"}, {"path", "C:\\logs"}}};
    srv["sessions"] = {{{"client", "WS1"}, {"user", "bob"}, {"opens", 3}, {"time", 60},
                        {"idle", 3600}, {"flags", 1}, {"client_type", "Windows 2000 2195"},
                        {"transport", "NetBT"}},
                       {{"client", "WS2"}, {"user", "amy"}}};
    srv["files"] = {{{"id", 7}, {"permissions", 0x8003}, {"locks", 1}, {"path", "D:\\data\\a.txt"},
                     {"user", "bob"}},
                    {{"id", 8}, {"path", "C:\\logs\\b.log"}, {"user", "amy"}}};
    // This share belongs to the local computer and shows up only when the server name is null.
    m.local()["shares"] = {{{"name", "Public"}, {"path", "C:\\tmp"}}};
    m.write();
    ASSERT_EQ(connect("\\\\SRV\\IPC$", "SRV\\localadmin", "localpw"), ERROR_SUCCESS);
  }
  void TearDown() override { wnet::resetForTests(); }

  static std::u16string w(const std::string& s) { return toWide(s); }
  static std::string n(const char16_t* s) { return fromWide(wideView(s)); }
};

TEST_F(SharesTest, EnumerationLevelsAndPreferredSize) {
  std::u16string srv = w("\\\\SRV");
  LPBYTE buf = nullptr;
  DWORD read = 0, total = 0, resume = 0;
  ASSERT_EQ(NetShareEnum(srv.data(), 2, &buf, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            ERROR_SUCCESS);
  // The built-in shares come first and the model's follow in their written order; the indexes
  // below depend on that.
  ASSERT_EQ(read, 5u);  // C$, ADMIN$, IPC$, Data, Logs
  auto* i2 = reinterpret_cast<SHARE_INFO_2*>(buf);
  EXPECT_EQ(n(i2[0].shi2_netname), "C$");
  EXPECT_EQ(i2[0].shi2_type, STYPE_SPECIAL);
  // STYPE_SPECIAL (0x80000000) combined with STYPE_IPC (3). C$ above shows the special bit alone
  // because the disk type is 0.
  EXPECT_EQ(i2[2].shi2_type, 0x80000003u);
  EXPECT_EQ(n(i2[3].shi2_remark), "data files");
  EXPECT_EQ(n(i2[3].shi2_path), "D:\\data");
  EXPECT_EQ(i2[3].shi2_max_uses, 10u);
  // Logs sets no limit, which is reported as all bits set, the Win32 value for unlimited.
  EXPECT_EQ(i2[4].shi2_max_uses, 0xFFFFFFFFu);
  NetApiBufferFree(buf);

  // A small preferred size hands the list out in pieces with the resume handle.
  std::vector<std::string> names;
  // Starts again from the first share; the handle still holds the position left by the full
  // enumeration above.
  resume = 0;
  DWORD rc;
  do {
    // Twenty bytes are too few for all five entries with their names, so the list takes several
    // calls. Each one continues from resume, and ERROR_MORE_DATA means that more remains.
    rc = NetShareEnum(srv.data(), 0, &buf, 20, &read, &total, &resume);
    ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) << rc;
    // Every piece must hold at least one entry, however small the preferred size; an empty one
    // would keep this loop running without progress.
    ASSERT_GE(read, 1u);
    for (DWORD i = 0; i < read; ++i)
      names.push_back(n(reinterpret_cast<SHARE_INFO_0*>(buf)[i].shi0_netname));
    NetApiBufferFree(buf);
  } while (rc == ERROR_MORE_DATA);
  EXPECT_EQ(names, (std::vector<std::string>{"C$", "ADMIN$", "IPC$", "Data", "Logs"}));
  // Level 3 is not an enumeration level. The call fails without a buffer to free.
  EXPECT_EQ(NetShareEnum(srv.data(), 3, &buf, 20, &read, &total, &resume), ERROR_INVALID_LEVEL);

  // This computer: the drive map's letters, IPC$ and its own shares.
  rtl::DriveMap saved = rtl::driveMap();
  // The drive map outlives this test, so the old one is saved before this and put back at the end.
  rtl::setDriveMap({{'C', "/"}, {'D', "/dev/shm"}});
  resume = 0;
  ASSERT_EQ(NetShareEnum(nullptr, 1, &buf, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            ERROR_SUCCESS);
  names.clear();
  for (DWORD i = 0; i < read; ++i)
    names.push_back(n(reinterpret_cast<SHARE_INFO_1*>(buf)[i].shi1_netname));
  // The two mapped letters give C$ and D$, and Public comes from the local part of the model.
  // Unlike SRV, this computer lists no ADMIN$.
  EXPECT_EQ(names, (std::vector<std::string>{"C$", "D$", "IPC$", "Public"}));
  NetApiBufferFree(buf);
  rtl::setDriveMap(saved);
}

TEST_F(SharesTest, AccessLevels) {
  std::u16string host = w("TRUSTU");
  LPBYTE buf = nullptr;
  DWORD read = 0, total = 0, resume = 0;
  // SetUp connected to SRV only, so the caller has no administrator connection here. Level 2
  // includes paths and use counts and is refused, while level 1, with name, type and remark, is
  // allowed.
  EXPECT_EQ(NetShareEnum(host.data(), 2, &buf, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(NetShareEnum(host.data(), 1, &buf, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            ERROR_SUCCESS);
  NetApiBufferFree(buf);
  std::u16string c = w("C$");
  EXPECT_EQ(NetShareDel(host.data(), c.data(), 0), ERROR_ACCESS_DENIED);
  std::u16string down = w("DOWN");
  // A host that cannot be reached reports a bad network path, not a denied access, even for a
  // level open to ordinary users.
  EXPECT_EQ(NetShareEnum(down.data(), 1, &buf, 256, &read, &total, &resume), ERROR_BAD_NETPATH);
}

TEST_F(SharesTest, InfoChangesAndDeletionAreWrittenAndJournaled) {
  // The server name comes without backslashes and the share name in lower case; both must still
  // find the share "Data".
  std::u16string srv = w("SRV"), data = w("data"), none = w("none");
  LPBYTE buf = nullptr;
  ASSERT_EQ(NetShareGetInfo(srv.data(), data.data(), 502, &buf), ERROR_SUCCESS);
  auto* i502 = reinterpret_cast<SHARE_INFO_502*>(buf);
  EXPECT_EQ(i502->shi502_current_uses, 2u);
  // No descriptor has been set yet, so the pointer is null; the check after the changes expects
  // the stored one.
  EXPECT_EQ(i502->shi502_security_descriptor, nullptr);
  NetApiBufferFree(buf);
  EXPECT_EQ(NetShareGetInfo(srv.data(), none.data(), 1, &buf), NERR_NetNameNotFound);

  std::u16string remark = w("new remark");
  // Levels 1004, 1006 and 1501 each change one property, so the three calls must add up without
  // undoing one another.
  SHARE_INFO_1004 i1004{remark.data()};
  ASSERT_EQ(NetShareSetInfo(srv.data(), data.data(), 1004, reinterpret_cast<LPBYTE>(&i1004),
                            nullptr),
            ERROR_SUCCESS);
  SHARE_INFO_1006 i1006{4};
  ASSERT_EQ(NetShareSetInfo(srv.data(), data.data(), 1006, reinterpret_cast<LPBYTE>(&i1006),
                            nullptr),
            ERROR_SUCCESS);
  // A minimal self-relative descriptor (revision 1, no parts) is stored and read back.
  BYTE sd[20] = {1, 0, 0x04, 0x80};
  SHARE_INFO_1501 i1501{0, sd};
  ASSERT_EQ(NetShareSetInfo(srv.data(), data.data(), 1501, reinterpret_cast<LPBYTE>(&i1501),
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(NetShareGetInfo(srv.data(), data.data(), 502, &buf), ERROR_SUCCESS);
  // The earlier pointer led into a buffer that has been freed, so it must be taken anew from this
  // one.
  i502 = reinterpret_cast<SHARE_INFO_502*>(buf);
  EXPECT_EQ(n(i502->shi502_remark), "new remark");
  EXPECT_EQ(i502->shi502_max_uses, 4u);
  ASSERT_NE(i502->shi502_security_descriptor, nullptr);
  EXPECT_EQ(std::memcmp(i502->shi502_security_descriptor, sd, sizeof sd), 0);
  NetApiBufferFree(buf);

  ASSERT_EQ(NetShareDel(srv.data(), data.data(), 0), ERROR_SUCCESS);
  EXPECT_EQ(NetShareGetInfo(srv.data(), data.data(), 1, &buf), NERR_NetNameNotFound);
  std::u16string admin = w("ADMIN$");
  // A built-in share can be deleted as well and is then no longer found.
  ASSERT_EQ(NetShareDel(srv.data(), admin.data(), 0), ERROR_SUCCESS);
  EXPECT_EQ(NetShareGetInfo(srv.data(), admin.data(), 1, &buf), NERR_NetNameNotFound);
  std::vector<std::string> kinds;
  // Keeps SRV's entries whose kind begins with "share." (rfind at position 0 is a prefix test).
  // Only the five changes are expected, so lookups leave no such entry, and the share appears as
  // "Data" although the calls wrote "data".
  for (const auto& e : Journal::entries())
    if (e.host == "SRV" && e.kind.rfind("share.", 0) == 0) kinds.push_back(e.kind + " " + e.details);
  EXPECT_EQ(kinds, (std::vector<std::string>{"share.set Data remark \"new remark\"",
                                             "share.set Data max_uses 4",
                                             "share.set Data security descriptor",
                                             "share.delete Data", "share.delete ADMIN$"}));
}

TEST_F(SharesTest, SessionsAndOpenFiles) {
  std::u16string srv = w("SRV");
  LPBYTE buf = nullptr;
  DWORD read = 0, total = 0, resume = 0;
  // Null client and user names mean no filter, so both sessions are returned.
  ASSERT_EQ(NetSessionEnum(srv.data(), nullptr, nullptr, 502, &buf, 16384, &read, &total, &resume),
            ERROR_SUCCESS);
  ASSERT_EQ(read, 2u);
  auto* s = reinterpret_cast<SESSION_INFO_502*>(buf);
  EXPECT_EQ(n(s[0].sesi502_cname), "WS1");
  EXPECT_EQ(s[0].sesi502_idle_time, 3600u);
  EXPECT_EQ(n(s[0].sesi502_transport), "NetBT");
  NetApiBufferFree(buf);
  // Nothing left after the resume handle: the end.
  EXPECT_EQ(NetSessionEnum(srv.data(), nullptr, nullptr, 10, &buf, 16384, &read, &total, &resume),
            ERROR_HANDLE_EOF);

  // Differs in case from the stored path D:\data\a.txt and must still match as its beginning. File
  // 8 lies under C:\logs and is left out.
  std::u16string base = w("d:\\DATA");
  resume = 0;
  ASSERT_EQ(NetFileEnum(srv.data(), base.data(), nullptr, 3, &buf, 16384, &read, &total, &resume),
            ERROR_SUCCESS);
  ASSERT_EQ(read, 1u);
  EXPECT_EQ(reinterpret_cast<FILE_INFO_3*>(buf)->fi3_id, 7u);
  EXPECT_EQ(reinterpret_cast<FILE_INFO_3*>(buf)->fi3_permissions, 0x8003u);
  NetApiBufferFree(buf);

  // The client is given with backslashes, although the model stores plain "WS1".
  std::u16string client = w("\\\\WS1"), bob = w("bob");
  ASSERT_EQ(NetSessionDel(srv.data(), client.data(), bob.data()), ERROR_SUCCESS);
  // The first call removed the session, so the same request now finds no such client.
  EXPECT_EQ(NetSessionDel(srv.data(), client.data(), bob.data()), NERR_ClientNameNotFound);
  ASSERT_EQ(NetFileClose(srv.data(), 7), ERROR_SUCCESS);
  EXPECT_EQ(NetFileClose(srv.data(), 7), NERR_FileIdNotFound);
  // Back to the start of the list; a handle left at the end would give ERROR_HANDLE_EOF, as above.
  resume = 0;
  ASSERT_EQ(NetSessionEnum(srv.data(), nullptr, nullptr, 10, &buf, 16384, &read, &total, &resume),
            ERROR_SUCCESS);
  // Only amy's session from WS2 is left.
  EXPECT_EQ(read, 1u);
  NetApiBufferFree(buf);
}

}  // namespace
