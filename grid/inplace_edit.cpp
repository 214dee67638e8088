/*
 * The editor that opens over a grid cell: it filters what is typed or pasted by the grid's editor
 * kind, completes it from the lookup list and hands it to the grid for validation. A key passes
 * KeyDown (clipboard, leaving the cell), KeyPress (limit, filter, insertion) and KeyUp
 * (completion, resizing). Validate compares Text with FilledText to see whether there is anything
 * to store, so code that loads a cell's text must set both. Selection positions are byte offsets
 * into UTF-8 text, while limits, lookup prefixes and the password mask count characters.
 */
#include "grid/inplace_edit.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

#include "grid/smart_grid.h"
#include "grid/smart_util.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace grid {

using vcl::TShiftState;
using vcl::TShiftStateItem;

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

QString qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The result can differ in length from the input, as "ß" becomes "SS", so callers take sizes from
// the result.
std::string upper(const std::string& s) { return qs(s).toUpper().toStdString(); }
std::string lower(const std::string& s) { return qs(s).toLower().toStdString(); }

// Words capitalised, letters of any script; then the name and numeral
// rules of ShiftCase.
std::string mixedCase(const std::string& text) {
  QString s = qs(text);
  bool wordStart = true;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isLetter()) {
      s[i] = wordStart ? c.toUpper() : c.toLower();
      wordStart = false;
    } else {
      // Only these signs start a new word; a digit does not. Before ShiftCase, "o'neil 3RD"
      // becomes "O'Neil 3rd".
      wordStart = c == ' ' || c == '\'' || c == ',' || c == '-' || c == '.';
    }
  }
  return ShiftCase(s.toStdString());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether typing could make text in a numeric kind's editor: an optional
// leading "-" (none in the positive kind), then digits, and in the decimal
// kind one separator ("." or ",") among them.
bool typableNumber(const std::string& text, TEditorType kind) {
  // An empty text and a lone "-" pass, since both occur on the way to a number. In the decimal
  // kind "-1,5" passes and "1.5.2" fails at the second separator.
  size_t i = kind != TEditorType::edPositiveNumeric && !text.empty() && text[0] == '-' ? 1 : 0;
  bool separator = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) continue;
    if (kind != TEditorType::edFloat || separator || (text[i] != '.' && text[i] != ','))
      return false;
    separator = true;
  }
  return true;
}

}  // namespace

// Counts the bytes that start a character: "é" is two bytes and counts as one.
int CharacterCount(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (!continuation(c)) ++n;
  return n;
}

// The byte offset behind the first n characters, the text's size when it has fewer. For "éa" and n
// = 1 the result is 2, so a cut there never splits a character.
size_t CharacterOffset(const std::string& text, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < text.size(); ++k) {
    ++i;
    while (i < text.size() && continuation(text[i])) ++i;
  }
  return i;
}

const vcl::TClassInfo& TSmartInplaceEdit::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSmartInplaceEdit>("TSmartInplaceEdit", &TInplaceEdit::StaticClass())
          .Build();
  return info;
}

TSmartInplaceEdit::TSmartInplaceEdit(TSmartGrid* grid) : vcl::TInplaceEdit(grid), FGrid(grid) {}

// Read from the grid at each call, so a change of EditControl takes effect at the next key.
TEditorType TSmartInplaceEdit::kind() const { return FGrid->EditControl; }

// The editor's own limit goes before the grid's. Callers take a result of zero or less as no
// limit.
int TSmartInplaceEdit::limit() const {
  return lengthLimit_ > 0 ? lengthLimit_ : FGrid->MaxEditLength();
}

void TSmartInplaceEdit::UpdateContents() {
  GotKey = false;
  Workmode = true;
  SetWordWrap(FGrid->WordWrap());
  SetPasswordChar(kind() == TEditorType::edPassword ? FGrid->PasswordChar : '\0');
  const int col = FGrid->Col(), row = FGrid->Row();
  vcl::TGridDrawState state;
  vcl::TAlignment hAlign = vcl::TAlignment::taLeftJustify;
  TVAlignment vAlign = TVAlignment::vtaTop;
  vcl::TBrush brush;
  vcl::TFont font;
  // The grid's font and colour are the starting values, which GetVisualProperties can change for
  // this cell. It works on local objects, so the grid's own font stays as it is.
  font.Assign(*FGrid->Font());
  brush.SetColor(FGrid->Color());
  FGrid->GetVisualProperties(FGrid->RemapCol(col), row, state, false, false, &brush, &font,
                             hAlign, vAlign);
  SetColor(brush.Color());
  Font()->Assign(font);
  vAlign_ = hAlign == vcl::TAlignment::taRightJustify;
  vcl::TInplaceEdit::UpdateContents();
}

// Drops what was typed and shows the cell's text again with the caret at its end. FilledText is
// read back from Text, so the two are equal and a following Validate has nothing to store.
void TSmartInplaceEdit::showCellText() {
  SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
  SetFilledText(Text());
  SetSelStart(static_cast<int>(Text().size()));
}

// Tells whether the edit may end. Enter, the arrow keys that leave the cell and DoExit ask here
// first; after a refusal the typed text is already replaced by the cell's.
bool TSmartInplaceEdit::Validate() {
  // An untouched text is the cell's own (the editor may show it without its
  // tags): nothing to validate or store.
  if (Text() == FilledText()) return true;
  // Read before the call, so the test below uses the state in which validation began.
  const bool validated = FGrid->Editing;
  if (FGrid->ValidateCell(Text())) {
    // The validator stored the text, maybe corrected: the editor shows it.
    if (validated) {
      SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
      SetFilledText(Text());
    }
    return true;
  }
  showCellText();
  return false;
}

// Returns what to insert for a typed character, empty when the kind refuses it. A character of
// several bytes leaves c at zero, so the numeric kinds refuse it and the text kinds pass it on.
std::string TSmartInplaceEdit::filtered(const std::string& ch) {
  const char c = ch.size() == 1 ? ch[0] : '\0';
  const std::string text = Text();
  const int start = SelStart(), length = SelLength();
  const std::string selected = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
  // The text that remains once typing has replaced the selection. With ".5" selected in "1.5" this
  // is "1", so a new separator is accepted.
  const std::string outside =
      text.substr(0, static_cast<size_t>(start)) + text.substr(static_cast<size_t>(start + length));
  switch (kind()) {
    case TEditorType::edNumeric:
      if (isDigit(c)) return ch;
      if (c == '-' && start == 0 && text.find('-') == std::string::npos) return ch;
      vcl::Beep();
      return {};
    case TEditorType::edPositiveNumeric:
      if (isDigit(c)) return ch;
      vcl::Beep();
      return {};
    case TEditorType::edFloat:
      if (isDigit(c)) return ch;
      if (c == ',' || c == '.')
        return outside.find_first_of(".,") == std::string::npos ? ch : std::string();
      if (c == '-') {
        // A minus is also accepted when it replaces one: with all of "-12" selected, "-" may be
        // typed.
        if ((start == 0 && text.find('-') == std::string::npos) ||
            selected.find('-') != std::string::npos)
          return ch;
        vcl::Beep();
      }
      return {};
    case TEditorType::edCapital:
    case TEditorType::edUpperCase:
      return upper(ch);
    case TEditorType::edLowerCase:
      return lower(ch);
    // Mixed case passes unchanged here, because KeyPress recases the whole text after the
    // insertion.
    default:
      return ch;
  }
}

void TSmartInplaceEdit::KeyPress(char& key) {
  vcl::TWinControl::KeyPress(key);  // OnKeyPress
  // A handler that sets the key to zero has dealt with it.
  if (!key) return;
  TNavigation* nav = FGrid->Navigation();
  std::string ch = TypedCharacter(key);
  if (key == '.' && FGrid->ExcelStyleDecimalSeparator && vcl::CurrentKeyStroke().Keypad) {
    key = rtl::FormatSettings.DecimalSeparator;
    // The insertion below uses ch, not key, so both must change.
    ch = std::string(1, key);
  }
  const int max = limit();
  // At the limit a key is dropped unless it replaces a selection, is Backspace or Escape, or is an
  // Enter that moves on. With a limit of 5, "f" after "abcde" is lost, but goes in when "e" is
  // selected.
  if (max > 0 && CharacterCount(Text()) >= max && SelLength() == 0 && key != '\b' &&
      key != '\x1b' && !(key == '\r' && nav->AdvanceOnEnter)) {
    key = 0;
    return;
  }
  const TEditorType k = kind();
  const bool textKind = k == TEditorType::edNormal || k == TEditorType::edCapital ||
                        k == TEditorType::edMixedCase || k == TEditorType::edLowerCase ||
                        k == TEditorType::edUpperCase;
  if (key == '\r') {
    if (textKind && nav->LineFeedOnEnter) {
      TypeText("\r\n");
      key = 0;
      return;
    }
    // A refused text also uses up the Enter, so the base class does not act on it.
    if (!Validate()) {
      key = 0;
      return;
    }
    vcl::TInplaceEdit::KeyPress(key);
    return;
  }
  if (key == '\b') {
    // The widget holds only mask characters in this kind, so the deletion is made on the real text
    // here.
    if (k == TEditorType::edPassword) {
      DefaultKeyPress('\b');
      key = 0;
    }
    return;
  }
  if (static_cast<unsigned char>(key) < 0x20 || key == '\x7f') {
    vcl::TInplaceEdit::KeyPress(key);
    return;
  }
  // The key is used up at this point: the filtered text goes in through TypeCharacter instead.
  key = 0;
  const std::string typed = filtered(ch);
  if (typed.empty()) return;
  if (k == TEditorType::edMixedCase) {
    TypeCharacter(typed);
    // Recasing can change the number of bytes before the caret, so its place is kept as a count of
    // characters and turned back into an offset afterwards.
    const int caret = CharacterCount(Text().substr(0, static_cast<size_t>(SelStart())));
    SetText(mixedCase(Text()));
    SetSelStart(static_cast<int>(CharacterOffset(Text(), caret)));
    return;
  }
  TypeCharacter(typed);
}

void TSmartInplaceEdit::KeyDown(uint16_t& key, TShiftState shift) {
  const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
  const bool shifted = shift.Contains(TShiftStateItem::ssShift);
  // Off after a deletion, so that DoChange on key up does not complete again what was just
  // deleted.
  Workmode = key != vcl::VK_BACK && key != vcl::VK_DELETE;
  // The clipboard, by the grid's rules.
  if ((ctrl && key == 'V') || (shifted && !ctrl && key == vcl::VK_INSERT)) {
    PasteFromClipboard();
    key = 0;
    return;
  }
  if ((ctrl && key == 'C') || (ctrl && key == vcl::VK_INSERT)) {
    CopyToClipboard();
    key = 0;
    return;
  }
  if ((ctrl && key == 'X') || (shifted && !ctrl && key == vcl::VK_DELETE)) {
    CutToClipboard();
    key = 0;
    return;
  }
  TNavigation* nav = FGrid->Navigation();
  if (ctrl && key == vcl::VK_RETURN && FGrid->SizeWhileTyping()->Height && FGrid->Multilinecells) {
    // The row grows for the line Ctrl+Enter is about to break.
    const std::string text = Text();
    // Starts at two: the text's first line and the one about to be added. "a\r\nb" holds one break
    // and gives 3.
    int lines = 2;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    if (lines <= FGrid->MaxLinesInRow(FGrid->Row()))
      FGrid->AutoSizeRow(FGrid->Row());
    else
      FGrid->SizeToLines(FGrid->Row(), lines, 0);
  }
  const int size = static_cast<int>(Text().size());
  switch (key) {
    case vcl::VK_ESCAPE:
      // Puts back the cached cell text. With FilledText equal to it, leaving the editor afterwards
      // stores nothing.
      SetText(FGrid->CellCache);
      SetFilledText(Text());
      break;
    case vcl::VK_UP:
    case vcl::VK_DOWN:
      // Up on the first line and Down on the last would leave the cell, so the text is validated
      // first; a refusal clears the key and the edit stays. On other lines the caret just moves.
      if (!ctrl &&
          ((key == vcl::VK_UP && OnFirstLine()) || (key == vcl::VK_DOWN && OnLastLine())) &&
          !Validate()) {
        key = 0;
        return;
      }
      break;
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT: {
      // With Shift the key extends the selection and does not leave the cell. Left must also check
      // for a selection, since one can begin at 0; none can begin at the text's end.
      const bool atEdge = key == vcl::VK_LEFT
                              ? SelStart() == 0 && SelLength() == 0 && !shifted
                              : SelStart() >= size && !shifted;
      if (atEdge && nav->CursorWalkEditor) {
        if (!Validate()) {
          key = 0;
          return;
        }
        const bool forward = key == vcl::VK_RIGHT;
        key = 0;
        FGrid->AdvanceEdit(FGrid->Col(), FGrid->Row(), true, true, forward);
        return;
      }
      break;
    }
    default:
      break;
  }
  if (kind() == TEditorType::edPassword && !ctrl) {
    // The widget shows the mask: the text is edited here.
    switch (key) {
      case vcl::VK_DELETE:
      case vcl::VK_LEFT:
      case vcl::VK_RIGHT:
      case vcl::VK_HOME:
      case vcl::VK_END:
        DefaultKeyDown(key, shift);
        key = 0;
        return;
      default:
        break;
    }
  }
  vcl::TInplaceEdit::KeyDown(key, shift);
}

void TSmartInplaceEdit::KeyUp(uint16_t& key, TShiftState shift) {
  vcl::TInplaceEdit::KeyUp(key, shift);
  // Left and Right only move the caret, which must not trigger a completion. It runs before the
  // resizing below, so that the column and row are fitted to the completed text.
  if (key != vcl::VK_LEFT && key != vcl::VK_RIGHT) DoChange();
  if (!FGrid->EditMode) return;
  if (FGrid->SizeWhileTyping()->Width) FGrid->SizeToWidth(FGrid->Col(), true);
  if (FGrid->SizeWhileTyping()->Height && FGrid->WordWrap()) FGrid->AutoSizeRow(FGrid->Row());
  FGrid->EditProgress();
}

// Completes the text before the caret with the first lookup item that begins with it; whatever
// stood after the caret is replaced. Without case sensitivity, "be" and the item "Berlin" compare
// as "BE" and "BE", the text becomes "berlin" and "rlin" is selected, so the next character typed
// replaces it.
void TSmartInplaceEdit::DoChange() {
  if (!Workmode || SelLength() != 0 || !FGrid->Lookup) return;
  vcl::TStrings* items = FGrid->LookupItems();
  if (!items || items->Count() == 0) return;
  const std::string text = Text();
  const std::string typed = text.substr(0, static_cast<size_t>(SelStart()));
  if (typed.empty()) return;
  const bool exact = FGrid->LookupCaseSensitive;
  const std::string prefix = exact ? typed : upper(typed);
  const int prefixChars = CharacterCount(typed);
  for (int i = 0; i < items->Count(); ++i) {
    const std::string item = items->Get(i);
    // Cut by characters, not bytes, so that the item's beginning is as many characters long as the
    // typed text.
    const std::string head = item.substr(0, CharacterOffset(item, prefixChars));
    if ((exact ? head : upper(head)) != prefix) continue;
    std::string rest = item.substr(head.size());
    // At most 255 characters are added, cut at a character boundary.
    rest.resize(CharacterOffset(rest, 255));
    SetText(typed + rest);
    SetSelStart(static_cast<int>(typed.size()));
    SetSelLength(static_cast<int>(rest.size()));
    GotKey = false;
    return;
  }
}

void TSmartInplaceEdit::PasteFromClipboard() {
  vcl::TClipboard* clipboard = vcl::Clipboard();
  if (!clipboard->HasFormat("text/plain")) return;
  PasteText(clipboard->AsText());
}

bool TSmartInplaceEdit::ViewPaste(const std::string& text) {
  // The widget's own paste (its menu, the middle button, a drop) obeys the
  // rules of Ctrl+V.
  PasteText(text);
  return true;
}

// Inserts a text over the selection, or not at all. Read-only state and the limit are checked
// before the grid's handler is asked, and the rules of the kind come last.
void TSmartInplaceEdit::PasteText(const std::string& pasted) {
  if (ReadOnly()) return;
  const std::string text = Text();
  const int start = SelStart(), length = SelLength();
  std::string result = text;
  result.replace(static_cast<size_t>(start), static_cast<size_t>(length), pasted);
  const int max = limit();
  if (max > 0 && (CharacterCount(pasted) > max || CharacterCount(result) > max)) return;
  bool allow = true;
  if (FGrid->OnClipboardPaste) {
    // Called through a copy, so the handler may assign a new one to the grid while it runs.
    TClipboardEvent handler = FGrid->OnClipboardPaste;
    handler(this, allow);
  }
  if (!allow) return;
  std::string insert = pasted;
  switch (kind()) {
    case TEditorType::edNumeric:
    case TEditorType::edPositiveNumeric:
    case TEditorType::edFloat:
      // The whole resulting text is tested, not the pasted part: "5.5" pasted behind "1.2" would
      // give "1.25.5" and is refused.
      if (!typableNumber(result, kind())) return;
      break;
    case TEditorType::edMixedCase:
      insert = mixedCase(pasted);
      break;
    case TEditorType::edLowerCase:
      insert = lower(pasted);
      break;
    case TEditorType::edUpperCase:
      insert = upper(pasted);
      break;
    default:
      break;
  }
  std::string all = text;
  all.replace(static_cast<size_t>(start), static_cast<size_t>(length), insert);
  SetText(all);
  SetModified(true);
  // A text pasted over a selection stays selected; otherwise the caret goes behind it.
  if (length > 0) {
    SetSelStart(start);
    SetSelLength(static_cast<int>(insert.size()));
  } else {
    SetSelStart(start + static_cast<int>(insert.size()));
  }
}

void TSmartInplaceEdit::CopyToClipboard() {
  bool allow = true;
  if (FGrid->OnClipboardCopy) {
    TClipboardEvent handler = FGrid->OnClipboardCopy;
    handler(this, allow);
  }
  // A password is not copied, even when the handler allows it.
  if (allow && SelLength() > 0 && kind() != TEditorType::edPassword)
    vcl::Clipboard()->SetAsText(SelText());
}

void TSmartInplaceEdit::CutToClipboard() {
  bool allow = true;
  if (FGrid->OnClipboardCut) {
    TClipboardEvent handler = FGrid->OnClipboardCut;
    handler(this, allow);
  }
  if (!allow || SelLength() == 0 || ReadOnly()) return;
  // In the password kind the selection is still deleted, but does not reach the clipboard.
  if (kind() != TEditorType::edPassword) vcl::Clipboard()->SetAsText(SelText());
  SetSelText("");
}

void TSmartInplaceEdit::DoExit() {
  FGrid->ClearStartEditChar();
  // The history takes a text that is not empty and not yet in the list, before validation has
  // accepted it.
  if (FGrid->LookupHistory && !Text().empty() && FGrid->LookupItems()->IndexOf(Text()) < 0)
    FGrid->LookupItems()->Add(Text());
  if (FGrid->EditorMode()) {
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    // When the focus goes to the grid itself, the grid's editing state is kept; otherwise it is
    // ended below.
    const bool toGrid = form && form->ActiveControl() == FGrid;
    // However the editor is left (a click on another cell, the focus going
    // elsewhere) what was typed is validated and stored, as Enter does. A
    // refused text keeps the edit open on its cell: the click that left it
    // moves nothing.
    if (!Validate()) {
      // Stays set until the main loop runs the posted call. The weak token keeps that call from
      // touching an editor destroyed in the meantime.
      refusedLeave_ = true;
      std::weak_ptr<char> alive = LifeToken();
      vcl::PostToMainLoop([this, alive] {
        if (!alive.expired()) refusedLeave_ = false;
      });
      // Goes past TInplaceEdit to TMemo and returns before DoneEditing, as the edit is not over.
      vcl::TMemo::DoExit();
      if (!Focused()) FGrid->ShowEditor();
      return;
    }
    if (!toGrid) {
      FGrid->Editing = false;
      FGrid->EditMode = false;
    }
  }
  vcl::TInplaceEdit::DoExit();
  FGrid->DoneEditing();
}

void TSmartInplaceEdit::MouseDblClick(vcl::TMouseButton button, TShiftState shift, int x, int y) {
  vcl::TInplaceEdit::MouseDblClick(button, shift, x, y);
  if (FGrid->OnDblClickCell) {
    TClickCellEvent handler = FGrid->OnDblClickCell;
    // The row comes before the column here, the reverse of GetEditText.
    handler(FGrid, FGrid->Row(), FGrid->Col());
  }
}

void TSmartInplaceEdit::UpdateView(uint32_t aspects) {
  vcl::TInplaceEdit::UpdateView(aspects);
  // Without a view, or with one of another type, there is nothing more to set.
  auto* memo = dynamic_cast<QPlainTextEdit*>(View());
  if (!memo) return;
  memo->setLineWrapMode(WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  if (vAlign_) memo->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
  const char mask = PasswordChar();
  if (!mask) return;
  // One mask character a character; the caret where the text's is.
  const std::string text = Text();
  // Setting the text resets the widget's cursor, so caret and selection are placed again below. In
  // "éa" with the caret after "é", the byte offset 2 becomes position 1 in the mask.
  memo->setPlainText(QString(CharacterCount(text), QChar(static_cast<unsigned char>(mask))));
  QTextCursor cursor = memo->textCursor();
  const int start = CharacterCount(text.substr(0, static_cast<size_t>(SelStart())));
  cursor.setPosition(start);
  if (SelLength() > 0)
    cursor.setPosition(
        start + CharacterCount(text.substr(static_cast<size_t>(SelStart()),
                                           static_cast<size_t>(SelLength()))),
        QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

}  // namespace grid
