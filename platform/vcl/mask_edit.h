#pragma once
// TMaskEdit: an edit field whose EditMask fixes what may be typed where.
//
// A mask is up to three fields separated by ";": the positions, whether the
// literal characters are part of Text ("0": no, "1" or absent: yes) and the
// character shown in an empty position (absent: "_"). "09999;0; " is a
// number of one to five digits. Position characters: "0" digit, "9" digit
// or nothing, "#" digit, sign or nothing, "L"/"l" letter (required or not),
// "A"/"a" letter or digit, "C"/"c" any character; ">" and "<" turn what
// follows to upper or lower case ("<>" ends that), "\" makes the next
// character a literal, "_" is a literal space; any other character is a
// literal. Without a mask the control is a plain edit field.
//
// EditText is what the field shows: every position, literals and blanks
// included. Text leaves out the literals (unless the mask saves them), drops
// the blank positions at its end and shows the others as spaces: "30" for
// an EditText of "30   ". Typing overwrites one position at a time and
// skips the literals; a character the position does not take beeps.
// Leaving the field after a change with a required position still blank
// raises EDBEditError (the focus stays); Escape brings back the text the
// field had when it was entered.

#include <string>
#include <vector>

#include "platform/vcl/edit.h"

namespace vcl {

class EDBEditError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TCustomMaskEdit : public TEdit {
  VCL_CLASS(TCustomMaskEdit)
 public:
  explicit TCustomMaskEdit(TComponent* owner);

  std::string EditMask() const;
  // Keeps the Text, shown through the new mask.
  void SetEditMask(const std::string& mask);
  bool IsMasked() const;

  // The field as shown (the window text).
  std::string EditText() const { return GetText(); }
  void SetEditText(const std::string& text);
  // The value: see the header comment. (Read through a plain TCustomEdit
  // pointer, Text is the EditText.)
  std::string Text() const;
  void SetText(const std::string& text) override;

  // Raises EDBEditError, with the caret on the first blank required
  // position, when one is blank.
  void ValidateEdit();
  // Back to the text of the moment the field was entered.
  void Reset();

  void DefaultKeyPress(char ch) override;
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;
  // The widget's text changed other than by typing (a paste): fitted to
  // the mask.
  void ViewMaskedTextEdited(const std::string& text);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void DoEnter() override;
  void DoExit() override;
  bool WantsKey(uint16_t key) const override;

 private:
  struct Position {
    bool literal = false;
    char ch = 0;       // the literal, or the mask character
    int charCase = 0;  // 1 upper, 2 lower
  };
  struct Mask {
    std::vector<Position> positions;
    bool saveLiterals = true;
    char blank = '_';
  };
  static Mask parse(const std::string& mask);
  Mask mask() const;
  static bool accepts(const Position& p, char ch);
  static char cased(const Position& p, char ch);
  std::string format(const Mask& m, const std::string& value) const;
  std::string value(const Mask& m, const std::string& editText) const;
  void putEditText(const std::string& text, int caret);
  void blankRange(std::string& text, const Mask& m, int from, int to) const;

  std::string editMask_;
  Mask mask_;
  std::string oldValue_;  // main thread
};

class TMaskEdit : public TCustomMaskEdit {
  VCL_CLASS(TMaskEdit)
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};

}  // namespace vcl
