// "Visual" rows raised from a worker thread: each makes its own full-screen
// window on the GUI thread, filled with the alert, flashing in its colour.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "engine/visual_alert_form.h"
#include "platform/vcl/application.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

class VisualActionTest : public vcl_testing::GuiTest {};

class Context : public engine::ActionContext {
 public:
  std::string PrimarySmtpServer() override { return {}; }
  std::string SecondarySmtpServer() override { return {}; }
  rtl::TDateTime Now() override { return rtl::Now(); }
};

engine::NotificationRow visualRow(const std::string& kind) {
  engine::NotificationRow row{"Default", "Default", "Default", "Visual", {}};
  row.def[0] = kind;
  return row;
}

bool isOpen(engine::TForm14* form) {
  for (int i = 0; i < vcl::Screen->FormCount(); ++i)
    if (vcl::Screen->Forms(i) == form) return true;
  return false;
}

TEST_F(VisualActionTest, RowsFromAWorkerOpenOneFilledWindowEachThatFlashAndCloseApart) {
  engine::NotificationTable table;
  engine::registerBuiltInActions(table);
  const engine::AlertInfo alert{"\\\\SRV1", "OFFICE", "Service", "Spooler is stopped", "7"};
  const std::vector<engine::NotificationRow> rows{visualRow("Alert"), visualRow("Warning"),
                                                  visualRow("Other")};
  std::vector<engine::TForm14*> made;
  std::atomic<bool> done{false};
  int ran = 0;
  std::thread worker([&] {
    Context context;
    engine::ActionWalk walk;
    for (const auto& row : rows) {
      (*table.Find("Visual"))(row, alert, context);
      // The newest window, as the GUI thread that made it sees it.
      made.push_back(vcl::RunOnMainThread([] { return engine::Form14; }));
    }
    context.Alerting().WaitForAlertWindows();
    ran = 3;
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  ProcessMessages();
  ASSERT_EQ(ran, 3);
  engine::TForm14* alertForm = made[0];
  engine::TForm14* warningForm = made[1];
  engine::TForm14* other = engine::Form14;
  ASSERT_TRUE(alertForm && warningForm && other);
  ASSERT_NE(alertForm, warningForm);
  ASSERT_NE(other, warningForm);

  struct Expect {
    engine::TForm14* form;
    const char* caption;
    vcl::TColor colour;
    bool redTimer;
  };
  for (const Expect& e : {Expect{alertForm, "Alert", vcl::clRed, true},
                          Expect{warningForm, "Warning", vcl::clYellow, false}}) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.form->Caption(), "Alert Message");
    EXPECT_EQ(e.form->BorderStyle(), vcl::TFormBorderStyle::bsNone);
    EXPECT_EQ(e.form->WindowState(), vcl::TWindowState::wsMaximized);
    EXPECT_EQ(e.form->Panel1->Caption(), e.caption);
    EXPECT_EQ(e.form->Panel3->Caption(), "OFFICE\\\\SRV1");
    EXPECT_EQ(e.form->Panel2->Caption(), "Service");
    EXPECT_EQ(e.form->Panel4->Caption(), "Spooler is stopped");
    EXPECT_EQ(e.form->Timer1->Enabled(), e.redTimer);
    EXPECT_EQ(e.form->Timer2->Enabled(), !e.redTimer);
    // Each tick turns the colour to black and back. The timer has run
    // while the windows were awaited (a slow run sees ticks), so the
    // flash may be at either phase now.
    vcl::TTimer* timer = e.redTimer ? e.form->Timer1 : e.form->Timer2;
    const vcl::TColor first = e.form->Panel1->Font()->Color();
    ASSERT_TRUE(first == e.colour || first == vcl::clBlack) << first;
    timer->OnTimer(timer);
    EXPECT_EQ(e.form->Panel1->Font()->Color(), first == e.colour ? vcl::clBlack : e.colour);
    timer->OnTimer(timer);
    EXPECT_EQ(e.form->Panel1->Font()->Color(), first);
  }
  // Another text keeps the design captions and flashes nothing.
  EXPECT_EQ(other->Panel1->Caption(), "Alert");
  EXPECT_EQ(other->Panel3->Caption(), "Server Name");
  EXPECT_EQ(other->Panel4->Caption(), "Test Message");
  EXPECT_FALSE(other->Timer1->Enabled() || other->Timer2->Enabled());

  RenderToPng(*alertForm, "visual_alert");
  alertForm->Button1->Click();
  ASSERT_TRUE(PumpUntil([&] { return !isOpen(alertForm); }));
  EXPECT_TRUE(isOpen(warningForm));
  EXPECT_TRUE(isOpen(other));
  warningForm->Button1->Click();
  other->Button1->Click();
  ASSERT_TRUE(PumpUntil([&] { return !isOpen(warningForm) && !isOpen(other); }));
}

}  // namespace
