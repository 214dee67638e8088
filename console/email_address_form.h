#pragma once
// The entry dialog "Email Address" (TForm15) of the notification manager:
// opened by "To..." and by Insert in the address list; "Add" appends the
// typed text to the list as it stands (an empty text too) and closes.
// Stays on top, non-modal, owned by the manager and freed when closed.

#include "platform/vcl/vcl.h"

namespace console {

class TForm10;

class TForm15 : public vcl::TForm {
 public:
  // owner: the notification manager whose list receives the address.
  explicit TForm15(TForm10* owner);

  vcl::TLabel* Label1;
  vcl::TEdit* Edit1;
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  void Button1Click();

 private:
  TForm10* manager_;
};

}  // namespace console
