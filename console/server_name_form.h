#pragma once
// The entry dialog "Server Name " (TForm17) of the notification manager:
// opened by "To..." and by Insert in the name list. Its drop-down list
// offers the message names of this computer (the manager's NTMessage1);
// "Add" appends the text to the name list and closes, first cutting the
// first two characters from a text that holds two backslashes ("\\PC"
// becomes "PC"). Stays on top, non-modal, owned by the manager and freed
// when closed.

#include "platform/vcl/vcl.h"

namespace console {

class TForm10;

class TForm17 : public vcl::TForm {
 public:
  // owner: the notification manager whose list receives the name.
  explicit TForm17(TForm10* owner);

  vcl::TLabel* Label1;
  vcl::TComboBox* Edit1;
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  void Button1Click();

 private:
  void FormCreate();

  TForm10* manager_;
};

}  // namespace console
