#pragma once
// "Find System": selects a system of the console's active view by name.
// The name is compared with the entries' captions as a whole, letter case
// ignored, after two backslashes are put before a name without them (so a
// generic device, whose caption has none, is never found). Stays on top;
// "Find" is the default button; the dialog closes after one search and
// frees itself. Main thread.

#include "platform/vcl/vcl.h"

namespace console {

inline constexpr const char* kSystemNotFound = "Unable to locate system named - ";

class TForm13 : public vcl::TForm {
 public:
  explicit TForm13(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;
  vcl::TEdit* Edit1;
  vcl::TButton* Button1;  // "Find"

  void Button1Click();
};

// Opens the dialog (Find... of the console).
void ShowFindSystem();

}  // namespace console
