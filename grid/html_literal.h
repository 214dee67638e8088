#pragma once
// Cell texts that come from outside the program (trap texts, agent names)
// are shown as exactly their characters in a grid that renders mini-HTML.

#include <string>
#include <string_view>

namespace grid {

// The text drawn as these characters (CR and LF as blanks): no tag takes
// effect, no entity is decoded, no "&" underlines, nothing opens as a link
// and no picture is asked for. A text the grid draws as plain text anyway
// is returned as it is.
std::string HTMLLiteral(std::string_view text);

// The text a cell written with HTMLLiteral came from (CR and LF come back
// as blanks); any other cell text is returned as it is.
std::string HTMLLiteralSource(std::string_view cell);

// The text as a grid with literal cells draws it: CR and LF as blanks,
// every other control character but the tab as U+FFFD, so the text is one
// line with nothing after a control character hidden.
std::string LiteralShown(std::string_view text);

}  // namespace grid
