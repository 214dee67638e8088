/*
 * Turns message fields into the exact text an SMTP dialogue carries. The functions share no state:
 * each takes a view and returns new strings, so they can be called in any order. Line ends are the
 * common thread: headers are folded or closed with CR LF, message text gets CR LF and doubled full
 * stops, and a plain body is declared 7bit or run through EncodeQuotedPrintable over two in-memory
 * streams. The address functions reduce free-form sender and recipient fields to envelope
 * addresses.
 */
#include "mail/smtp_text.h"

#include "mail/data_stream.h"
#include "mail/transfer_codecs.h"

#include <algorithm>

namespace mail {

std::string FoldHeaderText(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / static_cast<size_t>(width) * 3 + 3);
  // Counts down to 1 before looking for a place to break, so width 5 copies four characters
  // freely: "ab cd ef" becomes "ab cd", CR LF, tab, "ef".
  int counter = width;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') c = ' ';
    if (counter >= 2) {
      out += c;
      --counter;
      continue;
    }
    bool fold = false;
    if (c == ',') {
      out += c;
      fold = true;
    } else if (c == ' ' || c == '\t') {
      fold = true;
    } else {
      out += c;
    }
    // A comma or blank at the very end starts no new line, which would hold only a tab; such a
    // blank is dropped.
    if (fold && i + 1 < text.size()) {
      out += "\r\n\t";
      counter = width;
    }
  }
  return out;
}

std::string StuffMessageText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
      continue;
    }
    if (c == '.' && lineStart) out += '.';
    out += c;
    lineStart = false;
  }
  return out;
}

std::string EnvelopeSender(std::string_view from) {
  std::string_view rest = from;
  if (!rest.empty() && rest.front() == '<') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '>') rest.remove_suffix(1);
  if (!rest.empty() && rest.front() == '\x07') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, kEnvelopeAddressLimit));
  }
  const size_t open = rest.find('<');
  if (open != std::string_view::npos) {
    // The outer ">" is already gone here: "Ann <a@b>" arrives as "Ann <a@b", and cutting after "<"
    // leaves a@b.
    rest.remove_prefix(open + 1);
    const size_t close = rest.find('>');
    if (close != std::string_view::npos) rest = rest.substr(0, close);
  }
  return "<" + std::string(rest.substr(0, kEnvelopeAddressLimit)) + ">";
}

std::vector<std::string> WalkAddresses(std::string_view list) {
  std::vector<std::string> addresses;
  size_t start = 0, end = 0;
  bool quoted = false, closed = false;
  int depth = 0;
  auto take = [&] {
    if (start < end)
      addresses.emplace_back(list.substr(start, std::min(end - start, kEnvelopeAddressLimit)));
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '"') quoted = !quoted;
    if (depth > 0) {
      if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        // A comment after an address closes it; one before it moves the start past the bracket, so
        // "(x) a@b" yields a@b.
        if (start < end)
          closed = true;
        else
          start = i + 1;
      }
      continue;
    }
    if (c == '(') {
      depth = 1;
    } else if (c == '<') {
      start = end = i + 1;
    } else if (c == '>') {
      closed = true;
    } else if (c == ',' && !quoted) {
      take();
      start = end = i + 1;
      closed = false;
    } else if (static_cast<signed char>(c) > 32 && !closed) {
      // Blanks never get here, so those after an address stay outside it.
      end = i + 1;
    } else if (start == i) {
      start = i + 1;
    }
  }
  take();
  return addresses;
}

std::string NormalizeOtherHeaders(std::string_view headers) {
  while (headers.size() >= 2 && headers.substr(headers.size() - 2) == "\r\n") headers.remove_suffix(2);
  if (!headers.empty() && headers.back() == '\n') headers.remove_suffix(1);
  return std::string(headers) + "\r\n";
}

PlainTextBody PlainTextBodyOf(std::string_view text) {
  bool encode = false;
  size_t lineLength = 0;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      lineLength = 0;
      continue;
    }
    // The count includes this byte, so the 999th of a line is the first to force encoding.
    if (static_cast<unsigned char>(c) >= 0x80 || ++lineLength > kMaxMailLine) {
      encode = true;
      break;
    }
  }
  PlainTextBody body;
  body.headers = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n";
  if (!encode) {
    body.headers += "Content-Transfer-Encoding: 7bit\r\n";
    body.text.assign(text);
    return body;
  }
  body.headers += "Content-Transfer-Encoding: quoted-printable\r\n";
  MemoryDataStream source(text.data(), text.size());
  // Read as text, so that a CR LF of the source is one line end.
  source.SetBinary(false);
  std::string out(EstimateQpEncoded(text.size()), '\0');
  MemoryDataStream destination(out.data(), out.size());
  EncodeQuotedPrintable(source, destination, 0);
  destination.Flush();
  // The buffer was sized by estimate; only what was written is kept.
  out.resize(destination.Position());
  body.text = std::move(out);
  return body;
}

}  // namespace mail
