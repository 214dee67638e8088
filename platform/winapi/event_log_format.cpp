/*
 * Turns event log records into bytes and back in two layouts that share their structure and differ
 * in how texts are written. One encode and one decode template hold the common part, and callers
 * pass in the text routine: UTF-16 for the store, plain bytes for records handed to readers.
 * Writing appends to a string and patches offsets and lengths in at the end, because they are
 * known only then. Reading runs checkFixed before it follows any offset. walkStore takes the
 * header first, then record after record up to the header's end offset. No state is kept between
 * calls.
 */
#include "platform/winapi/event_log_format.h"

#include <cstring>

#include "platform/winapi/wide_text.h"

namespace winapi::evt {
namespace {

// Least significant byte first, built with shifts, so the result does not depend on the machine's
// byte order: 48 becomes 30 00 00 00 in hex.
void put32(std::string& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, WORD v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void set32(std::string& out, std::size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
// Reads single bytes, so p needs no alignment, but the caller must have made sure that four bytes
// are there.
DWORD get32(const std::uint8_t* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
WORD get16(const std::uint8_t* p) { return WORD(p[0] | p[1] << 8); }
const std::uint8_t* bytesOf(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

void putWide(std::string& out, std::string_view utf8) {
  for (char16_t c : toWide(utf8)) put16(out, c);
  put16(out, 0);
}
void pad4(std::string& out) {
  while (out.size() % 4) out.push_back('\0');
}

// The fixed part with the offsets left for the caller to fill.
std::string fixedPart(const Record& r) {
  std::string out;
  out.reserve(256);
  put32(out, 0);
  put32(out, kSignature);
  put32(out, r.number);
  put32(out, r.timeGenerated);
  put32(out, r.timeWritten);
  put32(out, r.eventId);
  put16(out, r.type);
  put16(out, static_cast<WORD>(r.strings.size()));
  put16(out, r.category);
  put16(out, 0);
  put32(out, 0);  // closing record number
  // Placeholders for bytes 36 to 55, which encode overwrites; with them the fixed part ends at
  // kFixedSize, 56.
  for (int i = 0; i < 5; ++i) put32(out, 0);
  return out;
}

// Fills the offsets and the two lengths once the variable part is in place.
template <class PutText>
std::string encode(const Record& r, PutText putText) {
  std::string out = fixedPart(r);
  putText(out, r.source);
  putText(out, r.computer);
  // In the store layout, source "App" and computer "PC" take 8 and 6 bytes with their terminators:
  // 56 + 14 = 70, padded to 72, where the SID starts.
  pad4(out);
  DWORD sidOffset = static_cast<DWORD>(out.size());
  out += r.sid;
  DWORD stringOffset = static_cast<DWORD>(out.size());
  for (const std::string& s : r.strings) putText(out, s);
  DWORD dataOffset = static_cast<DWORD>(out.size());
  out += r.data;
  // The padding goes before the closing length, so that the length fills the last four bytes and
  // the total stays a multiple of 4, which walkStore demands.
  pad4(out);
  put32(out, 0);
  auto length = static_cast<DWORD>(out.size());
  set32(out, 0, length);
  set32(out, 36, stringOffset);
  set32(out, 40, static_cast<DWORD>(r.sid.size()));
  set32(out, 44, r.sid.empty() ? 0 : sidOffset);
  set32(out, 48, static_cast<DWORD>(r.data.size()));
  set32(out, 52, dataOffset);
  set32(out, length - 4, length);
  return out;
}

// Checks the fixed part and the ranges of a record of exactly size bytes.
bool checkFixed(const std::uint8_t* p, std::size_t size) {
  // The size test must come first: the reads after it reach into the fixed part and the last four
  // bytes.
  if (size < kFixedSize + 4 || get32(p) != size || get32(p + 4) != kSignature) return false;
  if (get32(p + size - 4) != size) return false;
  auto inside = [size](DWORD offset, DWORD length) {
    // Subtracting avoids a sum that wraps: with size 100, offset 90 and length 0xfffffff0 would
    // add up to 74 in 32 bits and pass.
    return offset <= size && length <= size - offset;
  };
  DWORD stringOffset = get32(p + 36), sidLength = get32(p + 40), sidOffset = get32(p + 44),
        dataLength = get32(p + 48), dataOffset = get32(p + 52);
  if (stringOffset < kFixedSize || !inside(stringOffset, 0)) return false;
  if (sidLength && (sidOffset < kFixedSize || !inside(sidOffset, sidLength))) return false;
  if (dataLength && (dataOffset < kFixedSize || !inside(dataOffset, dataLength))) return false;
  return true;
}

// A terminated text of unit-byte characters starting at at, ending before
// end; false when the terminator is missing.
bool readWide(const std::uint8_t* p, std::size_t& at, std::size_t end, std::string* out) {
  std::u16string text;
  while (at + 2 <= end) {
    char16_t c = get16(p + at);
    at += 2;
    if (c == 0) {
      if (out) *out = fromWide(text);
      return true;
    }
    text.push_back(c);
  }
  return false;
}
bool readBytes(const std::uint8_t* p, std::size_t& at, std::size_t end, std::string* out) {
  // The search stops at end, so a text without a terminator is refused; on success at moves behind
  // the zero, ready for the next text.
  const void* zero = at < end ? std::memchr(p + at, 0, end - at) : nullptr;
  if (!zero) return false;
  std::size_t stop = static_cast<const std::uint8_t*>(zero) - p;
  if (out) out->assign(reinterpret_cast<const char*>(p + at), stop - at);
  at = stop + 1;
  return true;
}

// With out null the texts are only walked for their terminators. Otherwise the record is built in
// r and moved out last, so a failed decode leaves *out as it was.
template <class ReadText>
bool decode(const std::uint8_t* p, std::size_t size, Record* out, ReadText readText) {
  if (!checkFixed(p, size)) return false;
  // The closing length stays outside the text range; otherwise its zero bytes could pass for a
  // missing terminator.
  std::size_t end = size - 4;
  std::size_t at = kFixedSize;
  Record r;
  if (!readText(p, at, end, out ? &r.source : nullptr)) return false;
  if (!readText(p, at, end, out ? &r.computer : nullptr)) return false;
  WORD count = get16(p + 26);
  // The strings have their own offset because padding and the SID may lie between the computer
  // name and them.
  at = get32(p + 36);
  if (out) r.strings.resize(count);
  for (WORD i = 0; i < count; ++i)
    if (!readText(p, at, end, out ? &r.strings[i] : nullptr)) return false;
  if (!out) return true;
  r.number = get32(p + 8);
  r.timeGenerated = get32(p + 12);
  r.timeWritten = get32(p + 16);
  r.eventId = get32(p + 20);
  r.type = get16(p + 24);
  r.category = get16(p + 28);
  if (DWORD n = get32(p + 40)) r.sid.assign(reinterpret_cast<const char*>(p + get32(p + 44)), n);
  if (DWORD n = get32(p + 48)) r.data.assign(reinterpret_cast<const char*>(p + get32(p + 52)), n);
  *out = std::move(r);
  return true;
}

}  // namespace

std::string encodeHeader(const Header& h) {
  std::string out;
  put32(out, kHeaderSize);
  put32(out, kSignature);
  put32(out, 1);
  put32(out, 1);
  put32(out, h.startOffset);
  put32(out, h.endOffset);
  put32(out, h.currentRecordNumber);
  put32(out, h.oldestRecordNumber);
  put32(out, h.maxSize);
  put32(out, h.flags);
  put32(out, 0);  // retention
  put32(out, kHeaderSize);
  return out;
}

std::string encodeEof(const Header& h) {
  std::string out;
  // Ten values of four bytes give kEofSize, 40, with the length at both ends as in a record.
  for (DWORD v : {DWORD(kEofSize), 0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u,
                  h.startOffset, h.endOffset, h.currentRecordNumber, h.oldestRecordNumber,
                  DWORD(kEofSize)})
    put32(out, v);
  return out;
}

std::string emptyStore() {
  Header h;
  // Both offsets keep their default of 48, so walkStore finds nothing to loop over and returns no
  // records.
  h.maxSize = kHeaderSize + kEofSize;
  return encodeHeader(h) + encodeEof(h);
}

std::string encodeStoreRecord(const Record& r) { return encode(r, putWide); }

DWORD decodeHeader(std::string_view bytes, Header& out) {
  if (bytes.size() < kHeaderSize) return ERROR_FILE_CORRUPT;
  const std::uint8_t* p = bytesOf(bytes);
  if (get32(p) != kHeaderSize || get32(p + 4) != kSignature || get32(p + 44) != kHeaderSize)
    return ERROR_FILE_CORRUPT;
  Header h;
  h.startOffset = get32(p + 16);
  h.endOffset = get32(p + 20);
  h.currentRecordNumber = get32(p + 24);
  h.oldestRecordNumber = get32(p + 28);
  h.maxSize = get32(p + 32);
  h.flags = get32(p + 36);
  // These bounds let walkStore subtract offsets without wrapping; equal offsets are allowed and
  // mean an empty store.
  if (h.startOffset < kHeaderSize || h.endOffset < h.startOffset || h.endOffset > bytes.size())
    return ERROR_FILE_CORRUPT;
  out = h;
  return ERROR_SUCCESS;
}

bool decodeStoreRecord(std::string_view bytes, Record& out) {
  return decode(bytesOf(bytes), bytes.size(), &out, readWide);
}

DWORD walkStore(std::string_view bytes, std::vector<Record>& out, Header* header) {
  Header h;
  if (DWORD rc = decodeHeader(bytes, h)) return rc;
  std::vector<Record> records;
  std::size_t at = h.startOffset;
  const std::uint8_t* p = bytesOf(bytes);
  while (at < h.endOffset) {
    // Makes the length readable. A length of 0 or one below the minimum is then refused by
    // checkFixed, so the loop cannot stand still.
    if (h.endOffset - at < kFixedSize + 4) return ERROR_FILE_CORRUPT;
    DWORD length = get32(p + at);
    if (length > h.endOffset - at || length % 4) return ERROR_FILE_CORRUPT;
    Record r;
    if (!decode(p + at, length, &r, readWide)) return ERROR_FILE_CORRUPT;
    // Numbers must be consecutive: 5, 6, 7 passes, 5, 7 does not.
    if (!records.empty() && r.number != records.back().number + 1) return ERROR_FILE_CORRUPT;
    records.push_back(std::move(r));
    at += length;
  }
  // Both results are set only after the whole walk succeeded.
  out = std::move(records);
  if (header) *header = h;
  return ERROR_SUCCESS;
}

std::string encodeAnsiRecord(const Record& r) {
  // A text is cut at its first NUL, since a reader would take the rest for the next text.
  return encode(r, [](std::string& out, std::string_view text) {
    out.append(text.substr(0, text.find('\0')));
    out.push_back('\0');
  });
}

bool checkAnsiRecord(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4) return false;
  // The record states its own length, so the buffer may go on behind it with further records.
  DWORD length = get32(bytes);
  if (length > size) return false;
  return decode(bytes, length, static_cast<Record*>(nullptr), readBytes);
}

bool decodeAnsiRecord(const std::uint8_t* bytes, std::size_t size, Record& out) {
  if (size < 4) return false;
  DWORD length = get32(bytes);
  if (length > size) return false;
  return decode(bytes, length, &out, readBytes);
}

}  // namespace winapi::evt
