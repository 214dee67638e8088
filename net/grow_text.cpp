/*
 * Moves a text between its inline buffer and a heap block. SetLength alone decides where the text
 * lives, and Append builds on it; new memory is obtained before the old block is given up, so a
 * failed allocation leaves the text as it was.
 */
#include "net/grow_text.h"

#include <cstdlib>
#include <cstring>

namespace net {

GrowText::~GrowText() { std::free(heap_); }

int GrowText::SetLength(size_t len, const char* data) {
  if (len <= kInlineCapacity) {
    if (heap_) {
      // Both possible sources can lie in the heap block, so the copy comes before the free.
      std::memmove(inline_, data ? data : heap_, len);
      std::free(heap_);
      heap_ = nullptr;
      capacity_ = kInlineCapacity;
    } else if (data) {
      std::memmove(inline_, data, len);
    }
  } else if (len > capacity_) {
    // Counts text bytes without the NUL: length 100 gives capacity 150 and a block of 151 bytes.
    const size_t capacity = len + len / 2;
    if (data) {
      char* block = static_cast<char*>(std::malloc(capacity + 1));
      if (!block) return kOutOfMemory;
      std::memcpy(block, data, len);  // data may lie in the old block: copy before freeing it
      std::free(heap_);
      heap_ = block;
    } else if (heap_) {
      char* block = static_cast<char*>(std::realloc(heap_, capacity + 1));
      if (!block) return kOutOfMemory;
      heap_ = block;
    } else {
      char* block = static_cast<char*>(std::malloc(capacity + 1));
      if (!block) return kOutOfMemory;
      std::memcpy(block, inline_, length_);
      heap_ = block;
    }
    capacity_ = capacity;
  } else if (data) {
    std::memmove(heap_, data, len);
  }
  length_ = len;
  Data()[len] = '\0';
  return 0;
}

int GrowText::Append(const char* data, size_t n) {
  if (n == 0) return 0;
  // data may point into this text, which SetLength may move.
  const char* base = c_str();
  const bool inside = data >= base && data < base + length_ + 1;
  // An offset stays valid when SetLength moves the text; the pointer itself would not.
  const size_t offset = inside ? static_cast<size_t>(data - base) : 0;
  const size_t old = length_;
  if (int rc = SetLength(old + n)) return rc;
  std::memmove(Data() + old, inside ? c_str() + offset : data, n);
  return 0;
}

}  // namespace net
