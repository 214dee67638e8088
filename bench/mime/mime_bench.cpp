// What the mail engine's encodings cost: base64 of 8 MB through memory
// streams beside OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock in the same
// run, quoted-printable encoding, and a three-part message of 2 MB.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "mail/mime_message.h"
#include "mail/transfer_codecs.h"

namespace {

using namespace mail;

constexpr size_t kEightMb = 8 * 1024 * 1024;

std::string Binary(size_t size) {
  std::string data(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

std::string Text(size_t size) {
  std::string text;
  const std::string line = "Server SRV12: service \"Spooler\" stopped at 03:14 - caf\xC3\xA9 = 97%\r\n";
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

void OursBase64Encode(benchmark::State& state) {
  const std::string in = Binary(kEightMb);
  std::string out(EstimateBase64Encoded(in.size()), '\0');
  for (auto _ : state) {
    MemoryDataStream source(in.data(), in.size());
    MemoryDataStream destination(out.data(), out.size());
    if (EncodeBase64(source, destination) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(OursBase64Encode)->Unit(benchmark::kMillisecond);

void OpenSslBase64Encode(benchmark::State& state) {
  const std::string in = Binary(kEightMb);
  std::string out(in.size() / 3 * 4 + 8, '\0');
  for (auto _ : state) {
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(OpenSslBase64Encode)->Unit(benchmark::kMillisecond);

void OursBase64Decode(benchmark::State& state) {
  const std::string raw = Binary(kEightMb);
  std::string encoded(EstimateBase64Encoded(raw.size()), '\0');
  {
    MemoryDataStream source(raw.data(), raw.size());
    MemoryDataStream destination(encoded.data(), encoded.size());
    EncodeBase64(source, destination);
    encoded.resize(destination.Position());
  }
  std::string out(EstimateBase64Decoded(encoded.size()), '\0');
  for (auto _ : state) {
    MemoryDataStream source(encoded.data(), encoded.size());
    MemoryDataStream destination(out.data(), out.size());
    if (DecodeBase64(source, destination) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(OursBase64Decode)->Unit(benchmark::kMillisecond);

void OpenSslBase64Decode(benchmark::State& state) {
  const std::string raw = Binary(kEightMb);
  std::string encoded(raw.size() / 3 * 4 + 8, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()),
                          static_cast<int>(raw.size()));
  encoded.resize(static_cast<size_t>(n));
  std::string out(encoded.size(), '\0');
  for (auto _ : state) {
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                    reinterpret_cast<const unsigned char*>(encoded.data()),
                    static_cast<int>(encoded.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(OpenSslBase64Decode)->Unit(benchmark::kMillisecond);

void OursQuotedPrintableEncode(benchmark::State& state) {
  const std::string in = Text(kEightMb);
  std::string out(EstimateQpEncoded(in.size()), '\0');
  for (auto _ : state) {
    MemoryDataStream source(in.data(), in.size());
    source.SetBinary(false);
    MemoryDataStream destination(out.data(), out.size());
    if (EncodeQuotedPrintable(source, destination) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(OursQuotedPrintableEncode)->Unit(benchmark::kMillisecond);

// An HTML alert: text, HTML and an image, 2 MB in all.
void ThreePartMessage(benchmark::State& state) {
  const std::string text = Text(512 * 1024);
  const std::string html = "<html><body><p>" + Text(512 * 1024) + "</p></body></html>";
  const std::string image = Binary(1024 * 1024);
  for (auto _ : state) {
    MimeMessage m;
    m.SetPartCount(3);
    m.SetPartData(0, text);
    m.Part(1).ContentType = "text/html";
    m.Part(1).Encoding = kEncodingQuotedPrintable;
    m.BuildPartHeaders(m.Part(1));
    m.SetPartData(1, html);
    m.SetPartData(2, image);
    if (m.RunAction(kEncodeText) != 0) state.SkipWithError("message failed");
    benchmark::DoNotOptimize(m.MessageData.data());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * (text.size() + html.size() + image.size())));
}
BENCHMARK(ThreePartMessage)->Unit(benchmark::kMillisecond);

}  // namespace
