#pragma once
// The collation table of the cipher library: for the user's locale, the
// rank of each of the 256 single-byte characters (Windows-1252) in that
// locale's string order, its inverse, and the case maps through the ranks.
// Built at start-up (library_units.h).

#include <array>
#include <cstdint>
#include <string>

namespace kits {

struct TCollationTable {
  // Rank[c]: how many characters compare below c. Inverse[Rank[c]] == c.
  std::array<uint8_t, 256> Rank{};
  std::array<uint8_t, 256> Inverse{};
  // By rank: UpperCase[Rank[c]] == Rank[upper case of c].
  std::array<uint8_t, 256> UpperCase{};
  std::array<uint8_t, 256> LowerCase{};
  // False when the locale's order was no permutation (characters it holds
  // equal) and the byte order was taken instead.
  bool LocaleOrder = false;
  std::string LocaleName;
};

// The user's locale for collation: LC_ALL, LC_COLLATE, then LANG; "C"
// when none is set.
std::string UserCollationLocale();

// The table for a locale name; a locale this system does not have orders
// as "C".
TCollationTable BuildCollationTable(const std::string& localeName);

// The table start-up built; nullptr outside the library's lifetime.
const TCollationTable* CurrentCollation();
void SetCurrentCollation(const TCollationTable* table);

}  // namespace kits
