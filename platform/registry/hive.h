#pragma once
// One hive in memory, and its text form (the format is described in
// registry.h). Plain data with no locking: the store shares a parsed hive
// between threads only as an immutable snapshot.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace reg::detail {

constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxKeyDepth = 512;

// Names compare as the platform compares them: upper-cased, here for A-Z.
std::string foldName(std::string_view name);
// Three-way comparison in the enumeration order.
int compareNames(std::string_view a, std::string_view b);
bool sameName(std::string_view a, std::string_view b);

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;

  bool operator==(const Value&) const = default;
};

struct Key {
  std::string name;
  std::vector<Value> values;  // in creation order
  std::vector<Key> children;  // sorted by folded name: the enumeration order

  Key* findChild(std::string_view childName);
  const Key* findChild(std::string_view childName) const;
  // Precondition: no child of that name exists.
  Key& addChild(std::string childName);
  bool removeChild(std::string_view childName);

  Value* findValue(std::string_view valueName);
  const Value* findValue(std::string_view valueName) const;
  // An existing value keeps its place and the case of its name.
  void setValue(std::string_view valueName, DWORD type, std::string data);
  bool removeValue(std::string_view valueName);

  bool operator==(const Key&) const = default;
};

// Splits a key path at "\": leading and trailing separators are dropped; an
// empty or over-long name gives ERROR_INVALID_PARAMETER. A null path is empty.
LONG splitKeyPath(const char* path, std::vector<std::string>& parts);

// The hive as text; `hiveName` heads every key line.
std::string formatHive(const Key& root, std::string_view hiveName);
// Reads the text back; nullopt when it is not a well-formed hive of that name,
// with the number of the first line at fault (from 1) in *badLine.
std::optional<Key> parseHive(std::string_view text, std::string_view hiveName,
                             std::size_t* badLine = nullptr);

}  // namespace reg::detail
