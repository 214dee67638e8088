// "Visual" rows when the program runs without a display: the alert's texts
// go to the log, no window is made and nothing is left waiting.

#include <gtest/gtest.h>

#include "engine/actions/alert_facilities.h"
#include "engine/visual_alert_form.h"
#include "platform/vcl/application.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;

TEST(VisualActionHeadless, LogsTheAlertsTextsAndMakesNoWindow) {
  const bool wasHeadless = vcl::Application->Headless();
  vcl::Application->SetHeadless(true);
  engine::TForm14* const before = engine::Form14;
  testing_support::LogCapture log;
  Context context;
  EXPECT_EQ(runRows({row("Visual", {"Alert"}), row("Visual", {"Warning"}),
                     row("Visual", {"Other"})},
                    context),
            3);
  vcl::Application->SetHeadless(wasHeadless);

  EXPECT_EQ(engine::Form14, before);
  EXPECT_EQ(engine::PendingAlertWindows(), 0);
  const std::string texts = ": OFFICE\\\\SRV1 | Service | Spooler is stopped";
  EXPECT_TRUE(log.contains("Visual alert (Alert)" + texts)) << log.joined();
  EXPECT_TRUE(log.contains("Visual alert (Warning)" + texts));
  EXPECT_TRUE(log.contains("Visual alert" + texts));
  EXPECT_EQ(log.count("was not made"), 0);
}

}  // namespace
