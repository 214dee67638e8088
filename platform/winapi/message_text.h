#pragma once
// The insert language of message texts (message tables and FormatMessageA's
// own strings): %1 to %99, each optionally followed by a printf-style spec
// between exclamation marks (%2!d!, %1!-10s!); %n a line end (CR LF), %t a
// tab, %r a carriage return, %b a space, %0 the end of the text (no line end
// after it), %% a percent sign, %. %! and "% " the character itself.
// No Qt and no model here: the formatter is fuzzed on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace winapi::msgtext {

// An insert's argument: a text pointer for !s! (the default), a number for
// the integer specs. argCount entries of args may be read; an insert past
// them, or a text insert whose pointer is null, stays in the output as it was
// written, as does an insert with a spec this formatter does not take.
std::string format(std::string_view text, const std::uintptr_t* args, std::size_t argCount,
                   bool ignoreInserts);

}  // namespace winapi::msgtext
