/*
 * Shows a page in a read-only text view, fetched without holding up the main thread. Navigate
 * starts a detached worker that reads a file or an HTTP address into a Load, trims it to the
 * layout budget and posts it back; LoadDocument takes the same last step with content already at
 * hand. The load in running_ is the current one: loaded accepts an outcome only from it, so a
 * superseded or stopped page is dropped. UpdateView then copies the page to the widget, whose
 * clicked links come back through Navigate. StateMutex guards the address, the page and running_.
 */
#include "platform/vcl/web/web_browser.h"

#include <httplib.h>

#include <QPalette>
#include <QTextBrowser>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"
#include "platform/vcl/web/layout_budget.h"

namespace vcl {

// One page being fetched. The worker owns nothing of the control: it
// fills this in and hands it to the main thread, where a control still
// alive (and still waiting for this load) takes it.
struct TWebBrowser::Load {
  std::string url;
  // Atomic because the worker polls it without taking mu.
  std::atomic<bool> cancelled{false};
  std::mutex mu;
  std::shared_ptr<httplib::Client> client;  // guarded by mu, while fetching
  // The outcome.
  bool ok = false;
  bool html = false;
  // The page when ok is set, otherwise the message shown in its place.
  std::string text;

  // The flag is set before mu is taken: a worker about to publish its client either sees the flag
  // and gives up, or has already published the client, which is stopped here.
  void cancel() {
    cancelled.store(true);
    std::lock_guard lock(mu);
    if (client) client->stop();
  }
};

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && rtl::SameText(text.substr(0, prefix.size()), prefix);
}

// Only the first thing after blanks counts: "\n <HTML>" is HTML, while a page that opens with
// "<p>" is taken as plain text.
bool looksLikeHtml(std::string_view body) {
  size_t i = body.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return false;
  body.remove_prefix(i);
  return startsWithNoCase(body, "<!doctype html") || startsWithNoCase(body, "<html") ||
         startsWithNoCase(body, "<head") || startsWithNoCase(body, "<body");
}

std::string failure(const std::string& url, const std::string& reason) {
  return "Cannot open " + url + ": " + reason;
}

std::string reasonOf(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "the server does not answer";
    case httplib::Error::ConnectionTimeout:
      return "the connection timed out";
    case httplib::Error::Read:
    case httplib::Error::Write:
      return "the connection broke off";
    case httplib::Error::ExceedRedirectCount:
      return "too many redirections";
    // The client reports this when the content receiver returns false. Cancelled loads return
    // before asking for a reason, which leaves the size limit.
    case httplib::Error::Canceled:
      return "the page is too large";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
      return "the secure connection failed";
    default:
      return httplib::to_string(error);
  }
}

void fetchFile(TWebBrowser::Load& load, std::string path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    load.text = failure(load.url, std::strerror(errno));
    return;
  }
  std::string body;
  char buffer[65536];
  // The last, short block makes read fail but still sets gcount. A file of 70000 bytes comes as
  // 65536 and then 4464; the next round gets 0 and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    body.append(buffer, static_cast<size_t>(in.gcount()));
    if (static_cast<int64_t>(body.size()) > TWebBrowser::kMaxPageBytes) {
      load.text = failure(load.url, "the page is too large");
      return;
    }
  }
  if (in.bad()) {
    load.text = failure(load.url, "the file cannot be read");
    return;
  }
  load.ok = true;
  load.html = path.ends_with(".htm") || path.ends_with(".html") || looksLikeHtml(body);
  load.text = std::move(body);
}

void fetchHttp(TWebBrowser::Load& load) {
  // "http://host:port" and the rest of the address, the path.
  size_t schemeEnd = load.url.find("://");
  size_t pathStart = load.url.find_first_of("/?#", schemeEnd + 3);
  std::string origin = load.url.substr(0, pathStart);
  std::string path = pathStart == std::string::npos ? "/" : load.url.substr(pathStart);
  if (size_t hash = path.find('#'); hash != std::string::npos) path.erase(hash);
  if (path.empty() || path[0] == '?') path.insert(0, "/");
  if (origin.size() <= schemeEnd + 3) {
    load.text = failure(load.url, "the address names no server");
    return;
  }

  auto client = std::make_shared<httplib::Client>(origin);
  if (!client->is_valid()) {
    load.text = failure(load.url, "the address is not valid");
    return;
  }
  client->set_follow_location(true);
  client->set_connection_timeout(10);
  client->set_read_timeout(30);
  {
    std::lock_guard lock(load.mu);
    if (load.cancelled.load()) return;
    load.client = client;
  }
  std::string body;
  bool tooLarge = false;
  httplib::Result result = client->Get(path, [&](const char* data, size_t length) {
    if (load.cancelled.load()) return false;
    // Tested before appending, so body never grows past the limit even when the server announces
    // no length.
    if (static_cast<int64_t>(body.size() + length) > TWebBrowser::kMaxPageBytes) {
      tooLarge = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  {
    std::lock_guard lock(load.mu);
    load.client.reset();
  }
  if (load.cancelled.load()) return;
  if (!result) {
    load.text = failure(load.url, tooLarge ? "the page is too large" : reasonOf(result.error()));
    return;
  }
  if (result->status >= 400) {
    load.text = failure(load.url, "the server answered " + std::to_string(result->status));
    return;
  }
  // A type the server states wins over the content: "Text/HTML; charset=utf-8" is HTML whatever
  // the body holds. Only without one is the body examined.
  std::string type = result->get_header_value("Content-Type");
  load.ok = true;
  load.html =
      type.empty() ? looksLikeHtml(body) : rtl::LowerCase(type).find("html") != std::string::npos;
  load.text = std::move(body);
}

// What of the outcome the view is given: what it lays out quickly.
void keepWithinLayoutBudget(TWebBrowser::Load& load) {
  // A failure message goes the plain text way, so an address quoted in it is never read as markup.
  load.text = load.ok && load.html ? web::htmlWithinLayoutBudget(load.text)
                                   : web::textWithinLayoutBudget(load.text);
}

void fetch(TWebBrowser::Load& load) {
  const std::string& url = load.url;
  if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
    fetchHttp(load);
    return;
  }
  if (startsWithNoCase(url, "file://")) {
    std::string path = url.substr(7);
    // file://localhost/path and file:///path name the same file.
    if (startsWithNoCase(path, "localhost/")) path.erase(0, 9);
    fetchFile(load, QUrl::fromPercentEncoding(QByteArray::fromStdString(path)).toStdString());
    return;
  }
  if (url.find("://") != std::string::npos) {
    load.text = failure(url, "this kind of address is not supported");
    return;
  }
  fetchFile(load, url);
}

// The widget: a read-only text browser that hands clicked links back to
// the control and loads nothing by itself.
class BrowserView : public TView<QTextBrowser> {
 public:
  BrowserView(TWebBrowser* owner, QWidget* parent) : TView<QTextBrowser>(owner, parent) {
    // With links left closed the browser still emits anchorClicked but does not go there itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    QObject::connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
      // Null once the control has detached from the view.
      auto* browser = dynamic_cast<TWebBrowser*>(Owner());
      if (!browser) return;
      QUrl base(ToQString(browser->LocationURL()));
      std::string target = FromQString(base.resolved(link).toString());
      msg::guarded("web browser link", [&] {
        bool cancel = false;
        if (browser->OnBeforeNavigate2) browser->OnBeforeNavigate2(browser, target, cancel);
        if (!cancel) browser->Navigate(target);
      });
    });
  }
  // Images and style sheets named by a page get an empty resource, so showing it fetches nothing
  // more.
  QVariant loadResource(int, const QUrl&) override { return {}; }

  uint64_t shown = 0;
};

}  // namespace

const TClassInfo& TWebBrowser::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TWebBrowser>("TWebBrowser", &TWinControl::StaticClass()).Build();
  return info;
}

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 300, 150);
  SetTabStop(true);
  SetColor(clWindow);
}

TWebBrowser::~TWebBrowser() {
  Stop();
}

void TWebBrowser::Navigate(const std::string& url) {
  auto load = std::make_shared<Load>();
  load->url = rtl::Trim(url);
  std::shared_ptr<Load> previous;
  {
    std::lock_guard lock(StateMutex());
    url_ = load->url;
    previous = std::exchange(running_, load);
  }
  if (previous) previous->cancel();
  // An empty address shows an empty page at once, without a worker.
  if (load->url.empty()) {
    load->ok = true;
    loaded(load);
    return;
  }
  std::weak_ptr<char> alive = LifeToken();
  // The worker keeps the load alive, never the control: a control freed
  // meanwhile simply never hears of the page.
  std::thread([this, alive, load] {
    // An exception leaving the thread function would end the program, so it becomes the page's
    // failure message.
    try {
      fetch(*load);
      keepWithinLayoutBudget(*load);
    } catch (const std::exception& e) {
      load->ok = false;
      load->text = failure(load->url, e.what());
    }
    // The token is tested when the posted call runs, before the control is touched.
    RunOrPostToMainThread([this, alive, load] {
      if (!alive.expired()) loaded(load);
    });
  }).detach();
}

void TWebBrowser::LoadDocument(const std::string& url, const std::string& content,
                               const std::string& contentType) {
  auto load = std::make_shared<Load>();
  load->url = rtl::Trim(url);
  load->ok = true;
  load->html = contentType.empty() ? looksLikeHtml(content)
                                   : rtl::LowerCase(contentType).find("html") != std::string::npos;
  load->text =
      load->html ? web::htmlWithinLayoutBudget(content) : web::textWithinLayoutBudget(content);
  std::shared_ptr<Load> previous;
  {
    std::lock_guard lock(StateMutex());
    url_ = load->url;
    // The load must be in running_ before loaded is called, which ignores any other.
    previous = std::exchange(running_, load);
  }
  if (previous) previous->cancel();
  loaded(load);
}

void TWebBrowser::loaded(const std::shared_ptr<Load>& load) {
  {
    std::lock_guard lock(StateMutex());
    if (running_ != load) return;  // superseded or stopped
    running_.reset();
    text_ = load->text;
    html_ = load->ok && load->html;
    // Counts pages, not changes of text, so loading the same content again still refreshes the
    // view.
    ++shown_;
  }
  // Called after the lock is released, as UpdateView takes the same mutex.
  Changed(aspect::State);
}

// The page shown and the address stay as they are; only the pending load is dropped, and its late
// outcome no longer matches running_.
void TWebBrowser::Stop() {
  std::shared_ptr<Load> load;
  {
    std::lock_guard lock(StateMutex());
    load = std::move(running_);
  }
  if (load) load->cancel();
}

std::string TWebBrowser::LocationURL() const {
  return Get(url_);
}

bool TWebBrowser::Busy() const {
  std::lock_guard lock(StateMutex());
  return running_ != nullptr;
}

std::string TWebBrowser::DocumentText() const {
  return Get(text_);
}

bool TWebBrowser::DocumentIsHtml() const {
  return Get(html_);
}

QWidget* TWebBrowser::CreateView(QWidget* parent) {
  return new BrowserView(this, parent);
}

void TWebBrowser::ApplyColors(QPalette& palette) const {
  TWinControl::ApplyColors(palette);
  palette.setColor(QPalette::Base, ToQColor(Color()));
}

void TWebBrowser::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  if (!(aspects & aspect::State)) return;
  auto* view = static_cast<BrowserView*>(View());
  std::string text;
  bool html;
  uint64_t shown;
  {
    std::lock_guard lock(StateMutex());
    text = text_;
    html = html_;
    shown = shown_;
  }
  // State can be reported for other reasons; setting the same page again would lose the reader's
  // scroll position.
  if (view->shown == shown) return;
  view->shown = shown;
  if (html)
    view->setHtml(ToQString(text));
  else
    view->setPlainText(ToQString(text));
}

}  // namespace vcl
