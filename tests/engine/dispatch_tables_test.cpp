// The dispatch tables: a check or action file registers its routine beside
// its code, and the routine is found by its type.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/check_dispatch.h"
#include "engine/notification_dispatch.h"

namespace engine {

// What a file of engine/checks and one of engine/actions write.
void sampleCheck(CheckContext&) {}
ENGINE_REGISTER_CHECK(sample, "TCP/IP", sampleCheck)
void sampleAction(const NotificationRow&, const AlertInfo&, ActionContext&) {}
ENGINE_REGISTER_ACTION(sample, "LogFile", sampleAction)

}  // namespace engine

namespace {

TEST(DispatchTables, AFileRegistersItsRoutineUnderItsType) {
  engine::CheckTable checks;
  engine::registerCheck_sample(checks);
  EXPECT_NE(checks.Find("TCP/IP"), nullptr);
  // Types are compared exactly, as the pass compares an item's type.
  EXPECT_EQ(checks.Find("tcp/ip"), nullptr);
  EXPECT_EQ(checks.Find("PING"), nullptr);
  EXPECT_THROW(checks.Register("Gopher", engine::sampleCheck), std::invalid_argument);

  engine::NotificationTable actions;
  engine::registerAction_sample(actions);
  EXPECT_NE(actions.Find("LogFile"), nullptr);
  EXPECT_EQ(actions.Find("Email"), nullptr);
  EXPECT_THROW(actions.Register("Pager", engine::sampleAction), std::invalid_argument);
}

}  // namespace
