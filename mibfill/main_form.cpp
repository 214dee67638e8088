/*
 * Runs the refill once without any user input. The constructor builds a small dialog with a hidden
 * button and a timer; the first tick stops the timer and clicks the button, whose handler refills
 * the table, logs the counts and closes both forms. Form20 must exist and its table must be open
 * before that tick.
 */
#include "mibfill/main_form.h"

#include "mibfill/database_form.h"
#include "mibfill/trap_refill.h"
#include "platform/runtime/log.h"

namespace mibfill {

TForm29* Form29 = nullptr;

TForm29::TForm29(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form29");
  SetCaption("SNMP Update");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetBorderIcons({});
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(450);
  SetClientHeight(57);

  GroupBox1 = new vcl::TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 4, 434, 47);
  GroupBox1->SetCaption(" SNMP Database Update ");

  ProgressBar1 = new vcl::TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetParent(GroupBox1);
  ProgressBar1->SetBounds(12, 20, 410, 16);
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(300);
  ProgressBar1->SetStep(1);

  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(GroupBox1);
  Button1->SetBounds(176, 16, 75, 25);
  Button1->SetCaption("Auto Build");
  // Never shown; Timer1Timer clicks it from code.
  Button1->SetVisible(false);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(1000);
  Timer1->SetEnabled(true);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  SetVisible(true);
  loading.Finish();
}

void TForm29::Timer1Timer() {
  // The timer repeats until it is disabled, so it stops before the refill to keep a later tick
  // from starting a second one.
  Timer1->SetEnabled(false);
  Button1->Click();
}

void TForm29::Button1Click() {
  // An exception here skips the log line and both Close calls.
  RefillResult result = refillTrapTable(*Form20->SNMPData);
  rtl::log::info("Refilled \"SNMPData\": " + std::to_string(result.Deleted) +
                 " built-in rows removed, " + std::to_string(result.Kept) +
                 " rows added by the user kept, " + std::to_string(result.Inserted) +
                 " built-in rows written");
  // Form20 goes first, so that its close handler has flushed and closed the table before this
  // window ends the program.
  Form20->Close();
  Close();
}

}  // namespace mibfill
