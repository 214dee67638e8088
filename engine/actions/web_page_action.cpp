// "WEBPage": a status page published on the web console's folder, built
// from a template, and/or sent to an FTP server.
//
// Folders under the installation folder: "web\" (the web console's pages,
// "Static"), "webs\Published\" ("Dynamic" without FTP) and "webs\Temp\"
// (a "Dynamic" page while it is uploaded; deleted however the upload ends).

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/actions/action_context.h"
#include "engine/actions/web_page.h"
#include "engine/notification_dispatch.h"
#include "engine/text_templates.h"
#include "engine/web/web_pages.h"
#include "net/ftp_client.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string withTokenReplaced(std::string text, const std::string& token,
                              const std::string& value) {
  std::size_t at = 0;
  while ((at = text.find(token, at)) != std::string::npos) {
    text.replace(at, token.size(), value);
    at += value.size();
  }
  return text;
}

// Lines of a text file, with LF or CR LF ends. Only a regular file is
// read (a FIFO or a device named as the source never holds the alert up).
std::vector<std::string> readLines(const std::string& file, const std::string& shown) {
  std::string text;
  try {
    text = rtl::readRegularFile(file);
  } catch (const rtl::EFileRefused& e) {
    throw std::runtime_error("Cannot open file \"" + shown + "\": " + e.what());
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Pages are made under a temporary name beside the page and renamed over
// it: the old page stays when making the new one fails, and no reader (nor
// a restart after a crash) ever finds half a page.
fs::path partFile(const fs::path& page) {
  return page.parent_path() / ("." + page.filename().string() + ".part");
}

// The part file is made afresh (rtl::writeNewFile): whatever sits at its
// name, one left by a killed run or a FIFO that an open for writing would
// wait on for ever, is replaced, never opened.
void putInPlace(const fs::path& part, const fs::path& page, const std::string& text) {
  rtl::writeNewFile(part.string(), text);
  std::error_code ec;
  fs::rename(part, page, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw std::runtime_error(ec.message());
  }
}

void copyReplacing(const fs::path& from, const fs::path& to) {
  const std::string content = rtl::readRegularFile(from.string());
  try {
    putInPlace(partFile(to), to, content);
  } catch (const std::exception&) {
    throw std::runtime_error("cannot write \"" + to.string() + "\"");
  }
}

void writeReplacing(const fs::path& page, const std::string& text, const std::string& shown) {
  try {
    putInPlace(partFile(page), page, text);
  } catch (const std::exception&) {
    throw std::runtime_error("Cannot create file \"" + shown + "\".");
  }
}

}  // namespace

void CreateDnxWebPage(const std::string& sourceFile, const std::string& destinationFolder,
                      const std::string& serverName, const std::string& domainName,
                      const std::string& alertType, const std::string& description,
                      const rtl::TDateTime& now) {
  const std::vector<std::string> lines =
      readLines(rtl::mapWindowsPath(sourceFile), sourceFile);
  const std::string updated = htmlEscape(rtl::DateToStr(now) + " " + rtl::TimeToStr(now));
  std::string page;
  for (const std::string& line : lines) {
    // What a monitored server answered is text in the page, never markup.
    page += withTokenReplaced(DynamicText(
                                  line, serverName, domainName, alertType, description,
                                  [now] { return now; }, htmlEscape),
                              "<%PageLastUpdated%>", updated);
    page += "\r\n";
  }
  const std::string target = destinationFolder + rtl::ExtractFileName(sourceFile);
  const fs::path path = rtl::mapWindowsPath(target);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  writeReplacing(path, page, target);
}

namespace {

constexpr int kUploadTimeoutSeconds = 30;
constexpr int kLogoffAfterFailureSeconds = 1;

void upload(const NotificationRow& row, const std::string& localFile, const std::string& tempPage,
            ActionContext& context) {
  net::TinetFTP& ftp = context.Ftp();
  AlertFacilities& alerting = context.Alerting();
  auto removeTemp = [&] {
    if (!tempPage.empty()) {
      std::error_code ec;
      fs::remove(rtl::mapWindowsPath(tempPage), ec);
    }
  };
  ftp.SetTimeout(kUploadTimeoutSeconds);
  // Pages travel byte for byte: CR LF ends stay as built.
  ftp.SetTransferMode(net::TinetftpTransferModes::tmBinary);
  ftp.OnEndTransfer = [&](vcl::TObject*) { removeTemp(); };
  ftp.OnError = [&](vcl::TObject*, int, const std::string& description) {
    alerting.ShowError("Unable to publish file to FTP server. " + description);
    removeTemp();
  };
  ftp.SetLocalFile(rtl::mapWindowsPath(localFile));
  ftp.SetRemoteHost(row.def[3]);
  ftp.SetRemotePort(alerting.FtpPort());
  ftp.SetRemoteFile(row.def[5]);
  ftp.SetUser(row.def[6]);
  ftp.SetPassword(row.def[7]);
  try {
    ftp.Logon();
    if (!row.def[4].empty()) ftp.SetRemotePath(row.def[4]);
    ftp.Upload();
    ftp.Logoff();
  } catch (...) {
    removeTemp();
    // The next publication starts with a fresh connection. Its QUIT is a
    // courtesy: a server that has stopped answering must not hold the
    // alert up for another whole time-out.
    try {
      ftp.SetTimeout(kLogoffAfterFailureSeconds);
      if (ftp.Connected()) ftp.Logoff();
    } catch (...) {
    }
    ftp.OnEndTransfer = nullptr;
    ftp.OnError = nullptr;
    throw;
  }
  removeTemp();
  ftp.OnEndTransfer = nullptr;
  ftp.OnError = nullptr;
}

}  // namespace

void webPageAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string& source = row.def[0];
  const bool dynamic = row.def[1] == "Dynamic";
  const bool isStatic = row.def[1] == "Static";
  const bool ftp = row.def[2] == "FTP";
  const bool noFtp = row.def[2] == "NoFTP";
  const std::string install = context.Alerting().InstallPath();
  const std::string name = rtl::ExtractFileName(source);
  const std::string tempFolder = install + "webs\\Temp\\";
  ActionContext::SetTarget(source);

  if (dynamic && noFtp)
    CreateDnxWebPage(source, install + "webs\\Published\\", alert.server, alert.domain,
                     alert.alertType, alert.description, context.Now());
  // A step that did nothing is this row's failure, told once the other
  // steps (the upload of the same page) had their turn.
  std::string failure;
  if (isStatic) {
    const fs::path from = rtl::mapWindowsPath(source);
    const fs::path to = rtl::mapWindowsPath(install + "web\\" + name);
    std::error_code ec;
    const bool same = fs::equivalent(from, to, ec);
    if (!same) {
      try {
        copyReplacing(from, to);
      } catch (const std::exception& e) {
        failure = "\"" + source + "\" not copied to the web folder: " + e.what();
        context.Alerting().ShowError("Unable to publish file to Vantorel Web server.");
      }
    }
  }
  if (dynamic && ftp) {
    CreateDnxWebPage(source, tempFolder, alert.server, alert.domain, alert.alertType,
                     alert.description, context.Now());
    upload(row, tempFolder + name, tempFolder + name, context);
  }
  if (ftp && isStatic) {
    // Only a regular file is sent: the FTP client would read a FIFO or a
    // device without end.
    rtl::openRegularFile(rtl::mapWindowsPath(source));
    upload(row, source, {}, context);
  }
  if (!failure.empty()) throw std::runtime_error(failure);
}

ENGINE_REGISTER_ACTION(web_page, "WEBPage", webPageAction)

}  // namespace engine
