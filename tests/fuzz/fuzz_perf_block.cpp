// A performance data block comes from another machine: any bytes are walked
// or refused without reading outside them; a block built from what a walk
// found walks again to the same objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/winapi/perf_data.h"
#include "platform/winapi/wide_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace winapi::perf;
  auto block = walkBlock(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!block) return 0;
  Sample s;
  TitleTable table;
  for (std::size_t i = 0; i < block->objects.size() && i < 64; ++i) {
    const BlockObject& bo = block->objects[i];
    Object o;
    o.name = "o" + std::to_string(i);
    for (std::size_t j = 0; j < bo.counters.size() && j < 64; ++j)
      o.counters.push_back({"c" + std::to_string(j), "", kLargeRawCount});
    o.hasInstances = bo.instanceCount >= 0;
    o.values = bo.values;
    for (const BlockInstance& bi : bo.instances)
      o.instances.push_back({winapi::fromWide(bi.name), "", 0, bi.values});
    s.objects.push_back(std::move(o));
  }
  std::string again = buildBlock(s, table);
  auto back = walkBlock(again);
  if (!back || back->objects.size() != s.objects.size()) abort();
  for (std::size_t i = 0; i < s.objects.size(); ++i)
    if (back->objects[i].instances.size() != s.objects[i].instances.size()) abort();
  return 0;
}
