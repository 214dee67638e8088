// Text put into an edit field other than by a key (the widget's paste, a
// drop, the middle button's selection) passes the rule typing obeys, all
// of it or none, whether that rule is an OnKeyPress handler or the
// control's own KeyPress, each character asked where typing would have
// put it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>
#include <vector>

#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"

namespace {

using namespace vcl;

// Digits, and a "-" typed first into a text without one.
class SignedDigits : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  void KeyPress(char& key) override {
    const bool digit = key >= '0' && key <= '9';
    const bool sign = key == '-' && SelStart() == 0 && Text().find('-') == std::string::npos;
    if (!digit && !sign) key = 0;
    if (key) TEdit::KeyPress(key);
  }
};

class EditPaste : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(Application);
    own = new SignedDigits(form);
    own->SetParent(form);
    handled = new TEdit(form);
    handled->SetParent(form);
    handled->SetTop(30);
    handled->OnKeyPress = [](TObject*, char& key) {
      if (key == 'x') key = 0;
    };
    form->Show();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  // The field holding text with [from, to) selected (the caret at to), the
  // widget's own paste of inserted; the field's text and the widget's.
  static std::pair<std::string, std::string> paste(TEdit& edit, const std::string& text, int from,
                                                   int to, const std::string& inserted) {
    edit.SetText(text);
    auto* view = static_cast<QLineEdit*>(edit.View());
    view->setSelection(from, to - from);
    if (from == to) view->setCursorPosition(to);
    view->insert(QString::fromStdString(inserted));
    ProcessMessages();
    return {edit.Text(), view->text().toStdString()};
  }

  TForm* form = nullptr;
  SignedDigits* own = nullptr;
  TEdit* handled = nullptr;
};

TEST_F(EditPaste, WhatTypingCouldNotPutThereIsRefusedWhole) {
  struct Case {
    const char* name;
    TEdit* edit;
    std::string text;
    int from, to;
    std::string inserted, result;
  };
  const std::vector<Case> cases = {
      {"digits at the end", own, "12", 2, 2, "34", "1234"},
      {"a letter among digits", own, "12", 2, 2, "3a4", "12"},
      {"a sign after digits", own, "12", 2, 2, "-5", "12"},
      {"a sign in an empty field", own, "", 0, 0, "-5", "-5"},
      {"a sign over the selected text", own, "12", 0, 2, "-5", "-5"},
      {"a second sign", own, "-1", 0, 0, "-5", "-1"},
      {"OnKeyPress refusing x", handled, "ab", 2, 2, "cxd", "ab"},
      {"OnKeyPress taking the rest", handled, "ab", 1, 1, "cd", "acdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [text, shown] = paste(*c.edit, c.text, c.from, c.to, c.inserted);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(shown, c.result);
  }
}

}  // namespace
