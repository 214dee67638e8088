#pragma once
// Transfer encodings between two data streams: raw copy, base64 and
// quoted-printable (RFC 2045), URL encoding, and uuencoding with output split
// over numbered volumes. Each codec returns 0, a stream code of
// data_stream.h, or 200; what it wrote before a failure stays written.

#include <cstdint>
#include <string>
#include <string_view>

#include "mail/data_stream.h"

namespace mail {

int CopyStream(DataStream& source, DataStream& destination);

// volumeSize 0 writes one output; otherwise the destination moves to its
// next volume once a volume holds more than volumeSize - 76 bytes.
int EncodeBase64(DataStream& source, DataStream& destination, uint64_t volumeSize = 0);
// Characters outside the alphabet are skipped wherever they are; a group
// never continues on the next line.
int DecodeBase64(DataStream& source, DataStream& destination);

int EncodeQuotedPrintable(DataStream& source, DataStream& destination, uint64_t volumeSize = 0);
int DecodeQuotedPrintable(DataStream& source, DataStream& destination);

// Letters, digits and * - . / @ _ pass; a space becomes "+"; the rest %XX.
int EncodeUrl(DataStream& source, DataStream& destination);
// A "%" not followed by two hex digits is copied as it is; line ends go.
int DecodeUrl(DataStream& source, DataStream& destination);

// parts 0 writes one output; otherwise each volume holds about volumeSize
// bytes between "Part k of parts" lines.
int Uuencode(DataStream& source, DataStream& destination, std::string_view name,
             std::string_view mode, unsigned parts, uint64_t volumeSize);
// Opens destination (a closed file stream) under the name chosen from
// nameBuffer and the "begin" line, and decodes into it. nameBuffer: nullptr
// or empty takes the line's name; text ending in "\" (or "/") is a folder
// the line's name goes into; any other text is the name to use. Of the
// line's name only its last path component is used, so the data cannot
// pick a folder. The mode digits of the "begin" line go to outMode.
int Uudecode(DataStream& source, DataStream& destination, std::string* nameBuffer, bool strict,
             std::string* outMode);

// Output sizes, used to size memory destinations ahead of a run. The
// encoded sizes and decoded sizes of quoted-printable and base64 are upper
// bounds for any input (quoted-printable decoded in text mode, where every
// LF may become CR LF).
uint64_t EstimateBase64Encoded(uint64_t n);
uint64_t EstimateQpEncoded(uint64_t n);
uint64_t EstimateBase64Decoded(uint64_t n);
uint64_t EstimateQpDecoded(uint64_t n);
uint64_t EstimateUudecoded(uint64_t n);
uint64_t EstimateUuencoded(uint64_t n, const char* name);

}  // namespace mail
