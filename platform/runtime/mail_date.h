#pragma once
// A moment as a mail's Date header gives it: "Mon, 14 Dec 2026 18:03:48
// +0100", the local time and its offset from UTC, with the English day and
// month names the mail standard fixes, whatever the process's locale
// (strftime's %a and %b follow LC_TIME, which a desktop program takes from
// its user).

#include <ctime>
#include <string>

namespace rtl {

std::string rfc5322Date(std::time_t when);

}  // namespace rtl
