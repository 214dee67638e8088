#pragma once
// The alert tokens of notification texts ("<%AlertServer%>" and the rest)
// and their replacement. No state: any thread may call it.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"

namespace engine {

// The tokens in the order they are replaced: a value holding a token of a
// later entry has it replaced in its turn, one of an earlier entry stays.
inline constexpr std::array<const char*, 6> kAlertTokens = {
    "<%AlertTime%>",   "<%AlertDate%>",   "<%AlertServer%>",
    "<%AlertDomain%>", "<%AlertType%>",   "<%AlertResult%>"};

using Clock = std::function<rtl::TDateTime()>;
// How a value is written into the text where it is inserted (the
// template's own text stays as it is): for a page, HTML-escaped; for a log,
// with its control characters escaped (rtl::escapeControls). None: as it is
// (mail, messages).
using ValueFilter = std::string (*)(std::string_view value);

// The template with each token (exact letter case) replaced by the alert's
// fact; time and date are read from the clock anew for each occurrence.
// The search goes on behind each inserted value, so a value holding its
// own token is inserted once.
std::string DynamicText(const std::string& text, const std::string& serverName,
                        const std::string& domainName, const std::string& alertType,
                        const std::string& description, const Clock& clock = rtl::Now,
                        ValueFilter filter = nullptr);

}  // namespace engine
