/*
 * Mail goes out through function pointers taken from mapi32 at run time, so the program still
 * starts where that library is absent. InitializeSMAPI fills the shared table gEntries and raises
 * gAvailable last; TEmail calls through the table only once CheckMapi has seen that flag. A send
 * or save runs from SendMailEx to Logon if no session is open, then through ListToRecipArray and
 * the attachment loop to a single MAPI call, and logs off again if it opened the session itself.
 * Failed logons, resolves and sends are both returned and passed to DoMapiError, while an
 * unavailable MAPI throws.
 */
#include "winadmin/simple_mapi.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/winapi/exports.h"
#include "platform/winapi/registry_api.h"

namespace winadmin {
namespace {

using winapi::ULONG;

struct Entries {
  decltype(&winapi::MAPIFindNext) FindNext = nullptr;
  decltype(&winapi::MAPILogoff) Logoff = nullptr;
  decltype(&winapi::MAPILogon) Logon = nullptr;
  decltype(&winapi::MAPISendMail) SendMail = nullptr;
  decltype(&winapi::MAPIReadMail) ReadMail = nullptr;
  decltype(&winapi::MAPIDeleteMail) DeleteMail = nullptr;
  decltype(&winapi::MAPIResolveName) ResolveName = nullptr;
  decltype(&winapi::MAPIFreeBuffer) FreeBuffer = nullptr;
  decltype(&winapi::MAPIAddress) Address = nullptr;
  decltype(&winapi::MAPISaveMail) SaveMail = nullptr;
};

// Shared by every TEmail. The pointers are valid only while gModule stays loaded, so the two are
// cleared together.
Entries gEntries;
winapi::HMODULE gModule = nullptr;
std::atomic<bool> gAvailable{false};

// At most the first 255 bytes, ending on a whole UTF-8 character.
std::string cut255(const std::string& text) {
  if (text.size() <= 255) return text;
  // Byte 255 is the first one dropped. If it continues a character, the cut moves back to that
  // character's lead byte: a two-byte character at 254 and 255 leaves 254 bytes.
  std::size_t end = 255;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool mapiInstalled() {
  winapi::HKEY key = nullptr;
  if (winapi::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem",
                            0, reg::KEY_READ, &key) != 0)
    return false;
  char value[9] = {};
  winapi::DWORD type = 0, size = sizeof value;
  winapi::LONG rc = winapi::RegQueryValueExA(key, "MAPI", nullptr, &type,
                                             reinterpret_cast<winapi::BYTE*>(value), &size);
  winapi::RegCloseKey(key);
  if (rc != 0) return false;
  // Registry strings may come without a terminating zero, so the length is bounded by the size
  // read as well as by the buffer.
  std::string text(value, strnlen(value, std::min<std::size_t>(size, sizeof value)));
  return text == "1";
}

// Needs gModule loaded. A name that isn't found is added to missing instead of ending the work, so
// one log line can list them all.
template <class F>
bool bindEntry(F& slot, const char* name, std::string& missing) {
  slot = reinterpret_cast<F>(winapi::GetProcAddress(gModule, name));
  if (!slot) missing += (missing.empty() ? "" : ", ") + std::string(name);
  return slot != nullptr;
}

}  // namespace

void InitializeSMAPI() {
  gEntries = Entries{};
  gAvailable = false;
  if (!mapiInstalled()) return;
  gModule = winapi::LoadLibraryA("mapi32");
  if (!gModule) gModule = winapi::LoadLibraryA("mapi32.dll");
  if (!gModule) return;
  std::string missing;
  bindEntry(gEntries.FindNext, "MAPIFindNext", missing);
  bindEntry(gEntries.Logoff, "MAPILogoff", missing);
  bindEntry(gEntries.Logon, "MAPILogon", missing);
  bindEntry(gEntries.SendMail, "MAPISendMail", missing);
  bindEntry(gEntries.ReadMail, "MAPIReadMail", missing);
  bindEntry(gEntries.DeleteMail, "MAPIDeleteMail", missing);
  bindEntry(gEntries.ResolveName, "MAPIResolveName", missing);
  bindEntry(gEntries.FreeBuffer, "MAPIFreeBuffer", missing);
  bindEntry(gEntries.Address, "MAPIAddress", missing);
  bindEntry(gEntries.SaveMail, "MAPISaveMail", missing);
  if (!missing.empty()) {
    // A partial mapi32 would fail at the first send: say so once, here.
    rtl::log::error("GetProcAddress for MAPI.DLL function(s) failed: " + missing +
                    "; MAPI mail is not available");
    // Unloads the library and clears the pointers that did bind, so no half-filled table stays
    // behind.
    FinalizeSMAPI();
    return;
  }
  // Set last: whoever reads true finds the whole table bound.
  gAvailable = true;
}

void FinalizeSMAPI() {
  // Lowered before the library goes, so a new CheckMapi throws rather than letting a call through
  // to unloaded code.
  gAvailable = false;
  if (gModule) winapi::FreeLibrary(gModule);
  gModule = nullptr;
  gEntries = Entries{};
}

bool MapiAvailable() { return gAvailable.load(); }

const vcl::TClassInfo& TEmail::StaticClass() {
  // Built once, on the first call. The password is not among the registered properties, so it
  // can't be read back through them.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TEmail>("TEmail", &vcl::TComponent::StaticClass())
          .Property("Subject", &TEmail::Subject, &TEmail::SetSubject)
          .Property("Text", &TEmail::Text, &TEmail::SetText)
          .Property("Profile", &TEmail::Profile, &TEmail::SetProfile)
          .Property("UseDefProfile", &TEmail::UseDefProfile, &TEmail::SetUseDefProfile)
          .Property("ShowDialog", &TEmail::ShowDialog, &TEmail::SetShowDialog)
          .Property("Acknowledge", &TEmail::Acknowledge, &TEmail::SetAcknowledge)
          .Property("DownLoadFirst", &TEmail::DownLoadFirst, &TEmail::SetDownLoadFirst)
          .Property("NewSession", &TEmail::NewSession, &TEmail::SetNewSession)
          .Property("TruncAttFN", &TEmail::TruncAttFN, &TEmail::SetTruncAttFN)
          .Property("MessageType", &TEmail::MessageType, &TEmail::SetMessageType)
          .Property("MessageId", &TEmail::MessageId, &TEmail::SetMessageId)
          .Build();
  return info;
}

TEmail::TEmail(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TEmail::~TEmail() {
  if (hSession) {
    // Logoff throws when MAPI has been finalized before this object dies, and an event handler may
    // throw too; an exception leaving a destructor would end the program.
    try {
      Logoff();
    } catch (...) {
    }
  }
}

void TEmail::SetSubject(const std::string& v) { FSubject = cut255(v); }
void TEmail::SetText(const std::string& v) { FText = cut255(v); }
void TEmail::SetProfile(const std::string& v) { FProfile = cut255(v); }
void TEmail::SetPassword(const std::string& v) { FPassword = cut255(v); }

// The field answers the property, the bit in flLogonFlags is what Logon passes on. An open session
// is not affected, since Logon returns early while there is one.
void TEmail::SetDownLoadFirst(bool v) {
  FDownLoadFirst = v;
  flLogonFlags = v ? flLogonFlags | winapi::MAPI_FORCE_DOWNLOAD : flLogonFlags & ~winapi::MAPI_FORCE_DOWNLOAD;
}
void TEmail::SetNewSession(bool v) {
  FNewSession = v;
  flLogonFlags = v ? flLogonFlags | winapi::MAPI_NEW_SESSION : flLogonFlags & ~winapi::MAPI_NEW_SESSION;
}

void TEmail::CheckMapi() {
  if (!MapiAvailable()) throw EMapiUnavailable("MAPI services are not available on this system");
}

void TEmail::DoMapiError(int code) {
  if (OnMapiError) OnMapiError(this, code);
}

// Shortens a name to at most 12 bytes, keeping its end. "longfilename.txt" has its dot at index
// 12, so it is cut from index 4 to "filename.txt"; "document.html" has it at 8, so only the last
// 12 bytes stay, "ocument.html". Leading dots are then removed, which can leave an empty string.
std::string TEmail::TruncAttachmentFN(const std::string& name) {
  if (name.size() <= 12) return name;
  std::string out = name;
  std::size_t dot = name.find('.');
  // A first dot past the ninth character: the eight characters before it
  // and everything from it on.
  if (dot != std::string::npos && dot + 1 > 9) out = name.substr(dot - 8);
  if (out.size() > 12) out = out.substr(out.size() - 12);
  std::size_t lead = out.find_first_not_of('.');
  return lead == std::string::npos ? std::string() : out.substr(lead);
}

// Returns the path as it was given, not the mapped one, or an empty string when it is not a
// regular file. Errors of the lookup or the mapping count as not found.
std::string TEmail::CheckAttachment(const std::string& path) {
  std::error_code ec;
  try {
    return std::filesystem::is_regular_file(rtl::mapWindowsPath(path), ec) ? path : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

std::string TEmail::readDefaultProfile() {
  for (const char* path : {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles",
                           "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles"}) {
    winapi::HKEY key = nullptr;
    if (winapi::RegOpenKeyExA(reg::HKEY_CURRENT_USER, path, 0, reg::KEY_READ, &key) != 0) continue;
    char value[256] = {};
    // One byte less than the buffer, so the zeroed last byte always ends the string.
    winapi::DWORD type = 0, size = sizeof value - 1;
    winapi::LONG rc = winapi::RegQueryValueExA(key, "DefaultProfile", nullptr, &type,
                                               reinterpret_cast<winapi::BYTE*>(value), &size);
    winapi::RegCloseKey(key);
    // The first key that opens decides, even when it holds no DefaultProfile; the second path is
    // tried only if the first can't be opened.
    return rc == 0 ? std::string(value) : std::string();
  }
  return {};
}

int TEmail::Logon() {
  CheckMapi();
  if (hSession) return 0;
  if (FUseDefProfile) FProfile = readDefaultProfile();
  // Runs after the default profile is read, so a handler can still replace the profile or password
  // used below.
  if (OnBeforeLogon) OnBeforeLogon(this);
  ULONG rc = gEntries.Logon(0, FProfile.empty() ? nullptr : FProfile.c_str(),
                            FPassword.empty() ? nullptr : FPassword.c_str(), flLogonFlags, 0,
                            &hSession);
  // The second try drops the stored profile and password and lets MAPI ask the user. Only its
  // result is reported, so a failed first try stays silent if the user then logs on.
  if (rc != 0)
    rc = gEntries.Logon(0, nullptr, nullptr, flLogonFlags | winapi::MAPI_LOGON_UI, 0, &hSession);
  if (rc != 0) {
    hSession = 0;
    DoMapiError(static_cast<int>(rc));
  } else if (OnAfterLogon) {
    OnAfterLogon(this);
  }
  return static_cast<int>(rc);
}

int TEmail::Logoff() {
  CheckMapi();
  if (!hSession) return 0;
  if (OnBeforeLogoff) OnBeforeLogoff(this);
  ULONG rc = gEntries.Logoff(hSession, 0, 0, 0);
  // The session is forgotten whatever MAPI answered; the code is returned but not passed to
  // DoMapiError.
  hSession = 0;
  if (OnAfterLogoff) OnAfterLogoff(this);
  return static_cast<int>(rc);
}

// Resolves each non-empty line into the next free record of array, which must have room for all of
// them. Failed lines are reported and skipped without leaving a gap, and the last failure is
// returned. The records point into texts: a deque, because its push_back leaves existing strings
// where they are, while a growing vector would move them.
int TEmail::ListToRecipArray(vcl::TStringList& list, ULONG recipClass, std::size_t& index,
                             std::vector<winapi::MapiRecipDesc>& array,
                             std::deque<std::string>& texts) {
  int result = 0;
  for (int i = 0; i < list.Count(); ++i) {
    std::string line = list.Get(i);
    if (line.empty()) continue;
    winapi::MapiRecipDesc* resolved = nullptr;
    ULONG rc = gEntries.ResolveName(hSession, 0, line.c_str(), 0, 0, &resolved);
    if (rc == winapi::MAPI_E_AMBIGUOUS_RECIPIENT || rc == winapi::MAPI_E_UNKNOWN_RECIPIENT)
      rc = gEntries.ResolveName(hSession, 0, line.c_str(), winapi::MAPI_DIALOG, 0, &resolved);
    // Success without a record is treated as a failure, since there is nothing to copy.
    if (rc != 0 || !resolved) {
      result = static_cast<int>(rc ? rc : winapi::MAPI_E_FAILURE);
      DoMapiError(result);
      continue;
    }
    winapi::MapiRecipDesc& r = array[index];
    std::memset(&r, 0, sizeof r);
    std::string name = resolved->lpszName ? resolved->lpszName : "";
    bool bracketed = line.find('[') != std::string::npos && line.find(']') != std::string::npos;
    // A bracketed line whose resolved name has lost the brackets is sent as typed, minus the first
    // pair: "[FAX:123]" becomes "FAX:123" as both name and address, with no entry ID.
    if (bracketed && name.find('[') == std::string::npos && name.find(']') == std::string::npos) {
      std::string raw = line;
      raw.erase(raw.find('['), 1);
      raw.erase(raw.find(']'), 1);
      texts.push_back(raw);
      r.lpszName = texts.back().data();
      r.lpszAddress = texts.back().data();
    } else {
      // The caller's own list is changed here: the line becomes the resolved name.
      list.Put(i, name);
      texts.push_back(name);
      r.lpszName = texts.back().data();
      std::string address = resolved->lpszAddress && *resolved->lpszAddress ? resolved->lpszAddress : name;
      texts.push_back(address);
      r.lpszAddress = texts.back().data();
      // The entry ID is binary and may contain zeros, so it is copied by length.
      texts.push_back(std::string(static_cast<const char*>(resolved->lpEntryID ? resolved->lpEntryID : ""),
                                  resolved->lpEntryID ? resolved->ulEIDSize : 0));
      r.ulEIDSize = static_cast<ULONG>(texts.back().size());
      r.lpEntryID = texts.back().empty() ? nullptr : texts.back().data();
    }
    // Only after the copies above, as resolved and its strings belong to MAPI.
    gEntries.FreeBuffer(resolved);
    r.ulRecipClass = recipClass;
    ++index;
  }
  return result;
}

int TEmail::SendMailEx(bool save) {
  CheckMapi();
  constexpr std::size_t kMaxRecords = 89478485;
  if (static_cast<std::size_t>(FRecip.Count() + FCC.Count() + FBcc.Count()) > kMaxRecords) {
    DoMapiError(10);
    return 10;
  }
  if (static_cast<std::size_t>(FAttachment.Count()) > kMaxRecords) {
    DoMapiError(9);
    return 9;
  }
  bool ownSession = false;
  if (!hSession) {
    if (Logon() != 0) {
      DoMapiError(3);
      return 3;
    }
    ownSession = true;
  }
  // Closes the session on every way out, including the early return for a bad attachment, but only
  // if this call opened it.
  struct LogoffAtEnd {
    TEmail* self;
    bool active;
    ~LogoffAtEnd() {
      if (active) self->Logoff();
    }
  } logoff{this, ownSession};

  // These strings must outlive the MAPI call below, because message holds bare pointers into them.
  std::deque<std::string> texts;
  winapi::MapiMessage message{};
  // A long text that was set wins even when empty; the body pointer is then null.
  std::string subject = FSubject, text = FHasLongText ? FpLongText : FText, type = FMessageType;
  message.lpszSubject = subject.empty() ? nullptr : subject.data();
  message.lpszNoteText = text.empty() ? nullptr : text.data();
  message.lpszMessageType = type.empty() ? nullptr : type.data();

  std::vector<winapi::MapiRecipDesc> recips(
      static_cast<std::size_t>(FRecip.Count() + FCC.Count() + FBcc.Count()));
  std::size_t index = 0;
  ListToRecipArray(FRecip, 1, index, recips, texts);
  ListToRecipArray(FCC, 2, index, recips, texts);
  ListToRecipArray(FBcc, 3, index, recips, texts);
  winapi::FLAGS sendFlags = 0;
  // Also reached when every recipient failed to resolve: the dialog is then forced, whatever
  // ShowDialog says.
  if (index == 0) {
    sendFlags = winapi::MAPI_DIALOG;
  } else {
    sendFlags = FShowDialog ? winapi::MAPI_DIALOG : 0;
    message.nRecipCount = static_cast<ULONG>(index);
    message.lpRecips = recips.data();
  }

  std::vector<winapi::MapiFileDesc> files(static_cast<std::size_t>(FAttachment.Count()));
  for (int i = 0; i < FAttachment.Count(); ++i) {
    std::string path = CheckAttachment(FAttachment.Get(i));
    // Unlike an unresolved recipient, one bad attachment abandons the whole message before
    // anything is sent.
    if (path.empty()) {
      DoMapiError(11);
      return 11;
    }
    texts.push_back(path);
    files[i].nPosition = 0xFFFFFFFF;
    files[i].lpszPathName = texts.back().data();
    // Both kinds of slash and the drive colon end the directory part: "C:report.txt" gives
    // "report.txt". Shortening touches this name only, not the path MAPI opens.
    std::string base = path.substr(path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1);
    texts.push_back(FTruncAttFN ? TruncAttachmentFN(base) : base);
    files[i].lpszFileName = texts.back().data();
  }
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  if (FAcknowledge) message.flFlags |= winapi::MAPI_RECEIPT_REQUESTED;

  ULONG rc;
  if (save) {
    char id[520] = {};
    // The current id goes in, cut to 519 bytes, and the buffer's content becomes the new MessageId
    // only if the save succeeds.
    std::snprintf(id, sizeof id, "%s", FMessageId.c_str());
    if (OnBeforeSaveMail) OnBeforeSaveMail(this);
    rc = gEntries.SaveMail(hSession, 0, &message, 0, 0, id);
    if (rc == 0) FMessageId = id;
  } else {
    if (OnBeforeSendMail) OnBeforeSendMail(this);
    rc = gEntries.SendMail(hSession, 0, &message, sendFlags, 0);
  }
  if (rc != 0) {
    DoMapiError(static_cast<int>(rc));
  } else if (save ? static_cast<bool>(OnAfterSaveMail) : static_cast<bool>(OnAfterSendMail)) {
    (save ? OnAfterSaveMail : OnAfterSendMail)(this);
  }
  return static_cast<int>(rc);
}

}  // namespace winadmin
