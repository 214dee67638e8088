#pragma once
// Command lines as Windows programs receive them.
//
// Stored commands ("program parameters" of a notification action, an
// external test command) are single texts written for Windows. They are split
// into an argument vector here and started without a shell, so a command only
// runs through a shell when its text starts one itself.

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Splits a command line the way the Microsoft C runtime (2008 and later, and
// the Universal CRT) builds argv:
// - The first word is the program: when it starts with a double quote, the
//   text up to the next double quote (no escapes; what directly follows the
//   closing quote starts the next argument, as CommandLineToArgvW does); else
//   the text up to the next space or tab, quotes included as they stand.
// - Then spaces and tabs separate arguments; double quotes group and are
//   removed; 2n backslashes and a quote give n backslashes and the quote
//   opens or closes a group; 2n+1 backslashes and a quote give n backslashes
//   and a literal quote; backslashes elsewhere are literal; inside a group,
//   "" gives a literal quote and the group goes on; "" alone is an empty
//   argument.
// Leading spaces and tabs are skipped; other characters (line breaks
// included) are ordinary. An empty or blank text gives no words.
std::vector<std::string> splitCommandLine(std::string_view text);

// The inverse: a command line that splitCommandLine turns back into args.
// Arguments are quoted only when they are empty or hold a space, tab, line
// break or double quote. A program name (the first element) holding a double
// quote cannot be written and throws rtl::Exception.
std::string joinCommandLine(const std::vector<std::string>& args);

}  // namespace rtl
