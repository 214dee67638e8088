#pragma once
// The registry back end of the property storage: a section is a registry
// key, a storage key a registry value, below RootKey\RootPath.
//
// Value format by type tag: string REG_SZ (bytes and a NUL), buffer
// REG_BINARY, integer and boolean REG_DWORD (a boolean as 0 or 1), float,
// currency, date-time, point and 64-bit integer a 10-byte REG_BINARY (the
// 16-bit tag, then the 8 value bytes), empty values not written. A load
// brings strings back trimmed, booleans as integers and currencies as
// floats.
//
// The storage's scrambling word is kept beside the root, not in it, as the
// REG_DWORD "<last element of RootPath>.EncryptId" of RootPath's parent key
// (for SOFTWARE\Ombrelec\Vantorel\Application: "Application.EncryptId" in
// SOFTWARE\Ombrelec\Vantorel): a save writes the word it scrambled with, a
// load hands the stored word to the storage before it unscrambles.
//
// A save replaces the whole tree below the root in one registry batch, so a
// process killed in the middle of it leaves the previous settings whole.
// Registry failures are silent: the tree stays empty, or nothing is saved.

#include <cstdint>
#include <string>
#include <string_view>

#include "kits/property_storage.h"
#include "platform/registry/registry.h"

namespace kits {

enum class TpsRegRootKey {
  rkClassesRoot,
  rkCurrentUser,
  rkLocalMachine,
  rkUsers,
  rkPerformanceData,
  rkCurrentConfig,
  rkDynData,
};
VCL_ENUM(TpsRegRootKey, "rkClassesRoot", "rkCurrentUser", "rkLocalMachine", "rkUsers",
         "rkPerformanceData", "rkCurrentConfig", "rkDynData")

class TpsRegData : public TpsStorageData {
  VCL_CLASS(TpsRegData)
 public:
  explicit TpsRegData(vcl::TComponent* owner);
  ~TpsRegData() override;

  TpsRegRootKey RootKey() const { return rootKey_; }
  void SetRootKey(TpsRegRootKey key) { rootKey_ = key; }
  const std::string& RootPath() const { return rootPath_; }
  // Stored without the "\" and "/" at either end.
  void SetRootPath(const std::string& path);
  reg::HKEY GetRootHKey() const;

  // Where the scrambling word is kept: the parent key of RootPath ("" for
  // the root key itself) and the value name.
  std::string EncryptIdKeyPath() const;
  std::string EncryptIdValueName() const;

 protected:
  void InternalLoad() override;
  void InternalSave() override;
  // Runs inside the save's registry batch once everything is written,
  // before the batch is committed.
  virtual void BatchWritten() {}

 private:
  void RecursionLoadKey(reg::HKEY key);
  void RecursionSaveKey(reg::HKEY key);
  void DelKeyContents(reg::HKEY key);
  void RecursionDelKey(reg::HKEY key);
  void loadValue(std::string_view name, reg::DWORD type, std::string_view data);
  void saveValue(reg::HKEY key, const TpsKeyItem& item);

  std::string rootPath_;
  TpsRegRootKey rootKey_ = TpsRegRootKey::rkLocalMachine;
};

}  // namespace kits
