#pragma once
// The exception base of the whole system. Every error we raise on purpose
// carries a message that can be shown to the user as it stands.

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that does not hold a number, date or time of the expected form.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace rtl
