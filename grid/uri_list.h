#pragma once
// The files of a dropped "text/uri-list" (RFC 2483): one URI a line (CR LF,
// or LF alone), lines starting with "#" are comments. Only "file:" URIs of
// this machine count: no host, "localhost", or this machine's own name;
// their paths are percent-decoded. Any other URI, a path that is not
// absolute, a blank or control character, an escape that is not two
// hexadecimal digits or an escaped NUL leaves that line out. No Qt here: the fuzz target builds it alone.

#include <string>
#include <string_view>
#include <vector>

namespace grid {

std::vector<std::string> ReadUriList(std::string_view text, std::string_view hostName);

}  // namespace grid
