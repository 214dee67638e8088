/*
 * Splits a moment into local calendar fields with the reentrant localtime_r, then prints them with
 * names looked up in fixed tables and the offset that held at that moment.
 */
#include "platform/runtime/mail_date.h"

#include <cstdio>
#include <cstdlib>

namespace rtl {

std::string rfc5322Date(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  // Seconds of an offset (old local mean times) have no place in the header.
  const long offset = local.tm_gmtoff / 60;
  // The sign is printed apart, so minutes stay non-negative: -12600 seconds give offset -210, then
  // 210 / 60 and 210 % 60, printed as -0330.
  const long minutes = std::labs(offset);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

}  // namespace rtl
