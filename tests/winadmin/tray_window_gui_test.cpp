// What the tray components do to the program's windows, with widgets
// (offscreen): off the task bar, and minimised into the tray.

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/gui_test.h"
#include "winadmin/taskbar.h"
#include "winadmin/tray_icon.h"

namespace {

class TEngineLike : public vcl::TForm {
 public:
  explicit TEngineLike(vcl::TComponent* owner) : vcl::TForm(owner) {
    vcl::TFormLoader loading(*this);
    SetName("EngineLike");
    SetBounds(10, 10, 200, 100);
    Tray = new winadmin::TBalloonTrayIcon(this);
    Tray->SetMinimizeToTray(true);
    loading.Finish();
  }
  winadmin::TBalloonTrayIcon* Tray;
};

class TrayWindowTest : public vcl_testing::GuiTest {};

TEST_F(TrayWindowTest, HiddenMakesTheMainWindowAToolWindowUntilCleared) {
  TEngineLike* main = nullptr;
  vcl::Application->CreateForm(main);
  auto* hide = new winadmin::TIconHide(main);
  hide->SetHidden(true);
  main->Show();
  ProcessMessages();
  ASSERT_NE(main->View(), nullptr);
  QWindow* window = main->View()->windowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(main->View()->windowFlags() & Qt::WindowType_Mask, Qt::Window)
      << "the form's own flags stay as its border style makes them";

  hide->SetHidden(false);
  ProcessMessages();
  EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(main->View()->isVisible());
  main->Free();
}

TEST_F(TrayWindowTest, AMinimiseByTheDesktopGoesIntoTheTrayOneByCodeDoesNot) {
  // The engine's window is never shown; the console is.
  TEngineLike* main = nullptr;
  vcl::Application->CreateForm(main);
  auto* console = new vcl::TForm(vcl::Application);
  console->SetBounds(50, 50, 200, 100);
  console->Show();
  ProcessMessages();

  console->SetWindowState(vcl::TWindowState::wsMinimized);
  ProcessMessages();
  EXPECT_TRUE(console->Visible());
  EXPECT_FALSE(main->Tray->IconVisible());

  console->SetWindowState(vcl::TWindowState::wsNormal);
  ProcessMessages();
  // The window manager minimises the window: the widget hears of it from
  // its native window.
  console->View()->windowHandle()->setWindowStates(Qt::WindowMinimized);
  ASSERT_TRUE(PumpUntil([&] { return main->Tray->IconVisible(); }));
  EXPECT_FALSE(console->Visible());
  console->Free();
  main->Free();
}

}  // namespace
