#pragma once
// The console in the program as Kelbrook builds it: the engine window, the
// database module on a fresh database (opened), the preferences form and
// the console main window (its start-up tick off, enabled), so a dialog is
// opened as the console opens it. The seams the console calls are reset
// after each test.

#include <string>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "tests/engine/engine_program_fixture.h"
#include "winadmin/api_binding.h"

namespace console_testing {

class ConsoleProgram : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    winadmin::BindAll();  // as the program does at its start
    engine::Form20->Button1->Click();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form1 = new console::TForm1(vcl::Application);
    console::Form1->timer1->SetEnabled(false);
    console::Form1->SetEnabled(true);
  }
  void TearDown() override {
    console::Seams = {};
    EngineProgram::TearDown();
  }

  // Whether a wizard's step label is in bold, as the step it is on.
  static bool bold(const vcl::TLabel* l) {
    return l->Font()->Style().Contains(vcl::TFontStyle::fsBold);
  }

  // Selects the entry of the caption in the view of mode, making it (with
  // the first detail given) when there is none.
  static vcl::TListItem* select(const char* mode, const std::string& caption,
                                const std::string& firstDetail = "") {
    console::TForm1& c = *console::Form1;
    c.ActiveView = mode;
    vcl::TListView* view = c.ActiveListView();
    vcl::TListItem* item = view->FindCaption(0, caption, false, true, false);
    if (!item) {
      item = view->Items()->Add();
      item->SetCaption(caption);
      if (!firstDetail.empty()) item->SubItems()->Add(firstDetail);
    }
    view->SetSelected(item);
    return item;
  }
};

}  // namespace console_testing
