/*
 * Holds a registry tree in memory and converts it to and from a line-based text. formatHive walks
 * the tree and writes a heading line, then a bracketed path for each key with its values below it;
 * parseHive reads the lines back, and each value goes to the key named last. Writer and reader
 * mirror each other, so a change to a value form or to the escaping must be made on both sides.
 * Names compare without regard to ASCII case, and children stay sorted in that order because
 * lookups use binary search.
 */
#include "platform/registry/hive.h"

#include <algorithm>
#include <cstdio>

namespace reg::detail {

namespace {

constexpr std::string_view kMagic = "Vantorel Registry Hive 1";

// Folds ASCII letters only and ignores the locale, so the order of the keys is the same on every
// machine.
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char kHexDigits[] = "0123456789abcdef";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendHexByte(std::string& out, unsigned char b) {
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 15];
}

// Bytes that would break a line or its quoting are written as %xx.
void appendEscaped(std::string& out, std::string_view text, std::string_view alsoEscaped) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // The percent sign is escaped as well, since it starts an escape: 50% is written as 50%25.
    // Bytes from 0x80 up pass unchanged, which leaves UTF-8 text readable.
    if (b < 0x20 || b == 0x7f || c == '%' || alsoEscaped.find(c) != std::string_view::npos) {
      out += '%';
      appendHexByte(out, b);
    } else {
      out += c;
    }
  }
}

// On failure out holds the part decoded so far, so callers must not use it.
bool unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "a%4" the escape starts at index 1, and 1 + 2
    // reaches the size 3, so it is refused.
    if (i + 2 >= text.size()) return false;
    int hi = hexDigit(text[i + 1]);
    int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  appendEscaped(out, text, "\"");
  out += '"';
}

void appendHexBytes(std::string& out, std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    appendHexByte(out, static_cast<unsigned char>(data[i]));
  }
}

// Starts at the last byte, the most significant one: 78 56 34 12 gives 0x12345678. More than eight
// bytes would push the top ones out, so callers check the size first.
std::uint64_t readLittleEndian(std::string_view data) {
  std::uint64_t v = 0;
  for (std::size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

// Writes a fixed width with leading zeros: 0x1a with 8 digits starts at shift 28 and gives
// 0000001a.
void appendNumber(std::string& out, std::uint64_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 15];
}

bool endsWithNul(std::string_view data) {
  return !data.empty() && data.back() == '\0';
}

// The readable forms are used only when the data has exactly the shape that parseValueData
// rebuilds. Anything else, such as a string without its final NUL or a DWORD of three bytes,
// leaves the switch and is written as raw bytes with its type number, so no byte is lost.
void appendValueData(std::string& out, const Value& v) {
  std::string_view data = v.data;
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (endsWithNul(data)) {
        out += v.type == REG_SZ ? "sz:" : "expand_sz:";
        // The final NUL is left out here and added again on reading; a NUL inside the text is kept
        // as %00.
        appendQuoted(out, data.substr(0, data.size() - 1));
        return;
      }
      break;
    case REG_MULTI_SZ:
      if (endsWithNul(data)) {
        std::string_view body = data.substr(0, data.size() - 1);
        // A lone NUL is the empty list and is written with nothing after the colon. An entry that
        // is itself empty appears as a pair of quotes, so the two stay distinct.
        if (body.empty()) {
          out += "multi_sz:";
          return;
        }
        // After the list's closing NUL is cut, the last entry must still have its own. For a, NUL,
        // b, NUL, NUL this leaves a, NUL, b, which is written as "a","b".
        if (endsWithNul(body)) {
          out += "multi_sz:";
          body.remove_suffix(1);
          std::size_t start = 0;
          while (true) {
            std::size_t end = body.find('\0', start);
            appendQuoted(
                out, body.substr(start, end == std::string_view::npos ? body.npos : end - start));
            if (end == std::string_view::npos) break;
            out += ',';
            start = end + 1;
          }
          return;
        }
      }
      break;
    case REG_DWORD:
      if (data.size() == 4) {
        out += "dword:";
        appendNumber(out, readLittleEndian(data), 8);
        return;
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        out += "qword:";
        appendNumber(out, readLittleEndian(data), 16);
        return;
      }
      break;
    case REG_BINARY:
      out += "hex:";
      appendHexBytes(out, data);
      return;
    default:
      break;
  }
  out += "hex(";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v.type));
  out += buf;
  out += "):";
  appendHexBytes(out, data);
}

void appendKey(std::string& out, const Key& key, const std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  // A key is written even without values, so that empty keys survive, and a parent comes before
  // its children.
  for (const Value& v : key.values) {
    appendQuoted(out, v.name);
    out += '=';
    appendValueData(out, v);
    out += '\n';
  }
  out += '\n';
  for (const Key& child : key.children) {
    std::string childPath = path;
    childPath += '\\';
    // Only the child's name is escaped, because path already is; escaping it again would turn each
    // %25 into %2525. Brackets are escaped to keep them apart from those around the path.
    appendEscaped(childPath, child.name, "[]");
    appendKey(out, child, childPath);
  }
}

// ---- reading ----

// Takes a quoted text from the front of `rest`.
bool takeQuoted(std::string_view& rest, std::string& out) {
  if (rest.empty() || rest.front() != '"') return false;
  // The first quote found is the closing one, since a quote inside the text is written as %22.
  // rest moves on only when the whole text was accepted.
  std::size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return false;
  if (!unescape(rest.substr(1, close - 1), out)) return false;
  rest.remove_prefix(close + 1);
  return true;
}

// The digit limit also prevents overflow: callers allow at most 16 digits, which fill the 64 bits
// exactly.
bool parseHexNumber(std::string_view text, std::size_t maxDigits, std::uint64_t& out) {
  if (text.empty() || text.size() > maxDigits) return false;
  out = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return false;
    out = out * 16 + static_cast<unsigned>(d);
  }
  return true;
}

bool parseHexBytes(std::string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  while (true) {
    // This also refuses a trailing comma: after "0a," nothing is left where two digits are due.
    if (text.size() < 2) return false;
    int hi = hexDigit(text[0]);
    int lo = hexDigit(text[1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    text.remove_prefix(2);
    if (text.empty()) return true;
    if (text.front() != ',') return false;
    text.remove_prefix(1);
  }
}

std::string littleEndian(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

bool parseValueData(std::string_view form, Value& v) {
  std::size_t colon = form.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view kind = form.substr(0, colon);
  std::string_view rest = form.substr(colon + 1);
  if (kind == "sz" || kind == "expand_sz") {
    v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
    if (!takeQuoted(rest, v.data) || !rest.empty()) return false;
    v.data += '\0';
    return true;
  }
  if (kind == "multi_sz") {
    v.type = REG_MULTI_SZ;
    v.data.clear();
    std::string text;
    while (!rest.empty()) {
      // A NUL inside an entry would silently split it into two, so it is refused.
      if (!takeQuoted(rest, text) || text.find('\0') != std::string::npos) return false;
      v.data += text;
      v.data += '\0';
      if (rest.empty()) break;
      // A comma must be followed by another entry; a comma at the end of the line is an error.
      if (rest.front() != ',' || rest.size() == 1) return false;
      rest.remove_prefix(1);
    }
    // Closes the list. With no entries it is the only byte, which the writer turns back into an
    // empty list.
    v.data += '\0';
    return true;
  }
  std::uint64_t number = 0;
  if (kind == "dword" || kind == "qword") {
    bool dword = kind == "dword";
    if (!parseHexNumber(rest, dword ? 8 : 16, number)) return false;
    v.type = dword ? REG_DWORD : REG_QWORD;
    v.data = littleEndian(number, dword ? 4 : 8);
    return true;
  }
  if (kind == "hex") {
    v.type = REG_BINARY;
    return parseHexBytes(rest, v.data);
  }
  // For "hex(7)" the length is 6, so the number is the 6 - 5 = 1 character from index 4. Empty
  // parentheses have length 5 and are refused.
  if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
    if (!parseHexNumber(kind.substr(4, kind.size() - 5), 8, number)) return false;
    v.type = static_cast<DWORD>(number);
    return parseHexBytes(rest, v.data);
  }
  return false;
}

bool validKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength &&
         name.find('\\') == std::string_view::npos;
}

// The key a "[...]" line names, created when missing.
Key* keyOfLine(Key& root, std::string_view path, std::string_view hiveName) {
  Key* key = nullptr;
  std::size_t depth = 0;
  std::string name;
  while (true) {
    std::size_t sep = path.find('\\');
    // The path is split before unescaping, so an escaped backslash does not separate keys; it ends
    // up inside the name, and validKeyName refuses it.
    if (!unescape(path.substr(0, sep), name) || !validKeyName(name)) return nullptr;
    if (!key) {
      // The first part must name the hive itself; it stands for root and does not count towards
      // the depth.
      if (!sameName(name, hiveName)) return nullptr;
      key = &root;
    } else {
      if (++depth > kMaxKeyDepth) return nullptr;
      Key* child = key->findChild(name);
      // Missing parents are created on the way, so a key's line need not follow one for its
      // parent.
      key = child ? child : &key->addChild(name);
    }
    if (sep == std::string_view::npos) return key;
    path.remove_prefix(sep + 1);
  }
}

struct FoldedLess {
  bool operator()(const Key& a, std::string_view b) const { return compareNames(a.name, b) < 0; }
};

}  // namespace

std::string foldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = upper(c);
  return out;
}

int compareNames(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is
    // signed.
    auto x = static_cast<unsigned char>(upper(a[i]));
    auto y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNames(a, b) == 0;
}

Key* Key::findChild(std::string_view childName) {
  // Gives the first child not less than the name, which is either the match or the place where it
  // would belong; hence the second test.
  auto it = std::lower_bound(children.begin(), children.end(), childName, FoldedLess{});
  return (it != children.end() && sameName(it->name, childName)) ? &*it : nullptr;
}

const Key* Key::findChild(std::string_view childName) const {
  return const_cast<Key*>(this)->findChild(childName);
}

// Does not look for an existing child of that name, so callers must try findChild first, as
// keyOfLine does. Inserting at the lower bound keeps the children sorted.
Key& Key::addChild(std::string childName) {
  auto it = std::lower_bound(children.begin(), children.end(), childName, FoldedLess{});
  it = children.insert(it, Key{});
  it->name = std::move(childName);
  return *it;
}

bool Key::removeChild(std::string_view childName) {
  auto it = std::lower_bound(children.begin(), children.end(), childName, FoldedLess{});
  if (it == children.end() || !sameName(it->name, childName)) return false;
  children.erase(it);
  return true;
}

Value* Key::findValue(std::string_view valueName) {
  for (Value& v : values)
    if (sameName(v.name, valueName)) return &v;
  return nullptr;
}

const Value* Key::findValue(std::string_view valueName) const {
  return const_cast<Key*>(this)->findValue(valueName);
}

// An existing value keeps its place and the spelling of its name; only type and data change.
void Key::setValue(std::string_view valueName, DWORD type, std::string data) {
  Value* v = findValue(valueName);
  if (!v) {
    values.push_back(Value{std::string(valueName), type, {}});
    v = &values.back();
  }
  v->type = type;
  v->data = std::move(data);
}

bool Key::removeValue(std::string_view valueName) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const Value& v) { return sameName(v.name, valueName); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// A null or empty path, or one of backslashes only, gives no parts and succeeds. Backslashes at
// either end are ignored, but a doubled one in the middle yields an empty name and fails. After a
// failure parts may hold the names before the bad one.
LONG splitKeyPath(const char* path, std::vector<std::string>& parts) {
  parts.clear();
  if (!path) return ERROR_SUCCESS;
  std::string_view rest(path);
  while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  while (!rest.empty()) {
    std::size_t sep = rest.find('\\');
    std::string_view name = rest.substr(0, sep);
    if (name.empty() || name.size() > kMaxKeyNameLength || parts.size() >= kMaxKeyDepth)
      return ERROR_INVALID_PARAMETER;
    parts.emplace_back(name);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  return ERROR_SUCCESS;
}

std::string formatHive(const Key& root, std::string_view hiveName) {
  std::string out(kMagic);
  out += "\n\n";
  appendKey(out, root, std::string(hiveName));
  return out;
}

std::optional<Key> parseHive(std::string_view text, std::string_view hiveName,
                             std::size_t* badLine) {
  Key root;
  root.name = std::string(hiveName);
  // An empty text counts as an empty hive, not as a damaged one.
  if (text.empty()) return root;
  Key* current = nullptr;
  std::size_t lineNumber = 0;
  std::string name;
  auto bad = [&]() -> std::optional<Key> {
    if (badLine) *badLine = lineNumber;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++lineNumber;
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Accepts Windows line ends. The writer escapes a carriage return inside a name or text, so
    // none of the data is cut here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (line != kMagic) return bad();
      continue;
    }
    // Lines starting with a semicolon are skipped and not stored, so they are gone when the hive
    // is written again.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return bad();
      // A key named twice is found again rather than duplicated, and its values are merged.
      current = keyOfLine(root, line.substr(1, line.size() - 2), hiveName);
      if (!current) return bad();
      continue;
    }
    // A value needs a key line before it. takeQuoted must come before the tests of line, because
    // it moves line past the name to the equals sign.
    if (!current || !takeQuoted(line, name) || name.size() > kMaxValueNameLength || line.empty() ||
        line.front() != '=')
      return bad();
    Value v;
    if (!parseValueData(line.substr(1), v)) return bad();
    // When a name occurs twice under one key, the later line wins.
    current->setValue(name, v.type, std::move(v.data));
  }
  return root;
}

}  // namespace reg::detail
