// The trap monitor and the add-trap dialog on the program's forms, and the
// trap listener's list as the pass uses it: listening on and off, the
// lamps lit by listening and by a real trap (probed on the PNG), traps
// copied below the header, the receiving lamp's timers, the three ways to
// the add-trap dialog, its checks and the stored row (read back with
// sqlite3), the response status texts, and the list's bounds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>

#include "engine/add_trap_form.h"
#include "platform/vcl/keys.h"
#include "tests/engine/trap_listener_fixture.h"
#include "tests/support/program_runner.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TrapMonitor : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    startTrapMonitoring();
    ASSERT_NE(engine::Form30, nullptr);
  }
  // A trap as the listener's component reports it.
  static void trap(const std::string& community, const std::string& enterprise,
                   std::int32_t specific) {
    engine::Form30->inetSNMP1Trap(community, enterprise, specific, "10.0.0.7");
  }
  // The monitor, shown modally, driven by `driver` and closed after it.
  void withMonitor(const std::function<void(engine::TForm28&)>& driver) {
    ExpectModal([&](vcl::TCustomForm&) {
      driver(*engine::Form28);
      if (engine::Form28) engine::Form28->Button2->Click();
    });
    engine::ShowTrapMonitor();
  }
  std::string sqlite(const std::string& query) {
    const auto run = testing_support::runProgram(
        {"/usr/bin/sqlite3", installPath() + "database/Vantorel.db", query},
        testing_support::environmentWithout({}), std::chrono::seconds(10));
    return run.output;
  }
  static std::vector<std::string> row(grid::TSmartGrid& g, int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < 5; ++c) cells.push_back(g.GetCellEx(c, r));
    return cells;
  }
};

TEST_F(TrapMonitor, StartAndStopListening) {
  withMonitor([](engine::TForm28& m) {
    EXPECT_EQ(m.Button1->Caption(), "Start Listening");
    m.Button1->Click();
    EXPECT_TRUE(engine::Engine->SNMPManagerListening);
    EXPECT_TRUE(m.IvLED5->Checked());
    EXPECT_EQ(m.Button1->Caption(), "Stop Listening");
    m.Button1->Click();
    EXPECT_FALSE(engine::Engine->SNMPManagerListening);
    EXPECT_FALSE(m.IvLED5->Checked());
    EXPECT_EQ(m.Button1->Caption(), "Start Listening");
    m.Button1->Click();
  });
  // Closing stops the copying and frees the window.
  EXPECT_FALSE(engine::Engine->SNMPManagerListening);
  EXPECT_TRUE(PumpUntil([] { return engine::Form28 == nullptr; }));
  trap("after", "1.3.6.1.4.1.9", 1);
  EXPECT_EQ(trapCount(), 1u);
}

// The lamps as the user sees them: rendered with the window, each lamp
// turns from money green to lime and keeps its caption to its right.
TEST_F(TrapMonitor, TheLampsLightForListeningAndForARealTrap) {
  withMonitor([this](engine::TForm28& m) {
    const auto probe = [&m](const std::string& png, kits::TIvLED& led) {
      QImage image(QString::fromStdString(png));
      const vcl::TPoint origin = m.ClientToScreen({0, 0});
      const auto at = [&](int x, int y) {
        const vcl::TPoint p = led.ClientToScreen({x, y});
        return static_cast<vcl::TColor>(image.pixel(p.X - origin.X, p.Y - origin.Y) & 0xFFFFFF);
      };
      // The caption's ink starts right of the lamp and its spacing.
      int captionLeft = led.Width();
      for (int y = 0; y < led.Height(); ++y)
        for (int x = 13; x < led.Width(); ++x)
          if (at(x, y) == vcl::clBlack) captionLeft = std::min(captionLeft, x);
      EXPECT_GE(captionLeft, 18) << led.Name();
      EXPECT_LT(captionLeft, 22) << led.Name();
      return at(7, 14);  // inside the lamp
    };
    std::string png = RenderToPng(m, "trap_monitor_idle").string();
    EXPECT_EQ(probe(png, *m.IvLED5), vcl::clMoneyGreen);
    EXPECT_EQ(probe(png, *m.IvLED1), vcl::clMoneyGreen);
    m.Button1->Click();  // "Start Listening"
    sendTrap("public", "1.3.6.1.4.1.311.1", "6");
    ASSERT_TRUE(PumpUntil([&] { return m.IvLED1->Checked(); }, 8000));
    png = RenderToPng(m, "trap_monitor_lit").string();
    EXPECT_EQ(probe(png, *m.IvLED5), vcl::clLime);
    EXPECT_EQ(probe(png, *m.IvLED1), vcl::clLime);
  });
}

TEST_F(TrapMonitor, TwoTrapsBelowTheHeaderWhileListening) {
  withMonitor([](engine::TForm28& m) {
    grid::TSmartGrid& g = *m.SmartGrid1;
    EXPECT_THAT(row(g, 0),
                ElementsAre("Date & Time", "Source Addr.", "Community", "Enterpirse OID", "Trap"));
    trap("unseen", "1.3.6.1.4.1.9", 1);
    EXPECT_EQ(g.GetCellEx(0, 1), "");
    EXPECT_FALSE(m.Timer2->Enabled());
    m.Button1->Click();
    trap("public", "1.3.6.1.4.1.311.1", 6);
    trap("private", "1.3.6.1.4.1.9.9", 116385);
    ASSERT_EQ(g.GetRowCountEx(), 3);
    EXPECT_THAT(row(g, 1),
                ElementsAre(::testing::_, "10.0.0.7", "public", "1.3.6.1.4.1.311.1", "6"));
    EXPECT_THAT(row(g, 2),
                ElementsAre(::testing::_, "10.0.0.7", "private", "1.3.6.1.4.1.9.9", "116385"));
    EXPECT_TRUE(m.Timer2->Enabled());
  });
  // The listener's own list has all three.
  EXPECT_EQ(trapCount(), 3u);
}

TEST_F(TrapMonitor, TheReceivingLampBlinksAfterATrapThenRests) {
  withMonitor([](engine::TForm28& m) {
    EXPECT_EQ(m.Timer1->Interval(), 250);
    EXPECT_EQ(m.Timer2->Interval(), 1750);
    m.Button1->Click();
    trap("public", "1.3.6.1.4.1.311.1", 6);
    // The real timers: the lamp first changes 1.75 s + 250 ms later.
    ASSERT_TRUE(PumpUntil([&] { return m.IvLED1->Checked(); }, 5000));
    EXPECT_TRUE(m.Timer1->Enabled());
    // The second tick of Timer2 ends the blinking; the lamp stays as it is.
    m.Timer1->OnTimer(m.Timer1);
    const bool last = m.IvLED1->Checked();
    m.Timer2->OnTimer(m.Timer2);
    EXPECT_FALSE(m.Timer1->Enabled());
    EXPECT_FALSE(m.Timer2->Enabled());
    EXPECT_EQ(m.IvLED1->Checked(), last);
  });
}

TEST_F(TrapMonitor, EachWayToAddATrapOpensTheDialogOnTheCurrentRow) {
  const std::pair<const char*, std::function<void(engine::TForm28&)>> ways[] = {
      {"double click", [](engine::TForm28& m) { m.SmartGrid1->OnDblClick(m.SmartGrid1); }},
      {"Insert", [](engine::TForm28& m) { PressKey(*m.SmartGrid1, vcl::VK_INSERT); }},
      {"pop-up item", [](engine::TForm28& m) { m.AddtoSNMPDatabase1->Click(); }},
  };
  withMonitor([&](engine::TForm28& m) {
    m.Button1->Click();
    trap("public", "1.3.6.1.4.1.311.1", 6);
    trap("public", "1.3.6.1.4.1.9.9", 116385);
    m.SmartGrid1->SetRow(2);
    for (const auto& [name, open] : ways) {
      SCOPED_TRACE(name);
      std::string oid, number;
      ExpectModal([&](vcl::TCustomForm& f) {
        auto& dialog = dynamic_cast<engine::TForm29&>(f);
        oid = dialog.Edit1->Text();
        number = dialog.Edit2->Text();
        dialog.Button2->Click();
      });
      open(m);
      ProcessMessages();
      EXPECT_EQ(oid, "1.3.6.1.4.1.9.9");
      EXPECT_EQ(number, "116385");
    }
  });
}

TEST_F(TrapMonitor, AddChecksEveryFieldAndStoresAUserRow) {
  struct Case {
    std::array<const char*, 4> values;  // OID, trap, maker, description
    const char* warning;
  };
  const Case blanks[] = {
      {{"", "6", "Acme", "Fan failed"}, "Enterpirse OID cannot be blank"},
      {{"1.3.6.1", "", "Acme", "Fan failed"}, "Trap cannot be blank"},
      {{"1.3.6.1", "6", "", "Fan failed"}, "Manufacture cannot be blank"},
      {{"1.3.6.1", "6", "Acme", ""}, "Description cannot be blank"},
  };
  const auto fill = [](engine::TForm29& d, const std::array<const char*, 4>& v) {
    vcl::TEdit* edits[] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4};
    for (int i = 0; i < 4; ++i) {
      edits[i]->SetText("");
      TypeText(*edits[i], v[static_cast<size_t>(i)]);
    }
  };
  for (const Case& c : blanks) {
    SCOPED_TRACE(c.warning);
    ExpectModal([&](vcl::TCustomForm& f) {
      auto& d = dynamic_cast<engine::TForm29&>(f);
      fill(d, c.values);
      ExpectMessageBox(c.warning, vcl::mrOk);
      d.Button1->Click();
      d.Button2->Click();
    });
    new engine::TForm29(vcl::Application);
  }
  EXPECT_EQ(sqlite("select count(*) from SNMPData;"), "0\n");

  ExpectModal([&](vcl::TCustomForm& f) {
    auto& d = dynamic_cast<engine::TForm29&>(f);
    // Keys the fields do not take are dropped.
    fill(d, {"1.3.6.1.4.1.99x.5", "12a7", "Acme", "Fan failed"});
    EXPECT_EQ(d.Edit1->Text(), "1.3.6.1.4.1.99.5");
    EXPECT_EQ(d.Edit2->Text(), "127");
    d.Button1->Click();
  });
  new engine::TForm29(vcl::Application);
  EXPECT_EQ(sqlite("select Manu, Enterprise, Trap, Descrp, UserAdded from SNMPData;"),
            "Acme|1.3.6.1.4.1.99.5|127|Fan failed|True\n");
}

TEST_F(TrapMonitor, ResponseStatusTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "OK"},
      {1, "ERROR: tooBig (1)"},
      {2, "ERROR: noSuchName (2)"},
      {3, "ERROR: badValue (3)"},
      {4, "ERROR: readOnly (4)"},
      {5, "ERROR: genError (5)"},
      {7, "ERROR: Unknown Error (7)"},
  };
  std::vector<std::string> shown;
  engine::Seams.ShowSNMPResponse = [&](const std::string&, const std::string&,
                                       const std::string& status) { shown.push_back(status); };
  engine::Engine->Form2Visible = true;
  for (const auto& [status, text] : cases) {
    engine::Form30->inetSNMP1GetResponse(static_cast<std::uint16_t>(status));
    EXPECT_EQ(shown.back(), text);
  }
}

TEST_F(TrapMonitor, ThePassRemovesTheOldestTrapsAndOneEmptyRowRemains) {
  for (int i = 1; i <= 3; ++i) trap("c" + std::to_string(i), "1.3.6.1.4.1.9", i);
  engine::PassSeams.RemoveOldestTraps(2);
  ASSERT_EQ(traps().size(), 1u);
  EXPECT_EQ(traps()[0].community, "c3");
  engine::PassSeams.RemoveOldestTraps(5);
  EXPECT_EQ(trapCount(), 0u);
  EXPECT_EQ(engine::Form30->SmartGrid1->GetRowCountEx(), 1);
  engine::PassSeams.RemoveOldestTraps(1);
  EXPECT_EQ(engine::Form30->SmartGrid1->GetRowCountEx(), 1);
  // The next trap fills the empty row.
  trap("c4", "1.3.6.1.4.1.9", 4);
  EXPECT_EQ(engine::Form30->SmartGrid1->GetRowCountEx(), 1);
  EXPECT_EQ(traps()[0].community, "c4");
}

TEST_F(TrapMonitor, AFloodKeepsTheOldestTenThousandAndLogsTheDrops) {
  std::int64_t now = 0;
  engine::Form30->Clock = [&] { return now; };
  const std::size_t max = engine::TForm30::kMaxTraps;
  for (std::size_t i = 0; i < max + 3; ++i)
    trap("c" + std::to_string(i), "1.3.6.1.4.1.9", static_cast<std::int32_t>(i));
  EXPECT_EQ(trapCount(), max);
  EXPECT_EQ(traps().back().specific, std::to_string(max - 1));
  const auto dropLines = [this] {
    std::vector<std::string> lines;
    for (const std::string& line : LogTexts())
      if (line.find("dropped") != std::string::npos) lines.push_back(line);
    return lines;
  };
  ASSERT_EQ(dropLines().size(), 1u);
  EXPECT_THAT(dropLines()[0], HasSubstr("a trap from 10.0.0.7 and the traps after it are dropped"));
  now += 60000;
  trap("late", "1.3.6.1.4.1.9", 1);
  ASSERT_EQ(dropLines().size(), 2u);
  EXPECT_THAT(dropLines()[1], HasSubstr("3 more traps dropped: the list is still full"));
  // Once the pass has read the list, traps are listed again.
  engine::PassSeams.RemoveOldestTraps(max);
  trap("next", "1.3.6.1.4.1.9", 2);
  ASSERT_EQ(traps().size(), 1u);
  EXPECT_EQ(traps()[0].community, "next");
}

}  // namespace
