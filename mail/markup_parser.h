#pragma once
// A forgiving, character-driven tokenizer for HTML and XML-like text. It
// never rejects markup in its lenient mode: whatever does not form a tag is
// character data. A strict XML mode adds namespace processing and balance
// checks; an element tree (DomTree) can be built during the parse and
// queried afterwards with a small path language.
//
// Each parse is Reset, Feed (any number of times; text may be split
// anywhere), Finish. No Qt, no message layer: this decodes untrusted input
// and is fuzzed on its own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/markup_dom_tree.h"

namespace mail {

// Result codes of the parser and of the path queries.
enum MarkupResult : int {
  kMarkupOk = 0,
  kMarkupOutOfMemory = 200,
  kMarkupUnbalancedTag = 201,
  kMarkupUnknownElementPrefix = 202,
  kMarkupUnknownAttributePrefix = 203,
  kMarkupInvalidXml = 204,
  kMarkupInvalidEndState = 205,
  kMarkupUnbalancedDocument = 206,
  kMarkupInvalidPath = 207,
  kMarkupNoSuchChild = 208,
  kMarkupTopElementMismatch = 209,
  kMarkupNoTree = 210,
};

// Receives what the parser finds. Every operation returns 0 or an error
// code; a non-zero code stops the parse and is what Feed returns (except
// Warning, whose result is ignored). Declared in the order of the slots.
class MarkupHandler {
 public:
  virtual ~MarkupHandler() = default;
  virtual int Characters(std::string_view text) = 0;
  // Text between "<!--" and "-->".
  virtual int Comment(std::string_view text) = 0;
  virtual int EndElement(std::string_view uri, std::string_view localName,
                         std::string_view qualifiedName, bool empty) = 0;
  // Strict XML mode only: a declaration goes out of scope.
  virtual int EndPrefixMapping(std::string_view prefix) = 0;
  // Strict XML mode only: an unknown prefix that the flags tolerate.
  virtual int Warning(int code, std::string_view text) = 0;
  // replacement holds the reference as written ("&name;", or "&name" when
  // something other than ";" ended it); whatever it holds on return goes
  // into the text or attribute value.
  virtual int ResolveEntity(std::string_view name, std::string& replacement) = 0;
  // A run of blanks only.
  virtual int IgnorableWhitespace(std::string_view text) = 0;
  // Text between "<!" and ">".
  virtual int Declaration(std::string_view text) = 0;
  // Text between "<?" and the "?" before ">".
  virtual int ProcessingInstruction(std::string_view text) = 0;
  virtual int MarkedSection(std::string_view keyword, std::string_view content) = 0;
  // The attributes are readable through the parser during this call.
  virtual int StartElement(std::string_view uri, std::string_view localName,
                           std::string_view qualifiedName, bool empty) = 0;
  // Strict XML mode only: a namespace declaration attribute was read.
  virtual int StartPrefixMapping(std::string_view prefix, std::string_view uri) = 0;
};

class MarkupParser {
 public:
  // Flags bits.
  static constexpr uint32_t kTolerateUnknownAttributePrefix = 1;
  static constexpr uint32_t kTolerateUnknownElementPrefix = 2;
  static constexpr size_t kMaxAttributes = 128;
  static constexpr size_t kMaxDepth = 128;
  static constexpr size_t kMaxNamespaces = 128;

  // Strict XML mode on, no tree, flags 0, line-wise delivery on.
  MarkupParser();
  MarkupParser(const MarkupParser&) = delete;
  MarkupParser& operator=(const MarkupParser&) = delete;

  void SetHandler(MarkupHandler* handler) { handler_ = handler; }
  // The switches are read while parsing: set them before Reset.
  bool XmlMode() const { return xmlMode_; }
  void SetXmlMode(bool on) { xmlMode_ = on; }
  bool BuildDOM() const { return buildDom_; }
  void SetBuildDOM(bool on) { buildDom_ = on; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // When on, pending text is delivered at every line feed.
  bool LineWiseDelivery() const { return lineWise_; }
  void SetLineWiseDelivery(bool on) { lineWise_ = on; }

  // Delivers any pending text, then empties every buffer, stack and the
  // tree (which gets its initial namespace record back).
  void Reset();
  // Processes text up to its end or its first zero byte; 0 or the first
  // error code. A parse that stopped stays as it was until the next Reset:
  // later Feed and Finish calls return the same code and do nothing.
  int Feed(std::string_view text);
  // Delivers pending text; 206 with elements still open (strict XML mode),
  // 205 when the input ended inside markup or an entity reference.
  int Finish();

  // Moves the tree's cursor; 0 or an error code.
  int SelectXPath(std::string_view path);
  static std::string_view ErrorText(int code);
  // First character an ASCII letter, "_" or ":", the others name
  // characters (letters, digits, "-", ".", ":", "_").
  static bool IsValidName(std::string_view name);

  // The attributes of the tag being started while StartElement runs, else
  // those of the cursor element (none without a cursor).
  size_t AttributeCount() const;
  std::string_view AttributeName(size_t i) const;
  std::string_view AttributeValue(size_t i) const;

  const DomTree& Tree() const { return tree_; }
  uint64_t CharacterCount() const { return characterCount_; }
  size_t Depth() const { return depth_; }

 private:
  struct Attribute {
    std::string name, value;
  };
  struct OpenElement {
    std::string qualifiedName;
    std::string text;  // its character data, for the tree
  };
  struct Declaration {
    std::string prefix, uri;
    uint16_t depth;
  };

  int FeedText(std::string_view text);
  int Step(char c);
  int ConsumeContentRun(const char*& p, const char* end);
  int ConsumeValueRun(const char*& p, const char* end, char quote);
  void Remember(const char* run, size_t n);

  int FlushAll();
  int FlushWhitespace();
  int FlushBeforeMarkup();
  int FlushLine();
  int DeliverCharacters(std::string_view text);
  int TakeTagName();
  int EmitTag();
  int StartTag(bool empty);
  int EndTag(bool empty);
  int AddAttribute();
  int DeclareNamespace(std::string_view prefix, std::string_view uri);
  int ResolveEntityReference(char ending, std::string& target);
  int ResolveElementName(std::string_view qualifiedName, std::string_view& uri,
                         std::string_view& localName);
  int ResolveAttributeName(std::string_view name, uint32_t& record);
  const Declaration* FindDeclaration(std::string_view prefix) const;
  int EvaluateSteps(char* path);

  MarkupHandler* handler_ = nullptr;
  bool xmlMode_ = true;
  bool buildDom_ = false;
  uint32_t flags_ = 0;
  bool lineWise_ = true;

  uint8_t state_ = 0;
  char previous_ = 0;
  char beforePrevious_ = 0;
  uint64_t characterCount_ = 0;
  bool inStartTag_ = false;
  int stopped_ = kMarkupOk;  // the code that stopped the parse
  std::string text_, token_, entity_, result_, element_, attributeName_;
  std::vector<Attribute> attributes_;  // reused; the first attributeCount_ are the tag's
  size_t attributeCount_ = 0;

  std::vector<OpenElement> stack_;  // reused; the first depth_ are open
  size_t depth_ = 0;
  std::vector<Declaration> namespaces_;
  uint8_t cdataSpacing_ = 0;
  DomTree tree_;
  // Element record opened at each depth (1..128), and the namespace record
  // of each namespace list position (1..128); index 0 unused.
  std::array<uint32_t, kMaxDepth + 1> elementTable_{};
  std::array<uint32_t, kMaxNamespaces + 1> namespaceTable_{};
};

}  // namespace mail
