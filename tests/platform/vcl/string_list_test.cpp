/*
 * Checks the string list: splitting and joining text, sorted lists with their rules for
 * duplicates, name=value lines, comma text and change events. One list type does all of this, and
 * a sorted list chooses the place of each new item itself.
 */
#include "platform/vcl/core/string_list.h"

#include <gtest/gtest.h>

namespace {

using vcl::TDuplicates;
using vcl::TStringList;

TEST(StringList, TextSplitsAtEveryLineBreakAndJoinsWithCrLf) {
  TStringList l;
  // CRLF counts as one break, as do a lone LF and a lone CR. The final break ends "four" and adds
  // no empty item.
  l.SetText("one\r\ntwo\nthree\rfour\r\n");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
  l.SetText("\n\nx");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"", "", "x"}));
}

TEST(StringList, SortedListsFindIgnoreCaseAndHandleDuplicates) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"W3SVC", "Alerter", "snmptrap", "Browser"}) l.Add(s);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"Alerter", "Browser", "snmptrap", "W3SVC"}));
  EXPECT_EQ(l.IndexOf("SNMPTRAP"), 2);
  EXPECT_EQ(l.Add("ALERTER"), 0);  // ignored duplicate
  EXPECT_EQ(l.Count(), 4);
  l.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(l.Add("browser"), vcl::EStringListError);
  l.SetDuplicates(TDuplicates::dupAccept);
  l.Add("browser");
  EXPECT_EQ(l.Count(), 5);
  // A position chosen by the caller could break the order, so a sorted list refuses Insert.
  EXPECT_THROW(l.Insert(0, "x"), vcl::EStringListError);
  EXPECT_THROW(l.Get(5), vcl::EStringListError);
}

TEST(StringList, NamesValuesAndCommaText) {
  TStringList l;
  l.Add("Source1=Disk");
  l.Add("plain");
  EXPECT_EQ(l.Values("source1"), "Disk");
  // The name ends at the first '=', so the value may contain more of them.
  l.SetValues("Other", "x=y");
  EXPECT_EQ(l.Values("Other"), "x=y");
  // Setting an empty value removes the whole line.
  l.SetValues("Source1", "");
  EXPECT_EQ(l.IndexOfName("Source1"), -1);

  struct Case {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"a", "b c", "d,e", "say \"hi\""}, R"(a,"b c","d,e","say ""hi""")"},
      {{"", "x"}, ",x"},
  };
  for (const auto& c : cases) {
    TStringList w;
    for (const auto& s : c.items) w.Add(s);
    EXPECT_EQ(w.CommaText(), c.text);
    TStringList r;
    r.SetCommaText(c.text);
    EXPECT_EQ(r.ToVector(), c.items) << c.text;
  }
}

TEST(StringList, OnChangeFiresOncePerUpdateBlock) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&](vcl::TObject*) { ++changes; };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.EndUpdate();
  // One event for the first Add and one for the whole block, however many items it adds.
  EXPECT_EQ(changes, 2);
  TStringList copy;
  copy.Assign(l);
  EXPECT_EQ(copy.ToVector(), l.ToVector());
}

}  // namespace
