/*
 * Turns each way of asking for a message box into a TMessageBoxRequest and has one service answer
 * it. MessageDlg, ShowMessage and MessageBoxRequest fill in the request; ShowMessageBox repairs
 * its buttons, picks the service and runs it on the main thread. The built-in service opens a
 * QMessageBox and pumps the application's loop until it is answered, or logs the text and takes
 * the default where no dialog can be shown. The installed service sits in one slot under a mutex,
 * so it may be replaced from another thread.
 */
#include "platform/vcl/dialogs.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/handler_scope.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

using enum TMsgDlgBtn;

std::string typeName(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return "Warning";
    case TMsgDlgType::mtError:
      return "Error";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtConfirmation:
      return "Confirm";
    default:
      return Application->Title();
  }
}

class BuiltInService : public TMessageBoxService {
 public:
  int Show(const TMessageBoxRequest& r) override {
    if (!CanShowDialogs()) return answerHeadless(r);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.Type) {
      case TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        break;
      case TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        break;
      case TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        break;
      case TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        break;
      default:
        break;
    }
    // The box is shown over the active form, but is not its child: the
    // form may be freed while the box is open (by work its loop runs), and
    // would take the box with it.
    TCustomForm* active = Screen->ActiveForm();
    QWidget* over = active ? active->View() : nullptr;
    // The pointer turns null if the box is deleted while the loop runs; the loop and the reading
    // of the click both test it.
    QPointer<QMessageBox> box = new QMessageBox(icon, ToQString(r.Caption), ToQString(r.Text),
                                                QMessageBox::NoButton);
    // A text often holds names the user typed or a peer sent: shown as
    // they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    std::map<QAbstractButton*, int> results;
    for (int result : r.Buttons) {
      // With the same role on every button, Qt cannot choose an Escape button by role: in a box of
      // several buttons only CancelButton supplies one.
      QPushButton* b = box->addButton(ToQString(ButtonCaption(result)), QMessageBox::ActionRole);
      results[b] = result;
      if (result == r.DefaultButton) box->setDefaultButton(b);
      if (result == r.CancelButton) box->setEscapeButton(b);
    }
    if (over && over->window()->windowHandle()) {
      // winId() forces the native window into being; before that windowHandle() may be null. The
      // transient parent ties the box to the form's window without making it a child widget.
      box->winId();
      box->windowHandle()->setTransientParent(over->window()->windowHandle());
    }
    bool finished = false;
    QObject::connect(box, &QDialog::finished, box, [&finished] { finished = true; });
    // Stands when the loop ends without a click, as on an exit. A Yes/No box has no CancelButton,
    // so it then answers its default.
    int answer = r.CancelButton != mrNone ? r.CancelButton : r.DefaultButton;
    {
      const TModalLoopScope modalLoop;
      // The form under the box stays until the box is answered: the code
      // that asked goes on with it.
      const THandlerScope underTheBox(active);
      // When modal loops are already ending the box is not shown, the loop below does not run, and
      // the preset answer is returned.
      if (!Application->ModalLoopsEnding()) box->show();
      // The program's own loop rather than exec(): an exit leaves it.
      while (box && !finished && !Application->Terminated() && !Application->ModalLoopsEnding())
        Application->HandleMessage();
    }
    if (box) {
      // With no button clicked, clickedButton() is null, the lookup misses and the preset answer
      // stays.
      auto it = results.find(box->clickedButton());
      if (it != results.end()) answer = it->second;
      delete box.data();
    }
    return answer;
  }

 private:
  static int answerHeadless(const TMessageBoxRequest& r) {
    std::string line = "Message box \"" + r.Caption + "\": " + r.Text + " [answered " +
                       StripAccelChars(ButtonCaption(r.DefaultButton)) + "]";
    if (r.Type == TMsgDlgType::mtError || r.Type == TMsgDlgType::mtWarning)
      rtl::log::warning(line);
    else
      rtl::log::info(line);
    // ShowMessageBox has already made sure that the default is one of the request's buttons.
    return r.DefaultButton;
  }
};

struct ServiceSlot {
  std::mutex mu;
  std::shared_ptr<TMessageBoxService> service;
};

ServiceSlot& slot() {
  // Never deleted, so code that runs during static destruction still finds a live mutex and slot.
  static auto* s = new ServiceSlot;
  return *s;
}

std::shared_ptr<TMessageBoxService> currentService() {
  static auto builtIn = std::make_shared<BuiltInService>();
  auto& s = slot();
  std::lock_guard lock(s.mu);
  // The caller gets a shared_ptr of its own, so a service replaced while its box is open lives
  // until that box is answered.
  return s.service ? s.service : builtIn;
}

int resultOf(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    default:
      return mrNone;
  }
}

}  // namespace

bool CanShowDialogs() {
  if (!ViewsAvailable()) return false;
  QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

std::shared_ptr<TMessageBoxService> SetMessageBoxService(
    std::shared_ptr<TMessageBoxService> service) {
  auto& s = slot();
  std::lock_guard lock(s.mu);
  // The swap leaves the old service in the parameter, so returning it hands it to the caller and
  // nothing is destroyed under the lock.
  std::swap(s.service, service);
  return service;
}

int ShowMessageBox(const TMessageBoxRequest& request) {
  TMessageBoxRequest r = request;
  if (r.Buttons.empty()) r.Buttons.push_back(mrOk);
  // A request with Buttons {mrYes, mrNo} and the field's initial DefaultButton mrOk gets mrYes
  // here.
  if (std::find(r.Buttons.begin(), r.Buttons.end(), r.DefaultButton) == r.Buttons.end())
    r.DefaultButton = r.Buttons.front();
  // Chosen before the switch of threads, so replacing the service while a worker waits affects
  // later boxes only.
  std::shared_ptr<TMessageBoxService> service = currentService();
  // A worker waits here while the main thread asks the user.
  int answer = RunOnMainThread([&] { return service->Show(r); });
  // Holds a replaced service to the same promise: an answer that is not among the buttons, such as
  // mrNone, becomes the default.
  if (std::find(r.Buttons.begin(), r.Buttons.end(), answer) == r.Buttons.end())
    answer = r.DefaultButton;
  return answer;
}

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  TMessageBoxRequest r;
  r.Text = message;
  r.Type = type;
  r.Caption = typeName(type);
  // This list, not the order the caller named them in, fixes the order on screen: a set of
  // mbCancel and mbYes shows Yes, then Cancel.
  for (TMsgDlgBtn b :
       {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll})
    if (buttons.Contains(b)) r.Buttons.push_back(resultOf(b));
  if (r.Buttons.empty()) r.Buttons.push_back(mrOk);
  auto has = [&](TMsgDlgBtn b) { return buttons.Contains(b); };
  // For mbYesNoCancel Enter answers Yes and Escape Cancel; for mbAbortRetryIgnore Enter answers
  // Retry and Escape has no answer.
  r.DefaultButton = has(mbOK)      ? mrOk
                    : has(mbYes)   ? mrYes
                    : has(mbRetry) ? mrRetry
                                   : r.Buttons.front();
  r.CancelButton = has(mbCancel) ? mrCancel : has(mbNo) ? mrNo : has(mbOK) ? mrOk : mrNone;
  return ShowMessageBox(r);
}

void ShowMessage(const std::string& message) {
  TMessageBoxRequest r;
  r.Text = message;
  r.Type = TMsgDlgType::mtCustom;
  r.Caption = Application->Title();
  r.Buttons = {mrOk};
  r.DefaultButton = mrOk;
  r.CancelButton = mrOk;
  ShowMessageBox(r);
}

TMessageBoxRequest MessageBoxRequest(const std::string& text, const std::string& caption,
                                     int flags) {
  TMessageBoxRequest r;
  r.Text = text;
  r.Caption = caption;
  // Each group of flags has four bits of its own: buttons lowest, then the icon, then the
  // default's index. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: Yes and No,
  // mtConfirmation, index 1, so the default is IDNO.
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      r.Type = TMsgDlgType::mtError;
      break;
    case MB_ICONQUESTION:
      r.Type = TMsgDlgType::mtConfirmation;
      break;
    case MB_ICONEXCLAMATION:
      r.Type = TMsgDlgType::mtWarning;
      break;
    case MB_ICONASTERISK:
      r.Type = TMsgDlgType::mtInformation;
      break;
    default:
      r.Type = TMsgDlgType::mtCustom;
      break;
  }
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      r.Buttons = {IDOK, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      r.Buttons = {IDABORT, IDRETRY, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      r.Buttons = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      r.Buttons = {IDYES, IDNO};
      break;
    case MB_RETRYCANCEL:
      r.Buttons = {IDRETRY, IDCANCEL};
      break;
    default:
      r.Buttons = {IDOK};
      break;
  }
  size_t index = static_cast<size_t>((flags >> 8) & 0xF);
  // An index past the last button falls back to the first: MB_OK with MB_DEFBUTTON3 has index 2
  // but one button, so IDOK.
  r.DefaultButton = r.Buttons[index < r.Buttons.size() ? index : 0];
  bool hasCancel = std::find(r.Buttons.begin(), r.Buttons.end(), IDCANCEL) != r.Buttons.end();
  // A box with Yes and No (or Abort, Retry, Ignore) cannot be escaped.
  r.CancelButton = hasCancel ? IDCANCEL : r.Buttons.size() == 1 ? IDOK : mrNone;
  return r;
}

// The & marks the accelerator key and stays in the text for the widget; the headless log line
// strips it.
std::string ButtonCaption(int result) {
  switch (result) {
    case mrYes:
      return "&Yes";
    case mrNo:
      return "&No";
    case mrOk:
      return "OK";
    case mrCancel:
      return "Cancel";
    case mrAbort:
      return "&Abort";
    case mrRetry:
      return "&Retry";
    case mrIgnore:
      return "&Ignore";
    case mrAll:
      return "&All";
    case mrNoToAll:
      return "N&o to All";
    case mrYesToAll:
      return "Yes to &All";
    default:
      return "";
  }
}

}  // namespace vcl
