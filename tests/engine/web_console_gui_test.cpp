// The web console inside a program with a main thread, as Kelbrook runs it:
// a command asked over HTTP runs on the main thread and its page waits for
// it, and freeing the console while such a request waits for the main
// thread does not hang.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/engine_seams.h"
#include "engine/web/web_console_form.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/platform/http/http_test_util.h"

namespace {

class WebConsoleMainThread : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    console::Form9 = new console::TForm9(nullptr);
    console::Form9->Timer1->SetEnabled(false);
    console::Form9->Edit4->SetText("0");
    console::Form1 = new console::TForm1(vcl::Application);
    console::Form1->timer1->SetEnabled(false);
    console::Seams.Engine.MonitorNow = [this] {
      ranOnMainThread = vcl::IsMainThread();
      ++passes;
    };
    engine::connectWebConsole();
    // Seams are set before the server runs, as the program sets them: the
    // connection threads only read them.
    engine::WebSeams.MonitorNow = [this, monitorNow = engine::WebSeams.MonitorNow] {
      requestWaiting = true;
      monitorNow();
    };
    engine::Seams.CreateWebConsole();
    ASSERT_NE(engine::fmHTTPServerMain, nullptr);
    port = engine::fmHTTPServerMain->ListeningPort();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    if (engine::Seams.FreeWebConsole) engine::Seams.FreeWebConsole();
    vcl::FreeAndNil(console::Form1);
    vcl::FreeAndNil(console::Form9);
    console::Seams = {};
    engine::Seams = {};
    engine::WebSeams = {};
    GuiTest::TearDown();
  }

  // Asks for target on a thread of its own; the reply lands in reply.
  std::thread ask(const std::string& target) {
    return std::thread([this, target] {
      reply = http_test::runProcess({"curl", "-sS", "--noproxy", "*", "--max-time", "30",
                                     "http://127.0.0.1:" + std::to_string(port) + target})
                  .out;
      done = true;
    });
  }

  int port = 0;
  std::atomic<bool> ranOnMainThread{false};
  std::atomic<bool> requestWaiting{false};  // a request waits for the main thread
  std::atomic<int> passes{0};
  std::atomic<bool> done{false};
  std::string reply;
};

TEST_F(WebConsoleMainThread, MonitorNowRunsOnTheMainThreadBeforeThePageIsSent) {
  std::thread client = ask("/command?monitornow");
  EXPECT_TRUE(PumpUntil([this] { return done.load(); }, 30000));
  client.join();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(ranOnMainThread);
  EXPECT_NE(reply.find("Monitor Now"), std::string::npos);
}

// Stopping waits for the request, which waits for the main thread: the main
// thread runs the command while it stops the server. (The connection is cut
// by the stop, so the client gets no page.)
TEST_F(WebConsoleMainThread, FreeingTheConsoleWhileARequestWaitsForTheMainThreadDoesNotHang) {
  std::thread client = ask("/command?monitornow");
  // The main thread handles nothing until the request waits for it.
  while (!requestWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  engine::Seams.FreeWebConsole();
  EXPECT_EQ(engine::fmHTTPServerMain, nullptr);
  client.join();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(ranOnMainThread);
}

}  // namespace
