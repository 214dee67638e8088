// The address check of the console main window.

#include <gtest/gtest.h>

#include <string>

#include "console/main_window.h"

namespace {

using console::TForm1;

// Feeds a table of texts to the static check, which needs no window, and compares each verdict
// with the one listed beside it.
TEST(IPAddressCheck, AcceptsOnlyFourDottedPartsOfOneToThreeDigitsUpTo255) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"192.168.1.10", true},    {"0.0.0.0", true},     {"255.255.255.255", true},
      {"010.001.1.99", true},  // leading zeros are still one to three digits
      {"192.168.1.256", false},  {"256.1.1.1", false},  {"192.168.1", false},
      {"1.2.3.4.5", false},      {"1.2.3.4567", false}, {"1000.2.3.4", false},
      {"a.b.c.d", false},        {"", false},           {"...", false},
      {"1..2.3", false},         {"1.2.3.", false},     {".1.2.3", false},
      {" 1.2.3.4", false},       {"1.2.3.4 ", false},   {"1.2. 3.4", false},
      {"+1.2.3.4", false},       {"-1.2.3.4", false},   {"$A.1.1.1", false},
      {"0x1.1.1.1", false},      {"1e2.1.1.1", false},  {"1.2.3.4\n", false},
      {"\xD9\xA1.2.3.4", false},  // a digit of another script
  };
  for (const auto& c : cases) {
    // A failed EXPECT_EQ prints only the two booleans; the quotes make leading and trailing blanks
    // visible.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(TForm1::IPAddressCheck(c.text), c.valid);
  }
  // The length 8 keeps the NUL and the ".4" after it. Built from the pointer alone, the string
  // would end at "1.2.3" and be refused merely for its three parts.
  EXPECT_FALSE(TForm1::IPAddressCheck(std::string("1.2.3\0.4", 8)));
}

}  // namespace
