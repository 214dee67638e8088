#pragma once
// The real Kelbrook on a desktop, on the host model an installation gets
// (share/winhost.json beside the program: the domain OMBRELEC with its
// servers OMBDC01 and OMBSRV01), this computer named VANTOPC so that the
// console's network view lists it after the two servers. The items manager
// of a system is opened as a user opens it, by double clicks down the
// view (the provider, the domain, the system), its tabs clicked, and what
// a region of a window shows read from the screen.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/engine/console_windows_on_desktop.h"
#include "tests/support/winhost_model.h"

namespace testing_support {

class ItemsManagerInTheProgram : public ConsoleOnDesktop {
 protected:
  struct Point {
    int x, y;
  };
  // The view's entries of the domain, in the console's client area: the
  // first (also where the provider and the domain were) and the next two.
  static constexpr Point kFirstEntry{250, 110}, kSecondEntry{322, 110}, kThirdEntry{394, 110};
  // In the items manager's client area: the tabs (as the bar first shows),
  // the drive list's first and second row and its Add; the disk dialog's
  // Add.
  static constexpr Point kServicesTab{217, 23}, kDiskSpaceTab{573, 23}, kFirstDrive{100, 67},
      kSecondDrive{100, 86}, kAddDrive{586, 251}, kDialogAdd{433, 128};
  // The Event Log tab and its list of logs, in the manager's client area.
  static constexpr Point kEventLogTab{420, 23}, kEventLogCombo{150, 70};

  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    WinHostModel::remove();
  }

  // The model beside the program, this computer's services the model's
  // (none) whether this machine runs systemd or not; then changed.
  void writeModel(const std::function<void(nlohmann::json& model)>& change = {}) {
    const std::filesystem::path shipped =
        std::filesystem::path(program()).parent_path() / "share" / "winhost.json";
    std::ifstream in(shipped);
    ASSERT_TRUE(in) << shipped;
    nlohmann::json model = nlohmann::json::parse(in);
    model["local"]["name"] = "VANTOPC";
    model["local"]["backends"]["services"] = "model";
    if (change) change(model);
    WinHostModel::writeText(model.dump(2));
  }

  // The items manager of the system at entry of the view, from the
  // provider and the domain, once its window (of the title pattern) is on
  // top; 0 when it did not come.
  X11Desktop::Window openSystem(Point entry, const std::string& title) {
    for (int i = 0; i < 2; ++i)
      if (!browseInto(kFirstEntry.x, kFirstEntry.y)) return 0;
    if (!desktop.doubleClick(console, entry.x, entry.y)) return 0;
    return onTop(title);
  }
  bool click(X11Desktop::Window w, Point p) { return desktop.click(w, p.x, p.y); }
  // Clicks a tab (not the one shown) and waits until its page is shown
  // with what it read.
  bool showTab(X11Desktop::Window w, Point tab) {
    const QImage before = look(w);
    return click(w, tab) && !changedFrom(w, before).isNull();
  }

  // The screen's picture (kept as build/test-output/x11/<name>.png).
  QImage screen(const std::string& picture) {
    QImage shot;
    shot.load(QString::fromStdString(desktop.picture(picture)));
    return shot;
  }
  // Pixels in a rectangle of w's client area on a screen picture that
  // pass the test; -1 when the window or the picture is missing.
  int pixelsIn(X11Desktop::Window w, const QImage& shot, int left, int top, int right, int bottom,
               const std::function<bool(QRgb)>& counts) {
    const auto frame = desktop.geometry(w);
    if (!frame || shot.isNull()) return -1;
    int n = 0;
    for (int y = frame->y + top; y < frame->y + bottom; ++y)
      for (int x = frame->x + left; x < frame->x + right; ++x)
        if (counts(shot.pixel(x, y))) ++n;
    return n;
  }
  // Pixels in a rectangle of w's client area on a screen picture that
  // stand out from the rectangle's most frequent colour (its background,
  // whether the row is selected or not): what is drawn on it.
  int markedIn(X11Desktop::Window w, const QImage& shot, int left, int top, int right,
               int bottom) {
    std::map<QRgb, int> counts;
    if (pixelsIn(w, shot, left, top, right, bottom, [&](QRgb p) { return ++counts[p] > 0; }) < 0)
      return -1;
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
      if (n > most) background = colour, most = n;
    return pixelsIn(w, shot, left, top, right, bottom, [background](QRgb p) {
      return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                 std::abs(qBlue(p) - qBlue(background)) >=
             120;
    });
  }
  // Dark pixels (text) in a rectangle of w's client area, on the screen.
  int inkIn(X11Desktop::Window w, int left, int top, int right, int bottom,
            const std::string& picture) {
    return pixelsIn(w, screen(picture), left, top, right, bottom,
                    [](QRgb p) { return qGray(p) < 100; });
  }
  // The system's items, a line each: fields of each row.
  std::string items(const std::string& system, const std::string& fields = "MonitorType, Def1") {
    return sql("select " + fields + " from CurrentMonitoringItems where ServerDomainName = "
               "'OMBRELEC\\\\" + system + "' order by MonitorRef;");
  }
};

}  // namespace testing_support
