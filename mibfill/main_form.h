#pragma once
// Mibfill's main window: a small progress window that refills the trap
// reference table one second after start and then ends the program.

#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/progress_bar.h"
#include "platform/vcl/timer.h"

namespace mibfill {

class TForm29 : public vcl::TForm {
 public:
  explicit TForm29(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;
  vcl::TProgressBar* ProgressBar1;  // stays at 0: nothing advances it
  vcl::TButton* Button1;            // "Auto Build", invisible
  vcl::TTimer* Timer1;

  // The refill: rewrites "SNMPData" through Form20's table object, closes
  // Form20 and then this window, which ends the program. A failure raises
  // and leaves the table as it was.
  void Button1Click();

 private:
  void Timer1Timer();
};

extern TForm29* Form29;

}  // namespace mibfill
