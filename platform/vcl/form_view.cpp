// The window of a form: a top-level widget that hands closing, activation,
// moves and resizes to the form, and takes no input while the form is
// disabled.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <set>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

bool isInputEvent(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
      return true;
    case QEvent::Close:
      return e->spontaneous();
    default:
      return false;
  }
}

TCustomForm* formOfWidget(QWidget* w) {
  if (!w) return nullptr;
  auto* link = dynamic_cast<ViewLink*>(w->window());
  return link ? dynamic_cast<TCustomForm*>(link->Owner()) : nullptr;
}

// The form whose window is window, if any.
TCustomForm* formOfWindow(QObject* window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return formOfWidget(w);
  return nullptr;
}

// A disabled form takes no input, as a disabled window never did; its
// controls keep their look (Qt would grey the whole window).
//
// The window manager's close request (its close box, Alt+F4) goes to the
// form and never further: Qt destroys a native window whose close event
// comes back accepted, and it counts one as accepted when the widget did
// not answer (a close eaten here for a disabled form, or a second request
// while the form still answers the first, as in a box of its OnCloseQuery).
// The form would stay visible with no window on the screen.
class InputBlocker : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched->isWindowType() && event->spontaneous()) {
      TCustomForm* form = formOfWindow(watched);
      if (!form) return false;
      event->ignore();
      // Answered from the message loop: the form may free itself, and its
      // window with it, which Qt's delivery of this event does not survive.
      if (form->Enabled() && answering_.insert(form).second) {
        std::weak_ptr<char> alive = form->LifeToken();
        PostToMainLoop([this, form, alive] {
          if (!alive.expired()) msg::guarded("form close", [form] { form->ViewCloseRequested(); });
          answering_.erase(form);  // (the form may be gone: only the address is used)
        });
      }
      return true;
    }
    if (!isInputEvent(event) || !watched->isWidgetType()) return false;
    TCustomForm* form = formOfWidget(static_cast<QWidget*>(watched));
    if (!form || form->Enabled()) return false;
    event->ignore();
    return true;
  }

 private:
  std::set<TCustomForm*> answering_;  // forms inside their close request
};

void installInputBlocker() {
  static InputBlocker* blocker = nullptr;
  if (blocker || !qApp) return;
  blocker = new InputBlocker;
  blocker->setParent(qApp);
  qApp->installEventFilter(blocker);
}

class FormView : public TView<QWidget> {
 public:
  explicit FormView(TCustomForm* form) : TView<QWidget>(form, nullptr) {
    setAutoFillBackground(true);
    settle_.setSingleShot(true);
    settle_.setInterval(2000);
    connect(&settle_, &QTimer::timeout, this, [this] { settle(); });
    framing_.setInterval(100);
    connect(&framing_, &QTimer::timeout, this, [this] { placeIfFramed(); });
  }

  // Asks the window system for the window's size. Until it reports that
  // size, the sizes it reports are those of older requests still on their
  // way (two changes in a row, or a frame put round the window as it is
  // resized): the form keeps the size it asked for, which would otherwise
  // be taken for its bounds and asked for again with its next move.
  void askSize(const QSize& size) {
    asked_ = size;
    settle_.start();  // a manager that settles on another size, a moment only
    resize(size);
  }
  // No size is awaited any more (the window is maximised or minimised).
  void forgetAskedSize() { settle_.stop(); }

  // A frame was put round the shown window where it stood: the window
  // manager grows it outward, the caption above the place the window had.
  // Once the frame is known (a moment at most), the frame's corner is put
  // at the form's place, as a window framed from the start is.
  void placeOnceFramed(const QPoint& place) {
    framedPlace_ = place;
    framingTicks_ = 50;
    framing_.start();
  }

  // Minimises the window. Qt counts it minimised from the asking on, and
  // learns that the window manager brought it back only from a change of
  // its state that it reads when it gets round to it: a program busy for a
  // moment then reads the window as it is by then, back on the screen, and
  // sees no change at all. Qt would hold the window minimised for good
  // (another minimising asks for nothing), and the form with it. The window
  // being mapped again once it went from the screen is what tells.
  void minimise() {
    showMinimized();
    if (QWindow* window = windowHandle()) {
      awayAsked_ = true;
      wentAway_ = !window->isExposed();
      window->installEventFilter(this);
    }
  }

 protected:
  TCustomForm* form() const { return dynamic_cast<TCustomForm*>(Owner()); }

  void closeEvent(QCloseEvent* e) override {
    // The form decides (OnCloseQuery, OnClose); the window never closes itself.
    e->ignore();
    if (TCustomForm* f = form()) msg::guarded("form close", [f] { f->ViewCloseRequested(); });
  }
  void resizeEvent(QResizeEvent* e) override {
    TView<QWidget>::resizeEvent(e);
    if (e->spontaneous() && settle_.isActive()) {
      if (e->size() != asked_) return;
      settle_.stop();
    }
    if (TCustomForm* f = form())
      msg::guarded("form resize", [&] {
        f->ViewResized(e->size().width(), e->size().height() - f->MenuBarHeight());
      });
  }
  void moveEvent(QMoveEvent* e) override {
    TView<QWidget>::moveEvent(e);
    // Only a move by the user or the window manager; ours are in the state.
    if (TCustomForm* f = form(); f && e->spontaneous())
      msg::guarded("form move", [&] { f->ViewMoved(x(), y()); });
  }
  void changeEvent(QEvent* e) override {
    TView<QWidget>::changeEvent(e);
    TCustomForm* f = form();
    if (f && e->type() == QEvent::ActivationChange && isActiveWindow())
      msg::guarded("form activation", [f] { f->ViewActivated(); });
    // A window the form minimised and the user brought back (from a task
    // bar or a window list) is minimised again by the form's next asking.
    if (f && e->type() == QEvent::WindowStateChange && e->spontaneous() && !isMinimized())
      msg::guarded("form restored", [this, f] { f->ViewUnminimized(isMaximized()); });
  }
  // The window's own state as the window manager reports it (watched on
  // the window while it leaves the maximised state, see UpdateView), and
  // its going and coming back after minimise().
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Expose && watched == windowHandle() && awayAsked_) seenAway();
    if (e->type() == QEvent::WindowStateChange && e->spontaneous() && watched == windowHandle() &&
        !(windowHandle()->windowStates() & Qt::WindowMaximized))
      if (TCustomForm* f = form()) msg::guarded("form restored", [f] { f->ViewRestored(); });
    return false;
  }

 private:
  // The window system never reported the size asked for: its own stands.
  void settle() {
    if (TCustomForm* f = form())
      msg::guarded("form resize", [&] { f->ViewResized(width(), height() - f->MenuBarHeight()); });
  }

  // The window went from the screen or came back after minimise() (its
  // expose events follow the window manager's unmapping and mapping).
  void seenAway() {
    if (!windowHandle()->isExposed()) {
      wentAway_ = true;
      return;
    }
    if (!wentAway_) return;
    awayAsked_ = wentAway_ = false;
    if (!isMinimized()) return;  // Qt saw it come back (changeEvent)
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (TCustomForm* f = form())
      msg::guarded("form restored", [this, f] { f->ViewUnminimized(isMaximized()); });
  }

  void placeIfFramed() {
    // Qt asks for a move together with the size it holds, which may be a
    // report of an older request while the size asked for is on its way:
    // the move waits until that size has come back (or its wait ends).
    if (settle_.isActive()) return;
    const bool framed = frameGeometry() != geometry();
    if (framed && pos() != framedPlace_) move(framedPlace_);
    if (framed || --framingTicks_ <= 0 || !isVisible() || isMaximized() || isMinimized())
      framing_.stop();
  }

  QSize asked_;
  QTimer settle_;  // active while asked_ is awaited
  QPoint framedPlace_;
  int framingTicks_ = 0;
  QTimer framing_;  // active while a frame put round the window is awaited
  bool awayAsked_ = false;  // minimise() asked; the window has not come back since
  bool wentAway_ = false;   // and it has gone from the screen meanwhile
};

// Set on a form's window while it is a dialog of the window it was opened
// over (see keepAboveOpener).
constexpr const char* kOfOpener = "vantorelOfOpener";

// ofOpener: the window is a dialog of the window it was opened over.
Qt::WindowFlags windowFlagsOf(TFormBorderStyle border, TBorderIcons icons, TFormStyle style,
                              bool ofOpener) {
  using enum TFormBorderStyle;
  Qt::WindowFlags flags = Qt::Window;
  if (border == bsToolWindow || border == bsSizeToolWin) flags = Qt::Tool;
  // A dialog border is a dialog window to the window manager: a plain
  // window gets minimise and maximise boxes from most of them, whatever
  // the hints say. A window over its opener is one too: the window system
  // names the window a dialog stays above only for dialogs (and tools).
  if (border == bsDialog || (ofOpener && flags == Qt::Window)) flags = Qt::Dialog;
  if (border == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.Contains(TBorderIcon::biSystemMenu))
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border != bsDialog && border != bsToolWindow && border != bsSizeToolWin) {
      if (icons.Contains(TBorderIcon::biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
      if (icons.Contains(TBorderIcon::biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (icons.Contains(TBorderIcon::biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (style == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// The form that form opens over: one that is shown and waits for it
// (disabled by it, or by its modal loop), the active one first, else the
// topmost; none for a form shown on its own. Borderless windows (splash,
// progress and alert windows) open nothing.
TCustomForm* openerOf(const TCustomForm* form) {
  QWindow* own = form->View() ? form->View()->windowHandle() : nullptr;
  auto fits = [&](TCustomForm* f) {
    if (!f || f == form || !f->Visible() || f->Enabled() ||
        f->BorderStyle() == TFormBorderStyle::bsNone || !f->View() || !f->View()->windowHandle())
      return false;
    // Never over a window that itself stays above this one (the chain is
    // walked a bounded number of steps: Qt may give owners of its own).
    int steps = 0;
    for (QWindow* w = f->View()->windowHandle(); w; w = w->transientParent())
      if (w == own || ++steps > 64) return false;
    return true;
  };
  if (TCustomForm* active = Screen->ActiveForm(); fits(active)) return active;
  const std::vector<TCustomForm*> order = Screen->ZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (fits(*it)) return *it;
  return nullptr;
}

}  // namespace

// ---- the opener -------------------------------------------------------------

// A window that disables the one it was opened over (a modal one, or the
// console's managers) stays above that window, as a dialog of its owner: a
// window manager raises a window that is clicked whether the program takes
// the click or not, and the disabled opener would otherwise hide the only
// window that can be used. Decided each time the form is shown, before its
// window is mapped (the window system reads the owner at the mapping); the
// window keeps the answer for its flags.
void keepAboveOpener(TCustomForm& form) {
  QWidget* v = form.View();
  // The offscreen platform has no window manager to keep anything above.
  if (!v || form.BorderStyle() == TFormBorderStyle::bsNone ||
      QGuiApplication::platformName() == "offscreen")
    return;
  TCustomForm* opener = openerOf(&form);
  v->setProperty(kOfOpener, opener != nullptr);
  const Qt::WindowFlags flags =
      windowFlagsOf(form.BorderStyle(), form.BorderIcons(), form.FormStyle(), opener != nullptr);
  if (v->windowFlags() != flags) v->setWindowFlags(flags);
  v->winId();  // the window the owner is given to
  if (QWindow* window = v->windowHandle())
    window->setTransientParent(opener ? opener->View()->windowHandle() : nullptr);
}

// The shown, enabled form kept above the disabled form opener (opened over
// it by keepAboveOpener, or over such a window in turn), the topmost one;
// nullptr when none waits there.
TCustomForm* formAboveOpener(const TCustomForm& opener) {
  QWindow* own = opener.View() ? opener.View()->windowHandle() : nullptr;
  if (!own) return nullptr;
  const std::vector<TCustomForm*> order = Screen->ZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TCustomForm* f = *it;
    if (f == &opener || !f->Enabled() || !f->View() || !f->View()->isVisible()) continue;
    int steps = 0;  // (bounded: Qt may give owners of its own)
    for (QWindow* w = f->View()->windowHandle(); w && ++steps <= 64; w = w->transientParent())
      if (w->transientParent() == own) return f;
  }
  return nullptr;
}

// ---- the view -------------------------------------------------------------

QWidget* TCustomForm::CreateView(QWidget*) {
  installInputBlocker();
  auto* view = new FormView(this);
  if (TMainMenu* menu = Menu()) menu->AttachToView(view);
  return view;
}

void TCustomForm::UpdateView(uint32_t aspects) {
  QWidget* v = View();
  auto* view = static_cast<FormView*>(v);  // made by CreateView above
  // A top-level widget takes its place and visibility from the window
  // state; disabling it would grey every control (see InputBlocker).
  TWinControl::UpdateView(aspects & ~(aspect::Bounds | aspect::Visible | aspect::Enabled));
  if (aspects & aspect::Text) v->setWindowTitle(ToQString(StripAccelChars(Caption())));
  bool reshow = false;
  if (aspects & aspect::State) {
    Qt::WindowFlags flags =
        windowFlagsOf(BorderStyle(), BorderIcons(), FormStyle(), v->property(kOfOpener).toBool());
    if (v->windowFlags() != flags) {
      // A shown window changes only its frame where it stands: hidden and
      // shown again, it would lose what the window manager did with it
      // meanwhile (the maximising asked for just before, as full screen
      // does, which the manager forgets for a window it no longer maps).
      const Qt::WindowFlags frame = Qt::FramelessWindowHint | Qt::CustomizeWindowHint |
                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                    Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint;
      if (v->isVisible() && v->windowHandle() && !((v->windowFlags() ^ flags) & ~frame)) {
        const bool framing = (v->windowFlags() & Qt::FramelessWindowHint) &&
                             !(flags & Qt::FramelessWindowHint);
        v->overrideWindowFlags(flags);
        v->windowHandle()->setFlags(flags);
        if (framing && WindowState() == TWindowState::wsNormal && !normalPlacePending_ &&
            !(v->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
          view->placeOnceFramed(QPoint(Left(), Top()));
      } else {
        v->setWindowFlags(flags);  // this hides the window
        reshow = true;
      }
    }
  }
  if (aspects & (aspect::Bounds | aspect::State)) {
    TWindowState state = WindowState();
    // Back from maximised (below): the window manager first puts the
    // window back where it was, and the form's place and size are asked for
    // once it says the window is no longer maximised. Asked for before, a
    // manager that still holds the window maximised may drop them, or apply
    // some of them after putting it back.
    if (state == TWindowState::wsNormal && (aspects & aspect::State) && Visible() &&
        v->isVisible() && (v->windowState() & Qt::WindowMaximized) && v->windowHandle()) {
      normalPlacePending_ = true;
      v->windowHandle()->installEventFilter(v);
      // A manager that never says so leaves it pending a moment only.
      QTimer::singleShot(2000, v, [this, alive = LifeToken()] {
        if (!alive.expired()) ViewRestored();
      });
    }
    if (state == TWindowState::wsNormal && !normalPlacePending_) {
      // Only a change is asked of the window system. The window's place
      // and size it reports come back here as the form's bounds, and a
      // report of an older request, arriving after a newer one, would
      // otherwise be asked for again and undo the newer one (the view holds
      // back the sizes reported before the one asked for, see askSize).
      const QPoint place(Left(), Top());
      const QSize size(ClientWidth(), ClientHeight() + MenuBarHeight());
      if (v->pos() != place) v->move(place);
      if (v->size() != size) view->askSize(size);
    } else {
      view->forgetAskedSize();
    }
    bool fixed = BorderStyle() != TFormBorderStyle::bsSizeable &&
                 BorderStyle() != TFormBorderStyle::bsSizeToolWin &&
                 BorderStyle() != TFormBorderStyle::bsNone;
    if (fixed && state == TWindowState::wsNormal)
      v->setFixedSize(ClientWidth(), ClientHeight() + MenuBarHeight());
    else
      v->setMinimumSize(0, 0), v->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (reshow || (aspects & (aspect::Visible | aspect::State))) {
    if (!Visible()) {
      v->hide();
    } else {
      switch (WindowState()) {
        case TWindowState::wsMaximized:
          v->showMaximized();
          break;
        case TWindowState::wsMinimized:
          view->minimise();
          break;
        default:
          v->showNormal();
          break;
      }
    }
  }
}

}  // namespace vcl
