/*
 * Passes a link that begins with one of four schemes to a single shared handler, the desktop's URL
 * opener unless SetUrlHandler replaced it, and logs and refuses the rest.
 */
#include "grid/open_anchor.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <mutex>

#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"

namespace grid {

namespace {

std::mutex handlerMutex;

void desktopHandler(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

TUrlHandler& handler() {
  static TUrlHandler current = desktopHandler;
  return current;
}

}  // namespace

TUrlHandler SetUrlHandler(TUrlHandler replacement) {
  std::lock_guard lock(handlerMutex);
  TUrlHandler previous = handler();
  handler() = replacement ? std::move(replacement) : TUrlHandler(desktopHandler);
  return previous;
}

bool IsOpenableAnchor(std::string_view url) {
  const std::string lower = rtl::LowerCase(url);
  for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (lower.rfind(scheme, 0) == 0 && lower.size() > scheme.size()) return true;
  return false;
}

bool OpenAnchor(std::string_view url) {
  if (!IsOpenableAnchor(url)) {
    std::string shown(url.substr(0, 500));
    // Control characters become ? so that the refused anchor stays on one log line.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    rtl::log::warning("Link not opened (only web, FTP and mail links open): " + shown);
    return false;
  }
  TUrlHandler h;
  {
    // The handler is copied under the lock and called outside it, so it may itself call
    // SetUrlHandler without deadlock.
    std::lock_guard lock(handlerMutex);
    h = handler();
  }
  h(std::string(url));
  return true;
}

}  // namespace grid
