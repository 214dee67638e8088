// Base64 arrives in mail bodies from anywhere: decoding any text must stay
// inside the output bound, and decoding what we encode gives the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/transfer_codecs.h"

using namespace mail;

namespace {

std::string Run(bool decode, const std::string& in, uint64_t capacity) {
  std::string out(capacity, '\0');
  MemoryDataStream source(in.data(), in.size());
  MemoryDataStream destination(out.data(), out.size());
  int rc = decode ? DecodeBase64(source, destination) : EncodeBase64(source, destination);
  if (rc != 0) abort();
  out.resize(destination.Position());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Run(true, input, EstimateBase64Decoded(size));
  std::string encoded = Run(false, input, EstimateBase64Encoded(size));
  if (Run(true, encoded, EstimateBase64Decoded(encoded.size())) != input) abort();
  return 0;
}
