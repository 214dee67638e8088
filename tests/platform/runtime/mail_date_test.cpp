// A mail's Date header text: the local time of the moment and the zone's
// offset (hours and minutes, either side of UTC, over a day's and a year's
// end), in English whatever the process's time names are.

#include "platform/runtime/mail_date.h"

#include <gtest/gtest.h>

#include "tests/support/german_time_names.h"
#include "tests/support/time_zone.h"

namespace {

TEST(MailDate, TheLocalTimeWithItsOffset) {
  const struct Case {
    const char* tz;
    std::time_t when;
    const char* text;
  } cases[] = {
      {"UTC0", 1797267828, "Mon, 14 Dec 2026 17:03:48 +0000"},
      {"CET-1", 1797267828, "Mon, 14 Dec 2026 18:03:48 +0100"},
      {"<-0330>3:30", 1797267828, "Mon, 14 Dec 2026 13:33:48 -0330"},
      {"<+0545>-5:45", 1798741800, "Fri, 01 Jan 2027 00:15:00 +0545"},
      {"<-10>10", 1798779600, "Thu, 31 Dec 2026 19:00:00 -1000"},
      {"UTC0", 1709194147, "Thu, 29 Feb 2024 08:09:07 +0000"},
  };
  for (const Case& c : cases) {
    testing_support::ScopedTimeZone zone(c.tz);
    EXPECT_EQ(rtl::rfc5322Date(c.when), c.text) << c.tz;
  }
}

TEST(MailDate, EnglishWhateverTheTimeNames) {
  testing_support::GermanTimeNames german;
  if (!german.available()) GTEST_SKIP() << german.why();
  testing_support::ScopedTimeZone zone("CET-1");
  EXPECT_EQ(rtl::rfc5322Date(1797267828), "Mon, 14 Dec 2026 18:03:48 +0100");
}

}  // namespace
