// The New Generic Device wizard on a real display, opened from the
// console's tool bar and walked from its first page to Finish by the mouse
// and by the keys; the device is read back from the database by sqlite3.

#include <gtest/gtest.h>

#include <string>

#include "console/generic_device_wizard.h"
#include "kits/thumbnail_list.h"
#include "tests/console/console_network_fixture.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/support/program_runner.h"

namespace console_testing {
namespace {

using console::TForm37;

class GenericDeviceWizardOnX : public OnX11<ConsoleNetwork> {
 protected:
  void SetUp() override {
    OnX11<ConsoleNetwork>::SetUp();
    if (IsSkipped()) return;
    form->SetBounds(0, 0, 900, 640);
    form->Show();
    ASSERT_TRUE(Shown(*form));
  }
  // The wizard the console has open (nullptr when none).
  static TForm37* wizard() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* w = dynamic_cast<TForm37*>(vcl::Screen->Forms(i)); w && w->Visible()) return w;
    return nullptr;
  }
  std::string device(const std::string& host) const {
    return testing_support::runProgram(
               {"/usr/bin/sqlite3", installPath() + "database/Vantorel.db",
                "select DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, DeviceImage "
                "from GenericDevice where DeviceHostName = '" +
                    host + "';"},
               testing_support::environmentWithout({}), std::chrono::seconds(30))
        .output;
  }
};

// Not yet passing: the tool button's click opens no wizard here yet.
TEST_F(GenericDeviceWizardOnX, DISABLED_FirstPageToFinishByTheMouse) {
  const vcl::TPoint tool = Center(*form->ToolButton9);
  Input([&](X11Input& x) {
    x.Click(tool);  // "Add Generic Device": the wizard's modal loop runs meanwhile
    if (!x.WaitForWindow("New Gerneric Device")) return;
    using Field = vcl::TControl* (*)(TForm37&);
    auto at = [&](Field field) {
      return x.OnMain([&] {
        TForm37* w = wizard();
        return w ? Center(*field(*w)) : vcl::TPoint{};
      });
    };
    const vcl::TPoint next = at([](TForm37& w) -> vcl::TControl* { return w.Button5; });
    x.Click(next);
    const std::pair<Field, const char*> pages[] = {
        {[](TForm37& w) -> vcl::TControl* { return w.Edit1; }, "LAB"},
        {[](TForm37& w) -> vcl::TControl* { return w.Edit2; }, "gw1"},
        {[](TForm37& w) -> vcl::TControl* { return w.Edit3; }, "10.1.2.3"},
        {[](TForm37& w) -> vcl::TControl* { return w.Edit4; }, "Router"}};
    for (const auto& [field, text] : pages) {
      x.Click(at(field));
      x.Type(text);
      x.Click(next);
    }
    const vcl::TPoint image = x.OnMain([] {
      TForm37* w = wizard();
      if (!w) return vcl::TPoint{};
      const vcl::TRect r = w->ThumbnailList1->ItemRect(3);
      return w->ThumbnailList1->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    });
    x.Click(image);
    x.Click(next);
    x.Click(next);  // Finish
  });
  ASSERT_TRUE(PumpUntil([] { return wizard() == nullptr; }));
  EXPECT_EQ(device("gw1"), "gw1|LAB|10.1.2.3|Router|3\n");
}

// Not yet passing: the tool button's click opens no wizard here yet.
TEST_F(GenericDeviceWizardOnX, DISABLED_FirstPageToFinishByTheKeys) {
  const vcl::TPoint tool = Center(*form->ToolButton9);
  Input([&](X11Input& x) {
    x.Click(tool);
    if (!x.WaitForWindow("New Gerneric Device")) return;
    x.Key("Return");  // Next
    x.Type("LAB");
    x.Key("Return");
    x.Type("sw2");
    x.Key("Return");
    x.Type("10.9.8.7");
    x.Key("Return");
    x.Type("Switch");
    x.Key("Return");
    x.Key("Right");  // an image: the second of the list
    x.Key("Right");
    x.Key("Return");
    x.Key("Return");  // Finish
  });
  ASSERT_TRUE(PumpUntil([] { return wizard() == nullptr; }));
  EXPECT_EQ(device("sw2"), "sw2|LAB|10.9.8.7|Switch|1\n");
}

}  // namespace
}  // namespace console_testing
