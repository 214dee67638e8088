/*
 * Exercises the TpsStorage key tree, both on its own and joined to TMemoryData, a back end that
 * keeps its data in a Journal. Tests write keys by path, move the root section, and check values,
 * section ids and index ranges. Where a back end is attached with SetStorageData, Load ends in
 * InternalLoad, which fills the tree from toLoad, and Save ends in InternalSave, which copies the
 * tree into saved. Scrambling tests fix the word with SetEncryptId first, so results are
 * predictable. The last tests cover activation while a form loads and the order in which linked
 * objects are destroyed.
 */
#include "kits/property_storage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kits/storage_base64.h"
#include "platform/vcl/core/component_loader.h"

namespace {

using namespace kits;

// The absolute path of every key: "\A\B\Key".
std::string sectionPath(const TpsStorage& s, uint32_t id) {
  // Climbs from the section to the top through ParentId, putting each name in front: for B inside
  // A the path grows from "\B" to "\A\B". Id 0 is the top level and gives an empty path.
  std::string path;
  while (id != 0) {
    // The search ends at a match, so the id must belong to a section that exists.
    int i = 0;
    while (s.Sections(i).Id != id) ++i;
    path = "\\" + s.Sections(i).Name + path;
    id = s.Sections(i).ParentId;
  }
  return path;
}

// Lives outside the back end, so a test can still read the counts after the back end has been
// destroyed.
struct Journal {
  int loads = 0, saves = 0;
  std::map<std::string, std::string> toLoad;  // path -> string value
  std::map<std::string, std::string> saved;   // path -> "<tag>:<text>"
};

// A back end in memory: loads strings from the journal, records the whole
// tree at every save.
class TMemoryData : public TpsStorageData {
 public:
  TMemoryData(vcl::TComponent* owner, Journal& j) : TpsStorageData(owner), j_(j) {}
  // Must happen in this destructor: letting go of the storage can trigger a save, and a virtual
  // call made from the base destructor would no longer reach this InternalSave.
  ~TMemoryData() override { releaseStorage(); }

 protected:
  void InternalLoad() override {
    ++j_.loads;
    for (const auto& [path, text] : j_.toLoad) Storage()->WriteString(path, text);
  }
  void InternalSave() override {
    ++j_.saves;
    // Cleared so that saved shows the latest tree, without keys left from an earlier save.
    j_.saved.clear();
    TpsStorage& s = *Storage();
    for (int i = 0; i < s.KeyCount(); ++i) {
      const TpsKeyItem& k = s.Keys(i);
      TpsKeyValueWrapper w;
      // The wrapper holds a mutable pointer, so const is cast away to borrow its text conversion.
      w.PKeyValue = const_cast<TpsKeyValue*>(&k.Value);
      // The tag is the one held at the moment of saving, so a scrambled integer is recorded as
      // "1:..." (a string), not under its own tag.
      j_.saved[sectionPath(s, k.SectionId) + "\\" + k.Name] =
          std::to_string(k.Value.kvType) + ":" + w.GetAsString();
    }
  }

 private:
  Journal& j_;
};

TEST(PropertyStorage, NamesIgnoreLetterCaseAndPathsCreateTheirSections) {
  TpsStorage s(nullptr);
  s.WriteString("Edit4.Text", "x");
  EXPECT_EQ(s.ReadString("EDIT4.TEXT", "-"), "x");
  EXPECT_EQ(s.ReadString("\\edit4.text", "-"), "x") << "top level is the root section";

  s.WriteInteger("A\\B\\Key", 1);
  // The dot in "Edit4.Text" separates nothing; the two sections are A and B, created on the way to
  // Key.
  ASSERT_EQ(s.SectionCount(), 2);
  EXPECT_EQ(sectionPath(s, 2), "\\A\\B");
  // A forward slash separates too and letter case is ignored, so this overwrites Key and leaves
  // two keys in total.
  s.WriteInteger("a/b\\KEY", 2);
  EXPECT_EQ(s.SectionCount(), 2);
  EXPECT_EQ(s.ReadString("\\A\\B\\Key", "-"), "2");
  EXPECT_EQ(s.KeyCount(), 2);
}

TEST(PropertyStorage, SectionIdsGrowByOneAndAreNeverReusedUntilCleared) {
  TpsStorage s(nullptr);
  // Z, A, M and N take ids 1 to 4. The final "a" finds A and takes none.
  for (const char* path : {"Z", "A", "M\\N", "a"}) s.SectionAdd(path);
  // Sorted by parent, then name; ids in creation order.
  std::vector<std::pair<std::string, uint32_t>> seen;
  for (int i = 0; i < s.SectionCount(); ++i)
    seen.emplace_back(s.Sections(i).Name, s.Sections(i).Id);
  // N comes last because its parent M has id 3, while the other three sit at the top level with
  // parent 0.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint32_t>>{
                      {"A", 2}, {"M", 3}, {"Z", 1}, {"N", 4}}));
  s.WriteString("\\Z\\k", "v");
  s.KeyDelete("\\Z\\k");
  s.SectionAdd("Q");
  // The key written and deleted in Z used no id, so Q gets 5.
  EXPECT_EQ(s.SectionMaxId(), 5u);
  s.ClearAll();
  s.SectionAdd("Q");
  EXPECT_EQ(s.Sections(0).Id, 1u);
}

TEST(PropertyStorage, ReadingAMissingKeyGivesTheDefaultAndCreatesNothing) {
  TpsStorage s(nullptr);
  EXPECT_EQ(s.ReadString("S\\T\\missing", "def"), "def");
  EXPECT_FALSE(s.KeyExist("missing"));
  EXPECT_EQ(s.FindKey("S\\missing"), nullptr);
  EXPECT_EQ(s.KeyCount(), 0);
  EXPECT_EQ(s.SectionCount(), 0);
  // An empty path names no key, so it also gives the default.
  EXPECT_EQ(s.ReadString("", "def"), "def");
}

TEST(PropertyStorage, RootSectionMovesAndKeepsItsRanges) {
  TpsStorage s(nullptr);
  s.WriteString("\\Other\\k", "o");
  s.SetRootSection("Form9.psPropSaver1");
  s.WriteString("Edit4.Text", "a");
  s.WriteString("CheckBox1.Checked", "True");
  s.WriteString("\\Top", "t");
  EXPECT_EQ(s.ReadString("\\Form9.psPropSaver1\\Edit4.Text", "-"), "a");
  EXPECT_EQ(s.ReadString("\\Top", "-"), "t");
  // The end index is inclusive: two keys in the root section give a difference of 1. An empty
  // range is marked by -1, as the child sections show below.
  ASSERT_EQ(s.KeyEndIdx() - s.KeyBeginIdx(), 1);
  EXPECT_EQ(s.Keys(s.KeyBeginIdx()).Name, "CheckBox1.Checked");
  EXPECT_EQ(s.SectionChildBeginIdx(), -1);

  s.SetRootSection("\\");  // nothing to resolve: unchanged
  EXPECT_EQ(s.RootSection(), "Form9.psPropSaver1");

  // Moving down does not create a missing section; it has to be added first.
  EXPECT_FALSE(s.ChangeDownRootSection("Sub"));
  s.SectionAdd("Sub");
  EXPECT_EQ(s.SectionChildEndIdx() - s.SectionChildBeginIdx(), 0);
  ASSERT_TRUE(s.ChangeDownRootSection("SUB"));
  // The root path keeps the spelling it was given, though the section was added as "Sub".
  EXPECT_EQ(s.RootSection(), "Form9.psPropSaver1\\SUB");
  EXPECT_EQ(s.KeyBeginIdx(), -1);
  ASSERT_TRUE(s.ChangeUpRootSection());
  EXPECT_EQ(s.RootSection(), "Form9.psPropSaver1");
  EXPECT_EQ(s.ReadString("Edit4.Text", "-"), "a");
  ASSERT_TRUE(s.ChangeUpRootSection());
  EXPECT_EQ(s.RootSection(), "");
  EXPECT_EQ(s.ReadString("Top", "-"), "t");
  EXPECT_FALSE(s.ChangeUpRootSection());
}

TEST(PropertyStorage, RelativeSectionPathsFollowTheRootSection) {
  // The same relative path, looked up twice in a row from two roots, names
  // two sections (a remembered resolution must not leak across roots).
  TpsStorage s(nullptr);
  s.SetRootSection("A");
  s.WriteString("S\\k", "1");
  s.SetRootSection("B");
  s.WriteString("S\\k", "2");
  EXPECT_EQ(s.ReadString("S\\k", "-"), "2");
  s.SetRootSection("A");
  EXPECT_EQ(s.ReadString("S\\k", "-"), "1");
  // A leading backslash ignores the root section, so B's key can be read while the root is A.
  EXPECT_EQ(s.ReadString("\\B\\S\\k", "-"), "2");
}

TEST(PropertyStorage, KeyWrapperFollowsLookupsAndStaysValidAcrossInserts) {
  TpsStorage s(nullptr);
  TpsKeyValue* z = s.FindKey("zz", true);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(s.KeyWrapper().PKeyValue, z);
  // The new names sort before "zz", so its index keeps moving while the pointer z has to stay
  // valid.
  for (int i = 0; i < 100; ++i) s.WriteInteger("k" + std::to_string(i), i);
  // Writes move the wrapper to other keys, so it is set back to z by hand.
  s.KeyWrapper().PKeyValue = z;
  s.KeyWrapper().SetAsString("still here");
  EXPECT_EQ(s.ReadString("ZZ", "-"), "still here");
  // Deleting the key the wrapper points at resets the wrapper, so a later read raises an exception
  // instead of using a dead pointer.
  s.KeyDelete("zz");
  EXPECT_EQ(s.KeyWrapper().PKeyValue, nullptr);
  EXPECT_THROW(s.KeyWrapper().GetAsString(), TpsException);
  EXPECT_EQ(s.KeyCount(), 100);
}

TEST(PropertyStorage, AddEncryptKeyListsAbsolutePathsOnce) {
  TpsStorage s(nullptr);
  // Put into the list directly, without the leading backslash. AddEncryptKey must still recognise
  // the same path and leave this entry as it is.
  s.EncryptKeys()->Add("Form1.x\\k");
  s.AddEncryptKey("\\Form1.x\\k");
  s.AddEncryptKey("Form9.psPropSaver1\\Edit12.Text");
  s.AddEncryptKey("\\FORM9.psPropSaver1\\Edit12.Text");
  EXPECT_EQ(s.EncryptKeys()->ToVector(),
            (std::vector<std::string>{"\\Form9.psPropSaver1\\Edit12.Text", "Form1.x\\k"}));
}

TEST(PropertyStorage, SaveSendsScrambledValuesAndKeepsPlainOnesInMemory) {
  Journal j;
  TpsStorage s(nullptr);
  TMemoryData data(nullptr, j);
  s.SetStorageData(&data);
  // XOR with 0 changes nothing, so the saved text is plain base64 of the tag and data: tag 1 and
  // "5" are the bytes 01 00 35, giving "AQA1".
  s.SetEncryptId(0);
  s.SetRootSection("Form9.psPropSaver1");
  s.WriteString("Edit12.Text", "5");
  s.WriteInteger("Count", 5);
  s.WriteString("Plain", "p");
  s.AddEncryptKey("Form9.psPropSaver1\\Edit12.Text");
  s.AddEncryptKey("Form9.psPropSaver1\\Count");
  // Listed but not in the tree; saving must not create it.
  s.AddEncryptKey("Form9.psPropSaver1\\Missing");
  s.Save();
  EXPECT_EQ(j.saved,
            (std::map<std::string, std::string>{{"\\Form9.psPropSaver1\\Edit12.Text", "1:AQA1"},
                                                {"\\Form9.psPropSaver1\\Count", "1:AwAFAAAAAAAAAA"},
                                                {"\\Form9.psPropSaver1\\Plain", "1:p"}}));
  EXPECT_EQ(s.RootSection(), "Form9.psPropSaver1");
  EXPECT_EQ(s.ReadString("Edit12.Text", "-"), "5");
  // The scrambling was for the back end alone: after the save the key is an integer again.
  ASSERT_NE(s.FindKey("Count"), nullptr);
  EXPECT_EQ(s.FindKey("Count")->kvType, kvtInteger);
  EXPECT_FALSE(s.KeyExist("Missing"));
}

TEST(PropertyStorage, LoadUnscramblesListedKeysAndDropsWhatDoesNotUnscramble) {
  Journal j;
  const uint32_t word = 0x5eed1234;
  // Stale is scrambled with its low 16 bits flipped, so its tag comes back as 1 ^ 0xffff = 0xfffe,
  // which is no known tag. Plain holds "5", a lone base64 character that decodes to nothing. Both
  // are listed, so both are dropped.
  j.toLoad = {
      {"\\S\\Secret", scrambleValue(kvtString, "18:00", word)},
      {"\\S\\Stale", scrambleValue(kvtString, "x", word ^ 0xffff)},
      {"\\S\\Plain", "5"},
      {"\\S\\Unlisted", scrambleValue(kvtString, "y", word)},
  };
  TpsStorage s(nullptr);
  TMemoryData data(nullptr, j);
  s.SetStorageData(&data);
  // The word and the list must be in place before Load, which unscrambles as part of loading.
  s.SetEncryptId(word);
  for (const char* key : {"S\\Secret", "S\\Stale", "S\\Plain"}) s.AddEncryptKey(key);
  s.Load();
  EXPECT_EQ(s.ReadString("\\S\\Secret", "-"), "18:00");
  EXPECT_EQ(s.ReadString("\\S\\Stale", "default"), "default");
  EXPECT_EQ(s.ReadString("\\S\\Plain", "default"), "default");
  EXPECT_EQ(s.ReadString("\\S\\Unlisted", "-"), j.toLoad["\\S\\Unlisted"]);
}

TEST(PropertyStorage, DecryptLeavesShortOrForeignValuesAlone) {
  TpsStorage s(nullptr);
  s.SetEncryptId(0);
  // An integer's tag with one data byte instead of eight.
  s.WriteString("Short", StrToBase64(std::string("\x03\x00\x05", 3)));
  // Not a string or buffer, so there is nothing to unscramble.
  s.WriteInteger("Number", 7);
  EXPECT_FALSE(s.DoDecryptKey("Short"));
  EXPECT_EQ(s.FindKey("Short")->kvType, kvtString);
  EXPECT_EQ(s.ReadString("Short", "-"), "AwAF");
  EXPECT_FALSE(s.DoDecryptKey("Number"));
  EXPECT_FALSE(s.DoDecryptKey("Nothing"));

  s.WritePoint("P", {10, 20});
  s.WriteBuffer("B", "\x01\x02", 2);
  s.DoEncryptKey("P");
  s.DoEncryptKey("B");
  // A scrambled point turns into a string, while a buffer keeps its own tag; unscrambling restores
  // both.
  EXPECT_EQ(s.FindKey("P")->kvType, kvtString);
  EXPECT_EQ(s.FindKey("B")->kvType, kvtBuffer);
  EXPECT_TRUE(s.DoDecryptKey("P"));
  EXPECT_TRUE(s.DoDecryptKey("B"));
  EXPECT_EQ(s.ReadString("P", "-"), "(10,20)");
  EXPECT_EQ(s.FindKey("B")->kvType, kvtBuffer);
  EXPECT_EQ(s.ReadString("B", "-"), "\x01\x02");
}

TEST(PropertyStorage, ActivationDuringFormLoadingWaitsForLoaded) {
  Journal j;
  vcl::TComponent form(nullptr);
  TpsStorage* s = nullptr;
  {
    vcl::TComponentLoader loading(form);
    auto* data = new TMemoryData(&form, j);
    s = new TpsStorage(&form);
    s->SetStorageData(data);
    // While the form is loading this records the wish to be active; the load itself runs when
    // Finish ends the loading state.
    s->SetActive(true);
    EXPECT_TRUE(s->Active());
    EXPECT_EQ(j.loads, 0);
    loading.Finish();
  }
  EXPECT_EQ(j.loads, 1);
  s->SetActive(false);
  EXPECT_EQ(j.saves, 1);
  // Drops soSaveOnClose, which was on by default and caused the save above.
  s->SetOptions({});
  s->SetActive(true);
  EXPECT_EQ(j.loads, 2) << "outside loading it loads at once";
  s->SetActive(false);
  EXPECT_EQ(j.saves, 1) << "no save on close without soSaveOnClose";
}

TEST(PropertyStorage, DestroyingTheFormSavesWhicheverIsFreedFirst) {
  for (bool storageFirst : {false, true}) {
    Journal j;
    auto* form = new vcl::TComponent(nullptr);
    // The one created last is freed first.
    TpsStorage* s = nullptr;
    if (storageFirst) new TMemoryData(form, j);
    s = new TpsStorage(form);
    if (!storageFirst) new TMemoryData(form, j);
    // Components are indexed in creation order, so the back end is at 0 when it was created first
    // and at 1 otherwise.
    s->SetStorageData(static_cast<TpsStorageData*>(form->Components(storageFirst ? 0 : 1)));
    s->SetActive(true);
    s->WriteString("\\Form1.psPropSaver1\\FormPlacement", "0,1,2");
    // Whichever object goes first has to save while the other still exists, and the second must
    // not save again.
    form->Free();
    EXPECT_EQ(j.saves, 1) << storageFirst;
    EXPECT_EQ(j.saved["\\Form1.psPropSaver1\\FormPlacement"], "1:0,1,2") << storageFirst;
  }
}

TEST(PropertyStorage, ClientsLoseAFreedStorage) {
  auto* s = new TpsStorage(nullptr);
  TpsStorageClient client(nullptr);
  client.SetStorage(s);
  EXPECT_EQ(client.Storage(), s);
  s->Free();
  EXPECT_EQ(client.Storage(), nullptr);
}

}  // namespace
