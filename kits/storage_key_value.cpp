/*
 * Gives access to one typed value through a pointer, converting between the type it is stored as
 * and the type a caller asks for. The getters switch on the value's type tag and mostly throw when
 * there is no sensible conversion, while the setters clear the old contents, set the new tag and
 * store the data. Whole objects are kept as well: their published properties are written to a
 * compact stream that becomes the value's buffer, and reading it back sets the properties by name.
 */
#include "kits/storage_key_value.h"

#include <cstdlib>

#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/core/string_list.h"

namespace kits {

namespace {

std::string groupPrefix(TpsErrorGroup group) {
  switch (group) {
    case TpsErrorGroup::egGetKeyValue:
      return "TpsStorage get key value error:";
    case TpsErrorGroup::egXMLParser:
      return "TpsXMLData parser error:";
    default:
      return "Storage library error:";
  }
}

// Marked noreturn so that the getters can end their default case with it and need no return value
// there.
[[noreturn]] void cantRead(const char* type) {
  throw TpsException(TpsErrorGroup::egGetKeyValue,
                     rtl::Format("Can't read value as %s type.", type));
}

// Currency amounts round as the platform rounds them: halves to even.
int64_t roundCurrency(int64_t count) {
  // 25000 is 2.5 and stays 2, while 35000 is 3.5 and becomes 4. The sign is taken from count
  // because q is 0 for small amounts: -6000 has to give -1.
  int64_t q = count / 10000;
  int64_t r = count % 10000;
  int64_t sign = count < 0 ? -1 : 1;
  int64_t half = std::llabs(r);
  if (half > 5000 || (half == 5000 && q % 2 != 0)) q += sign;
  return q;
}

// The shortest decimal text of an amount: "1.5", "-0.0001", "12".
std::string currToStr(int64_t count) {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string text = (count < 0 ? "-" : "") + std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: a fraction of 50 becomes "0050" and then,
    // without trailing zeros, "005". The trimming stops in time because a nonzero fraction has a
    // nonzero digit.
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += rtl::FormatSettings.DecimalSeparator + digits;
  }
  return text;
}

// The property stream: a signature, then records of name, kind and value,
// ended by an empty name. Nested objects are records holding records of
// their own; string lists carry their text.
constexpr std::string_view kStreamSignature = "VPS1";
// These numbers are stored in the stream, so changing one makes existing streams unreadable.
enum class Payload : uint8_t { Ordinal = 1, Float = 2, Text = 3, Object = 4, Lines = 5 };

[[noreturn]] void badStream() {
  throw TpsException(TpsErrorGroup::egUnknown, "Invalid property stream format.");
}

// Appends to a byte string. Numbers go in as their raw memory bytes and Reader copies them out the
// same way, so the two must agree on the width of each field.
class Writer {
 public:
  void u32(uint32_t v) { fixed(v); }
  void i64(int64_t v) { fixed(v); }
  void f64(double v) { fixed(v); }
  void byte(Payload p) { out_ += static_cast<char>(p); }
  void text(std::string_view s) {
    // The length comes first and there is no terminator, so a text may contain NUL bytes.
    u32(static_cast<uint32_t>(s.size()));
    out_ += s;
  }
  std::string& out() { return out_; }

 private:
  template <class T>
  void fixed(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(b, sizeof(T));
  }
  std::string out_;
};

// Works on a view and shrinks it as it reads, so the bytes passed in must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  uint32_t u32() { return fixed<uint32_t>(); }
  int64_t i64() { return fixed<int64_t>(); }
  double f64() { return fixed<double>(); }
  // An unknown number passes through here and is rejected by the switch in readProps.
  Payload byte() { return static_cast<Payload>(take(1)[0]); }
  std::string text() { return std::string(take(u32())); }
  std::string_view take(size_t n) {
    // The other reads go through this check, so a truncated stream or an oversized length throws
    // instead of reading past the end.
    if (n > in_.size()) badStream();
    std::string_view part = in_.substr(0, n);
    in_.remove_prefix(n);
    return part;
  }

 private:
  template <class T>
  T fixed() {
    T v;
    std::memcpy(&v, take(sizeof(T)).data(), sizeof(T));
    return v;
  }
  std::string_view in_;
};

bool isOrdinal(vcl::TTypeKind k) {
  using enum vcl::TTypeKind;
  return k == tkInteger || k == tkChar || k == tkEnumeration || k == tkSet || k == tkInt64;
}

void writeProps(Writer& w, const vcl::TObject& object, int depth) {
  using enum vcl::TTypeKind;
  bool component = object.Is<vcl::TComponent>();
  for (const vcl::TPropInfo* p : object.ClassType().PropList()) {
    // A component's name says which component it is, not what state it is in.
    if (component && rtl::SameText(p->Name, "Name")) continue;
    if (isOrdinal(p->Kind) && p->GetOrd) {
      w.text(p->Name);
      w.byte(Payload::Ordinal);
      w.i64(p->GetOrd(&object));
    } else if (p->Kind == tkFloat && p->GetFloat) {
      w.text(p->Name);
      w.byte(Payload::Float);
      w.f64(p->GetFloat(&object));
    } else if (p->Kind == tkString && p->GetStr) {
      w.text(p->Name);
      w.byte(Payload::Text);
      w.text(p->GetStr(&object));
    } else if (p->Kind == tkClass && p->GetObj) {
      // Component references are links, not contents: they are not stored.
      const vcl::TObject* inner = p->GetObj(&object);
      // The depth limit also ends a chain of objects that refer back to each other. The deepest
      // list written is at depth 33, well within the 64 that readProps accepts.
      if (!inner || inner->Is<vcl::TComponent>() || depth > 32) continue;
      // Tested before TPersistent, which string lists also derive from; in the other order their
      // lines would be stored as ordinary properties.
      if (auto* lines = dynamic_cast<const vcl::TStrings*>(inner)) {
        w.text(p->Name);
        w.byte(Payload::Lines);
        w.text(lines->Text());
      } else if (inner->Is<vcl::TPersistent>()) {
        w.text(p->Name);
        w.byte(Payload::Object);
        writeProps(w, *inner, depth + 1);
      }
    }
  }
  // Closes this object's records, nested or outermost; readProps returns on it.
  w.text("");
}

// Reads records into `object` (nullptr: skips them). Properties the object
// does not have, or has of another kind or read-only, are skipped.
void readProps(Reader& r, vcl::TObject* object, int depth) {
  using enum vcl::TTypeKind;
  if (depth > 64) badStream();
  for (;;) {
    std::string name = r.text();
    if (name.empty()) return;
    const vcl::TPropInfo* p = object ? vcl::GetPropInfo(object, name) : nullptr;
    switch (r.byte()) {
      case Payload::Ordinal: {
        // The value is read before the property is checked, here and in the other cases, so that a
        // skipped record still moves the reader on to the next name.
        int64_t v = r.i64();
        if (p && isOrdinal(p->Kind) && p->SetOrd) p->SetOrd(object, v);
        break;
      }
      case Payload::Float: {
        double v = r.f64();
        if (p && p->Kind == tkFloat && p->SetFloat) p->SetFloat(object, v);
        break;
      }
      case Payload::Text: {
        std::string v = r.text();
        if (p && p->Kind == tkString && p->SetStr) p->SetStr(object, v);
        break;
      }
      case Payload::Lines: {
        std::string v = r.text();
        vcl::TObject* inner = p && p->Kind == tkClass && p->GetObj ? p->GetObj(object) : nullptr;
        if (auto* lines = dynamic_cast<vcl::TStrings*>(inner)) lines->SetText(v);
        break;
      }
      case Payload::Object: {
        vcl::TObject* inner = p && p->Kind == tkClass && p->GetObj ? p->GetObj(object) : nullptr;
        if (inner && inner->Is<vcl::TComponent>()) inner = nullptr;
        // Called even without a target, because the nested records have to be consumed up to their
        // empty name.
        readProps(r, inner, depth + 1);
        break;
      }
      default:
        // The length of an unknown kind is not known either, so it cannot be skipped. Properties
        // set by earlier records keep their new values.
        badStream();
    }
  }
}

}  // namespace

TpsException::TpsException(TpsErrorGroup group, const std::string& text)
    : rtl::Exception(groupPrefix(group) + " " + text), group_(group) {}

// The one place where the pointer is checked. Setters reach it through Clear and can then use
// PKeyValue directly.
TpsKeyValue& TpsKeyValueWrapper::value() const {
  if (!PKeyValue) throw TpsException(TpsErrorGroup::egUnknown, "No key value to work on.");
  return *PKeyValue;
}

std::string TpsKeyValueWrapper::GetAsString() const {
  const TpsKeyValue& v = value();
  switch (v.kvType) {
    case kvtEmpty:
      return {};
    case kvtString:
    case kvtBuffer:
      return v.Bytes;
    case kvtInteger:
      return rtl::IntToStr(v.VInteger());
    case kvtFloat:
      return rtl::FloatToStr(v.VDouble());
    case kvtCurrency:
      return currToStr(v.VCurrency());
    case kvtDateTime:
      return rtl::DateTimeToStr(v.VDateTime());
    case kvtBoolean:
      return v.VBoolean() != 0 ? "True" : "False";
    case kvtPoint:
      return rtl::Format("(%d,%d)", v.VPoint().X, v.VPoint().Y);
    case kvtInt64:
      return rtl::IntToStr(v.VInt64());
    default:
      cantRead("string");
  }
}

int32_t TpsKeyValueWrapper::GetAsInteger() const {
  const TpsKeyValue& v = value();
  switch (v.kvType) {
    // An empty value is read from its data bytes, which Clear fills with zeros, so it counts as 0.
    // The Int64 and float getters do the same.
    case kvtEmpty:
    case kvtInteger:
      return v.VInteger();
    case kvtInt64:
      return static_cast<int32_t>(v.VInt64());
    case kvtString:
      return rtl::StrToInt(v.Bytes);
    case kvtFloat:
    case kvtDateTime:
      return static_cast<int32_t>(rtl::Round(v.VDouble()));
    case kvtCurrency:
      return static_cast<int32_t>(roundCurrency(v.VCurrency()));
    case kvtBoolean:
      return v.VBoolean() != 0 ? 1 : 0;
    default:
      cantRead("integer");
  }
}

// Accepts fewer types than GetAsInteger: a boolean or a date-time throws here.
int64_t TpsKeyValueWrapper::GetAsInt64() const {
  const TpsKeyValue& v = value();
  switch (v.kvType) {
    case kvtEmpty:
    case kvtInt64:
      return v.VInt64();
    case kvtString:
      return rtl::StrToInt64(v.Bytes);
    case kvtInteger:
      return v.VInteger();
    case kvtFloat:
      return rtl::Round(v.VDouble());
    case kvtCurrency:
      return roundCurrency(v.VCurrency());
    default:
      cantRead("Int64");
  }
}

double TpsKeyValueWrapper::GetAsFloat() const {
  const TpsKeyValue& v = value();
  switch (v.kvType) {
    case kvtEmpty:
    case kvtFloat:
      return v.VDouble();
    case kvtString:
      return rtl::StrToFloat(v.Bytes);
    case kvtInteger:
      return v.VInteger();
    case kvtCurrency:
      return static_cast<double>(v.VCurrency()) / 10000;
    case kvtInt64:
      return static_cast<double>(v.VInt64());
    default:
      cantRead("float");
  }
}

Variant TpsKeyValueWrapper::GetAsVariant() const {
  const TpsKeyValue& v = value();
  switch (v.kvType) {
    case kvtString:
    case kvtBuffer:
      return Variant::String(v.Bytes);
    case kvtInteger:
      return Variant::Integer(v.VInteger());
    case kvtFloat:
      return Variant::Double(v.VDouble());
    case kvtCurrency:
      return Variant::Currency(v.VCurrency());
    case kvtDateTime:
      return Variant::Date(v.VDateTime());
    case kvtBoolean:
      return Variant::Boolean(v.VBoolean() != 0);
    // Types without a case here, points and 64-bit integers among them, give an empty Variant and
    // do not throw.
    default:
      return {};
  }
}

// Releases the data but leaves the type tag and the options alone, so a setter has to assign the
// tag afterwards.
void TpsKeyValueWrapper::Clear() {
  TpsKeyValue& v = value();
  v.Bytes.clear();
  v.Bytes.shrink_to_fit();
  v.Data.fill(0);
}

void TpsKeyValueWrapper::SetAsString(std::string_view text) {
  // The text must not be a view of this value's own Bytes, which are emptied before it is copied.
  Clear();
  PKeyValue->kvType = kvtString;
  PKeyValue->Bytes.assign(text);
}

void TpsKeyValueWrapper::SetAsBuffer(const void* bytes, size_t length) {
  Clear();
  PKeyValue->kvType = kvtBuffer;
  // With a length of 0 the pointer is not used, so it may be null.
  if (length > 0) PKeyValue->Bytes.assign(static_cast<const char*>(bytes), length);
}

void TpsKeyValueWrapper::SetAsInteger(int32_t v) {
  Clear();
  PKeyValue->kvType = kvtInteger;
  PKeyValue->put(v);
}

void TpsKeyValueWrapper::SetAsFloat(double v) {
  Clear();
  PKeyValue->kvType = kvtFloat;
  PKeyValue->put(v);
}

void TpsKeyValueWrapper::SetAsDateTime(rtl::TDateTime v) {
  Clear();
  PKeyValue->kvType = kvtDateTime;
  PKeyValue->put(v);
}

void TpsKeyValueWrapper::SetAsInt64(int64_t v) {
  Clear();
  PKeyValue->kvType = kvtInt64;
  PKeyValue->put(v);
}

void TpsKeyValueWrapper::SetAsPoint(TPoint v) {
  Clear();
  PKeyValue->kvType = kvtPoint;
  PKeyValue->put(v);
}

void TpsKeyValueWrapper::SetAsVariant(const Variant& v) {
  using enum TVarType;
  switch (v.VType) {
    case varEmpty:
    case varNull:
      Clear();
      PKeyValue->kvType = kvtEmpty;
      break;
    case varSmallint:
    case varInteger:
    case varByte:
      SetAsInteger(static_cast<int32_t>(v.VInt));
      break;
    case varSingle:
    case varDouble:
      SetAsFloat(v.VFloat);
      break;
    case varCurrency:
      Clear();
      PKeyValue->kvType = kvtCurrency;
      // The Variant already holds the count of ten-thousandths, so it is stored unscaled: 1.5
      // arrives as 15000.
      PKeyValue->put(v.VInt);
      break;
    case varDate:
      SetAsDateTime(v.VFloat);
      break;
    case varBoolean:
      Clear();
      PKeyValue->kvType = kvtBoolean;
      PKeyValue->put(static_cast<int32_t>(v.VInt != 0 ? 1 : 0));
      break;
    case varString:
      SetAsString(v.VString);
      break;
    default:
      // Kinds a key cannot hold keep their tag with the data released.
      Clear();
      break;
  }
}

void TpsKeyValueWrapper::AssignTo(TpsKeyValue& dest) const {
  const TpsKeyValue& v = value();
  if (&dest == &v) return;
  dest.Options = v.Options;
  dest.kvType = v.kvType;
  dest.Data = v.Data;
  dest.Bytes = v.Bytes;
}

void TpsKeyValueWrapper::Assign(const TpsKeyValue& source) {
  TpsKeyValueWrapper from;
  // The cast only satisfies the pointer's type, as AssignTo does not modify the value it reads
  // from.
  from.PKeyValue = const_cast<TpsKeyValue*>(&source);
  from.AssignTo(value());
}

void TpsKeyValueWrapper::TempClassesActive(bool active) {
  if (active)
    memStream_.emplace();
  else
    memStream_.reset();
}

void TpsKeyValueWrapper::SetPersistentProps(const vcl::TPersistent& object) {
  // Throws for a missing target before any work is done.
  value();
  TempClassesActive(true);
  Writer w;
  w.out() += kStreamSignature;
  writeProps(w, object, 0);
  *memStream_ = std::move(w.out());
  // The stream is a separate copy, so it survives SetAsBuffer clearing the value first.
  SetAsBuffer(memStream_->data(), memStream_->size());
  memStream_->clear();
}

void TpsKeyValueWrapper::GetPersistentProps(vcl::TPersistent& object) {
  const TpsKeyValue& v = value();
  if (v.kvType != kvtString && v.kvType != kvtBuffer) cantRead("buffer");
  // Nothing was stored, so the object keeps its properties as they are.
  if (v.Bytes.empty()) return;
  TempClassesActive(true);
  *memStream_ = v.Bytes;
  // Reads from the copy, so a property setter that changes the value meanwhile does not disturb
  // the reader.
  Reader r(*memStream_);
  if (r.take(kStreamSignature.size()) != kStreamSignature) badStream();
  readProps(r, &object, 0);
  memStream_->clear();
}

// No separate handling is needed, since writeProps recognises a component by its runtime class and
// leaves out its name.
void TpsKeyValueWrapper::SetComponentProps(const vcl::TComponent& component) {
  SetPersistentProps(component);
}

void TpsKeyValueWrapper::GetComponentProps(vcl::TComponent& component) {
  GetPersistentProps(component);
}

}  // namespace kits
