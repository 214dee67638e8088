/*
 * Replaces the six alert tokens of a template one after another, each in a scan from left to right
 * over the text the earlier replacements left.
 */
#include "engine/text_templates.h"

#include <string_view>

namespace engine {

namespace {

// value is a callable run once for each occurrence found, so a template without the time and date
// tokens does not read the clock. The scan ends because it moves past each inserted text, even an
// empty one, and the text behind it only gets shorter.
template <class Value>
void replaceAll(std::string& text, std::string_view token, const Value& value) {
  std::size_t at = text.find(token);
  while (at != std::string::npos) {
    const std::string inserted = value();
    text.replace(at, token.size(), inserted);
    at = text.find(token, at + inserted.size());
  }
}

}  // namespace

std::string DynamicText(const std::string& text, const std::string& serverName,
                        const std::string& domainName, const std::string& alertType,
                        const std::string& description, const Clock& clock,
                        ValueFilter filter) {
  const auto written = [filter](const std::string& value) {
    return filter ? filter(value) : value;
  };
  std::string out = text;
  replaceAll(out, kAlertTokens[0], [&] { return written(rtl::TimeToStr(clock())); });
  replaceAll(out, kAlertTokens[1], [&] { return written(rtl::DateToStr(clock())); });
  replaceAll(out, kAlertTokens[2], [&] { return written(serverName); });
  replaceAll(out, kAlertTokens[3], [&] { return written(domainName); });
  replaceAll(out, kAlertTokens[4], [&] { return written(alertType); });
  replaceAll(out, kAlertTokens[5], [&] { return written(description); });
  return out;
}

}  // namespace engine
