/*
 * Runs notification rows through the engine's built-in actions with settings that a test controls.
 * A test fills in a Context, builds rows with row() and passes both to runRows(), which walks them
 * for one alert. The actions reach the context's clock and mail servers directly and the rest
 * through its facilities, where error texts are collected for the test to read afterwards.
 */
#pragma once
// A context for the on-the-spot actions: a given installation folder and
// FTP port, boxes recorded instead of shown, and the program's own
// facilities for everything else.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"

namespace alert_actions_testing {

class TestAlertFacilities : public engine::AlertFacilities {
 public:
  std::string installPath;  // ends with "/"
  int ftpPort = 21;
  // Handed out for whatever system and domain is asked about; a pair of empty strings unless the
  // test sets it.
  std::pair<std::string, std::string> logon;

  std::string InstallPath() override { return installPath; }
  int FtpPort() override { return ftpPort; }
  void ShowError(const std::string& text) override {
    std::lock_guard lock(mu_);
    boxes_.push_back(text);
  }
  std::pair<std::string, std::string> LogonDetails(const std::string&,
                                                   const std::string&) override {
    return logon;
  }
  // Returns a copy made under the lock, so the caller can go through it while ShowError adds more.
  std::vector<std::string> boxes() {
    std::lock_guard lock(mu_);
    return boxes_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> boxes_;
};

class Context : public engine::ActionContext {
 public:
  TestAlertFacilities facilities;
  rtl::TDateTime now = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(9, 5, 3, 0);
  std::string PrimarySmtpServer() override { return {}; }
  std::string SecondarySmtpServer() override { return {}; }
  rtl::TDateTime Now() override { return now; }
  engine::AlertFacilities& Alerting() override { return facilities; }
};

inline engine::NotificationRow row(const std::string& type, std::vector<std::string> defs,
                                   const std::string& server = "Default",
                                   const std::string& domain = "Default") {
  // The key is domain and server joined, "DOM" and "\\SRV1" giving "DOM\\SRV1", except that the
  // "Default" set keeps the plain key "Default". Values beyond the size of def are dropped, and
  // slots not given stay empty.
  engine::NotificationRow r{server == "Default" ? "Default" : domain + server, server, domain,
                            type, {}};
  for (std::size_t i = 0; i < defs.size() && i < r.def.size(); ++i) r.def[i] = defs[i];
  return r;
}

inline const engine::AlertInfo kAlert{"\\\\SRV1", "OFFICE", "Service", "Spooler is stopped", "7"};

// Runs the rows as one alert's walk; returns how many ran without failing.
inline int runRows(const std::vector<engine::NotificationRow>& rows, Context& context,
                   const engine::AlertInfo& alert = kAlert) {
  // Built on the first call and then shared by all later ones, so the actions are registered once
  // per program run.
  static const engine::NotificationTable table = [] {
    engine::NotificationTable t;
    engine::registerBuiltInActions(t);
    return t;
  }();
  return engine::runNotifications(rows, alert, table, context);
}

}  // namespace alert_actions_testing
