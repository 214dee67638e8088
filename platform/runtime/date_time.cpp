/*
 * Builds, splits, prints and reads date-times held as one floating-point number: whole days from a
 * zero date plus a fraction for the time of day. Formatting splits the value into calendar fields,
 * then walks the format text and expands the shared FormatSettings patterns by recursion. Reading
 * goes the other way: small scanners consume the text from a moving position, and the encoders
 * check the fields they find. Below the zero date the fraction still counts forward from the day's
 * midnight, so splitting and joining both handle the sign apart from the time.
 */
#include "platform/runtime/date_time.h"

#include <cctype>
#include <cmath>
#include <ctime>

namespace rtl {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day numbers of 1/1/0001 and 31/12/9999.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;
// Day number of 1/1/1970.
constexpr int64_t kUnixEpochDay = 25569;

// Proleptic Gregorian calendar <-> days since 1/1/1970.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last and lets one formula give the days
  // before each month: 0 for March, 31 for April, 61 for May. For 1/1/1970 the year becomes 1969,
  // era is 4 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460 of an era, counted from 0, is the
  // leap day that ends its fourth year; without the correction 1460 / 365 would already name the
  // fifth.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The month must be 1 to 12 because it indexes the table; TryEncodeDate tests it before calling.
int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The fields of one value. For days outside the years 1 to 9999, year, month and day stay 0, so
// month names must not be looked up without testing the month first.
struct Parts {
  int year = 0, month = 0, day = 0;
  int hour = 0, min = 0, sec = 0, msec = 0;
  int64_t dayNumber = 0;
};

Parts split(TDateTime value) {
  Parts p;
  // Beyond a few million days nothing is a date; this also keeps the
  // integer conversions below defined.
  if (!std::isfinite(value) || std::fabs(value) > 4.0e6) return p;
  // Truncation goes toward zero and the distance from the whole day is the time, so -1.25 is day
  // -1 at 06:00 and not a quarter day before it.
  const double whole = std::trunc(value);
  int64_t day = static_cast<int64_t>(whole);
  int64_t ms = Round(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  // A fraction a hair below 1 rounds to 24:00, which is the next day's
  // midnight rather than an hour 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
  p.hour = static_cast<int>(ms / 3600000);
  p.min = static_cast<int>(ms / 60000 % 60);
  p.sec = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  p.dayNumber = day;
  if (day >= kFirstDay && day <= kLastDay)
    civilFromDays(day - kUnixEpochDay, p.year, p.month, p.day);
  return p;
}

// Gives 1 for Sunday up to 7 for Saturday. Adding 7 and taking the remainder again handles
// negative days: for day -8 the first remainder is -2, which becomes 5, and the result is 6, a
// Friday.
int dayOfWeek(int64_t dayNumber) {
  // The zero date was a Saturday.
  return static_cast<int>(((dayNumber + 6) % 7 + 7) % 7) + 1;
}

void appendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  // The position must not exceed text.size(), since the subtraction is unsigned. An empty word
  // counts as no match; otherwise an empty AM or PM setting would be found in front of any text.
  if (word.empty() || text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(text[at + k])) !=
        std::toupper(static_cast<unsigned char>(word[k])))
      return false;
  return true;
}

// Whether the hour that ends before `at` is shown on a 12-hour clock: the
// next "a" after it (outside literals, before another "h") starts am/pm,
// a/p or ampm.
bool twelveHourClock(std::string_view format, size_t at) {
  bool quoted = false;
  char quote = 0;
  for (size_t i = at; i < format.size(); ++i) {
    const char c = format[i];
    if (quoted) {
      if (c == quote) quoted = false;
      continue;
    }
    if (c == '"' || c == '\'') {
      quoted = true;
      quote = c;
    } else if (c == 'a' || c == 'A') {
      return startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p") ||
             startsWithNoCase(format, i, "ampm");
    } else if (c == 'h' || c == 'H') {
      return false;
    }
  }
  return false;
}

// The level counts nesting. Patterns from the settings may hold tokens that expand to further
// patterns; from level 2 on those tokens give nothing, which stops a pattern that refers to
// itself.
void appendFormat(std::string& out, std::string_view format, const Parts& p, int level) {
  const TFormatSettings& fs = FormatSettings;
  char lastToken = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char starter = format[i];
    char token = static_cast<char>(std::toupper(static_cast<unsigned char>(starter)));
    if (std::isalpha(static_cast<unsigned char>(starter))) {
      // An M whose previous letter token was an hour means minutes: in "hh:mm" the colon leaves
      // lastToken at H. It is then remembered as N, so a later "mm" is a month again.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    size_t count = 1;
    while (i + count < format.size() && format[i + count] == starter) ++count;
    const int n = static_cast<int>(count);
    switch (token) {
      case 'Y':
        if (n <= 2) {
          appendNumber(out, p.year % 100, 2);
        } else {
          appendNumber(out, p.year, 4);
        }
        break;
      case 'M':
        if (n <= 2) {
          appendNumber(out, p.month, n);
        } else if (p.month >= 1) {
          out += n == 3 ? fs.ShortMonthNames[p.month - 1] : fs.LongMonthNames[p.month - 1];
        }
        break;
      case 'D':
        if (n <= 2) {
          appendNumber(out, p.day, n);
        } else if (n <= 4) {
          const int dow = dayOfWeek(p.dayNumber) - 1;
          out += n == 3 ? fs.ShortDayNames[dow] : fs.LongDayNames[dow];
        } else if (level < 2) {
          appendFormat(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, level + 1);
        }
        break;
      case 'H': {
        int hour = p.hour;
        if (twelveHourClock(format, i + count)) {
          // Midnight shows as 12 and 13 as 1, while noon stays 12.
          if (hour == 0) {
            hour = 12;
          } else if (hour > 12) {
            hour -= 12;
          }
        }
        appendNumber(out, hour, n >= 2 ? 2 : 0);
        break;
      }
      case 'N':
        appendNumber(out, p.min, n >= 2 ? 2 : 0);
        break;
      case 'S':
        appendNumber(out, p.sec, n >= 2 ? 2 : 0);
        break;
      case 'Z':
        appendNumber(out, p.msec, n >= 2 ? 3 : 0);
        break;
      case 'T':
        if (level < 2)
          appendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, level + 1);
        break;
      case 'C':
        if (level < 2) {
          appendFormat(out, fs.ShortDateFormat, p, level + 1);
          // At exactly midnight the time is left out and the text is the date alone.
          if (p.hour != 0 || p.min != 0 || p.sec != 0 || p.msec != 0) {
            out += ' ';
            appendFormat(out, fs.LongTimeFormat, p, level + 1);
          }
        }
        break;
      case 'A': {
        const bool pm = p.hour >= 12;
        if (startsWithNoCase(format, i, "am/pm")) {
          // The letters are copied from the format itself, so "AM/PM" and "am/pm" keep their case;
          // "ampm" takes its text from the settings instead.
          out.append(format.substr(pm ? i + 3 : i, 2));
          count = 5;
        } else if (startsWithNoCase(format, i, "a/p")) {
          out += format[pm ? i + 2 : i];
          count = 3;
        } else if (startsWithNoCase(format, i, "ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          count = 4;
        } else {
          out += starter;
          count = 1;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        // Advances by one character, so each slash in a run gives its own separator.
        count = 1;
        break;
      case ':':
        out += fs.TimeSeparator;
        count = 1;
        break;
      case '"':
      case '\'': {
        const size_t close = format.find(starter, i + 1);
        // An unclosed quote makes the rest of the format literal text.
        if (close == std::string_view::npos) {
          out.append(format.substr(i + 1));
          count = format.size() - i;
        } else {
          out.append(format.substr(i + 1, close - i - 1));
          count = close + 1 - i;
        }
        break;
      }
      default:
        out += starter;
        count = 1;
        break;
    }
    i += count;
  }
}

// The scanners below skip blanks before what they look for and move `pos`
// only when they succeed.
void skipDateBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

bool scanNumber(std::string_view text, size_t& pos, int& value, int& length) {
  size_t i = pos;
  skipDateBlanks(text, i);
  const size_t start = i;
  int n = 0;
  // At most four significant digits: the value stays a plausible field.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000)
    n = n * 10 + (text[i++] - '0');
  if (i == start) return false;
  value = n;
  // The length includes leading zeros. It lets scanDate tell the year "05", which gets a century,
  // from "0005", which is the year 5.
  length = static_cast<int>(i - start);
  pos = i;
  return true;
}

bool scanChar(std::string_view text, size_t& pos, char c) {
  size_t i = pos;
  skipDateBlanks(text, i);
  if (i >= text.size() || text[i] != c) return false;
  pos = i + 1;
  return true;
}

bool scanWord(std::string_view text, size_t& pos, std::string_view word) {
  size_t i = pos;
  skipDateBlanks(text, i);
  if (!startsWithNoCase(text, i, word)) return false;
  pos = i + word.size();
  return true;
}

enum class DateOrder { DMY, MDY, YMD };

DateOrder dateOrder() {
  // The first d, m or y in the short date pattern decides how scanned numbers are assigned, so
  // "dd/mm/yyyy" reads the day first.
  for (const char c : FormatSettings.ShortDateFormat) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'D':
        return DateOrder::DMY;
      case 'M':
        return DateOrder::MDY;
      case 'Y':
        return DateOrder::YMD;
      default:
        break;
    }
  }
  return DateOrder::DMY;
}

int currentYear() {
  int year = 0, month = 0, day = 0;
  DecodeDate(Now(), year, month, day);
  return year;
}

bool scanDate(std::string_view text, size_t& pos, TDateTime& date) {
  const char sep = FormatSettings.DateSeparator;
  size_t i = pos;
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;  // values and digit counts
  if (!scanNumber(text, i, n1, l1) || !scanChar(text, i, sep) || !scanNumber(text, i, n2, l2))
    return false;
  const DateOrder order = dateOrder();
  int year = 0, month = 0, day = 0, yearLength = 0;
  if (scanChar(text, i, sep)) {
    if (!scanNumber(text, i, n3, l3)) return false;
    switch (order) {
      case DateOrder::DMY:
        day = n1;
        month = n2;
        year = n3;
        yearLength = l3;
        break;
      case DateOrder::MDY:
        month = n1;
        day = n2;
        year = n3;
        yearLength = l3;
        break;
      case DateOrder::YMD:
        year = n1;
        yearLength = l1;
        month = n2;
        day = n3;
        break;
    }
    if (year <= 99 && yearLength <= 2) {
      const int window = FormatSettings.TwoDigitYearCenturyWindow;
      // Picks the century that puts the year within the 100 years starting at the pivot. In 2030
      // with a window of 50 the pivot is 1980: 85 becomes 1985, while 24 becomes 1924, lies before
      // the pivot and moves on to 2024. A window of 0 keeps the current century.
      const int pivot = currentYear() - window;
      year += pivot / 100 * 100;
      if (window > 0 && year < pivot) year += 100;
    }
  } else {
    year = currentYear();
    // With two numbers there is no year to place, so year-first order reads them as month and day.
    if (order == DateOrder::DMY) {
      day = n1;
      month = n2;
    } else {
      month = n1;
      day = n2;
    }
  }
  if (!TryEncodeDate(year, month, day, date)) return false;
  skipDateBlanks(text, i);
  pos = i;
  return true;
}

bool scanTime(std::string_view text, size_t& pos, TDateTime& time) {
  const TFormatSettings& fs = FormatSettings;
  size_t i = pos;
  // Tries the configured marker, then plain AM or PM, and leaves base alone when none is found.
  // That allows a marker before the digits or, failing that, after them.
  auto scanHalfDay = [&](int& base) {
    if (scanWord(text, i, fs.TimeAMString) || scanWord(text, i, "AM")) {
      base = 0;
    } else if (scanWord(text, i, fs.TimePMString) || scanWord(text, i, "PM")) {
      base = 12;
    }
  };
  int base = -1;
  scanHalfDay(base);
  int hour = 0, min = 0, sec = 0, msec = 0, length = 0;
  if (!scanNumber(text, i, hour, length)) return false;
  if (scanChar(text, i, fs.TimeSeparator)) {
    if (!scanNumber(text, i, min, length)) return false;
    if (scanChar(text, i, fs.TimeSeparator)) {
      if (!scanNumber(text, i, sec, length)) return false;
      // The digits after the separator are a count of milliseconds and not a decimal fraction:
      // ".250" gives 250 and ".25" gives 25.
      if (scanChar(text, i, fs.DecimalSeparator) && !scanNumber(text, i, msec, length))
        return false;
    }
  }
  if (base < 0) scanHalfDay(base);
  if (base >= 0) {
    // With a marker the hour must be 1 to 12. Turning 12 into 0 first makes 12 AM hour 0 and 12 PM
    // hour 12.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += base;
  }
  if (!TryEncodeTime(hour, min, sec, msec, time)) return false;
  skipDateBlanks(text, i);
  pos = i;
  return true;
}

[[noreturn]] void notValid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return false;
  date = static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // 18:00 is 64800000 of 86400000 milliseconds, or 0.75. The largest sum, 86399999, fits an int.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) /
         static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode");
  return time;
}

// Gives zeros for NaN, infinities and days outside the years 1 to 9999.
void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const Parts p = split(value);
  year = p.year;
  month = p.month;
  day = p.day;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  const Parts p = split(value);
  hour = p.hour;
  min = p.min;
  sec = p.sec;
  msec = p.msec;
}

int DayOfWeek(TDateTime value) {
  return dayOfWeek(split(value).dayNumber);
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t seconds = ts.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  TDateTime date = 0, time = 0;
  // The tm structure counts years from 1900 and months from 0.
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // A leap second shows as :59.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000), time);
  return date + time;
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  // One clock reading serves both terms; two readings could fall on either side of midnight.
  const TDateTime now = Now();
  return now - std::trunc(now);
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  std::string out;
  appendFormat(out, format, split(value), 0);
  return out;
}

std::string DateToStr(TDateTime value) {
  return FormatDateTime("ddddd", value);
}
std::string TimeToStr(TDateTime value) {
  return FormatDateTime("tt", value);
}
std::string DateTimeToStr(TDateTime value) {
  return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
  size_t pos = 0;
  // The scanner is content with a date at the start of the text; comparing pos with the size
  // refuses anything left over.
  return scanDate(text, pos, value) && pos == text.size();
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  size_t pos = 0;
  return scanTime(text, pos, value) && pos == text.size();
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  size_t pos = 0;
  TDateTime date = 0, time = 0;
  if (scanDate(text, pos, date)) {
    if (pos == text.size()) {
      value = date;
      return true;
    }
    if (scanTime(text, pos, time) && pos == text.size()) {
      // Before the zero date the fraction still runs forward in time.
      value = date >= 0 ? date + time : date - time;
      return true;
    }
  }
  // Reached when the text does not start with a date or the rest after the date is not a time.
  // With the default separators "10:30" fails the date scan at the colon and is read here as a
  // time on day 0.
  return TryStrToTime(text, value);
}

TDateTime StrToDate(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value)) notValid(text, "date");
  return value;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value)) notValid(text, "time");
  return value;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value)) notValid(text, "date and time");
  return value;
}

}  // namespace rtl
