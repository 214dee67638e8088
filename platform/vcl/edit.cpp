#include "platform/vcl/edit.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/code_pages.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/memo_view.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// Every line break (CR LF, a lone CR, a lone LF) as `lineBreak`. The text
// between two breaks is copied whole: memos hold megabytes.
std::string withLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  size_t from = 0;
  for (;;) {
    const size_t at = text.find_first_of("\r\n", from);
    if (at == std::string_view::npos) break;
    out.append(text, from, at - from);
    out += lineBreak;
    from = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
  }
  out.append(text, from);
  return out;
}

// Every line break is a CR LF (no lone CR or LF). Each kind of byte is
// looked for on its own (memchr): the text may be megabytes.
bool hasOnlyCrLfBreaks(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\r', end - at)));
       ++at)
    if (at + 1 == end || at[1] != '\n') return false;
  for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', end - at)));
       ++at)
    if (at == begin || at[-1] != '\r') return false;
  return true;
}

// Every line break as CR LF (lone CRs and LFs included).
std::string toCrLf(std::string_view text) {
  return withLineBreaks(text, "\r\n");
}

// Line breaks as the widgets keep them (LF).
std::string toLf(std::string_view text) {
  return withLineBreaks(text, "\n");
}

// Caret positions: the control counts bytes of its text (CR LF breaks), a
// widget counts UTF-16 units of its own (LF breaks).
int widgetOffset(std::string_view text, int byteOffset, bool lines) {
  const std::string_view prefix = text.substr(
      0, static_cast<size_t>(std::clamp<int>(byteOffset, 0, static_cast<int>(text.size()))));
  // Counted, not converted, when it is UTF-8, as a control's text is: the
  // caret may be at the end of megabytes.
  if (rtl::isUtf8(prefix)) return static_cast<int>(Utf16Length(prefix, lines));
  return static_cast<int>(ToQString(lines ? toLf(prefix) : std::string(prefix)).size());
}

int editModelOffset(const QString& widgetText, int position, bool lines) {
  std::string prefix = FromQString(widgetText.left(position));
  return static_cast<int>((lines ? toCrLf(prefix) : prefix).size());
}

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

// ---- TCustomEdit ------------------------------------------------------------

const TClassInfo& TCustomEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomEdit>("TCustomEdit", &TWinControl::StaticClass())
          .Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
          .Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
          .Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase)
          .Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
          .Build();
  return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : SelectableText<TWinControl>(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomEdit::SetText(const std::string& text) {
  StoreText(NormalizeText(text));
}

void TCustomEdit::StoreText(std::string normalized) {
  const auto end = static_cast<int>(normalized.size());
  if (!PutText(std::move(normalized))) return;
  {
    std::lock_guard lock(StateMutex());
    selStart_ = end;
    selLength_ = 0;
    modified_ = false;
  }
  TextChanged();
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  Changed(aspect::State);
  RaiseEvent(OnChange);
}

std::string TCustomEdit::NormalizeText(std::string text) const {
  switch (CharCase()) {
    case TEditCharCase::ecUpperCase:
      return rtl::UpperCase(text);
    case TEditCharCase::ecLowerCase:
      return rtl::LowerCase(text);
    default:
      return text;
  }
}

bool TCustomEdit::ReadOnly() const {
  return Get(readOnly_);
}
void TCustomEdit::SetReadOnly(bool readOnly) {
  if (Put(readOnly_, readOnly)) Changed(aspect::State);
}
int TCustomEdit::MaxLength() const {
  return Get(maxLength_);
}
void TCustomEdit::SetMaxLength(int maxLength) {
  if (Put(maxLength_, std::max(maxLength, 0))) Changed(aspect::State);
}
char TCustomEdit::PasswordChar() const {
  return Get(passwordChar_);
}
void TCustomEdit::SetPasswordChar(char passwordChar) {
  if (Put(passwordChar_, passwordChar)) Changed(aspect::State);
}
TEditCharCase TCustomEdit::CharCase() const {
  return Get(charCase_);
}
void TCustomEdit::SetCharCase(TEditCharCase charCase) {
  if (!Put(charCase_, charCase)) return;
  std::string text = GetText();
  std::string normalized = NormalizeText(text);
  if (normalized != text) SetText(normalized);
}
TBorderStyle TCustomEdit::BorderStyle() const {
  return Get(borderStyle_);
}
void TCustomEdit::SetBorderStyle(TBorderStyle style) {
  if (Put(borderStyle_, style)) Changed(aspect::State);
}
bool TCustomEdit::AutoSelect() const {
  return Get(autoSelect_);
}
void TCustomEdit::SetAutoSelect(bool autoSelect) {
  Put(autoSelect_, autoSelect);
}
bool TCustomEdit::Modified() const {
  return Get(modified_);
}
void TCustomEdit::SetModified(bool modified) {
  Put(modified_, modified);
}

std::string TCustomEdit::SelText() const {
  return GetText().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TCustomEdit::SetSelText(const std::string& text) {
  std::string all = GetText();
  int start = SelStart(), length = SelLength();
  std::string insert = NormalizeText(text);
  all.replace(static_cast<size_t>(start), static_cast<size_t>(length), insert);
  bool changed = PutText(all);
  {
    std::lock_guard lock(StateMutex());
    selStart_ = start + static_cast<int>(insert.size());
    selLength_ = 0;
    if (changed) modified_ = true;
  }
  if (changed)
    TextChanged();
  else
    Changed(aspect::State);
}

void TCustomEdit::TypeText(const std::string& text) {
  if (ReadOnly()) return;
  std::string all = GetText();
  int length = SelLength();
  std::string insert = NormalizeText(text);
  int max = MaxLength();
  if (max > 0) {
    int room = max - (static_cast<int>(all.size()) - length);
    if (room <= 0) {
      Beep();
      return;
    }
    if (static_cast<int>(insert.size()) > room) insert.resize(static_cast<size_t>(room));
  }
  SetSelText(insert);
}

void TCustomEdit::DefaultKeyPress(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (ch == '\b') {
    if (ReadOnly()) return;
    if (SelLength() == 0) {
      std::string all = GetText();
      int start = SelStart();
      if (start == 0) return;
      int from = start - 1;
      while (from > 0 && isContinuationByte(all[static_cast<size_t>(from)])) --from;
      {
        std::lock_guard lock(StateMutex());
        selStart_ = from;
        selLength_ = start - from;
      }
    }
    SetSelText("");
    return;
  }
  // Control characters type nothing; a byte of a multi-byte character only
  // comes from a widget, which then types the whole character itself.
  if (c < 0x20 || c == 0x7F || c >= 0x80) return;
  TypeText(std::string(1, ch));
}

void TCustomEdit::DefaultKeyDown(uint16_t key, TShiftState) {
  std::string all = GetText();
  int size = static_cast<int>(all.size());
  int start = SelStart();
  auto next = [&](int p) {
    if (p >= size) return size;
    ++p;
    while (p < size && isContinuationByte(all[static_cast<size_t>(p)])) ++p;
    return p;
  };
  auto previous = [&](int p) {
    if (p <= 0) return 0;
    --p;
    while (p > 0 && isContinuationByte(all[static_cast<size_t>(p)])) --p;
    return p;
  };
  switch (key) {
    case VK_DELETE:
      if (ReadOnly()) return;
      if (SelLength() == 0) {
        if (start >= size) return;
        Put(selLength_, next(start) - start);
      }
      SetSelText("");
      break;
    case VK_LEFT:
      SetSelStart(previous(start));
      break;
    case VK_RIGHT:
      SetSelStart(next(start + SelLength()));
      break;
    case VK_HOME:
      SetSelStart(0);
      break;
    case VK_END:
      SetSelStart(size);
      break;
    default:
      break;
  }
}

bool TCustomEdit::KeyFilterPasses(char key) {
  char k = key;
  KeyPress(k);
  return k == key;
}

bool TCustomEdit::InsertionPassesKeyFilter(const std::string& before, const std::string& after,
                                           int caret) {
  // after = head + inserted + tail, before = head + replaced + tail: the
  // insertion ends at the caret when the text after the caret is before's
  // tail, else where the texts differ.
  const size_t shorter = std::min(before.size(), after.size());
  const size_t at = static_cast<size_t>(std::max(caret, 0));
  size_t tail = 0;
  if (at <= after.size() && after.size() - at <= shorter &&
      before.compare(before.size() - (after.size() - at), std::string::npos, after, at) == 0) {
    tail = after.size() - at;
  } else {
    while (tail < shorter && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
      ++tail;
  }
  size_t head = 0;
  while (head < shorter - tail && before[head] == after[head]) ++head;
  const std::string inserted = after.substr(head, after.size() - head - tail);
  // The character of the key typed now has been through the filter already.
  if (inserted.empty() || inserted == CurrentKeyStroke().Text) return true;

  // Each character is asked as if typed: the first over what the insertion
  // replaced, the next ones after those before them. The control's own
  // state is put back afterwards (what goes in is the caller's to store).
  const std::string replaced = before.substr(head, before.size() - head - tail);
  struct PutBack {
    TCustomEdit& edit;
    std::string text;
    int start, length;
    ~PutBack() {
      edit.PutText(text);
      std::lock_guard lock(edit.StateMutex());
      edit.selStart_ = start;
      edit.selLength_ = length;
    }
  } putBack{*this, before, 0, 0};
  {
    std::lock_guard lock(StateMutex());
    putBack.start = selStart_;
    putBack.length = selLength_;
  }
  for (size_t i = 0; i < inserted.size(); ++i) {
    if (isContinuationByte(inserted[i])) continue;
    PutText(after.substr(0, head + i) + (i == 0 ? replaced : std::string()) +
            after.substr(after.size() - tail));
    {
      std::lock_guard lock(StateMutex());
      selStart_ = static_cast<int>(head + i);
      selLength_ = i == 0 ? static_cast<int>(replaced.size()) : 0;
    }
    if (!KeyFilterPasses(inserted[i])) return false;
  }
  return true;
}

void TCustomEdit::ViewTextEdited(const std::string& text, int caret) {
  std::string normalized = NormalizeText(text);
  std::string before = GetText();
  // A paste (Ctrl+V, the context menu, the middle button) or a drop takes
  // the rule typing obeys: all of it or nothing.
  if (!InsertionPassesKeyFilter(before, normalized, caret)) {
    Changed(aspect::Text | aspect::State);  // back to what it was
    return;
  }
  int max = MaxLength();
  if (max > 0 && static_cast<int>(normalized.size()) > max && normalized.size() > before.size()) {
    Changed(aspect::Text | aspect::State);  // back to what it was
    return;
  }
  bool changed = PutText(normalized);
  {
    std::lock_guard lock(StateMutex());
    selStart_ = caret;
    selLength_ = 0;
    if (changed) modified_ = true;
  }
  if (changed) TextChanged();
  if (normalized != text) Changed(aspect::Text | aspect::State);
}

void TCustomEdit::ViewSelectionChanged(int start, int length) {
  std::lock_guard lock(StateMutex());
  selStart_ = start;
  selLength_ = length;
}

void TCustomEdit::DoEnter() {
  if (AutoSelect()) SelectAll();
  TWinControl::DoEnter();
}

// ---- TEdit ------------------------------------------------------------------

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TEdit>("TEdit", &TCustomEdit::StaticClass())
          .Property("Text", &TEdit::Text, &TEdit::SetText)
          .Property("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar)
          .Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect)
          .Build();
  return info;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

QWidget* TEdit::CreateView(QWidget* parent) {
  auto* edit = new TView<QLineEdit>(this, parent);
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    auto* self = dynamic_cast<TEdit*>(edit->Owner());
    if (!self) return;
    msg::guarded("edit change", [&] {
      self->ViewTextEdited(FromQString(text), editModelOffset(text, edit->cursorPosition(), false));
    });
  });
  auto selection = [edit] {
    auto* self = dynamic_cast<TEdit*>(edit->Owner());
    if (!self) return;
    QString text = edit->text();
    int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int to = edit->hasSelectedText() ? edit->selectionEnd() : from;
    int start = editModelOffset(text, from, false);
    self->ViewSelectionChanged(start, editModelOffset(text, to, false) - start);
  };
  QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, selection);
  QObject::connect(edit, &QLineEdit::selectionChanged, edit, selection);
  return edit;
}

void TEdit::ApplyColors(QPalette& palette) const {
  TCustomEdit::ApplyColors(palette);
  palette.setColor(QPalette::Base, ToQColor(Color()));
}

void TEdit::UpdateView(uint32_t aspects) {
  TCustomEdit::UpdateView(aspects);
  auto* edit = static_cast<QLineEdit*>(View());
  std::string text = GetText();
  if (aspects & aspect::Text) {
    QString t = ToQString(text);
    if (edit->text() != t) edit->setText(t);
  }
  if (aspects & aspect::State) {
    edit->setReadOnly(ReadOnly());
    edit->setMaxLength(MaxLength() > 0 ? MaxLength() : 32767);
    char mask = PasswordChar();
    edit->setEchoMode(mask ? QLineEdit::Password : QLineEdit::Normal);
    // The mask character the field asks for, not the style's bullet.
    edit->setStyleSheet(mask ? QString("QLineEdit { lineedit-password-character: %1; }")
                                   .arg(static_cast<unsigned char>(mask))
                             : QString());
    edit->setFrame(BorderStyle() == TBorderStyle::bsSingle);
    int start = SelStart(), length = SelLength();
    int from = widgetOffset(text, start, false);
    if (length > 0)
      edit->setSelection(from, widgetOffset(text, start + length, false) - from);
    else
      edit->setCursorPosition(from);
  }
}

// ---- TMemo ------------------------------------------------------------------

// The memo's text seen as lines; every change goes through the memo.
// Between BeginUpdate and EndUpdate the lines are kept apart and the text
// is built once at the end, so a loop of Add costs one join, not one per
// line; outside an update, Add appends to the text without splitting it.
// The text is split once per change of it, so reading the lines one by one
// (Count and Get in a loop, Text, ToVector, IndexOf) is not quadratic.
class TMemo::TMemoLines : public TStrings {
 public:
  explicit TMemoLines(TMemo& memo) : memo_(memo) {}

  int Count() const override {
    std::lock_guard lock(memo_.linesMutex_);
    if (updating_) return static_cast<int>(pending_.size());
    return static_cast<int>(lines().size());
  }
  std::string Get(int index) const override {
    std::lock_guard lock(memo_.linesMutex_);
    if (updating_) {
      CheckIndex(index, static_cast<int>(pending_.size()));
      return pending_[static_cast<size_t>(index)];
    }
    const std::vector<std::string>& l = lines();
    CheckIndex(index, static_cast<int>(l.size()));
    return l[static_cast<size_t>(index)];
  }
  void Put(int index, const std::string& text) override {
    edit([&](std::vector<std::string>& l) {
      CheckIndex(index, static_cast<int>(l.size()));
      l[static_cast<size_t>(index)] = text;
    });
  }
  void Insert(int index, const std::string& text) override {
    std::lock_guard lock(memo_.linesMutex_);
    if (!updating_ && index >= 0 && index == Count()) {
      append(text);
      return;
    }
    edit([&](std::vector<std::string>& l) {
      CheckIndex(index, static_cast<int>(l.size()) + 1);
      l.insert(l.begin() + index, text);
    });
  }
  int Add(const std::string& text) override {
    std::lock_guard lock(memo_.linesMutex_);
    const int index = Count();
    if (updating_)
      pending_.push_back(text);
    else
      append(text);
    return index;
  }
  void Delete(int index) override {
    edit([&](std::vector<std::string>& l) {
      CheckIndex(index, static_cast<int>(l.size()));
      l.erase(l.begin() + index);
    });
  }
  void Clear() override { SetText(""); }
  void SetText(std::string_view text) override {
    std::lock_guard lock(memo_.linesMutex_);
    if (updating_)
      pending_ = splitLines(memo_.NormalizeText(std::string(text)));
    else
      memo_.SetText(std::string(text));
  }
  void Assign(const TPersistent& source) override {
    if (auto* other = dynamic_cast<const TStrings*>(&source)) {
      if (other != this) SetText(joinLines(other->ToVector()));
      return;
    }
    TStrings::Assign(source);
  }

 protected:
  void SetUpdateState(bool updating) override {
    std::lock_guard lock(memo_.linesMutex_);
    if (updating) {
      pending_ = lines();
      updating_ = true;
      return;
    }
    updating_ = false;
    std::vector<std::string> l = std::move(pending_);
    pending_.clear();
    memo_.SetText(joinLines(l));
  }

 private:
  // The version is read before the text: a change made meanwhile moves
  // the version on after the text, so the next read splits again.
  const std::vector<std::string>& lines() const {
    const std::uint64_t version = memo_.textVersion_.load();
    if (!split_ || splitVersion_ != version) {
      split_ = splitLines(memo_.GetText());
      splitVersion_ = version;
    }
    return *split_;
  }
  // The line joined to the text as splitting and joining again would.
  void append(const std::string& line) {
    std::string text = memo_.GetText();
    if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
    text += line;
    memo_.SetText(text);
  }
  template <class F>
  void edit(F&& change) {
    std::lock_guard lock(memo_.linesMutex_);
    if (updating_) {
      change(pending_);
      return;
    }
    std::vector<std::string> l = lines();
    change(l);
    memo_.SetText(joinLines(l));
  }

  TMemo& memo_;
  bool updating_ = false;
  std::vector<std::string> pending_;
  mutable std::optional<std::vector<std::string>> split_;  // under linesMutex_
  mutable std::uint64_t splitVersion_ = 0;
};

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMemo>("TMemo", &TCustomEdit::StaticClass())
          .Property("Lines", &TMemo::Lines, &TMemo::SetLines)
          .Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap)
          .Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars)
          .Property("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns)
          .Property("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs)
          .Build();
  return info;
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoLines>(*this)) {
  SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const {
  return lines_.get();
}
void TMemo::SetLines(TStrings* lines) {
  if (lines) lines_->Assign(*lines);
}
bool TMemo::WordWrap() const {
  return Get(wordWrap_);
}
void TMemo::SetWordWrap(bool wordWrap) {
  if (Put(wordWrap_, wordWrap)) Changed(aspect::State);
}
TScrollStyle TMemo::ScrollBars() const {
  return Get(scrollBars_);
}
void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  if (Put(scrollBars_, scrollBars)) Changed(aspect::State);
}
bool TMemo::WantReturns() const {
  return Get(wantReturns_);
}
void TMemo::SetWantReturns(bool want) {
  Put(wantReturns_, want);
}
bool TMemo::WantTabs() const {
  return Get(wantTabs_);
}
void TMemo::SetWantTabs(bool want) {
  Put(wantTabs_, want);
}

bool TMemo::WantsKey(uint16_t key) const {
  if (key == VK_RETURN) return WantReturns();
  if (key == VK_TAB) return WantTabs();
  return false;
}

std::string TMemo::NormalizeText(std::string text) const {
  // A text set as lines has its breaks as CR LF already: megabytes of it
  // are not copied once more for nothing.
  if (!hasOnlyCrLfBreaks(text)) text = toCrLf(text);
  return TCustomEdit::NormalizeText(std::move(text));
}

void TMemo::SetText(std::string&& text) {
  StoreText(NormalizeText(std::move(text)));
}

void TMemo::TextChanged() {
  // Before the change is announced, so that OnChange reads the new lines.
  ++textVersion_;
  TCustomEdit::TextChanged();
}

void TMemo::DoEnter() {
  // A memo keeps its caret where it was; only one-line fields select all.
  TWinControl::DoEnter();
}

void TMemo::DefaultKeyPress(char ch) {
  if (ch == '\r') {
    if (WantReturns()) TypeText("\r\n");
    return;
  }
  if (ch == '\t') {
    if (WantTabs()) TypeText("\t");
    return;
  }
  if (ch == '\b' && SelLength() == 0 && !ReadOnly()) {
    std::string all = GetText();
    int start = SelStart();
    if (start >= 2 && all.compare(static_cast<size_t>(start - 2), 2, "\r\n") == 0) {
      SetSelStart(start - 2);
      SetSelLength(2);
      SetSelText("");
      return;
    }
  }
  TCustomEdit::DefaultKeyPress(ch);
}

namespace {

// Pastes and drops go by the memo first.
class MemoWidget : public MemoView {
 public:
  MemoWidget(TMemo* owner, QWidget* parent) : MemoView(owner, parent) {}

 protected:
  // An edit field drags no text: a press inside the selection drops it and
  // starts a new one from there. (A drag of the text could also start again
  // and again from the scroll timer once its release was taken by the drag,
  // holding every other window and the exit.)
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier)) {
      QTextCursor cursor = textCursor();
      if (cursor.hasSelection()) {
        const int at = cursorForPosition(e->position().toPoint()).position();
        if (at >= cursor.selectionStart() && at <= cursor.selectionEnd()) {
          cursor.clearSelection();
          setTextCursor(cursor);
        }
      }
    }
    MemoView::mousePressEvent(e);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (OffersNothing(source)) return;  // an empty clipboard or selection
    auto* self = dynamic_cast<TMemo*>(Owner());
    if (self && source && source->hasText()) {
      bool taken = false;
      const std::string text = toCrLf(FromQString(source->text()));
      msg::guarded("memo paste", [&] { taken = self->ViewPaste(text); });
      if (taken) return;
    }
    QPlainTextEdit::insertFromMimeData(source);
  }
};

}  // namespace

QWidget* TMemo::CreateView(QWidget* parent) {
  auto* memo = new MemoWidget(this, parent);
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
    auto* self = dynamic_cast<TMemo*>(memo->Owner());
    if (!self) return;
    QString text = memo->toPlainText();
    msg::guarded("memo change", [&] {
      self->ViewTextEdited(toCrLf(FromQString(text)),
                           editModelOffset(text, memo->textCursor().position(), true));
    });
  });
  auto selection = [memo] {
    auto* self = dynamic_cast<TMemo*>(memo->Owner());
    if (!self) return;
    QString text = memo->toPlainText();
    QTextCursor cursor = memo->textCursor();
    int start = editModelOffset(text, cursor.selectionStart(), true);
    self->ViewSelectionChanged(start, editModelOffset(text, cursor.selectionEnd(), true) - start);
  };
  QObject::connect(memo, &QPlainTextEdit::cursorPositionChanged, memo, selection);
  QObject::connect(memo, &QPlainTextEdit::selectionChanged, memo, selection);
  return memo;
}

void TMemo::ApplyColors(QPalette& palette) const {
  TCustomEdit::ApplyColors(palette);
  palette.setColor(QPalette::Base, ToQColor(Color()));
}

void TMemo::UpdateView(uint32_t aspects) {
  TCustomEdit::UpdateView(aspects);
  auto* memo = static_cast<MemoView*>(View());
  if (aspects & aspect::Text) {
    std::shared_ptr<const std::string> t = SharedText();
    if (!memo->Shows(*t)) {
      // A long text comes in parts: once it is whole, the caret and the
      // selection are put where the control has them.
      std::weak_ptr<char> alive = LifeToken();
      memo->ShowText(std::move(t), [this, alive] {
        if (!alive.expired()) Changed(aspect::State);
      });
    }
  }
  if (aspects & (aspect::Text | aspect::State)) memo->setReadOnly(ReadOnly() || memo->Filling());
  if (aspects & aspect::State) {
    memo->setLineWrapMode(WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    TScrollStyle bars = ScrollBars();
    bool horizontal = bars == TScrollStyle::ssHorizontal || bars == TScrollStyle::ssBoth;
    bool vertical = bars == TScrollStyle::ssVertical || bars == TScrollStyle::ssBoth;
    memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setFrameShape(BorderStyle() == TBorderStyle::bsSingle ? QFrame::StyledPanel
                                                                : QFrame::NoFrame);
    // A text that comes in parts gets its caret once it is whole; till
    // then its first part stays in sight.
    if (memo->Filling()) return;
    const std::shared_ptr<const std::string> text = SharedText();
    QTextCursor cursor = memo->textCursor();
    int start = SelStart(), length = SelLength();
    cursor.setPosition(widgetOffset(*text, start, true));
    if (length > 0)
      cursor.setPosition(widgetOffset(*text, start + length, true), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  }
}

}  // namespace vcl
