#pragma once
// The Internet message Simple MAPI sends: RFC 5322 headers (From the
// profile's address, To, Cc, never Bcc; the subject and display names as
// RFC 2047 words when not ASCII; Date; Message-ID), a UTF-8 text, and the
// attachments in base64 parts of a multipart/mixed body. Lines end in LF,
// as sendmail-style programs and maildirs take them. No Qt, no model.

#include <string>
#include <vector>

namespace winapi::mapimsg {

struct Address {
  std::string name;     // display name, may be empty
  std::string address;  // addr-spec
};

struct Attachment {
  std::string fileName;
  std::string content;
};

struct Message {
  Address from;
  std::vector<Address> to, cc;
  std::string subject;
  std::string text;
  bool receiptRequested = false;
  std::vector<Attachment> attachments;
  std::string date;       // RFC 5322 date; now when empty
  std::string messageId;  // without brackets; made up when empty
};

// Whether address is a plain addr-spec with nothing that could break a
// header or an argument vector (no spaces, controls, brackets, leading "-").
bool validAddress(const std::string& address);
// The address a MAPI recipient stands for: "SMTP:" (any case) removed.
std::string plainAddress(const std::string& mapiAddress);
std::string encodeWord(const std::string& text);  // RFC 2047 B words when needed
std::string base64(const std::string& bytes, std::size_t lineLength = 76);
std::string compose(const Message& m);

}  // namespace winapi::mapimsg
