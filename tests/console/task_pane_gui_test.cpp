// The task pane: the sections' slides on the main thread, the hover styles,
// the selection click that fills System Information and Alert Details, the
// clock on its timer's thread, and a render with every section open.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/console_network_fixture.h"

namespace {

using console_testing::kNet;

struct Section {
  const char* name;
  std::function<void()> toggle;
  vcl::TPanel* body;
  int openHeight;
  vcl::TSpeedButton* whileOpen;
  vcl::TSpeedButton* whileClosed;
};

class TaskPane : public console_testing::ConsoleNetwork {
 protected:
  std::vector<Section> sections() {
    console::TForm1* f = form;
    return {
        {"System Information", [f] { f->Label31->Click(); }, f->Panel5, 140, f->SpeedButton3,
         f->SpeedButton14},
        {"Common Tasks", [f] { f->Panel8->Click(); }, f->Panel10, 160, f->SpeedButton5,
         f->SpeedButton15},
        {"Alert Details", [f] { f->SpeedButton16->Click(); }, f->Panel14, 160, f->SpeedButton6,
         f->SpeedButton16},
        {"Monitoring Status", [f] { f->SpeedButton13Click(); }, f->Panel18, 110, f->SpeedButton13,
         f->SpeedButton17},
    };
  }
  // Runs the loop until body stops at height; the heights it passed.
  std::vector<int> slideTo(vcl::TPanel* body, int height) {
    std::vector<int> seen;
    EXPECT_TRUE(PumpUntil([&] {
      if (seen.empty() || seen.back() != body->Height()) seen.push_back(body->Height());
      return body->Height() == height;
    })) << body->Name();
    return seen;
  }
};

TEST_F(TaskPane, SectionsSlideOpenAndClosedTenPixelsAtATime) {
  for (const Section& s : sections()) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.body->Height(), 0);
    EXPECT_FALSE(s.whileOpen->Visible());
    EXPECT_TRUE(s.whileClosed->Visible());
    s.toggle();
    // Nothing sleeps: the click returns before the body has moved.
    EXPECT_EQ(s.body->Height(), 0);
    std::vector<int> opening = slideTo(s.body, s.openHeight);
    for (size_t i = 1; i < opening.size(); ++i) {
      EXPECT_EQ(opening[i] % 10, 0);
      EXPECT_GT(opening[i], opening[i - 1]);
    }
    ProcessMessages();
    EXPECT_TRUE(s.whileOpen->Visible());
    EXPECT_FALSE(s.whileClosed->Visible());

    s.toggle();
    slideTo(s.body, 0);
    ProcessMessages();
    EXPECT_FALSE(s.whileOpen->Visible());
    EXPECT_TRUE(s.whileClosed->Visible());
  }
}

TEST_F(TaskPane, AClickAtAnUnstableHeightDoesNothing) {
  // During a slide: it goes on to its end.
  form->SpeedButton5Click();
  ASSERT_TRUE(PumpUntil([&] { return form->Panel10->Height() >= 50; }));
  ASSERT_LT(form->Panel10->Height(), 160);
  form->SpeedButton5Click();
  slideTo(form->Panel10, 160);

  // A height restored from a layout that is neither open nor closed.
  form->Panel5->SetHeight(75);
  form->SpeedButton3Click();
  ProcessMessages();
  EXPECT_FALSE(PumpUntil([&] { return form->Panel5->Height() != 75; }, 100));

  // Common Tasks closes from any height above 10, and not from 1 to 10.
  form->Panel10->SetHeight(5);
  form->SpeedButton5Click();
  EXPECT_FALSE(PumpUntil([&] { return form->Panel10->Height() != 5; }, 100));
  form->Panel10->SetHeight(25);
  form->SpeedButton5Click();
  slideTo(form->Panel10, 0);
}

// The engine opens the Alert Details from its pass thread.
TEST_F(TaskPane, ASlideAskedForFromAnotherThreadRunsOnTheMainThread) {
  std::thread([] { console::Form1->SpeedButton6Click(); }).join();
  EXPECT_EQ(form->Panel14->Height(), 0);
  slideTo(form->Panel14, 160);
}

TEST_F(TaskPane, CaptionsAndLinksShowTheirHoverStyleAndTheHandCursor) {
  form->CheckBox2->SetChecked(false);
  form->Show();
  ProcessMessages();
  using vcl::TFontStyle;
  for (vcl::TLabel* caption : {form->Label31, form->Label32, form->Label33, form->Label34}) {
    SCOPED_TRACE(caption->Name());
    EXPECT_EQ(caption->Cursor(), vcl::crHandPoint);
    Hover(*caption, true);
    EXPECT_EQ(caption->Font()->Style(),
              (vcl::TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline}));
    Hover(*caption, false);
    EXPECT_EQ(caption->Font()->Style(), vcl::TFontStyles{TFontStyle::fsBold});
  }
  for (vcl::TLabel* link : {form->Label1, form->Label2, form->Label3, form->Label25, form->Label26,
                            form->Label27, form->Label28}) {
    SCOPED_TRACE(link->Name());
    EXPECT_EQ(link->Cursor(), vcl::crHandPoint);
    Hover(*link, true);
    EXPECT_EQ(link->Font()->Style(), vcl::TFontStyles{TFontStyle::fsUnderline});
    Hover(*link, false);
    EXPECT_EQ(link->Font()->Style(), vcl::TFontStyles{});
  }
}

TEST_F(TaskPane, TheSelectionClickShowsTheSystemAndItsFirstOpenAlert) {
  addOpenAlert("OFFICE", "\\\\MAILHOST", "PING", "Request timed out", "11:00:00");
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  form->serverview->Click();
  ProcessMessages();
  EXPECT_EQ(form->SelectedCaption, "\\\\MAILHOST");
  EXPECT_EQ(form->Domaintxt->Caption(), "OFFICE");
  EXPECT_EQ(form->Servertxt->Caption(), "\\\\MAILHOST");
  EXPECT_EQ(form->Label18->Caption(), "Server");
  EXPECT_EQ(form->Label22->Caption(), "Windows .Net");
  // Of two open alerts, the first row.
  EXPECT_EQ(form->label19->Caption(), "OFFICE\\\\MAILHOST");
  EXPECT_EQ(form->label20->Caption(), "12/12/2026 10:00:00");
  EXPECT_EQ(form->Label12->Caption(), "Service");
  EXPECT_EQ(form->Memo1->Text(), "Service \"SMTPSVC\" is not running");

  // A system without an open alert leaves the Alert Details as they are.
  select(form->serverview, "\\\\ALPHA");
  form->serverview->Click();
  ProcessMessages();
  EXPECT_EQ(form->Label18->Caption(), "PDC");
  EXPECT_EQ(form->Label12->Caption(), "Service");

  // A domain clicked while a system is shown: nothing is found for the
  // domain's own name, so the system is forgotten and the domain is the
  // browsed resource's.
  form->ToolButton2->Click();
  ProcessMessages();
  form->Servertxt->SetCaption("\\\\ALPHA");
  select(form->serverview, "OFFICE");
  form->serverview->Click();
  ProcessMessages();
  EXPECT_EQ(form->SelectedCaption, "OFFICE");
  EXPECT_EQ(form->Servertxt->Caption(), "");
  EXPECT_EQ(form->Label18->Caption(), "");
  EXPECT_EQ(form->Label22->Caption(), "");
  EXPECT_EQ(form->Domaintxt->Caption(), kNet);
}

TEST_F(TaskPane, TheMonitoredViewTakesTheDomainOfTheSystemsFirstItem) {
  form->MonitoredSystems1->Click();
  form->RefreshServerView();
  ProcessMessages();
  select(form->MonitoredServerView, "\\\\BETA");
  form->MonitoredServerView->Click();
  ProcessMessages();
  EXPECT_EQ(form->Domaintxt->Caption(), "OFFICE");
  EXPECT_EQ(form->Label18->Caption(), "BDC");

  // A device has no UNC name: the system shown stays.
  select(form->MonitoredServerView, "core-switch");
  form->MonitoredServerView->Click();
  ProcessMessages();
  EXPECT_EQ(form->Servertxt->Caption(), "\\\\BETA");
  EXPECT_EQ(form->SelectedCaption, "core-switch");

  // A system whose items are gone: the domain is empty, so its alert is
  // the one filed under the system's name alone.
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  while (items.Locate("ServerName", "\\\\TWIN")) items.Delete();
  addOpenAlert("", "\\\\TWIN", "PING", "Filed without a domain");
  select(form->MonitoredServerView, "\\\\TWIN");
  form->MonitoredServerView->Click();
  ProcessMessages();
  EXPECT_EQ(form->Servertxt->Caption(), "");
  EXPECT_EQ(form->Memo1->Text(), "Filed without a domain");
  EXPECT_EQ(form->label19->Caption(), "\\\\TWIN");
  EXPECT_EQ(form->Domaintxt->Caption(), "");
}

TEST_F(TaskPane, TheClockRunsOnItsTimersThreadWhileBothPassTimesHaveText) {
  const rtl::TDateTime sunday = rtl::EncodeDate(2024, 1, 7) + rtl::EncodeTime(9, 5, 3, 0);
  std::atomic<bool> onOtherThread{false};
  const auto mainThread = std::this_thread::get_id();
  form->SetClock([&] {
    onOtherThread = std::this_thread::get_id() != mainThread;
    return sunday;
  });
  form->kitThreadTimer1->SetInterval(20);
  ASSERT_TRUE(PumpUntil([&] { return form->Label9->Caption() == "Sun,  Jan 7, 2024, 09:05:03"; }));
  EXPECT_TRUE(onOtherThread);
  form->kitThreadTimer1->SetEnabled(false);

  // Either pass time emptied: the clock stands still until both have text.
  form->SetClock([] { return rtl::EncodeDate(2024, 12, 25) + rtl::EncodeTime(17, 45, 0, 0); });
  for (vcl::TLabel* emptied : {form->Label6, form->Label7}) {
    emptied->SetCaption("");
    form->r();
    EXPECT_EQ(form->Label9->Caption(), "Sun,  Jan 7, 2024, 09:05:03") << emptied->Name();
    emptied->SetCaption("-");
  }
  form->r();
  EXPECT_EQ(form->Label9->Caption(), "Wed,  Dec 25, 2024, 17:45:00");
}

TEST_F(TaskPane, RendersWithItsFourSectionsOpen) {
  // Tall enough for all four sections at once.
  form->SetBounds(0, 0, 900, 900);
  form->CheckBox2->SetChecked(false);
  form->Show();
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  form->serverview->Click();
  form->Label6->SetCaption("Mon,  Jun 3, 2024, 10:15:00");
  form->Label7->SetCaption("Mon,  Jun 3, 2024, 10:16:00");
  form->SetClock([] { return rtl::EncodeDate(2024, 6, 3) + rtl::EncodeTime(10, 15, 30, 0); });
  form->r();
  for (const Section& s : sections()) {
    s.toggle();
    slideTo(s.body, s.openHeight);
  }
  Hover(*form->Label2, true);
  ProcessMessages();
  RenderToPng(*form, "console_task_pane");
  EXPECT_EQ(form->Label9->Caption(), "Mon,  Jun 3, 2024, 10:15:30");
}

}  // namespace
