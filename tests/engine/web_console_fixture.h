#pragma once
// The web console's tests: an installation folder of their own (a real
// database and the shipped web folder), the preferences form holding the
// web settings, a scheduler stand-in behind the web console's seams, and the
// fixture rows of the tables the pages read.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/update_web.h"
#include "engine/web/web_console_form.h"
#include "platform/runtime/log.h"
#include "tests/platform/http/http_test_util.h"
#include "tests/support/table_rows.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace web_console_test {

namespace fs = std::filesystem;

// The web folder the program ships, beside these tests in the source tree.
inline fs::path sourceWebFolder() {
  return testing_support::sourceRoot() / "share" / "web";
}

using testing_support::addRow;

class WebConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::log::setQuiet(true);
    log_ = std::make_unique<testing_support::LogCapture>();
    fs::create_directories(install_.path() / "database");
    fs::copy(sourceWebFolder(), web(), fs::copy_options::recursive);
    fs::create_directories(web() / "cert");
    // What the program ships there is not part of an installation.
    fs::remove(web() / "cert" / ".gitkeep");

    engine::Form20 = new engine::TForm20(nullptr);
    engine::Form20->EngineInstallPath = [this] { return install_.str() + "/"; };
    engine::Form20->Button1->Click();
    ASSERT_TRUE(engine::Form20->OverView->Active());

    console::Form9 = new console::TForm9(nullptr);
    console::Form9->Timer1->SetEnabled(false);
    // Any free port: the one chosen is read back from the server.
    console::Form9->Edit4->SetText("0");

    engine::WebSeams.StartMonitoring = [this] { monitoring = true; };
    engine::WebSeams.StopMonitoring = [this] { monitoring = false; };
    engine::WebSeams.MonitorNow = [this] { ++passes; };
    engine::WebSeams.MonitoringOn = [this] { return monitoring.load(); };
  }

  void TearDown() override {
    if (engine::fmHTTPServerMain) {
      engine::fmHTTPServerMain->Free();
      engine::fmHTTPServerMain = nullptr;
    }
    vcl::FreeAndNil(console::Form1);
    vcl::FreeAndNil(console::Form9);
    vcl::FreeAndNil(engine::Form20);
    engine::WebSeams = {};
    engine::Seams = {};
    log_.reset();
  }

  fs::path web() const { return install_.path() / "web"; }

  // The console window whose labels the pages show, held still: its timer
  // off and its clock's thread ended. These tests name no main thread (the
  // program does), so that thread would do the labels' main-thread work
  // itself, on the window being freed at the end of the test.
  console::TForm1* consoleWindow() {
    console::Form1 = new console::TForm1(nullptr);
    console::Form1->timer1->SetEnabled(false);
    vcl::FreeAndNil(console::Form1->kitThreadTimer1);
    return console::Form1;
  }

  // The web console as the preferences create it: listening at once.
  engine::TfmHTTPServerMain* startConsole() {
    engine::fmHTTPServerMain = new engine::TfmHTTPServerMain(nullptr);
    return engine::fmHTTPServerMain;
  }
  int port() const { return engine::fmHTTPServerMain->ListeningPort(); }
  std::string url(const std::string& target, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port()) + target;
  }

  // ---- fixture rows; systems are in the domain "DOM"
  static std::string key(const std::string& system) { return "DOM\\\\" + system; }
  void item(const std::string& system) {
    addRow(*engine::Form20->CurrentMonitoringItems,
           {key(system), "\\\\" + system, "DOM", "PING", "-", "-", "-", "-", "-"});
  }
  // An open alert with its "AlertingMonitors" row; returns its AlertRef.
  std::string alert(const std::string& system, const std::string& text,
                    const std::string& monitorRef, const std::string& time = "10:00:00") {
    db::TTable& alerts = *engine::Form20->AlertingServers;
    addRow(alerts, {key(system), "\\\\" + system, "DOM", time, "12/12/2026", "PING", text, "False",
                    monitorRef});
    addRow(*engine::Form20->AlertingMonitors, {monitorRef});
    return alerts.Fields[0].AsString();
  }
  void maintenance(const std::string& system) {
    addRow(*engine::Form20->MaintenanceMode, {key(system), "\\\\" + system, "DOM"});
  }
  void systemInfo(const std::string& system, const std::string& type, const std::string& os) {
    addRow(*engine::Form20->SystemInfo, {key(system), "\\\\" + system, "DOM", type, os, ""});
  }
  void rebuild() { engine::rebuildOverView(*engine::Form20); }

  std::vector<std::string> logLines() { return log_->lines(); }

  testing_support::TempDir install_;
  std::atomic<bool> monitoring{false};
  std::atomic<int> passes{0};

 private:
  std::unique_ptr<testing_support::LogCapture> log_;
};

// What curl got for one request.
struct Reply {
  int status = 0;  // 0: no answer
  std::string headers;
  std::string body;
  std::string error;  // curl's complaint
  // A header's value (the name matched without case); "" when absent.
  std::string header(const std::string& name) const {
    std::string lowerHeaders = headers, lowerName = name + ":";
    for (char& c : lowerHeaders) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lowerName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lowerHeaders.find("\r\n" + lowerName);
    if (at == std::string::npos) return "";
    at += 2 + lowerName.size();
    size_t end = headers.find("\r\n", at);
    std::string value = headers.substr(at, end - at);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }
};

// One request with curl, the target sent as written (no "." or ".."
// resolved by curl). extra: more curl options (-I, -u user:password, -k).
inline Reply fetch(const std::string& url, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"curl",       "-sS", "--noproxy",    "*",
                                   "--max-time", "30",  "--path-as-is", "-i"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  http_test::ProcessResult result = http_test::runProcess(args);
  Reply reply;
  reply.error = result.err;
  const size_t end = result.out.find("\r\n\r\n");
  reply.headers = result.out.substr(0, end);
  if (end != std::string::npos) reply.body = result.out.substr(end + 4);
  reply.status = http_test::statusOf(result.out);
  return reply;
}

// The row of a page's table that holds text ("" when none does).
inline std::string rowWith(const std::string& page, const std::string& text) {
  size_t at = page.find(text);
  if (at == std::string::npos) return "";
  size_t start = page.rfind("<tr>", at);
  size_t end = page.find("</tr>", at);
  if (start == std::string::npos || end == std::string::npos) return "";
  return page.substr(start, end - start);
}

inline int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace web_console_test
