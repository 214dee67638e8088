#pragma once
// Edit fields: TEdit (one line) and TMemo (lines), on TCustomEdit.
//
// Text is kept in the control; the caret and selection too, so typing works
// the same with or without a widget. OnChange follows every change of the
// text, by the user or by code. MaxLength limits what the user types, not
// what code sets. Memo text holds CR LF line breaks.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/vcl/core/string_list.h"
#include "platform/vcl/text_selection.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
VCL_ENUM(TEditCharCase, "ecNormal", "ecUpperCase", "ecLowerCase")

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
VCL_ENUM(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")

class TCustomEdit : public SelectableText<TWinControl> {
  VCL_CLASS(TCustomEdit)
 public:
  explicit TCustomEdit(TComponent* owner);

  std::string Text() const { return GetText(); }
  // Applies CharCase (and, in a memo, CR LF line breaks); OnChange when the
  // text changes.
  void SetText(const std::string& text) override;

  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // 0: no limit.
  int MaxLength() const;
  void SetMaxLength(int maxLength);
  // Shown in place of every character; '\0' shows the text.
  char PasswordChar() const;
  void SetPasswordChar(char passwordChar);
  TEditCharCase CharCase() const;
  void SetCharCase(TEditCharCase charCase);
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle style);
  // Select the whole text when the field is entered.
  bool AutoSelect() const;
  void SetAutoSelect(bool autoSelect);
  // Set by every change of the text; code clears it.
  bool Modified() const;
  void SetModified(bool modified);

  // Caret and selection (SelStart, SelLength, SelectAll): SelectableText.
  std::string SelText() const;
  // Replaces the selection (at the caret when nothing is selected).
  void SetSelText(const std::string& text);
  void Clear() { SetText(""); }

  TNotifyEvent OnChange;

  void DefaultKeyPress(char ch) override;
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;
  // The widget's text, caret or selection changed (the user edited).
  void ViewTextEdited(const std::string& text, int caret);
  void ViewSelectionChanged(int start, int length);

 protected:
  void TextChanged() override;
  void DoEnter() override;
  // Applies CharCase; the memo also keeps its line breaks as CR LF.
  virtual std::string NormalizeText(std::string text) const;
  // What SetText does once the text is normalized.
  void StoreText(std::string normalized);
  // Types text at the caret as the user would (MaxLength, ReadOnly).
  void TypeText(const std::string& text);
  // Whether what the widget put into before to make after (the caret
  // after it), unless it is the character of the key typed now, could have
  // been typed: each character in turn passes KeyFilterPasses with the
  // text, caret and selection typing would have left.
  bool InsertionPassesKeyFilter(const std::string& before, const std::string& after, int caret);
  // The rule a typed character obeys, asked of each character of text put
  // in another way (a paste, a drop, the middle button's selection): by
  // default KeyPress (OnKeyPress and what the control's class adds) must
  // leave key as it is. A class whose KeyPress does more than decide (types
  // the character itself) answers here without doing it.
  virtual bool KeyFilterPasses(char key);

 private:
  bool readOnly_ = false;
  int maxLength_ = 0;
  char passwordChar_ = '\0';
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool autoSelect_ = true;
  bool modified_ = false;
};

class TEdit : public TCustomEdit {
  VCL_CLASS(TEdit)
 public:
  explicit TEdit(TComponent* owner);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
};

class TMemo : public TCustomEdit {
  VCL_CLASS(TMemo)
 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;

  using TCustomEdit::SetText;
  // The same, taking the text: megabytes of it are not copied.
  void SetText(std::string&& text);

  // The text as lines; a final line break starts no further line.
  TStrings* Lines() const;
  void SetLines(TStrings* lines);
  bool WordWrap() const;
  void SetWordWrap(bool wordWrap);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle scrollBars);
  // Enter breaks the line (else it reaches the form's default button).
  bool WantReturns() const;
  void SetWantReturns(bool want);
  // Tab types a tab (else it moves the focus).
  bool WantTabs() const;
  void SetWantTabs(bool want);

  void DefaultKeyPress(char ch) override;

  // Text put in through the widget itself (its context menu's Paste, the
  // middle button, a drop), with line breaks as CR LF: true when the memo
  // took care of it, else the widget inserts it. Main thread.
  virtual bool ViewPaste(const std::string& text) {
    (void)text;
    return false;
  }

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
  bool WantsKey(uint16_t key) const override;
  std::string NormalizeText(std::string text) const override;
  void DoEnter() override;
  void TextChanged() override;

 private:
  class TMemoLines;
  std::unique_ptr<TMemoLines> lines_;
  std::recursive_mutex linesMutex_;  // one change of Lines at a time
  std::atomic<std::uint64_t> textVersion_{0};  // moves on at every change of the text
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = TScrollStyle::ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};

}  // namespace vcl
