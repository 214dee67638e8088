#pragma once
// Where a clicked link leaves the program. Only web, FTP and mail links go
// to the desktop's URL handler; any other anchor (files, programs, scripts,
// drive paths) is refused and logged. The grid's own "CELL://" anchors
// never come here.

#include <functional>
#include <string>
#include <string_view>

namespace grid {

using TUrlHandler = std::function<void(const std::string& url)>;

// Replaces the handler (tests record the URLs); returns the previous one.
// An empty handler puts the desktop's back.
TUrlHandler SetUrlHandler(TUrlHandler handler);

// True when the URL went to the handler.
bool OpenAnchor(std::string_view url);

// http://, https://, ftp:// or mailto: (in any case).
bool IsOpenableAnchor(std::string_view url);

}  // namespace grid
