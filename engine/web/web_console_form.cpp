// The web console's form: creation from the preferences, listening on and
// off, the overview's refresh timer, and how the rest of the program is
// reached from it.

#include "engine/web/web_console_form.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace engine {

// Null while no web console exists. CreateWebConsole assigns it once the constructor has returned,
// so code that runs during the creation still finds null here.
TfmHTTPServerMain* fmHTTPServerMain = nullptr;
WebConsoleSeams WebSeams;

namespace {

// The web console's threads wait for these: the page that follows shows the
// state they leave.
void onMainThread(const std::function<void()>& fn) {
  // Capturing fn by reference works because the calling thread stays blocked here until fn has
  // run.
  vcl::RunOnMainThread([&fn] { fn(); });
}

}  // namespace

void connectWebConsole() {
  // Once exit has begun the commands do nothing: the tables are closing.
  WebSeams.StartMonitoring = [] {
    onMainThread([] {
      // Exit is tested inside the sent call, on the main thread, because it may begin while the
      // request's thread is still waiting for its turn.
      if (Engine && !Engine->Exiting()) Engine->Button3->Click();
    });
  };
  WebSeams.StopMonitoring = [] {
    onMainThread([] {
      if (Engine && !Engine->Exiting()) Engine->StopScanning1->Click();
    });
  };
  WebSeams.MonitorNow = [] {
    onMainThread([] {
      // A missing Engine does not prevent this pass; only an Engine that is exiting does.
      if (console::Form1 && !(Engine && Engine->Exiting())) console::Form1->SpeedButton2->Click();
    });
  };
  WebSeams.MonitoringOn = [] { return Engine && Engine->Timer3->Enabled(); };

  Seams.WebConsoleExists = [] { return fmHTTPServerMain != nullptr; };
  Seams.CreateWebConsole = [] {
    // A second call keeps the existing form, so one server at most is made this way.
    if (!fmHTTPServerMain) fmHTTPServerMain = new TfmHTTPServerMain(vcl::Application);
  };
  Seams.WebConsolePort = [] {
    // This is the configured port, not the bound one: with a port setting of "0" it stays 0 while
    // ListeningPort() gives the port the system chose.
    return fmHTTPServerMain ? fmHTTPServerMain->HTTPServer->DefaultPort() : 0;
  };
  Seams.WebConsoleListening = [] {
    return fmHTTPServerMain && fmHTTPServerMain->ListeningPort() != 0;
  };
  Seams.FreeWebConsole = [] {
    TfmHTTPServerMain* form = fmHTTPServerMain;
    if (!form) return;
    // Stopping comes first, since requests still being answered use the form. The global is
    // cleared before Free(), so nobody picks up a form that is going away.
    form->StopListening();
    fmHTTPServerMain = nullptr;
    form->Free();
  };
}

TWebSettings readWebSettings() {
  TWebSettings s;
  const console::TForm9* form = console::Form9;
  // Without the preferences form the defaults of TWebSettings stand, such as port "8080" and
  // refresh "60". Port and period are passed on as typed; whoever uses them parses and
  // range-checks them.
  if (!form) return s;
  s.Port = form->Edit4->Text();
  s.UseSsl = form->CheckBox18->Checked();
  s.RequireAuth = form->CheckBox20->Checked();
  s.AuthUser = form->Edit15->Text();
  s.AuthPassword = form->Edit16->Text();
  s.RefreshSeconds = form->SpinEdit1->Text();
  s.AutoRefresh = form->CheckBox7->Checked();
  return s;
}

std::string webInstallPath() {
  // The engine's own path wins; Form20's function is asked only while there is no Engine, and only
  // if it has been filled in. Callers append "web" directly, so the path has to end with a
  // separator.
  if (Engine) return Engine->InstallPath.get();
  if (Form20 && Form20->EngineInstallPath) return Form20->EngineInstallPath();
  return std::string();
}

// ---- the form --------------------------------------------------------------------------

TfmHTTPServerMain::TfmHTTPServerMain(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("fmHTTPServerMain");
  SetCaption("HTTP Server");
  SetClientWidth(400);
  SetClientHeight(300);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnDestroy = [this](vcl::TObject*) { FormDestroy(); };

  // The server, the intercept and the timer get the form as their owner, which frees them with it.
  HTTPServer = new http::THTTPServer(this);
  HTTPServer->SetName("HTTPServer");
  // This value holds until acActivateExecute() replaces it with the port from the preferences.
  HTTPServer->SetDefaultPort(8080);
  HTTPServer->OnCommandGet = [this](http::THTTPContext& context, http::THTTPRequestInfo& request,
                                    http::THTTPResponseInfo& response) {
    HTTPServerCommandGet(context, request, response);
  };

  IdServerInterceptOpenSSL = new http::TServerInterceptOpenSSL(this);
  IdServerInterceptOpenSSL->SetName("IdServerInterceptOpenSSL");
  IdServerInterceptOpenSSL->SetMethod(http::TSSLVersion::sslvSSLv23);

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  // Finishing comes last because FormCreate() uses the timer, the server and the intercept, which
  // must all exist by then.
  loading.Finish();
}

void TfmHTTPServerMain::FormCreate() {
  const TWebSettings settings = readWebSettings();
  // A refresh period that is no whole number leaves the overview to the
  // pass and the console; it does not keep the console from being served.
  try {
    const int seconds = rtl::StrToInt(settings.RefreshSeconds);
    // The accepted range is 1 to 86400 seconds. The longest period gives 86,400,000 milliseconds,
    // which still fits an int; an out-of-range number takes the same path as text that is no
    // number.
    if (seconds <= 0 || seconds > 24 * 3600) throw rtl::EConvertError("out of range");
    Timer1->SetInterval(seconds * 1000);
  } catch (const std::exception&) {
    Timer1->SetEnabled(false);
    rtl::log::warning("Web console: the refresh period \"" + settings.RefreshSeconds +
                      "\" is not a number of seconds; the overview is not refreshed by the web "
                      "console");
  }
  acActivateExecute();
}

void TfmHTTPServerMain::FormDestroy() {
  // The timer goes off first so that no tick can start another rebuild after the join. The join is
  // needed because the rebuild thread writes refreshing_ in this object, and destroying a
  // std::thread that is still joinable ends the program.
  Timer1->SetEnabled(false);
  if (refresher_.joinable()) refresher_.join();
  StopListening();
  if (fmHTTPServerMain == this) fmHTTPServerMain = nullptr;
}

void TfmHTTPServerMain::Timer1Timer() {
  // The rebuild reads every monitoring item; on the main thread the console
  // would stand still meanwhile. One at a time: a tick that finds the last
  // rebuild still running leaves it be.
  if (refreshing_.exchange(true)) return;
  // The previous thread cleared the flag as its last act, so this join is short. Assigning to a
  // std::thread that is still joinable would end the program.
  if (refresher_.joinable()) refresher_.join();
  try {
    refresher_ = std::thread([this] {
      try {
        web_effects::updateWeb();
      } catch (const std::exception& e) {
        rtl::log::swallowed("Web console: rebuilding the status overview", e);
      }
      refreshing_ = false;
    });
  } catch (const std::system_error& e) {
    // No thread runs to clear the flag in this case; left set, it would make every later tick
    // return at once.
    refreshing_ = false;
    rtl::log::swallowed("Web console: starting the overview's rebuild", e);
  }
}

std::string TfmHTTPServerMain::WebFolder() const {
  return rtl::mapWindowsPath(webInstallPath() + "web");
}

std::string TfmHTTPServerMain::CertFolder() const {
  return rtl::mapWindowsPath(webInstallPath() + "web\\cert");
}

void TfmHTTPServerMain::GetKeyPassword(std::string& password) {
  password = kKeyPassPhrase;
}

std::string TfmHTTPServerMain::GetMIMEType(const std::string& fileName) const {
  return HTTPServer->MIMETable().GetFileMIMEType(fileName);
}

std::string TfmHTTPServerMain::StatusText() const {
  std::lock_guard lock(statusMutex_);
  return status_;
}

int TfmHTTPServerMain::ListeningPort() const {
  // The port is read from the first binding, the only one acActivateExecute() adds.
  if (!HTTPServer->Active() || HTTPServer->Bindings().Count() == 0) return 0;
  return HTTPServer->Bindings()[0].Port();
}

void TfmHTTPServerMain::reportStatus(const std::string& text, bool failed) {
  {
    // The lock covers just the assignment, for StatusText() readers on other threads, and is
    // released before the logging and the label update.
    std::lock_guard lock(statusMutex_);
    status_ = text;
  }
  if (failed)
    rtl::log::error("Web console: " + text);
  else
    rtl::log::info("Web console: " + text);
  if (console::Form9) console::Form9->Label50->SetCaption(text);
}

// ---- listening -------------------------------------------------------------------------

void TfmHTTPServerMain::installSsl() {
  const std::string folder = CertFolder();
  // The files must be there before the intercept is given their paths. Failure to make them
  // throws, which acActivateExecute() turns into a "Not running" status.
  if (ensureWebCertificate(folder))
    rtl::log::info("Web console: made a self-signed certificate in \"" + folder + "\"");
  IdServerInterceptOpenSSL->SetMethod(http::TSSLVersion::sslvSSLv23);
  IdServerInterceptOpenSSL->SetRootCertFile(folder + "/" + kCACertFile);
  IdServerInterceptOpenSSL->SetCertFile(folder + "/" + kServerCertFile);
  IdServerInterceptOpenSSL->SetKeyFile(folder + "/" + kServerKeyFile);
  IdServerInterceptOpenSSL->OnGetPassword = [this](std::string& password) {
    GetKeyPassword(password);
  };
  HTTPServer->SetIntercept(IdServerInterceptOpenSSL);
}

void TfmHTTPServerMain::acActivateExecute() {
  // The switch is flipped before the work is done; the catch below sets it back when listening
  // fails.
  const bool on = !acActivate.Checked.load();
  acActivate.Checked = on;
  if (!on) {
    StopListening();
    HTTPServer->SetIntercept(nullptr);
    return;
  }
  const TWebSettings settings = readWebSettings();
  try {
    if (!HTTPServer->Active()) {
      // -1 stands for text that is no number, so "abc" and "70000" end in the same message. "0"
      // passes and lets the system choose.
      int port = -1;
      try {
        port = rtl::StrToInt(settings.Port);
      } catch (const rtl::EConvertError&) {
      }
      if (port < 0 || port > 65535)
        throw http::EHTTPServerError("the port \"" + settings.Port + "\" is not a port number");
      HTTPServer->Bindings().Clear();
      HTTPServer->SetDefaultPort(port);
      HTTPServer->Bindings().Add().SetIP("");
    }
    // The intercept is set or removed before activation, so the first connection already meets the
    // chosen protocol.
    if (settings.UseSsl)
      installSsl();
    else
      HTTPServer->SetIntercept(nullptr);
    HTTPServer->SetActive(true);
    // ListeningPort() is asked after activation because it returns 0 before that, and because the
    // setting may be "0".
    reportStatus("Listening on port " + std::to_string(ListeningPort()) +
                     (settings.UseSsl ? " (HTTPS)." : " (HTTP)."),
                 false);
  } catch (const std::exception& e) {
    acActivate.Checked = false;
    HTTPServer->SetIntercept(nullptr);
    reportStatus(std::string("Not running: ") + e.what(), true);
  }
}

void TfmHTTPServerMain::StopListening() {
  // Returning early when inactive makes repeated calls harmless and keeps an earlier "Not running"
  // status from being overwritten by "Stopped.".
  if (!HTTPServer->Active()) return;
  stopServer();
  acActivate.Checked = false;
  reportStatus("Stopped.", false);
}

void TfmHTTPServerMain::stopServer() {
  // A request being answered may be waiting for the main thread (a command
  // runs there): stopping waits for every request, so the main thread keeps
  // running what is sent to it until the server has stopped.
  if (!msg::isGuiThread()) {
    HTTPServer->SetActive(false);
    return;
  }
  // The stop runs on a helper thread, and this descriptor tells the main thread when it is over.
  const int done = eventfd(0, EFD_CLOEXEC);
  if (done < 0) {
    HTTPServer->SetActive(false);
    return;
  }
  std::exception_ptr failure;
  std::thread stopper([this, done, &failure] {
    try {
      HTTPServer->SetActive(false);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is carried over and
      // rethrown on the calling thread.
      failure = std::current_exception();
    }
    const std::uint64_t one = 1;
    // An eventfd takes 8-byte writes. Nothing reads the count back, so the descriptor stays
    // readable even if the stop ends before the wait begins.
    [[maybe_unused]] ssize_t n = write(done, &one, sizeof one);
  });
  while (!msg::waitForDescriptor(done, -1)) {
  }
  // Joining first ensures that the helper no longer uses the descriptor when it is closed, and
  // that failure is completely written when it is read.
  stopper.join();
  close(done);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
