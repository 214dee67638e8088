/*
 * Turns a Winsock error code into a bracketed text by a linear search of a fixed table that ends
 * at its row with code 0. The string form wraps the buffer form.
 */
#include "net/winsock_errors.h"

#include <cstdio>

namespace net {

// The search takes the first match and reads no further than the 0 row, so that row must stay
// last; the order of the others does not matter while their codes are unique. A new row also needs
// the array size raised here and in the header.
const WinsockErrorRow kWinsockErrors[51] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Access denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Net dropped connection or reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references, can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empt"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc Quota Exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unavailable"},
    {10092, "WINSOCK DLL Version out of range"},
    {10093, "Winsock not loaded yet (WSANOTINITIALISED)"},
    {11001, "Host not found"},
    {11002, "Non-authoritative 'Host not found' (try again or check DNS setup)"},
    {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "Valid name, no data record (check DNS setup)"},
    {0, nullptr},
};

int WinsockErrorText(int code, char (&buffer)[kWinsockErrorTextSize]) {
  // Only the low 16 bits select the row: 75597 is 65536 + 10061, so it prints as "[75597]
  // Connection refused". A code whose low bits are 0 matches nothing, since the loop stops at that
  // row.
  const auto key = static_cast<uint16_t>(code);
  for (const WinsockErrorRow* row = kWinsockErrors; row->code != 0; ++row) {
    if (row->code == key) {
      // The longest row text has 65 characters; with an 11-character code, two brackets, a blank
      // and the NUL it comes to 80, exactly the buffer.
      std::snprintf(buffer, sizeof buffer, "[%d] %s", code, row->text);
      return 0;
    }
  }
  std::snprintf(buffer, sizeof buffer, "[%d] (no description available)", code);
  return 1;
}

std::string WinsockErrorText(int code) {
  char buffer[kWinsockErrorTextSize];
  WinsockErrorText(code, buffer);
  return buffer;
}

}  // namespace net
