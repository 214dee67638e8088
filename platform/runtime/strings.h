#pragma once
// The small string helpers used all over the system, with the semantics the
// stored texts were written under: ASCII case rules, 1-based positions.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rtl {

// Blanks and control characters (bytes <= ' ') at the ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// ASCII letters only; other bytes (UTF-8 included) pass unchanged.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Byte comparison after ASCII upper-casing: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// The text for one line of a log: CR, LF and the other control characters
// become "\r", "\n" and "\xHH", so nothing in it can start a line of its
// own; tabs stay.
std::string escapeControls(std::string_view text);

// 1-based position of the first `sub` in `text`; 0 when absent or empty.
int Pos(std::string_view sub, std::string_view text);

using TReplaceFlags = unsigned;
enum TReplaceFlag : unsigned { rfReplaceAll = 1u, rfIgnoreCase = 2u };
// The first (or, with rfReplaceAll, every) occurrence of `oldPattern`,
// searched left to right and never inside replaced text; rfIgnoreCase
// compares ASCII letters without case. An empty pattern changes nothing.
std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags);

// One argument of Format; the constructors are implicit on purpose, so that
// Format's arguments are written as they are.
class FormatArg {
 public:
  enum class Kind { Integer, Float, Text };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value)
      : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)), narrow_(sizeof(T) <= 4) {}
  template <std::floating_point T>
  FormatArg(T value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
  FormatArg(char value) : kind_(Kind::Text), text_(1, value) {}
  FormatArg(const char* value) : kind_(Kind::Text), text_(value ? value : "") {}
  FormatArg(std::string_view value) : kind_(Kind::Text), text_(value) {}
  FormatArg(const std::string& value) : kind_(Kind::Text), text_(value) {}
  // A Boolean (or a pointer decaying to one) is no Format argument.
  FormatArg(bool) = delete;

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  // Whether the integer came from a type of 32 bits or less: %u and %x of a
  // negative value then show 32 bits, as they always have.
  bool narrow() const { return narrow_; }
  double floating() const { return float_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int64_t integer_ = 0;
  bool narrow_ = false;
  double float_ = 0;
  std::string text_;
};

// Format specifiers: "%" ["-"] [width] ["." precision] type, with types
//   d  integer; precision = least digits (zero-filled)
//   u  integer as unsigned
//   x  integer in upper-case hexadecimal; precision = least digits
//   e  float as "-d.ddddE+ddd"; precision = digits in all (default 15)
//   f  float as "-ddd.dd"; precision = decimals (default 2)
//   n  as f with thousands separators
//   s  text (or a char); precision = most characters
// and "%%" for "%". Type letters are case-insensitive; width pads with
// blanks on the left ("-": on the right). Floats round decimal ties away from
// zero (FloatToDecimal). A missing argument, an argument of the wrong kind or
// an unknown specifier raises EConvertError
// "Format '<format>' invalid or incompatible with argument". Unused
// arguments are ignored.
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
requires(std::constructible_from<FormatArg, const Args&>&&...) std::string
    Format(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace rtl
