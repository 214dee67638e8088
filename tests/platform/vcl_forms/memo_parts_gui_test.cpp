// A long text set into a memo reaches its widget in parts, a turn of the
// event loop each: the control holds the whole text at once, the widget
// its first part, read-only until the last part is in; then the caret
// goes where the control has it. A newer text replaces a fill under way,
// and a key typed meanwhile cuts nothing short.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"

namespace {

using namespace vcl;

// count lines of about width characters, each ending with LF.
std::string lines(int count, std::size_t width) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(width, 'x');
    out += line + "\n";
  }
  return out;
}

class MemoParts : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(Application);
    form->SetBounds(0, 0, 400, 200);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(0, 0, 300, 100);
    memo->SetScrollBars(TScrollStyle::ssVertical);
    form->Show();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }

  QPlainTextEdit& view() const { return *static_cast<QPlainTextEdit*>(memo->View()); }
  qsizetype held() const { return view().document()->characterCount() - 1; }
  // The widget shows text (LF line breaks) once the fill is over.
  ::testing::AssertionResult comesToShow(const std::string& text) {
    const QString expected = QString::fromStdString(text);
    if (PumpUntil([&] { return !view().isReadOnly() && view().toPlainText() == expected; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the widget holds " << held() << " characters of " << expected.size()
           << (view().isReadOnly() ? ", read-only" : "");
  }
  void typeIntoWidget(const QString& character) {
    view().setFocus();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QApplication::sendEvent(&view(), &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    QApplication::sendEvent(&view(), &release);
  }

  TForm* form = nullptr;
  TMemo* memo = nullptr;
};

TEST_F(MemoParts, ALongTextComesInPartsAndThenTakesTheCaret) {
  const std::string text = lines(5000, 80);  // 405 KB
  memo->SetText(text);
  // The control has it all at once, the widget a first part of a few
  // screens, and no edit is taken meanwhile.
  EXPECT_EQ(memo->Lines()->Count(), 5000);
  EXPECT_GT(held(), 1000);
  EXPECT_LT(held(), 64 * 1024);
  EXPECT_TRUE(view().isReadOnly());
  EXPECT_EQ(view().textCursor().position(), 0);
  ASSERT_TRUE(comesToShow(text));
  // Then the caret where SetText puts it, the end, and nothing to undo.
  EXPECT_EQ(view().textCursor().position(), held());
  EXPECT_FALSE(view().document()->isUndoAvailable());

  // A short text goes in whole, at once.
  memo->SetText("short");
  EXPECT_EQ(view().toPlainText(), "short");
  EXPECT_FALSE(view().isReadOnly());
}

// Characters of one to four bytes (the last two UTF-16 units), the text
// handed over rather than copied: the widget ends with it all, and the
// caret and a selection set afterwards are where the control has them,
// counted in the widget's own units.
TEST_F(MemoParts, ALongTextOfWideCharactersTakesTheCaretWhereTheControlHasIt) {
  std::string text;
  for (int i = 0; i < 4000; ++i)
    text += "line " + std::to_string(i) + " \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n";
  const std::string expected = QString::fromStdString(text).remove(u'\r').toStdString();
  memo->SetText(std::string(text));
  ASSERT_TRUE(comesToShow(expected));
  EXPECT_EQ(memo->Text(), text);
  EXPECT_EQ(view().textCursor().position(), held());

  // Line 2000 selected with its break: 26 bytes of the control's (CR LF),
  // 19 units of the widget's (LF), 2000 lines in.
  const std::string lineStart = "line 2000 ";
  const auto start = static_cast<int>(text.find(lineStart));
  const auto end = static_cast<int>(text.find("line 2001 "));
  memo->SetSelStart(start);
  memo->SetSelLength(end - start);
  ASSERT_TRUE(PumpUntil([&] { return view().textCursor().hasSelection(); }));
  const QString widget = view().toPlainText();
  EXPECT_EQ(view().textCursor().selectionStart(), widget.indexOf("line 2000 "));
  EXPECT_EQ(view().textCursor().selectionEnd(), widget.indexOf("line 2001 "));
  EXPECT_EQ(memo->SelText(), text.substr(start, end - start));
}

// A line is never split between parts (the widget would lay it out again
// with each part): one longer than a part is a part of its own.
TEST_F(MemoParts, ALineLongerThanAPartComesWhole) {
  const std::string text = std::string(100000, 'a') + "\n" + lines(2000, 80);
  memo->SetText(text);
  EXPECT_EQ(held(), 100001);
  ASSERT_TRUE(comesToShow(text));
}

// What happens during a fill: the widget ends with what the control holds.
TEST_F(MemoParts, WhatComesDuringAFillEndsAsTheControlHasIt) {
  const std::string first = lines(5000, 80);
  const std::string second = lines(3000, 120);
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a short text", [&] { memo->SetText("short"); }, "short"},
      {"another long text", [&] { memo->SetText(second); }, second},
      {"the same text again", [&] { memo->SetText(first); }, first},
      {"a clear", [&] { memo->Clear(); }, ""},
      // Read-only while filling: a typed key would cut the text short.
      {"a key typed into the widget", [&] { typeIntoWidget("z"); }, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memo->SetText("");
    memo->SetText(first);
    ASSERT_LT(held(), 64 * 1024);
    // Some parts in, not all, then the change.
    ProcessMessages();
    ASSERT_LT(held(), static_cast<qsizetype>(first.size()));
    c.meanwhile();
    EXPECT_TRUE(comesToShow(c.shown));
    std::string control;  // the control's text with LF line breaks
    for (char ch : memo->Text())
      if (ch != '\r') control += ch;
    EXPECT_EQ(control, c.shown);
  }
}

}  // namespace
