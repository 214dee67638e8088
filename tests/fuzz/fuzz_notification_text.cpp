// Notification rows' texts on any bytes: the alert tokens replaced (it must
// end, also when a value holds tokens), a log line's values escaped, the
// recipient walk and the line split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/actions/recipient_list.h"
#include "engine/text_templates.h"
#include "platform/runtime/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Template, server, domain, type and description, separated by NUL.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 5)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(5);
  const std::string text = engine::DynamicText(parts[0], parts[1], parts[2], parts[3], parts[4],
                                               [] { return rtl::TDateTime(46000.5); });
  if (parts[0].find("<%") == std::string::npos && text != parts[0]) std::abort();
  // A line of a log keeps the values' line ends escaped: only the
  // template's own could start a line.
  for (const std::string& line : engine::textLines(parts[0])) {
    const std::string logLine = engine::DynamicText(line, parts[1], parts[2], parts[3], parts[4],
                                                    [] { return rtl::TDateTime(46000.5); },
                                                    rtl::escapeControls);
    if (logLine.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  for (const std::string& e : engine::recipientList(parts[0]))
    if (e.empty() || e.find(';') != std::string::npos) std::abort();
  for (const std::string& line : engine::textLines(parts[0]))
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
