#pragma once
// Building a published page from a template.

#include <string>

#include "platform/runtime/date_time.h"

namespace engine {

// Reads the source file's lines, replaces the alert tokens in each (and
// "<%PageLastUpdated%>" with `now` as short date, a blank and long time)
// with the values HTML-escaped, and writes them, each ended by CR LF, to
// destinationFolder (ending with a backslash) + the source's file name,
// replacing that file in one step (written beside it, then renamed).
// Raises std::runtime_error when the source cannot be read or the page
// written.
void CreateDnxWebPage(const std::string& sourceFile, const std::string& destinationFolder,
                      const std::string& serverName, const std::string& domainName,
                      const std::string& alertType, const std::string& description,
                      const rtl::TDateTime& now);

}  // namespace engine
