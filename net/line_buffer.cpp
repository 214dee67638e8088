#include "net/line_buffer.h"

#include <cstdlib>
#include <cstring>

#include "net/text_helpers.h"

namespace net {

LineBuffer::LineBuffer() { SetCapacity(kDefaultCapacity); }

LineBuffer::~LineBuffer() { std::free(block_); }

int LineBuffer::SetCapacity(size_t capacity) {
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  if (capacity < 1) capacity = 1;
  if (capacity == capacity_ && block_) return 0;
  compact();
  char* block = static_cast<char*>(std::realloc(block_, capacity + 1));
  if (!block) return 200;
  block_ = block;
  capacity_ = capacity;
  if (count_ > capacity_) count_ = capacity_;
  block_[count_] = '\0';
  return 0;
}

void LineBuffer::SetEol(std::string_view eol) {
  eol_.assign(eol.data(), eol.size());
  pending_ = -1;
}

void LineBuffer::SetMode(Mode mode) {
  mode_ = mode;
  pending_ = -1;
}

void LineBuffer::Clear() {
  read_ = 0;
  count_ = 0;
  pending_ = -1;
}

void LineBuffer::compact() {
  if (read_ == 0 || !block_) return;
  std::memmove(block_, block_ + read_, count_);
  read_ = 0;
}

char* LineBuffer::FreeSpace(size_t& n) {
  compact();
  n = capacity_ - count_;
  return block_ + count_;
}

void LineBuffer::Commit(size_t n) {
  if (n > capacity_ - (read_ + count_)) n = capacity_ - (read_ + count_);
  count_ += n;
}

size_t LineBuffer::Add(const char* data, size_t n) {
  size_t room;
  char* free = FreeSpace(room);
  if (n > room) n = room;
  std::memcpy(free, data, n);
  count_ += n;
  return n;
}

void LineBuffer::consumePending() {
  if (pending_ < 0 || count_ == 0) return;
  const char* data = block_ + read_;
  if (mode_ == Mode::CrLf) {
    if (data[0] == static_cast<char>(pending_)) {
      ++read_;
      --count_;
    }
    pending_ = -1;
    return;
  }
  // AnyOf: go on matching the EOL where the last line end stopped.
  size_t from = static_cast<size_t>(pending_);
  size_t matched = 0;
  while (matched < count_ && from < eol_.size() && data[matched] == eol_[from]) {
    ++matched;
    ++from;
  }
  read_ += matched;
  count_ -= matched;
  pending_ = (count_ == 0 && from < eol_.size() && matched > 0) ? static_cast<int>(from) : -1;
}

bool LineBuffer::NextToken(char*& token, size_t& length) {
  consumePending();
  if (count_ == 0) return false;
  char* data = block_ + read_;
  if (eol_.empty()) {
    token = data;
    length = count_;
    read_ = 0;
    count_ = 0;
    return true;
  }
  ptrdiff_t end = -1;
  size_t lineEnd = 0;
  switch (mode_) {
    case Mode::Pattern:
      end = FindPattern(data, count_, eol_.data(), eol_.size());
      lineEnd = eol_.size();
      break;
    case Mode::AnyOf:
      end = FindAny(data, count_, eol_.data(), eol_.size());
      if (end >= 0) {
        const size_t rest = count_ - static_cast<size_t>(end);
        lineEnd = LineEndLength(data + end, rest, eol_.data(), eol_.size());
        if (lineEnd == rest) {
          const size_t from = static_cast<const char*>(std::memchr(eol_.data(), data[end], eol_.size())) -
                              eol_.data();
          if (from + lineEnd < eol_.size()) pending_ = static_cast<int>(from + lineEnd);
        }
      }
      break;
    case Mode::CrLf:
      end = FindAny(data, count_, "\r\n", 2);
      if (end >= 0) {
        const size_t at = static_cast<size_t>(end);
        lineEnd = 1;
        if (at + 1 < count_) {
          const char a = data[at], b = data[at + 1];
          if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) lineEnd = 2;
        } else {
          pending_ = data[at] == '\r' ? '\n' : '\r';
        }
      }
      break;
  }
  if (end < 0) {
    compact();
    return false;
  }
  token = data;
  length = static_cast<size_t>(end);
  read_ += length + lineEnd;
  count_ -= length + lineEnd;
  if (count_ == 0) read_ = 0;  // the token stays readable: nothing is written until the next Add
  return true;
}

bool LineBuffer::TakeRest(char*& piece, size_t& length) {
  if (count_ == 0) return false;
  piece = block_ + read_;
  length = count_;
  read_ = 0;
  count_ = 0;
  return true;
}

}  // namespace net
