#pragma once
// The element tree the markup parser builds: one contiguous byte buffer of
// packed records that refer to each other by offset, so growing the buffer
// never breaks a link and no node is allocated on its own.
//
// Every record starts with a type letter and its total length (header and
// strings); numbers are 32-bit little-endian, strings end with a zero byte.
//   "P" namespace  length, end offset, prefix, URI
//   "E" element    length, end offset, child count (signed, -1 for an
//                  empty-element tag), parent, namespace record, attribute
//                  count, text record, name
//   "A" attribute  length, namespace record, name as written, value
//   "T" text       length, text
// Offset 0 holds a namespace record with empty prefix and URI, so no element
// ever sits at offset 0 and 0 can mean "none".
//
// Readers never trust a stored offset or length: each is checked against the
// buffer before use, and a walk that would leave the buffer or go backwards
// ends with no result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mail {

class DomTree {
 public:
  // Field positions inside an element record.
  static constexpr uint32_t kEndOffsetField = 5;
  static constexpr uint32_t kChildCountField = 9;
  static constexpr uint32_t kParentField = 13;
  static constexpr uint32_t kNamespaceField = 17;
  static constexpr uint32_t kAttributeCountField = 21;
  static constexpr uint32_t kTextField = 25;

  DomTree();

  // Back to the initial namespace record alone; cursor and root become 0.
  void Clear();

  const std::string& Bytes() const { return bytes_; }
  uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t Cursor() const { return cursor_; }
  void SetCursor(uint32_t offset) { cursor_ = offset; }
  uint32_t Root() const { return root_; }
  void SetRoot(uint32_t offset) { root_ = offset; }

  // Appending, while parsing. Each returns the new record's offset; a tree
  // that would pass 4 GiB (its offsets are 32-bit) throws std::length_error.
  uint32_t AppendNamespace(std::string_view prefix, std::string_view uri);
  uint32_t AppendElement(std::string_view name, int32_t childCount, uint32_t parent,
                         uint32_t namespaceRecord, uint32_t attributeCount);
  uint32_t AppendAttribute(std::string_view name, std::string_view value, uint32_t namespaceRecord);
  uint32_t AppendText(std::string_view text);
  // Writes a 32-bit field of the record at offset (ignored when it would
  // fall outside the tree).
  void SetField(uint32_t offset, uint32_t field, uint32_t value);
  // Reads one; 0 when outside the tree.
  uint32_t Field(uint32_t offset, uint32_t field) const;

  // Walking. std::nullopt means "no result": a record that is missing,
  // malformed or would be left through an offset outside the tree.
  // n records forward, each by its length field.
  std::optional<uint32_t> SkipRecords(uint32_t position, uint64_t n) const;
  // n siblings forward: from an element or a namespace record to its end
  // offset, then past any namespace records there (so a declaration and
  // the element that made it are one step).
  std::optional<uint32_t> NextSibling(uint32_t position, uint64_t n) const;
  // Past the element record and its attribute records, then past any
  // namespace records there.
  std::optional<uint32_t> FirstChildPosition(uint32_t element) const;
  // The index-th child element (1-based), or nullopt.
  std::optional<uint32_t> Child(uint32_t element, uint32_t index) const;
  // The first child of the cursor element named exactly name becomes the
  // cursor: 0, or 208 with the cursor unchanged.
  int FindChild(std::string_view name);

  // True when offset starts an element record reached by walking every
  // record from offset 0 (an "E" byte inside a string is no record).
  bool IsElementRecord(uint32_t offset) const;
  // True when a well-formed element record starts at offset.
  bool HasElementAt(uint32_t offset) const;
  int32_t ChildCount(uint32_t element) const;
  std::string_view ElementName(uint32_t element) const;
  uint32_t AttributeCount(uint32_t element) const;
  // Attribute i (from 0) of the element; empty when there is none.
  std::string_view AttributeName(uint32_t element, uint32_t i) const;
  std::string_view AttributeValue(uint32_t element, uint32_t i) const;
  // The element's own text (empty when it has no text record).
  std::string_view ElementText(uint32_t element) const;

 private:
  std::optional<uint32_t> RecordLength(uint32_t position) const;
  std::optional<uint32_t> SkipNamespaceRecords(uint32_t position) const;
  // The zero-terminated string at [from, limit), or nullopt when no zero
  // byte ends it there.
  std::optional<std::string_view> StringAt(uint32_t from, uint32_t limit) const;
  uint32_t Append(char type, uint32_t length);
  void Put32(uint32_t value);
  void PutString(std::string_view text);

  std::string bytes_;
  uint32_t cursor_ = 0;
  uint32_t root_ = 0;
};

}  // namespace mail
