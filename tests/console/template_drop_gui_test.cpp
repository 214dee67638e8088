// The repository panel and the template drop over the model network: the
// lists as loaded and as the repository dialogs extend them, a monitoring
// template dropped on a Windows system (its address from its registry's
// host name, resolved once), on generic devices (their stored address),
// a notification template replacing the system's actions by type, the
// drag-over rule, deleting a template, the details window, and a render of
// the window with the panel open.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/engine_window.h"
#include "tests/console/template_drop_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace {

using console::Seams;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Lines = std::vector<std::string>;

class RepositoryPanel : public console_testing::TemplateDrop {};

Lines listed(vcl::TListView* list) {
  Lines out;
  for (int i = 0; i < list->Items()->Count(); ++i) {
    vcl::TListItem* e = list->Items()->Item(i);
    out.push_back(e->Caption() + " " + std::to_string(e->ImageIndex()) + " " +
                  e->SubItems()->Get(0));
  }
  return out;
}

TEST_F(RepositoryPanel, ListsTheTemplatesAndTheEntriesTheDialogsAdd) {
  EXPECT_EQ(listed(form->ListView1), Lines{"Web servers 63 IIS boxes"});
  EXPECT_EQ(listed(form->ListView2), Lines{"Mail alerts 64 to the admins"});
  form->AddMonitoringTemplate("Databases", "SQL");
  form->RenameMonitoringTemplate("Web servers", "Web farm", "IIS and Apache");
  form->AddNotificationTemplate("Pager", "");
  EXPECT_EQ(listed(form->ListView1), (Lines{"Web farm 63 IIS and Apache", "Databases 63 SQL"}));
  EXPECT_EQ(listed(form->ListView2), (Lines{"Mail alerts 64 to the admins", "Pager 64 "}));
  EXPECT_EQ(form->Label36->Caption(), "Monitoring Items");
  EXPECT_EQ(form->Label37->Caption(), "Notification Items");

  // The view styles of a list's pop-up: the chosen one alone is checked.
  form->SmallIcons2->Click();
  EXPECT_EQ(form->ListView1->ViewStyle(), vcl::TViewStyle::vsSmallIcon);
  EXPECT_FALSE(form->LargeIcons2->Checked());
  EXPECT_TRUE(form->SmallIcons2->Checked());
  form->LIst3->Click();
  EXPECT_EQ(form->ListView2->ViewStyle(), vcl::TViewStyle::vsList);
  EXPECT_TRUE(form->LIst3->Checked());
  EXPECT_FALSE(form->largeIcons3->Checked());
  EXPECT_EQ(form->ListView1->ViewStyle(), vcl::TViewStyle::vsSmallIcon);
}

TEST_F(RepositoryPanel, AMonitoringTemplateOnAWindowsSystemResolvesItsRegistryHostNameOnce) {
  browseOffice();
  // Once the lookup has answered, the registry names the system otherwise:
  // a later row that read it again would show the new name.
  auto complete = form->inetIPInfo1->OnRequestComplete;
  form->inetIPInfo1->OnRequestComplete = [this, complete](vcl::TObject* s, int id, int status,
                                                          const std::string& text) {
    setTcpipNames("ALPHA", "renamed", "");
    model.write();
    complete(s, id, status, text);
  };
  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\ALPHA?", vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->serverview, "\\\\ALPHA"));
  // One registry read and one lookup serve the PING, TCP/IP and SNMP rows;
  // External is skipped.
  EXPECT_EQ(lookups, 1);
  EXPECT_THAT(itemsOf("OFFICE\\\\ALPHA"),
              UnorderedElementsAre("PING|10.0.0.1|500|-|-|-", "PING|127.0.0.1|500|-|-|-",
                          "TCP/IP|127.0.0.1|localhost|80|-|-",
                          "Service|W3SVC|World Wide Web Publishing|Running|-|-",
                          "SNMP|127.0.0.1|public|1.3.6.1.2.1.1.3.0|100|-"));
  EXPECT_EQ(console::Form34, nullptr);
  EXPECT_FALSE(engine::Engine->GenericDevice.load());
  EXPECT_EQ(form->serverview->Selected(), entry(form->serverview, "\\\\ALPHA"));
  EXPECT_EQ(form->DragItemType, "MonitoringItem");
  EXPECT_EQ(form->DragItemName, "Web servers");
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);

  // Another program reads the rows back from the file.
  const std::string out = db_test::sqliteTool(
      engine::Form20->Database1->FileName(),
      "SELECT MonitorType, Def1, Def2 FROM CurrentMonitoringItems WHERE ServerDomainName = "
      "'OFFICE\\\\ALPHA' AND MonitorType = 'TCP/IP';");
  EXPECT_EQ(out, "TCP/IP|127.0.0.1|localhost\n");

  // Answered No: nothing added.
  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\ALPHA?", vcl::mrNo);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->serverview, "\\\\ALPHA"));
  EXPECT_EQ(itemsOf("OFFICE\\\\ALPHA").size(), 5u);
  EXPECT_EQ(lookups, 1);
}

TEST_F(RepositoryPanel, AWindowsSystemWhoseRegistryCannotBeReadOrHasNoHostName) {
  browseOffice();
  model.host("MAILHOST")["remote_registry"] = false;
  setTcpipNames("NEWBOX", "", "");
  model.write();
  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\NEWBOX?", vcl::mrYes);
  // Each address row tries again, as its address is still unknown.
  for (int i = 0; i < 3; ++i)
    ExpectMessageBox("Remote system does not have an IP Hostname set.", vcl::mrOk);
  drop(form->ListView1, "Web servers", form->serverview, "\\\\NEWBOX");
  EXPECT_EQ(lookups, 0);
  EXPECT_THAT(itemsOf("OFFICE\\\\NEWBOX"),
              UnorderedElementsAre("PING|10.0.0.1|500|-|-|-", "PING|0.0.0.0|500|-|-|-",
                          "TCP/IP|0.0.0.0||80|-|-",
                          "Service|W3SVC|World Wide Web Publishing|Running|-|-",
                          "SNMP|0.0.0.0|public|1.3.6.1.2.1.1.3.0|100|-"));

  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\MAILHOST?", vcl::mrYes);
  for (int i = 0; i < 3; ++i)
    ExpectMessageBox("Unable to Read Remote Registry. Remote IP Information May Not Available",
                     vcl::mrOk);
  drop(form->ListView1, "Web servers", form->serverview, "\\\\MAILHOST");
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(itemsOf("OFFICE\\\\MAILHOST").size(), 5u);
  for (const auto& box : ShownBoxes())
    if (box.Text.find("Remote Registry") != std::string::npos) {
      EXPECT_EQ(box.Caption, "Error");
    }
}

TEST_F(RepositoryPanel, OnGenericDevicesTheStoredAddressServesAndTheEngineIsTold) {
  // A monitored globe (kind 8, not alerting: 43), stored without an
  // address, beside core-switch (36) with one.
  addRow(*engine::Form20->GenericDevice, {"globe", "LAB", "", "Website", "8"});
  addInfo("LAB", "globe", "Website", "Generic Device");
  addItem("LAB", "globe");
  setTcpipNames("globe", "localhost", "");
  model.write();
  showMonitored();
  ASSERT_EQ(entry(form->MonitoredServerView, "globe")->ImageIndex(), 43);

  ExpectMessageBox("Would you like to add \"Web servers\" to core-switch?", vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->MonitoredServerView, "core-switch"));
  EXPECT_EQ(lookups, 0);
  EXPECT_TRUE(engine::Engine->GenericDevice.load());
  EXPECT_THAT(itemsOf("OFFICEcore-switch"),
              UnorderedElementsAre("PING|10.0.0.1|500|-|-|-", "PING|10.0.0.9|500|-|-|-",
                          "TCP/IP|10.0.0.9||80|-|-",
                          "Service|W3SVC|World Wide Web Publishing|Running|-|-",
                          "SNMP|10.0.0.9|public|1.3.6.1.2.1.1.3.0|100|-"));

  // The globe: its domain from its device row, its address looked up.
  engine::Engine->GenericDevice = false;
  ExpectMessageBox("Would you like to add \"Web servers\" to globe?", vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->MonitoredServerView, "globe"));
  EXPECT_TRUE(engine::Engine->GenericDevice.load());
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(itemsOf("LABglobe").size(), 5u);
  EXPECT_THAT(itemsOf("LABglobe"), Contains("PING|127.0.0.1|500|-|-|-"));
}

TEST_F(RepositoryPanel, ANotificationTemplateReplacesTheSystemsActionsByType) {
  browseOffice();
  auto action = [](const std::string& type, const std::string& def1) {
    addRow(*engine::Form20->Notifications,
           {"OFFICE\\\\ALPHA", "\\\\ALPHA", "OFFICE", type, def1});
  };
  action("Email", "own@x");  // made by hand, replaced all the same
  action("Visual", "Alert!");
  ExpectMessageBox(
      "Would you like to add the Notification \"Mail alerts\" to \\\\ALPHA?\r"
      "Duplicate Notification Types will be overwritten?",
      vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView2, "Mail alerts", form->serverview, "\\\\ALPHA"));
  EXPECT_EQ(form->DragItemType, "NotificationItem");
  Lines actions;
  for (const auto& row : engine::Form20->Notifications->Rows(
           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})) {
    std::string line = row[0] + " " + row[1] + " " + row[2] + " " + row[3];
    for (int i = 4; i < 14; ++i) line += "|" + row[i];
    actions.push_back(line);
  }
  EXPECT_THAT(actions,
              ElementsAre("OFFICE\\\\ALPHA \\\\ALPHA OFFICE Visual|Alert!|||||||||",
                          "OFFICE\\\\ALPHA \\\\ALPHA OFFICE Email|second@x|s2|HTML|b2||||||f2",
                          "OFFICE\\\\ALPHA \\\\ALPHA OFFICE WAV|ding.wav|3|True|x||||||"));

  // Answered No: nothing changes.
  ExpectMessageBox("Would you like to add the Notification \"Mail alerts\"", vcl::mrNo);
  drop(form->ListView2, "Mail alerts", form->serverview, "\\\\ALPHA");
  EXPECT_EQ(engine::Form20->Notifications->RecordCount(), 3);
}

TEST_F(RepositoryPanel, TheDragIsTakenOnlyOverSystemsWithAUncName) {
  browseOffice();
  form->ToolButton2->Click();  // the domains
  ProcessMessages();
  EXPECT_FALSE(drop(form->ListView1, "Web servers", form->serverview, "OFFICE"));
  browseOffice();
  ExpectMessageBox("Would you like to add", vcl::mrNo);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->serverview, "\\\\BETA"));
  EXPECT_EQ(form->StatusBar1->Panels()->Items(0)->Text(), "\\\\BETA");
  // A drop beside every entry does nothing.
  select(form->ListView1, "Web servers");
  EXPECT_TRUE(vcl::DragAndDrop(*form->ListView1, *form->serverview, 2000, 2000));
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(RepositoryPanel, DeletingATemplate) {
  engine::TForm20& m = *engine::Form20;
  // No: everything stays.
  select(form->ListView1, "Web servers");
  ExpectMessageBox("Are you sue you want to delete the item Web servers?", vcl::mrNo);
  form->Delete1->Click();
  EXPECT_TRUE(m.MonitoringItemsRepository->Locate("MonItemsRepName", "Web servers"));
  EXPECT_EQ(m.MonitoringItemsRepositoryItems->RecordCount(), 6);
  EXPECT_EQ(form->ListView1->Items()->Count(), 1);

  // Yes: the template, its items and its entry; another template's items
  // stay.
  ExpectMessageBox("Are you sue you want to delete the item Web servers?", vcl::mrYes);
  form->Delete1->Click();
  EXPECT_FALSE(m.MonitoringItemsRepository->Locate("MonItemsRepName", "Web servers"));
  EXPECT_EQ(m.MonitoringItemsRepositoryItems->RecordCount(), 1);
  EXPECT_EQ(form->ListView1->Items()->Count(), 0);

  // A notification template whose row has gone meanwhile: the message, the
  // entry stays.
  ASSERT_TRUE(m.NotificationItemsRepository->Locate("NotItemsRepName", "Mail alerts"));
  m.NotificationItemsRepository->Delete();
  select(form->ListView2, "Mail alerts");
  ExpectMessageBox("Are you sue you want to delete the item Mail alerts?", vcl::mrYes);
  ExpectMessageBox("Unable to delete item from the repository.", vcl::mrOk);
  form->Delete2->Click();
  EXPECT_EQ(form->ListView2->Items()->Count(), 1);
  EXPECT_EQ(m.NotificationItemsRepositoryItems->RecordCount(), 4);
}

TEST_F(RepositoryPanel, OnlyTheMonitoringListOpensTheTemplateDetails) {
  Lines opened;
  Seams.Dialogs.MonitoringTemplateDetails = [&](const std::string& name) {
    opened.push_back(name);
  };
  form->ListView1->ClearSelection();
  form->Properties2->Click();
  select(form->ListView1, "Web servers");
  form->ListView1->DblClick();
  form->Properties2->Click();
  // The notification list's would open the other list's template.
  select(form->ListView2, "Mail alerts");
  form->ListView2->DblClick();
  form->Properties3->Click();
  EXPECT_EQ(opened, (Lines{"Web servers", "Web servers"}));
}

TEST_F(RepositoryPanel, RendersTheWindowWithThePanelOpen) {
  form->AddMonitoringTemplate("Databases", "SQL servers");
  form->AddNotificationTemplate("Pager", "on call");
  browseOffice();
  form->SetBounds(0, 0, 1000, 640);
  form->Show();
  form->ShowHideRespository1->Click();
  ProcessMessages();
  EXPECT_GT(form->Panel24->Width(), 0);
  RenderToPng(*form, "main_window_repository_panel");
  form->Hide();
}

}  // namespace
