/*
 * Runs the program's message loop and keeps the registers of its forms, data modules and cursors,
 * with Qt when a Qt application object exists and on the message layer alone when none does.
 * Initialize names the main thread and belongs before Run, which repeats HandleMessage until the
 * terminated flag is set. Exceptions from the message layer reach HandleException through the hook
 * installed here. The screen's lists sit behind one mutex, while cursor changes and beeps are
 * passed to the main thread.
 */
#include "platform/vcl/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDrag>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/messages/exception_hook.h"
#include "platform/messages/qt_bridge.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/beep_count.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// How long an idle loop without Qt sleeps before it looks at its condition
// again; messages wake it at once.
constexpr int64_t kIdleWaitMs = 250;

// The lambda reads the global Application when an exception arrives, not when it is installed, so
// the constructor may call this before that pointer has been assigned.
void routeMessageLayerExceptions() {
  msg::setExceptionHandler([](const std::exception& e, const char* where) {
    Application->HandleException(Application, e, where);
  });
}

// Both tests are needed: a Qt application object may exist while the caller is on another thread,
// and that thread must wait through the message layer instead.
bool qtLoopHere() {
  return QCoreApplication::instance() != nullptr && msg::isGuiThread();
}

}  // namespace

// Created before main() runs, as they always were; never freed, so that no
// form outlives the Qt application object in a destructor at exit.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TApplication>("TApplication", &TComponent::StaticClass())
          .Property("Title", &TApplication::Title, &TApplication::SetTitle)
          .Build();
  return info;
}

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TScreen>("TScreen", &TComponent::StaticClass()).Build();
  return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  routeMessageLayerExceptions();
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  // The choice rests on what exists now, so the Qt application object has to be created before
  // this call.
  if (QCoreApplication::instance())
    msg::qt::attachGuiThread();
  else
    msg::setGuiThread();
  routeMessageLayerExceptions();
}

// CreateForm calls this after the constructor has returned, so a form whose constructor throws
// never becomes the main form.
void TApplication::formCreated(TCustomForm* form) {
  if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
  if (mainForm_ && showMainForm_) mainForm_->Show();
  while (!terminated_.load()) HandleMessage();
}

void TApplication::Terminate() {
  // The flag is stored before the wake-up is posted, so the loop finds it set when it wakes. On
  // the main thread no wake-up is needed: the loop tests the flag as soon as the current handler
  // returns.
  terminated_.store(true);
  // Wakes the main loop so that it sees the flag.
  if (!IsMainThread()) RunOrPostToMainThread([] {});
}

void TApplication::EndModalLoops() {
  // Set first, and without regard to Qt, for the loops that ask ModalLoopsEnding. The cast below
  // fails for a QCoreApplication as well as for none, and then there are no widgets to close.
  modalLoopsEnding_.store(true);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Dialogs that run Qt's own loop (the file and folder choosers).
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  // A drag runs a loop of its own too, until the button is released: the
  // exit does not wait for a hand that still holds it.
  QDrag::cancel();
}

void TApplication::QueueOutsideModalLoops(std::function<void()> work) {
  const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  // modalLevel_ counts only loops held by a TModalLoopScope; activeModalWidget also finds a modal
  // Qt dialog that runs without one. With two nested scopes the work is put off until both have
  // gone.
  if (modalLevel_ == 0 && (!widgets || !QApplication::activeModalWidget())) {
    work();
    return;
  }
  // The loops are leaving: look again shortly.
  auto again = [this, work = std::move(work)]() mutable {
    // The work is moved along from try to try, so it runs once however often it is put off.
    QueueOutsideModalLoops(std::move(work));
  };
  if (QCoreApplication::instance())
    QTimer::singleShot(20, QCoreApplication::instance(), std::move(again));
  else
    PostToMainLoop(std::move(again));
}

// The scope object keeps the count balanced even when an exception leaves the loop. The counter is
// a plain int, so scopes belong on the main thread.
TModalLoopScope::TModalLoopScope() {
  ++Application->modalLevel_;
}

TModalLoopScope::~TModalLoopScope() {
  --Application->modalLevel_;
}

void TApplication::ProcessMessages() {
  // Bounded, so that a handler that keeps posting to itself cannot hold the
  // caller here for ever.
  for (int i = 0; i < 10000; ++i)
    if (!msg::waitStep(0).dispatched) break;
}

void TApplication::HandleMessage() {
  if (qtLoopHere()) {
    // Qt's loop also drains our queue (the bridge's notifier), so one wait
    // for "anything" covers both.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return;
  }
  // May return with nothing handled once the 250 ms are over, so an idle Run tests its flag about
  // four times a second.
  msg::waitStep(kIdleWaitMs);
}

std::string TApplication::Title() const {
  std::lock_guard lock(titleMutex_);
  // An empty title counts as unset, so SetTitle with an empty string brings back the program's
  // name.
  if (!title_.empty()) return title_;
  return program_invocation_short_name ? program_invocation_short_name : "";
}

void TApplication::SetTitle(const std::string& title) {
  std::lock_guard lock(titleMutex_);
  title_ = title;
}

void TApplication::HandleException(TObject* sender, const std::exception& e, const char* where) {
  // Logged before anything else, so the record exists even if the handler or the message box
  // throws.
  rtl::log::swallowed(where ? where : "event handler", e);
  try {
    if (OnException) {
      // A copy is called, so a handler that assigns OnException anew does not destroy the function
      // it is running in.
      TExceptionEvent handler = OnException;
      handler(sender, e);
    } else {
      ShowException(e);
    }
  } catch (...) {
    // Whatever the handler or the box throws ends here, because the callers are loops and event
    // handlers with nobody above them to catch it.
    rtl::log::swallowed("application exception handler");
  }
}

void TApplication::HandleCurrentException(TObject* sender, const char* where) {
  try {
    // Rethrows the exception being handled to learn its type; with none being handled this would
    // end the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    HandleException(sender, e, where);
  } catch (...) {
    HandleException(sender, std::runtime_error("exception of unknown type"), where);
  }
}

void TApplication::ShowException(const std::exception& e) {
  // Compared as unsigned, the last byte of a UTF-8 letter (0x80 and up) lies above '.', so such a
  // text gets its stop too. "Disk full" becomes "Disk full.", while an ending "!" (0x21) or "."
  // (0x2E) is left alone.
  std::string text = e.what();
  // A sentence gets its full stop, as the standard error box always did.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  return ShowMessageBox(MessageBoxRequest(text, caption, flags));
}

// ---- screen ---------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::FormCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(forms_.size());
}

// FormCount and Forms lock separately, so a form removed between the two calls can leave the index
// past the end. The lock guards the list, not the life of the form returned.
TCustomForm* TScreen::Forms(int index) const {
  std::lock_guard lock(mu_);
  if (index < 0 || index >= static_cast<int>(forms_.size()))
    throw EComponentError("Form index out of bounds (" + std::to_string(index) + ")");
  return forms_[static_cast<size_t>(index)];
}

bool TScreen::HasForm(const TCustomForm* form) const {
  std::lock_guard lock(mu_);
  return std::find(forms_.begin(), forms_.end(), form) != forms_.end();
}

int TScreen::DataModuleCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(dataModules_.size());
}

TDataModule* TScreen::DataModules(int index) const {
  std::lock_guard lock(mu_);
  if (index < 0 || index >= static_cast<int>(dataModules_.size()))
    throw EComponentError("Data module index out of bounds (" + std::to_string(index) + ")");
  return dataModules_[static_cast<size_t>(index)];
}

TCustomForm* TScreen::ActiveForm() const {
  std::lock_guard lock(mu_);
  return activeForm_;
}

TWinControl* TScreen::ActiveControl() const {
  // ActiveForm has released the mutex by the time the form is asked; the mutex is not recursive,
  // so a form calling back into the screen under it would deadlock.
  TCustomForm* form = ActiveForm();
  return form ? form->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
  // The exchange compares and stores in one step, so setting the same cursor again posts nothing.
  if (cursor_.exchange(cursor) == cursor) return;
  RunOrPostToMainThread([cursor] {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Qt stacks override cursors; with the stack emptied first, at most one lies on it. crDefault
    // pushes none, which gives the widgets their own cursors back.
    if (cursor != crDefault) QApplication::setOverrideCursor(ToQCursor(cursor));
  });
}

void TScreen::SetCursorImage(TCursor cursor, const TBitmap& image, TPoint hotSpot) {
  // Copied before the lock is taken, so the mutex is held only for the map entry. A replaced
  // picture lives on for whoever still holds the shared pointer from CursorImage.
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(image);
  std::lock_guard lock(mu_);
  ownCursors_[cursor] = OwnCursor{std::move(copy), hotSpot};
}

std::shared_ptr<const TBitmap> TScreen::CursorImage(TCursor cursor, TPoint& hotSpot) const {
  std::lock_guard lock(mu_);
  auto it = ownCursors_.find(cursor);
  if (it == ownCursors_.end()) return nullptr;
  // Written only when the number is found; otherwise the caller's value stays as it was.
  hotSpot = it->second.hotSpot;
  return it->second.image;
}

int TScreen::Width() const {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return s->geometry().width();
  return 1024;
}

int TScreen::Height() const {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return s->geometry().height();
  return 768;
}

void TScreen::AddForm(TCustomForm* form) {
  std::lock_guard lock(mu_);
  forms_.push_back(form);
}

// Clears every place that holds the pointer, so none is left dangling. Erasing a form that was
// never brought to the front does nothing.
void TScreen::RemoveForm(TCustomForm* form) {
  std::lock_guard lock(mu_);
  std::erase(forms_, form);
  std::erase(zOrder_, form);
  if (activeForm_ == form) activeForm_ = nullptr;
}

void TScreen::AddDataModule(TDataModule* module) {
  std::lock_guard lock(mu_);
  dataModules_.push_back(module);
}

void TScreen::RemoveDataModule(TDataModule* module) {
  std::lock_guard lock(mu_);
  std::erase(dataModules_, module);
}

void TScreen::SetActiveForm(TCustomForm* form) {
  std::lock_guard lock(mu_);
  activeForm_ = form;
}

std::vector<TCustomForm*> TScreen::ZOrder() const {
  std::vector<TCustomForm*> order;
  {
    std::lock_guard lock(mu_);
    order = zOrder_;
  }
  // Visible is asked on the copy, after the lock is released, for the same reason as in
  // ActiveControl.
  std::erase_if(order, [](TCustomForm* f) { return !f->Visible(); });
  return order;
}

// Erasing first keeps each form in the list once: moving A in A, B, C gives B, C, A, the last
// being frontmost.
void TScreen::MoveToFront(TCustomForm* form) {
  std::lock_guard lock(mu_);
  std::erase(zOrder_, form);
  zOrder_.push_back(form);
}

namespace {
std::atomic<int> beeps{0};
}  // namespace

int BeepCount() {
  return beeps.load();
}

void Beep() {
  // Counted on the calling thread before the sound is posted, so a beep counts even where no
  // QApplication can sound it.
  ++beeps;
  RunOrPostToMainThread([] {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  });
}

}  // namespace vcl
