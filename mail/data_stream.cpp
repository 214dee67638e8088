/*
 * Moves bytes between a caller and either a memory area or a file that may be split into numbered
 * volumes. In text mode CR LF in the store becomes LF for the caller on ReadLine, and LF becomes
 * CR LF on writing; ReadBlock does not translate. The base class supplies do-nothing defaults and
 * the progress reports, which both derived streams feed through AdvanceProgress. A memory stream
 * uses position_ as its cursor and is usable once constructed, while a file stream has its own
 * buffer indices and needs a successful Open first. Errors stay in error_ until TakeError clears
 * them.
 */
#include "mail/data_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/runtime/paths.h"

namespace mail {

// Codes without a text, 0 among them, give nullptr, so the caller has to test the result before
// printing it.
const char* StreamErrorText(int code) {
  switch (code) {
    case 1: return "Short uuencoded file";
    case 2: return "The closing `end' was not found";
    case 3: return "Can't create the file for write (illegal name ?)";
    case 4: return "Can't open the file for read (doesn't exist?)";
    case 5: return "Can't read from file";
    case 6: return "Can't write to file (disk full?)";
    case 7: return "Please supply a filename for uuencoded data";
    case 8: return "File exists and `Overwrite' was set to `False'";
    case 9: return "There's not enough space in output string";
    case 11: return "Please supply a filename for the encoded data";
    case 16: return "The given filename doesn't exist";
    case 17: return "There are no more files where to read from or write to";
    case 18: return "The starting `begin' was not found. Is it uuencoded data?";
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- DataStream

DataStream::DataStream(ProgressCallback callback, void* user, uint16_t step)
    : step_(step), callback_(callback), user_(user) {}

DataStream::~DataStream() = default;

int DataStream::Open(std::string_view, uint32_t, bool, uint64_t) { return 0; }
size_t DataStream::ReadBlock(char*, size_t) { return 0; }
size_t DataStream::ReadLine(char* buffer, size_t) {
  buffer[0] = '\0';
  return 0;
}
int DataStream::NextVolume() { return 0; }
int DataStream::PutChar(uint8_t) { return 0; }
int DataStream::Flush() { return 0; }

// A count of 0 means data is a NUL-terminated text to be measured here. Bytes go through the
// virtual PutChar so that a derived class can translate line ends. The first failure stops the
// loop, with the earlier bytes already written.
int DataStream::WriteBlock(const char* data, size_t count) {
  if (count == 0) count = std::strlen(data);
  for (size_t i = 0; i < count; ++i) {
    int rc = PutChar(static_cast<uint8_t>(data[i]));
    if (rc != 0) return rc;
  }
  return 0;
}

// Reading the error clears it. Until then a FileDataStream goes on returning it from PutChar and
// Flush, even when the later call itself succeeds.
int DataStream::TakeError() {
  int code = error_;
  error_ = 0;
  return code;
}

// One large advance can pass several thresholds, and each gets its own call. With step 10, next
// threshold 20 and 90 of 200 bytes done, the percentage is 45, so 20, 30 and 40 are reported. A
// step of 0 must return early, or the loop would not end.
void DataStream::AdvanceProgress(uint64_t n) {
  position_ += n;
  if (step_ == 0 || callback_ == nullptr) return;
  uint64_t percent = total_ == 0 ? 0 : position_ * 100 / total_;
  while (percent >= nextThreshold_ && nextThreshold_ <= 100) {
    callback_(user_, nextThreshold_);
    nextThreshold_ = static_cast<uint16_t>(nextThreshold_ + step_);
  }
}

// Runs from the derived destructors, so the callback and its user pointer must outlive the stream.
// A step that does not divide 100 misses the end, hence the extra call: with step 30, 90 is
// followed by 100.
void DataStream::FinishProgress() {
  if (finished_) return;
  finished_ = true;
  if (!completed_ || step_ == 0 || position_ == 0 || callback_ == nullptr) return;
  while (nextThreshold_ <= 100) {
    callback_(user_, nextThreshold_);
    nextThreshold_ = static_cast<uint16_t>(nextThreshold_ + step_);
  }
  if (100 % step_ != 0) callback_(user_, 100);
}

// ---------------------------------------------------------- MemoryDataStream

MemoryDataStream::MemoryDataStream(char* area, uint64_t length, ProgressCallback callback,
                                   void* user, uint16_t step)
    : DataStream(callback, user, step), area_(area) {
  total_ = length;
}

MemoryDataStream::~MemoryDataStream() { FinishProgress(); }

int MemoryDataStream::Open(std::string_view, uint32_t, bool binary, uint64_t) {
  binary_ = binary;
  return 0;
}

size_t MemoryDataStream::ReadBlock(char* buffer, size_t maximum) {
  size_t n = static_cast<size_t>(std::min<uint64_t>(maximum, total_ - position_));
  if (n) std::memcpy(buffer, area_ + position_, n);
  AdvanceProgress(n);
  return n;
}

size_t MemoryDataStream::ReadLine(char* buffer, size_t maximum) {
  if (maximum == 0) return 0;
  const char* from = area_ + position_;
  size_t n = static_cast<size_t>(std::min<uint64_t>(maximum - 1, total_ - position_));
  // A line ends after its LF, or after a NUL: the area may hold a C text.
  const void* lf = std::memchr(from, '\n', n);
  if (lf) n = static_cast<const char*>(lf) - from + 1;
  // This search covers just the bytes up to the LF, so whichever of the two comes first ends the
  // line.
  const void* nul = std::memchr(from, '\0', n);
  if (nul) n = static_cast<const char*>(nul) - from + 1;
  // A CR LF cut by the limit would read as a CR of its own: leave the CR
  // for the next read, with its LF.
  if (!binary_ && !lf && !nul && n > 1 && from[n - 1] == '\r' && position_ + n < total_ &&
      from[n] == '\n')
    --n;
  std::memcpy(buffer, from, n);
  // Progress counts the bytes as stored, before translation: "ab" with CR LF moves the position by
  // 4 but returns 3 characters.
  AdvanceProgress(n);
  size_t length = n;
  if (!binary_ && length >= 2 && buffer[length - 1] == '\n' && buffer[length - 2] == '\r') {
    buffer[length - 2] = '\n';
    --length;
  }
  buffer[length] = '\0';
  return length;
}

int MemoryDataStream::PutChar(uint8_t byte) {
  if (position_ >= total_) {
    SetError(kOutputFull);
    return kOutputFull;
  }
  if (!binary_ && byte == '\n') {
    // A line end needs two bytes. With one left, a bare LF fills the area and the call still
    // reports it as full.
    if (total_ - position_ < 2) {
      area_[position_] = '\n';
      AdvanceProgress(1);
      SetError(kOutputFull);
      return kOutputFull;
    }
    area_[position_] = '\r';
    area_[position_ + 1] = '\n';
    AdvanceProgress(2);
    return 0;
  }
  area_[position_] = static_cast<char>(byte);
  AdvanceProgress(1);
  return 0;
}

int MemoryDataStream::Flush() { return error_; }

int MemoryDataStream::WriteBlock(const char* data, size_t count) {
  if (!binary_) return DataStream::WriteBlock(data, count);
  if (count == 0) count = std::strlen(data);
  uint64_t room = total_ - position_;
  // Copies what fits before failing: 10 bytes with room for 6 store 6 and return kOutputFull.
  size_t n = static_cast<size_t>(std::min<uint64_t>(count, room));
  if (n) std::memcpy(area_ + position_, data, n);
  AdvanceProgress(n);
  if (n < count) {
    SetError(kOutputFull);
    return kOutputFull;
  }
  return 0;
}

// ------------------------------------------------------------ FileDataStream

namespace {

constexpr size_t kMinBuffer = 1024;
constexpr size_t kMaxBuffer = 524288;
constexpr size_t kLongestName = 259;

const char* VolumeExtension(int kind) {
  if (kind == kVolumeUue) return ".UUE";
  if (kind == kVolumeB64) return ".B64";
  return ".Q_P";
}

// A Windows-shaped name as the file system sees it; empty when it names no
// place here (a network path or an unknown drive).
std::string MapName(const std::string& name) {
  try {
    return rtl::mapWindowsPath(name);
  } catch (const rtl::Exception&) {
    return {};
  }
}

bool FileSize(int fd, uint64_t& size) {
  struct stat st;
  // Opening a directory for reading can succeed, so anything but a regular file is refused here.
  // The size is then left unset.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

int OpenForReading(const std::string& path) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  uint64_t size;
  if (!FileSize(fd, size)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// write may take fewer bytes than asked or be interrupted by a signal, so it repeats until all are
// out or a real error occurs.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

FileDataStream::FileDataStream(uint16_t* volumeCounter, bool overwrite, int nameKind,
                               ProgressCallback callback, void* user, uint16_t step)
    : DataStream(callback, user, step), volumeCounter_(volumeCounter), nameKind_(nameKind) {
  overwrite_ = overwrite;
}

FileDataStream::~FileDataStream() {
  // The buffer has to go out before the descriptor closes. A failure here can no longer reach the
  // caller; call Flush beforehand to learn of it.
  if (fd_ && writing_) WriteBuffered();
  fd_.reset();
  FinishProgress();
}

std::string FileDataStream::VolumeName(uint16_t number) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*u", digits_, static_cast<unsigned>(number));
  return pattern_ + digits + VolumeExtension(nameKind_);
}

int FileDataStream::OpenForWriting(const std::string& name) {
  std::string path = MapName(name);
  if (path.empty()) return kCannotCreate;
  // O_EXCL makes the existence check and the creation one step, so a file that appears in between
  // is not overwritten.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite_ ? O_TRUNC : O_EXCL);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno == EEXIST ? kFileExists : kCannotCreate;
  fd_.reset(fd);
  fileName_ = path;
  return 0;
}

int FileDataStream::Open(std::string_view name, uint32_t access, bool binary, uint64_t sizeHint) {
  if (name.size() > kLongestName) return kNameTooLong;
  binary_ = binary;
  fd_.reset();
  buffered_ = readEnd_ = readPos_ = 0;
  position_ = 0;
  std::string given(name);
  size_t run = volumeCounter_ ? given.find('?') : std::string::npos;
  volumes_ = run != std::string::npos;
  std::string first = given;
  if (volumes_) {
    size_t end = given.find_first_not_of('?', run);
    digits_ = static_cast<int>((end == std::string::npos ? given.size() : end) - run);
    pattern_ = given.substr(0, run);
    first = VolumeName(*volumeCounter_);
  }
  writing_ = (access & kAccessWrite) != 0;
  uint64_t wanted;
  if (writing_) {
    int rc = OpenForWriting(first);
    if (rc != 0) return rc;
    total_ = 0;
    wanted = sizeHint;
  } else {
    std::string path = MapName(first);
    int fd = OpenForReading(path);
    if (fd < 0) return kCannotOpen;
    fd_.reset(fd);
    fileName_ = path;
    FileSize(fd, total_);
    wanted = total_;
    if (volumes_) {
      // The whole set counts towards progress, so measure every volume now.
      for (uint32_t n = *volumeCounter_ + 1u; n <= 0xFFFFu; ++n) {
        rtl::UniqueFd next(OpenForReading(MapName(VolumeName(static_cast<uint16_t>(n)))));
        uint64_t size;
        // The first missing number ends the set: starting at 1, with volumes 1, 2 and 4 present,
        // only 1 and 2 count. NextVolume stops at the same gap.
        if (!next || !FileSize(next.get(), size)) break;
        total_ += size;
      }
    }
  }
  size_t size = static_cast<size_t>(std::clamp<uint64_t>(wanted, kMinBuffer, kMaxBuffer));
  for (;;) {
    try {
      buffer_.assign(size, '\0');
      break;
    } catch (const std::bad_alloc&) {
      // Halves the request while memory is short, but does not go below kMinBuffer.
      if (size < 2048) return kOutOfMemory;
      size /= 2;
    }
  }
  return 0;
}

bool FileDataStream::WriteBuffered() {
  if (buffered_ == 0) return true;
  bool ok = WriteAll(fd_.get(), buffer_.data(), buffered_);
  // Emptied even after a failed write: PutChar stores its byte without looking at the result, and
  // a buffer left full would be overrun.
  buffered_ = 0;
  if (!ok) SetError(kCannotWrite);
  return ok;
}

// Returns false both at the end of the file and on a read error; callers tell them apart by
// kCannotRead in error_.
bool FileDataStream::Refill() {
  readPos_ = readEnd_ = 0;
  if (!fd_) return false;
  for (;;) {
    ssize_t r = ::read(fd_.get(), buffer_.data(), buffer_.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      SetError(kCannotRead);
      return false;
    }
    readEnd_ = static_cast<size_t>(r);
    return r > 0;
  }
}

// Stays within the current volume. A short count means its end or an error, and going on to the
// next volume is left to the caller.
size_t FileDataStream::ReadBlock(char* buffer, size_t maximum) {
  size_t n = 0;
  while (n < maximum) {
    if (readPos_ == readEnd_ && !Refill()) break;
    size_t take = std::min(maximum - n, readEnd_ - readPos_);
    std::memcpy(buffer + n, buffer_.data() + readPos_, take);
    readPos_ += take;
    n += take;
  }
  AdvanceProgress(n);
  return n;
}

// maximum does not include the closing NUL, so the buffer must hold maximum + 1 bytes.
size_t FileDataStream::ReadLine(char* buffer, size_t maximum) {
  size_t n = 0;
  bool ended = false;
  while (n < maximum && !ended) {
    if (readPos_ == readEnd_) {
      // position_ moves only after the loop, so n is added here. Once the whole set is read, no
      // further volume is tried.
      if (position_ + n >= total_) break;
      if (!Refill()) {
        if (error_ == kCannotRead) {
          buffer[0] = '\0';
          return 0;
        }
        // This volume is used up: the line goes on in the next one.
        if (NextVolume() != 0) break;
        if (!Refill()) {
          if (error_ == kCannotRead) {
            buffer[0] = '\0';
            return 0;
          }
          break;
        }
      }
    }
    const char* from = buffer_.data() + readPos_;
    size_t avail = std::min(maximum - n, readEnd_ - readPos_);
    const void* lf = std::memchr(from, '\n', avail);
    size_t take = lf ? static_cast<const char*>(lf) - from + 1 : avail;
    // A CR LF cut by the limit would read as a CR of its own: the CR waits
    // for the next read (also when its LF is not buffered yet).
    if (!binary_ && !lf && n + take == maximum && n + take > 1 && from[take - 1] == '\r' &&
        (readPos_ + take == readEnd_ || from[take] == '\n')) {
      // Something has been collected by now, so stopping does not return an empty line. With
      // maximum 5 and "abcd" before a CR LF, the first pass takes 4 bytes, the second ends here,
      // and the next call returns the line end.
      if (--take == 0) break;
    }
    std::memcpy(buffer + n, from, take);
    readPos_ += take;
    n += take;
    ended = lf != nullptr;
  }
  AdvanceProgress(n);
  size_t length = n;
  if (!binary_) {
    if (length >= 2 && buffer[length - 1] == '\n' && buffer[length - 2] == '\r') {
      buffer[length - 2] = '\n';
      --length;
    }
    // 0x1A is Ctrl-Z, the old DOS end-of-text mark. It counts as read but is not handed over.
    if (length > 0 && buffer[length - 1] == 0x1A) --length;
  }
  buffer[length] = '\0';
  return length;
}

int FileDataStream::NextVolume() {
  if (writing_) {
    if (fd_ && !WriteBuffered()) return kCannotWrite;
    // Writing counts per volume, to know when the next one is due; reading
    // counts the whole set, as its total does.
    position_ = 0;
  }
  fd_.reset();
  readPos_ = readEnd_ = 0;
  if (!volumes_) return kNoMoreVolumes;
  ++*volumeCounter_;
  std::string name = VolumeName(*volumeCounter_);
  if (writing_) return OpenForWriting(name);
  std::string path = MapName(name);
  int fd = OpenForReading(path);
  if (fd < 0) {
    // Puts the counter back to the last volume that could be opened. The previous file is closed
    // by then, so reads find nothing more.
    --*volumeCounter_;
    return kNoMoreVolumes;
  }
  fd_.reset(fd);
  fileName_ = path;
  return 0;
}

int FileDataStream::PutChar(uint8_t byte) {
  if (!fd_ || buffer_.empty()) {
    SetError(kCannotWrite);
    return error_;
  }
  auto put = [this](char c) {
    if (buffered_ == buffer_.size()) WriteBuffered();
    buffer_[buffered_++] = c;
    ++total_;
    AdvanceProgress(1);
  };
  // The added CR is stored and counted like any other byte, and may end one buffer while its LF
  // starts the next.
  if (!binary_ && byte == '\n') put('\r');
  put(static_cast<char>(byte));
  return error_;
}

int FileDataStream::Flush() {
  // Hands the bytes to the system and keeps the file open; nothing is forced onto the disk.
  if (fd_ && writing_) WriteBuffered();
  return error_;
}

int FileDataStream::WriteBlock(const char* data, size_t count) {
  if (!binary_) return DataStream::WriteBlock(data, count);
  if (count == 0) count = std::strlen(data);
  if (!fd_ || buffer_.empty()) {
    SetError(kCannotWrite);
    return error_;
  }
  size_t done = 0;
  while (done < count) {
    if (buffered_ == buffer_.size() && !WriteBuffered()) return error_;
    // Fills the buffer piece by piece: with 1000 of 1024 bytes in use, a block of 2000 goes in as
    // 24, 1024 and 952.
    size_t take = std::min(count - done, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data + done, take);
    buffered_ += take;
    done += take;
    total_ += take;
    AdvanceProgress(take);
  }
  return error_;
}

}  // namespace mail
