// The host model file is edited by hand: any text must load or be refused
// with a JSON path, never crash; what loads must load again the same after
// being written back as the layer writes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/winapi/host_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  winapi::ParseError error;
  auto model = winapi::parseModel(text, &error);
  if (!model) {
    if (error.message.empty()) abort();
    return 0;
  }
  std::string written = model->doc.dump(2, ' ', false, winapi::Json::error_handler_t::replace);
  auto again = winapi::parseModel(written, &error);
  if (!again) abort();
  if (again->hosts.size() != model->hosts.size() || again->domains.size() != model->domains.size())
    abort();
  for (const winapi::Host& h : model->hosts)
    if (!again->findHost(h.name)) abort();
  return 0;
}
