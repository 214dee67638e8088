// The notification manager's "Test" buttons, which carry an action out once
// with the values on the pages, and its browse buttons.
//
// The e-mail test sends each address the way an alert does (the engine's
// deliver: the primary mail server, and once the secondary when it fails,
// every message ending with its connection closed), and adds the dialog's
// fallback mark: after the first failure every later message of the
// dialog's life goes straight to the secondary server.

#include <string>
#include <vector>

#include "console/notification_manager_form.h"
#include "console/preferences_form.h"
#include "engine/visual_alert_form.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "mail/smtp_text.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"
#include "platform/winapi/sound.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_message.h"
#include "winadmin/program_start.h"
#include "winadmin/simple_mapi.h"
#include "winadmin/wave_player.h"

namespace console {

namespace {

const char* const kFinished = "Finnished sending Test Email.";
const char* const kFallingBack =
    "Primary Email server not available. Attempting to send using secondary server.";
const char* const kBothDown =
    "Primary & Secondary Email servers not available. Umnable to send Email.";

const char* const kWaveFilter = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
const char* const kPageFilter = "HTML (*.html)|*.html|HTM (*.htm)|*.htm|All Files (*.*)|*.*";
const char* const kProgramFilter = "All files (*.*)|*.*";

// The entries of a list, without the empty ones: the stored list drops
// them, so an alert never sends to one either.
std::vector<std::string> entries(vcl::TStrings& list) {
  std::vector<std::string> out;
  for (std::string& e : list.ToVector())
    if (!e.empty()) out.push_back(std::move(e));
  return out;
}

void showError(const std::string& text) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
}

}  // namespace

void TForm10::runTest(const std::function<void()>& test) {
  // A Test clicked while another waits would reuse its components.
  if (testRunning_) return;
  testRunning_ = true;
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{PageControl1, OK, Cancel})
    c->SetEnabled(false);
  const auto end = [this] {
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{PageControl1, OK, Cancel})
      c->SetEnabled(true);
    testRunning_ = false;
    if (closeAfterTest_) {
      closeAfterTest_ = false;
      Close();
    }
  };
  try {
    test();
  } catch (...) {
    end();
    throw;
  }
  end();
}

void TForm10::FormCloseQuery(bool& canClose) {
  if (!testRunning_) return;
  // The test's components must outlive its wait: the send is cut short
  // and the dialog closes once the test has returned.
  canClose = false;
  closeAfterTest_ = true;
  const auto interrupt = [](auto& mailer) {
    try {
      mailer.Interrupt();
    } catch (const std::exception&) {
      // Nothing running to interrupt.
    }
  };
  interrupt(*inetSMTP1);
  interrupt(*inetHTMLMailer1);
}

void TForm10::inetSMTP1Error(int code, const std::string& description) {
  mailReports_.emplace_back(code, description);
}

void TForm10::inetHTMLMailer1Error(int code, const std::string& description) {
  mailReports_.emplace_back(code, description);
}

// ---- e-mail ----------------------------------------------------------------------------

void TForm10::Button2Click() {
  runTest([this] {
    const bool done = RadioButton9->Checked() ? mapiTest() : smtpTest();
    if (done && !closeAfterTest_)
      vcl::MessageDlg(kFinished, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
  });
}

bool TForm10::smtpTest() {
  const bool html = RadioButton2->Checked();
  engine::Mailer m = html ? engine::htmlMailer(*inetHTMLMailer1, mailReports_, mailAcceptance_)
                          : engine::smtpMailer(*inetSMTP1, mailReports_, mailAcceptance_);
  const std::string primary = Form9 ? Form9->Edit5->Text() : std::string();
  const std::string secondary = Form9 ? Form9->Edit6->Text() : std::string();
  const auto fallBack = [&](const std::string&) {
    if (closeAfterTest_) return false;
    vcl::MessageDlg(kFallingBack, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    inetSMTP1->SetMailServer(secondary);
    inetHTMLMailer1->SetMailServer(secondary);
    MailFallback = true;
    return !closeAfterTest_;
  };
  for (const std::string& address : entries(*ListBox1->Items())) {
    if (html) {
      inetHTMLMailer1->SetSendTo(address);
      inetHTMLMailer1->SetSubject(Edit1->Text());
      inetHTMLMailer1->SetFrom(Edit2->Text());
      inetHTMLMailer1->SetMessageHTML(Memo1->Text());
    } else {
      inetSMTP1->SetSendTo(address);
      inetSMTP1->SetSubject(Edit1->Text());
      inetSMTP1->SetFrom(Edit2->Text());
      // As an alert's: UTF-8, and quoted-printable for lines a server
      // would refuse.
      const mail::PlainTextBody body = mail::PlainTextBodyOf(Memo1->Text());
      inetSMTP1->SetOtherHeaders(body.headers);
      inetSMTP1->SetMessageText(body.text);
    }
    const engine::Delivery d = MailFallback ? engine::deliver(m, address, secondary, "")
                                            : engine::deliver(m, address, primary, secondary, fallBack);
    if (d.failure.empty()) continue;
    rtl::log::warning("Test mail to " + address + " failed " + d.failure);
    if (closeAfterTest_) return false;
    if (d.noServer || d.code == mail::smtp::kNoSender || d.code == mail::smtp::kNoRecipient)
      showError("Unable to send the test Email to " + address + " " + d.failure);
    else
      vcl::MessageDlg(kBothDown, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

bool TForm10::mapiTest() {
  // The component keeps its recipients: a second test must not mail the
  // addresses of the first.
  Email1->Recipient()->Clear();
  for (const std::string& address : entries(*ListBox1->Items())) Email1->Recipient()->Add(address);
  Email1->SetSubject(Edit1->Text());  // both cut to 255 characters
  Email1->SetText(Memo1->Text());
  if (const int code = Email1->SendMail(); code != 0) {
    rtl::log::warning("Test MAPI mail failed: MAPI error " + std::to_string(code));
    showError("Unable to send the test Email: MAPI error " + std::to_string(code) + ".");
    return false;
  }
  return true;
}

// ---- network message, sound, visual alert, program -------------------------------------

void TForm10::Button4Click() {
  runTest([this] {
    NTMessage1->SetMachineName("");
    for (const std::string& name : entries(*ListBox2->Items())) NTMessage1->Send(Edit14->Text(), name);
  });
}

void TForm10::Button3Click() {
  if (Button3->Caption() == "Stop") {
    PlayerWave1->Stop();
    Button3->SetCaption("Test");
    return;
  }
  runTest([this] {
    if (CheckBox1->Checked()) {
      winapi::MessageBeep(0);
      return;
    }
    const bool loop = RadioButton5->Checked();
    int32_t times = 1;
    // A count that is no whole number plays nothing.
    if (RadioButton4->Checked() && !rtl::TryStrToInt(MaskEdit1->Text(), times)) times = 0;
    PlayerWave1->SetWaveName(Edit3->Text());
    PlayerWave1->SetLoop(loop);
    PlayerWave1->SetAsync(loop);
    for (int32_t i = 0; i < times; ++i) {
      if (!PlayerWave1->Play()) {
        showError("Unable to play the sound file \"" + Edit3->Text() + "\".");
        return;
      }
    }
    if (loop) Button3->SetCaption("Stop");
  });
}

void TForm10::Button1Click() {
  auto* window = new engine::TForm14(vcl::Application);
  engine::Form14 = window;
  if (RadioButton6->Checked()) {
    window->Panel1->SetCaption("Test Alert");
    window->Panel1->Font()->SetColor(vcl::clRed);
    window->Timer1->SetEnabled(true);
  } else if (RadioButton7->Checked()) {
    window->Panel1->SetCaption("Test Warning");
    window->Panel1->Font()->SetColor(vcl::clYellow);
    window->Timer2->SetEnabled(true);
  }
}

void TForm10::Button5Click() {
  runTest([this] {
    sfAppExec1->SetApplicationName(Edit15->Text());
    sfAppExec1->SetParameters(Edit16->Text());
    sfAppExec1->Execute();  // waits until the program has ended
    if (const int32_t code = sfAppExec1->ResultCode(); code != winadmin::TsfAppExec::kStarted)
      showError("Unable to run \"" + Edit15->Text() + "\": " +
                rtl::Trim(winadmin::GetLastErrorString(code)));
  });
}

// ---- browse buttons --------------------------------------------------------------------

bool TForm10::browseFile(const char* filter, vcl::TEdit* target) {
  OpenDialog1->SetFilter(filter);
  OpenDialog1->SetFilterIndex(1);
  OpenDialog1->SetFileName(target->Text());
  if (!OpenDialog1->Execute()) return false;
  target->SetText(OpenDialog1->FileName());
  return true;
}

void TForm10::SpeedButton4Click() {
  browseFile(kWaveFilter, Edit3);
}

void TForm10::SpeedButton8Click() {
  if (browseFile(kPageFilter, Edit5) && CheckBox2->Checked())
    Edit11->SetText(rtl::ExtractFileName(OpenDialog1->FileName()));
}

void TForm10::SpeedButton9Click() {
  std::string folder = Edit13->Text();
  using enum vcl::TSelectDirOpt;
  if (vcl::SelectDirectory(folder, {sdAllowCreate, sdPerformCreate, sdPrompt})) Edit13->SetText(folder);
}

void TForm10::SpeedButton10Click() {
  browseFile(kProgramFilter, Edit15);
}

}  // namespace console
