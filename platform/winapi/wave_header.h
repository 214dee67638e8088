#pragma once
// The RIFF/WAVE header of a sound: checked before any sound is played, and
// read for the sound's length. No Qt, no model: fuzzed on its own.

#include <cstddef>
#include <cstdint>

namespace winapi::wave {

struct Info {
  std::uint16_t format = 0;  // 1 = PCM
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint32_t dataSize = 0;   // bytes of the data chunk inside the image
  std::size_t imageSize = 0;    // the RIFF size + 8, cut to what is there
  std::uint64_t durationMs() const { return byteRate ? std::uint64_t(dataSize) * 1000 / byteRate : 0; }
};

// Whether bytes start with a sound: "RIFF", size, "WAVE", a "fmt " chunk of
// at least 16 bytes with channels, rate and byte rate not 0, and a "data"
// chunk, every chunk inside bytes (a data chunk running past the end
// counts up to the end, as players take a cut recording).
bool parse(const std::uint8_t* bytes, std::size_t size, Info& out);

}  // namespace winapi::wave
