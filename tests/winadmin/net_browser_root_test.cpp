// Host addresses through the system's resolver, in a child whose /etc knows
// only the names the test gives it, so no query leaves the machine.
#include <gtest/gtest.h>

#include "tests/peers/private_etc.h"
#include "tests/support/temp_dir.h"
#include "winadmin/net_browser.h"

namespace {

TEST(GetIPAddressResolver, FirstAddressOfANameAndUnknownNames) {
  testing_support::TempDir etc;
  // Out of numeric order, so a sorted answer would show.
  const std::string hosts =
      "127.0.0.1 localhost\n"
      "127.0.0.9 several\n"
      "127.0.0.3 several\n"
      "127.0.0.5 several\n";
  std::string out = peers::inPrivateEtc(
      etc,
      [] {
        return winadmin::GetIPAddress("several") + " " + winadmin::GetIPAddress("localhost") +
               " " + winadmin::GetIPAddress("nosuchhost.invalid") + " " +
               winadmin::GetIPAddress("nosuchhost");
      },
      hosts);
  EXPECT_EQ(out, "127.0.0.9 127.0.0.1 Unknown Unknown");
}

}  // namespace
