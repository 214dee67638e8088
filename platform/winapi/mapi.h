#pragma once
// Simple MAPI over the model's mail set-up, "local.mapi":
//   {"default_profile": "Monitor",
//    "profiles": [{"name", "password", "address", "display",
//                  "transport": {"kind": "sendmail", "command": ["/usr/sbin/sendmail", "-i"]}
//                             | {"kind": "maildir", "path": "C:\\mail"}}],
//    "address_book": [{"name": "Jane Doe", "address": "SMTP:jane@example.com"}],
//    "outbox": [saved messages]}
// mapi32.dll loads only when "local.mapi" exists. Sending composes an
// Internet message (mapi_message.h) and hands it to the profile's transport:
// a program (argument vector, the message on standard input, "--" and the
// recipients after it; its own process group, ended after a time limit) or
// a maildir (tmp/, then renamed into new/). Sends and saves are journaled
// ("mail", "mail.save").

#include <cstdint>
#include <string>

#include "platform/winapi/types.h"

namespace winapi {

using LHANDLE = std::uintptr_t;
using FLAGS = ULONG;

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;  // MAPI_ORIG 0, MAPI_TO 1, MAPI_CC 2, MAPI_BCC 3
  char* lpszName;
  char* lpszAddress;
  ULONG ulEIDSize;
  void* lpEntryID;
};

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  char* lpszPathName;
  char* lpszFileName;
  void* lpFileType;
};

struct MapiMessage {
  ULONG ulReserved;
  char* lpszSubject;
  char* lpszNoteText;
  char* lpszMessageType;
  char* lpszDateReceived;
  char* lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_TOO_MANY_FILES = 9;
constexpr ULONG MAPI_E_TOO_MANY_RECIPIENTS = 10;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_BAD_RECIPTYPE = 15;
constexpr ULONG MAPI_E_INVALID_SESSION = 19;
constexpr ULONG MAPI_E_AMBIGUOUS_RECIPIENT = 21;
constexpr ULONG MAPI_E_INVALID_RECIPS = 25;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

constexpr FLAGS MAPI_LOGON_UI = 0x1;
constexpr FLAGS MAPI_NEW_SESSION = 0x2;
constexpr FLAGS MAPI_DIALOG = 0x8;
constexpr FLAGS MAPI_FORCE_DOWNLOAD = 0x1000;
constexpr FLAGS MAPI_RECEIPT_REQUESTED = 0x2;

// A profile by name (any case), or the default one with no name; its
// password must match when it has one. MAPI_LOGON_UI changes nothing here
// (there is no one to ask).
ULONG MAPILogon(std::uintptr_t uiParam, const char* profile, const char* password, FLAGS flags,
                ULONG reserved, LHANDLE* session);
ULONG MAPILogoff(LHANDLE session, std::uintptr_t uiParam, FLAGS flags, ULONG reserved);
// Session 0 logs on to the default profile for the call.
ULONG MAPISendMail(LHANDLE session, std::uintptr_t uiParam, MapiMessage* message, FLAGS flags,
                   ULONG reserved);
// Keeps the message in the outbox; messageId (512 bytes) receives its id,
// or names the saved message it replaces.
ULONG MAPISaveMail(LHANDLE session, std::uintptr_t uiParam, MapiMessage* message, FLAGS flags,
                   ULONG reserved, char* messageId);
// The address book's entry whose name is the text (any case), else the
// only one whose name contains it (21 when several do, 14 when none does);
// an address ("x@y") or a bracketed raw address ("[SMTP:x@y]") is an entry
// of its own. Free the result with MAPIFreeBuffer.
ULONG MAPIResolveName(LHANDLE session, std::uintptr_t uiParam, const char* name, FLAGS flags,
                      ULONG reserved, MapiRecipDesc** recipient);
ULONG MAPIFreeBuffer(void* buffer);
// Not offered here: MAPI_E_NOT_SUPPORTED.
ULONG MAPIFindNext(LHANDLE, std::uintptr_t, const char*, const char*, FLAGS, ULONG, char*);
ULONG MAPIReadMail(LHANDLE, std::uintptr_t, const char*, FLAGS, ULONG, MapiMessage**);
ULONG MAPIDeleteMail(LHANDLE, std::uintptr_t, const char*, FLAGS, ULONG);
ULONG MAPIAddress(LHANDLE, std::uintptr_t, const char*, ULONG, const char*, ULONG,
                  MapiRecipDesc*, FLAGS, ULONG, ULONG*, MapiRecipDesc**);

namespace mapi {
// Whether the model sets up MAPI (local.mapi exists).
bool installed();
}  // namespace mapi

}  // namespace winapi
