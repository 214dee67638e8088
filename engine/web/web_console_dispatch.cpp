// What the web console answers to each request: authentication first, then
// the pages, the virtual folder, and the files of the web folder with their
// 403 and 404 answers.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/database_module.h"
#include "engine/web/web_console_form.h"
#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"

namespace engine {

namespace {

constexpr const char* kAuthFailedPage =
    "<html><head><title>Error</title></head><body><h1>Authentication failed</h1>\r"
    "Check the demo source code to discover the password:<br><ul><li>Search for "
    "<b>AuthUsername</b> in <b>Main</b>!</ul></body></html>";

constexpr const char* kAccessDeniedPage =
    "<html><head><title>Error</title></head><body><h1>Access denied</h1>\r"
    "You do not have sufficient priviligies to access this document.</body></html>";

// A request's text as it may go into the log: no line breaks or other
// control bytes, and not too long.
std::string forLog(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 200)) out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  if (text.size() > 200) out += "...";
  return out;
}

// The path's parts after "." and ".." are applied as text, relative to the
// web folder; false when it climbs above the web folder.
bool webRelativeParts(const std::string& document, std::vector<std::string>& parts) {
  size_t start = 0;
  while (start <= document.size()) {
    size_t end = document.find('/', start);
    if (end == std::string::npos) end = document.size();
    const std::string part = document.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

void TfmHTTPServerMain::HTTPServerCommandGet(http::THTTPContext&, http::THTTPRequestInfo& request,
                                             http::THTTPResponseInfo& response) {
  if (!authorised(request, response)) return;
  if (consolePage(request, response)) return;
  if (rtl::LowerCase(request.Document()).rfind("/session", 0) == 0) {
    ServeVirtualFolder(request, response);
    return;
  }
  serveFile(request, response);
}

void TfmHTTPServerMain::refuse(const http::THTTPRequestInfo& request,
                               http::THTTPResponseInfo& response, int code,
                               const std::string& why) {
  response.SetResponseNo(code);
  if (code == 401) {
    response.SetAuthRealm(kAuthRealm);
    response.SetContentText(kAuthFailedPage);
  } else if (code == 403) {
    response.SetContentText(kAccessDeniedPage);
  } else {
    response.SetContentText("<html><head><title>Error</title></head><body><h1>" +
                            response.ResponseText() + "</h1></body></html>");
  }
  rtl::log::warning("Web console: refused " + forLog(request.Command()) + " " +
                    forLog(request.Document()) + " from " + request.RemoteIP() + ":" +
                    std::to_string(request.RemotePort()) + " with " + std::to_string(code) + " (" +
                    why + ")");
}

// Every path, the pages and their commands included, when the preferences
// ask for authentication: a request without credentials is refused too, so
// that empty settings do not let everybody in unasked.
bool TfmHTTPServerMain::authorised(const http::THTTPRequestInfo& request,
                                   http::THTTPResponseInfo& response) {
  const TWebSettings settings = readWebSettings();
  if (!settings.RequireAuth) return true;
  if (request.AuthExists() && request.AuthUsername() == settings.AuthUser &&
      request.AuthPassword() == settings.AuthPassword)
    return true;
  refuse(request, response, 401,
         request.AuthExists() ? "wrong user name or password" : "no credentials");
  return false;
}

bool TfmHTTPServerMain::consolePage(const http::THTTPRequestInfo& request,
                                    http::THTTPResponseInfo& response) {
  const std::string& path = request.Document();
  // The pages that work on something take it as the whole query.
  const bool hasArgument = request.Params().Count() > 0;
  const std::string argument = hasArgument ? request.FirstParam() : std::string();
  // HEAD asks what a page is like; it must not dismiss, switch or command
  // anything (a link checker or a prefetching proxy sends it unasked). It
  // gets the page that shows the state as it stands.
  const bool acts = request.Command() != "HEAD";
  TWebPage HTML;
  if (path == "/overview") {
    CreateOverviewPage(HTML);
  } else if (path == "/overviewsmall") {
    CreateOverviewPageSmall(HTML);
  } else if (path == "/control") {
    WebControl(HTML);
  } else if (path == "/") {
    WelcomePage(HTML);
  } else if (path == "/serverdetail") {
    if (hasArgument) CreateServerDetailPage(HTML, argument);
  } else if (path == "/dismissalert") {
    if (hasArgument) DismissAlert(HTML, argument);
  } else if (path == "/confimdismissalert") {
    if (hasArgument && acts)
      ConfirmDismissAlert(HTML, argument);
    else if (hasArgument)
      CreateServerDetailPage(HTML, alertSystemKey(argument));
  } else if (path == "/maintenance") {
    if (hasArgument && acts)
      SwitchMaintenanceMode(HTML, argument);
    else if (hasArgument)
      CreateServerDetailPage(HTML, argument);
  } else if (path == "/command") {
    if (hasArgument && acts)
      CommandManagement(HTML, argument);
    else if (hasArgument)
      WebControl(HTML);
  } else {
    return false;
  }
  // A page that needs a query and came without one has nothing to show.
  if (HTML.Empty()) vcl::Beep();
  response.SetContentPieces(HTML.TakePieces());
  return true;
}

std::string TfmHTTPServerMain::alertSystemKey(const std::string& reference) {
  if (!Form20 || reference.empty() || reference.size() > 18 ||
      reference.find_first_not_of("0123456789") != std::string::npos)
    return std::string();
  db::TTable& alerts = *Form20->AlertingServers;
  return alerts.Locate("AlertRef", reference) ? alerts.FieldByName("ConectDomainServer").AsString()
                                              : std::string();
}

void TfmHTTPServerMain::ServeVirtualFolder(const http::THTTPRequestInfo& request,
                                           http::THTTPResponseInfo& response) {
  response.SetContentType("text/HTML");
  std::string page = "<html><head><title>Virtual folder</title></head><body>";
  // Sessions are never kept, so there is none to show or close.
  if (rtl::LowerCase(request.Params().Values("action")) == "close")
    page += "<h1>Session cleared</h1><p><a href=\"/sessions\">Back</a></p>";
  else
    page += "<p color=#FF000>No session</p>";
  page += "</body></html>";
  response.SetContentText(page);
}

namespace {

// The deepest folder of path that exists, resolved; "" when none does.
std::string resolvedExistingPart(std::string path) {
  for (;;) {
    std::string resolved = resolvedFolder(path);
    if (!resolved.empty()) return resolved;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::string();
    path.erase(slash);
  }
}

}  // namespace

// The file is looked for with every link followed, and served only when what
// it resolves to lies inside the web folder (compared exactly, as the file
// system does) and outside its certificate folder. A path that leads out of
// the web folder is refused alike whether or not something is there, so the
// answer tells nothing about the files outside.
void TfmHTTPServerMain::serveFile(const http::THTTPRequestInfo& request,
                                  http::THTTPResponseInfo& response) {
  std::string document = request.Document();
  if (document.empty() || document[0] != '/') document.insert(0, "/");

  std::vector<std::string> parts;
  if (!webRelativeParts(document, parts)) {
    refuse(request, response, 403, "outside the web folder");
    return;
  }
  // The certificate folder by its name, whether or not the file is there.
  if (!parts.empty() && rtl::LowerCase(parts[0]) == "cert") {
    refuse(request, response, 403, "the certificate folder");
    return;
  }
  // A file that may be served is found at once; anything else is looked
  // into below.
  if (std::optional<WebFiles::Found> found = files_.Find(webInstallPath(), document)) {
    try {
      response.ServeFile(std::move(found->fd), found->path);
      return;
    } catch (const http::EHTTPServerError&) {
      // Looked into below.
    }
  }

  const std::string root = resolvedFolder(WebFolder());
  if (root.empty()) {
    refuse(request, response, 404, "no web folder");
    return;
  }
  const std::string certFolder = resolvedFolder(CertFolder());
  std::string file = resolvedFolder(root + document);
  if (file.empty()) {
    // Nothing there: a link on the way may still lead out of the folder.
    const std::string existing = resolvedExistingPart(root + document);
    if (existing != root && !within(existing, root)) {
      refuse(request, response, 403, "outside the web folder");
      return;
    }
    refuse(request, response, 404, "no such file");
    return;
  }
  if (file != root && !within(file, root)) {
    refuse(request, response, 403, "outside the web folder");
    return;
  }
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (file == certFolder || within(file, certFolder)) {
      refuse(request, response, 403, "the certificate folder");
      return;
    }
    file = resolvedFolder(file + "/index.html");
    if (!file.empty() && !within(file, root)) {
      refuse(request, response, 403, "outside the web folder");
      return;
    }
  }
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    refuse(request, response, 404, "no such file");
    return;
  }
  if (within(file, certFolder)) {
    refuse(request, response, 403, "the certificate folder");
    return;
  }
  if (access(file.c_str(), R_OK) != 0) {
    refuse(request, response, 403, "not readable");
    return;
  }
  try {
    response.ServeFile(file);
  } catch (const http::EHTTPServerError&) {
    refuse(request, response, 404, "cannot be opened");
  }
}

}  // namespace engine
