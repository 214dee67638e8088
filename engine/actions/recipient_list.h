#pragma once
// The lists a notification row stores in one text: recipients, each
// followed by ";", and multi-line texts.

#include <string>
#include <vector>

namespace engine {

// The entries of a recipient list in order. Empty entries (";;") are
// stepped over; a last entry without its ";" is taken.
std::vector<std::string> recipientList(const std::string& list);

// The lines of a text as a memo splits them: CR LF, a lone CR and a lone LF
// each end a line; a line end at the very end starts no further line.
std::vector<std::string> textLines(const std::string& text);

}  // namespace engine
