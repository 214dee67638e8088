#pragma once
// Run-time type information of published properties: which properties a
// class publishes, of which kind, and how to read and write them by name.
// The property saver, the form loader and the settings of every control go
// through this table rather than through hand-written switch statements.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TObject;
struct TClassInfo;

enum class TTypeKind {
  tkInteger,      // 32-bit or smaller integers
  tkChar,         // one character
  tkEnumeration,  // an enumeration, Boolean included; stored as a member name
  tkFloat,        // double
  tkString,       // text
  tkSet,          // a set of enumeration members, "[a,b]"
  tkClass,        // an object reference (string list, persistent, component)
  tkInt64,        // 64-bit integer
};

// The members of an enumeration, by ordinal.
struct TEnumInfo {
  std::string Name;
  std::vector<std::string> Members;

  // The ordinal of a member name (case-insensitive), or -1.
  int ValueOf(std::string_view member) const;
  // The name of an ordinal, or "" when out of range.
  std::string NameOf(int64_t ordinal) const;
};

// Boolean as an enumeration: "False", "True".
const TEnumInfo& BooleanEnumInfo();

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  const TEnumInfo* Enum = nullptr;       // members of an enumeration or of a set
  const TClassInfo* ClassRef = nullptr;  // the declared class of a class property

  // Exactly the accessors matching Kind are set; a missing setter means
  // the property is read-only.
  std::function<int64_t(const TObject*)> GetOrd;  // integer, char, enumeration, set, int64
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<std::string(const TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;

  bool Writable() const { return SetOrd || SetFloat || SetStr || SetObj; }
};

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> Props;  // the class's own published properties

  bool InheritsFrom(const TClassInfo& other) const;
  // A published property of this class or an ancestor (case-insensitive);
  // a descendant's property hides an ancestor's of the same name.
  const TPropInfo* FindProp(std::string_view name) const;
  // All published properties, ancestors' first, each name once.
  std::vector<const TPropInfo*> PropList() const;
};

}  // namespace vcl
