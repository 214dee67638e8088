#pragma once
// The entry dialog "Auto Feilds " (TForm16) of the notification manager:
// appends an alert token (<%AlertTime%>, <%AlertDate%>, ...) to the end of
// one of the manager's texts, named by Target: "form10.memo1.text" (the
// e-mail body), "form10.memo2.text" (the log file's text),
// "form10.memo3.text" (the event log's text) or "form10.edit1.text" (the
// subject). Clicking an entry chooses its token; "Add" or a double click
// appends the chosen token and closes. The chosen token is one for the
// whole run, shared by every instance: "Add" without a click appends the
// one chosen last (nothing before the first choice). Stays on top,
// non-modal, owned by the manager and freed when closed.

#include <mutex>
#include <string>

#include "platform/vcl/vcl.h"

namespace console {

class TForm10;

class TForm16 : public vcl::TForm {
 public:
  // owner: the notification manager whose text receives the token.
  explicit TForm16(TForm10* owner);

  vcl::TListBox* ListBox1;
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  // The text the token goes to; set by the opener.
  std::string Target;

  // The token chosen last, by any instance.
  static std::string ChosenToken();
  static void SetChosenToken(const std::string& token);

  void ListBox1Click();
  void Button1Click();
};

}  // namespace console
