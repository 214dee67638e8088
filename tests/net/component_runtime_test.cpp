// The component runtime: exceptions, the numbered path, GrowText.

#include "net/component_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/grow_text.h"

namespace {

// The exception class that TinetProbe hands out; catching it by this type shows that the
// component's own class was raised.
NET_EINET_CLASS(EinetProbe)

// A core with one text property (1) that refuses "bad" with a code of its
// own, and one method (1) that fails with a code and no text.
class ProbeCore : public net::CoreObject {
 public:
  ProbeCore() : CoreObject(nullptr, nullptr) {}
  // The code that a refused write or method 1 returns. 0 means success, so method 1 works until a
  // test sets this.
  int refuseWith = 0;
  bool giveText = false;

 protected:
  net::CoreArg GetProperty(int number, int) override {
    // The pointer leads into the member value_ and not into a local copy, so it outlives this
    // call; the next accepted write may invalidate it.
    return number == 1 ? net::CoreArg::Text(value_.c_str()) : net::CoreArg{};
  }
  int SetProperty(int number, int, const net::CoreArg& v) override {
    if (number != 1) return kUnknownProperty;
    if (v.text() == "bad") {
      // The text is left in the core before the code is returned, and value_ keeps its former
      // content on a refusal.
      if (giveText) SetErrorText("Refused by the probe.");
      return refuseWith;
    }
    value_ = v.text();
    return 0;
  }
  int DoMethod(int number, net::CoreArg*, int) override { return number == 1 ? refuseWith : 0; }

 private:
  std::string value_;
};

class TinetProbe : public net::TinetCore {
 public:
  // A null core makes AttachCore raise the creation text. The exception then leaves the
  // constructor, so ~TinetProbe does not run for such an object.
  explicit TinetProbe(ProbeCore* core) : TinetCore(nullptr), core_(core) { AttachCore(core, "InetKit Probe: Error creating component"); }
  // Called here and not left to a base destructor, because the overrides of this class are still
  // in force at this point.
  ~TinetProbe() override { DestroyCore(); }
  // Returns the exception instead of throwing it, so the base class can raise a type it does not
  // know.
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override {
    return std::make_exception_ptr(EinetProbe(code, text));
  }
  std::string Value() const { return GetText(1); }
  void SetValue(const std::string& v) { SetText(1, v); }
  void Method() { Call(1, nullptr, 0); }
  // Keeps the concrete type, so that tests can set refuseWith and giveText after construction.
  ProbeCore* core_;
};

TEST(ComponentRuntimeTest, EInetKitMessageIsTheCodeAColonAndTheText) {
  const net::EInetKit e = net::EInetKit::CreateCode(
      116, "RemotePort can't be zero. Please specify a valid service port number.");
  EXPECT_EQ(e.Code, 116);
  EXPECT_EQ(e.Message(), "116: RemotePort can't be zero. Please specify a valid service port number.");
}

TEST(ComponentRuntimeTest, FailedWritesRaiseTheComponentsClassWithTheCoresCodeAndText) {
  struct Case {
    int code;
    bool giveText;
    std::string message;
  };
  // The cases cover the sources of the text: the core's own, the description known for the code
  // with the code in brackets, a fixed one, and the stand-by for a code without a description.
  const Case cases[] = {
      {118, true, "118: Refused by the probe."},
      {10061, false, "10061: [10061] Connection refused"},
      {301, true, "301: Interrupted."},  // 301 and 200 always carry their own texts
      {200, false, "200: Out of memory."},
      {77, false, "77: [77] (no description available)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A new probe for each case keeps the error text of one from reaching the next.
    TinetProbe probe(new ProbeCore);
    probe.core_->refuseWith = c.code;
    probe.core_->giveText = c.giveText;
    try {
      probe.SetValue("bad");
      FAIL() << "no exception";
    } catch (const EinetProbe& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ComponentRuntimeTest, MethodsKeepTheTextOfTheirOperationOrNone) {
  TinetProbe probe(new ProbeCore);
  probe.core_->refuseWith = 10061;
  try {
    probe.Method();
    FAIL();
  } catch (const net::EInetKit& e) {
    // The same code raised by a write carries a description; a method that left no text gets none,
    // and the message ends after the colon.
    EXPECT_EQ(e.Message(), "10061: ");
  }
  // refuseWith is still 10061, but the core refuses just the value "bad", so this write goes
  // through.
  probe.SetValue("kept");
  EXPECT_EQ(probe.Value(), "kept");
}

TEST(ComponentRuntimeTest, TreatErrPrefersTheGivenTextOverTheCoresText) {
  TinetProbe probe(new ProbeCore);
  probe.core_->refuseWith = 5;
  probe.core_->giveText = true;
  // This refusal also leaves "Refused by the probe." in the core, which the TreatErr call with an
  // empty text picks up further down.
  EXPECT_THROW(probe.SetValue("bad"), EinetProbe);
  try {
    probe.TreatErr(7, "given text");
  } catch (const EinetProbe& e) {
    EXPECT_EQ(e.Message(), "7: given text");
  }
  try {
    probe.TreatErr(5, "");
  } catch (const EinetProbe& e) {
    EXPECT_EQ(e.Message(), "5: Refused by the probe.");
  }
}

TEST(ComponentRuntimeTest, ACoreThatCannotBeCreatedRaisesTheCreationText) {
  try {
    TinetProbe probe(nullptr);
    FAIL();
  } catch (const net::EInetKit& e) {
    EXPECT_EQ(e.Code, -1);
    EXPECT_EQ(e.Message(), "-1: InetKit Probe: Error creating component");
  }
}

TEST(ComponentRuntimeTest, NameTablesNumberAlphabeticallyIgnoringCase) {
  constexpr net::NameTable<3> good{"LocalHost", "LocalPort", "remotePath"};
  static_assert(net::names::alphabetical(good));
  // Numbers start at 1, so the third name has number 3.
  static_assert(net::names::number(good, "remotePath") == 3);
  // The names differ first at "o" against "a", so RemotePort stands too early.
  constexpr net::NameTable<2> bad{"RemotePort", "RemotePath"};
  static_assert(!net::names::alphabetical(bad));
}

TEST(GrowTextTest, GrowsByHalfOnTheHeapAndReturnsInline) {
  net::GrowText t;
  EXPECT_EQ(t.Capacity(), 99u);
  std::string fifty(50, 'x');
  // Changing letters make a copy from a wrong offset visible, which fifty equal ones would hide.
  for (int i = 0; i < 50; ++i) fifty[i] = static_cast<char>('A' + i % 26);
  ASSERT_EQ(t.Assign(fifty), 0);
  EXPECT_TRUE(t.IsInline());

  ASSERT_EQ(t.SetLength(150), 0);
  // Half of the requested length is added on top: 150 + 75 = 225.
  EXPECT_EQ(t.Capacity(), 225u);
  EXPECT_FALSE(t.IsInline());
  EXPECT_EQ(std::string(t.c_str(), 50), fifty);
  EXPECT_EQ(t.c_str()[150], '\0');

  // 20 fits the inline room of 99 again, so the text moves back from the heap and is cut to its
  // first 20 characters.
  ASSERT_EQ(t.SetLength(20), 0);
  EXPECT_TRUE(t.IsInline());
  EXPECT_EQ(t.Capacity(), 99u);
  EXPECT_EQ(t.Str(), fifty.substr(0, 20));
  EXPECT_EQ(std::strlen(t.c_str()), 20u);
}

TEST(GrowTextTest, AppendsAcrossTheInlineLimitAndFromItself) {
  net::GrowText t;
  std::string expected;
  // Ten pieces of 2 characters and thirty of 3 make 110, which crosses the inline limit of 99 on
  // the way.
  for (int i = 0; i < 40; ++i) {
    const std::string piece = std::to_string(i) + ",";
    ASSERT_EQ(t.Append(piece.data(), piece.size()), 0);
    expected += piece;
  }
  EXPECT_EQ(t.Str(), expected);
  ASSERT_EQ(t.Append(t.c_str(), t.Length()), 0);  // doubles itself while moving
  EXPECT_EQ(t.Str(), expected + expected);
  // Source and target overlap: characters 1 to 3 move down to 0 to 2, giving ",1,".
  ASSERT_EQ(t.SetLength(3, t.c_str() + 1), 0);  // a copy from inside its own block
  EXPECT_EQ(t.Str(), expected.substr(1, 3));
}

}  // namespace
