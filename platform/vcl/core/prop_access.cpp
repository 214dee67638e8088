/*
 * Turns a property name into a call of the accessor stored in the class's TPropInfo. The typed
 * getters and setters share one path: need() finds the entry or throws, the kind is compared with
 * the one the function serves, a setter also checks that a write accessor exists, and then the
 * accessor runs on the object. Enumerations and sets travel through the ordinal accessors, with
 * texts converted here on the way in and out.
 */
#include "platform/vcl/core/prop_access.h"

#include <vector>

namespace vcl {

namespace {

// The throwing form of GetPropInfo, so callers can use the result unchecked. A null object ends
// here as well, with a message that names no class.
const TPropInfo& need(const TObject* obj, std::string_view name) {
  const TPropInfo* p = GetPropInfo(obj, name);
  if (!p)
    throw EPropertyError("Property " + std::string(name) + " does not exist" +
                         (obj ? " in " + obj->ClassName() : std::string()));
  return *p;
}

[[noreturn]] void wrongKind(const TPropInfo& p) {
  throw EPropertyError("Invalid property type: " + p.Name);
}

[[noreturn]] void readOnly(const TPropInfo& p) {
  throw EPropertyError("Property " + p.Name + " is read-only");
}

// The kinds whose value travels as an int64_t. A set counts as one because its bit mask is passed
// that way.
bool isOrdinal(TTypeKind k) {
  return k == TTypeKind::tkInteger || k == TTypeKind::tkChar || k == TTypeKind::tkEnumeration ||
         k == TTypeKind::tkSet || k == TTypeKind::tkInt64;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
  return obj ? obj->ClassType().FindProp(name) : nullptr;
}

bool IsPublishedProp(const TObject* obj, std::string_view name) {
  return GetPropInfo(obj, name) != nullptr;
}

int64_t GetOrdProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  if (!isOrdinal(p.Kind)) wrongKind(p);
  return p.GetOrd(obj);
}

void SetOrdProp(TObject* obj, std::string_view name, int64_t value) {
  const TPropInfo& p = need(obj, name);
  // Kind is tested before the accessor: a property of another kind reports a wrong type, not a
  // read-only property.
  if (!isOrdinal(p.Kind)) wrongKind(p);
  if (!p.SetOrd) readOnly(p);
  p.SetOrd(obj, value);
}

int64_t GetInt64Prop(const TObject* obj, std::string_view name) {
  return GetOrdProp(obj, name);
}

void SetInt64Prop(TObject* obj, std::string_view name, int64_t value) {
  SetOrdProp(obj, name, value);
}

double GetFloatProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  // No conversion between kinds: asking for an integer property as a float throws.
  if (p.Kind != TTypeKind::tkFloat) wrongKind(p);
  return p.GetFloat(obj);
}

void SetFloatProp(TObject* obj, std::string_view name, double value) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkFloat) wrongKind(p);
  if (!p.SetFloat) readOnly(p);
  p.SetFloat(obj, value);
}

std::string GetStrProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkString) wrongKind(p);
  return p.GetStr(obj);
}

void SetStrProp(TObject* obj, std::string_view name, const std::string& value) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkString) wrongKind(p);
  if (!p.SetStr) readOnly(p);
  p.SetStr(obj, value);
}

TObject* GetObjectProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkClass) wrongKind(p);
  return p.GetObj(obj);
}

void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkClass) wrongKind(p);
  if (!p.SetObj) readOnly(p);
  p.SetObj(obj, value);
}

std::string GetEnumProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkEnumeration) wrongKind(p);
  return p.Enum->NameOf(p.GetOrd(obj));
}

bool SetEnumProp(TObject* obj, std::string_view name, std::string_view member) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkEnumeration) wrongKind(p);
  if (!p.SetOrd) readOnly(p);
  // A read-only property has thrown by now, even for an unknown member. Only the member lookup is
  // reported through the return value.
  int ordinal = p.Enum->ValueOf(trim(member));
  if (ordinal < 0) return false;
  p.SetOrd(obj, ordinal);
  return true;
}

// Walks the ordinals upward, so the text order does not depend on how the mask was built. With
// members a, b, c the mask 5 (bits 0 and 2) gives "[a,c]". Bits beyond the last member are left
// out of the text.
std::string SetToString(const TEnumInfo& members, uint64_t bits) {
  std::string text = "[";
  bool first = true;
  // The limit of 64 keeps the shift below the width of the mask; a wider shift is undefined in
  // C++.
  for (size_t i = 0; i < members.Members.size() && i < 64; ++i) {
    if (!(bits & (uint64_t{1} << i))) continue;
    if (!first) text += ',';
    text += members.Members[i];
    first = false;
  }
  return text + "]";
}

// Parses into a local mask and stores it at the end, so bits keeps its old value on failure. With
// members a, b, c the text "[a, c]" loses its brackets, then a adds 1 and c adds 4, giving 5. A
// repeated member changes nothing, and a trailing comma is accepted because the loop stops once
// only blanks remain.
bool StringToSet(const TEnumInfo& members, std::string_view text, uint64_t& bits) {
  text = trim(text);
  if (!text.empty() && text.front() == '[') text.remove_prefix(1);
  if (!text.empty() && text.back() == ']') text.remove_suffix(1);
  uint64_t result = 0;
  while (!trim(text).empty()) {
    size_t comma = text.find(',');
    // Without a comma, substr takes the rest of the text, and the npos check below ends the loop.
    std::string_view member = trim(text.substr(0, comma));
    int ordinal = members.ValueOf(member);
    if (ordinal < 0 || ordinal >= 64) return false;
    result |= uint64_t{1} << ordinal;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  bits = result;
  return true;
}

std::string GetSetProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkSet) wrongKind(p);
  return SetToString(*p.Enum, static_cast<uint64_t>(p.GetOrd(obj)));
}

bool SetSetProp(TObject* obj, std::string_view name, std::string_view text) {
  const TPropInfo& p = need(obj, name);
  if (p.Kind != TTypeKind::tkSet) wrongKind(p);
  if (!p.SetOrd) readOnly(p);
  uint64_t bits = 0;
  // The setter runs only after the whole text has parsed, so one unknown member leaves the
  // property as it was.
  if (!StringToSet(*p.Enum, text, bits)) return false;
  p.SetOrd(obj, static_cast<int64_t>(bits));
  return true;
}

}  // namespace vcl
