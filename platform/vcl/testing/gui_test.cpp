/*
 * Stands in for the user in GUI tests: it answers dialogs from a script and feeds keys, mouse
 * events and wheel turns to controls. SetUp creates one State and installs the box and chooser
 * services, the modal hook and the log sink, which share it. A test queues its answers there
 * before the code that opens the dialog runs, and the hooks take them from the front. TearDown
 * removes the hooks and reports answers still queued. Mouse input goes as a Qt event to the
 * control's widget, or to the control's own View methods when it has none.
 */
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/key_stroke.h"

#include <algorithm>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <deque>
#include <mutex>

#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/view.h"

namespace vcl_testing {

// The services own it jointly with the fixture, while the log sink and the modal hook hold weak
// references and do nothing once it is gone. mu guards the queues and the records and is not
// recursive, so a driver must never run with it held.
struct GuiTest::State {
  struct ExpectedBox {
    std::string textPart;
    int answer;
  };
  mutable std::mutex mu;
  std::deque<ExpectedBox> boxes;
  std::vector<vcl::TMessageBoxRequest> shown;
  struct ExpectedChooser {
    vcl::TFileDialogKind kind;
    std::string path;
  };
  std::deque<ExpectedChooser> choosers;
  std::vector<vcl::TFileDialogRequest> choosersShown;
  std::deque<std::function<void(vcl::TCustomForm&)>> modals;
  std::vector<std::string> log;
  rtl::log::Sink previousSink;
};

namespace {

// How long a driven modal form may stay open before the harness ends it.
constexpr int kModalGuardMs = 10000;

// Answers boxes from the test's script; anything else fails the test.
class ScriptedBoxes : public vcl::TMessageBoxService {
 public:
  explicit ScriptedBoxes(std::shared_ptr<GuiTest::State> state) : state_(std::move(state)) {}

  // Takes the front expectation only when its text matches. A mismatch leaves it queued, so
  // TearDown reports it as well unless a later box matches it.
  int Show(const vcl::TMessageBoxRequest& r) override {
    std::unique_lock lock(state_->mu);
    state_->shown.push_back(r);
    if (state_->boxes.empty()) {
      lock.unlock();
      ADD_FAILURE() << "Unexpected message box \"" << r.Caption << "\": " << r.Text;
      return r.DefaultButton;
    }
    auto expected = state_->boxes.front();
    if (r.Text.find(expected.textPart) == std::string::npos) {
      lock.unlock();
      ADD_FAILURE() << "Message box \"" << r.Caption << "\": " << r.Text
                    << "\n  where one containing \"" << expected.textPart << "\" was expected";
      return r.DefaultButton;
    }
    state_->boxes.pop_front();
    return expected.answer;
  }

 private:
  std::shared_ptr<GuiTest::State> state_;
};

const char* kindName(vcl::TFileDialogKind kind) {
  return kind == vcl::TFileDialogKind::SelectFolder ? "folder chooser" : "file chooser";
}

// Answers file and folder choosers from the test's script.
class ScriptedChoosers : public vcl::TFileDialogService {
 public:
  explicit ScriptedChoosers(std::shared_ptr<GuiTest::State> state) : state_(std::move(state)) {}

  // True means that chosen holds the scripted path; on a cancel or a failure chosen is left as it
  // was. A chooser of the wrong kind fails without using up the answer at the front.
  bool Show(const vcl::TFileDialogRequest& r, std::string& chosen) override {
    std::unique_lock lock(state_->mu);
    state_->choosersShown.push_back(r);
    if (state_->choosers.empty() || state_->choosers.front().kind != r.Kind) {
      lock.unlock();
      ADD_FAILURE() << "Unexpected " << kindName(r.Kind) << " \"" << r.Title << "\" ("
                    << r.Filter << ")";
      return false;
    }
    const std::string path = state_->choosers.front().path;
    state_->choosers.pop_front();
    if (path.empty()) return false;
    chosen = path;
    return true;
  }

 private:
  std::shared_ptr<GuiTest::State> state_;
};

}  // namespace

void GuiTest::SetUpTestSuite() {
  if (!QCoreApplication::instance()) {
    // QApplication keeps referring to argc and argv for as long as it lives, so they must be
    // static.
    static int argc = 1;
    static char name[] = "vcl_gui_tests";
    static char* argv[] = {name, nullptr};
    // Never freed: forms a test leaves behind must not outlive it at exit.
    new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  }
  vcl::Application->Initialize();
}

void GuiTest::SetUp() {
  state_ = std::make_shared<State>();
  std::weak_ptr<State> weak = state_;
  // Lines go to the state alone, not on to the previous sink, which TearDown puts back. The sink
  // locks mu, so logging with mu held could deadlock.
  state_->previousSink = rtl::log::setSink([weak](rtl::log::Level, const std::string& line) {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->mu);
      s->log.push_back(line);
    }
  });
  vcl::SetMessageBoxService(std::make_shared<ScriptedBoxes>(state_));
  vcl::SetFileDialogService(std::make_shared<ScriptedChoosers>(state_));
  // Takes the next driver, lets it work on the form, then sees to it that the modal loop can end:
  // by a cancel at once without a driver, by a guard timer otherwise.
  vcl::Application->ModalStartHook = [weak](vcl::TCustomForm& form) {
    auto s = weak.lock();
    if (!s) return;
    std::function<void(vcl::TCustomForm&)> driver;
    {
      // The driver is moved out under the lock but run without it, since it may itself queue
      // expectations or open a box, and both lock mu.
      std::lock_guard lock(s->mu);
      if (!s->modals.empty()) {
        driver = std::move(s->modals.front());
        s->modals.pop_front();
      }
    }
    // Taken before the driver runs, because the driver may destroy the form; after that only the
    // token can be asked.
    std::weak_ptr<char> alive = form.LifeToken();
    if (!driver) {
      ADD_FAILURE() << "Unexpected modal form " << form.Name() << " \"" << form.Caption() << "\"";
    } else {
      try {
        driver(form);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "The driver of modal form " << form.Name() << " raised: " << e.what();
      }
    }
    if (alive.expired()) return;
    // Reads the form, so the token must be checked before each call. A form whose ModalResult is
    // set counts as closing, even while fsModal is still there.
    auto stillOpen = [&form] {
      return form.FormState().Contains(vcl::TFormStateItem::fsModal) &&
             form.ModalResult() == vcl::mrNone;
    };
    if (!driver) {
      form.SetModalResult(vcl::mrCancel);
    } else if (stillOpen()) {
      // The driver may leave the ending to a timer or posted work; a dialog
      // still open long after that is cancelled, failing the test.
      vcl::TCustomForm* f = &form;
      // The timer is not withdrawn when the form closes in time; it still fires and returns at the
      // check below. The token comes first there, as stillOpen would read a destroyed form.
      QTimer::singleShot(kModalGuardMs, qApp, [alive, f, stillOpen] {
        if (alive.expired() || !stillOpen()) return;
        ADD_FAILURE() << "Modal form " << f->Name() << " was left open by its driver";
        f->SetModalResult(vcl::mrCancel);
      });
    }
  };
}

void GuiTest::TearDown() {
  // Posted work runs while the hooks are still in place, so a box it opens is still answered from
  // the script and counted as shown.
  ProcessMessages();
  vcl::Application->ModalStartHook = nullptr;
  vcl::SetMessageBoxService(nullptr);
  vcl::SetFileDialogService(nullptr);
  rtl::log::setSink(state_->previousSink);
  std::lock_guard lock(state_->mu);
  for (const auto& box : state_->boxes)
    ADD_FAILURE() << "Expected message box never shown: \"" << box.textPart << "\"";
  if (!state_->modals.empty())
    ADD_FAILURE() << state_->modals.size() << " expected modal form(s) never shown";
  for (const auto& chooser : state_->choosers)
    ADD_FAILURE() << "Expected " << kindName(chooser.kind) << " never shown (answer \""
                  << chooser.path << "\")";
}

void GuiTest::ExpectMessageBox(const std::string& textPart, int answer) {
  std::lock_guard lock(state_->mu);
  state_->boxes.push_back({textPart, answer});
}

std::vector<vcl::TMessageBoxRequest> GuiTest::ShownBoxes() const {
  std::lock_guard lock(state_->mu);
  return state_->shown;
}

// File and folder answers share one queue. With a file answer queued before a folder answer, a
// folder chooser shown first fails the test, is cancelled and leaves both in place.
void GuiTest::ExpectFileDialog(const std::string& path) {
  std::lock_guard lock(state_->mu);
  state_->choosers.push_back({vcl::TFileDialogKind::OpenFile, path});
}

void GuiTest::ExpectFolderDialog(const std::string& path) {
  std::lock_guard lock(state_->mu);
  state_->choosers.push_back({vcl::TFileDialogKind::SelectFolder, path});
}

std::vector<vcl::TFileDialogRequest> GuiTest::ShownFileDialogs() const {
  std::lock_guard lock(state_->mu);
  return state_->choosersShown;
}

// An empty function uses up its place in the queue, but the hook then treats the form as one
// without a driver.
void GuiTest::ExpectModal(std::function<void(vcl::TCustomForm&)> driver) {
  std::lock_guard lock(state_->mu);
  state_->modals.push_back(std::move(driver));
}

void GuiTest::TypeText(vcl::TWinControl& control, std::string_view text) {
  if (!control.Focused() && control.CanFocus()) control.SetFocus();
  for (size_t i = 0; i < text.size();) {
    char ch = text[i];
    const auto lead = static_cast<unsigned char>(ch);
    // The UTF-8 lead byte gives the length: 0xC3, the start of "é", gives 2, 0xE2, the start of
    // "€", gives 3, and 0xF0 or above gives 4.
    if (lead >= 0xC0) {
      // A non-ASCII character goes as one stroke, as a keyboard types it.
      size_t length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2);
      length = std::min(length, text.size() - i);
      vcl::SendCharacter(control, 0, {}, text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    if (ch == '\n') ch = '\r';
    bool shifted = false;
    uint16_t key = vcl::VirtualKeyOfChar(ch, &shifted);
    vcl::TShiftState shift;
    if (shifted) shift.Include(vcl::TShiftStateItem::ssShift);
    control.SendKey(key, shift, ch);
  }
}

// Unlike TypeText this does not move the focus. Keys other than these five go with character 0,
// letters included, and shift does not change the character.
void GuiTest::PressKey(vcl::TWinControl& control, uint16_t key, vcl::TShiftState shift) {
  char ch = 0;
  if (key == vcl::VK_RETURN) ch = '\r';
  if (key == vcl::VK_ESCAPE) ch = '\x1b';
  if (key == vcl::VK_BACK) ch = '\b';
  if (key == vcl::VK_TAB) ch = '\t';
  if (key == vcl::VK_SPACE) ch = ' ';
  control.SendKey(key, shift, ch);
}

namespace {

Qt::MouseButton qtButton(vcl::TMouseButton button) {
  switch (button) {
    case vcl::TMouseButton::mbRight: return Qt::RightButton;
    case vcl::TMouseButton::mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

void sendMouse(vcl::TControl& control, QEvent::Type type, int x, int y, vcl::TMouseButton button,
               bool held, vcl::TShiftState shift) {
  vcl::TShiftState withButton = shift;
  if (held) withButton.Include(vcl::TShiftStateItem::ssLeft);
  if (QWidget* view = control.View()) {
    QPointF local(x, y);
    QPointF global = view->mapToGlobal(local.toPoint());
    // Qt reports a move with NoButton as its cause and the pressed buttons in buttons; a release
    // leaves its own button out of buttons, which is why its callers pass held as false.
    Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : qtButton(button);
    Qt::MouseButtons buttons = held ? Qt::MouseButtons(qtButton(button)) : Qt::MouseButtons();
    QMouseEvent e(type, local, global, b, buttons, vcl::QtModifiersFromShift(shift));
    QCoreApplication::sendEvent(view, &e);
    return;
  }
  switch (type) {
    case QEvent::MouseButtonPress: control.ViewMouseDown(button, withButton, x, y); break;
    case QEvent::MouseButtonDblClick:
      control.ViewMouseDown(button, withButton, x, y);
      control.ViewDblClick(button, withButton, x, y);
      break;
    case QEvent::MouseButtonRelease: control.ViewMouseUp(button, shift, x, y); break;
    default: control.ViewMouseMove(withButton, x, y); break;
  }
}

}  // namespace

void GuiTest::ClickAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift,
                      vcl::TMouseButton button) {
  sendMouse(control, QEvent::MouseButtonPress, x, y, button, true, shift);
  sendMouse(control, QEvent::MouseButtonRelease, x, y, button, false, shift);
}

void GuiTest::DragTo(vcl::TControl& control, int fromX, int fromY, int toX, int toY,
                     vcl::TShiftState shift) {
  auto b = vcl::TMouseButton::mbLeft;
  sendMouse(control, QEvent::MouseButtonPress, fromX, fromY, b, true, shift);
  const int steps = 4;
  // Multiplying before dividing makes the last move land exactly on the target: from 0 to 10 the
  // moves go to 2, 5, 7 and 10.
  for (int i = 1; i <= steps; ++i)
    sendMouse(control, QEvent::MouseMove, fromX + (toX - fromX) * i / steps,
              fromY + (toY - fromY) * i / steps, b, true, shift);
  sendMouse(control, QEvent::MouseButtonRelease, toX, toY, b, false, shift);
}

void GuiTest::DblClickAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift) {
  auto b = vcl::TMouseButton::mbLeft;
  sendMouse(control, QEvent::MouseButtonPress, x, y, b, true, shift);
  sendMouse(control, QEvent::MouseButtonRelease, x, y, b, false, shift);
  sendMouse(control, QEvent::MouseButtonDblClick, x, y, b, true, shift);
  sendMouse(control, QEvent::MouseButtonRelease, x, y, b, false, shift);
}

void GuiTest::PressAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift,
                      vcl::TMouseButton button) {
  sendMouse(control, QEvent::MouseButtonPress, x, y, button, true, shift);
}

// No earlier PressAt is remembered, so a drag built from single steps must pass leftHeld as true
// on its moves.
void GuiTest::MoveTo(vcl::TControl& control, int x, int y, bool leftHeld, vcl::TShiftState shift) {
  sendMouse(control, QEvent::MouseMove, x, y, vcl::TMouseButton::mbLeft, leftHeld, shift);
}

void GuiTest::ReleaseAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift,
                        vcl::TMouseButton button) {
  sendMouse(control, QEvent::MouseButtonRelease, x, y, button, false, shift);
}

void GuiTest::WheelAt(vcl::TControl& control, int x, int y, int delta, vcl::TShiftState shift) {
  if (QWidget* view = control.View()) {
    QPointF local(x, y);
    QPointF global = view->mapToGlobal(local.toPoint());
    // The turn goes into the angle delta, which Qt counts in eighths of a degree, so 120 is a
    // notch of 15 degrees; the pixel delta stays empty.
    QWheelEvent e(local, global, QPoint(), QPoint(0, delta), Qt::NoButton,
                  vcl::QtModifiersFromShift(shift), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &e);
    return;
  }
  control.ViewMouseWheel(shift, delta, x, y);
}

void GuiTest::Hover(vcl::TControl& control, bool over) {
  if (QWidget* view = control.View()) {
    if (over) {
      QPointF local(1, 1);
      QEnterEvent e(local, local, view->mapToGlobal(local.toPoint()));
      QCoreApplication::sendEvent(view, &e);
    } else {
      QEvent e(QEvent::Leave);
      QCoreApplication::sendEvent(view, &e);
    }
    return;
  }
  if (over)
    control.ViewMouseEnter();
  else
    control.ViewMouseLeave();
}

void GuiTest::ProcessMessages() {
  vcl::Application->ProcessMessages();
}

// done is asked before the clock, so a condition that already holds succeeds even with a limit of
// 0, and one met during the last wait step still counts.
bool GuiTest::PumpUntil(const std::function<bool()>& done, int64_t limitMs) {
  int64_t deadline = msg::tickCount64() + limitMs;
  while (!done()) {
    if (msg::tickCount64() > deadline) return false;
    // Qt's events, our messages, or a short sleep when there are none.
    msg::waitStep(10);
  }
  return true;
}

// The widget may not exist yet, so it is asked for first, and pending messages are handled so that
// posted updates can reach it before the picture is taken. Without a widget the test fails and the
// path is empty.
std::filesystem::path GuiTest::RenderToPng(vcl::TWinControl& control, const std::string& name) {
  control.HandleNeeded();
  ProcessMessages();
  QWidget* view = control.View();
  if (!view) {
    ADD_FAILURE() << "Control " << control.Name() << " has no widget to render";
    return {};
  }
  return RenderToPng(*view, name);
}

// A failed write fails the test, but the path is still returned. Only the vcl directory is
// created, so a name with a further directory in it needs that to exist.
std::filesystem::path GuiTest::RenderToPng(QWidget& widget, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(VANTOREL_TEST_OUTPUT_DIR) / "vcl";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / (name + ".png");
  QPixmap image = widget.grab();
  if (!image.save(QString::fromStdString(file.string()), "PNG"))
    ADD_FAILURE() << "Could not write " << file;
  return file;
}

std::vector<std::string> GuiTest::LogLines() const {
  std::lock_guard lock(state_->mu);
  return state_->log;
}

}  // namespace vcl_testing
