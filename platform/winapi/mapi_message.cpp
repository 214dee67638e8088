/*
 * Builds the complete text of an Internet mail message from its parts and checks or strips the
 * addresses that go into it. compose writes the headers first, using helpers that keep line breaks
 * out of values and encode what is not ASCII, then the text, and finally the attachments as base64
 * parts. Apart from the counter behind message ids there is no shared state.
 */
#include "platform/winapi/mapi_message.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/runtime/mail_date.h"

namespace winapi::mapimsg {
namespace {

// Control characters other than tab count as not ASCII, which sends names, subjects and file names
// that contain them down the encoded path.
bool isAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || (c < 0x20 && c != '\t')) return false;
  return true;
}

// Controls (a line break above all) never reach a header.
std::string oneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
  return out;
}

// Clock, process id, counter and a random number keep ids apart even within one clock tick. The
// part after the last '@' of the sender becomes the domain, or "localhost" when there is none.
std::string newMessageId(const std::string& from) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%llx.%x.%u.%x",
                static_cast<unsigned long long>(
                    std::chrono::system_clock::now().time_since_epoch().count()),
                static_cast<unsigned>(::getpid()), counter.fetch_add(1), rd());
  std::size_t at = from.rfind('@');
  std::string domain = at == std::string::npos ? "localhost" : from.substr(at + 1);
  return std::string(buf) + "@" + domain;
}

// A name that is empty or merely repeats the address is dropped. An ASCII name is quoted with its
// quotes and backslashes escaped; any other name goes out as encoded words, which must not stand
// inside quotes.
std::string mailbox(const Address& a) {
  std::string name = oneLine(a.name);
  if (name.empty() || name == a.address) return a.address;
  if (!isAscii(name)) return encodeWord(name) + " <" + a.address + ">";
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + a.address + ">";
}

std::string addressList(const std::vector<Address>& list) {
  std::string out;
  // The line break plus space folds the header: a line that starts with a space continues the one
  // before it.
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ",\n " : "") + mailbox(list[i]);
  return out;
}

// The text with LF line ends; 7bit when it can be, else base64.
std::string textPart(const std::string& text, std::string& encoding) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped and a lone CR becomes LF, so "a\r\nb\rc" turns into
    // "a\nb\nc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i] == '\r' ? '\n' : text[i];
  }
  bool plain = true;
  std::size_t lineLength = 0;
  for (unsigned char c : lf) {
    lineLength = c == '\n' ? 0 : lineLength + 1;
    // One byte outside ASCII, a NUL or a line of 901 bytes or more puts the whole text into
    // base64, which wraps its own lines.
    if (c >= 0x80 || c == 0 || lineLength > 900) plain = false;
  }
  if (plain) {
    encoding = "7bit";
    // The final line break makes sure that a following boundary starts on a line of its own.
    return lf.empty() || lf.back() == '\n' ? lf : lf + "\n";
  }
  encoding = "base64";
  return base64(lf);
}

// A file name as a MIME parameter: quoted ASCII, else RFC 2231 UTF-8.
std::string fileParameter(const char* name, const std::string& file) {
  std::string clean = oneLine(file);
  if (isAscii(clean)) {
    std::string q;
    for (char c : clean) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return std::string(name) + "=\"" + q + "\"";
  }
  std::string out = std::string(name) + "*=UTF-8''";
  static const char* hex = "0123456789ABCDEF";
  // Bytes outside the listed set become a percent sign and two hex digits, so "é.txt" in UTF-8
  // gives "%C3%A9.txt". The unsigned type keeps c >> 4 within the table.
  for (unsigned char c : clean) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

bool validAddress(const std::string& a) {
  std::size_t at = a.rfind('@');
  // Both sides of the last '@' must be non-empty. A leading '-' is refused because a program could
  // read the address as an option.
  if (a.empty() || a.size() > 254 || a[0] == '-' || at == std::string::npos || at == 0 ||
      at + 1 == a.size())
    return false;
  for (unsigned char c : a)
    if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' ||
        c == ';' || c == '"' || c == '\\' || c == '[' || c == ']')
      return false;
  return true;
}

std::string plainAddress(const std::string& mapiAddress) {
  // "SMTP:" with nothing after it is returned unchanged, and validAddress then rejects it for want
  // of an '@'.
  if (mapiAddress.size() > 5) {
    std::string prefix = mapiAddress.substr(0, 5);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prefix == "SMTP:") return mapiAddress.substr(5);
  }
  return mapiAddress;
}

// Each three bytes become four characters, with '=' filling a short last group: "M" gives "TQ==".
// At the default length a line holds 19 groups, or 57 bytes. A lineLength of 0 gives one unbroken
// run without a final line break, as encodeWord needs.
std::string base64(const std::string& bytes, std::size_t lineLength) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t col = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    char quad[4] = {table[(v >> 18) & 63], table[(v >> 12) & 63],
                    i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=',
                    i + 2 < bytes.size() ? table[v & 63] : '='};
    out.append(quad, 4);
    col += 4;
    if (lineLength && col >= lineLength) {
      out += '\n';
      col = 0;
    }
  }
  if (lineLength && col) out += '\n';
  return out;
}

std::string encodeWord(const std::string& text) {
  std::string clean = oneLine(text);
  if (isAscii(clean)) return clean;
  // Words of at most 45 bytes (60 base64 characters), cut between UTF-8
  // characters, so each encoded word stays under 76 characters.
  std::string out;
  std::size_t at = 0;
  while (at < clean.size()) {
    std::size_t end = std::min(clean.size(), at + 45);
    // Steps back while the cut would fall on a UTF-8 continuation byte. For 23 times "é", 46
    // bytes, the cut moves from 45 to 44, giving words of 22 and 1 characters. Stopping at at + 1
    // keeps the loop moving on malformed text.
    while (end < clean.size() && end > at + 1 &&
           (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80)
      --end;
    // Words are folded onto new lines; readers drop the white space between neighbouring encoded
    // words, so the text joins up again.
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + base64(clean.substr(at, end - at), 0) + "?=";
    at = end;
  }
  return out;
}

std::string compose(const Message& m) {
  std::string h;
  h += "From: " + mailbox(m.from) + "\n";
  if (!m.to.empty()) h += "To: " + addressList(m.to) + "\n";
  if (!m.cc.empty()) h += "Cc: " + addressList(m.cc) + "\n";
  if (!m.subject.empty()) h += "Subject: " + encodeWord(m.subject) + "\n";
  h += "Date: " + (m.date.empty() ? rtl::rfc5322Date(std::time(nullptr)) : m.date) + "\n";
  h += "Message-ID: <" + (m.messageId.empty() ? newMessageId(m.from.address) : m.messageId) + ">\n";
  if (m.receiptRequested) h += "Disposition-Notification-To: " + m.from.address + "\n";
  h += "MIME-Version: 1.0\n";
  std::string encoding;
  std::string body = textPart(m.text, encoding);
  std::string textHeaders = "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: " +
                            encoding + "\n";
  if (m.attachments.empty()) return h + textHeaders + "\n" + body;
  // The "_" does not occur in base64, so an encoded part cannot contain the boundary. The "=" is
  // why the header has to quote it.
  std::string boundary = "=_vantorel_" + newMessageId("").substr(0, 24);
  std::string out = h + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  out += "This is a multi-part message in MIME format.\n";
  out += "--" + boundary + "\n" + textHeaders + "\n" + body;
  for (const Attachment& a : m.attachments) {
    out += "--" + boundary + "\n";
    out += "Content-Type: application/octet-stream; " + fileParameter("name", a.fileName) + "\n";
    out += "Content-Transfer-Encoding: base64\n";
    out += "Content-Disposition: attachment; " + fileParameter("filename", a.fileName) + "\n\n";
    // base64 ends non-empty content with a line break, so the next boundary starts a line; for
    // empty content the blank line above does that.
    out += base64(a.content);
  }
  return out + "--" + boundary + "--\n";
}

}  // namespace winapi::mapimsg
