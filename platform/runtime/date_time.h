#pragma once
// Dates and times as the stored data and the screens have always carried
// them: a day count since 30/12/1899 with the time of day as fraction, and
// texts in the process's short formats (FormatSettings, convert.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/convert.h"

namespace rtl {

// Days since the zero date 30/12/1899 00:00; the fraction is the time of
// day. Before the zero date the day part counts back and the fraction still
// runs forward: -1.25 is 29/12/1899 06:00.
using TDateTime = double;

// Dates from 1/1/0001 to 31/12/9999. EncodeDate and EncodeTime raise
// EConvertError "Invalid argument to date encode" / "... time encode".
bool IsLeapYear(int year);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A value outside the supported dates (or NaN) decodes as 0/0/0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// The system clock in local time, to the millisecond; Date() is today at
// 00:00, Time() the time of day alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Pattern letters (case-insensitive):
//   d dd ddd dddd   day, two-digit day, short and long day name
//   ddddd dddddd    the short / long date format
//   m mm mmm mmmm   month, two-digit month, short and long month name;
//                   right after an h or hh (literals in between do not
//                   count) m and mm are the minutes
//   yy yyyy         two- and four-digit year
//   h hh  n nn  s ss  z zzz   hours, minutes, seconds, milliseconds
//   t tt            the short / long time format
//   c               short date, then a blank and the long time unless the
//                   time is exactly 00:00:00.000
//   am/pm a/p ampm  12-hour clock for the preceding h; am/pm and a/p keep the
//                   letter case written, ampm gives TimeAMString/TimePMString
//   /  :            FormatSettings' date and time separators
//   "..." '...'     literal text; any other character stands for itself.
// "ddd,  mmm d, yyyy, hh:mm:ss" gives "Sun,  Jan 7, 2024, 09:05:03".
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date format
std::string TimeToStr(TDateTime value);      // long time format
std::string DateTimeToStr(TDateTime value);  // "c": the zero date reads "30/12/1899"

// Readers of the short formats. A date is day, month and year in the order
// of ShortDateFormat, separated by DateSeparator; without the year it is the
// current year; a year of one or two digits falls in the century window. A
// time is hours[:minutes[:seconds[.milliseconds]]] with an optional AM/PM.
// A date and time is a date, a time, or a date, blanks and a time. Blanks
// around the parts are allowed. The Str* forms raise EConvertError
// "'<text>' is not a valid date" / "... time" / "... date and time".
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);

}  // namespace rtl
