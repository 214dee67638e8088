/*
 * Implements string lists in two layers. TStrings builds searching, name=value access, text
 * conversion and bulk edits on a few primitives such as Get, Insert and Delete, and TStringList
 * supplies these over a vector of text and object pairs. Compound edits are bracketed by
 * BeginUpdate and EndUpdate, whose nesting count lets TStringList hold back its change events. In
 * a sorted list, Add picks the position by binary search, and callers may not choose one
 * themselves.
 */
#include "platform/vcl/core/string_list.h"

#include <algorithm>

namespace vcl {

namespace {
// Folds only ASCII letters; other bytes compare by value. When one text is a prefix of the other
// the shorter comes first, so "ab" sorts before "ABC".
int compareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    int d = lower(static_cast<unsigned char>(a[i])) - lower(static_cast<unsigned char>(b[i]));
    if (d) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
}  // namespace

const TClassInfo& TStrings::StaticClass() {
  static const TClassInfo info = TClassBuilder<TStrings>("TStrings", &TPersistent::StaticClass())
                                     .Property("Text", &TStrings::Text, &TStrings::SetText)
                                     .Build();
  return info;
}

const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStringList>("TStringList", &TStrings::StaticClass())
          .Property("Sorted", &TStringList::Sorted, &TStringList::SetSorted)
          .Property("Duplicates", &TStringList::Duplicates, &TStringList::SetDuplicates)
          .Property("CaseSensitive", &TStringList::CaseSensitive, &TStringList::SetCaseSensitive)
          .Build();
  return info;
}

// ---- TStrings ---------------------------------------------------------------

void TStrings::CheckIndex(int index, int limit) const {
  // The limit is exclusive. Insert passes Count() + 1, since adding after the last line is
  // allowed.
  if (index < 0 || index >= limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  // The choice affects order as well as equality: "B" comes before "a" by byte value, but after it
  // when case is ignored.
  return CaseSensitive() ? a.compare(b) : compareText(a, b);
}

void TStrings::Put(int index, const std::string& text) {
  // Read before Delete, which discards the object along with the line.
  TObject* object = GetObject(index);
  BeginUpdate();
  Delete(index);
  Insert(index, text);
  PutObject(index, object);
  EndUpdate();
}

TObject* TStrings::GetObject(int) const {
  return nullptr;
}
// The base has no place for objects: it ignores them here and GetObject answers nullptr.
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const std::string& text) {
  int index = Count();
  Insert(index, text);
  return index;
}

int TStrings::AddObject(const std::string& text, TObject* object) {
  int index = Add(text);
  // With dupIgnore, a sorted TStringList returns the index of the line it already had, so that
  // line's object is replaced by this one.
  if (index >= 0) PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& lines) {
  BeginUpdate();
  for (int i = 0; i < lines.Count(); ++i) AddObject(lines.Get(i), lines.GetObject(i));
  EndUpdate();
}

int TStrings::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), text) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// The name is what precedes the first '=', so "a=b=c" has the name "a" and the value "b=c". Lines
// without '=' never match.
int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string line = Get(i);
    size_t eq = line.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0)
      return i;
  }
  return -1;
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  BeginUpdate();
  std::string text = Get(from);
  TObject* object = GetObject(from);
  Delete(from);
  // The target counts positions after the removal: moving 0 to 2 in a, b, c leaves b, c and
  // inserts at 2, giving b, c, a.
  Insert(to, text);
  PutObject(to, object);
  EndUpdate();
}

void TStrings::Exchange(int a, int b) {
  if (a == b) return;
  BeginUpdate();
  // Both lines and both objects are copied first, because the first Put overwrites one of them.
  std::string ta = Get(a), tb = Get(b);
  TObject *oa = GetObject(a), *ob = GetObject(b);
  Put(a, tb);
  PutObject(a, ob);
  Put(b, ta);
  PutObject(b, oa);
  EndUpdate();
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) lines.push_back(Get(i));
  return lines;
}

std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::string TStrings::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  // An empty value removes the line, so SetValues never stores "name=" with nothing after it.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + value;
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

// Each line gets a line break, the last one too; SetText does not turn that final break into an
// extra empty line.
std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  Clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    Add(std::string(text.substr(pos, end - pos)));
    pos = end;
    // CR LF, a lone CR and a lone LF each end one line. "a\r\n\r\nb" gives "a", "" and "b".
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  EndUpdate();
}

// Quotes an item that holds a blank, a comma, a quote or a control character, and doubles the
// quotes inside it. The items a b, c and say "x" become "a b",c,"say ""x""".
std::string TStrings::CommaText() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    std::string item = Get(i);
    bool quote = item.empty() ? false : item.find_first_of(" ,\"") != std::string::npos;
    for (unsigned char c : item)
      if (c < ' ') quote = true;
    if (i) text += ',';
    if (!quote) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

// Blanks separate items just as commas do, unless quoted: a b,"c,d" gives a, b and c,d. Two commas
// in a row give an empty item. Every pass consumes an item or a comma, so the loop always
// advances.
void TStrings::SetCommaText(std::string_view text) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  auto blank = [&](size_t k) {
    return k < text.size() && static_cast<unsigned char>(text[k]) <= ' ';
  };
  while (blank(i)) ++i;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote stands for one quote in the item; a single one closes it. If the text
          // ends first, the item is what was read so far.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && !blank(i)) item += text[i++];
    }
    Add(item);
    while (blank(i)) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (blank(i)) ++i;
      // A comma at the very end announces one more, empty item, so "a," gives two items.
      if (i == text.size()) Add("");
    }
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // The count is back at zero before SetUpdateState(false), which lets TStringList raise one
  // OnChange for the whole batch. An unmatched call is ignored.
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(const TPersistent& source) {
  if (!source.InheritsFrom(TStrings::StaticClass())) {
    // The base throws, because the source is no string list.
    TPersistent::Assign(source);
    return;
  }
  const auto& lines = static_cast<const TStrings&>(source);
  // Clearing the target would otherwise empty the source as well. Otherwise lines and object
  // pointers are copied; the objects themselves are not cloned.
  if (&lines == this) return;
  BeginUpdate();
  Clear();
  AddStrings(lines);
  EndUpdate();
}

// ---- TStringList ------------------------------------------------------------

TStringList::TStringList(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) Add(line);
}

void TStringList::changing() {
  if (!Updating() && OnChanging) OnChanging(this);
}

void TStringList::changed() {
  if (!Updating() && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    changing();
  else
    changed();
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& text) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count());
  changing();
  items_[static_cast<size_t>(index)].text = text;
  changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, Count());
  changing();
  items_[static_cast<size_t>(index)].object = object;
  changed();
}

// Checks neither index nor sorting; callers must pass 0 to Count(). Add needs it because Insert
// refuses sorted lists.
void TStringList::insertItem(int index, const std::string& text, TObject* object) {
  changing();
  items_.insert(items_.begin() + index, Item{text, object});
  changed();
}

void TStringList::Insert(int index, const std::string& text) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count() + 1);
  insertItem(index, text, nullptr);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  changing();
  items_.erase(items_.begin() + index);
  changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  changing();
  items_.clear();
  changed();
}

// On a sorted list, Find gives either the place of an equal line or the place to insert. With
// dupAccept the new line goes in front of its equals.
int TStringList::Add(const std::string& text) {
  if (!sorted_) {
    insertItem(Count(), text, nullptr);
    return Count() - 1;
  }
  int index = 0;
  if (Find(text, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError)
      throw EStringListError("String list does not allow duplicates");
  }
  insertItem(index, text, nullptr);
  return index;
}

int TStringList::IndexOf(std::string_view text) const {
  // An unsorted list has no order to search by, so it is scanned line by line.
  if (!sorted_) return TStrings::IndexOf(text);
  int index = 0;
  return Find(text, index) ? index : -1;
}

void TStringList::SetText(std::string_view text) {
  TStrings::SetText(text);
}

// Needs the lines to be in CompareStrings order. On a miss, index is where the text belongs:
// looking for "b" in a, c ends with 1. An empty list gives 0.
bool TStringList::Find(std::string_view text, int& index) const {
  // Binary search; with duplicates the first equal line is found.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[static_cast<size_t>(mid)].text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates a match ends the search: hi is now mid - 1, so lo = mid
        // stops the loop with index on the match. With dupAccept the search goes on to the left.
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  changing();
  // Stable, so lines that compare equal keep their relative order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
  changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorted before the flag is set, since Find and Add rely on the order once it is on. Switching
  // it off leaves the lines as they stand.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // The comparison has changed, so the old order may no longer suit the binary search in Find.
  if (sorted_) Sort();
}

}  // namespace vcl
