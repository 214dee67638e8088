#pragma once
// Message boxes: MessageDlg, ShowMessage and Application->MessageBox.
//
// Every box goes through one replaceable service. The built-in one shows a
// real dialog on a desktop; in a headless run (no display, the offscreen
// platform, or Application->SetHeadless) it writes the text to the log and
// answers with the default button. Tests install a service of scripted
// answers. A box asked for by another thread is shown by the main thread
// while the asking thread waits for the answer.

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/sets.h"
#include "platform/vcl/forms.h"

namespace vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
VCL_ENUM(TMsgDlgType, "mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom")

enum class TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
VCL_ENUM(TMsgDlgBtn, "mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll",
         "mbNoToAll", "mbYesToAll", "mbHelp")
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline constexpr TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo,
                                              TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                                   TMsgDlgBtn::mbIgnore};

// Flags and answers of Application->MessageBox, with the platform's values.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONHAND = 0x10;
constexpr int MB_ICONERROR = MB_ICONHAND;
constexpr int MB_ICONSTOP = MB_ICONHAND;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr int MB_ICONASTERISK = 0x40;
constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_SYSTEMMODAL = 0x1000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int MB_SETFOREGROUND = 0x10000;
constexpr int MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One box as the service sees it. Buttons hold results (mrYes, IDOK...;
// the two numberings agree) in the order shown.
struct TMessageBoxRequest {
  std::string Text;
  std::string Caption;
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  std::vector<int> Buttons;
  int DefaultButton = mrOk;   // what Enter, and a headless run, answers
  int CancelButton = mrNone;  // what Escape or the close box answers; mrNone when it cannot
};

class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  // Runs on the main thread; returns one of request.Buttons.
  virtual int Show(const TMessageBoxRequest& request) = 0;
};

// Replaces the service (nullptr: the built-in one) and returns the previous
// one (nullptr when it was the built-in one).
std::shared_ptr<TMessageBoxService> SetMessageBoxService(
    std::shared_ptr<TMessageBoxService> service);

// Dialogs only where somebody can answer them: widgets possible and a
// platform that shows windows on a screen.
bool CanShowDialogs();

// Shows a box; the result is one of request.Buttons. Any thread.
int ShowMessageBox(const TMessageBoxRequest& request);

// Caption by type ("Warning", "Error", "Information", "Confirm", the
// application's title for mtCustom); the default button is OK, else Yes,
// else Retry; Escape answers Cancel, else No, else OK.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
               int helpContext = 0);
// The message with an OK button and the application's title.
void ShowMessage(const std::string& message);
// The request Application->MessageBox makes of its flags.
TMessageBoxRequest MessageBoxRequest(const std::string& text, const std::string& caption,
                                     int flags);
// "&Yes", "OK"... for a result.
std::string ButtonCaption(int result);

}  // namespace vcl
