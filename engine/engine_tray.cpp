// The engine's icon in the notification area: its pictures, its menu and
// their handlers, and the icon's state from the alerts and the scheduler.

#include <string>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "engine/about_form.h"
#include "engine/engine_images.h"
#include "engine/engine_window.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/view.h"

namespace engine {
namespace {

// "True", "true", "Yes"...: a mark reads as accepted when it begins with T
// or Y, in either case.
constexpr const char* kAcceptedFirstLetters = "TtYy";

}  // namespace

void TEngine::buildTray() {
  ImageList1 = new vcl::TImageList(this);
  ImageList1->SetName("ImageList1");
  fillNormalTrayIcons(*ImageList1);
  ImageList2 = new vcl::TImageList(this);
  ImageList2->SetName("ImageList2");
  fillAlertTrayIcons(*ImageList2);
  imlTree = new vcl::TImageList(this);
  imlTree->SetName("imlTree");
  fillMenuImages(*imlTree);

  PopupMenu1 = new vcl::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  PopupMenu1->SetImages(imlTree);
  auto item = [this](const char* name, const char* caption, int image, void (TEngine::*click)()) {
    auto* menuItem = new vcl::TMenuItem(this);
    menuItem->SetName(name);
    menuItem->SetCaption(caption);
    menuItem->SetImageIndex(image);
    if (click) menuItem->OnClick = [this, click](vcl::TObject*) { (this->*click)(); };
    PopupMenu1->Items()->Add(menuItem);
    return menuItem;
  };
  HaskaneManager1 =
      item("HaskaneManager1", "Vantorel Manager...", 8, &TEngine::HaskaneManager1Click);
  // There is no console to show until the start-up has made it; its
  // creation enables the item.
  HaskaneManager1->SetEnabled(false);
  ShowAlertDetails1 = item("ShowAlertDetails1", "Show Alerting System Details...", -1,
                           &TEngine::ShowAlertDetails1Click);
  N1 = item("N1", "-", -1, nullptr);
  StartScanning1 = item("StartScanning1", "Start Monitoring", 0, &TEngine::StartScanning1Click);
  StopScanning1 = item("StopScanning1", "Stop Monitoring", 1, &TEngine::StopScanning1Click);
  N2 = item("N2", "-", -1, nullptr);
  About1 = item("About1", "About...", -1, &TEngine::About1Click);
  CloseHaskane1 = item("CloseHaskane1", "Exit Vantorel", -1, &TEngine::CloseHaskane1Click);

  BalloonTrayIcon1 = new winadmin::TBalloonTrayIcon(this);
  BalloonTrayIcon1->SetName("BalloonTrayIcon1");
  BalloonTrayIcon1->SetIconList(ImageList1);
  BalloonTrayIcon1->SetCycleInterval(175);
  BalloonTrayIcon1->SetIconIndex(0);
  BalloonTrayIcon1->SetPopupMenu(PopupMenu1);
}

void TEngine::HaskaneManager1Click() {
  if (!console::Form1) return;
  console::Form1->SetWindowState(vcl::TWindowState::wsNormal);
  console::Form1->SetVisible(true);
}

void TEngine::ShowAlertDetails1Click() {
  if (console::Form31) console::Form31->SetVisible(true);
}

void TEngine::StartScanning1Click() {
  Button3->Click();
}

void TEngine::StopScanning1Click() {
  Button2->Click();
}

void TEngine::About1Click() {
  new TForm27(vcl::Application);
}

void TEngine::CloseHaskane1Click() {
  // Not from inside the menu's handler: the closing handles messages, and
  // the menu's own code runs on once the handler returns.
  RequestExit();
}

// The tray icon is the program's only way in: on a desktop without a tray
// (several have none by default) nothing of it would be seen.
void TEngine::TrayWaitOver() {
  TrayWait->SetEnabled(false);
  if (ExitRequested() || !vcl::ViewsAvailable()) return;
  if (!NoSystemTray()) {
    rtl::log::info(
        "System tray: the icon is there; its menu's \"Vantorel Manager...\" opens the console");
    return;
  }
  rtl::log::warning("No system tray " + std::to_string(kTrayWaitMs / 1000) +
                    " s after the start-up: the console is shown instead; closing it minimises "
                    "it while there is no tray (File > \"Exit Vantorel\" ends the program)");
  HaskaneManager1->Click();
}

bool TEngine::NoSystemTray() const {
  return !BalloonTrayIcon1->TrayAvailable();
}

void TEngine::RefreshTrayIcon() {
  ShowAlertState();
  updateweb();
}

void TEngine::ShowAlertState() {
  // Every alert ever raised stays in the table: one look through its index
  // of marks finds an open one without reading the accepted ones.
  const bool alerting =
      Form20->AlertingServers->HasRowNotStartingWith("Accepted", kAcceptedFirstLetters);
  if (alerting) {
    BalloonTrayIcon1->SetIconList(ImageList2);
    BalloonTrayIcon1->SetCycleIcons(true);
  } else if (Timer3->Enabled()) {
    BalloonTrayIcon1->SetIconList(ImageList1);
    BalloonTrayIcon1->SetCycleIcons(true);
  } else {
    BalloonTrayIcon1->SetIconList(ImageList1);
    BalloonTrayIcon1->SetCycleIcons(false);
    BalloonTrayIcon1->SetIconIndex(0);
  }
}

}  // namespace engine
