/*
 * Reads one block of performance data from the local or a remote machine and turns the title
 * numbers in it into texts from that machine's registry name tables. The public getters first call
 * Initialize, which connects, loads both tables and takes a snapshot; later calls reuse that state
 * until a setter receives a different value. Texts are looked up on first use, and the line found
 * is remembered in the snapshot, beside the parsed objects. FindObject is built on the same
 * getters and turns a path of names back into indexes.
 */
#include "winadmin/performance_data.h"

#include "platform/registry/registry.h"
#include "platform/runtime/strings.h"
#include "platform/winapi/error_text.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wide_text.h"
#include "winadmin/api_binding.h"

namespace winadmin {
namespace {

using winapi::DWORD;
using winapi::HKEY;

// The 009 subkey holds the English texts, so names come out in English, and FindObject expects
// them so, whatever language the system uses.
const char* const kNameTables = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009";

std::string systemText(DWORD code) {
  char buf[512] = {};
  DWORD n = winapi::FormatMessageA(0x1000 /*FROM_SYSTEM*/, nullptr, code, 0x400, buf, sizeof buf,
                                   nullptr);
  // FormatMessageA returns 0 when it has no text for the code, so the result is then empty;
  // GetError relies on that to leave out the text part. The message's own line break is cut off,
  // since callers put more text after it.
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

EOSError::EOSError(DWORD code)
    : rtl::Exception("System Error.  Code: " + std::to_string(code) + ".\r\n" + systemText(code)),
      ErrorCode(code) {}

// Takes the code from the thread's last error, so a caller holding a returned registry code has to
// store it with SetLastError first, as ReadStrings does. For code 2 the message is "Error 2 : ",
// the system text, ":" and msg.
EExRegistryException EExRegistryException::CreateLastError(const std::string& msg) {
  EExRegistryException e("");
  e.fCode = static_cast<int>(winapi::GetLastError());
  e.SetMessage(e.GetError() + ":" + msg);
  return e;
}

std::string EExRegistryException::GetError() const {
  std::string text = systemText(static_cast<DWORD>(fCode));
  return text.empty() ? "Error " + std::to_string(fCode)
                      : "Error " + std::to_string(fCode) + " : " + text;
}

TExRegistry::TExRegistry() : root_(reg::HKEY_LOCAL_MACHINE) {}

TExRegistry::~TExRegistry() {
  // The open key may belong to the remote connection, so it is closed before that connection.
  // root_ is not closed itself: it is either the predefined local key or the same handle as
  // remote_.
  CloseKey();
  if (remote_) AdvApi32::RegCloseKey(remote_);
  ClearSearchStack();
}

void TExRegistry::RegistryConnect(const std::string& machine) {
  HKEY key = nullptr;
  winapi::LONG rc = AdvApi32::RegConnectRegistry(machine.c_str(), reg::HKEY_LOCAL_MACHINE, &key);
  if (rc != 0) throw EOSError(static_cast<DWORD>(rc));
  // The old connection is given up once the new one stands, so a failed connect leaves root_ and
  // remote_ as they were. A key opened earlier stays open on the old machine until CloseKey or the
  // next OpenKeyReadOnly.
  if (remote_) AdvApi32::RegCloseKey(remote_);
  remote_ = key;
  root_ = key;
}

bool TExRegistry::OpenKeyReadOnly(const std::string& path) {
  CloseKey();
  return AdvApi32::RegOpenKeyEx(root_, path.c_str(), 0, 0x20019, &key_) == 0;
}

void TExRegistry::CloseKey() {
  if (key_) AdvApi32::RegCloseKey(key_);
  key_ = nullptr;
}

// Asks for the size first, then for the data. The list is emptied before anything can fail, so
// after an exception it holds no old lines. With no open key the error is ERROR_INVALID_HANDLE,
// which is how a caller that ignored a failed open learns of it.
void TExRegistry::ReadStrings(const std::string& valueName, vcl::TStrings& list) {
  list.Clear();
  DWORD type = 0, size = 0;
  winapi::LONG rc = key_ ? AdvApi32::RegQueryValueEx(key_, valueName.c_str(), nullptr, &type, nullptr, &size)
                         : static_cast<winapi::LONG>(winapi::ERROR_INVALID_HANDLE);
  std::string data(size, '\0');
  if (rc == 0)
    rc = AdvApi32::RegQueryValueEx(key_, valueName.c_str(), nullptr, &type,
                                   reinterpret_cast<winapi::BYTE*>(data.data()), &size);
  if (rc != 0) {
    // Registry functions return their error instead of setting the last error, which is where
    // CreateLastError looks.
    winapi::SetLastError(static_cast<DWORD>(rc));
    throw EExRegistryException::CreateLastError("Unable read MULTI_SZ value");
  }
  // Checked after the read has succeeded, so a missing value raises EExRegistryException and a
  // value of another type raises ERegistryException.
  if (type != reg::REG_MULTI_SZ) throw ERegistryException("String list expected");
  // The second call may report fewer bytes than the first if the value shrank in between; the
  // unused tail is dropped.
  data.resize(std::min<std::size_t>(size, data.size()));
  std::size_t start = 0;
  // For the bytes "1", null, "1847", null, null: start 0 and end 1 add "1", start 2 and end 6 add
  // "1847", and start 7 equals end 7, which stops the loop. A last string without a terminator
  // runs to the end of the data.
  while (start < data.size()) {
    std::size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    if (end == start) break;  // the empty string ends the list
    list.Add(data.substr(start, end - start));
    start = end + 1;
  }
}

void TExRegistry::ClearSearchStack() {
  fSearchStack.clear();
}

// The owner's fPerformanceKey must be open before this runs. An exception leaves no snapshot
// behind, and fValid is set last, when the block is parsed and the caches have their sizes.
TPerformanceDataSnapshot::TPerformanceDataSnapshot(TPerformanceData* owner) : fOwner(owner) {
  std::size_t size = 1 << 20;
  fBuffer.assign(size, '\0');
  for (;;) {
    // Set again on each turn, because the call overwrites it with a size of its own.
    DWORD got = static_cast<DWORD>(fBuffer.size());
    winapi::LONG rc = AdvApi32::RegQueryValueEx(owner->fPerformanceKey, owner->fPerformanceObject.c_str(),
                                                nullptr, nullptr,
                                                reinterpret_cast<winapi::BYTE*>(fBuffer.data()), &got);
    if (rc == static_cast<winapi::LONG>(winapi::ERROR_MORE_DATA)) {
      // At least double, so a block that keeps growing is caught up with
      // quickly; but never past the limit.
      if (fBuffer.size() >= kMaxBuffer) throw EOSError(winapi::ERROR_MORE_DATA);
      // Starting from 1 MiB, doubling reaches the 64 MiB limit after six steps; one more
      // ERROR_MORE_DATA at that size raises. The old content need not be kept, since the next
      // query fills the buffer from the start.
      std::size_t next = std::max<std::size_t>(fBuffer.size() * 2, std::size_t{got} + 16384);
      fBuffer.assign(std::min(next, kMaxBuffer), '\0');
      continue;
    }
    if (rc != 0) throw EOSError(static_cast<DWORD>(rc));
    fBuffer.resize(std::min<std::size_t>(got, fBuffer.size()));
    break;
  }
  auto block = winapi::perf::walkBlock(fBuffer);
  if (!block) throw rtl::Exception("Invalid performance data block");
  fPerfDataBlock = std::move(*block);
  std::size_t n = fPerfDataBlock.objects.size();
  objectName_.assign(n, 0);
  objectHelp_.assign(n, 0);
  counterName_.resize(n);
  counterHelp_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    counterName_[i].assign(fPerfDataBlock.objects[i].counters.size(), 0);
    counterHelp_[i].assign(fPerfDataBlock.objects[i].counters.size(), 0);
  }
  fValid = true;
}

int TPerformanceDataSnapshot::ObjectCount() const {
  return fValid ? static_cast<int>(fPerfDataBlock.objects.size()) : 0;
}

// The range check here also covers the getters, which use the same i on the caches without testing
// it again. The reference lasts as long as the snapshot, which the next Initialize after a changed
// property destroys.
const winapi::perf::BlockObject& TPerformanceDataSnapshot::Object(int i) {
  if (i < 0 || i >= ObjectCount()) throw ERangeError("Object index too large");
  fLastObjectIndex = i;
  return fPerfDataBlock.objects[static_cast<std::size_t>(i)];
}

const vcl::TClassInfo& TPerformanceDataResult::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPerformanceDataResult>("TPerformanceDataResult", &vcl::TComponent::StaticClass())
          .Build();
  return info;
}

TPerformanceDataResult::TPerformanceDataResult(vcl::TComponent* owner) : vcl::TComponent(owner) {
  Reset();
}

// Clears the running figures and leaves the object, counter and instance numbers, the scale and
// fValue alone. Minimum and maximum become empty instead of 0, because 0 could be a real reading.
void TPerformanceDataResult::Reset() {
  fMinimum.reset();
  fMaximum.reset();
  fTotal = 0;
  fCount = 0;
  fAverageValid = false;
}

const vcl::TClassInfo& TPerformanceData::StaticClass() {
  using T = TPerformanceData;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TPerformanceData", &vcl::TComponent::StaticClass())
          .Property("PerformanceObject", &T::PerformanceObject, &T::SetPerformanceObject)
          .Property("RemoteMachine", &T::RemoteMachine, &T::SetRemoteMachine)
          .Build();
  return info;
}

TPerformanceData::TPerformanceData(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TPerformanceData::~TPerformanceData() {
  if (fPerformanceKey) AdvApi32::RegCloseKey(fPerformanceKey);
}

void TPerformanceData::SetPerformanceObject(const std::string& value) {
  if (value == fPerformanceObject) return;
  fPerformanceObject = value;
  // Nothing is read here: the next getter does it, and errors appear there. Setting the value it
  // already has keeps the current block.
  fInitialized = false;
}

void TPerformanceData::SetRemoteMachine(const std::string& value) {
  if (value == fRemoteMachine) return;
  fRemoteMachine = value;
  fInitialized = false;
}

// fInitialized is set last, so after an exception the next getter starts again from the beginning,
// closing whatever key was left open.
void TPerformanceData::Initialize() {
  if (fInitialized) return;
  fSnapshot0.reset();
  fSnapshot1.reset();
  if (fPerformanceKey) AdvApi32::RegCloseKey(fPerformanceKey);
  fPerformanceKey = nullptr;
  std::string machine;
  if (fRemoteMachine.empty()) {
    fPerformanceKey = reg::HKEY_PERFORMANCE_DATA;
  } else {
    // "PC1" becomes "\\PC1"; a name that already starts with a backslash is used as it is.
    machine = fRemoteMachine[0] == '\\' ? fRemoteMachine : "\\\\" + fRemoteMachine;
    HKEY key = nullptr;
    winapi::LONG rc =
        AdvApi32::RegConnectRegistry(machine.c_str(), reg::HKEY_PERFORMANCE_DATA, &key);
    if (rc != 0) throw EOSError(static_cast<DWORD>(rc));
    fPerformanceKey = key;
  }
  objectNameList.Clear();
  objectHelpList.Clear();
  {
    // The inner block closes the registry connection before the performance query starts. The
    // result of OpenKeyReadOnly is not tested, as ReadStrings raises without an open key.
    TExRegistry registry;
    if (!machine.empty()) registry.RegistryConnect(machine);
    registry.OpenKeyReadOnly(kNameTables);
    registry.ReadStrings("Counter", objectNameList);
    registry.ReadStrings("Help", objectHelpList);
  }
  fSnapshot1 = std::make_unique<TPerformanceDataSnapshot>(this);
  fInitialized = true;
}

namespace {
int lookup(const vcl::TStringList& list, DWORD index) {
  const std::string wanted = std::to_string(index);
  const int count = list.Count();
  for (int line = 0; line < count - 1; line += 2)
    if (list.Strings(line) == wanted) return line + 1;
  return count;
}
}  // namespace

int TPerformanceData::LookupObjectName(DWORD titleIndex) const {
  return lookup(objectNameList, titleIndex);
}

int TPerformanceData::LookupObjectHelp(DWORD titleIndex) const {
  return lookup(objectHelpList, titleIndex);
}

std::string TPerformanceData::LineOrNumber(const vcl::TStringList& list, int line) const {
  return line < list.Count() ? list.Strings(line) : std::to_string(line);
}

int TPerformanceData::GetObjectCount() {
  Initialize();
  return fSnapshot1->ObjectCount();
}

std::string TPerformanceData::GetObjectName(int i) {
  Initialize();
  const auto& o = fSnapshot1->Object(i);
  int& line = fSnapshot1->objectName_[static_cast<std::size_t>(i)];
  if (line == 0) line = LookupObjectName(o.nameTitle);
  return LineOrNumber(objectNameList, line);
}

int TPerformanceData::GetObjectCounterCount(int i) {
  Initialize();
  return static_cast<int>(fSnapshot1->Object(i).counters.size());
}

// A bad j gives an empty string, while a bad i raises in Object.
std::string TPerformanceData::GetObjectCounterName(int i, int j) {
  Initialize();
  const auto& o = fSnapshot1->Object(i);
  if (j < 0 || j >= static_cast<int>(o.counters.size())) return {};
  int& line = fSnapshot1->counterName_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  if (line == 0) line = LookupObjectName(o.counters[static_cast<std::size_t>(j)].nameTitle);
  return LineOrNumber(objectNameList, line);
}

std::string TPerformanceData::GetObjectCounterHelp(int i, int j) {
  Initialize();
  const auto& o = fSnapshot1->Object(i);
  if (j < 0 || j >= static_cast<int>(o.counters.size())) return {};
  // Help texts have their own title number, table and cache, separate from the counter's name.
  int& line = fSnapshot1->counterHelp_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  if (line == 0) line = LookupObjectHelp(o.counters[static_cast<std::size_t>(j)].helpTitle);
  return LineOrNumber(objectHelpList, line);
}

int TPerformanceData::GetObjectInstanceCount(int i) {
  Initialize();
  // Can be negative: the Windows format uses -1 for an object that has no instances. Loops up to
  // this count then do not run.
  return fSnapshot1->Object(i).instanceCount;
}

// Puts the parent's name before the instance's own: instance "0" under parent "System" gives
// "System==>0". Depths 0 to 3 may go up one level, so at most four parents are named. A parent
// object that is not in the block adds no prefix. Callers must have run Initialize.
std::string TPerformanceData::InstanceName(int i, int j, int depth) {
  const auto& o = fSnapshot1->Object(i);
  if (o.instanceCount <= 0 || j < 0 || j >= static_cast<int>(o.instances.size())) return {};
  const auto& in = o.instances[static_cast<std::size_t>(j)];
  std::string name;
  // A parent chain is followed a few levels at most: a block can name
  // itself as its own parent.
  if (in.parentObjectTitle != 0 && depth < 4) {
    for (int k = 0; k < fSnapshot1->ObjectCount(); ++k) {
      if (fSnapshot1->fPerfDataBlock.objects[static_cast<std::size_t>(k)].nameTitle == in.parentObjectTitle) {
        name = InstanceName(k, static_cast<int>(in.parentInstance), depth + 1) + "==>";
        break;
      }
    }
  }
  std::string own = winapi::fromWide(in.name);
  // The stored name can include its terminating null, which would break the comparison in
  // FindObject.
  name += own.substr(0, own.find('\0'));
  return name;
}

std::string TPerformanceData::GetObjectInstanceName(int i, int j) {
  Initialize();
  return InstanceName(i, j, 0);
}

// Accepts "object", "object\counter" and "object\instance\counter"; with a single backslash the
// second part is the counter. "Process\System\ID Process" looks for counter "ID Process" first and
// then for instance "System". Case is ignored and the first match wins. On false, the indexes
// found before the failing part stay set; a part that was not given stays -1 and does not cause a
// failure.
bool TPerformanceData::FindObject(const std::string& path, int& objectIndex, int& instanceIndex,
                                  int& counterIndex) {
  objectIndex = instanceIndex = counterIndex = -1;
  bool result = false;
  std::size_t cut = path.find('\\');
  std::string object = path.substr(0, cut);
  std::string rest = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  std::string instance, counter = rest;
  if (std::size_t c2 = rest.find('\\'); c2 != std::string::npos) {
    instance = rest.substr(0, c2);
    counter = rest.substr(c2 + 1);
  }
  if (object.empty()) return false;
  const int count = GetObjectCount();
  for (int i = 0; i < count; ++i)
    if (rtl::SameText(GetObjectName(i), object)) {
      objectIndex = i;
      break;
    }
  if (objectIndex < 0) return false;
  result = true;
  if (!counter.empty()) {
    const int n = GetObjectCounterCount(objectIndex);
    for (int j = 0; j < n; ++j)
      if (rtl::SameText(GetObjectCounterName(objectIndex, j), counter)) {
        counterIndex = j;
        break;
      }
    if (counterIndex < 0) result = false;
  }
  if (result && !instance.empty()) {
    const int n = GetObjectInstanceCount(objectIndex);
    for (int j = 0; j < n; ++j)
      if (rtl::SameText(GetObjectInstanceName(objectIndex, j), instance)) {
        instanceIndex = j;
        break;
      }
    if (instanceIndex < 0) result = false;
  }
  return result;
}

}  // namespace winadmin
