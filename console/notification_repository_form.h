#pragma once
// The notification repository dialog "Notification Repository" (TForm19):
// keeps the actions on the notification manager's pages as a named
// template, which the console's repository panel can later drop onto other
// systems. The manager opens it after a first save for a set when the user
// answers Yes to its question; it reads the manager's controls, shows
// itself modally from its creation (so the creator waits) and is freed when
// closed.
//
// The template and its items are written in one transaction: a failure
// leaves neither. Names are compared letter case counting.

#include "platform/vcl/vcl.h"

namespace console {

class TForm19 : public vcl::TForm {
 public:
  explicit TForm19(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;  // " Add to Repository "
  vcl::TLabel *Label1, *Label2;
  vcl::TEdit* Edit1;      // "Name:"
  vcl::TEdit* Edit2;      // "Comment:"
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  void Button1Click();

 private:
  void FormCreate();
};

}  // namespace console
