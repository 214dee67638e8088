#pragma once
// The growable text of the protocol cores: short texts (the common case:
// host names, replies, user names) live in the object itself, longer ones in
// a heap block with half again as much room, so a text that grows a little at
// a time is not reallocated on every step. The text is always NUL-terminated.

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

class GrowText {
 public:
  static constexpr size_t kInlineCapacity = 99;
  static constexpr int kOutOfMemory = 200;

  GrowText() { inline_[0] = '\0'; }
  ~GrowText();
  GrowText(const GrowText&) = delete;
  GrowText& operator=(const GrowText&) = delete;

  // Makes the text len bytes long: with data, a copy of data (which may
  // point into this text); without, the current text kept, cut or extended
  // (extended bytes are undefined until written). Up to 99 bytes the text
  // moves back inline and a heap block is freed; beyond the capacity the
  // new capacity is len + len / 2. 0, or 200 when memory runs out (the text
  // is then unchanged).
  int SetLength(size_t len, const char* data = nullptr);
  int Assign(std::string_view text) { return SetLength(text.size(), text.data()); }
  // Appends n bytes (which may point into this text).
  int Append(const char* data, size_t n);
  void Clear() { SetLength(0); }

  const char* c_str() const { return heap_ ? heap_ : inline_; }
  char* Data() { return heap_ ? heap_ : inline_; }
  size_t Length() const { return length_; }
  size_t Capacity() const { return capacity_; }
  bool IsInline() const { return heap_ == nullptr; }
  std::string_view View() const { return {c_str(), length_}; }
  std::string Str() const { return std::string(View()); }

 private:
  char inline_[kInlineCapacity + 1];
  char* heap_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = kInlineCapacity;
};

}  // namespace net
