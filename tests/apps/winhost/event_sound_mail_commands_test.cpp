// vantorel-winhost's event log, sound and outbox commands, run as a separate
// process against the test's model.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/winapi/event_log.h"
#include "tests/apps/winhost/winhost_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;
using Json = nlohmann::json;

using winhost_testing::tool;

// Writes two events to the local log and two to SRV's log through separate runs of the tool, reads
// them back, then tries a missing sound file and lists the outbox. The model must be written and
// the event store emptied before the first run, since the child processes find their state there.
TEST(WinhostEventCommands, AppendListPlayAndOutbox) {
  WinHostModel m;
  m.addHost("SRV")["trust_current_user"] = "admin";
  m.local()["sound"] = {{"mode", "capture"}};
  m.local()["mapi"] = {{"outbox", Json::array({Json{{"id", "M1"}, {"subject", "Disk"},
                                                   {"recipients", Json::array({Json{{"address", "SMTP:a@b.org"}}})}}})}};
  m.write();
  // Events are kept in a folder of their own, apart from the model, so writing a new model does
  // not clear them. Leftovers from an earlier test would upset the count of two below.
  std::filesystem::remove_all(winapi::eventlog::storeFolder());

  for (const char* target : {".", "SRV"}) {
    auto run = tool({"event", target, "System", "EVT_WARNING", "Disk", "11", "drive C: nearly full"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The identifier is given in hexadecimal with its top bit set, but the listing shows only the
    // low 16 bits: 0x80000012 gives 0x0012, which is 18.
    run = tool({"event", target, "System", "EVT_ERROR", "Disk", "0x80000012", "second"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = tool({"events", target, "System"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("2 "), std::string::npos);
    // The error was written second and must be listed first: newest events lead.
    EXPECT_LT(run.output.find("EVT_ERROR Disk 18: second"), run.output.find("EVT_WARNING Disk 11: drive C: nearly full"))
        << run.output;
  }
  // An unknown severity name must make the run fail.
  EXPECT_NE(tool({"event", ".", "System", "EVT_LOUD", "Disk", "1", "x"}).status, 0);

  auto run = tool({"play", "/nonexistent.wav"});
  EXPECT_NE(run.status, 0);
  run = tool({"outbox"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "M1 \"Disk\" to SMTP:a@b.org\n");
}

}  // namespace
