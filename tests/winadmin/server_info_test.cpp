// The server information component on model hosts: what it reads and when,
// its writes and their journal, the audit policy, the time of day and
// shutdown requests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"
#include "winadmin/server_info.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Json = nlohmann::json;

// Provides a host with full rights, one that refuses the current user and one at user level,
// because the component reads each information level separately and each can be refused
// separately.
class ServerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    auto& h = m.addHost("SRV1", "OMB");
    h["trust_current_user"] = "admin";
    h["domain_sid"] = "S-1-5-21-1-2-3";
    h["server_info"] = {{"major", 0x45}, {"minor", 2},        {"type", 0x9003},
                        {"comment", "File server"},  {"users", 25},
                        {"disconnect", 30},          {"logged_on_users", 3}};
    h["user_modals"] = {{"min_password_length", 8}, {"lockout_duration", 600},
                        {"lockout_observation", 300}, {"lockout_threshold", 5},
                        {"role", 1}, {"primary", "OMBDC01"}};
    // Nine options, one for each audit category; Logon is at index 1 and AccountLogon at index 8.
    h["audit"] = {{"enabled", true}, {"options", {1, 3, 0, 0, 0, 2, 0, 0, 1}}};
    // The zone counts minutes west of UTC, so -60 is one hour east.
    h["time"] = {{"utc", 1700000000}, {"zone", -60}};
    m.addHost("STRANGER");  // trusts nobody
    auto& u = m.addHost("USERSRV");
    u["trust_current_user"] = "user";
    m.write();
    BindAll();
    previous = setErrorHook([this](const std::string&, int code) { errors.push_back(code); });
  }
  void TearDown() override {
    setErrorHook(previous);
    ReleaseAll();
  }
  // Returns a copy of the host from the stored document, so a test sees what was really written.
  // An unknown name gives a null value, on which contains is simply false.
  static Json hostJson(const std::string& name) {
    Json doc = WinHostModel::read();
    for (const Json& h : doc["hosts"])
      if (h["name"] == name) return h;
    return {};
  }
  // Collects the details of one kind of entry in order, so unrelated entries do not disturb the
  // counts.
  static std::vector<std::string> journal(const std::string& kind) {
    std::vector<std::string> out;
    for (const Json& e : WinHostModel::journal())
      if (e["kind"] == kind) out.push_back(e["details"].get<std::string>());
    return out;
  }

  WinHostModel m;
  std::vector<int> errors;
  TErrorHook previous;
};

TEST_F(ServerInfoTest, ReadsLevelsOnFirstUse) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\SRV1");
  // The flag has three values: 0 for not read yet, 1 for read and -1 for a failed read.
  EXPECT_EQ(s.FLevel101Valid, 0);  // nothing read before the first access
  EXPECT_EQ(s.VersionMajor(), 5);  // 0x45 masked to its low nibble
  EXPECT_EQ(s.VersionMinor(), 2);
  // 500 is the platform identifier of Windows NT systems.
  EXPECT_EQ(s.PlatformID(), 500);
  EXPECT_EQ(s.ServerType(), 0x9003);
  EXPECT_EQ(s.Comment(), "File server");
  EXPECT_EQ(s.FLevel102Valid, 0);  // level 101 does not read 102
  EXPECT_EQ(s.UsersAllowed(), 25);
  EXPECT_EQ(s.DisconnectTime(), 30);
  EXPECT_FALSE(s.Hidden());
  EXPECT_EQ(s.LoggedOnUsers(), 3);
  EXPECT_EQ(s.UserModals()->MinPasswordLen(), 8);
  EXPECT_EQ(s.UserModals()->Primary(), "OMBDC01");
  // The account domain of this host is the machine itself and not OMB, the domain it belongs to.
  EXPECT_EQ(s.UserModals()->SAM_Domain(), "SRV1");
  EXPECT_EQ(s.UserModals()->SAM_DomainSID_Str(), "S-1-5-21-1-2-3");
  EXPECT_EQ(s.UserModals()->LockoutThreshold(), 5);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ServerInfoTest, FailedReadIsKeptUntilTheNameChanges) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\STRANGER");
  EXPECT_EQ(s.VersionMajor(), 0);
  EXPECT_EQ(s.FLevel101Valid, -1);
  EXPECT_EQ(errors, std::vector<int>{5});
  m.host("STRANGER")["trust_current_user"] = "admin";
  m.write();
  // The rights have been granted by now, but the -1 in the flag stops a second attempt, so one
  // unreachable host does not cost a call and an error on every property.
  EXPECT_EQ(s.VersionMajor(), 0);  // not asked again
  EXPECT_EQ(errors.size(), 1u);
  // Moving to another name and back clears the flags, which is how a caller forces a new read.
  s.SetMachineName("\\\\SRV1");
  s.SetMachineName("\\\\STRANGER");
  EXPECT_EQ(s.VersionMajor(), 5);
  EXPECT_EQ(s.FLevel101Valid, 1);
}

TEST_F(ServerInfoTest, UserLevelReads101ButNot102) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\USERSRV");
  EXPECT_EQ(s.VersionMajor(), 5);
  // Level 102 needs higher rights: its fields stay 0 and 5 is reported, while the level 101 data
  // remains usable.
  EXPECT_EQ(s.UsersAllowed(), 0);
  EXPECT_EQ(errors, std::vector<int>{5});
  s.SetComment("changed");  // refused, yet kept by the component
  EXPECT_EQ(s.Comment(), "changed");
  EXPECT_EQ(errors, (std::vector<int>{5, 5}));
  // The kept comment exists in the component alone; nothing was stored on the host.
  EXPECT_FALSE(hostJson("USERSRV").contains("server_info"));
}

TEST_F(ServerInfoTest, WritesAreJournaled) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetComment("Print server");
  s.SetHidden(true);
  s.SetUserPath("d:\\users");
  // The password age has a level of its own, 1002, so nothing else is sent with it. The lockout
  // threshold has to go through level 3 with its two neighbours, which must keep the 600 and 300
  // they were read with.
  s.UserModals()->SetMaxPasswordAge(86400);
  s.UserModals()->SetLockoutThreshold(7);
  EXPECT_TRUE(errors.empty());
  Json h = hostJson("SRV1");
  EXPECT_EQ(h["server_info"]["comment"], "Print server");
  EXPECT_EQ(h["server_info"]["hidden"], 1);
  EXPECT_EQ(h["server_info"]["userpath"], "d:\\users");
  EXPECT_EQ(h["server_info"]["users"], 25);  // the other fields written back as read
  EXPECT_EQ(h["user_modals"]["max_password_age"], 86400);
  // level 3 carries all three lockout values
  EXPECT_EQ(h["user_modals"]["lockout_threshold"], 7);
  EXPECT_EQ(h["user_modals"]["lockout_duration"], 600);
  EXPECT_EQ(h["user_modals"]["lockout_observation"], 300);
  // One write for each of the comment, the hidden flag and the user path.
  EXPECT_EQ(journal("server-set").size(), 3u);
  EXPECT_EQ(journal("user-modals-set"), (std::vector<std::string>{"1002", "3"}));
}

TEST_F(ServerInfoTest, AuditPolicy) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\SRV1");
  TAuditCategory* a = s.AuditCategory();
  EXPECT_TRUE(s.AuditEnabled());
  EXPECT_EQ(a->Option(TAuditCategory::Logon), 3);
  a->SetOption(TAuditCategory::Logon, 3);  // unchanged: nothing written
  EXPECT_TRUE(journal("audit-set").empty());
  // The last category is written too: the machine said it knows nine.
  a->SetOption(TAuditCategory::AccountLogon, 2);
  EXPECT_EQ(journal("audit-set").size(), 2u);  // cleared, then set
  // Index 8 is the ninth and last option, the one a count that is one short would miss.
  EXPECT_EQ(hostJson("SRV1")["audit"]["options"][8], 2);
  EXPECT_EQ(a->Option(TAuditCategory::AccountLogon), 2);  // read again from the machine
  s.SetAuditEnabled(false);
  EXPECT_FALSE(s.AuditEnabled());
  // Switching auditing off leaves the options of the categories as they were.
  EXPECT_EQ(a->Option(TAuditCategory::Logon), 3);
  EXPECT_TRUE(errors.empty());

  TNTServerInfo u(nullptr);
  u.SetMachineName("\\\\USERSRV");
  EXPECT_FALSE(u.AuditEnabled());
  // This code is an NTSTATUS, access denied, and not a Win32 error. Its top bit is set, so it is
  // negative as an int and needs the cast.
  EXPECT_EQ(errors, std::vector<int>{static_cast<int>(0xC0000022)});
}

TEST(TimeOfDayDate, LocalDateAndTime) {
  struct Case {
    int year, month, day, hours, mins, zone;
    int wantYear, wantMonth, wantDay, wantHour, wantMin;
  };
  // Local time is UTC minus the zone. At 20:00 with zone -330, adding 5 hours 30 minutes gives
  // 01:30 the next day; at 02:00 on 1 March 2024 with zone 300, taking off 5 hours gives 21:00 on
  // 29 February. A zone of -1 means undefined, so the time is not shifted.
  const Case cases[] = {
      {2024, 3, 10, 23, 30, -60, 2024, 3, 11, 0, 30},    // east: the next day
      {2024, 3, 10, 10, 15, 0, 2024, 3, 10, 10, 15},
      {2024, 1, 31, 23, 30, -60, 2024, 2, 1, 0, 30},     // month end
      {2023, 12, 31, 22, 0, -120, 2024, 1, 1, 0, 0},     // year end
      {2024, 3, 10, 20, 0, -330, 2024, 3, 11, 1, 30},    // half-hour zone
      {2024, 3, 1, 2, 0, 300, 2024, 2, 29, 21, 0},       // west: the day before, leap year
      {2024, 3, 10, 10, 15, -1, 2024, 3, 10, 10, 15},    // unknown zone
      {2024, 3, 10, 23, 59, -600, 2024, 3, 11, 9, 59},   // no hour raises
  };
  for (const Case& c : cases) {
    // The record is filled in by hand, so the date arithmetic is tested without a host.
    TTimeOfDayInfo t(nullptr);
    t.FTimeOfDay.tod_year = c.year;
    t.FTimeOfDay.tod_month = c.month;
    t.FTimeOfDay.tod_day = c.day;
    t.FTimeOfDay.tod_hours = c.hours;
    t.FTimeOfDay.tod_mins = c.mins;
    t.FTimeOfDay.tod_timezone = c.zone;
    rtl::TDateTime want = rtl::EncodeDate(c.wantYear, c.wantMonth, c.wantDay) +
                          rtl::EncodeTime(c.wantHour, c.wantMin, 0, 0);
    // A date-time counts days, so the tolerance of 1e-8 is just under one millisecond.
    EXPECT_NEAR(t.GetDataTime(), want, 1e-8) << c.year << "-" << c.month << "-" << c.day << " "
                                             << c.hours << ":" << c.mins << " zone " << c.zone;
  }
  TTimeOfDayInfo zero(nullptr);
  // An empty record has month 0 and day 0, which is no date, and gives 0.
  EXPECT_EQ(zero.GetDataTime(), 0);
  zero.FTimeOfDay.tod_month = 13;  // a damaged record gives no date, and no exception
  zero.FTimeOfDay.tod_day = 1;
  zero.FTimeOfDay.tod_year = 2024;
  EXPECT_EQ(zero.GetDataTime(), 0);
}

TEST_F(ServerInfoTest, TimeOfDayOfAHost) {
  TNTServerInfo s(nullptr);
  s.SetMachineName("\\\\SRV1");
  TTimeOfDayInfo* t = s.TimeOfDayInfo();
  EXPECT_EQ(t->SecondsElapsed(), 1700000000);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(t->Hours(), 22);
  EXPECT_EQ(t->TimeZone(), -60);
  // Weekdays count from Sunday as 0, so 2 is a Tuesday.
  EXPECT_EQ(t->WeekDay(), 2);
  // 22:13:20 UTC with zone -60 is 23:13:20 local time on the same day.
  EXPECT_NEAR(t->DateTime(), rtl::EncodeDate(2023, 11, 14) + rtl::EncodeTime(23, 13, 20, 0), 1e-8);

  TNTServerInfo d(nullptr);
  d.SetMachineName("\\\\NOSUCHHOST");
  EXPECT_EQ(d.TimeOfDayInfo()->DateTime(), 0);
  // A failed read is marked the same way as the information levels, and the date stays 0 without
  // an exception.
  EXPECT_EQ(d.TimeOfDayInfo()->FTimeInfoValid, -1);
}

TEST_F(ServerInfoTest, ShutdownAndAbortOnAHost) {
  struct Case {
    int major;  // of this computer's system
    unsigned reason;
    bool withReason;  // whether the request carried it (the Ex form)
  };
  // The reason is sent only if one is set and this computer's system is at least version 5: the
  // first case has no reason and the third has too old a system.
  const Case cases[] = {{5, 0, false}, {5, 0x80020002, true}, {4, 0x80020002, false}};
  for (const Case& c : cases) {
    m.local()["os"] = {{"platform", 2}, {"major", c.major}, {"minor", 0}};
    // Emptied in each round, so that the counts of two below cover this case alone.
    m.doc()["journal"] = Json::array();
    m.write();
    errors.clear();
    TNTServerInfo s(nullptr);
    s.SetMachineName("\\\\SRV1");
    s.ShutdownOptions()->SetMessage("Patch night");
    s.ShutdownOptions()->SetTimeOut(90);
    s.ShutdownOptions()->SetRebootAfterShutdown(true);
    s.ShutdownOptions()->SetReason(c.reason);
    s.Shutdown();
    // The second request gets 1115 because a shutdown is already under way; the second abort gets
    // 1116 because none is left.
    s.Shutdown();  // one is pending already
    EXPECT_EQ(hostJson("SRV1")["shutdown_pending"]["reboot"], true);
    s.AbortShutdown();
    s.AbortShutdown();  // nothing pending any more
    EXPECT_EQ(errors, (std::vector<int>{1115, 1116})) << c.major;
    auto requests = journal("shutdown");
    // Both requests are journaled, the refused one included, and the first holds the options that
    // were accepted.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("reason") != std::string::npos, c.withReason) << requests[0];
    EXPECT_NE(requests[0].find("reboot timeout 90"), std::string::npos);
    EXPECT_NE(requests[0].find("Patch night"), std::string::npos);
    EXPECT_EQ(journal("shutdown-abort").size(), 2u);
    EXPECT_FALSE(hostJson("SRV1").contains("shutdown_pending"));
  }
  TNTServerInfo u(nullptr);
  u.SetMachineName("\\\\USERSRV");
  errors.clear();
  // A user-level identity may not shut the host down, so the request is refused with 5.
  u.Shutdown();
  EXPECT_EQ(errors, std::vector<int>{5});
}

}  // namespace
