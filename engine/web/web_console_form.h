#pragma once
// The web console: an HTTP (or HTTPS) server inside the program through
// which a browser views the monitored systems and their alerts, dismisses
// alerts, switches maintenance mode and starts, stops or triggers
// monitoring.
//
// It lives on the form "fmHTTPServerMain", which is never shown. The
// preferences' "Web Server Active" box creates it (its creation starts
// listening with the preferences' port, HTTPS and authentication settings)
// and frees it when cleared. Every request is answered on a thread of its
// own: the page builders read the database module's tables through that
// thread's cursors and build each page in a buffer of the request's own.
//
// What the server answers, by the request's document path:
// - With "Require Authentication" ticked, every path (pages, commands and
//   files alike) needs the preferences' user name and password as Basic
//   credentials; anything else gets 401 with the realm kAuthRealm.
// - "/", "/overview", "/overviewsmall", "/control", and with a query
//   "/serverdetail", "/dismissalert", "/confimdismissalert", "/maintenance"
//   and "/command" (compared with case): the pages (web_pages_*.cpp). HEAD
//   changes nothing: it gets the page that shows the state as it stands.
// - A path starting with "/session" (any case): the virtual folder page.
// - Anything else: a file of the web folder (the installation folder's
//   "web"), or the "index.html" of a folder. A path that leads (".." parts
//   applied, links followed) outside the web folder, whether or not
//   something is there, or into its certificate folder, gets 403; a path
//   inside that names nothing gets 404.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/web/web_files.h"
#include "engine/web/web_pages.h"
#include "platform/http/http_server.h"
#include "platform/http/ssl_intercept.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/timer.h"

namespace engine {

// What the web console starts and stops in the engine, the scheduler and the
// console: each is an empty function until the program fills it
// (connectWebConsole); an empty call does nothing and an empty question
// answers false. Read from the connection threads; set once before the web
// console is created.
struct WebConsoleSeams {
  // Start monitoring: the engine's hidden button Button3.
  std::function<void()> StartMonitoring;
  // Stop monitoring: the engine's tray item StopScanning1.
  std::function<void()> StopMonitoring;
  // One immediate pass: the console's "Monitor Now" button SpeedButton2.
  std::function<void()> MonitorNow;
  // Whether monitoring is on: the engine's scheduler timer Timer3 is enabled.
  std::function<bool()> MonitoringOn;
};

extern WebConsoleSeams WebSeams;

// Fills WebSeams with the engine's and the console's operations (each run on
// the main thread, the web console's thread waiting for it) and the engine's
// web console calls (engine::Seams: WebConsoleExists, CreateWebConsole,
// FreeWebConsole), which the preferences' web server box uses. Once, at
// program start.
void connectWebConsole();

// The realm of the 401 answer.
inline constexpr const char* kAuthRealm = "Indy http server demo";

// The settings the web console reads, live, from the preferences form
// (Form9); its defaults when there is none.
struct TWebSettings {
  std::string Port = "8080";          // Edit4: WebPort
  bool UseSsl = false;                // CheckBox18: WebUseSsl
  bool RequireAuth = false;           // CheckBox20: WebRequireAuth
  std::string AuthUser;               // Edit15: WebAuthUser
  std::string AuthPassword;           // Edit16: WebAuthPassword
  std::string RefreshSeconds = "60";  // SpinEdit1: WebRefreshSeconds
  bool AutoRefresh = false;           // CheckBox7: WebAutoRefresh
};
TWebSettings readWebSettings();

class TfmHTTPServerMain : public vcl::TForm {
 public:
  explicit TfmHTTPServerMain(vcl::TComponent* owner);

  // The listening switch ("&Activate"): Checked while listening.
  struct TActivateAction {
    const char* Caption = "&Activate";
    std::atomic<bool> Checked{false};
  };

  http::THTTPServer* HTTPServer;
  http::TServerInterceptOpenSSL* IdServerInterceptOpenSSL;
  TActivateAction acActivate;
  // Rebuilds the status overview every WebRefreshSeconds: ticks on the main
  // thread, rebuilds on a thread of its own, so the console never waits for
  // it.
  vcl::TTimer* Timer1;

  // Starts listening when not listening, else stops. A failure (a port in
  // use, a port setting that is no port number, certificate files that
  // cannot be used) leaves it not listening; it is written to the program
  // log and to the preferences' web server status, never raised.
  void acActivateExecute();
  // Stops listening (if listening), waiting for the requests being answered;
  // on the main thread it keeps running the calls those requests send it
  // meanwhile. Then the form can be freed.
  void StopListening();

  // Answers one request, on the connection's thread.
  void HTTPServerCommandGet(http::THTTPContext& context, http::THTTPRequestInfo& request,
                            http::THTTPResponseInfo& response);
  // The pass phrase of the private key file.
  void GetKeyPassword(std::string& password);
  // The content type of a file, by its extension (/etc/mime.types).
  std::string GetMIMEType(const std::string& fileName) const;

  // What the last activation or stop came to ("Listening on port 8080
  // (HTTP).", "Not running: ..."), as shown in the preferences.
  std::string StatusText() const;
  // The port listened on (the one the system chose when WebPort is "0");
  // 0 while not listening.
  int ListeningPort() const;

  // ---- the pages (web_pages_*.cpp); each adds its page to HTML, which the
  // request handler sends. Any thread.
  void WelcomePage(TWebPage& HTML);
  void CreateOverviewPage(TWebPage& HTML);
  void CreateOverviewPageSmall(TWebPage& HTML);
  // Key: a system key, the domain name followed by "\\" and the system name.
  void CreateServerDetailPage(TWebPage& HTML, const std::string& key);
  // Reference: the AlertRef of an "AlertingServers" row.
  void DismissAlert(TWebPage& HTML, const std::string& reference);
  void ConfirmDismissAlert(TWebPage& HTML, const std::string& reference);
  void SwitchMaintenanceMode(TWebPage& HTML, const std::string& key);
  void WebControl(TWebPage& HTML);
  // "startmonitoring", "stopmonitoring" or "monitornow"; other words do nothing.
  void CommandManagement(TWebPage& HTML, const std::string& word);

  // The installation folder's web folder and its certificate folder, as
  // Linux paths without a trailing separator.
  std::string WebFolder() const;
  std::string CertFolder() const;

 private:
  void FormCreate();
  void FormDestroy();
  void Timer1Timer();
  void reportStatus(const std::string& text, bool failed);
  void stopServer();
  void installSsl();

  // web_console_dispatch.cpp
  bool authorised(const http::THTTPRequestInfo& request, http::THTTPResponseInfo& response);
  bool consolePage(const http::THTTPRequestInfo& request, http::THTTPResponseInfo& response);
  void ServeVirtualFolder(const http::THTTPRequestInfo& request, http::THTTPResponseInfo& response);
  void serveFile(const http::THTTPRequestInfo& request, http::THTTPResponseInfo& response);
  // The system key of an alert reference, "" when it names no alert.
  std::string alertSystemKey(const std::string& reference);
  void refuse(const http::THTTPRequestInfo& request, http::THTTPResponseInfo& response, int code,
              const std::string& why);

  mutable std::mutex statusMutex_;
  std::string status_;
  WebFiles files_;
  std::thread refresher_;
  std::atomic<bool> refreshing_{false};
};

extern TfmHTTPServerMain* fmHTTPServerMain;

// The installation folder (TEngine.InstallPath), ending with a separator.
std::string webInstallPath();

// The HTTPS files of the certificate folder ("web\\cert\\"), all PEM.
inline constexpr const char* kCACertFile = "CAcert.pem";
inline constexpr const char* kServerCertFile = "Pelqcert.pem";
inline constexpr const char* kServerKeyFile = "Pelqkey.pem";
// The pass phrase the private key file is encrypted with.
inline constexpr const char* kKeyPassPhrase = "zoqv";

// A new installation ships no private key: when the certificate folder holds
// neither the server certificate nor its key, a self-signed certificate for
// this computer's name and a new key, encrypted with kKeyPassPhrase, are
// made there, with the certificate also as the CA file (when that is
// missing). Creates the folder when needed. True when files were made;
// false when the folder already had a certificate or key (left alone).
// http::ESSLError when they cannot be made.
bool ensureWebCertificate(const std::string& certFolder);

}  // namespace engine
