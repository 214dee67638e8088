#pragma once
// The console main window on the program's forms (engine window, database
// module, preferences) over a model network and a database of the
// monitored systems it shows:
//
//   "Microsoft Windows Network" > "OFFICE" (PDC ALPHA) with the hosts
//     ALPHA     PDC 5.0        items                          -> 10
//     BETA      BDC 4.0        items, maintenance             -> 23
//     DESK07    workstation    items, maintenance, open alert -> 21
//     MAILHOST  server 5.1     items, open alert              -> 6
//     NEWBOX    server 5.0     items, no "SystemInfo" row     -> 62
//     OLDBOX    5.1, no role   row without a role, open alert -> 25
//     TWIN      server         items of LAB\\TWIN, whose alert
//                              reaches OFFICE's TWIN by name  -> 6
//   generic devices core-switch (kind 1, items), www.example.org (kind 8,
//   open alert), edge-router (kind 3, items, maintenance) and damaged-dev
//   (a stored kind of 12).
//
// Every host has the account OFFICE\admin / pw, which the preferences name
// as the default account. The test runs the window's routines itself: the
// start-up tick is off.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "platform/winapi/wnet.h"
#include "tests/engine/engine_program_fixture.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace console_testing {

inline const std::string kNet = "Microsoft Windows Network";

class ConsoleNetwork : public engine_testing::EngineProgram {
 protected:
  using Json = testing_support::WinHostModel::Json;

  void SetUp() override {
    EngineProgram::SetUp();
    winapi::wnet::resetForTests();
    model.doc()["network"]["providers"] = {{{"name", kNet}, {"type", 0x20000}, {"version", 5}}};
    model.addDomain("OFFICE", "ALPHA");
    addHost("ALPHA", 0x8 | 0x8000 | 0x1, 5, 0, "Domain controller");
    addHost("BETA", 0x10 | 0x8000 | 0x1, 4, 0, "");
    addHost("DESK07", 0x1, 5, 1, "");
    addHost("MAILHOST", 0x8000 | 0x1, 5, 1, "Mail relay");
    addHost("NEWBOX", 0x8000 | 0x1, 5, 0, "New box");
    addHost("OLDBOX", 0, 5, 1, "");
    addHost("TWIN", 0x8000, 5, 0, "");
    model.write();
    winadmin::BindAll();

    engine::Form20->Button1->Click();
    fillTables();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form9->Timer1->SetEnabled(false);
    console::Form9->Edit1->SetText("OFFICE\\admin");
    console::Form9->Edit2->SetText("pw");
    form = console::Form1 = new console::TForm1(vcl::Application);
    form->timer1->SetEnabled(false);
    form->SetEnabled(true);
  }

  void TearDown() override {
    winadmin::ReleaseAll();
    EngineProgram::TearDown();
    winapi::wnet::resetForTests();
  }

  Json& addHost(const std::string& name, int type, int major, int minor,
                const std::string& comment) {
    Json& host = model.addHost(name, "OFFICE");
    testing_support::WinHostModel::addAccount(host, "admin", "pw", true);
    host["server_info"] = {
        {"type", type}, {"major", major}, {"minor", minor}, {"comment", comment}};
    return host;
  }

  static void addRow(db::TTable& table, const std::vector<std::string>& values) {
    table.Append();
    for (size_t i = 0; i < values.size(); ++i)
      table.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    table.Post();
  }
  static void addItem(const std::string& domain, const std::string& name) {
    addRow(*engine::Form20->CurrentMonitoringItems,
           {domain + name, name, domain, "PING", "10.0.0.1", "500", "-", "-", "-"});
  }
  static void addInfo(const std::string& domain, const std::string& name, const std::string& type,
                      const std::string& os, const std::string& comment = "") {
    addRow(*engine::Form20->SystemInfo, {domain + name, name, domain, type, os, comment});
  }
  static void addMaintenance(const std::string& domain, const std::string& name) {
    addRow(*engine::Form20->MaintenanceMode, {domain + name, name, domain});
  }
  static void addOpenAlert(const std::string& domain, const std::string& name,
                           const std::string& type, const std::string& text,
                           const std::string& time = "10:00:00") {
    addRow(*engine::Form20->AlertingServers,
           {domain + name, name, domain, time, "12/12/2026", type, text, "False", "1"});
  }
  static void addDevice(const std::string& host, const std::string& image,
                        const std::string& category) {
    addRow(*engine::Form20->GenericDevice, {host, "OFFICE", "10.0.0.9", category, image});
    addInfo("OFFICE", host, category, "Generic Device");
  }

  void fillTables() {
    addInfo("OFFICE", "\\\\ALPHA", "PDC", "Windows 2000", "Domain controller");
    addInfo("OFFICE", "\\\\BETA", "BDC", "Windows NT");
    addInfo("OFFICE", "\\\\DESK07", "Workstation", "Windows XP");
    addInfo("OFFICE", "\\\\MAILHOST", "Server", "Windows .Net", "Mail relay");
    addInfo("OFFICE", "\\\\OLDBOX", "", "");
    addInfo("OFFICE", "\\\\TWIN", "Server", "Windows 2000");
    for (const char* name : {"\\\\ALPHA", "\\\\BETA", "\\\\DESK07", "\\\\MAILHOST", "\\\\NEWBOX"})
      addItem("OFFICE", name);
    addItem("LAB", "\\\\TWIN");
    addMaintenance("OFFICE", "\\\\BETA");
    addMaintenance("OFFICE", "\\\\DESK07");
    addOpenAlert("OFFICE", "\\\\MAILHOST", "Service", "Service \"SMTPSVC\" is not running");
    addOpenAlert("OFFICE", "\\\\DESK07", "PING", "Request timed out");
    addOpenAlert("OFFICE", "\\\\OLDBOX", "Disk", "Free space on C: below 10%");
    addOpenAlert("LAB", "\\\\TWIN", "PING", "Request timed out");
    addDevice("core-switch", "1", "Switch");
    addDevice("www.example.org", "8", "Web Site");
    addDevice("edge-router", "3", "Router");
    addDevice("damaged-dev", "12", "Hub");
    addItem("OFFICE", "core-switch");
    addItem("OFFICE", "edge-router");
    addMaintenance("OFFICE", "edge-router");
    addOpenAlert("OFFICE", "www.example.org", "URL", "Page not found");
  }

  // ---- the views
  static vcl::TListItem* entry(vcl::TListView* view, const std::string& caption) {
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (view->Items()->Item(i)->Caption() == caption) return view->Items()->Item(i);
    return nullptr;
  }
  // Selects and focuses an entry, as a user's click does.
  static vcl::TListItem* select(vcl::TListView* view, const std::string& caption) {
    vcl::TListItem* e = entry(view, caption);
    if (!e) {
      ADD_FAILURE() << "no entry " << caption << " in " << view->Name();
      return nullptr;
    }
    view->SetSelected(e);
    e->SetFocused(true);
    return e;
  }
  // "caption image [details|...]" of every entry, in view order.
  static std::vector<std::string> entries(vcl::TListView* view) {
    std::vector<std::string> out;
    for (int i = 0; i < view->Items()->Count(); ++i) {
      vcl::TListItem* e = view->Items()->Item(i);
      std::string line = e->Caption() + " " + std::to_string(e->ImageIndex());
      if (e->SubItems()->Count() > 0) {
        line += " [";
        for (int d = 0; d < e->SubItems()->Count(); ++d)
          line += (d ? "|" : "") + e->SubItems()->Get(d);
        line += "]";
      }
      out.push_back(line);
    }
    return out;
  }
  // Browses from the top of the network into OFFICE by double-clicks.
  void browseOffice() {
    form->LoadNetworkResources(nullptr);
    select(form->serverview, kNet);
    form->serverview->DblClick();
    ProcessMessages();
    select(form->serverview, "OFFICE");
    form->serverview->DblClick();
    ProcessMessages();
  }

  testing_support::WinHostModel model;
  console::TForm1* form = nullptr;
};

// Whether picture shows inside rect of shot: every opaque pixel of the
// picture, at some place in the rectangle, within a small tolerance.
inline bool showsPicture(const QImage& shot, const QRect& rect, const QImage& picture) {
  const QImage s = shot.convertToFormat(QImage::Format_ARGB32);
  const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
  const QRect area = rect.intersected(s.rect());
  auto close = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
           std::abs(qBlue(a) - qBlue(b)) <= 3;
  };
  for (int y = area.top(); y + p.height() <= area.bottom() + 1; ++y)
    for (int x = area.left(); x + p.width() <= area.right() + 1; ++x) {
      bool all = true;
      for (int py = 0; py < p.height() && all; ++py)
        for (int px = 0; px < p.width() && all; ++px) {
          QRgb want = p.pixel(px, py);
          if (qAlpha(want) == 255 && !close(want, s.pixel(x + px, y + py))) all = false;
        }
      if (all) return true;
    }
  return false;
}

}  // namespace console_testing
