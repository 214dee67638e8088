#pragma once
// TPerformanceData: the structure of a computer's performance data (objects,
// their counters and instances, names and help texts) from one data block of
// HKEY_PERFORMANCE_DATA, named through the machine's Perflib\009 tables.
// It computes no values: the counter host reads those.
//
// Unlike the other administration components this one raises: EOSError for
// a failed connection or query, rtl::Exception "Invalid performance data
// block" for a block that does not hold together (every offset and length is
// checked before it is followed), ERangeError "Object index too large", and
// EExRegistryException / ERegistryException for name tables that cannot be
// read.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"
#include "platform/winapi/perf_data.h"
#include "platform/winapi/types.h"

namespace winadmin {

class EOSError : public rtl::Exception {
 public:
  explicit EOSError(winapi::DWORD code);
  winapi::DWORD ErrorCode = 0;
};
class ERangeError : public rtl::Exception {
 public:
  using Exception::Exception;
};
class ERegistryException : public rtl::Exception {
 public:
  using Exception::Exception;
};
class EExRegistryException : public ERegistryException {
 public:
  // fCode = the last error; the message is GetError, ":" and msg.
  static EExRegistryException CreateLastError(const std::string& msg);
  // "Error %d : %s", or "Error %d" without a system text.
  std::string GetError() const;
  int fCode = 0;

 private:
  using ERegistryException::ERegistryException;
};

// A read-only registry object (access 0x20019) that can reach another
// machine's HKEY_LOCAL_MACHINE.
class TExRegistry {
 public:
  TExRegistry();
  ~TExRegistry();
  TExRegistry(const TExRegistry&) = delete;
  TExRegistry& operator=(const TExRegistry&) = delete;
  // Raises EOSError when the machine cannot be reached.
  void RegistryConnect(const std::string& machine);
  bool OpenKeyReadOnly(const std::string& path);
  void CloseKey();
  void ReadStrings(const std::string& valueName, vcl::TStrings& list);
  void ClearSearchStack();

 private:
  winapi::HKEY root_ = nullptr;
  winapi::HKEY remote_ = nullptr;
  winapi::HKEY key_ = nullptr;
  std::vector<std::string> fSearchStack;
};

class TPerformanceData;

class TPerformanceDataSnapshot {
 public:
  // Reads the block; raises on failure (the buffer is released).
  explicit TPerformanceDataSnapshot(TPerformanceData* owner);
  int ObjectCount() const;
  const winapi::perf::BlockObject& Object(int i);  // raises "Object index too large"

  // The buffer grows at least by doubling up to this, then the 234 raises.
  static constexpr std::size_t kMaxBuffer = 64u << 20;

 private:
  friend class TPerformanceData;
  std::string fBuffer;
  TPerformanceData* fOwner;
  winapi::perf::Block fPerfDataBlock;
  bool fValid = false;
  int fLastObjectIndex = -1;
  // Line indexes found per record (0: not looked up yet): object name and
  // help, then per object the counters' names and helps.
  std::vector<int> objectName_, objectHelp_;
  std::vector<std::vector<int>> counterName_, counterHelp_;
};

class TPerformanceDataResult : public vcl::TComponent {
  VCL_CLASS(TPerformanceDataResult)
 public:
  explicit TPerformanceDataResult(vcl::TComponent* owner);
  void Reset();
  int fCounterNo = 0, fObjectNo = 0, fInstanceNo = 0;
  TPerformanceData* fParent = nullptr;
  bool fDefaultScale = false;
  int fScale = 0;
  double fTotal = 0;
  int fCount = 0;
  std::optional<double> fMinimum, fMaximum;  // Null: none
  bool fAverageValid = false;
  std::optional<double> fValue;
  std::string DisplaySuffix;
};

class TPerformanceData : public vcl::TComponent {
  VCL_CLASS(TPerformanceData)
 public:
  explicit TPerformanceData(vcl::TComponent* owner);
  ~TPerformanceData() override;

  const std::string& PerformanceObject() const { return fPerformanceObject; }
  void SetPerformanceObject(const std::string& value);
  const std::string& RemoteMachine() const { return fRemoteMachine; }
  void SetRemoteMachine(const std::string& value);

  int GetObjectCount();
  std::string GetObjectName(int i);
  int GetObjectCounterCount(int i);
  std::string GetObjectCounterName(int i, int j);
  std::string GetObjectCounterHelp(int i, int j);
  int GetObjectInstanceCount(int i);
  std::string GetObjectInstanceName(int i, int j);
  bool FindObject(const std::string& path, int& objectIndex, int& instanceIndex, int& counterIndex);
  int LookupObjectName(winapi::DWORD titleIndex) const;
  int LookupObjectHelp(winapi::DWORD titleIndex) const;

 private:
  friend class TPerformanceDataSnapshot;
  void Initialize();
  std::string LineOrNumber(const vcl::TStringList& list, int line) const;
  std::string InstanceName(int i, int j, int depth);
  winapi::HKEY fPerformanceKey = nullptr;
  std::unique_ptr<TPerformanceDataSnapshot> fSnapshot0;
  std::unique_ptr<TPerformanceDataSnapshot> fSnapshot1;
  bool fInitialized = false;
  vcl::TStringList objectNameList;
  vcl::TStringList objectHelpList;
  std::string fPerformanceObject = "Global";
  std::string fRemoteMachine;
};

}  // namespace winadmin
