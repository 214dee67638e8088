#include "winadmin/taskbar.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>

#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace winadmin {
namespace {

std::atomic<bool> hiddenState{false};

// The main form's window, when it has one; main thread.
QWidget* mainWindow() {
  if (!vcl::Application) return nullptr;
  vcl::TCustomForm* form = vcl::Application->MainForm();
  return form ? form->View() : nullptr;
}

// The window's type follows the state. Changing only the native window's
// flags leaves the widget's own flags (which the form keeps up to date from
// its border style) as they are.
void applyTo(QWidget* w) {
  QWindow* window = w ? w->windowHandle() : nullptr;
  if (!window) return;
  Qt::WindowFlags flags = w->windowFlags();
  if (hiddenState.load()) flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
  if (window->flags() != flags) window->setFlags(flags);
}

// Catches the main form's window as it is shown, before it is mapped, so
// the window manager sees its type from the start.
class ShowWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched == mainWindow())
      applyTo(static_cast<QWidget*>(watched));
    return false;
  }
};

void watchShows() {
  static ShowWatch* watch = nullptr;
  if (watch || !vcl::ViewsAvailable()) return;
  watch = new ShowWatch;
  watch->setParent(qApp);
  qApp->installEventFilter(watch);
}

void applyNow() {
  watchShows();
  QWidget* w = mainWindow();
  if (!w || !w->windowHandle()) return;
  // A mapped window takes its new type when it is mapped again, as the
  // application window was hidden and shown around its change of style.
  bool shown = w->isVisible();
  if (shown) w->windowHandle()->hide();
  applyTo(w);
  if (shown) w->windowHandle()->show();
}

}  // namespace

const vcl::TClassInfo& TIconHide::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TIconHide>("TIconHide", &vcl::TComponent::StaticClass())
          .Property("Hidden", &TIconHide::Hidden, &TIconHide::SetHidden)
          .Build();
  return info;
}

TIconHide::TIconHide(vcl::TComponent* owner) : vcl::TComponent(owner) {
  if (!IsDesigning()) SetHidden(true);
}

bool TIconHide::Hidden() const {
  return hiddenState.load();
}

void TIconHide::SetHidden(bool hidden) {
  if (hiddenState.exchange(hidden) == hidden) return;
  if (IsDesigning()) return;
  vcl::RunOrPostToMainThread(applyNow);
}

bool TaskbarHidden() {
  return hiddenState.load();
}

}  // namespace winadmin
