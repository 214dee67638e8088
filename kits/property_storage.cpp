/*
 * Keeps a tree of named sections and typed keys in two sorted vectors and moves it between memory
 * and a replaceable back end. Reads and writes go through KeyFindAddItem, which splits the path,
 * finds the section and key by binary search and leaves keyWrapper_ pointing at the value. Keys
 * refer to their section, and sections to their parent, by id, because insertions shift indexes. A
 * save puts scrambled values in place of the listed keys, lets the back end write the tree, then
 * restores the plain values.
 */
#include "kits/property_storage.h"

#include <algorithm>
#include <random>

#include "kits/storage_base64.h"
#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"

namespace kits {

namespace {

// Capacity grows in steps (8 up to 16 entries, 16 up to 64, then a
// quarter) and half of the free entries go after a deletion, so a settings
// tree built key by key neither reallocates at every insert nor keeps the
// memory of keys it has dropped.
template <class T>
void growFor(std::vector<T>& list) {
  // Grows only a full vector: capacity 0 becomes 8, 16 becomes 24, 24 becomes 40 and 100 becomes
  // 125. The elements may move, so callers hold an index, not an iterator, across this call.
  size_t cap = list.capacity();
  if (list.size() < cap) return;
  list.reserve(cap <= 16 ? cap + 8 : cap <= 64 ? cap + 16 : cap + cap / 4);
}

template <class T>
void shrinkAfterDelete(std::vector<T>& list) {
  size_t cap = list.capacity();
  // With capacity 40 and 24 entries left, 16 are free and 32 are kept. With one free entry, 1 / 2
  // is 0, so keep equals cap and nothing is moved.
  size_t keep = list.empty() ? 0 : cap - (cap - list.size()) / 2;
  if (keep == cap) return;
  std::vector<T> smaller;
  smaller.reserve(keep);
  std::move(list.begin(), list.end(), std::back_inserter(smaller));
  list.swap(smaller);
}

template <class T>
void releaseAll(std::vector<T>& list) {
  // clear() would keep the capacity; the swap hands the memory to a temporary that frees it at the
  // end of the statement.
  std::vector<T>().swap(list);
}

}  // namespace

// ---- class information ----------------------------------------------------

const vcl::TClassInfo& TpsStorage::StaticClass() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsStorage>("TpsStorage", &vcl::TComponent::StaticClass())
          .Property("Active", &TpsStorage::Active, &TpsStorage::SetActive)
          .Property("EncryptId", &TpsStorage::EncryptId, &TpsStorage::SetEncryptId)
          .Property("EncryptKeys", &TpsStorage::EncryptKeys, &TpsStorage::SetEncryptKeys)
          .Property("RootSection", &TpsStorage::RootSection, &TpsStorage::SetRootSection)
          .Property("StorageData", &TpsStorage::StorageData, &TpsStorage::SetStorageData)
          .Property("Options", &TpsStorage::Options, &TpsStorage::SetOptions)
          .Build();
  return info;
}

const vcl::TClassInfo& TpsStorageData::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsStorageData>("TpsStorageData", &vcl::TComponent::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TpsStorageClient::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsStorageClient>("TpsStorageClient", &vcl::TComponent::StaticClass())
          .Property("Storage", &TpsStorageClient::Storage, &TpsStorageClient::SetStorage)
          .Build();
  return info;
}

// ---- lifecycle ---------------------------------------------------------------

TpsStorage::TpsStorage(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      encryptId_(GenEncryptId()),
      encryptKeys_(std::make_unique<vcl::TStringList>()) {
  encryptKeys_->SetSorted(true);
  // At design time the storage counts as active from the start; setting the field directly avoids
  // the load that Open would do.
  if (IsDesigning()) active_ = true;
}

TpsStorage::~TpsStorage() {
  // Close may save and so run back end code and event handlers that throw, and an exception
  // leaving a destructor would end the program. The back end is detached last because that save
  // needs it.
  try {
    Close();
  } catch (const std::exception& e) {
    rtl::log::swallowed("TpsStorage: save at destruction", e);
  } catch (...) {
    rtl::log::swallowed("TpsStorage: save at destruction");
  }
  ClearAll();
  SetStorageData(nullptr);
}

uint32_t TpsStorage::GenEncryptId() {
  std::random_device source;
  return static_cast<uint32_t>(source());
}

void TpsStorage::SetActive(bool active) {
  if (active == active_) return;
  if (active)
    Open();
  else
    Close();
}

void TpsStorage::Open() {
  if (active_) return;
  // While a form is being read at run time, properties that Load depends on may not be set yet, so
  // Loaded does the work later. Until then active_ is true although nothing has been loaded. If
  // Load throws here, active_ stays false.
  if (!IsDesigning() && IsLoading())
    lazyActive_ = true;
  else
    Load();
  active_ = true;
}

void TpsStorage::Loaded() {
  vcl::TComponent::Loaded();
  if (lazyActive_) {
    // Cleared first, so that a Load that throws is not repeated by a later call.
    lazyActive_ = false;
    Load();
  }
}

void TpsStorage::Close() {
  // Declared ahead of the early return so that its destructor runs on each way out: already
  // closed, closed now, or left by an exception from Save. In the last case active_ stays true.
  struct ReleaseStream {
    TpsKeyValueWrapper& w;
    ~ReleaseStream() { w.TempClassesActive(false); }
  } release{keyWrapper_};
  if (!active_) return;
  if (options_.Contains(TpsStorageOption::soSaveOnClose) && !IsDesigning()) Save();
  active_ = false;
}

void TpsStorage::Load() {
  // The tree is emptied even without a back end, and before OnBeforeLoad, whose handler therefore
  // finds no keys. Unscrambling has to follow the back end's load, which may set the scrambling
  // word. If that load throws, OnAfterLoad is not fired.
  ClearAll();
  if (OnBeforeLoad) OnBeforeLoad(this);
  if (storageData_) {
    storageData_->Load();
    DoDecryptKeys();
  }
  if (OnAfterLoad) OnAfterLoad(this);
}

void TpsStorage::Save() {
  if (OnBeforeSave) OnBeforeSave(this);
  if (storageData_) {
    // Taken outside the try block, as nothing has changed yet. From DoEncryptKeys on, the tree may
    // hold scrambled values, so both the normal and the failing path restore them.
    DuplicateCryptKeys(true);
    try {
      DoEncryptKeys();
      storageData_->Save();
    } catch (...) {
      DuplicateCryptKeys(false);
      throw;
    }
    DuplicateCryptKeys(false);
  }
  if (OnAfterSave) OnAfterSave(this);
}

void TpsStorage::ClearAll() {
  releaseAll(keys_);
  releaseAll(sections_);
  rootSection_.clear();
  sectionIdx_ = -1;
  keyBeginIdx_ = keyEndIdx_ = -1;
  childBeginIdx_ = childEndIdx_ = -1;
  // Ids start again at 1, since no item is left that refers to an old one.
  sectionMaxId_ = 0;
  cacheSectionValid_ = false;
  cacheKeyIdx_ = -1;
  // It may have pointed into a key that has just been freed.
  keyWrapper_.PKeyValue = nullptr;
}

void TpsStorage::SetStorageData(TpsStorageData* data) {
  if (data == storageData_) return;
  if (storageData_) {
    // The link is held on both sides, so the two pointers are always cleared and set together
    // here.
    storageData_->storage_ = nullptr;
    RemoveFreeNotification(storageData_);
    storageData_ = nullptr;
  }
  if (data) {
    // A back end serves one storage at a time.
    if (data->storage_) data->storage_->SetStorageData(nullptr);
    storageData_ = data;
    data->storage_ = this;
    FreeNotification(data);
  }
}

void TpsStorage::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component && component == storageData_) {
    // Runs while storageData_ is still set, because a Close in there saves through it.
    StorageDataDestroying();
    storageData_ = nullptr;
  }
}

void TpsStorage::StorageDataDestroying() {
  // Saves only when the storage itself is going too; losing just the back end leaves the storage
  // active with its tree in memory.
  if (IsDestroying()) Close();
}

// ---- sections ------------------------------------------------------------------

uint32_t TpsStorage::rootId() const {
  // Id 0 is free to mean the top level because sectionMaxId_ is incremented before use, so the
  // first section gets 1.
  return sectionIdx_ < 0 ? 0 : sections_[static_cast<size_t>(sectionIdx_)].Id;
}

int TpsStorage::findSection(uint32_t parentId, std::string_view name, bool& found) const {
  // The 0 is a dummy that the comparison ignores; the wanted parent and name are captured instead.
  // For a missing name the result is the position where inserting it keeps the order.
  auto it =
      std::lower_bound(sections_.begin(), sections_.end(), 0, [&](const TpsSectionItem& s, int) {
        if (s.ParentId != parentId) return s.ParentId < parentId;
        return rtl::CompareText(s.Name, name) < 0;
      });
  found =
      it != sections_.end() && it->ParentId == parentId && rtl::CompareText(it->Name, name) == 0;
  return static_cast<int>(it - sections_.begin());
}

bool TpsStorage::SectionFind(std::string_view path, bool create, Start start, Resolved& out) {
  if (path.empty()) return false;
  // Noted before the leading separators are stripped, as FromPath uses it to choose the starting
  // point. A path made only of separators names no section and fails.
  bool absolute = IsSectionSeparator(path.front());
  while (!path.empty() && IsSectionSeparator(path.front())) path.remove_prefix(1);
  if (start == Start::FromPath) start = absolute ? Start::TopLevel : Start::RootSection;
  Resolved at;
  if (start == Start::RootSection) at = {sectionIdx_, rootId()};
  if (path.empty()) return false;
  bool created = false;
  size_t pos = 0;
  // Each name is searched under the id found for the one before: for "\A\B", A under id 0, then B
  // under A's id.
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSectionSeparator(path[end])) ++end;
    std::string_view name = path.substr(pos, end - pos);
    bool found = false;
    int idx = findSection(at.id, name, found);
    if (!found) {
      if (!create) return false;
      growFor(sections_);
      sections_.insert(sections_.begin() + idx, {std::string(name), ++sectionMaxId_, at.id});
      // An insertion at or before the current root section moves that section up: with the root at
      // 3, inserting at 2 makes it 4.
      if (sectionIdx_ >= idx) ++sectionIdx_;
      created = true;
    }
    at = {idx, sections_[static_cast<size_t>(idx)].Id};
    // Steps over the separator; after a trailing one pos equals the path's size and the loop ends.
    pos = end + 1;
  }
  if (created) recomputeRanges();
  out = at;
  return true;
}

void TpsStorage::recomputeRanges() {
  // Both vectors are sorted by owner id first, so the root's items form one block that two binary
  // searches delimit. With parent ids 0, 0, 1, 1, 3 and root id 1, the child range is 2 to 3.
  uint32_t id = rootId();
  auto kb = std::partition_point(keys_.begin(), keys_.end(),
                                 [id](const auto& k) { return k->SectionId < id; });
  auto ke =
      std::partition_point(kb, keys_.end(), [id](const auto& k) { return k->SectionId == id; });
  keyBeginIdx_ = kb == ke ? -1 : static_cast<int>(kb - keys_.begin());
  keyEndIdx_ = kb == ke ? -1 : static_cast<int>(ke - keys_.begin()) - 1;
  auto sb = std::partition_point(sections_.begin(), sections_.end(),
                                 [id](const TpsSectionItem& s) { return s.ParentId < id; });
  auto se = std::partition_point(sb, sections_.end(),
                                 [id](const TpsSectionItem& s) { return s.ParentId == id; });
  childBeginIdx_ = sb == se ? -1 : static_cast<int>(sb - sections_.begin());
  childEndIdx_ = sb == se ? -1 : static_cast<int>(se - sections_.begin()) - 1;
}

void TpsStorage::setRoot(int index) {
  sectionIdx_ = index;
  // A cached relative path was resolved from the previous root.
  cacheSectionValid_ = false;
  recomputeRanges();
}

void TpsStorage::SetRootSection(const std::string& path) {
  if (path.empty()) {
    rootSection_.clear();
    setRoot(-1);
    return;
  }
  Resolved r;
  if (!SectionFind(path, true, Start::TopLevel, r)) return;
  rootSection_ = path;
  setRoot(r.index);
}

bool TpsStorage::ChangeDownRootSection(std::string_view name) {
  Resolved r;
  // The lookup creates nothing, so an unknown name leaves the root and its path as they were.
  if (!SectionFind(name, false, Start::RootSection, r)) return false;
  if (rootSection_.empty())
    rootSection_ = name;
  else
    rootSection_ += "\\" + std::string(name);
  setRoot(r.index);
  return true;
}

bool TpsStorage::ChangeUpRootSection() {
  if (sectionIdx_ < 0) return false;
  uint32_t parentId = sections_[static_cast<size_t>(sectionIdx_)].ParentId;
  int parent = -1;
  if (parentId != 0) {
    // Sections are ordered by parent id, not by their own id, so this search has to be linear.
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const TpsSectionItem& s) { return s.Id == parentId; });
    parent = static_cast<int>(it - sections_.begin());
  }
  size_t cut = rootSection_.find_last_of("/\\");
  // "A\B" has its last separator at 1 and becomes "A". When the parent is the top level the path
  // becomes empty, even if it began with a separator.
  rootSection_.resize(cut == std::string::npos || parent < 0 ? 0 : cut);
  setRoot(parent);
  return true;
}

bool TpsStorage::SectionAdd(std::string_view path) {
  Resolved r;
  // Succeeds for an existing section as well; fails only when the path is empty or holds nothing
  // but separators.
  return SectionFind(path, true, Start::FromPath, r);
}

// ---- keys ------------------------------------------------------------------------

int TpsStorage::lowerKey(uint32_t sectionId, std::string_view name) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), 0, [&](const auto& k, int) {
    if (k->SectionId != sectionId) return k->SectionId < sectionId;
    return rtl::CompareText(k->Name, name) < 0;
  });
  return static_cast<int>(it - keys_.begin());
}

int TpsStorage::KeyFindAddItem(std::string_view path, bool create) {
  if (path.empty()) return -1;
  // Only a backslash splits off the key name; a "/" after it stays in the name. "\A\B\Key" splits
  // at 4 into "\A\B" and "Key", "\Key" at 0 leaves section id 0, and "Key" belongs to the root
  // section.
  size_t sep = path.rfind('\\');
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  uint32_t sectionId = 0;
  if (sep == std::string_view::npos) {
    sectionId = rootId();
  } else if (sep > 0) {
    std::string_view sectionPath = path.substr(0, sep);
    // The cached index counts only while the section found there still has the cached id. An
    // insertion that shifts it makes the test fail, and the path is resolved again.
    if (cacheSectionValid_ && rtl::CompareText(cacheSectionName_, sectionPath) == 0 &&
        cacheSectionIdx_ >= 0 && cacheSectionIdx_ < SectionCount() &&
        sections_[static_cast<size_t>(cacheSectionIdx_)].Id == cacheSectionId_) {
      sectionId = cacheSectionId_;
    } else {
      Resolved r;
      if (!SectionFind(sectionPath, create, Start::FromPath, r)) return -1;
      cacheSectionName_ = sectionPath;
      cacheSectionIdx_ = r.index;
      cacheSectionId_ = r.id;
      cacheSectionValid_ = true;
      sectionId = r.id;
    }
  }

  int idx = -1;
  // The name is compared with the cache and then with the key now at that index, because inserting
  // other keys shifts positions without updating the cache.
  if (cacheKeyIdx_ >= 0 && cacheKeyIdx_ < KeyCount() && cacheKeySectionId_ == sectionId &&
      rtl::CompareText(cacheKeyName_, name) == 0) {
    const TpsKeyItem& k = *keys_[static_cast<size_t>(cacheKeyIdx_)];
    if (k.SectionId == sectionId && rtl::CompareText(k.Name, name) == 0) idx = cacheKeyIdx_;
  }
  if (idx < 0) {
    int at = lowerKey(sectionId, name);
    bool found = at < KeyCount() && keys_[static_cast<size_t>(at)]->SectionId == sectionId &&
                 rtl::CompareText(keys_[static_cast<size_t>(at)]->Name, name) == 0;
    if (!found) {
      if (!create) return -1;
      growFor(keys_);
      auto item = std::make_unique<TpsKeyItem>();
      item->Name = name;
      item->SectionId = sectionId;
      keys_.insert(keys_.begin() + at, std::move(item));
      // Needed for an insertion into another section too, since it can shift the root section's
      // block.
      recomputeRanges();
    }
    idx = at;
    cacheKeyName_ = name;
    cacheKeyIdx_ = idx;
    cacheKeySectionId_ = sectionId;
  }
  // When -1 is returned the wrapper keeps its earlier target, so callers test the index before
  // using it.
  keyWrapper_.PKeyValue = &keys_[static_cast<size_t>(idx)]->Value;
  return idx;
}

TpsKeyValue* TpsStorage::FindKey(std::string_view path, bool create) {
  int idx = KeyFindAddItem(path, create);
  return idx < 0 ? nullptr : &keys_[static_cast<size_t>(idx)]->Value;
}

void TpsStorage::KeyDelete(std::string_view path) {
  int idx = KeyFindAddItem(path, false);
  if (idx < 0) return;
  // The lookup has just pointed the wrapper at this value, which the erase frees.
  keyWrapper_.PKeyValue = nullptr;
  keys_.erase(keys_.begin() + idx);
  shrinkAfterDelete(keys_);
  cacheKeyIdx_ = -1;
  recomputeRanges();
}

std::string TpsStorage::ReadString(std::string_view path, const std::string& fallback) {
  if (KeyFindAddItem(path, false) < 0) return fallback;
  return keyWrapper_.GetAsString();
}

void TpsStorage::WriteString(std::string_view path, std::string_view value) {
  // Like the other writers, creates missing sections and the key, then stores through the wrapper
  // the lookup has set. A path that cannot be resolved, such as an empty one, is ignored without
  // an error.
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsString(value);
}

void TpsStorage::WriteInteger(std::string_view path, int32_t value) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsInteger(value);
}

void TpsStorage::WriteFloat(std::string_view path, double value) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsFloat(value);
}

void TpsStorage::WriteDateTime(std::string_view path, rtl::TDateTime value) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsDateTime(value);
}

void TpsStorage::WriteInt64(std::string_view path, int64_t value) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsInt64(value);
}

void TpsStorage::WritePoint(std::string_view path, TPoint value) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsPoint(value);
}

void TpsStorage::WriteBuffer(std::string_view path, const void* bytes, size_t length) {
  if (KeyFindAddItem(path, true) >= 0) keyWrapper_.SetAsBuffer(bytes, length);
}

// ---- scrambling --------------------------------------------------------------------

std::string TpsStorage::absoluteKeyPath(std::string_view entry) {
  if (!entry.empty() && entry.front() == '\\') return std::string(entry);
  // "A\Key" becomes "\A\Key", so a listed key does not depend on the current root section.
  return "\\" + std::string(entry);
}

void TpsStorage::SetEncryptKeys(vcl::TStringList* keys) {
  if (keys == encryptKeys_.get()) return;
  if (keys)
    encryptKeys_->Assign(*keys);
  else
    encryptKeys_->Clear();
}

void TpsStorage::AddEncryptKey(std::string_view path) {
  if (path.empty()) return;
  std::string full = absoluteKeyPath(path);
  // Both spellings name the same key; listed twice, it would be scrambled twice in one save.
  if (encryptKeys_->IndexOf(full) < 0 && encryptKeys_->IndexOf(full.substr(1)) < 0)
    encryptKeys_->Add(full);
}

void TpsStorage::DoEncryptKey(std::string_view path) {
  // FindKey also points keyWrapper_ at this value, so the setters below overwrite the key just
  // read.
  TpsKeyValue* v = FindKey(path);
  if (!v) return;
  // Strings and buffers live in Bytes, other kinds in the Data array, which is taken whole. The
  // kind goes into the scrambled value because an integer, for example, is stored back as a string
  // and would otherwise lose its type.
  bool text = v->kvType == kvtString || v->kvType == kvtBuffer;
  std::string data =
      text ? v->Bytes : std::string(reinterpret_cast<const char*>(v->Data.data()), v->Data.size());
  std::string scrambled = scrambleValue(v->kvType, data, encryptId_);
  if (v->kvType == kvtBuffer)
    keyWrapper_.SetAsBuffer(scrambled.data(), scrambled.size());
  else
    keyWrapper_.SetAsString(scrambled);
}

bool TpsStorage::DoDecryptKey(std::string_view path) {
  TpsKeyValue* v = FindKey(path);
  if (!v || (v->kvType != kvtString && v->kvType != kvtBuffer)) return false;
  std::optional<TpsScrambledValue> plain = unscrambleValue(v->Bytes, encryptId_);
  // Nothing has been changed up to here, so a failure leaves the key as it was.
  if (!plain) return false;
  keyWrapper_.Clear();
  // The tag brings back the kind that the key had before it was scrambled.
  v->kvType = plain->tag;
  if (plain->tag == kvtString || plain->tag == kvtBuffer)
    v->Bytes = std::move(plain->data);
  else
    std::copy_n(plain->data.begin(), v->Data.size(), v->Data.begin());
  return true;
}

void TpsStorage::DoEncryptKeys() {
  for (int i = 0; i < encryptKeys_->Count(); ++i) {
    std::string path = absoluteKeyPath(encryptKeys_->Get(i));
    // A handler replaces the built-in scrambling rather than adding to it.
    if (OnEncryptKey)
      OnEncryptKey(this, path);
    else
      DoEncryptKey(path);
  }
}

void TpsStorage::DoDecryptKeys() {
  for (int i = 0; i < encryptKeys_->Count(); ++i) {
    std::string path = absoluteKeyPath(encryptKeys_->Get(i));
    // With a handler set, the removal below does not apply; the handler decides what becomes of
    // the key.
    if (OnDecryptKey)
      OnDecryptKey(this, path);
    else if (!DoDecryptKey(path))
      // Scrambled with another word, written in plain or damaged: its
      // content cannot be trusted, so its reader takes the default.
      KeyDelete(path);
  }
}

void TpsStorage::DuplicateCryptKeys(bool keep) {
  if (keep) {
    safeEncryptValues_.clear();
    // One slot for each list entry, matched by position; a missing key leaves its slot null. The
    // list has to keep its entries and order until the values are put back.
    safeEncryptValues_.resize(static_cast<size_t>(encryptKeys_->Count()));
    for (int i = 0; i < encryptKeys_->Count(); ++i)
      if (TpsKeyValue* v = FindKey(absoluteKeyPath(encryptKeys_->Get(i))))
        safeEncryptValues_[static_cast<size_t>(i)] = std::make_unique<TpsKeyValue>(*v);
    return;
  }
  size_t n = std::min(safeEncryptValues_.size(), static_cast<size_t>(encryptKeys_->Count()));
  for (size_t i = 0; i < n; ++i)
    if (safeEncryptValues_[i])
      if (TpsKeyValue* v = FindKey(absoluteKeyPath(encryptKeys_->Get(static_cast<int>(i)))))
        *v = *safeEncryptValues_[i];
  safeEncryptValues_.clear();
}

// ---- back end ------------------------------------------------------------------------

TpsStorageData::~TpsStorageData() {
  // At this point a virtual call no longer reaches a descendant's InternalSave. If the descendant
  // has already released the storage, storage_ is null and this does nothing.
  releaseStorage();
}

void TpsStorageData::releaseStorage() {
  if (!storage_) return;
  // Saves only when the storage is being destroyed as well; otherwise it is just detached.
  if (!IsDesigning() && storage_->IsDestroying()) {
    try {
      storage_->Close();
    } catch (const std::exception& e) {
      rtl::log::swallowed("TpsStorageData: storage save at destruction", e);
    } catch (...) {
      rtl::log::swallowed("TpsStorageData: storage save at destruction");
    }
  }
  // Tested again because Close runs event handlers, which may have detached the storage.
  if (storage_) storage_->SetStorageData(nullptr);
}

void TpsStorageData::SetStorage(TpsStorage* storage) {
  // Past this line a null argument implies that storage_ is set, so the last branch can
  // dereference it. Both branches use the storage's setter, which keeps the two pointers in step.
  if (storage == storage_) return;
  if (storage)
    storage->SetStorageData(this);
  else
    storage_->SetStorageData(nullptr);
}

void TpsStorageData::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  // The storage detaches itself before it goes, so this only drops a link
  // that was left behind; its save at destruction already went through.
  if (operation == vcl::TOperation::opRemove && component && component == storage_)
    storage_ = nullptr;
}

void TpsStorageData::Load() {
  if (OnBeforeLoad) OnBeforeLoad(this);
  try {
    InternalLoad();
  } catch (...) {
    if (OnAfterLoad) OnAfterLoad(this);
    throw;
  }
  if (OnAfterLoad) OnAfterLoad(this);
}

void TpsStorageData::Save() {
  if (OnBeforeSave) OnBeforeSave(this);
  // Tested after OnBeforeSave, whose handler may detach the storage; OnAfterSave is then not
  // fired.
  if (!storage_) return;
  TpsStorage* storage = storage_;
  // A copy is needed, since RootSection returns a reference to the string that the next call
  // empties.
  std::string root = storage->RootSection();
  storage->SetRootSection("");
  try {
    InternalSave();
  } catch (...) {
    // Restored before the handler runs, so that it sees the caller's root section.
    storage->SetRootSection(root);
    if (OnAfterSave) OnAfterSave(this);
    throw;
  }
  storage->SetRootSection(root);
  if (OnAfterSave) OnAfterSave(this);
}

// ---- client --------------------------------------------------------------------------

void TpsStorageClient::SetStorage(TpsStorage* storage) {
  if (storage == storage_) return;
  // TpsStorage keeps no list of its clients; this request is what gets the pointer cleared when
  // the storage is destroyed, so it has to move along with the pointer.
  if (storage_) RemoveFreeNotification(storage_);
  storage_ = storage;
  if (storage_) FreeNotification(storage_);
}

void TpsStorageClient::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component && component == storage_)
    storage_ = nullptr;
}

}  // namespace kits
