/*
 * Turns markup, fed in pieces of any size, into handler calls and, when asked for, a DomTree that
 * short paths can then search. Feed hands the text to FeedText, which copies runs of plain bytes
 * in bulk and gives each other byte to Step, the state machine. Step gathers content in text_,
 * names and values in token_ and references in entity_, and calls the flush, tag and attribute
 * helpers when a piece is complete. Those helpers talk to the handler first and to the tree
 * second, and the first non-zero code travels back up to Feed, which keeps it in stopped_ until
 * Reset. SelectXPath works on the finished tree and moves only its cursor.
 */
#include "mail/markup_parser.h"

#include <new>
#include <stdexcept>

#include "net/text_helpers.h"

namespace mail {

namespace {

// The parser's states.
enum State : uint8_t {
  kContent = 0,
  kTagName = 1,
  kAfterOpen = 2,
  kInTag = 3,
  kAttributeName = 4,
  kAfterAttributeName = 5,
  kAfterEquals = 6,
  kUnquotedValue = 7,
  kAfterTag = 8,
  kSingleQuotedValue = 9,
  kDoubleQuotedValue = 10,
  kEndTagName = 11,
  // The four entity states must stay consecutive and in this order, because Step subtracts
  // kEntityInContent from the state to index the table of states to return to.
  kEntityInContent = 12,
  kEntityInUnquotedValue = 13,
  kEntityInSingleQuotedValue = 14,
  kEntityInDoubleQuotedValue = 15,
  kAfterEndTagName = 16,
  kAfterBangDash = 17,
  kComment = 18,
  kInstruction = 19,
  kAfterBang = 20,
  kDeclaration = 21,
  kMarkedSectionContent = 22,
  kMarkedSectionKeyword = 23,
  kDeclarationSingleQuoted = 24,
  kDeclarationDoubleQuoted = 25,
  kDeclarationBracketed = 26,
};

bool IsBlank(char c) {
  return c == ' ' || (c >= 9 && c <= 13);
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes from 128 up are not name characters, so a non-ASCII letter ends a tag name or a reference.
bool IsNameChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_';
}

// Bytes that content and quoted values take in bulk: everything the state
// machine treats as "append and stay".
struct RunTables {
  bool content[256] = {};
  bool singleQuoted[256] = {};
  bool doubleQuoted[256] = {};
  constexpr RunTables() {
    // Starting at 1 leaves the zero byte false in each table, so a run stops in front of it and
    // FeedText gets to see it.
    for (int i = 1; i < 256; ++i) {
      const char c = static_cast<char>(i);
      // The line feed is left out because Step may have to deliver the line when it arrives.
      content[i] = c != '\n' && c != '&' && c != '<';
      singleQuoted[i] = c != '\'' && c != '&';
      doubleQuoted[i] = c != '"' && c != '&';
    }
  }
};
constexpr RunTables kRuns;

// Returns the length of the text without its trailing blanks: 2 for "Hi  ", and 0 when the text is
// empty or all blanks.
size_t TrailingBlankStart(std::string_view text) {
  size_t keep = text.size();
  while (keep > 0 && IsBlank(text[keep - 1])) --keep;
  return keep;
}

// Stops at the empty string instead of wrapping. "<!-->" needs this: the comment closes on the
// dashes that opened it, so two characters are dropped from an empty token.
void DropLast(std::string& text, size_t n) {
  text.resize(text.size() > n ? text.size() - n : 0);
}

// A number in a path longer than nine digits would wrap modulo 2^32 and
// could pick an unrelated element, so it is refused.
bool TooManyDigits(const char* text) {
  // Nine digits give at most 999999999, which fits in 32 bits.
  return net::LeadingDigitCount(text) > 9;
}

}  // namespace

MarkupParser::MarkupParser() {
  Reset();
}

void MarkupParser::Reset() {
  // Text still pending goes to the handler before the buffers are emptied. The result is ignored,
  // as there is no longer a parse to stop. From the constructor text_ is empty, so nothing is
  // delivered.
  if (!text_.empty() && handler_) handler_->Characters(text_);
  text_.clear();
  token_.clear();
  entity_.clear();
  result_.clear();
  element_.clear();
  attributeName_.clear();
  attributeCount_ = 0;
  state_ = kContent;
  previous_ = beforePrevious_ = 0;
  characterCount_ = 0;
  inStartTag_ = false;
  // Clearing the stored code is what lets Feed and Finish work again after an error.
  stopped_ = kMarkupOk;
  // stack_ and attributes_ keep their strings for reuse; only the counts say how many entries are
  // in use.
  depth_ = 0;
  namespaces_.clear();
  cdataSpacing_ = 0;
  tree_.Clear();
  elementTable_.fill(0);
  namespaceTable_.fill(0);
}

int MarkupParser::Feed(std::string_view input) {
  if (stopped_) return stopped_;
  // An allocation failure is stored like a handler's error, so the parse does not go on from a
  // half-done step.
  stopped_ = FeedText(input);
  return stopped_;
}

int MarkupParser::FeedText(std::string_view input) {
  try {
    const char* p = input.data();
    const char* const end = p + input.size();
    while (p < end) {
      // Runs of ordinary text go in at once; the state machine would append
      // them one by one with the same result.
      const bool* run = state_ == kContent             ? kRuns.content
                        : state_ == kDoubleQuotedValue ? kRuns.doubleQuoted
                        : state_ == kSingleQuotedValue ? kRuns.singleQuoted
                                                       : nullptr;
      // The table is chosen anew on each round, since the Step before may have changed the state.
      // The other states have no table and go byte by byte.
      if (run) {
        const char* from = p;
        while (p < end && run[static_cast<unsigned char>(*p)]) ++p;
        if (p != from) {
          (state_ == kContent ? text_ : token_).append(from, p - from);
          Remember(from, p - from);
          continue;
        }
      }
      // The rest of this input is dropped without an error, and the zero byte is not counted. The
      // state is kept, so a later Feed carries on from here.
      if (*p == '\0') break;
      ++characterCount_;
      if (const int rc = Step(*p)) return rc;
      ++p;
    }
    return kMarkupOk;
  } catch (const std::bad_alloc&) {
    return kMarkupOutOfMemory;
  } catch (const std::length_error&) {
    return kMarkupOutOfMemory;
  }
}

// Does for a whole run what Step does for one character, so the look-back stays right after bulk
// copying. n must be at least 1. For a run of one character the old previous_ moves to
// beforePrevious_; for "abc" the two become 'b' and 'c'.
void MarkupParser::Remember(const char* run, size_t n) {
  characterCount_ += n;
  beforePrevious_ = n >= 2 ? run[n - 2] : previous_;
  previous_ = run[n - 1];
}

int MarkupParser::Finish() {
  if (stopped_) return stopped_;
  try {
    // A reference cut off by the end of the input is still text: finish it
    // as if a blank had ended it rather than lose it.
    const bool cutReference = state_ == kEntityInContent;
    if (cutReference) {
      if (const int rc = ResolveEntityReference(' ', text_)) return stopped_ = rc;
      state_ = kContent;
    }
    // Pending text is delivered before the checks, so the handler receives it even when the result
    // is 205 or 206.
    if (const int rc = FlushBeforeMarkup()) return stopped_ = rc;
    // Open elements take precedence: input that ends inside a tag with an element still open gives
    // 206, not 205.
    if (xmlMode_ && depth_ > 0) return kMarkupUnbalancedDocument;
    if (cutReference) return kMarkupInvalidEndState;
    return state_ == kContent || state_ == kAfterTag ? kMarkupOk : kMarkupInvalidEndState;
  } catch (const std::bad_alloc&) {
    return kMarkupOutOfMemory;
  } catch (const std::length_error&) {
    return kMarkupOutOfMemory;
  }
}

// One character. A case that sets `again` leaves c to the new state; only a
// character that is not processed again moves the two-character memory.
int MarkupParser::Step(char c) {
  int rc = 0;
  // Goes round again only when a case hands the same character to a new state. Until then
  // previous_ still holds the character before c, which the cases below and EmitTag rely on.
  for (;;) {
    bool again = false;
    switch (state_) {
      case kContent:
        if (c == '\n') {
          text_ += c;
          if (lineWise_) rc = FlushLine();
        } else if (c == '&') {
          entity_.clear();
          state_ = kEntityInContent;
        } else if (c == '<') {
          // Delivered before it is known whether a tag follows. In lenient mode "a < b" therefore
          // reaches the handler in pieces: "a", a blank, and later "< b".
          rc = FlushBeforeMarkup();
          // FlushBeforeMarkup sets 1 when it has split off trailing blanks; the '<' that follows
          // raises it to 2. From then until Reset, a CDATA section gets a blank in front of its
          // text in the tree.
          if (cdataSpacing_ == 1) cdataSpacing_ = 2;
          token_.clear();
          state_ = kAfterOpen;
        } else {
          text_ += c;
        }
        break;
      case kTagName:
        if (IsNameChar(c)) {
          token_ += c;
        } else if (c == '!') {
          token_.clear();
          state_ = kAfterBang;
        } else if (c == '?') {
          token_.clear();
          state_ = kInstruction;
        } else if (c == '/' && previous_ == '<') {
          state_ = kEndTagName;
        } else {
          rc = TakeTagName();
          if (rc) break;
          if (c == '>') {
            rc = EmitTag();
            state_ = kAfterTag;
          } else {
            state_ = kInTag;
          }
        }
        break;
      case kAfterOpen:
        // In lenient mode a '<' followed by anything else is put back as text, and that character
        // is then read as content. Digits are name characters, so "<3" does start a tag.
        if (xmlMode_ || IsNameChar(c) || c == '!' || c == '/' || c == '?') {
          state_ = kTagName;
        } else {
          text_ += '<';
          state_ = kContent;
        }
        again = true;
        break;
      case kInTag:
        // The slash is skipped here but stays in previous_, so a '>' right after it makes the tag
        // empty. In "<br / >" the blank comes between them and the tag counts as a plain start
        // tag.
        if (IsBlank(c) || c == '/') break;
        if (c == '>') {
          rc = EmitTag();
          state_ = kAfterTag;
        } else {
          token_ += c;
          state_ = kAttributeName;
        }
        break;
      case kAttributeName:
        if (!IsBlank(c) && c != '/' && c != '=' && c != '>') {
          token_ += c;
          break;
        }
        // Strict mode wants '=' directly after the name, so neither an attribute without a value
        // nor a blank before '=' is accepted.
        if (xmlMode_ && c != '=') return kMarkupInvalidXml;
        // The name moves out of token_ because token_ collects the value next.
        attributeName_.swap(token_);
        token_.clear();
        if (c == '=') {
          state_ = kAfterEquals;
        } else if (c == '>') {
          rc = AddAttribute();
          if (!rc) rc = EmitTag();
          state_ = kAfterTag;
        } else {
          if (c == '/') rc = AddAttribute();
          state_ = kAfterAttributeName;
        }
        break;
      case kAfterAttributeName:
        if (IsBlank(c)) break;
        if (c == '=') {
          state_ = kAfterEquals;
          break;
        }
        // No '=' came, so the waiting name is stored with an empty value before the next one
        // starts. In "<input checked disabled>" the 'd' stores "checked" and begins "disabled".
        rc = AddAttribute();
        if (rc) break;
        if (c == '>') {
          rc = EmitTag();
          state_ = kAfterTag;
        } else {
          token_ += c;
          state_ = kAttributeName;
        }
        break;
      case kAfterEquals:
        if (IsBlank(c)) {
          if (xmlMode_) return kMarkupInvalidXml;
        } else if (c == '"') {
          state_ = kDoubleQuotedValue;
        } else if (c == '\'') {
          state_ = kSingleQuotedValue;
        } else if (c == '&') {
          entity_.clear();
          state_ = kEntityInUnquotedValue;
        } else if (c == '>') {
          if (xmlMode_) return kMarkupInvalidXml;
          // The attribute has to be stored before EmitTag, which hands the attributes to the
          // handler and the tree. "<a href=>" gives href an empty value.
          rc = AddAttribute();
          if (!rc) rc = EmitTag();
          state_ = kAfterTag;
        } else {
          token_ += c;
          state_ = kUnquotedValue;
        }
        break;
      case kUnquotedValue:
        if (c == '&') {
          entity_.clear();
          state_ = kEntityInUnquotedValue;
        } else if (IsBlank(c) || c == '>') {
          // A slash is taken into an unquoted value until '>' shows that it closed the tag. For
          // "<a b=x/>" the value goes from "x/" to "x", and EmitTag sees the same slash and treats
          // the tag as empty.
          if (c == '>' && previous_ == '/') DropLast(token_, 1);
          rc = AddAttribute();
          if (rc) break;
          if (c == '>') {
            rc = EmitTag();
            state_ = kAfterTag;
          } else {
            state_ = kInTag;
          }
        } else {
          token_ += c;
        }
        break;
      case kAfterTag:
        // Blanks right after a tag are held back and reported as ignorable, line feeds included.
        // The first other character flushes them and is then read as content, so a '<' here can
        // open the next tag.
        if (IsBlank(c)) {
          text_ += c;
        } else {
          rc = FlushWhitespace();
          state_ = kContent;
          again = true;
        }
        break;
      case kSingleQuotedValue:
        if (c == '&') {
          entity_.clear();
          state_ = kEntityInSingleQuotedValue;
        } else if (c == '\'') {
          rc = AddAttribute();
          state_ = kInTag;
        } else {
          token_ += c;
        }
        break;
      case kDoubleQuotedValue:
        if (c == '"') {
          rc = AddAttribute();
          state_ = kInTag;
        } else if (c == '&') {
          entity_.clear();
          state_ = kEntityInDoubleQuotedValue;
        } else {
          token_ += c;
        }
        break;
      case kEndTagName:
        if (IsNameChar(c)) {
          token_ += c;
        } else {
          // The element ends as soon as its name does. For "</a >" the handler has already had
          // EndElement when strict mode refuses the character after the blank.
          rc = EndTag(false);
          state_ = c == '>' ? kAfterTag : kAfterEndTagName;
        }
        break;
      case kEntityInContent:
      case kEntityInUnquotedValue:
      case kEntityInSingleQuotedValue:
      case kEntityInDoubleQuotedValue: {
        if (IsNameChar(c) || c == '#') {
          entity_ += c;
          break;
        }
        static constexpr uint8_t kReturnState[] = {kContent, kUnquotedValue, kSingleQuotedValue,
                                                   kDoubleQuotedValue};
        const uint8_t back = kReturnState[state_ - kEntityInContent];
        // A reference in content is added to text_, one in a value to token_.
        rc = ResolveEntityReference(c, state_ == kEntityInContent ? text_ : token_);
        if (rc) break;
        state_ = back;
        // A ';' belongs to the reference and is used up. Any other character only ended it and
        // must still act in the old state: in "&amp<b>" the '<' opens a tag.
        again = c != ';';
        break;
      }
      case kAfterEndTagName:
        if (xmlMode_) return kMarkupInvalidXml;
        if (c == '>') state_ = kContent;
        break;
      case kAfterBangDash:
        if (c == '-') {
          // Drops the first dash, which kAfterBang had stored in case this was a declaration such
          // as "<!-x>".
          token_.clear();
          state_ = kComment;
        } else {
          token_ += c;
          state_ = kDeclaration;
        }
        break;
      case kComment:
        // Both dashes may have come in an earlier Feed, which is why they are looked up in the
        // two-character memory and not in the input.
        if (c == '>' && previous_ == '-' && beforePrevious_ == '-') {
          DropLast(token_, 2);
          rc = FlushBeforeMarkup();
          if (!rc && handler_) rc = handler_->Comment(token_);
          token_.clear();
          state_ = kAfterTag;
        } else {
          token_ += c;
        }
        break;
      case kInstruction:
        if (c == '>' && previous_ == '?') {
          DropLast(token_, 1);
          rc = FlushBeforeMarkup();
          if (!rc && handler_) rc = handler_->ProcessingInstruction(token_);
          token_.clear();
          state_ = kAfterTag;
        } else {
          token_ += c;
        }
        break;
      case kAfterBang:
        if (c == '[') {
          state_ = kMarkedSectionKeyword;
        } else {
          token_ += c;
          state_ = c == '-' ? kAfterBangDash : kDeclaration;
        }
        break;
      case kDeclaration:
        if (c == '>') {
          rc = FlushBeforeMarkup();
          if (!rc && handler_) rc = handler_->Declaration(token_);
          token_.clear();
          state_ = kAfterTag;
        } else {
          token_ += c;
          // Quotes and brackets hide a '>' from this state. In "<!DOCTYPE a [<!ENTITY b "c">]>"
          // the first '>' lies inside the brackets, and only the last one ends the declaration.
          if (c == '[') state_ = kDeclarationBracketed;
          if (c == '"') state_ = kDeclarationDoubleQuoted;
          if (c == '\'') state_ = kDeclarationSingleQuoted;
        }
        break;
      case kMarkedSectionContent:
        if (c == '>' && previous_ == ']' && beforePrevious_ == ']') {
          // text_ was emptied at the '<', so it holds just this section's content, with the two
          // brackets that closed it at the end.
          DropLast(text_, 2);
          if (handler_) rc = handler_->MarkedSection(token_, text_);
          if (!rc && buildDom_ && token_ == "CDATA") {
            if (depth_ == 0) {
              rc = kMarkupOutOfMemory;
            } else {
              // The tree gets the section's text here directly, because the handler has had it
              // through MarkedSection and must not get it again as Characters.
              if (cdataSpacing_ == 2) stack_[depth_ - 1].text += ' ';
              stack_[depth_ - 1].text += text_;
            }
          }
          token_.clear();
          text_.clear();
          state_ = kContent;
        } else {
          text_ += c;
        }
        break;
      case kMarkedSectionKeyword:
        if (c == '[') {
          state_ = kMarkedSectionContent;
        } else if (!IsBlank(c)) {
          token_ += c;
        }
        break;
      case kDeclarationSingleQuoted:
        token_ += c;
        if (c == '\'') state_ = kDeclaration;
        break;
      case kDeclarationDoubleQuoted:
        token_ += c;
        if (c == '"') state_ = kDeclaration;
        break;
      case kDeclarationBracketed:
        token_ += c;
        if (c == ']') state_ = kDeclaration;
        break;
    }
    if (rc) return rc;
    if (!again) break;
  }
  // Reached only when c is fully dealt with; an error returns above and leaves the memory as it
  // was.
  beforePrevious_ = previous_;
  previous_ = c;
  return kMarkupOk;
}

int MarkupParser::DeliverCharacters(std::string_view text) {
  if (handler_) {
    if (const int rc = handler_->Characters(text)) return rc;
  }
  if (buildDom_) {
    // Outside every element there is no record to hold the text.
    if (depth_ == 0) return text.empty() ? kMarkupOk : kMarkupOutOfMemory;
    // Text is collected per open element and becomes a tree record only in EndTag.
    stack_[depth_ - 1].text.append(text);
  }
  return kMarkupOk;
}

int MarkupParser::FlushAll() {
  if (text_.empty()) return kMarkupOk;
  const int rc = DeliverCharacters(text_);
  text_.clear();
  return rc;
}

int MarkupParser::FlushWhitespace() {
  if (text_.empty()) return kMarkupOk;
  const int rc = handler_ ? handler_->IgnorableWhitespace(text_) : kMarkupOk;
  text_.clear();
  return rc;
}

// Splits pending text in front of markup: "Hi  " goes out as Characters "Hi" and
// IgnorableWhitespace with the two blanks. Trailing blanks do not reach the tree.
int MarkupParser::FlushBeforeMarkup() {
  if (text_.empty()) return kMarkupOk;
  const std::string_view all(text_);
  const size_t keep = TrailingBlankStart(all);
  int rc = keep > 0 ? DeliverCharacters(all.substr(0, keep)) : kMarkupOk;
  if (!rc && keep < all.size() && handler_) {
    rc = handler_->IgnorableWhitespace(all.substr(keep));
    if (cdataSpacing_ == 0) cdataSpacing_ = 1;
  }
  // Cleared only now, since the pieces handed out above are views into text_.
  text_.clear();
  return rc;
}

// Delivers up to the last non-blank and keeps the rest, line feed included, since it may turn out
// to be trailing space before a tag. "Hi \n" delivers "Hi" and keeps " \n"; if "x\n" follows, "
// \nx" is delivered and "\n" kept. A blank line just adds to what is pending.
int MarkupParser::FlushLine() {
  const size_t keep = TrailingBlankStart(text_);
  if (keep == 0) return kMarkupOk;
  const int rc = DeliverCharacters(std::string_view(text_).substr(0, keep));
  text_.erase(0, keep);
  return rc;
}

int MarkupParser::TakeTagName() {
  if (const int rc = FlushAll()) return rc;
  // The name must leave token_, which the attributes are about to use, and stay in element_ until
  // the tag is emitted.
  element_.swap(token_);
  token_.clear();
  attributeName_.clear();
  return kMarkupOk;
}

int MarkupParser::EmitTag() {
  // previous_ is the character before the '>' being processed. After a quoted value it is the
  // quote, so a slash inside the quotes does not make the tag empty.
  if (previous_ != '/') return StartTag(false);
  // EndTag takes its name from token_, so an empty tag supplies its own and is opened and closed
  // in one go.
  token_ = element_;
  if (const int rc = StartTag(true)) return rc;
  return EndTag(true);
}

int MarkupParser::StartTag(bool empty) {
  std::string_view uri;
  std::string_view localName = element_;
  if (xmlMode_) {
    // Keeps depth_ at 128 or less, the last index of elementTable_.
    if (depth_ == kMaxDepth) return kMarkupOutOfMemory;
    if (stack_.size() <= depth_) stack_.emplace_back();
    stack_[depth_].qualifiedName = element_;
    // The entry may be left over from an earlier element at this depth, with its text still in it.
    stack_[depth_].text.clear();
    ++depth_;
    // The tag's own xmlns attributes are already on the list at this point, so they apply to its
    // own name too.
    if (const int rc = ResolveElementName(element_, uri, localName)) return rc;
  }
  if (handler_) {
    inStartTag_ = true;
    const int rc = handler_->StartElement(uri, localName, element_, empty);
    // Reset before the result is looked at, so the attribute getters go back to the tree's cursor
    // even when the handler fails.
    inStartTag_ = false;
    if (rc) return rc;
  }
  if (buildDom_) {
    const uint32_t parent = depth_ > 1 ? elementTable_[depth_ - 1] : 0;
    // This is the record of the innermost declaration in scope, whether or not the element's name
    // uses it; 0 means there is none.
    const uint32_t namespaceRecord = namespaces_.empty() ? 0 : namespaceTable_[namespaces_.size()];
    const uint32_t offset =
        tree_.AppendElement(xmlMode_ ? localName : std::string_view(element_), empty ? -1 : 0,
                            parent, namespaceRecord, static_cast<uint32_t>(attributeCount_));
    // depth_ grows only in strict mode. In lenient mode each start tag becomes the root in turn,
    // while in strict mode the first element keeps that place.
    if (depth_ == 0) {
      tree_.SetRoot(offset);
    } else {
      if (tree_.Root() == 0) tree_.SetRoot(offset);
      elementTable_[depth_] = offset;
    }
    for (size_t i = 0; i < attributeCount_; ++i) {
      uint32_t record = 0;
      // Attribute prefixes are looked up only here, so an unknown one is noticed only when a tree
      // is being built.
      if (const int rc = ResolveAttributeName(attributes_[i].name, record)) return rc;
      tree_.AppendAttribute(attributes_[i].name, attributes_[i].value, record);
    }
  }
  attributeCount_ = 0;
  return kMarkupOk;
}

int MarkupParser::EndTag(bool empty) {
  if (const int rc = FlushAll()) return rc;
  const std::string_view qualifiedName = token_;
  std::string_view uri;
  std::string_view localName = qualifiedName;
  if (xmlMode_) {
    if (const int rc = ResolveElementName(qualifiedName, uri, localName)) return rc;
  }
  if (handler_) {
    if (const int rc = handler_->EndElement(uri, localName, qualifiedName, empty)) return rc;
  }
  // A stray end tag can arrive with nothing open, and then there is no stack entry to touch.
  if (buildDom_ && depth_ >= 1) {
    OpenElement& open = stack_[depth_ - 1];
    const uint32_t element = elementTable_[depth_];
    if (!open.text.empty()) {
      // All the text of an element ends up in one record, whatever stood between its parts:
      // "<a>x<b/>y</a>" gives "xy" for a. It is appended before the end offset is taken, so the
      // element's range covers it.
      tree_.SetField(element, DomTree::kTextField, tree_.AppendText(open.text));
      open.text.clear();
    }
    tree_.SetField(element, DomTree::kEndOffsetField, tree_.Length());
    if (depth_ > 1) {
      const uint32_t parent = elementTable_[depth_ - 1];
      tree_.SetField(parent, DomTree::kChildCountField,
                     tree_.Field(parent, DomTree::kChildCountField) + 1);
    }
  }
  if (xmlMode_) {
    const std::string_view top =
        depth_ > 0 ? std::string_view(stack_[depth_ - 1].qualifiedName) : "";
    // Checked after the handler has had EndElement, so a mismatched end tag is reported there
    // before the parse stops with 201.
    if (qualifiedName != top) return kMarkupUnbalancedTag;
    // Ends the declarations made on this element, last one first. This needs depth_ as it was
    // inside the element, so the decrement comes after the loop.
    while (!namespaces_.empty() && namespaces_.back().depth == depth_) {
      if (handler_) {
        if (const int rc = handler_->EndPrefixMapping(namespaces_.back().prefix)) return rc;
      }
      if (buildDom_)
        tree_.SetField(namespaceTable_[namespaces_.size()], DomTree::kEndOffsetField,
                       tree_.Length());
      namespaces_.pop_back();
    }
    if (depth_ > 0) --depth_;
  }
  // Waits until the end because qualifiedName and localName are views into token_.
  token_.clear();
  return kMarkupOk;
}

int MarkupParser::AddAttribute() {
  int rc = kMarkupOk;
  if (xmlMode_ && attributeName_.size() >= 5 && attributeName_.compare(0, 5, "xmlns") == 0) {
    // "xmlns:m" declares the prefix "m" and plain "xmlns" the empty prefix, which stands for the
    // default namespace. Declarations do not count as attributes of the tag.
    std::string_view prefix(attributeName_);
    prefix.remove_prefix(5);
    if (!prefix.empty() && prefix.front() == ':') prefix.remove_prefix(1);
    rc = DeclareNamespace(prefix, token_);
  } else {
    if (attributeCount_ == kMaxAttributes) return kMarkupOutOfMemory;
    if (attributes_.size() <= attributeCount_) attributes_.emplace_back();
    Attribute& attribute = attributes_[attributeCount_++];
    // Swapping avoids a copy but brings the strings of an earlier tag back into attributeName_ and
    // token_, so both must be cleared below.
    attribute.name.swap(attributeName_);
    attribute.value.swap(token_);
  }
  attributeName_.clear();
  token_.clear();
  return rc;
}

int MarkupParser::DeclareNamespace(std::string_view prefix, std::string_view uri) {
  if (namespaces_.size() == kMaxNamespaces) return kMarkupOutOfMemory;
  // Attributes are read before StartTag raises depth_, so the element that owns this declaration
  // will be at depth_ + 1, the value EndTag compares with.
  namespaces_.push_back({std::string(prefix), std::string(uri), static_cast<uint16_t>(depth_ + 1)});
  const Declaration& added = namespaces_.back();
  if (handler_) {
    if (const int rc = handler_->StartPrefixMapping(added.prefix, added.uri)) return rc;
  }
  if (buildDom_)
    namespaceTable_[namespaces_.size()] = tree_.AppendNamespace(added.prefix, added.uri);
  return kMarkupOk;
}

int MarkupParser::ResolveEntityReference(char ending, std::string& target) {
  // The handler must get the text before the reference first. When target is text_, it is empty
  // from here on and starts again with the replacement.
  if (const int rc = FlushAll()) return rc;
  result_.assign(1, '&');
  result_ += entity_;
  if (ending == ';') result_ += ';';
  // Only these five names are replaced, and only for a tree; other references, numeric ones
  // included, stay as written unless the handler changes them. A lone "&" has an empty name and
  // stays "&".
  if (buildDom_) {
    if (entity_ == "lt")
      result_ = "<";
    else if (entity_ == "gt")
      result_ = ">";
    else if (entity_ == "amp")
      result_ = "&";
    else if (entity_ == "apos")
      result_ = "'";
    else if (entity_ == "quot")
      result_ = "\"";
  }
  if (handler_) {
    if (const int rc = handler_->ResolveEntity(entity_, result_)) return rc;
  }
  entity_.clear();
  target += result_;
  return kMarkupOk;
}

const MarkupParser::Declaration* MarkupParser::FindDeclaration(std::string_view prefix) const {
  // Searches from the end so that an inner declaration hides an outer one with the same prefix.
  for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it)
    if (it->prefix == prefix) return &*it;
  return nullptr;
}

int MarkupParser::ResolveElementName(std::string_view qualifiedName, std::string_view& uri,
                                     std::string_view& localName) {
  // The first colon splits the name, so "a:b:c" has the prefix "a" and the local name "b:c".
  const size_t colon = qualifiedName.find(':');
  if (colon == std::string_view::npos) {
    localName = qualifiedName;
    // A name without a prefix belongs to the default namespace if one is declared; having none is
    // not an error.
    const Declaration* declaration = FindDeclaration({});
    uri = declaration ? std::string_view(declaration->uri) : std::string_view();
    return kMarkupOk;
  }
  localName = qualifiedName.substr(colon + 1);
  if (const Declaration* declaration = FindDeclaration(qualifiedName.substr(0, colon))) {
    uri = declaration->uri;
    return kMarkupOk;
  }
  uri = {};
  if (!(flags_ & kTolerateUnknownElementPrefix)) return kMarkupUnknownElementPrefix;
  if (handler_)
    handler_->Warning(kMarkupUnknownElementPrefix, ErrorText(kMarkupUnknownElementPrefix));
  return kMarkupOk;
}

int MarkupParser::ResolveAttributeName(std::string_view name, uint32_t& record) {
  record = 0;
  const size_t colon = name.find(':');
  // An attribute without a prefix gets record 0: the default namespace applies to elements only.
  if (colon == std::string_view::npos) return kMarkupOk;
  const std::string_view prefix = name.substr(0, colon);
  for (size_t i = namespaces_.size(); i-- > 0;) {
    if (namespaces_[i].prefix == prefix) {
      // List positions count from 0 and the table from 1, hence the added one.
      record = namespaceTable_[i + 1];
      return kMarkupOk;
    }
  }
  if (!(flags_ & kTolerateUnknownAttributePrefix)) return kMarkupUnknownAttributePrefix;
  if (handler_)
    handler_->Warning(kMarkupUnknownAttributePrefix, ErrorText(kMarkupUnknownAttributePrefix));
  return kMarkupOk;
}

size_t MarkupParser::AttributeCount() const {
  return inStartTag_ ? attributeCount_ : tree_.AttributeCount(tree_.Cursor());
}

std::string_view MarkupParser::AttributeName(size_t i) const {
  if (inStartTag_)
    return i < attributeCount_ ? std::string_view(attributes_[i].name) : std::string_view();
  // Without the bound the cast would wrap, and index 2^32 would read attribute 0.
  return i < UINT32_MAX ? tree_.AttributeName(tree_.Cursor(), static_cast<uint32_t>(i))
                        : std::string_view();
}

std::string_view MarkupParser::AttributeValue(size_t i) const {
  if (inStartTag_)
    return i < attributeCount_ ? std::string_view(attributes_[i].value) : std::string_view();
  return i < UINT32_MAX ? tree_.AttributeValue(tree_.Cursor(), static_cast<uint32_t>(i))
                        : std::string_view();
}

bool MarkupParser::IsValidName(std::string_view name) {
  if (name.empty()) return false;
  if (!IsAsciiLetter(name[0]) && name[0] != '_' && name[0] != ':') return false;
  for (const char c : name.substr(1))
    if (!IsNameChar(c)) return false;
  return true;
}

int MarkupParser::SelectXPath(std::string_view path) {
  std::string buffer;
  try {
    // The steps are cut apart in place, so they need a copy that may be written to.
    buffer.assign(path.substr(0, path.find('\0')));
  } catch (const std::bad_alloc&) {
    return kMarkupOutOfMemory;
  }
  // An empty path succeeds and leaves the cursor alone, even when there is no tree.
  if (buffer.empty()) return kMarkupOk;
  if (tree_.Root() == 0) return kMarkupNoTree;
  char* p = buffer.data();
  // "*" with a number selects the record at that offset, and offset 0 selects the root. Any other
  // offset must lie inside the tree and be the start of an element, or the cursor stays put.
  if (*p == '*') {
    const char* digits = p + 1;
    if (TooManyDigits(digits)) return kMarkupInvalidPath;
    const uint32_t offset = net::ParseLeadingDigits(digits);
    if (offset == 0) {
      tree_.SetCursor(tree_.Root());
      return kMarkupOk;
    }
    if (offset >= tree_.Length() || !tree_.IsElementRecord(offset)) return kMarkupInvalidPath;
    tree_.SetCursor(offset);
    return kMarkupOk;
  }
  if (*p == '/') {
    // A leading slash starts at the root, whose name must be the first step: "/a/b" checks that
    // the root is "a" and leaves "b" to EvaluateSteps. Other paths start at the current cursor.
    tree_.SetCursor(tree_.Root());
    ++p;
    if (*p == '\0') return kMarkupOk;
    char* rest = net::CutAtCharacter(p, '/');
    if (!IsValidName(p)) return kMarkupInvalidPath;
    if (tree_.ElementName(tree_.Root()) != p) return kMarkupTopElementMismatch;
    p = rest;
  }
  return EvaluateSteps(p);
}

// Takes one step after another from the cursor. Steps already taken are not undone when a later
// one fails.
int MarkupParser::EvaluateSteps(char* p) {
  for (;;) {
    while (*p == '/') ++p;
    if (*p == '\0') return kMarkupOk;
    // Read anew for each step, since the one before may have moved it. With no cursor, names are
    // still checked but nothing moves.
    const uint32_t cursor = tree_.Cursor();
    // An index is a step of its own, written "/a/[2]/b". In "/a[2]/b" the bracket would be part of
    // the name, which IsValidName refuses.
    if (*p == '[') {
      char* index = p + 1;
      char* after = net::CutAtCharacter(index, ']');
      if (cursor != 0) {
        if (TooManyDigits(index)) return kMarkupInvalidPath;
        const auto child = tree_.Child(cursor, net::ParseLeadingDigits(index));
        if (!child) return kMarkupInvalidPath;
        tree_.SetCursor(*child);
      }
      p = after;
    } else if (IsAsciiLetter(*p) || *p == '_' || *p == ':') {
      char* after = net::CutAtCharacter(p, '/');
      if (!IsValidName(p)) return kMarkupInvalidPath;
      if (cursor != 0) {
        if (const int rc = tree_.FindChild(p)) return rc;
      }
      p = after;
    } else {
      return kMarkupInvalidPath;
    }
  }
}

std::string_view MarkupParser::ErrorText(int code) {
  switch (code) {
    case kMarkupOutOfMemory:
      return "Out of memory.";
    case kMarkupUnbalancedTag:
      return "Unbalanced element tag.";
    case kMarkupUnknownElementPrefix:
      return "Unknown element prefix (can't find namespace).";
    case kMarkupUnknownAttributePrefix:
      return "Unknown attribute prefix (can't find namespace).";
    case kMarkupInvalidXml:
      return "Invalid XML markup.";
    case kMarkupInvalidEndState:
      return "Invalid end state for parser.";
    case kMarkupUnbalancedDocument:
      return "Document contains unbalanced elements.";
    case kMarkupInvalidPath:
      return "Invalid XPath.";
    case kMarkupNoSuchChild:
      return "No such child.";
    case kMarkupTopElementMismatch:
      return "Top element does not match start of path.";
    case kMarkupNoTree:
      return "DOM tree unavailable (set BuildDOM to true and reparse).";
    // kMarkupOk ends up here too, so ask for a text only with an error code.
    default:
      return "xmlpimpl: unknown error";
  }
}

}  // namespace mail
