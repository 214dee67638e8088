/*
 * Checks a date type that is a plain floating-point number: whole days from a zero date, with the
 * time of day as the fraction. The tests encode calendar fields to numbers, decode them again,
 * format them by pattern and parse them from text. Dates before the zero date get their own cases
 * throughout, because their fraction does not simply add to the day. Separators come from global
 * settings, which the test that changes them restores.
 */
#include "platform/runtime/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::TDateTime;

// Before the zero date the time of day is subtracted: the day part counts
// back while the fraction still runs forward.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  const TDateTime date = EncodeDate(y, mo, d);
  const TDateTime time = EncodeTime(h, mi, s, ms);
  // For 29 December 1899 at 06:00 the day is -1 and the time 0.25, giving -1.25; adding would give
  // -0.75, which belongs to another day.
  return date >= 0 ? date + time : date - time;
}

TEST(DateTimeTest, ZeroDateIs30December1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(rtl::DateToStr(0), "30/12/1899");
  // With no time of day the text is the date alone.
  EXPECT_EQ(rtl::DateTimeToStr(0), "30/12/1899");
  EXPECT_EQ(rtl::TimeToStr(0), "00:00:00");
  EXPECT_EQ(rtl::DayOfWeek(0), 7);  // a Saturday
  EXPECT_EQ(EncodeDate(2024, 1, 1), 45292.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
}

// Covers both ends of the supported years, leap days, the last millisecond of a day and a date
// below zero. The result must match field by field, so an error of one millisecond from the
// fraction's rounding fails the test.
TEST(DateTimeTest, EncodeDecodeRoundTrip) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0}, {1900, 2, 28, 23, 59, 59, 999},
      {2000, 2, 29, 12, 0, 0, 0}, {2024, 2, 29, 9, 5, 3, 7},  {9999, 12, 31, 23, 59, 59, 999},
      {1970, 1, 1, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
    const TDateTime v = at(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    int y, mo, d, h, mi, s, ms;
    rtl::DecodeDate(v, y, mo, d);
    rtl::DecodeTime(v, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
              (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}));
  }
  EXPECT_EQ(at(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
}

TEST(DateTimeTest, InvalidDatesAndTimesAreRefused) {
  struct Case {
    int y, mo, d;
    bool valid;
  };
  // Century years are leap years only when divisible by 400, hence 1900 is refused and 2000
  // accepted. Years run from 1 to 9999.
  const Case dates[] = {{2023, 2, 29, false}, {2024, 2, 29, true},  {1900, 2, 29, false},
                        {2000, 2, 29, true},  {2023, 4, 31, false}, {2023, 13, 1, false},
                        {2023, 0, 1, false},  {2023, 1, 0, false},  {0, 1, 1, false},
                        {10000, 1, 1, false}};
  for (const auto& c : dates) {
    TDateTime v = 0;
    EXPECT_EQ(rtl::TryEncodeDate(c.y, c.mo, c.d, v), c.valid) << c.y << "-" << c.mo << "-" << c.d;
  }
  try {
    EncodeDate(2023, 2, 29);
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  // Each field is checked on its own and does not carry over: 60 minutes is an error, not one more
  // hour.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), rtl::EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), rtl::EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), rtl::EConvertError);
  EXPECT_THROW(EncodeTime(-1, 0, 0, 0), rtl::EConvertError);
}

// Sunday is 1 and Saturday 7. The late hour in the second line must not push the result to the
// next day, and the year 1 line checks that a negative day number still gives a weekday in range.
TEST(DateTimeTest, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(rtl::DayOfWeek(at(2024, 1, 7)), 1);          // Sunday
  EXPECT_EQ(rtl::DayOfWeek(at(2024, 1, 8, 23, 59)), 2);  // Monday
  EXPECT_EQ(rtl::DayOfWeek(at(2024, 1, 13)), 7);         // Saturday
  EXPECT_EQ(rtl::DayOfWeek(at(1, 1, 1)), 2);             // Monday
}

struct PatternCase {
  const char* format;
  TDateTime value;
  const char* text;
};

// The letter m is read by context: a month by default, but minutes after an hour, even with quoted
// text between them, so hh 'mm' mm ends in 05. An am/pm mark anywhere in the pattern turns the
// hour to twelve-hour form, even when it comes after the hour. Letters with no meaning, such as x,
// are copied as they stand.
TEST(DateTimeTest, FormatDateTimePatterns) {
  // The single-digit fields and the 45 milliseconds show the padding: zzz gives 045 and z gives
  // 45.
  const TDateTime sunday = at(2024, 1, 7, 9, 5, 3, 45);
  const TDateTime christmas = at(2023, 12, 25, 17, 45, 0);
  // The value 0.9999999999 lies about 9 microseconds before midnight, so rounding to milliseconds
  // must carry into the date as well, giving 31 December and not 30 December with a zero time.
  const PatternCase cases[] = {
      {"ddd,  mmm d, yyyy, hh:mm:ss", sunday, "Sun,  Jan 7, 2024, 09:05:03"},
      {"ddd,  mmm d, yyyy, hh:mm:ss", christmas, "Mon,  Dec 25, 2023, 17:45:00"},
      {"dddd d mmmm yyyy, hh:mm:ss", christmas, "Monday 25 December 2023, 17:45:00"},
      {"dddd d mmmm yyyy, hh:mm:ss", sunday, "Sunday 7 January 2024, 09:05:03"},
      {"dd\"/\"mm\"/\"yyyy", sunday, "07/01/2024"},
      {"hh\":\"mm\":\"ss", sunday, "09:05:03"},
      {"d/m/yy h:n:s", sunday, "7/1/24 9:5:3"},
      {"mm", sunday, "01"},    // month when no hour precedes
      {"h:m", sunday, "9:5"},  // minutes right after the hour
      {"hh 'mm' mm", sunday, "09 mm 05"},
      {"nn:ss.zzz", sunday, "05:03.045"},
      {"z", sunday, "45"},
      {"c", sunday, "07/01/2024 09:05:03"},
      {"c", at(2024, 1, 7), "07/01/2024"},
      {"ddddd", christmas, "25/12/2023"},
      {"tt", christmas, "17:45:00"},
      {"t", christmas, "17:45"},
      {"h:nn am/pm", at(2024, 1, 7, 0, 30), "12:30 am"},
      {"h:nn AM/PM", christmas, "5:45 PM"},
      {"hh:nn a/p", at(2024, 1, 7, 12, 0), "12:00 p"},
      {"h ampm", at(2024, 1, 7, 11, 0), "11 AM"},
      {"hh:nn 'at' ampm", christmas, "05:45 at PM"},
      {"yyyy-mm-dd x", christmas, "2023-12-25 x"},
      {"'unterminated", christmas, "unterminated"},
      // A fraction that rounds to 24:00 is the next day's midnight.
      {"dd/mm/yyyy hh:nn:ss.zzz", 0.9999999999, "31/12/1899 00:00:00.000"},
      {"dd/mm/yyyy", std::nan(""), "00/00/0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(rtl::FormatDateTime(c.format, c.value), c.text);
  }
}

TEST(DateTimeTest, SeparatorsComeFromTheFormatSettings) {
  const rtl::TFormatSettings saved = rtl::FormatSettings;
  rtl::FormatSettings.DateSeparator = '.';
  rtl::FormatSettings.TimeSeparator = '-';
  EXPECT_EQ(rtl::DateTimeToStr(at(2024, 1, 7, 9, 5, 3)), "07.01.2024 09-05-03");
  // Parsing uses the same settings, so text written with changed separators reads back to the same
  // value.
  EXPECT_EQ(rtl::StrToDateTime("07.01.2024 09-05-03"), at(2024, 1, 7, 9, 5, 3));
  rtl::FormatSettings = saved;
}

struct ParseCase {
  const char* text;
  bool valid;
  TDateTime value;
};

TEST(DateTimeTest, StrToDateReadsDayMonthYear) {
  int year, month, day;
  // A date without a year takes the current one, so the expected value for "7/1" has to be worked
  // out at run time.
  rtl::DecodeDate(rtl::Now(), year, month, day);
  // The number of digits decides the century, not the value: 07 means 2007, while 0007 means the
  // year 7. Spaces around the separators are fine, but an empty part, a fourth part or a trailing
  // time is refused.
  const ParseCase cases[] = {
      {"25/12/2023", true, at(2023, 12, 25)},
      {" 1/2/2003 ", true, at(2003, 2, 1)},
      {"01 / 02 / 2003", true, at(2003, 2, 1)},
      {"29/02/2024", true, at(2024, 2, 29)},
      {"30/12/1899", true, 0},
      {"7/1/07", true, at(2007, 1, 7)},
      {"7/1/0007", true, at(7, 1, 7)},
      {"7/1", true, at(year, 1, 7)},
      {"29/02/2023", false, 0},
      {"32/01/2020", false, 0},
      {"12/13/2020", false, 0},
      {"2020-01-01", false, 0},
      {"1/2/3/4", false, 0},
      {"1/2/20201", false, 0},
      {"25/12/2023 10:00", false, 0},
      {"1//2003", false, 0},
      {"", false, 0},
      {"abc", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value differs from each expected result, so the row whose date is 0 passes only if
    // the parser really stored it.
    TDateTime v = -5;
    EXPECT_EQ(rtl::TryStrToDate(c.text, v), c.valid);
    if (c.valid) {
      EXPECT_EQ(v, c.value);
    }
  }
  try {
    rtl::StrToDate("31/02/2020");
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/02/2020' is not a valid date");
  }
}

TEST(DateTimeTest, StrToTimeReadsHoursMinutesSeconds) {
  // With AM or PM the hour must lie from 1 to 12, so 13:00 PM and 0:30 AM are refused. Twelve is
  // the special case: 12:00 am is 0 and 12 PM is noon. Minutes and seconds may be left out, but
  // not after a colon.
  const ParseCase cases[] = {
      {"10:00", true, EncodeTime(10, 0, 0, 0)},
      {"23:59:59", true, EncodeTime(23, 59, 59, 0)},
      {" 9:05:03 ", true, EncodeTime(9, 5, 3, 0)},
      {"10:00:00.250", true, EncodeTime(10, 0, 0, 250)},
      {"1:02:03 PM", true, EncodeTime(13, 2, 3, 0)},
      {"12:00 am", true, 0},
      {"12 PM", true, EncodeTime(12, 0, 0, 0)},
      {"7", true, EncodeTime(7, 0, 0, 0)},
      {"24:00", false, 0},
      {"10:60", false, 0},
      {"13:00 PM", false, 0},
      {"0:30 AM", false, 0},
      {"10:", false, 0},
      {"10:00:00 x", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Differs from 0, so that "12:00 am" proves a value was written.
    TDateTime v = -5;
    EXPECT_EQ(rtl::TryStrToTime(c.text, v), c.valid);
    if (c.valid) {
      EXPECT_EQ(v, c.value);
    }
  }
  try {
    rtl::StrToTime("25:00");
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'25:00' is not a valid time");
  }
}

TEST(DateTimeTest, DateTimeTextRoundTrips) {
  // The times are whole seconds because the text carries no milliseconds; a finer value would not
  // come back equal.
  for (const TDateTime v : {0.0, at(2024, 1, 7), at(2024, 1, 7, 9, 5, 3), at(1899, 12, 29, 6, 0),
                            at(1, 1, 1, 23, 59, 59), at(9999, 12, 31, 0, 0, 1)}) {
    SCOPED_TRACE(rtl::DateTimeToStr(v));
    EXPECT_EQ(rtl::StrToDateTime(rtl::DateTimeToStr(v)), v);
    // trunc goes toward zero, which is right on both sides of the zero date: -1.25 becomes -1,
    // still 29 December.
    EXPECT_EQ(rtl::StrToDate(rtl::DateToStr(v)), std::trunc(v));
  }
  // Text with a time and no date gives the bare fraction, which falls on the zero date.
  EXPECT_EQ(rtl::StrToDateTime("10:30"), EncodeTime(10, 30, 0, 0));
  try {
    rtl::StrToDateTime("30/12/1899 x");
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'30/12/1899 x' is not a valid date and time");
  }
}

TEST(DateTimeTest, NowIsTheLocalClock) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const TDateTime now = rtl::Now();
  int year, month, day;
  rtl::DecodeDate(now, year, month, day);
  // Only the year is compared, so a day boundary between the readings
  // cannot fail the test except on New Year's midnight.
  EXPECT_NEAR(year, local.tm_year + 1900, 1);
  // Date has no fraction and Time has no day part, so the two split what Now returns.
  EXPECT_EQ(rtl::Date(), std::trunc(rtl::Date()));
  const TDateTime time = rtl::Time();
  EXPECT_GE(time, 0.0);
  EXPECT_LT(time, 1.0);
}

}  // namespace
