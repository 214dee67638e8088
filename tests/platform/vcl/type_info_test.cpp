/*
 * Checks property access by name on a sample component that registers one property for each value
 * type the tests need. The class info is built once by the class builder, which links each
 * published name to a field or to a getter and setter. The tests then go through the free
 * functions, such as SetEnumProp and GetOrdProp, and compare the result with the public fields
 * behind them. They cover the kind given to each property, round trips of good values, refusal of
 * texts that do not fit, and the exceptions for misuse.
 */
#include <gtest/gtest.h>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/core/string_list.h"

namespace sample {

// The strings given to VCL_ENUM stand in the order of the members. They are the texts that
// SetEnumProp and GetEnumProp take and return for this type.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
VCL_ENUM(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
VCL_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
using TFontStyles = vcl::TSet<TFontStyle>;

// Its fields are public so that a test can set or read a value directly and compare it with what
// access by name reports.
class TSample : public vcl::TComponent {
  VCL_CLASS(TSample)
 public:
  using TComponent::TComponent;
  // The list is created with the object and belongs to it; link_ is only a reference and is not
  // freed here.
  ~TSample() override { delete lines_; }

  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  vcl::TStrings* Lines() const { return lines_; }
  // Copies the contents instead of taking the pointer, so the caller keeps its own list and lines_
  // stays the same object for life. The argument is dereferenced and must not be null.
  void SetLines(vcl::TStrings* v) { lines_->Assign(*v); }

  bool checked_ = false;
  TWindowState state_ = TWindowState::wsNormal;
  TFontStyles style_;
  int width_ = 0;
  int64_t big_ = 0;
  char letter_ = 'a';
  double ratio_ = 0;
  std::string text_;
  vcl::TComponent* link_ = nullptr;
  vcl::TStringList* lines_ = new vcl::TStringList;
};

// Built on the first call and shared from then on, so pointers to its property records stay
// comparable. The parent's info is fetched while building, which is how Name and Tag become
// reachable through TSample. ReadOnlyWidth gets a getter alone, which makes it refuse writes.
const vcl::TClassInfo& TSample::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSample>("TSample", &TComponent::StaticClass())
          .Property("Checked", &TSample::Checked, &TSample::SetChecked)
          .Property("WindowState", &TSample::state_)
          .Property("Style", &TSample::style_)
          .Property("Width", &TSample::width_)
          .Property("Big", &TSample::big_)
          .Property("Letter", &TSample::letter_)
          .Property("Ratio", &TSample::ratio_)
          .Property("Text", &TSample::text_)
          .Property("Link", &TSample::link_)
          .Property("Lines", &TSample::Lines, &TSample::SetLines)
          .Property("ReadOnlyWidth", [](const TSample& s) { return s.width_ * 2; })
          .Build();
  return info;
}

}  // namespace sample

namespace {

using namespace vcl;
using sample::TSample;

// A bool counts as an enumeration, like a real enum, and int64_t has a kind apart from int. Name
// and Tag are not registered by TSample and are found through its ancestors.
TEST(TypeInfo, KindsFollowTheGettersType) {
  struct Case {
    const char* name;
    TTypeKind kind;
  } cases[] = {
      {"Checked", TTypeKind::tkEnumeration}, {"WindowState", TTypeKind::tkEnumeration},
      {"Style", TTypeKind::tkSet},           {"Width", TTypeKind::tkInteger},
      {"Big", TTypeKind::tkInt64},           {"Letter", TTypeKind::tkChar},
      {"Ratio", TTypeKind::tkFloat},         {"Text", TTypeKind::tkString},
      {"Link", TTypeKind::tkClass},          {"Name", TTypeKind::tkString},
      {"Tag", TTypeKind::tkInt64},
  };
  TSample s(nullptr);
  for (const auto& c : cases) {
    const TPropInfo* p = GetPropInfo(&s, c.name);
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Kind, c.kind) << c.name;
  }
  // Comparing the pointers shows that both spellings find the very same record, not just equal
  // ones.
  EXPECT_EQ(GetPropInfo(&s, "checked"), GetPropInfo(&s, "CHECKED"));
  EXPECT_EQ(GetPropInfo(&s, "Nope"), nullptr);
  // Ancestors' properties come first, each once.
  auto list = TSample::StaticClass().PropList();
  // Guards the indexing below; the two inherited properties and at least one of TSample's own must
  // be there.
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0]->Name, "Name");
  EXPECT_EQ(list[1]->Name, "Tag");
}

// Writes each value through the function for its kind, then reads it back either by name or from
// the field, so that a setter and getter sharing the same mistake do not hide it everywhere.
TEST(TypeInfo, PropertiesSetAndReadByName) {
  TSample s(nullptr);
  TComponent other(nullptr);
  SetEnumProp(&s, "Checked", "True");
  SetEnumProp(&s, "WindowState", "wsMaximized");
  EXPECT_TRUE(SetSetProp(&s, "Style", "[fsBold,fsItalic]"));
  SetOrdProp(&s, "Width", 120);
  // 2 to the 40th does not fit in 32 bits, so a value cut down on its way would show.
  SetInt64Prop(&s, "Big", int64_t{1} << 40);
  SetOrdProp(&s, "Letter", 'Z');
  SetFloatProp(&s, "Ratio", 2.5);
  SetStrProp(&s, "Text", "hello");
  SetObjectProp(&s, "Link", &other);

  EXPECT_TRUE(s.checked_);
  EXPECT_EQ(GetEnumProp(&s, "Checked"), "True");
  EXPECT_EQ(GetEnumProp(&s, "WindowState"), "wsMaximized");
  EXPECT_EQ(GetSetProp(&s, "Style"), "[fsBold,fsItalic]");
  EXPECT_EQ(GetOrdProp(&s, "Width"), 120);
  EXPECT_EQ(GetInt64Prop(&s, "Big"), int64_t{1} << 40);
  EXPECT_EQ(s.letter_, 'Z');
  EXPECT_DOUBLE_EQ(GetFloatProp(&s, "Ratio"), 2.5);
  EXPECT_EQ(GetStrProp(&s, "Text"), "hello");
  EXPECT_EQ(GetObjectProp(&s, "Link"), &other);
  // The getter computes from width_, set to 120 above: 120 * 2 = 240.
  EXPECT_EQ(GetOrdProp(&s, "ReadOnlyWidth"), 240);

  // A string list property reads and writes its whole text.
  auto* lines = static_cast<TStrings*>(GetObjectProp(&s, "Lines"));
  // The second line is given without a line break; reading the text back ends every line with one,
  // hence the extra break after "b".
  lines->SetText("a\r\nb");
  EXPECT_EQ(GetStrProp(lines, "Text"), "a\r\nb\r\n");
}

TEST(TypeInfo, ValuesThatDoNotFitLeaveThePropertyUnchanged) {
  TSample s(nullptr);
  // Starts from a value that is not the default, so a refused write can be told from one that
  // resets the property.
  s.state_ = sample::TWindowState::wsMinimized;
  EXPECT_FALSE(SetEnumProp(&s, "WindowState", "wsHuge"));
  EXPECT_EQ(GetEnumProp(&s, "WindowState"), "wsMinimized");
  EXPECT_TRUE(SetEnumProp(&s, "WindowState", "WSNORMAL"));  // member names ignore case
  EXPECT_FALSE(SetEnumProp(&s, "Checked", "Yes"));

  EXPECT_TRUE(SetSetProp(&s, "Style", "fsUnderline"));  // brackets optional
  // fsBold is a valid member, yet it must not be stored: one unknown name refuses the whole text,
  // and the set keeps fsUnderline from the line before.
  EXPECT_FALSE(SetSetProp(&s, "Style", "[fsBold,fsWide]"));
  EXPECT_EQ(GetSetProp(&s, "Style"), "[fsUnderline]");
  for (const char* empty : {"", "[]", " [ ] "}) {
    EXPECT_TRUE(SetSetProp(&s, "Style", empty)) << empty;
    EXPECT_EQ(GetSetProp(&s, "Style"), "[]");
  }

  // A component of the wrong class is not stored in a class property.
  TStringList notAComponent;
  // Unlike a wrong name, a wrong class raises nothing here; the link just stays null.
  SetObjectProp(&s, "Link", &notAComponent);
  EXPECT_EQ(s.link_, nullptr);

  // Three kinds of misuse raise the same exception: an unknown name, reading an integer as a
  // string, and writing a property that has no setter.
  EXPECT_THROW(GetOrdProp(&s, "Nope"), EPropertyError);
  EXPECT_THROW(GetStrProp(&s, "Width"), EPropertyError);
  EXPECT_THROW(SetOrdProp(&s, "ReadOnlyWidth", 1), EPropertyError);
}

}  // namespace
