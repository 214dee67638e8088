#pragma once
// Performance data: the objects a host offers at one moment, the data block
// in the platform's layout built from them, and the walk of such a block.
//
// A sample is plain data (objects, counters, instances, 64-bit raw values)
// built by a back end: perf_linux.cpp for this computer, perf_model.cpp for
// model hosts. perf_block.cpp lays a sample out as the block that
// RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Global") returns, and walks a
// block read back with every offset and length checked against it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi::perf {

// Counter types of the platform that the samples use.
enum CounterType : DWORD {
  kRawCount = 0x00010000,          // 32-bit instantaneous
  kLargeRawCount = 0x00010100,     // 64-bit instantaneous
  kBulkCount = 0x10410500,         // 64-bit count, shown per second
  kTimer100ns = 0x20510500,        // 100 ns busy time, shown as % of the interval
  kTimer100nsInv = 0x21510500,     // 100 ns idle time, shown as 100 - % of the interval
  kLargeRawFraction = 0x20020500,  // 64-bit part, shown as % of the next counter (the base)
  kLargeRawBase = 0x40030500,      // the base of the fraction before it
  kElapsedTime = 0x30240500,       // start time in the object's time base, shown in seconds
};

bool isRate(DWORD type);  // needs two samples

struct Counter {
  std::string name;
  std::string help;
  DWORD type = kLargeRawCount;
};

struct Instance {
  std::string name;
  std::string parentObject;  // "" when none
  DWORD parentInstance = 0;
  std::vector<std::int64_t> values;  // one per counter of the object
  // A second name a counter path may use for the instance: on this
  // computer, the full name of a program whose name the kernel cut to 15
  // characters (numbered "#n" among its own); "" when none. Not part of the
  // data block.
  std::string fullName{};
};

struct Object {
  std::string name;
  std::string help;
  std::vector<Counter> counters;
  std::vector<Instance> instances;   // none: an object without instances
  std::vector<std::int64_t> values;  // values of an object without instances
  bool hasInstances = true;
  // The object's time base: a 100 ns clock for the counters of the sample.
  std::int64_t perfTime = 0;
  std::int64_t perfFreq = 10'000'000;
};

struct Sample {
  std::string system;  // computer name
  std::vector<Object> objects;
  std::int64_t time100ns = 0;  // monotonic, when the sample was taken
  const Object* find(std::string_view name) const;
};

// The name and help tables: lines alternate a decimal title index and its
// text. Names get even indexes from 2, each help text the index after its
// name. Names the catalog lacks are appended as met.
struct TitleTable {
  std::vector<std::pair<DWORD, std::string>> names;
  std::vector<std::pair<DWORD, std::string>> helps;
  DWORD index(std::string_view name, std::string_view help);  // adds when missing
  DWORD find(std::string_view name) const;                     // 0 when missing
  std::string counterText() const;  // REG_MULTI_SZ data
  std::string helpText() const;
};

// The block of sample, titles taken from (and added to) table.
std::string buildBlock(const Sample& sample, TitleTable& table);

// A walk of a block read back. Every record is checked before it is used;
// a block that fails gives nullopt.
struct BlockInstance {
  std::u16string name;
  DWORD parentObjectTitle = 0;
  DWORD parentInstance = 0;
  std::vector<std::int64_t> values;  // per counter, widened from its size
};
struct BlockCounter {
  DWORD nameTitle = 0, helpTitle = 0, type = 0, size = 0, offset = 0;
};
struct BlockObject {
  DWORD nameTitle = 0, helpTitle = 0;
  std::int32_t instanceCount = -1;
  std::int64_t perfTime = 0, perfFreq = 0;
  std::vector<BlockCounter> counters;
  std::vector<BlockInstance> instances;
  std::vector<std::int64_t> values;  // when instanceCount is -1
};
struct Block {
  std::int64_t time100ns = 0;
  std::u16string system;
  std::vector<BlockObject> objects;
};
std::optional<Block> walkBlock(std::string_view bytes);

// Offsets of the block's records (see the platform's performance data
// layout); the walkers of winadmin read the same fields.
namespace layout {
constexpr std::size_t kBlockHeader = 88;
constexpr std::size_t kObjectHeader = 64;
constexpr std::size_t kCounterDefinition = 40;
constexpr std::size_t kInstanceHeader = 24;
}  // namespace layout

}  // namespace winapi::perf
