// The strict parser, with the tree on, against Python's expat with
// namespace processing: the same element starts and ends (namespace URI and
// local name, attributes by URI and local name), the same namespace scopes,
// and the same character data between tags. Documents that break the rules
// give our codes, and expat refuses them too.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mail/markup_parser.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// One line per event: "S name attr=value...", "E name", "P prefix uri",
// "p prefix", "T text" (backslash and line feed escaped); a name in a
// namespace is "URI local". Each document's lines end with "--".
const char kExpat[] = R"PY(
import sys
import xml.parsers.expat

def escape(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n')

out = []
for path in sys.argv[1:]:
    text = []
    def flush():
        if text:
            out.append('T ' + escape(''.join(text)))
            text.clear()
    def start(name, attrs):
        flush()
        pairs = ['%s=%s' % (attrs[i], escape(attrs[i + 1])) for i in range(0, len(attrs), 2)]
        out.append(' '.join(['S', name] + pairs))
    def end(name):
        flush()
        out.append('E ' + name)
    def start_ns(prefix, uri):
        flush()
        out.append('P %s %s' % (prefix or '', uri or ''))
    def end_ns(prefix):
        flush()
        out.append('p ' + (prefix or ''))
    p = xml.parsers.expat.ParserCreate(namespace_separator=' ')
    p.ordered_attributes = True
    p.StartElementHandler, p.EndElementHandler = start, end
    p.StartNamespaceDeclHandler, p.EndNamespaceDeclHandler = start_ns, end_ns
    p.CharacterDataHandler = text.append
    try:
        with open(path, 'rb') as f:
            p.ParseFile(f)
        flush()
    except xml.parsers.expat.ExpatError as e:
        out.append('ERROR')
    out.append('--')
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";

// Does the same as the script's escape, so both sides can be compared as text. Backslashes are
// doubled as well as line feeds replaced; otherwise a written backslash followed by n would look
// the same as a real line feed. A text with line breaks stays on one line, which expat() needs to
// split its output.
std::string escape(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Writes our callbacks in the script's format. Attribute prefixes are
// resolved against the declarations the parser reported.
class ExpatStyle : public mail::MarkupHandler {
 public:
  // Attaches itself to the parser and keeps the reference, because attributes are not passed to
  // StartElement but asked from the parser. The parser must outlive this object.
  explicit ExpatStyle(mail::MarkupParser& parser) : parser_(parser) { parser.SetHandler(this); }
  std::string out;

  // Writes text still pending when the parse stopped. After a complete document depth_ is 0 again,
  // so blanks behind the root are dropped here.
  void finish() { flush(); }
  // Text is only gathered here. It becomes one T line at the next tag or namespace event, so it
  // makes no difference in how many pieces the parser delivers it.
  int Characters(std::string_view t) override { return text_.append(t), 0; }
  int IgnorableWhitespace(std::string_view t) override { return text_.append(t), 0; }
  // Expat hands CDATA content to the character data handler, so it joins the surrounding text.
  // Sections with another keyword add nothing.
  int MarkedSection(std::string_view keyword, std::string_view content) override {
    if (keyword == "CDATA") text_.append(content);
    return 0;
  }
  // The last two arguments are ignored: expat reports neither the qualified name of an element nor
  // whether it was written as an empty-element tag.
  int StartElement(std::string_view uri, std::string_view name, std::string_view, bool) override {
    flush();
    std::string line = "S " + qualified(uri, name);
    for (size_t i = 0; i < parser_.AttributeCount(); ++i) {
      const std::string_view attribute = parser_.AttributeName(i);
      std::string written(attribute);
      if (const size_t colon = attribute.find(':'); colon != std::string_view::npos) {
        const std::string prefix(attribute.substr(0, colon));
        // Searches from the innermost declaration outwards, so a redeclared prefix gets its latest
        // URI: with a=u1 and then a=u2 in scopes_, a:k is written as "u2 k". An attribute without
        // a prefix gets no URI, as default namespaces do not apply to attributes. This needs the
        // element's own declarations to be reported before its start.
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
          if (it->first == prefix) {
            written = it->second + " " + std::string(attribute.substr(colon + 1));
            break;
          }
        }
      }
      line += " " + written + "=" + escape(parser_.AttributeValue(i));
    }
    out += line + "\n";
    // Raised only after the flush above, so text before the root element is still seen at depth 0
    // and dropped.
    ++depth_;
    return 0;
  }
  int EndElement(std::string_view uri, std::string_view name, std::string_view, bool) override {
    // Must come before depth_ is lowered, or the text just before the root's closing tag would
    // count as outside and be lost.
    flush();
    out += "E " + qualified(uri, name) + "\n";
    --depth_;
    return 0;
  }
  int StartPrefixMapping(std::string_view prefix, std::string_view uri) override {
    // Declarations are reported ahead of the start tag they stand in. Text pending from before
    // that tag has to go out first, or its T line would land after the P line.
    flush();
    scopes_.emplace_back(prefix, uri);
    out += "P " + std::string(prefix) + " " + std::string(uri) + "\n";
    return 0;
  }
  int EndPrefixMapping(std::string_view prefix) override {
    flush();
    // Drops the newest entry without looking at the prefix. With one end for each start, the order
    // in which the prefixes of one element end does not matter to later lookups, though it shows
    // in the p lines.
    scopes_.pop_back();
    out += "p " + std::string(prefix) + "\n";
    return 0;
  }
  // Comments and instructions do not flush, so the text on both sides of them stays one run: a<?pi
  // x?>b becomes "T ab".
  int Comment(std::string_view) override { return 0; }
  int Warning(int, std::string_view) override { return 0; }
  int ResolveEntity(std::string_view, std::string&) override { return 0; }
  int Declaration(std::string_view) override { return 0; }
  int ProcessingInstruction(std::string_view) override { return 0; }

 private:
  static std::string qualified(std::string_view uri, std::string_view name) {
    return uri.empty() ? std::string(name) : std::string(uri) + " " + std::string(name);
  }
  // Whitespace around the root element is no character data to expat.
  void flush() {
    if (depth_ == 0) text_.clear();
    // No T line for empty text, so an empty CDATA section or two adjacent tags leave no trace, as
    // in the script.
    if (text_.empty()) return;
    out += "T " + escape(text_) + "\n";
    text_.clear();
  }
  mail::MarkupParser& parser_;
  std::string text_;
  int depth_ = 0;
  std::vector<std::pair<std::string, std::string>> scopes_;
};

// The events as text, one per line, and the first code other than 0 that Feed or Finish returned.
struct Parse {
  std::string events;
  int result;
};

Parse ours(const std::string& document) {
  mail::MarkupParser parser;
  ExpatStyle handler(parser);
  parser.SetBuildDOM(true);
  parser.Reset();
  int rc = parser.Feed(document);
  // Finish runs only after a successful Feed, so it cannot replace the code of an earlier fault.
  if (rc == 0) rc = parser.Finish();
  handler.finish();
  return {handler.out, rc};
}

// expat's lines for each document, in order.
std::vector<std::string> expat(const std::vector<std::string>& documents) {
  // Has to live until the script has run, as the script opens the documents by path.
  testing_support::TempDir dir;
  std::vector<std::string> words = {"/usr/bin/python3", "-c", kExpat};
  for (size_t i = 0; i < documents.size(); ++i)
    words.push_back(dir.write("doc" + std::to_string(i) + ".xml", documents[i]).string());
  // One Python process reads every document, in argument order, so the results can be matched by
  // index.
  const auto run = testing_support::runProgram(words, testing_support::environmentWithout({}),
                                               std::chrono::seconds(60));
  // A document that expat refuses does not make the status non-zero, since the script catches that
  // error and prints ERROR. This check can't be an ASSERT, which needs a function returning void.
  EXPECT_EQ(run.status, 0) << run.output;
  // Starts with one empty entry, and each "--" opens the next. Two documents therefore give three
  // entries, and the surplus last one is removed after the loop. An event can't be mistaken for
  // the separator, because its line starts with a letter.
  std::vector<std::string> results(1);
  size_t from = 0;
  while (from < run.output.size()) {
    const size_t eol = run.output.find('\n', from);
    const std::string line = run.output.substr(from, eol - from);
    from = eol == std::string::npos ? run.output.size() : eol + 1;
    if (line == "--")
      results.emplace_back();
    else
      results.back() += line + "\n";
  }
  results.pop_back();
  return results;
}

TEST(MarkupXmlPeerTest, WellFormedDocumentsGiveExpatsEvents) {
  // Sixty nested elements, d0 to d59, with a "t" after each start tag from d1 on. Each t must come
  // out as its own T line, and the closing tags must match in reverse order.
  std::string deep = "<d0>";
  for (int i = 1; i < 60; ++i)
    deep += "<d" + std::to_string(i) + " n=\"" + std::to_string(i) + "\">t";
  for (int i = 59; i > 0; --i) deep += "</d" + std::to_string(i) + ">";
  deep += "</d0>";
  const std::vector<std::string> documents = {
      "<?xml version=\"1.0\"?>\n"
      "<alerts xmlns=\"urn:vantorel:alerts\" xmlns:h=\"urn:vantorel:host\">\n"
      "  <h:host name=\"srv1\" h:role=\"pdc\">\n"
      "    <alert level=\"2\">Disk C: &lt; 5% &amp; falling</alert>\n"
      "    <alert/>\n"
      "  </h:host>\n"
      "  <note><![CDATA[a <b> & c]]> tail\n  next line</note>\n"
      "</alerts>\n",
      // Redeclared and nested prefixes, a default namespace inside.
      "<a:r xmlns:a=\"u1\"><a:x xmlns:a=\"u2\" a:k=\"v\"><y xmlns=\"d\" a:z='1'/></a:x>"
      "<a:z/></a:r>",
      // Undeclaring the default namespace.
      "<r xmlns=\"u\"><c xmlns=\"\"><e/></c><f/></r>",
      // The predefined references in text and attribute values.
      "<r t=\"&quot;q&quot; &amp; &apos;a&apos; &lt;&gt;\">x &gt; y &amp;&amp; &apos;z&apos;"
      "<e/>tail\n more  </r>",
      // Comments and instructions split no text; CDATA joins it.
      "<r><!-- c -->a<?pi x?>b<![CDATA[]]>c<![CDATA[d]]></r>",
      "<r>\xc3\xa9t\xc3\xa9 <b a=\"\xc3\xbc\">\xe2\x82\xac</b></r>",
      deep,
  };
  const auto expected = expat(documents);
  // Stops here when the script gave too few results, since the loop indexes both lists alike.
  ASSERT_EQ(expected.size(), documents.size());
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    const Parse parse = ours(documents[i]);
    EXPECT_EQ(parse.result, 0);
    EXPECT_EQ(parse.events, expected[i]);
  }
}

// Each document has one fault: a wrong closing tag, an undeclared prefix on an element, one on an
// attribute, an attribute without a value (in two places), and an element left open at the end.
TEST(MarkupXmlPeerTest, FaultyDocumentsGiveOurCodesAndExpatRefusesThem) {
  const std::vector<std::pair<std::string, int>> faults = {
      {"<r><a></b></r>", 201}, {"<r><x:a/></r>", 202}, {"<r y:b=\"1\"/>", 203},
      {"<r a/>", 204},         {"<r a=\"1\" b>", 204}, {"<r><a></a>", 206},
  };
  std::vector<std::string> documents;
  for (const auto& fault : faults) documents.push_back(fault.first);
  const auto expected = expat(documents);
  ASSERT_EQ(expected.size(), documents.size());
  for (size_t i = 0; i < faults.size(); ++i) {
    SCOPED_TRACE(faults[i].first);
    EXPECT_EQ(ours(faults[i].first).result, faults[i].second);
    // Only the end is compared: the script has already listed the events before the fault, and
    // ERROR is the last line it adds for a document.
    EXPECT_TRUE(expected[i].ends_with("ERROR\n")) << expected[i];
  }
}

}  // namespace
