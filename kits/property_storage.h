#pragma once
// The property storage: a tree of named sections holding typed keys, kept in
// memory, loaded from a back end and written back to it. The property saver
// keeps control properties in it; the registry back end (registry_storage.h)
// persists it.
//
// Paths separate section names with "\" or "/". A key path is an optional
// section path, "\" and the key name: "Key" is in the current root section,
// "\Key" at the top level, "A\B\Key" below the root section and "\A\B\Key"
// below the top level. Names compare without regard to case for A-Z.
//
// Keys listed in EncryptKeys (absolute key paths) are scrambled while they
// are written to the back end and unscrambled when they are loaded; in
// memory they always hold their plain values.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kits/storage_key_value.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"

namespace kits {

class TpsStorageData;

enum class TpsStorageOption { soSaveOnClose, soSaveEmptySection };
VCL_ENUM(TpsStorageOption, "soSaveOnClose", "soSaveEmptySection")
using TpsStorageOptions = vcl::TSet<TpsStorageOption>;

// Whether c separates the names of a section path.
inline bool IsSectionSeparator(char c) {
  return c == '\\' || c == '/';
}

struct TpsSectionItem {
  std::string Name;
  uint32_t Id = 0;
  uint32_t ParentId = 0;  // 0: at the top level
};

struct TpsKeyItem {
  std::string Name;
  uint32_t SectionId = 0;  // 0: at the top level
  TpsKeyValue Value;
};

// (Sender, key path): replaces the built-in scrambling of one key.
using TpsCryptKeyEvent = std::function<void(vcl::TObject* sender, const std::string& key)>;

class TpsStorage : public vcl::TComponent {
  VCL_CLASS(TpsStorage)
 public:
  explicit TpsStorage(vcl::TComponent* owner);
  ~TpsStorage() override;

  // Activating loads the tree (deferred to Loaded while the owner form is
  // loading); deactivating saves it when soSaveOnClose is set. The data
  // stays in memory either way.
  bool Active() const { return active_; }
  void SetActive(bool active);
  void Open();
  void Close();
  // Replaces the tree with the back end's; then unscrambles EncryptKeys.
  void Load();
  // Writes the tree to the back end with EncryptKeys scrambled.
  void Save();
  // Empties the tree and returns to the top level.
  void ClearAll();

  TpsStorageData* StorageData() const { return storageData_; }
  void SetStorageData(TpsStorageData* data);
  TpsStorageOptions Options() const { return options_; }
  void SetOptions(TpsStorageOptions options) { options_ = options; }

  // The scrambling word. The registry back end keeps it beside its root and
  // sets it at every load, so scrambled keys read back in later runs.
  uint32_t EncryptId() const { return encryptId_; }
  void SetEncryptId(uint32_t id) { encryptId_ = id; }
  static uint32_t GenEncryptId();
  // Sorted list of absolute key paths; the setter copies the lines.
  vcl::TStringList* EncryptKeys() const { return encryptKeys_.get(); }
  void SetEncryptKeys(vcl::TStringList* keys);
  // Lists a key for scrambling unless it is listed already (with or without
  // its leading "\"): "\Form9.psPropSaver1\Edit12.Text". A path without a
  // leading separator is taken from the top level. Keys must be listed
  // before the load to be read back in plain form.
  void AddEncryptKey(std::string_view path);

  // The section that relative paths start from ("" = the top level).
  const std::string& RootSection() const { return rootSection_; }
  // Resolved from the top level, missing sections created; an unresolvable
  // path changes nothing.
  void SetRootSection(const std::string& path);
  bool ChangeDownRootSection(std::string_view name);
  bool ChangeUpRootSection();
  bool SectionAdd(std::string_view path);

  // The index of the key, -1 when missing (and not created). On success
  // KeyWrapper() points at its value.
  int KeyFindAddItem(std::string_view path, bool create);
  // The key's value, nullptr when it is missing and not created.
  TpsKeyValue* FindKey(std::string_view path, bool create = false);
  bool KeyExist(std::string_view path) { return KeyFindAddItem(path, false) >= 0; }
  void KeyDelete(std::string_view path);

  std::string ReadString(std::string_view path, const std::string& fallback);
  void WriteString(std::string_view path, std::string_view value);
  void WriteInteger(std::string_view path, int32_t value);
  void WriteFloat(std::string_view path, double value);
  void WriteDateTime(std::string_view path, rtl::TDateTime value);
  void WriteInt64(std::string_view path, int64_t value);
  void WritePoint(std::string_view path, TPoint value);
  void WriteBuffer(std::string_view path, const void* bytes, size_t length);

  // Built-in scrambling of one key (paths resolved like any key path).
  void DoEncryptKey(std::string_view path);
  // False, and the key unchanged, when it is missing or does not hold a
  // value scrambled with EncryptId.
  bool DoDecryptKey(std::string_view path);
  void DoEncryptKeys();
  // After a load: a listed key that does not unscramble is removed, so its
  // reader falls back to its default.
  void DoDecryptKeys();

  // The converter; after a successful key lookup it points at that key.
  TpsKeyValueWrapper& KeyWrapper() { return keyWrapper_; }

  // The tree, for back ends. Keys are sorted by section id, then name;
  // sections by parent id, then name. Ranges are inclusive, -1/-1 when empty.
  int KeyCount() const { return static_cast<int>(keys_.size()); }
  const TpsKeyItem& Keys(int index) const { return *keys_[static_cast<size_t>(index)]; }
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  const TpsSectionItem& Sections(int index) const { return sections_[static_cast<size_t>(index)]; }
  uint32_t SectionMaxId() const { return sectionMaxId_; }
  int SectionIdx() const { return sectionIdx_; }  // -1: the top level
  int KeyBeginIdx() const { return keyBeginIdx_; }
  int KeyEndIdx() const { return keyEndIdx_; }
  int SectionChildBeginIdx() const { return childBeginIdx_; }
  int SectionChildEndIdx() const { return childEndIdx_; }

  vcl::TNotifyEvent OnAfterLoad;
  vcl::TNotifyEvent OnAfterSave;
  vcl::TNotifyEvent OnBeforeLoad;
  vcl::TNotifyEvent OnBeforeSave;
  TpsCryptKeyEvent OnEncryptKey;
  TpsCryptKeyEvent OnDecryptKey;

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  friend class TpsStorageData;
  enum class Start { FromPath, TopLevel, RootSection };
  struct Resolved {
    int index = -1;  // -1: the top level
    uint32_t id = 0;
  };

  bool SectionFind(std::string_view path, bool create, Start start, Resolved& out);
  int findSection(uint32_t parentId, std::string_view name, bool& found) const;
  int lowerKey(uint32_t sectionId, std::string_view name) const;
  uint32_t rootId() const;
  void setRoot(int index);
  void recomputeRanges();
  void StorageDataDestroying();
  void DuplicateCryptKeys(bool keep);
  static std::string absoluteKeyPath(std::string_view entry);

  bool active_ = false;
  bool lazyActive_ = false;
  TpsStorageOptions options_{TpsStorageOption::soSaveOnClose};
  std::string rootSection_;
  TpsStorageData* storageData_ = nullptr;

  // Keys are held by pointer so that a value handed out stays where it is
  // while other keys are inserted before it.
  std::vector<std::unique_ptr<TpsKeyItem>> keys_;
  std::vector<TpsSectionItem> sections_;
  uint32_t sectionMaxId_ = 0;
  int sectionIdx_ = -1;
  int keyBeginIdx_ = -1, keyEndIdx_ = -1;
  int childBeginIdx_ = -1, childEndIdx_ = -1;

  // The last section path resolved for a key and the last key found.
  std::string cacheSectionName_;
  int cacheSectionIdx_ = -1;
  uint32_t cacheSectionId_ = 0;
  bool cacheSectionValid_ = false;
  std::string cacheKeyName_;
  int cacheKeyIdx_ = -1;
  uint32_t cacheKeySectionId_ = 0;

  TpsKeyValueWrapper keyWrapper_;
  uint32_t encryptId_ = 0;
  std::unique_ptr<vcl::TStringList> encryptKeys_;
  // The plain values of EncryptKeys while a save is in progress.
  std::vector<std::unique_ptr<TpsKeyValue>> safeEncryptValues_;
};

// The back end of a storage: a descendant fills InternalLoad/InternalSave.
// A descendant's destructor calls releaseStorage() first, so that a storage
// being destroyed with it still saves through the descendant.
class TpsStorageData : public vcl::TComponent {
  VCL_CLASS(TpsStorageData)
 public:
  explicit TpsStorageData(vcl::TComponent* owner) : vcl::TComponent(owner) {}
  ~TpsStorageData() override;

  TpsStorage* Storage() const { return storage_; }
  void SetStorage(TpsStorage* storage);

  // OnBeforeLoad, InternalLoad, then OnAfterLoad (also after an exception).
  void Load();
  // With the storage's root section at the top level while it runs.
  void Save();

  vcl::TNotifyEvent OnBeforeLoad;
  vcl::TNotifyEvent OnAfterLoad;
  vcl::TNotifyEvent OnBeforeSave;
  vcl::TNotifyEvent OnAfterSave;

 protected:
  virtual void InternalLoad() {}
  virtual void InternalSave() {}
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  void releaseStorage();

 private:
  friend class TpsStorage;
  TpsStorage* storage_ = nullptr;
};

// Base of the storage's users: a reference cleared when the storage goes.
class TpsStorageClient : public vcl::TComponent {
  VCL_CLASS(TpsStorageClient)
 public:
  explicit TpsStorageClient(vcl::TComponent* owner) : vcl::TComponent(owner) {}

  TpsStorage* Storage() const { return storage_; }
  virtual void SetStorage(TpsStorage* storage);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  TpsStorage* storage_ = nullptr;
};

}  // namespace kits
