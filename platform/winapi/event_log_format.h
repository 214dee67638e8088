#pragma once
// Event log records in the platform's two byte layouts:
// - the store (.evt) layout: a 48-byte header, records whose source name,
//   computer name and insertion strings are UTF-16LE with 2-byte
//   terminators, and an end-of-file record; other tools (evtexport) read it;
// - the layout ReadEventLogA hands out: the same fixed part with byte texts.
// Both decoders check every offset and length against the bytes they are
// given, so a damaged store or record is refused instead of read past.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {
constexpr DWORD ERROR_FILE_CORRUPT = 1392;
}  // namespace winapi

namespace winapi::evt {

constexpr DWORD kSignature = 0x654c664c;  // "LfLe"
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kFixedSize = 56;  // a record's fixed part
constexpr std::size_t kEofSize = 40;

struct Record {
  DWORD number = 0;
  DWORD timeGenerated = 0;  // seconds since 1970 (UTC)
  DWORD timeWritten = 0;
  DWORD eventId = 0;
  WORD type = 0;
  WORD category = 0;
  std::string source;    // UTF-8
  std::string computer;  // UTF-8
  std::vector<std::string> strings;
  std::string sid;  // binary SID bytes
  std::string data;
};

struct Header {
  DWORD startOffset = kHeaderSize;
  DWORD endOffset = kHeaderSize;  // where the end-of-file record starts
  DWORD currentRecordNumber = 1;  // the next record's number
  DWORD oldestRecordNumber = 0;   // 0 while empty
  DWORD maxSize = 0;
  DWORD flags = 0;
};

// Header bytes for h.
std::string encodeHeader(const Header& h);
// The end-of-file record for h.
std::string encodeEof(const Header& h);
// A store without records.
std::string emptyStore();
// A record in the store layout (number as given).
std::string encodeStoreRecord(const Record& r);
// ERROR_SUCCESS with the header, or ERROR_FILE_CORRUPT.
DWORD decodeHeader(std::string_view bytes, Header& out);
// One store-layout record of exactly bytes.size() bytes.
bool decodeStoreRecord(std::string_view bytes, Record& out);

// Every record of a store, oldest first. ERROR_FILE_CORRUPT for a bad
// header, a record that does not fit or check, or numbers out of order.
DWORD walkStore(std::string_view bytes, std::vector<Record>& out, Header* header = nullptr);

// The record as ReadEventLogA returns it (byte texts, NUL-terminated).
std::string encodeAnsiRecord(const Record& r);
// Whether bytes start with one complete, sound record in that layout:
// length inside bytes, every offset and length inside the record, source,
// computer and the insertion strings terminated inside it.
bool checkAnsiRecord(const std::uint8_t* bytes, std::size_t size);
// Decodes a record checkAnsiRecord accepted.
bool decodeAnsiRecord(const std::uint8_t* bytes, std::size_t size, Record& out);

}  // namespace winapi::evt
