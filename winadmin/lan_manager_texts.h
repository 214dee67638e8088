#pragma once
// The table of LAN Manager error texts, keyed by network error code.

namespace winadmin {

// The text of a network error code (2102 to 2690); "" for the one code held
// without a text (2137); nullptr for a code the table does not hold.
const char* LanManagerText(int code);
int LanManagerTextCount();

}  // namespace winadmin
