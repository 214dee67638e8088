/*
 * Pins down how TpsKeyValueWrapper stores and converts the tagged value it points at. Values are
 * built with make, which goes through a wrapper's setters, or with rawTag, which sets tag and data
 * bits directly; outcome turns an exception into text, so that tables can list errors beside
 * results. The tests move from the stored bytes to conversions, rounding, variants and Assign. The
 * last one streams a component's published properties into a buffer and back, using TShade and
 * TPanelLike as sample classes.
 */
#include "kits/storage_key_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/convert.h"
#include "platform/runtime/date_time.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"

namespace {

using namespace kits;

// The wrapper merely points at v, so it has to be attached before set runs, and v is returned by
// value once the wrapper is done with.
TpsKeyValue make(std::function<void(TpsKeyValueWrapper&)> set) {
  TpsKeyValue v;
  TpsKeyValueWrapper w;
  w.PKeyValue = &v;
  set(w);
  return v;
}

// Bypassing the setters makes room for values such as the unknown tag 10 or a boolean whose data
// is 5.
TpsKeyValue rawTag(uint16_t tag, int64_t bits) {
  TpsKeyValue v;
  v.kvType = tag;
  v.put(bits);
  return v;
}

// The result as text, or "!" and what was raised.
std::string outcome(const std::function<std::string()>& read) {
  // Conversion errors are reduced to "!convert", so their wording is not tested; storage
  // exceptions keep their full message. Other exceptions pass through and fail the test.
  try {
    return read();
  } catch (const TpsException& e) {
    return "!" + e.Message();
  } catch (const rtl::EConvertError&) {
    return "!convert";
  }
}

// Builds the whole text outcome gives for a refused conversion: its "!" mark, the prefix of the
// error group, and the message with the type name.
std::string err(const char* type) {
  return std::string("!TpsStorage get key value error: Can't read value as ") + type + " type.";
}

TEST(StorageKeyValue, ExceptionMessageCarriesGroupPrefix) {
  EXPECT_STREQ(TpsException(TpsErrorGroup::egGetKeyValue, "x").what(),
               "TpsStorage get key value error: x");
  // The group decides the entire prefix, including which part of the library it names.
  EXPECT_STREQ(TpsException(TpsErrorGroup::egXMLParser, "x").what(), "TpsXMLData parser error: x");
  EXPECT_STREQ(TpsException(TpsErrorGroup::egUnknown, "x").what(), "Storage library error: x");
}

TEST(StorageKeyValue, TagsKeepTheirDataBytes) {
  TpsKeyValue integer = make([](auto& w) { w.SetAsInteger(-2); });
  EXPECT_EQ(integer.kvType, kvtInteger);
  // -2 in 32 bits is 0xfffffffe. It is widened with zeros, not with its sign, so the 64-bit view
  // is positive.
  EXPECT_EQ(integer.get<int64_t>(), 0xfffffffe) << "upper 4 bytes zero";
  TpsKeyValue point = make([](auto& w) { w.SetAsPoint({10, 20}); });
  EXPECT_EQ(point.kvType, kvtPoint);
  // X is in the low four bytes and Y in the high four, so (10,20) reads as 20 * 2^32 + 10.
  EXPECT_EQ(point.get<int64_t>(), int64_t{20} << 32 | 10) << "X then Y";
  TpsKeyValue buffer = make([](auto& w) {
    // Leaves a 7 in the data, so the check below can tell whether SetAsBuffer clears it.
    w.SetAsInteger(7);
    w.SetAsBuffer("a\0b", 3);
  });
  EXPECT_EQ(buffer.kvType, kvtBuffer);
  EXPECT_EQ(buffer.Bytes, std::string("a\0b", 3));
  EXPECT_EQ(buffer.get<int64_t>(), 0) << "old data released";
  EXPECT_EQ(make([](auto& w) { w.SetAsDateTime(1.5); }).kvType, kvtDateTime);
  EXPECT_EQ(make([](auto& w) { w.SetAsInt64(1); }).kvType, kvtInt64);
  EXPECT_EQ(make([](auto& w) { w.SetAsFloat(1); }).kvType, kvtFloat);
}

TEST(StorageKeyValue, ReadsEachTagAsEachType) {
  // Day 45298 plus about 0.38 for the time, so reading it as an integer rounds down to 45298.
  rtl::TDateTime when = rtl::EncodeDate(2024, 1, 7) + rtl::EncodeTime(9, 5, 3, 0);
  // One value with the text expected from each of the four getters. Rounding goes to the even
  // neighbour: 2.5 gives 2 and currency -35000, which is -3.5, gives -4. The 64-bit 0x100000005
  // read as a 32-bit integer keeps its low half, 5. A boolean with data 5 is still True and reads
  // as 1.
  struct Case {
    const char* what;
    TpsKeyValue value;
    std::string asString, asInteger, asInt64, asFloat;
  } cases[] = {
      {"empty", TpsKeyValue{}, "", "0", "0", "0"},
      {"numeric string", make([](auto& w) { w.SetAsString("42"); }), "42", "42", "42", "42"},
      {"text", make([](auto& w) { w.SetAsString("abc"); }), "abc", "!convert", "!convert",
       "!convert"},
      {"buffer", make([](auto& w) { w.SetAsBuffer("xy", 2); }), "xy", err("integer"), err("Int64"),
       err("float")},
      {"integer", make([](auto& w) { w.SetAsInteger(-7); }), "-7", "-7", "-7", "-7"},
      {"float", make([](auto& w) { w.SetAsFloat(2.5); }), "2.5", "2", "2", "2.5"},
      {"currency", rawTag(kvtCurrency, 12345), "1.2345", "1", "1", "1.2345"},
      {"negative currency", rawTag(kvtCurrency, -35000), "-3.5", "-4", "-4", "-3.5"},
      {"date-time", make([&](auto& w) { w.SetAsDateTime(when); }), "07/01/2024 09:05:03", "45298",
       err("Int64"), err("float")},
      {"boolean", rawTag(kvtBoolean, 5), "True", "1", err("Int64"), err("float")},
      {"false", rawTag(kvtBoolean, 0), "False", "0", err("Int64"), err("float")},
      {"point", make([](auto& w) {
         w.SetAsPoint({10, 20});
       }),
       "(10,20)", err("integer"), err("Int64"), err("float")},
      {"int64", make([](auto& w) { w.SetAsInt64(0x100000005); }), "4294967301", "5", "4294967301",
       "4294967301"},
      {"unknown tag", rawTag(10, 1), err("string"), err("integer"), err("Int64"), err("float")},
  };
  for (Case& c : cases) {
    TpsKeyValueWrapper w;
    w.PKeyValue = &c.value;
    EXPECT_EQ(outcome([&] { return w.GetAsString(); }), c.asString) << c.what;
    EXPECT_EQ(outcome([&] { return std::to_string(w.GetAsInteger()); }), c.asInteger) << c.what;
    EXPECT_EQ(outcome([&] { return std::to_string(w.GetAsInt64()); }), c.asInt64) << c.what;
    // Compared as text, so that numbers and errors fit in the same column.
    EXPECT_EQ(outcome([&] { return rtl::FloatToStr(w.GetAsFloat()); }), c.asFloat) << c.what;
  }
}

TEST(StorageKeyValue, RoundsHalvesToEven) {
  // Currency is in ten-thousandths: 25000 is 2.5 and goes to 2, 45000 is 4.5 and goes to 4, and
  // -15000 is -1.5 and goes to -2. 25001 lies just above the half, so it goes up to 3.
  struct Case {
    TpsKeyValue value;
    int32_t expected;
  } cases[] = {
      {make([](auto& w) { w.SetAsFloat(3.5); }), 4},
      {make([](auto& w) { w.SetAsFloat(-2.5); }), -2},
      {rawTag(kvtCurrency, 25000), 2},
      {rawTag(kvtCurrency, 45000), 4},
      {rawTag(kvtCurrency, 25001), 3},
      {rawTag(kvtCurrency, -15000), -2},
  };
  for (Case& c : cases) {
    TpsKeyValueWrapper w;
    w.PKeyValue = &c.value;
    EXPECT_EQ(w.GetAsInteger(), c.expected);
    EXPECT_EQ(w.GetAsInt64(), c.expected);
  }
}

TEST(StorageKeyValue, VariantsMapToTags) {
  // Byte and smallint both end up as integers, and single and double as floats. Date 2 prints as
  // 01/01/1900 because day 0 is 30 December 1899.
  struct Case {
    Variant in;
    uint16_t tag;
    std::string text;
  } cases[] = {
      {Variant{}, kvtEmpty, ""},
      {Variant{TVarType::varNull, 0, 0, {}}, kvtEmpty, ""},
      {Variant{TVarType::varByte, 200, 0, {}}, kvtInteger, "200"},
      {Variant{TVarType::varSmallint, -3, 0, {}}, kvtInteger, "-3"},
      {Variant::Double(0.25), kvtFloat, "0.25"},
      {Variant{TVarType::varSingle, 0, 1.5, {}}, kvtFloat, "1.5"},
      {Variant::Currency(15000), kvtCurrency, "1.5"},
      {Variant::Date(2), kvtDateTime, "01/01/1900"},
      {Variant::Boolean(true), kvtBoolean, "True"},
      {Variant::String("x"), kvtString, "x"},
      // A kind a key cannot hold keeps the tag, with the data released.
      {Variant::Int64(9), kvtInteger, "0"},
  };
  for (const Case& c : cases) {
    TpsKeyValue v = make([&](auto& w) {
      // An earlier value that must not survive: in the Int64 case the integer tag stays, but the
      // text has to be 0 and not 77.
      w.SetAsInteger(77);
      w.SetAsVariant(c.in);
    });
    TpsKeyValueWrapper w;
    w.PKeyValue = &v;
    EXPECT_EQ(v.kvType, c.tag) << c.text;
    EXPECT_EQ(w.GetAsString(), c.text);
  }
  // And back: buffers read as strings, points and Int64 as unassigned.
  TpsKeyValue buffer = make([](auto& w) { w.SetAsBuffer("ab", 2); });
  TpsKeyValue currency = rawTag(kvtCurrency, 15000);
  TpsKeyValue point = make([](auto& w) { w.SetAsPoint({1, 2}); });
  TpsKeyValueWrapper w;
  w.PKeyValue = &buffer;
  EXPECT_EQ(w.GetAsVariant(), Variant::String("ab"));
  w.PKeyValue = &currency;
  EXPECT_EQ(w.GetAsVariant(), Variant::Currency(15000));
  w.PKeyValue = &point;
  EXPECT_TRUE(w.GetAsVariant().IsEmpty());
}

TEST(StorageKeyValue, AssignCopiesOptionsTagAndOwnBytes) {
  TpsKeyValue source = make([](auto& w) { w.SetAsString("plain"); });
  source.Options = 3;
  // Starts with another tag, so Assign has to replace the tag as well as the bytes.
  TpsKeyValue dest = make([](auto& w) { w.SetAsInteger(1); });
  TpsKeyValueWrapper w;
  w.PKeyValue = &dest;
  w.Assign(source);
  // Altering the source afterwards shows that the destination holds bytes of its own.
  source.Bytes = "changed";
  EXPECT_EQ(dest.Options, 3);
  EXPECT_EQ(dest.kvType, kvtString);
  EXPECT_EQ(dest.Bytes, "plain");
}

// Published state to stream: scalars, a nested object and lines.
class TShade : public vcl::TPersistent {
  // The macro declares StaticClass, which is defined below and lists the properties that streaming
  // can see.
  VCL_CLASS(TShade)
 public:
  int32_t Depth = 0;
  double Ratio = 0;
};

class TPanelLike : public vcl::TComponent {
  VCL_CLASS(TPanelLike)
 public:
  using vcl::TComponent::TComponent;
  std::string Caption;
  int64_t Big = 0;
  bool Flag = false;
  TShade Shade;
  vcl::TStringList Lines;
  // Returns the member itself, so reading a stream fills the existing object in place; that is why
  // the property needs no setter. The cast is there because the getter is const.
  TShade* GetShade() const { return const_cast<TShade*>(&Shade); }
  vcl::TStringList* GetLines() const { return const_cast<vcl::TStringList*>(&Lines); }
};

const vcl::TClassInfo& TShade::StaticClass() {
  // Built on the first call and shared from then on, so it does not depend on the order in which
  // globals are initialised.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TShade>("TShade", &vcl::TPersistent::StaticClass())
          .Property("Depth", &TShade::Depth)
          .Property("Ratio", &TShade::Ratio)
          .Build();
  return info;
}

const vcl::TClassInfo& TPanelLike::StaticClass() {
  // Naming the parent's class info brings in inherited properties such as Tag, which the round
  // trip below checks.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPanelLike>("TPanelLike", &vcl::TComponent::StaticClass())
          .Property("Caption", &TPanelLike::Caption)
          .Property("Big", &TPanelLike::Big)
          .Property("Flag", &TPanelLike::Flag)
          .Property("Shade", &TPanelLike::GetShade)
          .Property("Lines", &TPanelLike::GetLines)
          .Build();
  return info;
}

TEST(StorageKeyValue, ComponentsRoundTripThroughABuffer) {
  TPanelLike from(nullptr), to(nullptr);
  from.SetName("Panel1");
  from.Caption = "Alerts";
  // Needs more than 32 bits, so a property cut to an int would show up.
  from.Big = int64_t{1} << 40;
  from.Flag = true;
  from.SetTag(9);
  from.Shade.Depth = 4;
  from.Shade.Ratio = 0.75;
  from.Lines.SetText("one\ntwo");
  to.SetName("Panel2");

  TpsKeyValue v;
  TpsKeyValueWrapper w;
  w.PKeyValue = &v;
  w.SetComponentProps(from);
  ASSERT_EQ(v.kvType, kvtBuffer);
  w.GetComponentProps(to);
  // The name is not carried over: the target stays Panel2 although the source was Panel1.
  EXPECT_EQ(to.Name(), "Panel2");
  EXPECT_EQ(to.Caption, "Alerts");
  EXPECT_EQ(to.Big, from.Big);
  EXPECT_TRUE(to.Flag);
  EXPECT_EQ(to.Tag(), 9);
  EXPECT_EQ(to.Shade.Depth, 4);
  EXPECT_EQ(to.Shade.Ratio, 0.75);
  // Two lines set with "\n" are read back with "\r\n" after each, the last one included.
  EXPECT_EQ(to.Lines.Text(), "one\r\ntwo\r\n");

  // The nested object alone, as a persistent object.
  TShade shade;
  // Replaces the component's data in v, so the read below sees the nested object alone.
  w.SetPersistentProps(from.Shade);
  w.GetPersistentProps(shade);
  EXPECT_EQ(shade.Depth, 4);

  // An empty buffer reads nothing; a damaged one is an error, not a crash.
  w.SetAsBuffer("", 0);
  w.GetPersistentProps(shade);
  // Still 4 from the read before, since an empty buffer leaves the object untouched.
  EXPECT_EQ(shade.Depth, 4);
  // Refills v, which the empty buffer above had cleared, so there is a full stream to cut.
  w.SetComponentProps(from);
  // Two cuts fall close to the start, and the third loses just the last byte.
  for (size_t cut : {size_t{2}, size_t{6}, v.Bytes.size() - 1}) {
    // Cuts a copy, so v keeps its full length for the next round.
    TpsKeyValue damaged = v;
    damaged.Bytes.resize(cut);
    TpsKeyValueWrapper d;
    d.PKeyValue = &damaged;
    EXPECT_THROW(d.GetComponentProps(to), TpsException) << cut;
  }
}

}  // namespace
