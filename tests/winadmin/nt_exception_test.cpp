// Error texts and the reporting hook.
#include <gtest/gtest.h>

#include <vector>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/lan_manager_texts.h"
#include "winadmin/nt_exception.h"

namespace {

using namespace winadmin;

// Checks how error codes become texts and which of them reach the reporting hook. The text tests
// compare exact strings, odd spacing included, and scan the LAN Manager table for its layout. The
// hook tests install an ExceptionRecorder, which collects each report as a message and a code, and
// then call the Create functions to see what is reported and what is dropped.
struct Report {
  std::string msg;
  int code;
};

// The installed hook captures this, so the destructor puts the previous hook back before the
// object is gone.
class ExceptionRecorder {
 public:
  ExceptionRecorder() {
    previous_ = setErrorHook([this](const std::string& m, int c) { reports.push_back({m, c}); });
  }
  ~ExceptionRecorder() { setErrorHook(previous_); }
  std::vector<Report> reports;

 private:
  TErrorHook previous_;
};

TEST(NtException, NetApiTexts) {
  struct Case {
    int code;
    const char* text;
  };
  // 2137 is in the table with an empty text, which gives "Unknown error". 5 lies outside the table
  // and gets the system's text, including its CR LF.
  const Case cases[] = {
      {2102, "2102:  The workstation driver is not installed."},
      {2105, "2105:  A network resource shortage occurred ."},
      {2114, "2114:  The Server service is not started."},
      {2137, "2137: Unknown error"},
      {2204, "2204:  @W The logon processor did not add the message alias."},
      {2626, "2626: An internal service error has occured."},
      {2640, "2640: (boot name, vendor id);is in use by some other boot block record."},
      {2690, "2690: Dfs internal error"},
      {5, "5: Access is denied.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNetApiErrorString(c.code), c.text);
  // 2099 and 2691 lie just outside the table's range and get the general text.
  EXPECT_EQ(GetNetApiErrorString(2099), GetLastErrorString(2099));
  EXPECT_EQ(GetNetApiErrorString(2691), GetLastErrorString(2691));
  EXPECT_EQ(GetNetApiErrorString(2453),
            "2453:  Could not find the domain controller for this domain.");
}

TEST(NtException, TheLanManagerTableKeepsItsLayout) {
  EXPECT_EQ(LanManagerTextCount(), 285);
  int held = 0;
  for (int code = 2100; code <= 2700; ++code) {
    const char* text = LanManagerText(code);
    if (!text) continue;
    ++held;
    if (code == 2137) {
      EXPECT_STREQ(text, "");
    } else if (code <= 2550) {
      EXPECT_EQ(text[0], ' ') << code;
    } else {
      EXPECT_NE(text[0], ' ') << code;
      EXPECT_GE(code, 2610);
    }
  }
  EXPECT_EQ(held, 285);
}

TEST(NtException, TheHookIsSilentUntilARecorderIsInstalled) {
  RaiseException("5: nobody hears this", 5);  // nothing happens
  ExceptionRecorder r;
  // These codes are dropped without a report: 0 is success, and the others are left out on purpose
  // by the two functions.
  CreateNetApiException(0);
  CreateNetApiException(51);
  CreateNetApiException(53);
  CreateNetApiException(2114);
  CreateWNetException(0);
  CreateWNetException(21);
  EXPECT_TRUE(r.reports.empty());
  CreateNetApiException(2453);
  CreateWNetException(1326);
  ASSERT_EQ(r.reports.size(), 2u);
  EXPECT_EQ(r.reports[0].code, 2453);
  EXPECT_EQ(r.reports[1].msg, "1326: Logon failure: unknown user name or bad password.\r\n");
}

TEST(NtException, ExtendedAndLsaErrors) {
  testing_support::WinHostModel().write();
  BindAll();
  ExceptionRecorder r;
  // 1208 says that the provider has its own error, so the report carries the provider's 77 and not
  // 1208.
  winapi::wnet::setExtendedError(77, "provider says no", "Provider");
  CreateWNetException(1208);
  CreateLsaApiException(0);
  CreateLsaApiException(static_cast<int>(0xC0000022));
  ReleaseAll();
  ASSERT_EQ(r.reports.size(), 2u);
  EXPECT_EQ(r.reports[0].msg, "77: provider says no");
  EXPECT_EQ(r.reports[0].code, 77);
  EXPECT_EQ(r.reports[1].msg, "5: Access is denied.\r\n");
  // The text comes from the Windows error 5 that the status maps to, while the reported code stays
  // the original status.
  EXPECT_EQ(r.reports[1].code, static_cast<int>(0xC0000022));
  ENTException e("some message", 7);
  EXPECT_EQ(e.Message(), "some message");
  EXPECT_EQ(e.ErrorCode(), 7);
}

}  // namespace
