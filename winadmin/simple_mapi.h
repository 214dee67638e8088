#pragma once
// Simple MAPI mail: the loader that binds mapi32's ten entries once at
// program start (when the registry says MAPI is installed), and TEmail,
// which logs on, resolves recipients, builds the message with its
// attachments and sends or saves it, reporting MAPI result codes through
// OnMapiError. A mapi32 that lacks an entry leaves MAPI unavailable (and
// logged) rather than stopping the program's start.

#include <cstdint>
#include <deque>
#include <vector>
#include <functional>
#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"
#include "platform/winapi/mapi.h"

namespace winadmin {

class EMapiDllError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
class EMapiUnavailable : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Program start and end (main thread).
void InitializeSMAPI();
void FinalizeSMAPI();
bool MapiAvailable();

class TEmail : public vcl::TComponent {
  VCL_CLASS(TEmail)
 public:
  using TMapiErrorEvent = std::function<void(vcl::TObject* sender, int code)>;

  explicit TEmail(vcl::TComponent* owner);
  ~TEmail() override;

  vcl::TStringList* Recipient() { return &FRecip; }
  vcl::TStringList* CC() { return &FCC; }
  vcl::TStringList* Bcc() { return &FBcc; }
  vcl::TStringList* Attachment() { return &FAttachment; }
  void SetRecipient(const vcl::TStrings& v) { FRecip.Assign(v); }
  void SetCC(const vcl::TStrings& v) { FCC.Assign(v); }
  void SetBcc(const vcl::TStrings& v) { FBcc.Assign(v); }
  void SetAttachment(const vcl::TStrings& v) { FAttachment.Assign(v); }
  const std::string& Subject() const { return FSubject; }
  // Cut at 255 bytes, never inside a UTF-8 character.
  void SetSubject(const std::string& v);
  const std::string& Text() const { return FText; }
  void SetText(const std::string& v);
  // A body longer than 255 bytes; when set it replaces Text.
  void SetLongText(const std::string& v) { FpLongText = v; FHasLongText = true; }
  const std::string& Profile() const { return FProfile; }
  void SetProfile(const std::string& v);
  void SetPassword(const std::string& v);
  bool UseDefProfile() const { return FUseDefProfile; }
  void SetUseDefProfile(bool v) { FUseDefProfile = v; }
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool v) { FShowDialog = v; }
  bool Acknowledge() const { return FAcknowledge; }
  void SetAcknowledge(bool v) { FAcknowledge = v; }
  bool DownLoadFirst() const { return FDownLoadFirst; }
  void SetDownLoadFirst(bool v);
  bool NewSession() const { return FNewSession; }
  void SetNewSession(bool v);
  bool TruncAttFN() const { return FTruncAttFN; }
  void SetTruncAttFN(bool v) { FTruncAttFN = v; }
  const std::string& MessageType() const { return FMessageType; }
  void SetMessageType(const std::string& v) { FMessageType = v; }
  const std::string& MessageId() const { return FMessageId; }
  void SetMessageId(const std::string& v) { FMessageId = v; }
  bool MapiAvail() const { return MapiAvailable(); }
  std::string Version() const { return "2.09.02"; }
  winapi::LHANDLE Session() const { return hSession; }

  virtual void CheckMapi();
  virtual std::string TruncAttachmentFN(const std::string& name);
  int Logon();
  int Logoff();
  int SendMail() { return SendMailEx(false); }
  int SendMailEx(bool save);
  std::string CheckAttachment(const std::string& path);

  vcl::TNotifyEvent OnBeforeLogon, OnAfterLogon, OnBeforeLogoff, OnAfterLogoff;
  vcl::TNotifyEvent OnBeforeSaveMail, OnAfterSaveMail, OnBeforeSendMail, OnAfterSendMail;
  TMapiErrorEvent OnMapiError;

 protected:
  virtual void DoMapiError(int code);

 private:
  int ListToRecipArray(vcl::TStringList& list, winapi::ULONG recipClass, std::size_t& index,
                       std::vector<winapi::MapiRecipDesc>& array, std::deque<std::string>& texts);
  std::string readDefaultProfile();

  bool FShowDialog = false, FAcknowledge = false, FDownLoadFirst = false, FNewSession = false;
  bool FTruncAttFN = true, FUseDefProfile = false;
  vcl::TStringList FAttachment, FCC, FBcc, FRecip;
  std::string FMessageId, FMessageType, FPassword, FProfile, FSubject, FText;
  std::string FpLongText;
  bool FHasLongText = false;
  winapi::LHANDLE hSession = 0;
  winapi::ULONG flLogonFlags = 0;
};

}  // namespace winadmin
