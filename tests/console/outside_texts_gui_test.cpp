// Names and texts that come from the systems, the database or a user, shown
// in every console window as their characters: markup, pictures, formulas,
// rich text, entities, control characters and bytes that are not UTF-8.
// What a window shows is read back from the window: the ink a grid's cell
// takes beside the plain characters, the texts of the window's widgets.

#include <gmock/gmock.h>

#include <QLabel>
#include <QString>
#include <string>
#include <vector>

#include "console/all_alerts_form.h"
#include "console/repository_dialogs.h"
#include "engine/alert_raising.h"
#include "grid/html_literal.h"
#include "grid/smart_grid.h"
#include "platform/db/table.h"
#include "tests/console/alert_dialogs_fixture.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/console/notification_manager_fixture.h"
#include "tests/support/grid_cell_ink.h"
#include "tests/support/hostile_texts.h"
#include "tests/support/shown_texts.h"

namespace console_testing {
namespace {

using testing_support::HostileText;
using testing_support::HostileTexts;

// A Windows system hands over its names as UTF-16: they always reach the
// console as UTF-8. The database may hold any bytes.
std::vector<HostileText> utf8Texts() {
  std::vector<HostileText> out;
  for (const HostileText& h : HostileTexts())
    if (QString::fromUtf8(h.text.data(), static_cast<qsizetype>(h.text.size())).toStdString() ==
        h.text)
      out.push_back(h);
  return out;
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Each text in one of column's rows of the grid (its cell as written, or as
// written from the text made literal) inks the width of its characters.
void expectInked(grid::TSmartGrid& g, int col, const std::vector<HostileText>& texts,
                 const char* what) {
  SCOPED_TRACE(what);
  // The column wide enough for the longest text, scrolled into view.
  g.SetColWidths(col, 220);
  g.SetLeftCol(std::max(g.FixedCols(), col));
  for (const HostileText& h : texts) {
    SCOPED_TRACE(testing::PrintToString(h.text));
    int row = -1;
    for (int r = g.FixedRows(); r < g.RowCount() && row < 0; ++r)
      if (oneLine(grid::HTMLLiteralSource(g.Cells(col, r))) == oneLine(h.text)) row = r;
    ASSERT_GE(row, 0) << "no row shows it";
    g.SetTopRow(std::max(g.FixedRows(), row));
    const auto ink = testing_support::cellInk(g, col, row, h.shown);
    EXPECT_NEAR(ink.inked, ink.expected, 4);
  }
}

// Each text shown by some widget of the window, none drawing it as markup.
void expectShown(vcl::TWinControl& window, const std::vector<HostileText>& texts,
                 const char* what) {
  SCOPED_TRACE(what);
  for (const HostileText& h : texts) {
    const auto found = testing_support::find(window.View(), h.text);
    EXPECT_FALSE(found.widgets.empty()) << testing::PrintToString(h.text) << " not shown";
    EXPECT_FALSE(found.rich) << testing::PrintToString(h.text) << " drawn as markup";
  }
}

// ---- the items manager's tabs ------------------------------------------------------------

class OutsideTextsItemsManager : public ItemsManagerProgram {};

TEST_F(OutsideTextsItemsManager, EveryTabShowsTheSystemsNamesAsTheirCharacters) {
  const std::vector<HostileText> texts = utf8Texts();
  Json& srv = model.host("SRV1");
  srv["services"] = Json::array();
  srv["performance"] = {{"processes", Json::object()}};
  srv["eventlogs"] = {{"System", Json::array()}};
  srv["disks"] = Json::object();
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i].text;
    srv["services"].push_back(
        {{"name", t}, {"display", t}, {"state", 4}, {"start", 2}, {"type", 16}});
    srv["performance"]["processes"][t] = 1;
    srv["eventlogs"]["System"].push_back({{"time", 1700000000},
                                          {"type", 4},
                                          {"source", t},
                                          {"event_id", i + 1},
                                          {"strings", Json::array()}});
    srv["disks"][std::string(1, static_cast<char>('C' + i))] = {
        {"total", 100}, {"free", 50}, {"volume", t}, {"file_system", "NTFS"}};
  }
  const std::string comment = "R&D <b>lab</b> a&&b";
  srv["server_info"]["comment"] = comment;
  model.write();
  console::TForm2& f = openSystem();
  f.Show();
  ProcessMessages();
  auto* shownComment = qobject_cast<QLabel*>(f.Label29->View());
  ASSERT_NE(shownComment, nullptr);
  EXPECT_EQ(shownComment->text().toStdString(), comment);
  EXPECT_EQ(shownComment->textFormat(), Qt::PlainText);
  auto show = [&](console::ItemTabIndex tab) {
    f.pagecontrol1->SetActivePage(f.Tabs[tab].Sheet);
    ProcessMessages();
  };
  show(console::kServices);
  expectInked(*f.serviceslist1, 1, texts, "services: name");
  expectInked(*f.serviceslist1, 2, texts, "services: internal name");
  show(console::kProcesses);
  expectInked(*f.SmartGrid3, 1, texts, "processes");
  show(console::kEventLog);
  f.EventLogCombi->SetItemIndex(2);  // "System"
  f.RereadEventLog();
  expectInked(*f.SmartGrid5, 4, texts, "event log: source");
  show(console::kDiskSpace);
  expectInked(*f.SmartGrid9, 3, texts, "disk space: volume");
}

// A template's items hold what was typed or read from a system: the
// template's window lists them as they are.
TEST_F(OutsideTextsItemsManager, ATemplatesItemsShowAsTheirCharacters) {
  const std::vector<HostileText>& texts = HostileTexts();
  db::TTable& repository = *engine::Form20->MonitoringItemsRepository;
  repository.Append();
  repository.Fields[1].SetAsString("Odd");
  repository.Fields[2].SetAsString("names");
  repository.Post();
  db::TTable& items = *engine::Form20->MonitoringItemsRepositoryItems;
  for (const HostileText& h : texts) {
    items.Append();
    items.Fields[1].SetAsString("Odd");
    items.Fields[2].SetAsString("Service");
    items.Fields[3].SetAsString(h.text);
    for (int i = 4; i <= 7; ++i) items.Fields[i].SetAsString("-");
    items.Post();
  }
  bool shown = false;
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& t = dynamic_cast<console::TForm21&>(form);
    expectInked(*t.SmartGrid1, 2, texts, "template items");
    shown = true;
    t.Button2->Click();
  });
  console::Form1->AddMonitoringTemplate("Odd", "names");
  console::Seams.Dialogs.MonitoringTemplateDetails("Odd");
  EXPECT_TRUE(shown);
}

// ---- alerts ------------------------------------------------------------------------------

class OutsideTextsAlerts : public AlertDialogs {};

// Alerts raised with such types and descriptions: the console's alert
// panel, the open alerts' window, the system's history and the tray's
// balloon show them as they are.
TEST_F(OutsideTextsAlerts, AlertWindowsShowTypesAndDescriptionsAsTheirCharacters) {
  const std::vector<HostileText>& texts = HostileTexts();
  for (size_t i = 0; i < texts.size(); ++i)
    alert("\\\\OLDBOX", "12:00:0" + std::to_string(i), texts[i].text, texts[i].text, "False",
          std::to_string(70 + i));

  // The history of the system.
  browseOffice();
  select(form->serverview, "\\\\OLDBOX");
  form->Domaintxt->SetCaption("OFFICE");
  console::Seams.Dialogs.AlertHistory();
  auto* history = openForm<console::TForm35>();
  ASSERT_NE(history, nullptr);
  expectInked(*history->SmartGrid1, 3, texts, "history: type");
  expectInked(*history->SmartGrid1, 4, texts, "history: description");
  history->Free();

  // Every open alert.
  console::Form31->Show();
  ASSERT_TRUE(PumpUntil([] { return console::Form31->DBGrid1->RowCount() >= 7; }));
  expectShown(*console::Form31, texts, "all alerts");
  console::Form31->Close();
  ProcessMessages();

  // The latest alert on the console's panel.
  form->Show();
  for (const HostileText& h : texts) {
    SCOPED_TRACE(testing::PrintToString(h.text));
    ASSERT_TRUE(engine::RaiseAlert("\\\\OLDBOX", "OFFICE", h.text, h.text, "77"));
    ProcessMessages();
    expectShown(*form, {h}, "the console's alert panel");
    // The type's label shows every character, an "&" too.
    auto* type = qobject_cast<QLabel*>(form->Label12->View());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->text().toStdString(), QString::fromUtf8(h.text.c_str()).toStdString());
  }
}

// ---- the main window's views -------------------------------------------------------------

// Systems whose names (as the database holds them) carry such texts: the
// monitored systems' view and the alerts' view list them as they are.
TEST_F(OutsideTextsAlerts, TheViewsListSystemNamesAsTheirCharacters) {
  const std::vector<HostileText>& texts = HostileTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    addItem("OFFICE", "\\\\" + texts[i].text);
    alert("\\\\" + texts[i].text, "12:00:00", "PING", "Request timed out", "False",
          std::to_string(80 + i));
  }
  form->Show();
  form->MonitoredSystems1->Click();
  ProcessMessages();
  form->ShowMonitoredSystems();
  form->RefreshAlerts();
  ProcessMessages();
  expectShown(*form, texts, "the views");
}

// ---- notifications -----------------------------------------------------------------------

class OutsideTextsNotifications : public NotificationManagerTest {};

// Addresses, computer names and messages a user stored: the notification
// manager shows them as they are.
TEST_F(OutsideTextsNotifications, TheManagerShowsStoredTextsAsTheirCharacters) {
  const std::vector<HostileText>& texts = HostileTexts();
  // A ";" parts the stored list's entries.
  std::vector<HostileText> listed;
  std::string list;
  for (const HostileText& h : texts)
    if (h.text.find(';') == std::string::npos) {
      listed.push_back(h);
      list += h.text + ";";
    }
  store(defaultRow("Email", {list, texts[0].text}));
  store(defaultRow("NetMessage", {list, texts[1].text}));
  console::TForm10& f = openDefault();
  f.Show();
  ProcessMessages();
  expectShown(f, listed, "notification manager");
  RenderToPng(f, "notification_manager_odd_texts");
}

}  // namespace
}  // namespace console_testing
