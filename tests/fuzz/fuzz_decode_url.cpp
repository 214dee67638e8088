// URL-encoded text: decoding never grows it, and decoding what we encode
// gives the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/transfer_codecs.h"

using namespace mail;

// Tries the decoder on the raw input first, then on the encoder's own output, where the result
// must equal the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string decoded(size, '\0');
  {
    MemoryDataStream source(input.data(), input.size());
    MemoryDataStream destination(decoded.data(), decoded.size());
    if (DecodeUrl(source, destination) != 0) abort();
  }
  // An escaped byte takes three characters, a percent sign and two hex digits, so 10 input bytes
  // need at most 30.
  std::string encoded(3 * size, '\0');
  MemoryDataStream source(input.data(), input.size());
  MemoryDataStream destination(encoded.data(), encoded.size());
  if (EncodeUrl(source, destination) != 0) abort();
  // Cut to what was written, or the unused zero bytes would be decoded too.
  encoded.resize(destination.Position());
  std::string back(encoded.size(), '\0');
  MemoryDataStream again(encoded.data(), encoded.size());
  MemoryDataStream output(back.data(), back.size());
  if (DecodeUrl(again, output) != 0) abort();
  back.resize(output.Position());
  if (back != input) abort();
  return 0;
}
