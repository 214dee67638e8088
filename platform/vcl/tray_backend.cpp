/*
 * Carries the tray components' requests either to QSystemTrayIcon or to a recorder, and tells
 * registered hooks when the application is minimised. CreateTrayIconBackend picks the
 * implementation: an installed factory first, then the desktop's tray on a real display, else the
 * recorder. User actions come back through the handler members of the back end. A minimise goes
 * from an application-wide event filter through a posted call to the hooks. HideWithApplication
 * and RestoreWithApplication share one list of the forms hidden that way.
 */
#include "platform/vcl/tray_backend.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/log.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// ---- the desktop's tray ---------------------------------------------------

class QtTrayIconBackend : public ITrayIconBackend {
 public:
  // The connections use icon_ itself as their context object, so they end with the icon, which
  // this object owns; the captured this is not used after that.
  QtTrayIconBackend() : icon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
    QObject::connect(icon_.get(), &QSystemTrayIcon::messageClicked, icon_.get(), [this] {
      msg::guarded("tray balloon click", [this] {
        // The handler is called through a copy, so it may replace or clear OnBalloonClicked while
        // it runs.
        if (auto handler = OnBalloonClicked) handler();
      });
    });
  }

  void Show() override { icon_->show(); }
  void Hide() override { icon_->hide(); }
  void SetIcon(const QImage& image) override {
    icon_->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  }
  void SetToolTip(const std::string& tip) override { icon_->setToolTip(PlainToolTip(tip)); }
  void ShowBalloon(const std::string& title, const std::string& text, TTrayBalloonIcon icon,
                   std::int64_t timeoutMs) override {
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (icon) {
      case TTrayBalloonIcon::Info:
        kind = QSystemTrayIcon::Information;
        break;
      case TTrayBalloonIcon::Warning:
        kind = QSystemTrayIcon::Warning;
        break;
      case TTrayBalloonIcon::Error:
        kind = QSystemTrayIcon::Critical;
        break;
      case TTrayBalloonIcon::None:
        break;
    }
    // The limit is applied before the narrowing to int, which could otherwise overflow. Negative
    // times become 0 and the ceiling is one hour: 7,200,000 ms is shown as 3,600,000.
    int ms = static_cast<int>(std::clamp<std::int64_t>(timeoutMs, 0, 3'600'000));
    icon_->showMessage(ToQString(title), ToQString(text), kind, ms);
  }
  // Desktop notifications close by their own time-out and a new balloon
  // takes the place of the last; there is nothing to withdraw.
  void HideBalloon() override {}
  bool TrayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

 private:
  void activated(QSystemTrayIcon::ActivationReason reason) {
    TTrayActivation what;
    switch (reason) {
      case QSystemTrayIcon::Trigger:
        what = TTrayActivation::Click;
        break;
      case QSystemTrayIcon::DoubleClick:
        what = TTrayActivation::DoubleClick;
        break;
      case QSystemTrayIcon::MiddleClick:
        what = TTrayActivation::MiddleClick;
        break;
      case QSystemTrayIcon::Context:
        what = TTrayActivation::Context;
        break;
      default:
        // Other reasons are dropped here, so what has a value whenever the handler is reached.
        return;
    }
    msg::guarded("tray icon activation", [this, what] {
      if (auto handler = OnActivated) handler(what);
    });
  }

  std::unique_ptr<QSystemTrayIcon> icon_;
};

// Guards the function held by factoryRef; take it before touching that reference.
std::mutex factoryMutex;
TTrayIconBackendFactory& factoryRef() {
  static TTrayIconBackendFactory factory;
  return factory;
}

// Qt can make widgets on these two platforms though no desktop is behind them, so ViewsAvailable
// alone does not decide for a real tray icon.
bool realDisplay() {
  QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// ---- the application's minimise hook --------------------------------------

struct MinimizeHooks {
  std::mutex mu;
  int nextId = 1;
  // Keyed by rising ids, so going through the map runs the hooks in the order they were added.
  std::map<int, std::function<void(TCustomForm*)>> hooks;
};

MinimizeHooks& minimizeHooks() {
  static MinimizeHooks* hooks = new MinimizeHooks;  // outlives every component
  return *hooks;
}

// Gives nullptr both for a widget that is no ViewLink and for one whose owner is not a form, such
// as the view of an ordinary control.
TCustomForm* formOwningWidget(QWidget* w) {
  auto* link = dynamic_cast<ViewLink*>(w);
  return link ? dynamic_cast<TCustomForm*>(link->Owner()) : nullptr;
}

// Only a minimise the user or the window manager made counts: a form's
// code setting WindowState never minimised the application either.
class MinimizeWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange || !event->spontaneous() ||
        !watched->isWidgetType())
      return false;
    auto* w = static_cast<QWidget*>(watched);
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // The event also comes for maximising and restoring, so only the step from not minimised to
    // minimised counts. A second state change while the window stays minimised is left out by the
    // test of the old state.
    if (!w->isWindow() || !(w->windowState() & Qt::WindowMinimized) ||
        (change->oldState() & Qt::WindowMinimized))
      return false;
    TCustomForm* form = formOwningWidget(w);
    if (!form) return false;
    // The hooks hide windows: not from inside this window's own event.
    PostToMainLoop([life = form->LifeToken(), form] {
      // The form may be destroyed between the event and this call, so its life token is checked
      // before the pointer is passed on.
      if (!life.expired()) NotifyApplicationMinimized(form);
    });
    // The event is only watched, never consumed; the window still handles it.
    return false;
  }
};

void watchMinimize() {
  static MinimizeWatch* watch = nullptr;
  // Without views nothing is marked as done, so a later call can still install the watch. Once it
  // is installed, further calls return here and no minimise is reported twice.
  if (watch || !ViewsAvailable()) return;
  watch = new MinimizeWatch;
  watch->setParent(qApp);
  qApp->installEventFilter(watch);
}

// Tells whether count bytes starting at from all have the UTF-8 continuation form 10xxxxxx. A
// sequence running past the end of the text is refused before any byte is read.
bool validContinuation(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
  return true;
}

}  // namespace

// ---- the recording --------------------------------------------------------

void TRecordingTrayIconBackend::called() {
  // Expects the caller to hold mu_, which guards the counter; the mutex is not recursive, so
  // locking here again would hang.
  if (!IsMainThread()) ++offMainThread_;
}

void TRecordingTrayIconBackend::Show() {
  std::lock_guard lock(mu_);
  called();
  visible_ = true;
}

void TRecordingTrayIconBackend::Hide() {
  std::lock_guard lock(mu_);
  called();
  visible_ = false;
}

void TRecordingTrayIconBackend::SetIcon(const QImage& image) {
  std::lock_guard lock(mu_);
  called();
  icon_ = image;
}

void TRecordingTrayIconBackend::SetToolTip(const std::string& tip) {
  std::lock_guard lock(mu_);
  called();
  tip_ = tip;
}

void TRecordingTrayIconBackend::ShowBalloon(const std::string& title, const std::string& text,
                                            TTrayBalloonIcon icon, std::int64_t timeoutMs) {
  {
    // The inner block ends the lock before the log is written, so logging never happens with mu_
    // held.
    std::lock_guard lock(mu_);
    called();
    // A headless server shows balloons for as long as it runs: keep the last.
    if (balloons_.size() >= kKeptBalloons) balloons_.erase(balloons_.begin());
    balloons_.push_back(Balloon{title, text, icon, timeoutMs});
  }
  // Nobody sees a recorded balloon: the log is where a server's user reads
  // it (alerts, stops, the welcome).
  rtl::log::info("Balloon \"" + title + "\": " + text);
}

void TRecordingTrayIconBackend::HideBalloon() {
  std::lock_guard lock(mu_);
  called();
  ++balloonsHidden_;
}

bool TRecordingTrayIconBackend::TrayAvailable() const {
  std::lock_guard lock(mu_);
  return trayAvailable_;
}

void TRecordingTrayIconBackend::SetTrayAvailable(bool available) {
  std::lock_guard lock(mu_);
  trayAvailable_ = available;
}

bool TRecordingTrayIconBackend::Visible() const {
  std::lock_guard lock(mu_);
  return visible_;
}

QImage TRecordingTrayIconBackend::Icon() const {
  std::lock_guard lock(mu_);
  return icon_;
}

std::string TRecordingTrayIconBackend::ToolTip() const {
  std::lock_guard lock(mu_);
  return tip_;
}

std::vector<TRecordingTrayIconBackend::Balloon> TRecordingTrayIconBackend::Balloons() const {
  std::lock_guard lock(mu_);
  return balloons_;
}

int TRecordingTrayIconBackend::BalloonsHidden() const {
  std::lock_guard lock(mu_);
  return balloonsHidden_;
}

int TRecordingTrayIconBackend::CallsOffMainThread() const {
  std::lock_guard lock(mu_);
  return offMainThread_;
}

void TRecordingTrayIconBackend::Activate(TTrayActivation reason) {
  // Runs without mu_, so the handler may call this object's other methods, which lock it
  // themselves.
  if (auto handler = OnActivated) handler(reason);
}

void TRecordingTrayIconBackend::ClickBalloon() {
  if (auto handler = OnBalloonClicked) handler();
}

// ---- choosing a back end --------------------------------------------------

std::unique_ptr<ITrayIconBackend> CreateTrayIconBackend() {
  // Copied under the lock and called outside it, so a factory may itself call
  // SetTrayIconBackendFactory without a deadlock.
  TTrayIconBackendFactory factory;
  {
    std::lock_guard lock(factoryMutex);
    factory = factoryRef();
  }
  if (factory) return factory();
  if (ViewsAvailable() && realDisplay()) {
    // A program started at login may come up before the panel does;
    // QSystemTrayIcon docks as soon as a tray appears.
    static bool told = false;
    if (!told && !QSystemTrayIcon::isSystemTrayAvailable()) {
      told = true;
      rtl::log::info("No system tray is running yet; the tray icon appears when one starts.");
    }
    return std::make_unique<QtTrayIconBackend>();
  }
  return std::make_unique<TRecordingTrayIconBackend>();
}

void SetTrayIconBackendFactory(TTrayIconBackendFactory factory) {
  std::lock_guard lock(factoryMutex);
  factoryRef() = std::move(factory);
}

// ---- minimise hook --------------------------------------------------------

int AddApplicationMinimizeHook(std::function<void(TCustomForm* form)> hook) {
  // A hook added from another thread is registered all the same, but does not install the event
  // filter; that takes a call on the main thread.
  if (IsMainThread()) watchMinimize();
  MinimizeHooks& h = minimizeHooks();
  std::lock_guard lock(h.mu);
  int id = h.nextId++;
  h.hooks.emplace(id, std::move(hook));
  return id;
}

void RemoveApplicationMinimizeHook(int id) {
  MinimizeHooks& h = minimizeHooks();
  std::lock_guard lock(h.mu);
  // An unknown id erases nothing. A hook that NotifyApplicationMinimized has already copied out
  // still finishes its run.
  h.hooks.erase(id);
}

void NotifyApplicationMinimized(TCustomForm* form) {
  MinimizeHooks& h = minimizeHooks();
  // Ids are gathered first and each is looked up again before its run. With hooks 1, 2 and 3,
  // where 1 removes 2, the second lookup fails and 3 runs next. A hook added during the run waits
  // for the next minimise.
  std::vector<int> ids;
  {
    std::lock_guard lock(h.mu);
    for (const auto& [id, hook] : h.hooks) ids.push_back(id);
  }
  // A hook may remove itself or another (a tray icon freed by a handler).
  for (int id : ids) {
    std::function<void(TCustomForm*)> hook;
    {
      std::lock_guard lock(h.mu);
      auto it = h.hooks.find(id);
      if (it == h.hooks.end()) continue;
      hook = it->second;
    }
    // Called on a copy and without the lock, so the hook can add or remove hooks, itself included,
    // and its captured state lives until it returns.
    hook(form);
  }
}

// ---- the forms that went with the application ------------------------------

namespace {

// The pointer may be followed only while life has not expired; before that check it serves for
// comparing addresses.
struct HiddenForm {
  std::weak_ptr<char> life;
  TCustomForm* form;
};

std::vector<HiddenForm>& hiddenWithApplication() {
  static std::vector<HiddenForm> forms;
  return forms;
}

}  // namespace

void HideWithApplication(TCustomForm* form) {
  if (!form || form->IsDestroying()) return;
  std::vector<HiddenForm>& hidden = hiddenWithApplication();
  // Drops dead entries and an earlier entry of the same form, so a form is listed at most once and
  // one hidden again moves to the end.
  std::erase_if(hidden,
                [form](const HiddenForm& h) { return h.life.expired() || h.form == form; });
  hidden.push_back({form->LifeToken(), form});
  form->SetVisible(false);
}

void RestoreWithApplication(TCustomForm& shown) {
  std::vector<HiddenForm>& hidden = hiddenWithApplication();
  // A form that is not in the list brings nothing back. With forms 1, 2 and 3 hidden in that
  // order, showing 2 empties the list and then shows 1 and 3; their own calls find no entry and
  // return.
  const bool wentWithIt = std::any_of(hidden.begin(), hidden.end(), [&](const HiddenForm& h) {
    return h.form == &shown && !h.life.expired();
  });
  if (!wentWithIt) return;
  // Taken out first: each of the shows below comes back here.
  const std::vector<HiddenForm> others = std::move(hidden);
  hidden.clear();
  // In the order they went: a form waiting for a dialog comes before it.
  for (const HiddenForm& h : others)
    if (h.form != &shown && !h.life.expired() && !h.form->IsDestroying()) h.form->Show();
}

// ---- facts of the desktop -------------------------------------------------

TPoint TrayCursorPos() {
  // QCursor needs a QGuiApplication. The cast gives nullptr for a console application object as
  // well as for none at all.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return TPoint{};
  QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

TShiftState TrayShiftState() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  // Asks the platform for the keys held at this moment, whereas keyboardModifiers would give the
  // state at the last event this program received.
  return ShiftFromQt(QGuiApplication::queryKeyboardModifiers());
}

int DoubleClickTime() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 500;
  return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

std::string CutToChars(std::string_view text, std::size_t maxChars) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < maxChars && pos < text.size(); ++chars) {
    // The lead byte tells how many continuation bytes should follow. C0, C1 and values above F4
    // cannot begin valid UTF-8 and so count as single characters.
    auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
      extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      extra = 3;
    // A broken sequence moves on by its lead byte alone. For the bytes E2 82 41 and maxChars 2, E2
    // and 82 count as one character each and the result is those two bytes; a complete E2 82 AC
    // would have counted as one.
    pos += (extra && validContinuation(text, pos + 1, extra)) ? extra + 1 : 1;
  }
  return std::string(text.substr(0, pos));
}

}  // namespace vcl
