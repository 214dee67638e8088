// The property saver on forms without widgets: its line format, the values
// of each property kind through the registry and into another process, the
// window placement, the default-value rule, scrambled keys and the hooks on
// the form's events.

#include "kits/property_saver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kits/registry_storage.h"
#include "kits/storage_base64.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/vcl.h"
#include "tests/kits/kits_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kits;
using kits_test::inChild;
using kits_test::kRoot;
using kits_test::Settings;
using vcl::TObject;

// The form name and saver name set below, joined by a dot. The tests set it as the storage's root
// section so that a bare value name lands where the saver looks.
const std::string kSection = "SaverForm.psPropSaver1";

// A settings form built as the system's forms are: its own handlers first,
// then its components, the saver last, hooked to creation and hiding.
class TSaverForm : public vcl::TForm {
 public:
  // Creation, and with it the first load, is over when this returns, so a test must fill the
  // storage before building the form to see its values loaded. A null storage is allowed. The
  // default options store the placement and also store values equal to their defaults.
  TSaverForm(TpsStorage* storage, const std::string& lines,
             TpsPropSaverOptions options = {TpsPropSaverOption::poStoreFormPlacement,
                                            TpsPropSaverOption::poStoreDefValues})
      : vcl::TForm(nullptr) {
    vcl::TFormLoader loading(*this);
    SetName("SaverForm");
    // Left, top, width and height, so the bounds rectangle is 5, 6, 325, 246. The placement tests
    // rely on these numbers, both in the saved text and as the bounds left in place when a
    // placement is rejected.
    SetBounds(5, 6, 320, 240);
    // Reads Edit4, which is not assigned until later in this constructor, so creation must not be
    // raised before the components exist. The copy shows whether loading came before this handler:
    // 8080 if not, the stored text if so.
    OnCreate = [this](TObject*) { textAtCreate = Edit4->Text(); };
    OnHide = [this](TObject*) { ++hides; };

    CheckBox1 = make<vcl::TCheckBox>("CheckBox1");
    CheckBox1->OnClick = [this](TObject*) { ++clicks; };
    CheckBox2 = make<vcl::TCheckBox>("CheckBox2");
    Edit4 = make<vcl::TEdit>("Edit4");
    // The starting text, and the starting width 60 of Panel13 below, are what tests expect to find
    // again when a line is not loaded.
    Edit4->SetText("8080");
    Edit12 = make<vcl::TEdit>("Edit12");
    Label1 = make<vcl::TLabel>("Label1");
    Memo1 = make<vcl::TMemo>("Memo1");
    Panel13 = make<vcl::TPanel>("Panel13");
    Panel13->SetWidth(60);
    ComboBox1 = make<vcl::TComboBox>("ComboBox1");
    // Three items make index 2 valid for the round trip, and index 0 differs from it, so a load
    // that did nothing would show.
    ComboBox1->Items()->SetText("Low\nNormal\nHigh");
    ComboBox1->SetItemIndex(0);
    MonitoredServerView = make<vcl::TListView>("MonitoredServerView");
    // Built without make, which would also call SetParent with the form.
    Details1 = new vcl::TMenuItem(this);
    Details1->SetName("Details1");

    psPropSaver1 = new TpsPropSaver(this);
    psPropSaver1->SetName("psPropSaver1");
    psPropSaver1->SetStorage(storage);
    psPropSaver1->SetRootSection(kSection);
    psPropSaver1->SetOptions(options);
    psPropSaver1->Properties()->SetText(lines);
    // Set after the storage, section, options and lines, because the load at creation needs all of
    // them in place, and before Finish closes the loading of the form.
    psPropSaver1->SetWhenLoad(TpsPropSaverLoad::wlOnCreate);
    psPropSaver1->SetWhenSave(TpsPropSaverSave::wsOnHide);
    loading.Finish();
  }

  vcl::TCheckBox* CheckBox1;
  vcl::TCheckBox* CheckBox2;
  vcl::TEdit* Edit4;
  vcl::TEdit* Edit12;
  vcl::TLabel* Label1;
  vcl::TMemo* Memo1;
  vcl::TPanel* Panel13;
  vcl::TComboBox* ComboBox1;
  vcl::TListView* MonitoredServerView;
  vcl::TMenuItem* Details1;
  // A test that frees the saver on its own sets this to null afterwards, so that it holds no
  // dangling pointer.
  TpsPropSaver* psPropSaver1;

  // The text of Edit4 as the form's own creation handler saw it.
  std::string textAtCreate;
  // Counts runs of the form's own hide handler, which lets a test tell whether a save came before
  // or after it.
  int hides = 0;
  int clicks = 0;

 private:
  // The form is both owner and parent of what this creates, so tests keep plain pointers and
  // delete none of them.
  template <class T>
  T* make(const char* name) {
    T* c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    return c;
  }
};

// Frees the form at the end of the scope, also when an ASSERT returns early. Keep a single FormPtr
// for a form, since each one calls Free on its pointer.
struct FormPtr {
  TSaverForm* form;
  explicit FormPtr(TSaverForm* f) : form(f) {}
  ~FormPtr() {
    if (form) form->Free();
  }
  TSaverForm* operator->() const { return form; }
};

// One line for each way a value is converted: boolean, text, set, component reference, string
// list, integer, enumeration, a menu item and the form's own property. The last line carries a
// fourth flag, C, which has its value stored scrambled.
const std::string kAllKinds =
    "CheckBox1.Checked\n"
    "Edit4.Text\n"
    "Label1.Font.Style\n"
    "Label1.FocusControl\n"
    "Memo1.Lines\n"
    "Panel13.Width\n"
    "ComboBox1.ItemIndex\n"
    "MonitoredServerView.ViewStyle\n"
    "Details1.Checked\n"
    "WindowState\n"
    "Edit12.Text,\"\",\"\",EPDC\n";

// The starting type is none of the types the tests expect, so a value that was not read fails the
// type comparison instead of passing as an empty string.
struct SavedValue {
  reg::DWORD type = 0xffff;
  std::string data;
};

// Goes to the registry directly and not through a TpsStorage, so the tests see the stored type and
// bytes, including the closing zero of a string and the scrambled form of a value.
SavedValue readSaved(const std::string& name) {
  reg::TRegistry r(reg::KEY_READ);
  r.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  SavedValue v;
  if (r.OpenKeyReadOnly(kRoot + "\\" + kSection)) r.ReadValue(name, v.type, v.data);
  return v;
}

// The warnings (and errors) logged while it lives.
struct SaverLog : testing_support::LogCapture {
  SaverLog() : testing_support::LogCapture(rtl::log::Level::Warning) {}
  std::string all() const { return joined(); }
};

// Every test starts from an empty registry of its own.
class PropertySaver : public testing::Test {
 protected:
  // The members are initialised before this body runs, so saved_ holds the outer value by the time
  // the variable is redirected to the temporary folder. The destructor body puts it back before
  // folder_ is destroyed.
  PropertySaver() { setenv("VANTOREL_REGISTRY", folder_.str().c_str(), 1); }
  ~PropertySaver() override { setenv("VANTOREL_REGISTRY", saved_.c_str(), 1); }

 private:
  // The variable must already be set when the tests start, because a std::string cannot be built
  // from the null that getenv gives for an unset one.
  std::string saved_ = getenv("VANTOREL_REGISTRY");
  testing_support::TempDir folder_;
};

TEST(PropertyLine, ParsesPathDefaultNameAndFlagsByPosition) {
  using enum TpsPropertyType;
  using enum TpsPropertyState;
  // Flags are found by counting from the end: in "Edit4.Text,8080,EPD" the 4th character from the
  // end is a comma, in a line ending ",EPDC" the 5th is. The letters then mean, in order, E for
  // enabled, P, C, U or V for the kind, D, R or W for the direction, and C for scrambled.
  struct Case {
    const char* line;
    const char* name;
    const char* def;
    const char* subst;
    bool enabled;
    TpsPropertyType type;
    TpsPropertyState state;
    bool scrambled;
  } cases[] = {
      {"Edit12.Text,\"\",\"\",EPDC", "Edit12.Text", "", "", true, ptPublished, psNormal, true},
      {"CheckBox1.Checked", "CheckBox1.Checked", "", "", true, ptPublished, psNormal, false},
      {"Edit4.Text,8080,EPD", "Edit4.Text", "8080", "", true, ptPublished, psNormal, false},
      {"Edit4.Text,\"8080\",\"Port\",EPDC", "Edit4.Text", "8080", "Port", true, ptPublished,
       psNormal, true},
      {"Edit4.Text,\"a,b\",EPD", "Edit4.Text", "a,b", "", true, ptPublished, psNormal, false},
      {"Edit4.Text,,ERD", "Edit4.Text", "", "", true, ptPublished, psNormal, false},
      // A Default without flags: its 5th character from the end is a comma,
      // so "8080" is taken as flags (not "E": disabled) and no Default is read.
      {"Edit4.Text,8080", "Edit4.Text", "", "", false, ptPublished, psNormal, false},
      // Neither 4th nor 5th from the end: no flags, and no fields either.
      {"Edit4.Text,80", "Edit4.Text", "", "", true, ptPublished, psNormal, false},
      {"Panel13.Width,EPR", "Panel13.Width", "", "", true, ptPublished, psRead, false},
      {"Panel13.Width,EPW", "Panel13.Width", "", "", true, ptPublished, psWrite, false},
      {"Panel13.Width,xPD", "Panel13.Width", "", "", false, ptPublished, psNormal, false},
      {"Colour,ECD", "Colour", "", "", true, ptCustom, psNormal, false},
      {"Colour,EUD", "Colour", "", "", true, ptUser, psNormal, false},
      {"Colour,EVD", "Colour", "", "", true, ptVariable, psNormal, false},
      {"ab", "ab", "", "", true, ptPublished, psNormal, false},
  };
  for (const Case& c : cases) {
    // A new object for each line, since a reused one can carry over its kind and direction, as the
    // end of this test shows.
    TpsProperty p;
    p.SetAsString(c.line);
    EXPECT_EQ(p.Name, c.name) << c.line;
    EXPECT_EQ(p.DefValue, c.def) << c.line;
    EXPECT_EQ(p.SubstName, c.subst) << c.line;
    // The substitute name, when there is one, is the name used in the data: "Port" in the fourth
    // case, the property path in the others.
    EXPECT_EQ(p.NameInData(), *c.subst ? c.subst : c.name) << c.line;
    EXPECT_EQ(p.Enabled, c.enabled) << c.line;
    EXPECT_EQ(p.PropType, c.type) << c.line;
    EXPECT_EQ(p.State, c.state) << c.line;
    EXPECT_EQ(p.StoreEncrypted, c.scrambled) << c.line;
  }

  // A letter naming no kind or direction keeps the previous line's.
  TpsProperty reused;
  // U and W set user and write. The next line has X and Z in their places, which match nothing, so
  // both stay. A line with no flags at all, such as "C", does go back to published and normal.
  reused.SetAsString("A,EUW");
  reused.SetAsString("B,EXZ");
  EXPECT_EQ(reused.PropType, ptUser);
  EXPECT_EQ(reused.State, psWrite);
  reused.SetAsString("C");
  EXPECT_EQ(reused.PropType, ptPublished);
  EXPECT_EQ(reused.State, psNormal);
}

TEST(PropertyLine, CommaSeparatedParams) {
  EXPECT_EQ(psStringParamsCount(""), 0);
  EXPECT_EQ(psStringParamsCount("7"), 1);
  // The count is the number of commas plus one, so the trailing comma adds an empty fourth field.
  // The empty string is the exception and counts as 0.
  EXPECT_EQ(psStringParamsCount("0,1,-1,"), 4);
  EXPECT_EQ(psStringParams("0,1,-1", 2), "-1");
  // Indexes start at 0. One past the end gives an empty string, the same as an empty field does,
  // so a caller who must tell them apart needs the count.
  EXPECT_EQ(psStringParams("0,1,-1", 3), "");
  EXPECT_EQ(psStringParams("0,,2", 1), "");
}

// Every kind of property goes to the registry as the registry format has
// it, and comes back in another process, loaded before the form's own
// creation handler runs.
TEST_F(PropertySaver, EveryKindRoundTripsThroughTheRegistryIntoANewProcess) {
  // The child has its own storage and form, so nothing it holds in memory can reach the parent and
  // the registry is the one way across. It reports by exit code alone, which is why the checks are
  // all made in the parent.
  int rc = inChild([] {
    Settings s;
    s.storage.SetActive(true);
    FormPtr f(new TSaverForm(&s.storage, kAllKinds));
    f->CheckBox1->SetChecked(true);
    f->Edit4->SetText("443");
    f->Label1->Font()->SetStyle({vcl::TFontStyle::fsBold, vcl::TFontStyle::fsItalic});
    f->Label1->SetFocusControl(f->Edit12);
    f->Memo1->Lines()->SetText("first\r\nsecond");
    f->Panel13->SetWidth(77);
    f->ComboBox1->SetItemIndex(2);
    f->MonitoredServerView->SetViewStyle(vcl::TViewStyle::vsReport);
    f->Details1->SetChecked(true);
    f->SetWindowState(vcl::TWindowState::wsMaximized);
    f->Edit12->SetText("90");
    f->psPropSaver1->SaveValues();
    // Closed inside the child, so the values are in the registry before the parent goes on from
    // its wait and reads them.
    s.storage.Close();
    return true;
  });
  ASSERT_EQ(rc, 0);

  // Strings are stored with their closing zero, so "True" takes 5 bytes. Integers are four bytes,
  // lowest first: 77 is 4d 00 00 00. In the placement, 3 stands for maximized and the last four
  // numbers are left, top, right and bottom, 5+320=325 and 6+240=246. Memo1.Lines is checked after
  // the reload instead.
  struct Expect {
    const char* name;
    reg::DWORD type;
    std::string data;
  } expected[] = {
      {"CheckBox1.Checked", reg::REG_SZ, std::string("True", 5)},
      {"Edit4.Text", reg::REG_SZ, std::string("443", 4)},
      {"Label1.Font.Style", reg::REG_SZ, std::string("[fsBold,fsItalic]", 18)},
      {"Label1.FocusControl", reg::REG_SZ, std::string("Edit12", 7)},
      {"Panel13.Width", reg::REG_DWORD, std::string("\x4d\0\0\0", 4)},
      {"ComboBox1.ItemIndex", reg::REG_DWORD, std::string("\x02\0\0\0", 4)},
      {"MonitoredServerView.ViewStyle", reg::REG_SZ, std::string("vsReport", 9)},
      {"Details1.Checked", reg::REG_SZ, std::string("True", 5)},
      {"WindowState", reg::REG_SZ, std::string("wsMaximized", 12)},
      {"FormPlacement", reg::REG_SZ, std::string("0,3,-1,-1,-1,-1,5,6,325,246", 28)},
  };
  for (const Expect& e : expected) {
    SavedValue raw = readSaved(e.name);
    EXPECT_EQ(raw.type, e.type) << e.name;
    EXPECT_EQ(raw.data, e.data) << e.name;
  }
  SavedValue scrambled = readSaved("Edit12.Text");
  EXPECT_EQ(scrambled.type, reg::REG_SZ);
  EXPECT_EQ(scrambled.data.find("90"), std::string::npos);
  // The closing zero is cut off first, as it is not part of the Base64 text.
  EXPECT_FALSE(Base64ToStr(scrambled.data.substr(0, scrambled.data.size() - 1)).empty());

  Settings s;
  s.storage.SetActive(true);
  // The constructor does the load, so the checks that follow need no call to LoadValues.
  FormPtr f(new TSaverForm(&s.storage, kAllKinds));
  EXPECT_EQ(f->textAtCreate, "443");
  EXPECT_TRUE(f->CheckBox1->Checked());
  EXPECT_EQ(f->clicks, 1);  // set as a click would
  EXPECT_EQ(f->Edit4->Text(), "443");
  EXPECT_EQ(f->Label1->Font()->Style(),
            (vcl::TFontStyles{vcl::TFontStyle::fsBold, vcl::TFontStyle::fsItalic}));
  // Stored as the name "Edit12" and looked up again, so it must point at this form's own control.
  EXPECT_EQ(f->Label1->FocusControl(), f->Edit12);
  EXPECT_EQ(f->Memo1->Lines()->ToVector(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(f->Panel13->Width(), 77);
  EXPECT_EQ(f->ComboBox1->ItemIndex(), 2);
  EXPECT_EQ(f->MonitoredServerView->ViewStyle(), vcl::TViewStyle::vsReport);
  EXPECT_TRUE(f->Details1->Checked());
  EXPECT_EQ(f->Edit12->Text(), "90");

  // Loading again, and saving, keep the scrambled value plain in memory and
  // scrambled in the registry.
  f->Edit12->SetText("");
  f->psPropSaver1->LoadValues();
  EXPECT_EQ(f->Edit12->Text(), "90");
  f->psPropSaver1->SaveValues();
  // Writes the storage out to the registry, which readSaved reads directly. Without it the next
  // check could still be looking at the child's bytes.
  s.storage.Save();
  // Equal bytes mean that the same text scrambles to the same result each time, and that the
  // loaded value was not scrambled a second time.
  EXPECT_EQ(readSaved("Edit12.Text").data, scrambled.data);
  EXPECT_EQ(s.storage.ReadString("\\" + kSection + "\\Edit12.Text", ""), "90");
}

// The placement is read after the lines, so it decides the window state
// whatever "WindowState" said; only ten numbers make a placement.
TEST_F(PropertySaver, PlacementOfTenFieldsWinsOverTheLoadedWindowState) {
  using enum vcl::TWindowState;
  // The second number of the placement gives the state: 1 normal, 2 minimized, 3 maximized. The
  // rejected rows have nine fields, eleven, a word for a number, and a left of 410 beyond a right
  // of 10. Those are dropped whole: the state stays as the WindowState line left it and the bounds
  // stay 5, 6, 325, 246.
  struct Case {
    const char* windowState;
    const char* placement;
    vcl::TWindowState state;
    vcl::TRect bounds;
  } cases[] = {
      {"wsMaximized", "0,1,-1,-1,-1,-1,10,20,410,320", wsNormal, {10, 20, 410, 320}},
      {"wsMaximized", "0,2,-1,-1,-1,-1,10,20,410,320", wsMinimized, {10, 20, 410, 320}},
      {"wsNormal", "0,3,-1,-1,-1,-1,10,20,410,320", wsMaximized, {10, 20, 410, 320}},
      {"wsMaximized", "0,1,-1,-1,-1,-1,10,20,410", wsMaximized, {5, 6, 325, 246}},
      {"wsMaximized", "0,1,-1,-1,-1,-1,10,20,410,320,9", wsMaximized, {5, 6, 325, 246}},
      {"wsMaximized", "0,1,-1,-1,-1,-1,10,20,410,wide", wsMaximized, {5, 6, 325, 246}},
      {"wsMaximized", "0,1,-1,-1,-1,-1,410,20,10,320", wsMaximized, {5, 6, 325, 246}},
  };
  for (const Case& c : cases) {
    Settings s;
    s.storage.SetActive(true);
    s.storage.SetRootSection(kSection);
    s.storage.WriteString("WindowState", c.windowState);
    s.storage.WriteString("FormPlacement", c.placement);
    // Expected in every row, to show that a rejected placement does not cost the other values.
    s.storage.WriteString("Edit4.Text", "443");
    FormPtr f(new TSaverForm(&s.storage, "WindowState\nEdit4.Text"));
    vcl::Application->ProcessMessages();  // the posted maximise
    EXPECT_EQ(f->WindowState(), c.state) << c.placement;
    EXPECT_EQ(f->BoundsRect(), c.bounds) << c.placement;
    EXPECT_EQ(f->Edit4->Text(), "443") << c.placement;
  }
}

TEST_F(PropertySaver, WithoutStoreDefValuesAValueEqualToItsDefaultIsNotStored) {
  Settings s;
  s.storage.SetActive(true);
  const std::string lines = "Edit4.Text,8080,EPD\nEdit12.Text\nCheckBox2.Checked,False,EPD";
  // The empty options turn off both the storing of defaults and the placement, which is why
  // FormPlacement must be missing after the save.
  FormPtr f(new TSaverForm(&s.storage, lines, {}));
  s.storage.SetRootSection(kSection);
  // Values are put in first, after the form has done its load at creation, so the checks below
  // prove that saving a default removes an older value and does not just skip the write. Edit12
  // has no Default in its line, and there an empty text counts as the default.
  s.storage.WriteString("Edit4.Text", "443");
  s.storage.WriteString("Edit12.Text", "30");
  s.storage.WriteString("CheckBox2.Checked", "True");

  f->Edit4->SetText("8080");
  f->Edit12->SetText("");
  f->CheckBox2->SetChecked(false);
  f->psPropSaver1->SaveValues();
  EXPECT_FALSE(s.storage.KeyExist("Edit4.Text"));
  EXPECT_FALSE(s.storage.KeyExist("Edit12.Text"));
  EXPECT_FALSE(s.storage.KeyExist("CheckBox2.Checked"));
  EXPECT_FALSE(s.storage.KeyExist("FormPlacement"));

  // Missing keys: a Default is taken, no Default leaves the control alone.
  f->Edit4->SetText("1");
  f->Edit12->SetText("45");
  f->psPropSaver1->LoadValues();
  EXPECT_EQ(f->Edit4->Text(), "8080");
  EXPECT_EQ(f->Edit12->Text(), "45");

  // With the option on, defaults are stored like any value.
  f->psPropSaver1->SetOptions({TpsPropSaverOption::poStoreDefValues});
  f->Edit4->SetText("8080");
  f->psPropSaver1->SaveValues();
  // The fallback "-" differs from the expected text, so a missing value cannot pass for a stored
  // one.
  EXPECT_EQ(s.storage.ReadString("Edit4.Text", "-"), "8080");
}

// A stored value that does not fit its property is logged and skipped; the
// lines after it (the start-up decisions) and the placement still load.
TEST_F(PropertySaver, ABadValueDoesNotStopTheLinesAfterIt) {
  Settings s;
  s.storage.SetActive(true);
  s.storage.SetRootSection(kSection);
  s.storage.WriteString("Panel13.Width", "wide");
  s.storage.WriteString("CheckBox1.Checked", "Maybe");
  s.storage.WriteString("Label1.Font.Style", "[fsHuge]");
  s.storage.WriteBuffer("Edit4.Text", "\x01", 1);
  s.storage.FindKey("Edit4.Text")->kvType = 12;  // a tag no converter knows
  // Text for an integer property, on a line flagged as scrambled: the conversion fails, and the
  // value must stay out of the log.
  s.storage.WriteString("Label1.Tag", "secret-digits");
  s.storage.WriteString("CheckBox2.Checked", "True");
  s.storage.WriteString("FormPlacement", "0,1,-1,-1,-1,-1,10,20,410,320");
  s.storage.AddEncryptKey("\\" + kSection + "\\Label1.Tag");  // listed: held plain

  // Must exist before the form, because the load that logs the warnings happens inside the form's
  // constructor.
  SaverLog log;
  FormPtr f(new TSaverForm(&s.storage,
                           "Panel13.Width\nCheckBox1.Checked\nLabel1.Font.Style\nEdit4.Text\n"
                           "Label1.Tag,\"\",\"\",EPDC\nCheckBox2.Checked"));
  EXPECT_TRUE(f->CheckBox2->Checked());
  EXPECT_EQ(f->BoundsRect(), (vcl::TRect{10, 20, 410, 320}));
  // Each failed line leaves its control as the constructor set it, with no partial change.
  EXPECT_EQ(f->Panel13->Width(), 60);
  EXPECT_FALSE(f->CheckBox1->Checked());
  EXPECT_TRUE(f->Label1->Font()->Style().Empty());
  EXPECT_EQ(f->Edit4->Text(), "8080");

  std::string warnings = log.all();
  for (const char* path : {"\"Panel13.Width\"", "\"CheckBox1.Checked\"", "\"Label1.Font.Style\"",
                           "\"Edit4.Text\"", "\"Label1.Tag\""})
    EXPECT_NE(warnings.find(path), std::string::npos) << path << "\n" << warnings;
  // The warning for an ordinary line quotes the bad value, while the one for the scrambled line
  // gives its path and leaves the value out.
  EXPECT_NE(warnings.find("wide"), std::string::npos);
  EXPECT_EQ(warnings.find("secret-digits"), std::string::npos) << warnings;
}

TEST_F(PropertySaver, DirectionsDisabledLinesAndPathsThatNameNothing) {
  Settings s;
  s.storage.SetActive(true);
  s.storage.SetRootSection(kSection);
  for (const char* key : {"Edit4.Text", "Edit12.Text", "Panel13.Width", "Edit13.Text"})
    s.storage.WriteString(key, "11");
  // In order: save only, load only, disabled because the first flag is not E, and a path to a
  // control the form does not have.
  FormPtr f(new TSaverForm(&s.storage,
                           "Edit4.Text,,EPW\nEdit12.Text,,EPR\nPanel13.Width,,DPD\nEdit13.Text"));
  EXPECT_EQ(f->Edit4->Text(), "8080");  // save only: not loaded
  EXPECT_EQ(f->Edit12->Text(), "11");
  EXPECT_EQ(f->Panel13->Width(), 60);  // disabled

  f->Edit4->SetText("1");
  f->Edit12->SetText("2");
  f->psPropSaver1->SaveValues();
  EXPECT_EQ(s.storage.ReadString("Edit4.Text", "-"), "1");
  EXPECT_EQ(s.storage.ReadString("Edit12.Text", "-"), "11");  // load only: untouched
  // This value and the next were stored as "11" above, so after the save they have been removed:
  // lines that are disabled or name nothing lose their stored value, unlike the load-only line,
  // which keeps it.
  EXPECT_FALSE(s.storage.KeyExist("Panel13.Width"));
  EXPECT_FALSE(s.storage.KeyExist("Edit13.Text"));
}

TEST_F(PropertySaver, ComponentReferencesAcrossForms) {
  FormPtr other(new TSaverForm(nullptr, ""));
  // Both forms are built with the name SaverForm, so one is renamed to let a lookup by form name
  // tell them apart.
  other->SetName("OtherForm");
  FormPtr f(new TSaverForm(nullptr, ""));
  // With a dot, the first part names a form and the rest a component on it. Without one, the
  // component is looked for on the form passed in. The form name must match in case, and a failed
  // lookup gives null.
  EXPECT_EQ(psFindGlobalComponent("OtherForm.Edit4", f.form), other->Edit4);
  EXPECT_EQ(psFindGlobalComponent("Edit4", f.form), f->Edit4);
  EXPECT_EQ(psFindGlobalComponent("otherform.Edit4", f.form), nullptr);
  EXPECT_EQ(psFindGlobalComponent("OtherForm.Nothing", f.form), nullptr);

  TpsStorage storage(nullptr);
  f->psPropSaver1->SetStorage(&storage);
  f->psPropSaver1->Properties()->SetText("Label1.FocusControl");
  f->Label1->SetFocusControl(other->Edit4);
  f->psPropSaver1->SaveValues();
  // A control on another form is stored with its form's name in front, while one on the same form
  // is stored bare, like "Edit12" in the round trip test.
  EXPECT_EQ(storage.ReadString("Label1.FocusControl", ""), "OtherForm.Edit4");
  f->Label1->SetFocusControl(nullptr);
  f->psPropSaver1->LoadValues();
  EXPECT_EQ(f->Label1->FocusControl(), other->Edit4);
}

TEST_F(PropertySaver, UserCustomAndVariableLines) {
  struct Provider : TpsAddInProperties {
    using TpsAddInProperties::TpsAddInProperties;
    std::vector<std::string> set;
    void GetPropertyValue(TpsPropSaver*, TObject*, Variant& value,
                          const std::string& prop) override {
      value = Variant::Integer(prop == "Width" ? 5 : 0);
    }
    void SetPropertyValue(TpsPropSaver*, TObject* instance, const Variant& value,
                          const std::string& prop) override {
      // The cast relies on the line naming a component's property: "Panel13.Width" arrives as the
      // Panel13 object and the property name "Width".
      set.push_back(static_cast<vcl::TComponent*>(instance)->Name() + "." + prop + "=" +
                    std::to_string(value.VInt));
    }
  } provider(nullptr);
  TpsStorage storage(nullptr);
  FormPtr f(new TSaverForm(&storage, "Panel13.Width,ECD\nLevel,EUD\nScratch,EVD"));
  // The provider and the user handlers are attached after the load at creation, so what they
  // record comes from the explicit calls below.
  f->psPropSaver1->SetCustomProperties(&provider);
  std::vector<std::string> userSet;
  f->psPropSaver1->OnGetUserProperty = [](TObject*, const std::string& name, Variant& v) {
    v = Variant::String(name + "!");
  };
  f->psPropSaver1->OnSetUserProperty = [&](TObject*, const std::string& name, Variant& v) {
    userSet.push_back(name + "=" + v.VString);
  };
  storage.SetRootSection(kSection);
  // Stored beforehand so that the check after the save means something: a variable line's old
  // value is removed, and no handler is asked to set it during the load.
  storage.WriteString("Scratch", "x");
  f->psPropSaver1->SaveValues();
  EXPECT_EQ(storage.ReadString("Panel13.Width", ""), "5");
  EXPECT_EQ(storage.ReadString("Level", ""), "Level!");
  EXPECT_FALSE(storage.KeyExist("Scratch"));

  f->psPropSaver1->LoadValues();
  EXPECT_EQ(provider.set, std::vector<std::string>{"Panel13.Width=5"});
  EXPECT_EQ(userSet, std::vector<std::string>{"Level=Level!"});
}

TEST_F(PropertySaver, HooksWrapTheFormsHandlers) {
  TpsStorage storage(nullptr);
  FormPtr f(new TSaverForm(&storage, "Edit4.Text"));
  std::vector<std::string> saves;
  // Writes down how many hides had been counted when the save began. A save ahead of the form's
  // own handler would give "after 0 hides".
  f->psPropSaver1->OnBeforeSave = [&](TObject*) {
    saves.push_back("after " + std::to_string(f->hides) + " hides");
  };
  // The form's own hide handler runs first, then the save.
  f->Show();
  f->Edit4->SetText("21");
  f->Hide();
  EXPECT_EQ(f->hides, 1);
  EXPECT_EQ(saves, std::vector<std::string>{"after 1 hides"});
  EXPECT_EQ(storage.ReadString("\\" + kSection + "\\Edit4.Text", ""), "21");

  // Moved to the close query: the hide handler is the form's alone again,
  // and a close the form refuses saves nothing.
  saves.clear();
  bool refuse = true;
  // Assigned before the saver moves to the close query, so the saver wraps this handler. Assigning
  // it afterwards would replace the saver's hook.
  f->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = !refuse; };
  f->psPropSaver1->SetWhenSave(TpsPropSaverSave::wsOnClose);
  f->Show();
  f->Hide();
  // The count still goes up, so unhooking the saver left the form's own hide handler in place.
  EXPECT_EQ(f->hides, 2);
  EXPECT_FALSE(f->CloseQuery());
  EXPECT_TRUE(saves.empty());
  refuse = false;
  EXPECT_TRUE(f->CloseQuery());
  EXPECT_EQ(saves.size(), 1u);

  // Freed on its own, the saver gives the form its handler back.
  f->psPropSaver1->Free();
  f->psPropSaver1 = nullptr;
  refuse = true;
  // Both answers are tried, since a handler that was lost would let the form close even while
  // refuse is true. The save count stays at 1 because no hook is left.
  EXPECT_FALSE(f->CloseQuery());
  refuse = false;
  EXPECT_TRUE(f->CloseQuery());
  EXPECT_EQ(saves.size(), 1u);
}

// Loading at creation goes through the application's exception handler;
// without a storage only the two load events are raised.
TEST_F(PropertySaver, HookedLoadFailuresGoToTheApplicationHandler) {
  std::vector<std::string> seen;
  vcl::Application->OnException = [&](TObject*, const std::exception& e) {
    seen.push_back(e.what());
  };
  // The application object outlives this test, and the handler refers to the local list. Declared
  // after that list, this guard clears the handler before the list is destroyed.
  struct Restore {
    ~Restore() { vcl::Application->OnException = nullptr; }
  } restore;

  TpsStorage storage(nullptr);
  {
    FormPtr f(new TSaverForm(&storage, "Edit4.Text"));
    f->psPropSaver1->OnBeforeLoad = [](TObject*) { throw rtl::Exception("no settings"); };
    // Going through manual takes the saver off its earlier event before it is hooked to showing.
    // Creation is already past, so showing the form is what triggers the load that throws.
    f->psPropSaver1->SetWhenLoad(TpsPropSaverLoad::wlManual);
    f->psPropSaver1->SetWhenLoad(TpsPropSaverLoad::wlOnShow);
    f->Show();
    EXPECT_EQ(seen, std::vector<std::string>{"no settings"});
    // The exception must not leave the saver marked as loading.
    EXPECT_TRUE(f->psPropSaver1->States().Empty());
  }

  FormPtr f(new TSaverForm(nullptr, "Edit4.Text"));
  std::vector<std::string> events;
  f->psPropSaver1->OnBeforeLoad = [&](TObject*) { events.push_back("before"); };
  f->psPropSaver1->OnAfterLoad = [&](TObject*) { events.push_back("after"); };
  f->psPropSaver1->LoadValues();
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
}

}  // namespace
