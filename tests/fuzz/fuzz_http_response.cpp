// The HTTP client's decoders: the response parser over any cut of a
// response (status line, headers, Set-Cookie, Location, body), URL parsing
// of the Location, and the status rules. No head line and no head as a
// whole gets past its bound, however the response is cut.
//
// Input: a selector byte (follow redirects, cut seed), then the response.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http_response.h"

namespace {

struct Sink : net::HttpResponseSink {
  std::string location;
  size_t body = 0;
  size_t head = 0;
  void StatusLine(std::string_view line) override { take(line); }
  void Header(std::string_view line, const std::string&, const std::string&) override { take(line); }
  void take(std::string_view line) {
    head += line.size() + 1;
    if (line.size() > net::HttpResponseParser::kMaxLineLength ||
        head > net::HttpResponseParser::kMaxHeadBytes)
      std::abort();
  }
  void Cookie(const net::SetCookie& c) override { body += c.name.size(); }
  void Redirect(const std::string& l) override { location = l; }
  void Body(const char*, size_t n) override { body += n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  Sink sink;
  net::HttpResponseParser parser(sink);
  parser.Reset(selector & 1);
  // Pieces as a line splitter at LF gives them, lines cut at a length.
  const size_t maxLine = 1 + (selector >> 1);
  size_t at = 0;
  while (at < input.size()) {
    size_t lf = input.find('\n', at);
    const bool eol = lf != std::string::npos && lf - at <= maxLine;
    const size_t end = eol ? lf : std::min(input.size(), at + maxLine);
    std::string piece = input.substr(at, end - at);
    parser.Feed(piece.data(), piece.size(), eol && parser.state() != net::HttpResponseParser::kBody);
    at = eol ? lf + 1 : end;
  }
  net::HttpUrl url;
  net::ParseHttpUrl("http://a.test/", false, url);
  net::ParseHttpUrl(sink.location, true, url);
  net::ParseHttpUrl(input, false, url);
  std::string text;
  net::JudgeHttpStatus(input.substr(0, input.find('\n')), net::FollowMode::SameScheme, false, sink.location,
                       url.scheme, text);
  net::ParseSetCookie(input);
  return 0;
}
