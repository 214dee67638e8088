// The New Generic Device wizard on the console over the model network
// (console_network_fixture.h): its seven pages and step labels, Next and
// Previous, the host name's backslashes, the address's keys, the lookup
// with the "Resolving IP Address" window, Finish with its rows (read back by
// sqlite3 from another process), a taken host name, and a device added
// again after its deletion.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/generic_device_wizard.h"
#include "console/resolving_window.h"
#include "kits/thumbnail_list.h"
#include "platform/vcl/beep_count.h"
#include "tests/console/console_network_fixture.h"
#include "tests/support/program_runner.h"

namespace {

using console::TForm37;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class GenericDeviceWizardTest : public console_testing::ConsoleNetwork {
 protected:
  // Opens the wizard as the console does and runs driver in its modal loop.
  void run(std::function<void(TForm37&)> driver) {
    ExpectModal([driver](vcl::TCustomForm& f) {
      auto* w = dynamic_cast<TForm37*>(&f);
      ASSERT_NE(w, nullptr);
      driver(*w);
      if (w->Visible()) w->Button3->Click();
    });
    form->NewGenericDevice();
    ProcessMessages();
  }
  static std::string bold(TForm37& w) {
    std::string out;
    for (int page = 1; page <= 7; ++page)
      if (w.StepLabel(page)->Font()->Style().Contains(vcl::TFontStyle::fsBold))
        out += w.StepLabel(page)->Caption();
    return out;
  }
  // Pages 2 to 6 filled in, on to the review.
  static void walk(TForm37& w, const std::string& domain, const std::string& host,
                   const std::string& address, const std::string& type, int kind) {
    w.Button5->Click();
    w.Edit1->SetText(domain);
    w.Button5->Click();
    w.Edit2->SetText(host);
    w.Button5->Click();
    w.Edit3->SetText(address);
    w.Button5->Click();
    TypeText(*w.Edit4, type);
    EXPECT_TRUE(w.Button5->Enabled());
    w.Button5->Click();
    w.ThumbnailList1->SetItemIndex(kind);
    w.ThumbnailList1->Click();
    w.Button5->Click();
    EXPECT_EQ(w.CurrentPage(), 7);
  }
  static int systemInfoRows(const std::string& key) {
    int n = 0;
    for (const auto& row : engine::Form20->SystemInfo->Rows({1}))
      if (row[0] == key) ++n;
    return n;
  }
};

TEST_F(GenericDeviceWizardTest, PagesStepsAndNextFollowTheInputs) {
  run([&](TForm37& w) {
    EXPECT_EQ(w.Caption(), "New Gerneric Device");
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(bold(w), "1) Start");
    EXPECT_FALSE(w.Button4->Enabled());
    EXPECT_EQ(w.Edit1->Text(), form->Domaintxt->Caption());
    const char* groups[] = {" New Generic Device ", " Device Name ",  " Host Name ", " IP Address ",
                            " Device Type ",        " Device Image ", " Review "};
    vcl::TGroupBox* boxes[] = {w.GroupBox1, w.GroupBox2, w.GroupBox3, w.GroupBox4,
                               w.GroupBox5, w.GroupBox6, w.GroupBox7};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(boxes[i]->Caption(), groups[i]);
    RenderToPng(w, "generic_device_1_start");

    w.Edit1->SetText("");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "2) Domain Name");
    EXPECT_TRUE(w.Button4->Enabled());
    EXPECT_FALSE(w.Button5->Enabled()) << "no domain";
    w.Edit1->SetText("LAB");
    EXPECT_TRUE(w.Button5->Enabled());
    RenderToPng(w, "generic_device_2_domain");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "3) Host Name");
    EXPECT_FALSE(w.Button5->Enabled());
    // Two backslashes typed before the name go when the field is left.
    TypeText(*w.Edit2, "\\\\gw1");
    EXPECT_TRUE(w.Button5->Enabled());
    PressKey(*w.Edit2, vcl::VK_TAB);
    EXPECT_EQ(w.Edit2->Text(), "gw1");
    RenderToPng(w, "generic_device_3_host");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "4) IP Address");
    EXPECT_FALSE(w.Button5->Enabled());
    // Digits, dots and backspace only; anything else beeps.
    const int beeps = vcl::BeepCount();
    TypeText(*w.Edit3, "10.x0.0a.9");
    EXPECT_EQ(w.Edit3->Text(), "10.0.0.9");
    EXPECT_EQ(vcl::BeepCount() - beeps, 2);
    EXPECT_EQ(w.SpeedButton1->Caption(), "Lookup");
    RenderToPng(w, "generic_device_4_address");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "5) Device Type");
    EXPECT_EQ(w.Label12->Caption(), "What type of device is gw1?");
    std::vector<std::string> types;
    for (int i = 0; i < w.Edit4->Items()->Count(); ++i) types.push_back(w.Edit4->Items()->Get(i));
    EXPECT_THAT(types, ElementsAre("Hub", "Switch", "Router", "Firewall", "Website"));
    EXPECT_FALSE(w.Button5->Enabled());
    TypeText(*w.Edit4, "Gateway");  // free text
    EXPECT_TRUE(w.Button5->Enabled());
    RenderToPng(w, "generic_device_5_type");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "6) Device Image");
    EXPECT_EQ(w.Label13->Caption(), "Select a display image for  gw1.");
    EXPECT_FALSE(w.Button5->Enabled());
    kits::TThumbnailList& list = *w.ThumbnailList1;
    EXPECT_EQ(list.Thumbnails()->Count(), 9);
    EXPECT_EQ(list.Columns(), 5);
    EXPECT_EQ(list.ThumbnailSize(), 64);
    EXPECT_FALSE(list.ShowCaption());
    EXPECT_TRUE(list.ShowSelection());
    // 32 x 32 bitmaps of 24 bits, as a form stores them.
    EXPECT_EQ(list.Thumbnails()->Items(0)->Picture()->Width(), 32);
    EXPECT_EQ(list.Thumbnails()->Items(8)->Picture()->Data().size(), 3126u);
    // Pictures fill each column from the top: the globe (8) is the 5th
    // column's first cell.
    const vcl::TRect globe = list.ItemRect(8);
    ClickAt(list, globe.Left + 20, globe.Top + 20);
    EXPECT_EQ(list.ItemIndex(), 8);
    EXPECT_TRUE(w.Button5->Enabled());
    RenderToPng(w, "generic_device_6_image");
    w.Button5->Click();
    EXPECT_EQ(bold(w), "7) Finish");
    EXPECT_EQ(w.Button5->Caption(), "Finish");
    EXPECT_EQ(w.Label33->Caption(), "LAB");
    EXPECT_EQ(w.Label34->Caption(), "gw1");
    EXPECT_EQ(w.Label35->Caption(), "10.0.0.9");
    EXPECT_EQ(w.Label36->Caption(), "Gateway");
    EXPECT_EQ(w.Label37->Caption(), "Click 'Finish' to save the new generic device");
    RenderToPng(w, "generic_device_7_review");

    // Back from the review and forward again: "Finish" on the last page only.
    w.Button4->Click();
    EXPECT_EQ(bold(w), "6) Device Image");
    EXPECT_EQ(w.Button5->Caption(), "Next >>");
    EXPECT_TRUE(w.Button5->Enabled()) << "a picture is chosen";
    w.Button4->Click();
    EXPECT_EQ(w.CurrentPage(), 5);
    EXPECT_TRUE(w.Button5->Enabled()) << "the type is filled";
    w.Button4->Click();
    w.Button4->Click();
    w.Button4->Click();
    EXPECT_EQ(bold(w), "2) Domain Name");
    w.Button4->Click();
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_FALSE(w.Button4->Enabled());
    EXPECT_TRUE(w.Button5->Enabled());
    w.Button3->Click();  // Cancel: nothing written
  });
  EXPECT_FALSE(engine::Form20->GenericDevice->Locate("DeviceHostName", "gw1"));
}

TEST_F(GenericDeviceWizardTest, FinishStoresTheDeviceWhichTheViewShows) {
  run([&](TForm37& w) {
    walk(w, "LAB", "\\\\gw1", "10.1.2.3", "Router", 3);
    w.Button5->Click();
  });
  // Read back by another process.
  const std::string db = installPath() + "database/Vantorel.db";
  auto rows = testing_support::runProgram(
      {"/usr/bin/sqlite3", db,
       "select DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, DeviceImage, "
       "typeof(DeviceImage) from GenericDevice where DeviceHostName = 'gw1';"
       "select ServerDomainName, ServerName, SysDomain, SysType, SysOS from SystemInfo "
       "where ServerName = 'gw1';"},
      testing_support::environmentWithout({}), std::chrono::seconds(30));
  EXPECT_EQ(rows.status, 0) << rows.output;
  EXPECT_EQ(rows.output,
            "gw1|LAB|10.1.2.3|Router|3|integer\n"
            "LABgw1|gw1|LAB|Router|Generic Device\n");
  EXPECT_TRUE(engine::Engine->GenericDevice.load());
  vcl::TListItem* shown = entry(form->MonitoredServerView, "gw1");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ImageIndex(), 26 + 3);
}

// A host name taken in any domain is refused, and nothing is written.
TEST_F(GenericDeviceWizardTest, TakenHostNameIsRefused) {
  const int before = engine::Form20->GenericDevice->RecordCount();
  ExpectMessageBox("A Generic Device already exists with this name. Please enter another name.",
                   vcl::mrOk);
  run([&](TForm37& w) {
    walk(w, "LAB", "core-switch", "10.1.2.3", "Switch", 1);
    w.Button5->Click();
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.CurrentPage(), 7);
  });
  EXPECT_EQ(engine::Form20->GenericDevice->RecordCount(), before);
  EXPECT_EQ(systemInfoRows("LABcore-switch"), 0);
}

// Deleting a device leaves its "SystemInfo" row; the device added again
// takes it over instead of a second row the views would not read.
TEST_F(GenericDeviceWizardTest, DeviceAddedAgainKeepsOneSystemInfoRow) {
  run([&](TForm37& w) {
    walk(w, "OFFICE", "lab-hub", "10.0.0.7", "Hub", 0);
    w.Button5->Click();
  });
  ASSERT_EQ(systemInfoRows("OFFICElab-hub"), 1);
  ASSERT_TRUE(engine::Form20->GenericDevice->Locate("DeviceHostName", "lab-hub"));
  // "Delete Generic Device": the row goes, the views follow.
  engine::Form20->GenericDevice->Delete();
  form->RefreshNetworkResurces();
  ASSERT_EQ(entry(form->MonitoredServerView, "lab-hub"), nullptr);
  run([&](TForm37& w) {
    walk(w, "OFFICE", "lab-hub", "10.0.0.8", "Switch", 4);
    w.Button5->Click();
  });
  EXPECT_EQ(systemInfoRows("OFFICElab-hub"), 1);
  ASSERT_TRUE(engine::Form20->SystemInfo->Locate("ServerDomainName", "OFFICElab-hub"));
  EXPECT_EQ(engine::Form20->SystemInfo->FieldByName("SysType").AsString(), "Switch");
  vcl::TListItem* shown = entry(form->MonitoredServerView, "lab-hub");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ImageIndex(), 26 + 4);
}

TEST_F(GenericDeviceWizardTest, LookupFillsTheAddressWhileTheResolvingWindowShows) {
  run([&](TForm37& w) {
    w.Button5->Click();
    w.Button5->Click();
    w.Edit2->SetText("localhost");
    w.Button5->Click();
    w.SpeedButton1->Click();
    ASSERT_NE(console::Form34, nullptr);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHourGlass);
    ASSERT_TRUE(PumpUntil([&] { return w.Edit3->Text() == "127.0.0.1"; }));
    EXPECT_EQ(console::Form34, nullptr);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_TRUE(w.Button5->Enabled());

    // The window closed on its own (20 seconds) before the answer: the
    // answer still fills the address.
    w.Edit3->SetText("");
    w.SpeedButton1->Click();
    ASSERT_NE(console::Form34, nullptr);
    for (int i = 0; i < 100; ++i)
      if (console::Form34) console::Form34->Timer1Timer();
    ProcessMessages();
    EXPECT_EQ(console::Form34, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return w.Edit3->Text() == "127.0.0.1"; }));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  });
}

}  // namespace
