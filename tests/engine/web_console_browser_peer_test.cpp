// The status overview in a real browser: headless Chromium loads it, with
// its pictures, from the web console and saves what it shows under the
// build folder's test-output/engine/ (look at it after a change to the
// pages).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>

#include "tests/engine/web_console_fixture.h"

namespace {

namespace fs = std::filesystem;
using web_console_test::WebConsoleTest;

// <build>/test-output/engine, beside <build>/tests where this program is.
fs::path outputFolder() {
  fs::path folder =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-output" / "engine";
  fs::create_directories(folder);
  return folder;
}

class WebConsoleBrowser : public WebConsoleTest {
 protected:
  // Chromium's picture of the page at target, or a null image.
  QImage screenshot(const std::string& target, const std::string& name) {
    const fs::path file = outputFolder() / (name + ".png");
    fs::remove(file);
    testing_support::TempDir profile;
    http_test::ProcessResult run = http_test::runProcess(
        {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--user-data-dir=" + profile.str(), "--screenshot=" + file.string(),
         "--window-size=1024,768", url(target)},
        "", 90000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(fs::exists(file)) << run.err;
    return QImage(QString::fromStdString(file.string()));
  }
};

// Pixels of the picture close to a colour.
int pixelsLike(const QImage& image, QColor colour, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance &&
          std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

TEST_F(WebConsoleBrowser, ChromiumShowsTheOverviewWithItsPictures) {
  for (const char* system : {"FILESERVER", "MAILSERVER", "WEBSERVER", "ROUTER01", "BACKUP"})
    item(system);
  alert("MAILSERVER", "SMTP port 25 did not answer", "91", "09:15:00");
  maintenance("BACKUP");
  rebuild();
  consoleWindow();
  console::Form1->Label6->SetCaption("09:15:00");
  console::Form1->Label7->SetCaption("09:20:00");
  startConsole();
  ASSERT_GT(port(), 0);

  const QImage page = screenshot("/overview", "web_console_overview");
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 1024);
  EXPECT_EQ(page.height(), 768);
  // The alerting system's red name cell, and the pictures: the ticks (green),
  // the maintenance spanner (amber) and the logo (blue) came from the web
  // folder.
  EXPECT_GT(pixelsLike(page, QColor(255, 0, 0), 10), 500);
  EXPECT_GT(pixelsLike(page, QColor(40, 160, 40)), 100);
  EXPECT_GT(pixelsLike(page, QColor(240, 170, 20)), 50);
  EXPECT_GT(pixelsLike(page, QColor(30, 70, 170)), 100);
}

}  // namespace
