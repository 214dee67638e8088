#pragma once
// Byte streams of the MIME engine and its codecs: a caller-owned memory area
// or a file (optionally split over numbered volumes). Every codec reads one
// stream and writes another; failures are kept as a 16-bit code on the
// stream until someone takes it, so a codec can check once per line.
//
// Text mode converts line ends: reading a line turns CR LF into LF, writing
// turns LF into CR LF. Binary mode passes bytes unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/unique_fd.h"

namespace mail {

// Result codes shared by the streams and the codecs (0 = success).
enum StreamCode : int {
  kShortUuencoded = 1,
  kNoUuEnd = 2,
  kCannotCreate = 3,
  kCannotOpen = 4,
  kCannotRead = 5,
  kCannotWrite = 6,
  kNoUuName = 7,
  kFileExists = 8,
  kOutputFull = 9,
  kNoEncodedName = 11,
  kNameTooLong = 16,
  kNoMoreVolumes = 17,
  kNoUuBegin = 18,
  kOutOfMemory = 200,
};

// The fixed text of a stream code; nullptr for codes without one.
const char* StreamErrorText(int code);

// Access masks as callers pass them: a mask with the write bit opens for
// writing, anything else for reading.
constexpr uint32_t kAccessRead = 0x80000000u;
constexpr uint32_t kAccessWrite = 0x40000000u;

// Receives (user value, percent).
using ProgressCallback = void (*)(void* user, int percent);

class DataStream {
 public:
  virtual ~DataStream();
  DataStream(const DataStream&) = delete;
  DataStream& operator=(const DataStream&) = delete;

  virtual int Open(std::string_view name, uint32_t access, bool binary, uint64_t sizeHint);
  // Up to maximum bytes; the count moved (0 at the end or on failure).
  virtual size_t ReadBlock(char* buffer, size_t maximum);
  // One line including its LF, NUL-terminated: the buffer holds maximum + 1
  // bytes. The count returned excludes the NUL.
  virtual size_t ReadLine(char* buffer, size_t maximum);
  virtual int NextVolume();
  // Non-zero while a write error is set.
  virtual int PutChar(uint8_t byte);
  virtual int Flush();
  // A count of 0 writes data up to its NUL. Stops at the first failing byte.
  virtual int WriteBlock(const char* data, size_t count);

  // The error code, cleared.
  int TakeError();
  int Error() const { return error_; }
  void AdvanceProgress(uint64_t n);

  uint64_t Total() const { return total_; }
  uint64_t Position() const { return position_; }
  bool Binary() const { return binary_; }
  void SetBinary(bool binary) { binary_ = binary; }
  void SetCompleted(bool completed) { completed_ = completed; }
  bool Completed() const { return completed_; }

 protected:
  DataStream(ProgressCallback callback, void* user, uint16_t step);
  // Reports the thresholds still due once a codec run has finished with
  // this stream; derived destructors call it while they are still whole.
  void FinishProgress();
  void SetError(int code) { error_ = static_cast<uint16_t>(code); }

  uint64_t total_ = 0;
  uint64_t position_ = 0;
  uint16_t step_ = 0;
  uint16_t nextThreshold_ = 0;
  ProgressCallback callback_ = nullptr;
  void* user_ = nullptr;
  uint16_t error_ = 0;
  bool overwrite_ = false;
  bool completed_ = false;
  bool binary_ = true;

 private:
  bool finished_ = false;
};

// Reads from, or writes into, a byte area its creator owns. Writing never
// grows the area: a byte past its end fails with 9 and is dropped.
class MemoryDataStream : public DataStream {
 public:
  MemoryDataStream(char* area, uint64_t length, ProgressCallback callback = nullptr,
                   void* user = nullptr, uint16_t step = 0);
  MemoryDataStream(const char* area, uint64_t length, ProgressCallback callback = nullptr,
                   void* user = nullptr, uint16_t step = 0)
      : MemoryDataStream(const_cast<char*>(area), length, callback, user, step) {}
  ~MemoryDataStream() override;

  int Open(std::string_view name, uint32_t access, bool binary, uint64_t sizeHint) override;
  size_t ReadBlock(char* buffer, size_t maximum) override;
  size_t ReadLine(char* buffer, size_t maximum) override;
  int PutChar(uint8_t byte) override;
  int Flush() override;
  int WriteBlock(const char* data, size_t count) override;

 private:
  char* area_;
};

// Extension of numbered volumes by name kind.
enum VolumeKind : int { kVolumeUue = 0, kVolumeB64 = 1, kVolumeQp = 2 };

// A file, or a set of numbered volumes when created with a volume counter
// and opened with a name holding a run of "?". Names are Windows-shaped and
// pass through rtl::mapWindowsPath.
class FileDataStream : public DataStream {
 public:
  FileDataStream(uint16_t* volumeCounter, bool overwrite, int nameKind,
                 ProgressCallback callback = nullptr, void* user = nullptr, uint16_t step = 0);
  ~FileDataStream() override;

  int Open(std::string_view name, uint32_t access, bool binary, uint64_t sizeHint) override;
  size_t ReadBlock(char* buffer, size_t maximum) override;
  size_t ReadLine(char* buffer, size_t maximum) override;
  int NextVolume() override;
  int PutChar(uint8_t byte) override;
  int Flush() override;
  int WriteBlock(const char* data, size_t count) override;

  // The name of the file in use, as the file system sees it.
  const std::string& FileName() const { return fileName_; }

 private:
  std::string VolumeName(uint16_t number) const;
  int OpenForWriting(const std::string& path);
  bool Refill();
  bool WriteBuffered();

  uint16_t* volumeCounter_;
  int nameKind_;
  bool volumes_ = false;
  std::string pattern_;  // Windows-shaped text before the number
  int digits_ = 0;
  std::string fileName_;
  rtl::UniqueFd fd_;
  bool writing_ = false;
  std::string buffer_;
  size_t buffered_ = 0;   // writing: bytes waiting in buffer_
  size_t readEnd_ = 0;    // reading: bytes in buffer_
  size_t readPos_ = 0;    // reading: next byte of buffer_
};

}  // namespace mail
