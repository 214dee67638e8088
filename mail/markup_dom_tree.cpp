/*
 * Builds and reads an element tree stored as packed records in one byte string. Appending computes
 * a record's length first and writes zero for links not known yet, which SetField fills in later.
 * Reading rests on RecordLength, which accepts a record only if its type is known and its length
 * fits the buffer; a walk stops without a result at the first one that fails. Attribute records
 * must directly follow their element, because they are found by counting from it. The string views
 * returned point into the buffer, so an append or Clear can invalidate them.
 */
#include "mail/markup_dom_tree.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace mail {

namespace {

constexpr int kNoSuchChild = 208;

// The smallest length of each record type: header and empty strings.
uint32_t MinimumLength(char type) {
  switch (type) {
    case 'P':
      // One type byte, four length bytes, four for the end offset and two terminators make 11.
      return 11;
    case 'E':
      // Five bytes of type and length, six 4-byte fields and the name's terminator: 5 + 24 + 1.
      return 30;
    case 'A':
      return 11;
    case 'T':
      return 6;
    default:
      // Marks an unknown type letter, which RecordLength refuses.
      return 0;
  }
}

// A length field that cannot hold the strings is refused like a tree past
// 4 GiB, rather than wrapping.
uint32_t RecordSize(uint64_t size) {
  // Callers add up in 64 bits, so the sum is still exact here; in 32 bits 4294967290 + 11 would
  // wrap to 5.
  if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("record beyond 4 GiB");
  return static_cast<uint32_t>(size);
}

}  // namespace

DomTree::DomTree() {
  Clear();
}

void DomTree::Clear() {
  bytes_.clear();
  cursor_ = 0;
  root_ = 0;
  // This record fills bytes 0 to 10, so the next one starts at offset 11. Offsets from before the
  // call no longer mean anything.
  AppendNamespace({}, {});
}

// Writes only the 5-byte start of a record. The caller must add exactly length - 5 bytes, or the
// next record will not begin where the length says. The size check comes before the first write,
// so a refused record leaves the tree as it was.
uint32_t DomTree::Append(char type, uint32_t length) {
  const uint64_t offset = bytes_.size();
  if (offset + length > std::numeric_limits<uint32_t>::max())
    throw std::length_error("element tree beyond 4 GiB");
  bytes_.push_back(type);
  Put32(length);
  return static_cast<uint32_t>(offset);
}

void DomTree::Put32(uint32_t value) {
  // Shifting fixes the byte order on any machine: 0x01020304 is stored as 04 03 02 01.
  const char le[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                      static_cast<char>((value >> 16) & 0xff),
                      static_cast<char>((value >> 24) & 0xff)};
  bytes_.append(le, 4);
}

// The text must not contain a zero byte, since readers end the string at the first one.
void DomTree::PutString(std::string_view text) {
  bytes_.append(text);
  bytes_.push_back('\0');
}

uint32_t DomTree::AppendNamespace(std::string_view prefix, std::string_view uri) {
  const uint32_t offset = Append('P', RecordSize(uint64_t(prefix.size()) + uri.size() + 11));
  // The end offset stays 0 until it is set, and NextSibling refuses to step over a record that
  // still has 0.
  Put32(0);
  PutString(prefix);
  PutString(uri);
  return offset;
}

uint32_t DomTree::AppendElement(std::string_view name, int32_t childCount, uint32_t parent,
                                uint32_t namespaceRecord, uint32_t attributeCount) {
  // For the name "img" the record takes 33 bytes. The two zeros written below are the end offset
  // and the text record. A child count of -1 is stored as 0xffffffff and becomes -1 again in
  // ChildCount.
  const uint32_t offset = Append('E', RecordSize(uint64_t(name.size()) + 30));
  Put32(0);
  Put32(static_cast<uint32_t>(childCount));
  Put32(parent);
  Put32(namespaceRecord);
  Put32(attributeCount);
  Put32(0);
  PutString(name);
  return offset;
}

uint32_t DomTree::AppendAttribute(std::string_view name, std::string_view value,
                                  uint32_t namespaceRecord) {
  const uint32_t offset = Append('A', RecordSize(uint64_t(name.size()) + value.size() + 11));
  Put32(namespaceRecord);
  PutString(name);
  PutString(value);
  return offset;
}

uint32_t DomTree::AppendText(std::string_view text) {
  // The record belongs to no element until its offset is stored in that element's text field.
  const uint32_t offset = Append('T', RecordSize(uint64_t(text.size()) + 6));
  PutString(text);
  return offset;
}

void DomTree::SetField(uint32_t offset, uint32_t field, uint32_t value) {
  // Added in 64 bits, so an offset near 4 GiB cannot wrap and pass the check.
  if (uint64_t(offset) + field + 4 > bytes_.size()) return;
  for (int i = 0; i < 4; ++i)
    bytes_[offset + field + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

uint32_t DomTree::Field(uint32_t offset, uint32_t field) const {
  if (uint64_t(offset) + field + 4 > bytes_.size()) return 0;
  // Read as unsigned, since a plain char of 0x80 or more could be extended with its sign and spoil
  // the higher bytes.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset + field;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<uint32_t> DomTree::RecordLength(uint32_t position) const {
  const uint64_t size = bytes_.size();
  // The type and length bytes must exist before they are read. An accepted length is at least 6,
  // so a walk by lengths always moves forward.
  if (uint64_t(position) + 5 > size) return std::nullopt;
  const uint32_t minimum = MinimumLength(bytes_[position]);
  const uint32_t length = Field(position, 1);
  if (minimum == 0 || length < minimum || uint64_t(position) + length > size) return std::nullopt;
  return length;
}

// The result may equal the buffer's size, so callers check it before reading there. The 64-bit
// count leaves room for the attribute count plus one.
std::optional<uint32_t> DomTree::SkipRecords(uint32_t position, uint64_t n) const {
  for (uint64_t i = 0; i < n; ++i) {
    const auto length = RecordLength(position);
    if (!length) return std::nullopt;
    position += *length;
  }
  return position;
}

std::optional<uint32_t> DomTree::SkipNamespaceRecords(uint32_t position) const {
  while (position < bytes_.size() && bytes_[position] == 'P') {
    const auto length = RecordLength(position);
    if (!length) return std::nullopt;
    position += *length;
  }
  return position;
}

std::optional<uint32_t> DomTree::NextSibling(uint32_t position, uint64_t n) const {
  for (uint64_t i = 0; i < n; ++i) {
    if (position >= bytes_.size()) return std::nullopt;
    const char type = bytes_[position];
    if ((type != 'E' && type != 'P') || !RecordLength(position)) return std::nullopt;
    // An end offset of 0 (never ended) or one behind the record would walk
    // backwards or stand still.
    const uint32_t end = Field(position, kEndOffsetField);
    if (end <= position || end > bytes_.size()) return std::nullopt;
    // An end offset of 80 gives 80, or 91 if an empty namespace record of 11 bytes stands there.
    const auto next = SkipNamespaceRecords(end);
    if (!next) return std::nullopt;
    position = *next;
  }
  return position;
}

bool DomTree::HasElementAt(uint32_t offset) const {
  return offset < bytes_.size() && bytes_[offset] == 'E' && RecordLength(offset).has_value();
}

std::optional<uint32_t> DomTree::FirstChildPosition(uint32_t element) const {
  if (!HasElementAt(element)) return std::nullopt;
  // The extra one is the element itself: with two attributes three records are skipped. A text
  // record is not skipped, so one placed before the first child would hide the children.
  const auto past = SkipRecords(element, uint64_t(AttributeCount(element)) + 1);
  if (!past) return std::nullopt;
  return SkipNamespaceRecords(*past);
}

int32_t DomTree::ChildCount(uint32_t element) const {
  if (!HasElementAt(element)) return 0;
  return static_cast<int32_t>(Field(element, kChildCountField));
}

std::optional<uint32_t> DomTree::Child(uint32_t element, uint32_t index) const {
  const int32_t count = ChildCount(element);
  // Index 0 must go before index - 1 is computed, which would wrap. An empty-element tag's -1
  // counts as no children.
  if (index == 0 || count <= 0 || index > uint32_t(count)) return std::nullopt;
  auto position = FirstChildPosition(element);
  if (!position) return std::nullopt;
  position = NextSibling(*position, index - 1);
  if (!position || !HasElementAt(*position)) return std::nullopt;
  return position;
}

int DomTree::FindChild(std::string_view name) {
  const int32_t count = ChildCount(cursor_);
  auto position = FirstChildPosition(cursor_);
  // The count bounds the search, because the record after the last child may belong to an outer
  // element.
  for (int32_t i = 0; i < count && position; ++i) {
    if (!HasElementAt(*position)) break;
    if (ElementName(*position) == name) {
      cursor_ = *position;
      return 0;
    }
    position = NextSibling(*position, 1);
  }
  return kNoSuchChild;
}

bool DomTree::IsElementRecord(uint32_t offset) const {
  uint32_t position = 0;
  while (position < offset) {
    const auto length = RecordLength(position);
    if (!length) return false;
    position += *length;
  }
  // Passing the offset without landing on it means it lies inside a record. The walk starts at 0,
  // so its cost grows with the offset.
  return position == offset && HasElementAt(offset);
}

std::optional<std::string_view> DomTree::StringAt(uint32_t from, uint32_t limit) const {
  // Also keeps limit - from below from wrapping. The limit is the record's end, so the search
  // cannot run into the next record.
  if (from >= limit || limit > bytes_.size()) return std::nullopt;
  const void* zero = std::memchr(bytes_.data() + from, '\0', limit - from);
  if (!zero) return std::nullopt;
  return std::string_view(bytes_.data() + from,
                          static_cast<const char*>(zero) - (bytes_.data() + from));
}

std::string_view DomTree::ElementName(uint32_t element) const {
  const auto length = RecordLength(element);
  if (!length || bytes_[element] != 'E') return {};
  // The name follows 5 bytes of type and length and six 4-byte fields, at 29.
  return StringAt(element + 29, element + *length).value_or(std::string_view());
}

uint32_t DomTree::AttributeCount(uint32_t element) const {
  if (!HasElementAt(element)) return 0;
  return Field(element, kAttributeCountField);
}

std::string_view DomTree::AttributeName(uint32_t element, uint32_t i) const {
  if (i >= AttributeCount(element)) return {};
  // Attribute 0 is one record past the element, hence i + 1.
  const auto position = SkipRecords(element, uint64_t(i) + 1);
  if (!position || *position >= bytes_.size() || bytes_[*position] != 'A') return {};
  const auto length = RecordLength(*position);
  if (!length) return {};
  return StringAt(*position + 9, *position + *length).value_or(std::string_view());
}

std::string_view DomTree::AttributeValue(uint32_t element, uint32_t i) const {
  if (i >= AttributeCount(element)) return {};
  const auto position = SkipRecords(element, uint64_t(i) + 1);
  if (!position || *position >= bytes_.size() || bytes_[*position] != 'A') return {};
  const auto length = RecordLength(*position);
  if (!length) return {};
  const uint32_t limit = *position + *length;
  const auto name = StringAt(*position + 9, limit);
  if (!name) return {};
  // The value starts behind the name and its zero byte: for "src" at 9 + 3 + 1 = 13.
  return StringAt(*position + 9 + uint32_t(name->size()) + 1, limit).value_or(std::string_view());
}

std::string_view DomTree::ElementText(uint32_t element) const {
  if (!HasElementAt(element)) return {};
  const uint32_t text = Field(element, kTextField);
  // An offset of 0 means no text, and the bound is checked before the type byte is read.
  if (text == 0 || text >= bytes_.size() || bytes_[text] != 'T') return {};
  const auto length = RecordLength(text);
  if (!length) return {};
  return StringAt(text + 5, text + *length).value_or(std::string_view());
}

}  // namespace mail
