// What the web console makes of a request target and an Authorization
// header. The input's first line is the target, the rest the header value.
// Whatever the bytes: decoding never grows a part, the query items are the
// non-empty '&'-separated pieces in order, a target without '%' keeps its
// document as sent, and credentials only come from a "Basic" value whose
// decoded text holds a ':'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http/request_info.h"
#include "platform/runtime/strings.h"

using namespace http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  TRawRequest raw;
  raw.Command = "GET";
  raw.Version = "HTTP/1.1";
  raw.Target = input.substr(0, newline);
  std::string authorization = newline == std::string::npos ? "" : input.substr(newline + 1);
  if (!authorization.empty()) raw.Headers.emplace_back("authorization", authorization);
  const std::string target = raw.Target;
  THTTPRequestInfo request(std::move(raw));

  const size_t question = target.find('?');
  const std::string path = target.substr(0, question);
  if (request.Document().size() > path.size()) abort();
  if (path.find('%') == std::string::npos && request.Document() != path) abort();

  const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
  if (request.QueryParams() != query) abort();
  size_t expected = 0;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    if (amp > start) {
      const std::string item = query.substr(start, amp - start);
      if (expected >= static_cast<size_t>(request.Params().Count())) abort();
      const std::string decoded = request.Params().Get(static_cast<int>(expected));
      if (decoded.size() > item.size()) abort();
      if (decoded != decodeUrl(item, true)) abort();
      if (expected == 0 && request.RawFirstParam() != item) abort();
      ++expected;
    }
    start = amp + 1;
  }
  if (static_cast<size_t>(request.Params().Count()) != expected) abort();

  if (request.AuthExists()) {
    std::string scheme = authorization;
    while (!scheme.empty() && (scheme.front() == ' ' || scheme.front() == '\t')) scheme.erase(0, 1);
    if (!rtl::SameText(scheme.substr(0, 5), "Basic")) abort();
  } else if (!request.AuthUsername().empty() || !request.AuthPassword().empty()) {
    abort();
  }
  return 0;
}
