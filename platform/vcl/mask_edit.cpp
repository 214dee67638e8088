/*
 * Edits a single line of text under a mask that fixes which characters may stand at which place.
 * The mask string is parsed into a list of positions, each a literal or an input slot, and methods
 * work on a copy taken under the state mutex. The stored edit text has one char per position,
 * literals and blanks included; format builds it from the outer value and value goes back. Typed
 * characters and Delete go from the widget to the control, which changes the text position by
 * position, while text arriving by the widget's own change signal is refitted to the mask.
 * Entering the field keeps the text that Reset restores, and leaving it checks the required slots.
 */
#include "platform/vcl/mask_edit.h"

#include <QLineEdit>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/application.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Converts the prefix and measures it, because one QString unit need not be one char in the
// model's string.
int maskModelOffset(const QString& text, int position) {
  return static_cast<int>(FromQString(text.left(position)).size());
}

// The widget of a masked field: with a mask, what a key types is decided
// by the control (one position at a time), not by the line edit.
class MaskedEditView : public TView<QLineEdit> {
 public:
  MaskedEditView(TCustomMaskEdit* owner, QWidget* parent) : TView<QLineEdit>(owner, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    keyPress(e, [this, e] {
      auto* self = dynamic_cast<TCustomMaskEdit*>(Owner());
      char ch = CharFromKeyEvent(*e);
      // Ctrl and Alt combinations stay with QLineEdit, as do keys that yield no character, apart
      // from Delete.
      bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      if (self && self->IsMasked() && plain && ch) {
        self->DefaultKeyPress(ch);
      } else if (self && self->IsMasked() && e->key() == Qt::Key_Delete) {
        self->DefaultKeyDown(VK_DELETE, ShiftFromQt(e->modifiers()));
      } else {
        QLineEdit::keyPressEvent(e);
      }
    });
  }
};

}  // namespace

// Text is registered again with this class's accessors, so the property carries the value rather
// than the raw edit text.
const TClassInfo& TCustomMaskEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomMaskEdit>("TCustomMaskEdit", &TEdit::StaticClass())
          .Property("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask)
          .Property("Text", &TCustomMaskEdit::Text, &TCustomMaskEdit::SetText)
          .Build();
  return info;
}

const TClassInfo& TMaskEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMaskEdit>("TMaskEdit", &TCustomMaskEdit::StaticClass()).Build();
  return info;
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TEdit(owner) {}

// ---- the mask ---------------------------------------------------------------

TCustomMaskEdit::Mask TCustomMaskEdit::parse(const std::string& text) {
  // Example: "!99/00;0;_" gives five positions, slots at 0, 1, 3 and 4 and the literal '/' at 2,
  // with saveLiterals false and blank '_'.
  Mask m;
  size_t i = 0;
  // 0 keeps the case, 1 makes upper case, 2 lower case; the state applies to the positions that
  // follow until another marker changes it.
  int charCase = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ';') break;
    Position p;
    p.charCase = charCase;
    switch (c) {
      case '\\':
        // The escaped character is consumed here, so "\;" is a literal semicolon and does not end
        // the mask. A lone backslash at the end adds nothing.
        if (i + 1 < text.size()) {
          p.literal = true;
          p.ch = text[++i];
          m.positions.push_back(p);
        }
        continue;
      case '>':
        if (i + 1 < text.size() && text[i + 1] == '<') {
          charCase = 0;
          ++i;
        } else {
          charCase = 1;
        }
        continue;
      case '<':
        charCase = 2;
        continue;
      case '!':  // (right-aligned entry: not used by the forms)
        continue;
      case 'L':
      case 'l':
      case 'A':
      case 'a':
      case 'C':
      case 'c':
      case '0':
      case '9':
      case '#':
        p.ch = c;
        break;
      case '_':
        p.literal = true;
        p.ch = ' ';
        break;
      default:
        p.literal = true;
        p.ch = c;
        break;
    }
    m.positions.push_back(p);
  }
  // ";0" leaves the literals out of Text; the third field is the blank.
  if (i < text.size()) {
    // Only the exact field "0" turns saveLiterals off. Without a third field the blank keeps its
    // default.
    size_t second = text.find(';', i + 1);
    std::string save =
        text.substr(i + 1, second == std::string::npos ? std::string::npos : second - i - 1);
    m.saveLiterals = save != "0";
    if (second != std::string::npos && second + 1 < text.size()) m.blank = text[second + 1];
  }
  return m;
}

// Upper and lower case mask letters accept the same characters; they differ only in ValidateEdit.
// 'C' and 'c' reach the default and take any printable ASCII. Callers test for a literal first.
bool TCustomMaskEdit::accepts(const Position& p, char ch) {
  // Positions hold one byte each: characters beyond ASCII do not fit.
  if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) return false;
  switch (p.ch) {
    case 'L':
    case 'l':
      return isLetter(ch);
    case 'A':
    case 'a':
      return isLetter(ch) || isDigit(ch);
    case '0':
    case '9':
      return isDigit(ch);
    case '#':
      return isDigit(ch) || ch == '+' || ch == '-';
    default:
      return true;
  }
}

char TCustomMaskEdit::cased(const Position& p, char ch) {
  if (p.charCase == 1 && ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
  if (p.charCase == 2 && ch >= 'A' && ch <= 'Z') return static_cast<char>(ch - 'A' + 'a');
  return ch;
}

// Lays a value out over the mask: missing characters become blanks and surplus ones are dropped.
// With literals saved, character i belongs to position i; otherwise only slots consume characters,
// so "1234" under "00/00;0;_" gives "12/34". Characters are not checked against their slots here.
std::string TCustomMaskEdit::format(const Mask& m, const std::string& value) const {
  std::string text;
  size_t next = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Position& p = m.positions[i];
    if (m.saveLiterals) {
      // The value holds the literals at their places.
      char c = i < value.size() ? value[i] : m.blank;
      text += p.literal ? p.ch : (c == ' ' ? m.blank : cased(p, c));
      continue;
    }
    if (p.literal) {
      text += p.ch;
      continue;
    }
    char c = next < value.size() ? value[next++] : m.blank;
    text += c == ' ' ? m.blank : cased(p, c);
  }
  return text;
}

// Reverses format. With blank '_', "1_/3_" gives "1 /3" when literals are saved and "1 3" when
// they are not. An untouched "__/__" still gives "  /" with saved literals, but an empty string
// without them.
std::string TCustomMaskEdit::value(const Mask& m, const std::string& editText) const {
  std::string out;
  for (size_t i = 0; i < m.positions.size() && i < editText.size(); ++i)
    if (m.saveLiterals || !m.positions[i].literal) out += editText[i];
  // Blanks at the end are no part of the value; the others read as spaces.
  size_t last = out.find_last_not_of(m.blank);
  out.erase(last == std::string::npos ? 0 : last + 1);
  std::replace(out.begin(), out.end(), m.blank, ' ');
  return out;
}

TCustomMaskEdit::Mask TCustomMaskEdit::mask() const {
  std::lock_guard lock(StateMutex());
  return mask_;
}

std::string TCustomMaskEdit::EditMask() const {
  return Get(editMask_);
}

bool TCustomMaskEdit::IsMasked() const {
  std::lock_guard lock(StateMutex());
  return !mask_.positions.empty();
}

void TCustomMaskEdit::SetEditMask(const std::string& editMask) {
  // Read before mask_ is replaced, so the old mask decides what the value is; SetText then lays
  // that value out under the new one.
  std::string current = Text();
  {
    std::lock_guard lock(StateMutex());
    if (editMask_ == editMask) return;
    editMask_ = editMask;
    // Set under the same lock as editMask_, so the two stay matched for other threads.
    mask_ = parse(editMask);
  }
  SetText(current);
}

// ---- text ---------------------------------------------------------------------

std::string TCustomMaskEdit::Text() const {
  Mask m = mask();
  std::string text = GetText();
  return m.positions.empty() ? text : value(m, text);
}

void TCustomMaskEdit::SetText(const std::string& text) {
  Mask m = mask();
  TEdit::SetText(m.positions.empty() ? text : format(m, text));
}

// Takes text by place, literals included, whatever saveLiterals says. Under "00/00" with blank
// '_', "1a-34" becomes "1_/34": the refused 'a' turns blank and the literal wins over '-'.
void TCustomMaskEdit::SetEditText(const std::string& text) {
  Mask m = mask();
  if (m.positions.empty()) {
    TEdit::SetText(text);
    return;
  }
  std::string fitted;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Position& p = m.positions[i];
    char c = i < text.size() ? text[i] : m.blank;
    fitted += p.literal ? p.ch : (c == m.blank || accepts(p, c) ? cased(p, c) : m.blank);
  }
  TEdit::SetText(fitted);
}

void TCustomMaskEdit::putEditText(const std::string& text, int caret) {
  bool changed = PutText(text);
  // The caret moves even when the text is unchanged, as when stepping past a literal; only a real
  // change sets Modified and raises TextChanged.
  SetSelStart(caret);
  if (changed) {
    SetModified(true);
    TextChanged();
  }
}

// Blanks the slots in [from, to) and leaves literals alone. The loop is bounded by text, not by
// the mask, so text must not be longer than m.positions; callers resize it first.
void TCustomMaskEdit::blankRange(std::string& text, const Mask& m, int from, int to) const {
  for (int i = std::max(from, 0); i < to && i < static_cast<int>(text.size()); ++i)
    if (!m.positions[static_cast<size_t>(i)].literal) text[static_cast<size_t>(i)] = m.blank;
}

// ---- typing -------------------------------------------------------------------

void TCustomMaskEdit::DefaultKeyPress(char ch) {
  Mask m = mask();
  if (m.positions.empty()) {
    TEdit::DefaultKeyPress(ch);
    return;
  }
  if (ch == '\x1b') {
    Reset();
    return;
  }
  if (ReadOnly()) return;
  std::string text = GetText();
  int size = static_cast<int>(m.positions.size());
  text.resize(static_cast<size_t>(size), m.blank);
  int start = SelStart(), length = SelLength();
  if (ch == '\b') {
    if (length > 0) {
      blankRange(text, m, start, start + length);
      putEditText(text, start);
      return;
    }
    // Backspace passes over literals: in "12/3_" with the caret at 3 it skips '/', blanks the '2'
    // and leaves the caret at 1. Nothing shifts left.
    int p = start - 1;
    while (p >= 0 && m.positions[static_cast<size_t>(p)].literal) --p;
    if (p < 0) return;
    blankRange(text, m, p, p + 1);
    putEditText(text, p);
    return;
  }
  if (static_cast<unsigned char>(ch) < 0x20) return;
  if (length > 0) blankRange(text, m, start, start + length);
  int p = start;
  while (p < size && m.positions[static_cast<size_t>(p)].literal) ++p;
  // The next slot has first say, and only a refused character is looked up among the literals. In
  // "1_/__" with the caret at 1, '/' is refused by slot 1, found at 2, and the caret goes to 3.
  if (p >= size || !accepts(m.positions[static_cast<size_t>(p)], ch)) {
    // A literal typed where it stands next moves past it ("-" in a date).
    for (int q = start; q < size; ++q) {
      const Position& pos = m.positions[static_cast<size_t>(q)];
      if (!pos.literal) continue;
      if (pos.ch == ch) {
        putEditText(text, q + 1);
        return;
      }
    }
    Beep();
    // The selection was blanked only in the local copy; this stores it, so a refused character
    // still clears what was selected.
    if (length > 0) putEditText(text, start);
    return;
  }
  text[static_cast<size_t>(p)] = cased(m.positions[static_cast<size_t>(p)], ch);
  // Literals after the slot are skipped at once: typing '2' at 1 in "1_/__" gives "12/__" with the
  // caret at 3.
  int caret = p + 1;
  while (caret < size && m.positions[static_cast<size_t>(caret)].literal) ++caret;
  putEditText(text, caret);
}

void TCustomMaskEdit::DefaultKeyDown(uint16_t key, TShiftState shift) {
  Mask m = mask();
  if (m.positions.empty() || key != VK_DELETE) {
    TEdit::DefaultKeyDown(key, shift);
    return;
  }
  if (ReadOnly()) return;
  std::string text = GetText();
  text.resize(m.positions.size(), m.blank);
  // Without a selection, Delete covers the one position at the caret; a literal there stays, and
  // the caret does not move.
  int start = SelStart(), length = std::max(SelLength(), 1);
  blankRange(text, m, start, start + length);
  putEditText(text, start);
}

void TCustomMaskEdit::ViewMaskedTextEdited(const std::string& text) {
  Mask m = mask();
  // Text of the mask's length is taken by place; any other length goes through format, which
  // returns one char per position, so fitted[i] below stays in range.
  std::string fitted = text.size() == m.positions.size() ? text : format(m, text);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Position& p = m.positions[i];
    char& c = fitted[i];
    if (p.literal)
      c = p.ch;
    else if (c != m.blank && !accepts(p, c))
      c = m.blank;
    else if (c != m.blank)
      c = cased(p, c);
  }
  putEditText(fitted, std::min(SelStart(), static_cast<int>(fitted.size())));
  // Runs even if the model's text did not change, a case in which the widget can still hold a
  // character just refused.
  Changed(aspect::Text | aspect::State);
}

// ---- entering and leaving -----------------------------------------------------

void TCustomMaskEdit::ValidateEdit() {
  Mask m = mask();
  std::string text = GetText();
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Position& p = m.positions[i];
    bool required = p.ch == 'L' || p.ch == 'A' || p.ch == 'C' || p.ch == '0';
    // An escaped literal such as "\L" also has ch 'L', so literal must be tested as well.
    if (p.literal || !required) continue;
    if (i >= text.size() || text[i] == m.blank) {
      // Puts the caret on the first unfilled required slot before throwing: position 4 for "12/3_"
      // under "00/00".
      SetSelStart(static_cast<int>(i));
      throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
    }
  }
}

void TCustomMaskEdit::Reset() {
  if (!Modified()) return;
  // oldValue_ is edit text with literals and blanks, so it bypasses this class's SetText, which
  // would format it as a value.
  TEdit::SetText(oldValue_);
}

void TCustomMaskEdit::DoEnter() {
  oldValue_ = GetText();
  TEdit::DoEnter();
}

void TCustomMaskEdit::DoExit() {
  // A throw here skips the inherited DoExit. An unmodified field may be left incomplete.
  if (IsMasked() && Modified()) ValidateEdit();
  TEdit::DoExit();
}

bool TCustomMaskEdit::WantsKey(uint16_t key) const {
  // Escape abandons the changes instead of cancelling the dialog.
  if (key == VK_ESCAPE) return IsMasked() && Modified();
  return TEdit::WantsKey(key);
}

QWidget* TCustomMaskEdit::CreateView(QWidget* parent) {
  auto* edit = new MaskedEditView(this, parent);
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    auto* self = dynamic_cast<TCustomMaskEdit*>(edit->Owner());
    if (!self) return;
    msg::guarded("masked edit change", [&] {
      if (self->IsMasked())
        self->ViewMaskedTextEdited(FromQString(text));
      else
        self->ViewTextEdited(FromQString(text), maskModelOffset(text, edit->cursorPosition()));
    });
  });
  // Serves both signals below. Each end is converted separately, since the length in QString units
  // may differ from that in the model; without a selection the length is 0.
  auto selection = [edit] {
    auto* self = dynamic_cast<TCustomMaskEdit*>(edit->Owner());
    if (!self) return;
    QString text = edit->text();
    int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int to = edit->hasSelectedText() ? edit->selectionEnd() : from;
    int start = maskModelOffset(text, from);
    self->ViewSelectionChanged(start, maskModelOffset(text, to) - start);
  };
  QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, selection);
  QObject::connect(edit, &QLineEdit::selectionChanged, edit, selection);
  return edit;
}

}  // namespace vcl
