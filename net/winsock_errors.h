#pragma once
// The Winsock error table and its texts, as every component reports them:
// "[10061] Connection refused", "[118] (no description available)". Peers,
// logs and users have always seen these exact texts (typos included), so
// they are kept as they are.

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

struct WinsockErrorRow {
  uint16_t code;  // 0 ends the table
  const char* text;
};

// The 50 rows, then the row with code 0.
extern const WinsockErrorRow kWinsockErrors[51];

// Room for the longest text WinsockErrorText writes, with its NUL.
constexpr size_t kWinsockErrorTextSize = 80;

// "[code] text" for a code of the table (compared as 16 bits, printed in
// full) and 0; "[code] (no description available)" and 1 otherwise.
int WinsockErrorText(int code, char (&buffer)[kWinsockErrorTextSize]);
std::string WinsockErrorText(int code);

}  // namespace net
