#pragma once
// The full-screen alert window: black, borderless and maximised, naming the
// alert in large letters that flash once a second (red for an alert, yellow
// for a warning) until somebody presses Cancel. Every visual action opens a
// new one; earlier ones stay open until each is cancelled.

#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/timer.h"

namespace engine {

class TForm14 : public vcl::TForm {
 public:
  explicit TForm14(vcl::TComponent* owner);
  ~TForm14() override;

  vcl::TPanel* Panel1;   // "Alert" / "Warning"
  vcl::TButton* Button1;  // Cancel
  vcl::TPanel* Panel3;   // the system key
  vcl::TPanel* Panel2;   // the alert type
  vcl::TPanel* Panel4;   // the description
  vcl::TTimer* Timer1;   // red flash
  vcl::TTimer* Timer2;   // yellow flash

  void Timer1Timer();
  void Timer2Timer();
  void Button1Click();

 private:
  void FormClose(vcl::TCloseAction& action);
};

// The newest alert window.
extern TForm14* Form14;

}  // namespace engine
