#pragma once
// A markup handler that writes down every callback as one short line, so a
// test compares a whole parse with a list:
//   S:a b=1 c=2   start tag a with two attributes (read from the parser)
//   S:{u}a(x:a)/  start of an empty-element tag: URI u, local name a,
//                 qualified name x:a (shown only when it differs)
//   E:a  E:a/     end tag, end of an empty-element tag
//   C:text  W:blanks  !:comment  D:declaration  ?:instruction
//   M:keyword|content  &:name=replacement-as-passed  P:prefix=uri
//   p:prefix  w:code:text

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "mail/markup_parser.h"

namespace markup_test {

class Recorder : public mail::MarkupHandler {
 public:
  explicit Recorder(mail::MarkupParser& parser) : parser_(parser) { parser.SetHandler(this); }

  std::vector<std::string> events;
  // Replacements ResolveEntity answers with, by name.
  std::map<std::string, std::string, std::less<>> entities;
  // Slot that answers with an error code ("S", "E", "C", ...), and the code.
  std::string failIn;
  int failWith = 0;

  int Characters(std::string_view text) override { return add("C", std::string(text)); }
  int Comment(std::string_view text) override { return add("!", std::string(text)); }
  int EndElement(std::string_view uri, std::string_view name, std::string_view qname,
                 bool empty) override {
    return add("E", element(uri, name, qname, empty));
  }
  int EndPrefixMapping(std::string_view prefix) override { return add("p", std::string(prefix)); }
  int Warning(int code, std::string_view text) override {
    add("w", std::to_string(code) + ":" + std::string(text));
    return 999;  // ignored by the parser
  }
  int ResolveEntity(std::string_view name, std::string& replacement) override {
    const int rc = add("&", std::string(name) + "=" + replacement);
    if (auto it = entities.find(name); it != entities.end()) replacement = it->second;
    return rc;
  }
  int IgnorableWhitespace(std::string_view text) override { return add("W", std::string(text)); }
  int Declaration(std::string_view text) override { return add("D", std::string(text)); }
  int ProcessingInstruction(std::string_view text) override { return add("?", std::string(text)); }
  int MarkedSection(std::string_view keyword, std::string_view content) override {
    return add("M", std::string(keyword) + "|" + std::string(content));
  }
  int StartElement(std::string_view uri, std::string_view name, std::string_view qname,
                   bool empty) override {
    std::string line = element(uri, name, qname, empty);
    for (size_t i = 0; i < parser_.AttributeCount(); ++i)
      line += " " + std::string(parser_.AttributeName(i)) + "=" +
              std::string(parser_.AttributeValue(i));
    return add("S", line);
  }
  int StartPrefixMapping(std::string_view prefix, std::string_view uri) override {
    return add("P", std::string(prefix) + "=" + std::string(uri));
  }

 private:
  static std::string element(std::string_view uri, std::string_view name, std::string_view qname,
                             bool empty) {
    std::string s;
    if (!uri.empty()) s += "{" + std::string(uri) + "}";
    s += name;
    if (qname != name) s += "(" + std::string(qname) + ")";
    if (empty) s += "/";
    return s;
  }
  int add(const char* slot, const std::string& text) {
    events.push_back(std::string(slot) + ":" + text);
    return failIn == slot ? failWith : 0;
  }

  mail::MarkupParser& parser_;
};

struct Outcome {
  std::vector<std::string> events;
  int feed = 0;
  int finish = 0;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "feed " << o.feed << ", finish " << o.finish << ", events:";
  for (const auto& e : o.events) os << "\n  [" << e << "]";
  return os;
}

// One parse of text fed in two pieces split at `split` (whole when split is
// at the end), with the switches given.
struct Switches {
  bool xml = false;
  bool dom = false;
  uint32_t flags = 0;
  bool lineWise = true;
};

inline Outcome parse(mail::MarkupParser& parser, Recorder& recorder, std::string_view text,
                     const Switches& sw, size_t split) {
  parser.SetXmlMode(sw.xml);
  parser.SetBuildDOM(sw.dom);
  parser.SetFlags(sw.flags);
  parser.SetLineWiseDelivery(sw.lineWise);
  parser.Reset();
  recorder.events.clear();
  split = std::min(split, text.size());
  Outcome o;
  o.feed = parser.Feed(text.substr(0, split));
  if (o.feed == 0) o.feed = parser.Feed(text.substr(split));
  o.finish = parser.Finish();
  o.events = recorder.events;
  return o;
}

inline Outcome parse(std::string_view text, const Switches& sw) {
  mail::MarkupParser parser;
  Recorder recorder(parser);
  return parse(parser, recorder, text, sw, text.size());
}

}  // namespace markup_test
