// The items manager's TCP/IP, SNMP and URL tabs on the model network: the
// system's names and address, the rows each add writes (as another program
// reads them) and each refusal, the ping item's limit, the trap list with
// rows that share their text, the engine's SNMP answer, and the pictures.

#include <gmock/gmock.h>

#include "console/items_manager_network.h"
#include "console/resolving_window.h"
#include "console/well_known_ports.h"
#include "engine/engine_seams.h"
#include "kits/instrument_led.h"
#include "mibfill/trap_refill.h"
#include "platform/db/table.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace console_testing {
namespace {

using console::Form2;
using console::TForm2;
using ::testing::HasSubstr;

// Drives the items manager's network tabs through their controls and compares the result with the
// boxes shown, the captions and the stored items. A test opens the window with openSystem, brings
// up a tab with show, acts on the controls and then reads CurrentMonitoringItems back through
// rows. That read goes to the database file itself, so an add counts only once it has been stored.
// Rows pile up within a test, so the later expectations include what the earlier steps added.
// Handlers such as OnExit and OnChange are often called by hand, in place of the focus move or
// choice a user would make.
class NetworkTabs : public LoopbackSrv1<ItemsManagerProgram> {
 protected:
  // Draining the messages lets the work queued by the page change run before the test looks at the
  // controls. Boxes that this work raises must therefore be announced with ExpectMessageBox before
  // the call.
  static void show(TForm2& f, console::ItemTabIndex tab) {
    f.pagecontrol1->SetActivePage(f.Tabs[tab].Sheet);
    ProcessMessages();
  }
  // The system's rows of a type, as sqlite3 reads them: Def1 to Def5.
  static std::string rows(const std::string& type) {
    return db_test::sqliteTool(engine::Form20->Database1->FileName(),
                               "SELECT ServerDomainName, ServerName, DomainName, Def1, Def2, "
                               "Def3, Def4, Def5 FROM CurrentMonitoringItems WHERE MonitorType = '" +
                                   type + "' ORDER BY MonitorRef;");
  }
  // A refused add: the box's text, kind and the field that has the focus.
  void expectRefusal(const std::function<void()>& add, const std::string& text,
                     vcl::TMsgDlgType kind, vcl::TWinControl* focus) {
    // The boxes of the whole test stay in the list, so the count taken here tells this refusal's
    // box from earlier ones. The ASSERT on one more box also keeps back() off an empty list. When
    // it fails it leaves only this helper, and the calling test goes on.
    const std::size_t before = ShownBoxes().size();
    ExpectMessageBox(text, vcl::mrOk);
    add();
    ASSERT_EQ(ShownBoxes().size(), before + 1) << text;
    EXPECT_EQ(ShownBoxes().back().Text, text);
    EXPECT_EQ(ShownBoxes().back().Type, kind) << text;
    EXPECT_TRUE(focus->Focused()) << text;
  }
};

// The controls as the window is made, before any tab is shown.
TEST_F(NetworkTabs, ControlsAsMade) {
  TForm2& f = openSystem();
  // Captions are compared whole, blanks at either end included. Some hold only at creation:
  // GroupBox7 reads " TCP /IP Details " once its tab has been shown, and GroupBoxWebResponce gets
  // another text after a fetch.
  const struct {
    const char* name;
    const char* caption;
  } captions[] = {{"GroupBox7", " Server TCP/IP Details "},
                  {"GroupBox8", " Common Ports in Use  on Server "},
                  {"GroupBoxPorts", " Ports To Monitor "},
                  {"GroupBox10", " Ping  "},
                  {"GroupBoxSNMPStatus", " SNMP Status "},
                  {"GroupBoxSNMPTrap", " SNMP Trap "},
                  {"GroupBoxWebAddress", " Web Site Address "},
                  {"GroupBoxWebResponce", " Web Site Reposnce "},
                  {"LEDftp", "FTP (port 21)"},
                  {"LEDtelnet", "Telnet (port 23)"},
                  {"LEDsmtp", "SMTP (port 25)"},
                  {"LEDhttp", "HTTP (port 80)"},
                  {"LEDpop3", "POP 3 (port110)"},
                  {"LEDnntp", "NNTP (port119)"},
                  {"LEDecho", "Echo (port 7)"},
                  {"LEDdns", "DNS (port 53)"},
                  {"LEDgopher", "Gopher (port 70)"},
                  {"IvLED6", "SNMP Agent Detected"},
                  {"RadioButton1", "Common Ports"},
                  {"RadioButton2", "Custom Port"},
                  {"CheckBox1", "Ping Responce Test"},
                  {"Button6", "Add"},
                  {"Button13", "Add"},
                  {"Button3", "Retrive"},
                  {"Button5", "Add"},
                  {"TabSheetText", "Text"},
                  {"TabSheetBrowser", "Browser"}};
  for (const auto& c : captions) {
    // The cast gives null both for a name that is not found and for a component that is no
    // control, so the ASSERT has to come before Caption is read.
    auto* control = dynamic_cast<vcl::TControl*>(f.FindComponent(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->Caption(), c.caption) << c.name;
  }
  EXPECT_EQ(f.portlistcombo->Items()->Count(), 255);
  EXPECT_FALSE(f.portlistcombo->Enabled());
  EXPECT_TRUE(f.RadioButton1->Checked());
  // Negating the whole "or" demands that all three are disabled; one enabled control is enough to
  // fail it.
  EXPECT_FALSE(f.RadioButton1->Enabled() || f.RadioButton2->Enabled() || f.Porttxt->Enabled());
  EXPECT_FALSE(f.ComboBox1->Enabled() || f.ListBox1->Enabled());
  EXPECT_TRUE(f.Memo4->ReadOnly() && f.ODItxt->ReadOnly() && f.SNMPtraptxt->ReadOnly());
  EXPECT_EQ(f.ODItxt->Hint(), "Enterprise OID");
  EXPECT_EQ(f.SNMPtraptxt->Hint(), "Trap");
  EXPECT_TRUE(f.Button6->Default() && f.Button13->Default());
}

TEST_F(NetworkTabs, ThePortListInStoredOrder) {
  const auto& ports = console::WellKnownPorts();
  // An ASSERT, because front(), back() and the indexing below need a filled table.
  ASSERT_EQ(ports.size(), 255u);
  EXPECT_EQ(console::PortListRow(ports.front()), "1 - tcpmux");
  EXPECT_EQ(console::PortListRow(ports.back()), "38036 - timestep");
  // Not sorted: rows stand where the list has always had them.
  std::vector<std::string> around2064;
  // Reading both neighbours is in range only while 2064 is neither the first nor the last row; the
  // ends checked above are 1 and 38036. Without a 2064 the vector stays empty and the comparison
  // fails.
  for (std::size_t i = 0; i < ports.size(); ++i)
    if (ports[i].port == 2064)
      around2064 = {console::PortListRow(ports[i - 1]), console::PortListRow(ports[i]),
                    console::PortListRow(ports[i + 1])};
  EXPECT_EQ(around2064, (std::vector<std::string>{"2049 - NFS", "2064 - distributed-computing client",
                                                  "2065 - DLSw"}));
  // The number before the dash is what counts: "8080 - HTTP" gives 8080, and a row with no number
  // gives 0.
  EXPECT_EQ(console::PortOfListRow("8080 - HTTP"), 8080);
  EXPECT_EQ(console::PortOfListRow("- none"), 0);
}

// The address from the model, the names from the registry; an unreadable
// registry: the "Error" box, the warning, three boxes to type into.
TEST_F(NetworkTabs, TheSystemsNamesAndAddress) {
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  EXPECT_EQ(f.Hosttxt->Text(), "srv1");
  EXPECT_EQ(f.Domaintxt->Text(), "dom.test");
  EXPECT_EQ(f.IPaddtxt->Text(), "127.0.0.1");
  EXPECT_EQ(f.IPHostAddress, "127.0.0.1");
  EXPECT_EQ(f.GroupBox7->Caption(), " TCP /IP Details ");
  EXPECT_EQ(f.GroupBox8->Caption(), " Common Ports in Use  on Server ");
  EXPECT_TRUE(f.Hosttxt->ReadOnly());
  // The resolving window has to be gone again once the tab is up.
  EXPECT_EQ(console::Form34, nullptr);
  EXPECT_TRUE(f.RadioButton1->Enabled() && f.CheckBox1->Enabled());
  EXPECT_EQ(f.SNMPIP->Caption(), "127.0.0.1");
  EXPECT_TRUE(f.OKToClose());
  closeManager();

  // The model is rewritten before the second window opens, so that window meets the closed
  // registry from its start.
  model.host("SRV1")["remote_registry"] = false;
  model.write();
  TForm2& g = openSystem();
  // Both answers are queued before show, which is where the boxes appear. Their order matters to
  // the checks by index below: the registry box is 0 and the request for a hostname is 1.
  ExpectMessageBox("Unable to Read Remote Registry. Remote IP Information May Not Available",
                   vcl::mrOk);
  ExpectMessageBox(
      "Remote system does not have an IP Hostname set. Please Enter a hostname or IP address for "
      "the system.",
      vcl::mrOk);
  show(g, console::kTcpip);
  ASSERT_EQ(ShownBoxes().size(), 2u);
  EXPECT_EQ(ShownBoxes()[0].Caption, "Error");
  EXPECT_EQ(ShownBoxes()[1].Type, vcl::TMsgDlgType::mtWarning);
  for (vcl::TEdit* box : {g.Hosttxt, g.IPaddtxt, g.Domaintxt}) {
    EXPECT_FALSE(box->ReadOnly()) << box->Name();
    EXPECT_EQ(box->Color(), vcl::clWindow) << box->Name();
  }
  // The address does not depend on the registry, so it is still filled in while the names have to
  // be typed.
  EXPECT_EQ(g.IPaddtxt->Text(), "127.0.0.1");
}

// "Unknown" in the address box: no scan, no LED, OK closes at once.
TEST_F(NetworkTabs, AnUnknownAddressIsNotScanned) {
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  f.IPaddtxt->SetText("Unknown");
  f.IPHostAddress = "Unknown";
  // A scan puts its usual caption back when it ends, so comparing with that caption could not show
  // that none had run. The made-up text survives only if IPPorts leaves the caption alone.
  f.GroupBox8->SetCaption("before");
  f.IPPorts();
  EXPECT_EQ(f.GroupBox8->Caption(), "before");
  EXPECT_TRUE(f.OKToClose());
  f.Button2->Click();
  // The one second limit is what tests "at once": a window waiting longer for a scan would fail
  // here.
  EXPECT_TRUE(PumpUntil([] { return Form2 == nullptr; }, 1000));
}

TEST_F(NetworkTabs, PortAndPingRowsAndTheirRefusals) {
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  // Common port: nothing chosen, then 80.
  expectRefusal([&] { f.Button6->Click(); }, "You must Select an IP Port",
                vcl::TMsgDlgType::mtInformation, f.portlistcombo);
  // IndexOf gives -1 for a text that is not in the list, so the string must match the row exactly,
  // number, dash and name.
  f.portlistcombo->SetItemIndex(f.portlistcombo->Items()->IndexOf("80 - www-http"));
  f.Button6->Click();
  // Custom port: an empty box, then 8081; letters are not taken.
  ClickAt(*f.RadioButton2, 5, 8);
  EXPECT_TRUE(f.Porttxt->Enabled());
  EXPECT_FALSE(f.portlistcombo->Enabled());
  EXPECT_FALSE(f.RadioButton1->Checked());
  expectRefusal([&] { f.Button6->Click(); }, "You must Enter an IP port number",
                vcl::TMsgDlgType::mtError, f.Porttxt);
  // The letter is dropped as it is typed and the digits close up: "80x81" becomes 8081.
  TypeText(*f.Porttxt, "80x81");
  EXPECT_EQ(f.Porttxt->Text(), "8081");
  f.Button6->Click();
  // A successful add empties the box, so the next port can be typed without clearing it.
  EXPECT_EQ(f.Porttxt->Text(), "");
  // Def2 depends on the kind of port: the common one is stored with host and domain,
  // "srv1.dom.test", the custom one with the host alone.
  EXPECT_EQ(rows("TCP/IP"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|srv1.dom.test|80|-|-\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|srv1|8081|-|-\n");

  // Ping: the user's tick proposes 5; a typed 10 is written on leaving the
  // box and survives OK.
  ClickAt(*f.CheckBox1, 5, 8);
  EXPECT_TRUE(f.PingChanged);
  EXPECT_EQ(f.Responcetxt->Text(), "5");
  EXPECT_TRUE(f.Responcetxt->Enabled());
  f.Responcetxt->SetText("");
  // The proposed 5 was cleared first, so only the typed characters count: "1a0" loses its letter
  // and leaves 10.
  TypeText(*f.Responcetxt, "1a0");
  EXPECT_EQ(f.Responcetxt->Text(), "10");
  // Leaving the box is the step that stores the limit, so the row is checked before the window
  // closes and again afterwards, to show that closing neither drops nor doubles it.
  f.Responcetxt->OnExit(f.Responcetxt);
  EXPECT_EQ(rows("PING"), "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|10|||\n");
  closeManager();
  EXPECT_EQ(rows("PING"), "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|10|||\n");

  // A stored 7 shows at creation; unticking and leaving deletes the row,
  // ticking again and leaving writes a new one.
  db_test::sqliteTool(engine::Form20->Database1->FileName(),
                      "UPDATE CurrentMonitoringItems SET Def2 = '7' WHERE MonitorType = 'PING';");
  // The update above went straight to the file, past the program's own table object, which has to
  // read its rows again before a new window can show the 7.
  engine::Form20->CurrentMonitoringItems->Refresh();
  TForm2& g = openSystem();
  EXPECT_TRUE(g.CheckBox1->Checked());
  EXPECT_EQ(g.Responcetxt->Text(), "7");
  show(g, console::kTcpip);
  // The box starts ticked because a row is stored, so this first click unticks it and clears the
  // limit.
  ClickAt(*g.CheckBox1, 5, 8);
  EXPECT_EQ(g.Responcetxt->Text(), "");
  g.Responcetxt->OnExit(g.Responcetxt);
  EXPECT_EQ(rows("PING"), "");
  EXPECT_FALSE(g.Responcetxt->Enabled());
  ClickAt(*g.CheckBox1, 5, 8);
  // The new tick proposes the default again, so the row comes back with 5 and not with the earlier
  // 7.
  g.Responcetxt->OnExit(g.Responcetxt);
  EXPECT_EQ(rows("PING"), "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|5|||\n");
  // OK writes the row as it stands.
  g.Button2->Click();
  PumpUntil([] { return Form2 == nullptr; });
  EXPECT_EQ(rows("PING"), "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|5|||\n");
}

TEST_F(NetworkTabs, AddressBoxChecks) {
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  f.IPaddtxt->SetText("");
  // Typing filters characters only: the x goes and the dots stay, leaving 10.0.0.256. That 256 is
  // above 255, the largest value of a part, is noticed only on leaving the box.
  TypeText(*f.IPaddtxt, "10.0.x0.256");
  EXPECT_EQ(f.IPaddtxt->Text(), "10.0.0.256");
  expectRefusal([&] { f.IPaddtxt->OnExit(f.IPaddtxt); },
                "Invalid IP Address. IP address must be in xxx.xxx.xxx.xxx format.",
                vcl::TMsgDlgType::mtInformation, f.IPaddtxt);
  // The SNMP tab's address follows the box even when the address was refused.
  EXPECT_EQ(f.SNMPIP->Caption(), "10.0.0.256");
}

// Mibfill's definitions: both HP rows with the same text keep their own
// trap; "Custom" takes any; the refusals in their order.
TEST_F(NetworkTabs, TrapRowsFromTheDefinitionsAndCustom) {
  // The definitions must be in the table before the window opens, as its lists are filled from
  // them.
  mibfill::refillTrapTable(*engine::Form20->SNMPData);
  TForm2& f = openSystem();
  show(f, console::kSnmp);
  EXPECT_EQ(f.SNMPIP->Caption(), "127.0.0.1");
  EXPECT_EQ(f.SNMPStatus->Caption(), "Checking for SNMP agent");
  EXPECT_FALSE(f.ComboBox1->Enabled());
  ASSERT_GT(f.ComboBox1->Items()->Count(), 2);
  EXPECT_EQ(f.ComboBox1->Items()->Strings(f.ComboBox1->Items()->Count() - 1), "Custom");
  // IndexOf ignores case here, so it cannot show a doubled entry. The loop below therefore counts
  // exact matches, and an enterprise with many traps must be listed once.
  EXPECT_EQ(f.ComboBox1->Items()->IndexOf("HP"), f.ComboBox1->Items()->IndexOf("hp"));
  int hp = 0;
  for (int i = 0; i < f.ComboBox1->Items()->Count(); ++i)
    if (f.ComboBox1->Items()->Strings(i) == "HP") ++hp;
  EXPECT_EQ(hp, 1);

  // The agent answers: LED and list.
  engine::Engine->Form2Visible = true;
  // The answer comes in through the engine's seam, with no agent involved, and Form2Visible was
  // set by hand to let it reach the window. The status "OK" is what lights the LED and opens the
  // list.
  engine::Seams.ShowSNMPResponse("127.0.0.1", console::kSNMPProbeOid, "OK");
  EXPECT_TRUE(f.IvLED6->Checked());
  EXPECT_TRUE(f.ComboBox1->Enabled());
  EXPECT_EQ(f.SNMPResult->Caption(), "1.3.6.1.2.1.1.5.0");

  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf("HP"));
  f.ComboBox1->OnChange(f.ComboBox1);
  EXPECT_TRUE(f.ListBox1->Enabled());
  EXPECT_TRUE(f.ODItxt->ReadOnly());
  const std::string text = "The total number of packets with receive errors has exceeded the threshold";
  std::vector<int> same;
  for (int i = 0; i < f.ListBox1->Items()->Count(); ++i)
    if (f.ListBox1->Items()->Strings(i) == text) same.push_back(i);
  ASSERT_GE(same.size(), 2u);
  // The two rows have the same text and differ only in position. Getting 16385 for one and 116385
  // for the other shows that the trap is found by the row chosen, not by its text.
  for (int i : {same[0], same[1]}) {
    f.ListBox1->SetItemIndex(i);
    f.ListBox1->OnClick(f.ListBox1);
    f.Button13->Click();
  }
  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf("Custom"));
  f.ComboBox1->OnChange(f.ComboBox1);
  EXPECT_FALSE(f.ListBox1->Enabled());
  EXPECT_EQ(f.Memo4->Text(), "");
  EXPECT_FALSE(f.ODItxt->ReadOnly());
  f.ODItxt->SetText("");
  f.SNMPtraptxt->SetText("");
  // Each field is filled only after its own refusal, so the next click gets one check further:
  // description, then ODI, then trap.
  expectRefusal([&] { f.Button13->Click(); }, "You must Enter a Description.",
                vcl::TMsgDlgType::mtInformation, f.Memo4);
  f.Memo4->SetText("Fan failed");
  expectRefusal([&] { f.Button13->Click(); }, "You must Enter an ODI.",
                vcl::TMsgDlgType::mtInformation, f.ODItxt);
  f.ODItxt->SetText("1.3.6.1.4.1.99*");
  expectRefusal([&] { f.Button13->Click(); }, "You must Enter a Trap.",
                vcl::TMsgDlgType::mtInformation, f.SNMPtraptxt);
  f.SNMPtraptxt->SetText("42");
  f.Button13->Click();
  EXPECT_EQ(rows("SNMP"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|1.3.6.1.4.1.11.2.23*|16385|" + text + "|-\n" +
                "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|1.3.6.1.4.1.11.2.23*|116385|" + text + "|-\n" +
                "DOM\\\\SRV1|\\\\SRV1|DOM|127.0.0.1|1.3.6.1.4.1.99*|42|Fan failed|-\n");

  // Other statuses leave the LED and the list alone; after the window has
  // gone an answer writes nothing.
  f.IvLED6->SetChecked(false);
  // The LED was put out just before, so finding it still dark shows that an error status does not
  // light it, though its text is shown.
  engine::Seams.ShowSNMPResponse("127.0.0.1", console::kSNMPProbeOid, "ERROR: noSuchName (2)");
  EXPECT_EQ(f.SNMPStatus->Caption(), "ERROR: noSuchName (2)");
  EXPECT_FALSE(f.IvLED6->Checked());
  closeManager();
  // The window is gone and f must not be used any more. There is nothing to compare: the call
  // passes by returning without touching the closed form.
  engine::Seams.ShowSNMPResponse("127.0.0.1", console::kSNMPProbeOid, "OK");
}

TEST_F(NetworkTabs, UrlRowsAndTheirRefusals) {
  TForm2& f = openSystem();
  show(f, console::kUrl);
  // Only a lower-case scheme at the very start is cut off. One further along the address, or one
  // in capitals, is kept as typed.
  const struct {
    const char* typed;
    const char* kept;
  } schemes[] = {{"http://www.example.test/a", "www.example.test/a"},
                 {"https://www.example.test/", "www.example.test/"},
                 {"ftp://files.example.test", "files.example.test"},
                 {"www.example.test/http://x", "www.example.test/http://x"},
                 {"HTTP://upper.example.test", "HTTP://upper.example.test"}};
  for (const auto& c : schemes) {
    f.txtURL->SetText(c.typed);
    f.txtURL->OnExit(f.txtURL);
    EXPECT_EQ(f.txtURL->Text(), c.kept) << c.typed;
  }
  f.txtURL->SetText("");
  expectRefusal([&] { f.Button5->Click(); }, "You must Enter a URL address.",
                vcl::TMsgDlgType::mtError, f.txtURL);
  f.txtURL->SetText("https://www.example.test/");
  f.txtURL->OnExit(f.txtURL);
  expectRefusal([&] { f.Button5->Click(); }, "You must Enter a search text.",
                vcl::TMsgDlgType::mtInformation, f.Edit6);
  // 255 is one over the limit and is refused; the 254 that follow are stored in full, which fixes
  // the boundary from both sides.
  f.Edit6->SetText(std::string(255, 'a'));
  expectRefusal([&] { f.Button5->Click(); },
                "This version of Vantorel allows a maximum search string of 254 characters. "
                "Please reduce the amount of responce text.",
                vcl::TMsgDlgType::mtWarning, f.Edit6);
  f.Edit6->SetText(std::string(254, 'a'));
  f.Button5->Click();
  f.Edit6->SetText("Welcome");
  f.Button5->Click();
  // Exactly two rows: none of the refused adds left one, and the address is stored without its
  // scheme.
  EXPECT_EQ(rows("URL"), "DOM\\\\SRV1|\\\\SRV1|DOM|www.example.test/|" + std::string(254, 'a') +
                             "|-|-|-\n"
                             "DOM\\\\SRV1|\\\\SRV1|DOM|www.example.test/|Welcome|-|-|-\n");
}

// A probe or a fetch that raises still lets the window close and puts the
// captions back.
TEST_F(NetworkTabs, AFailingProbeOrFetchReleasesTheWindow) {
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  f.IPHostAddress = "";  // the connect refuses to start
  // The failure must stay inside IPPorts, since an exception passing through would end the test
  // here. OKToClose then shows that the window is not left waiting for the probe.
  f.IPPorts();
  EXPECT_TRUE(f.OKToClose());
  EXPECT_EQ(f.GroupBox8->Caption(), " Common Ports in Use  on Server ");
  show(f, console::kUrl);
  f.txtURL->SetText("");  // no server to fetch from
  f.Button3->Click();
  EXPECT_TRUE(f.OKToClose());
  // The error text of the failed fetch is put where the page would have stood.
  EXPECT_FALSE(f.Memowebtext->Text().empty());
  EXPECT_EQ(f.GroupBoxWebResponce->Caption(), " Web Site Responce ");
  f.Button2->Click();
  EXPECT_TRUE(PumpUntil([] { return Form2 == nullptr; }, 1000));
}

TEST_F(NetworkTabs, Pictures) {
  mibfill::refillTrapTable(*engine::Form20->SNMPData);
  TForm2& f = openSystem();
  show(f, console::kTcpip);
  // Lit by hand, so the picture shows a lit LED whatever the scan found.
  f.LEDhttp->SetChecked(true);
  RenderToPng(f, "items_manager_tcpip");
  show(f, console::kSnmp);
  RenderToPng(f, "items_manager_snmp");
  show(f, console::kUrl);
  f.txtURL->SetText("www.example.test/");
  f.Memowebtext->SetText("<html><body>Welcome</body></html>");
  f.Edit6->SetText("Welcome");
  RenderToPng(f, "items_manager_url");
  // Owned by Application and never deleted here; CloseResolvingWindow takes it down, and the
  // messages drained afterwards let that finish before the test ends.
  auto* resolving = new console::TForm34(vcl::Application);
  RenderToPng(*resolving, "resolving_ip_address");
  console::CloseResolvingWindow();
  ProcessMessages();
}

}  // namespace
}  // namespace console_testing
