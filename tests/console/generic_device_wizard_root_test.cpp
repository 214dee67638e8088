// The New Generic Device wizard's lookup of a name no resolver knows: the
// wizard runs in a child test program inside a private mount namespace whose
// hosts file lacks the name and whose resolver points at nothing
// (tests/peers/private_etc.h), so the answer comes at once and nothing
// leaves the machine.

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "console/generic_device_wizard.h"
#include "console/resolving_window.h"
#include "tests/console/console_program_fixture.h"
#include "tests/peers/private_etc.h"
#include "tests/support/program_runner.h"

namespace {

using ::testing::HasSubstr;

TEST(GenericDeviceLookup, UnknownNameShowsTheComponentsErrorText) {
  if (std::getenv("VANTOREL_DEVICE_CHILD")) GTEST_SKIP() << "the child's own run";
  testing_support::TempDir etc;
  const std::string out = peers::inPrivateEtc(etc, [] {
    std::vector<std::string> env = testing_support::environmentWithout({"VANTOREL_"});
    env.push_back("VANTOREL_DEVICE_CHILD=1");
    return testing_support::runProgram(
               {"/proc/self/exe", "--gtest_filter=GenericDeviceLookupChild.*"}, env,
               std::chrono::seconds(60))
        .output;
  });
  EXPECT_THAT(out, HasSubstr("[  PASSED  ] 1 test")) << out;
}

class GenericDeviceLookupChild : public console_testing::ConsoleProgram {};

TEST_F(GenericDeviceLookupChild, UnknownName) {
  if (!std::getenv("VANTOREL_DEVICE_CHILD")) GTEST_SKIP() << "run by GenericDeviceLookup";
  // The resolver's own text for a name it does not know.
  ExpectMessageBox("Host not found", vcl::mrOk);
  ExpectModal([&](vcl::TCustomForm& f) {
    auto& w = dynamic_cast<console::TForm37&>(f);
    w.Button5->Click();
    w.Edit1->SetText("LAB");
    w.Button5->Click();
    w.Edit2->SetText("no-such-device.invalid");
    w.Button5->Click();
    w.Edit3->SetText("10.9.9.9");
    w.SpeedButton1->Click();
    ASSERT_TRUE(PumpUntil([] { return console::Form34 == nullptr; }, 30000));
    EXPECT_EQ(w.Edit3->Text(), "10.9.9.9") << "the address stays";
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    w.Button3->Click();
  });
  console::Form1->NewGenericDevice();
}

}  // namespace
