// The alert tokens of notification texts, and the lists and lines the
// actions walk.

#include "engine/text_templates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/actions/recipient_list.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixes each argument but the text and the description, and hands DynamicText a clock that stands
// still, so a test can work out the expected time and date from the same encoded moment.
std::string expand(const std::string& text, const std::string& description = "No reply") {
  const rtl::TDateTime at = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(9, 5, 3, 0);
  return engine::DynamicText(text, "\\\\WEB1", "DOM", "PING", description, [at] { return at; });
}

// Tokens match by exact case. One with no closing mark, or with a name DynamicText does not know,
// stays in the text as it is.
TEST(DynamicText, ReplacesEachTokenInPlace) {
  const rtl::TDateTime at = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(9, 5, 3, 0);
  struct Case {
    std::string text, want;
  } cases[] = {
      {"<%AlertServer%> <%AlertDomain%>", "\\\\WEB1 DOM"},
      {"[<%AlertType%>|<%AlertType%>]", "[PING|PING]"},
      {"<%alerttype%> <%ALERTTYPE%>", "<%alerttype%> <%ALERTTYPE%>"},
      {"Result: <%AlertResult%>.", "Result: No reply."},
      {"<%AlertTime%> <%AlertDate%>", rtl::TimeToStr(at) + " " + rtl::DateToStr(at)},
      {"<%AlertServer", "<%AlertServer"},
      {"<%PageLastUpdated%>", "<%PageLastUpdated%>"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
}

TEST(DynamicText, AValueIsScannedOnlyForTheTokensAfterItsOwn) {
  // Its own token: inserted once (this used to loop for ever).
  EXPECT_EQ(expand("a <%AlertResult%> b <%AlertResult%>", "x<%AlertResult%>y"),
            "a x<%AlertResult%>y b x<%AlertResult%>y");
  // A later row's token inside a value is replaced in its turn, an earlier
  // row's is not.
  EXPECT_EQ(expand("<%AlertServer%>", "R"), "\\\\WEB1");
  // The server's value brings in two tokens. The type's row comes after the server's, so it
  // becomes T; the time's row has already been passed, so its token stays as text.
  EXPECT_EQ(engine::DynamicText("<%AlertServer%>", "<%AlertType%>/<%AlertTime%>", "D", "T", "R",
                                [] { return rtl::TDateTime(0); }),
            "T/<%AlertTime%>");
}

TEST(DynamicText, ReadsTheClockForEachOccurrence) {
  const rtl::TDateTime first = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(23, 59, 59, 0);
  const rtl::TDateTime second = rtl::EncodeDate(2026, 12, 15) + rtl::EncodeTime(0, 0, 1, 0);
  int reads = 0;
  // The clock steps over midnight between its two reads, so a single value used for both tokens
  // would show 23:59:59 twice.
  const std::string text = engine::DynamicText(
      "<%AlertTime%> then <%AlertTime%>", "S", "D", "T", "R",
      [&] { return ++reads == 1 ? first : second; });
  EXPECT_EQ(text, rtl::TimeToStr(first) + " then " + rtl::TimeToStr(second));
  // Exactly one read per token: an extra read would also fail here.
  EXPECT_EQ(reads, 2);
}

TEST(RecipientList, StepsPastEmptyEntriesAndTakesAnOpenTail) {
  EXPECT_THAT(engine::recipientList("ann@x;bob@x;"), ElementsAre("ann@x", "bob@x"));
  EXPECT_THAT(engine::recipientList(";;ann@x;;;bob@x"), ElementsAre("ann@x", "bob@x"));
  // Only zero-length entries are skipped; a lone space counts as a recipient and is not trimmed.
  EXPECT_THAT(engine::recipientList(" ;"), ElementsAre(" "));
  EXPECT_THAT(engine::recipientList(""), IsEmpty());
  EXPECT_THAT(engine::recipientList(";;;"), IsEmpty());
}

TEST(TextLines, SplitAtEveryKindOfLineEnd) {
  EXPECT_THAT(engine::textLines("a\r\nb\rc\nd"), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(engine::textLines("a\r\n"), ElementsAre("a"));
  // After b, the first \r ends its line and the \r\n pair then ends an empty one, hence the last
  // "".
  EXPECT_THAT(engine::textLines("a\n\nb\r\r\n"), ElementsAre("a", "", "b", ""));
  // A line end alone makes one empty line, while an empty text has no lines.
  EXPECT_THAT(engine::textLines("\n"), ElementsAre(""));
  EXPECT_THAT(engine::textLines(""), IsEmpty());
}

}  // namespace
