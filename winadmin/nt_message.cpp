/*
 * Sends messenger pop-ups and keeps a list of message names in step with those a machine holds.
 * The one TAliases list plays two parts, chosen by DoNotPerformAPI: with the flag set it is a
 * plain local copy, without it Add and Delete call the network API. A read enumerates the
 * machine's names and fills the list with the flag set. A write reads afresh, compares the result
 * with the wanted names and sends just the differences through Delete and Add.
 */
#include "winadmin/nt_message.h"

#include <memory>

#include "platform/vcl/core/class_builder.h"
#include "platform/winapi/net_message.h"
#include "platform/winapi/wide_text.h"
#include "winadmin/api_binding.h"
#include "winadmin/netapi_helpers.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;
using winapi::LPBYTE;

// The machine as the netapi functions take it: no name for this computer.
const char16_t* serverOf(const std::u16string& name) { return name.empty() ? nullptr : name.c_str(); }

// Temporarily lets the list change only locally.
class LocalOnly {
 public:
  // Keeps the former flag instead of assuming false, so nested scopes end with the outer setting
  // intact.
  explicit LocalOnly(TApiList* list) : list_(list), was_(list->DoNotPerformAPI) {
    list_->DoNotPerformAPI = true;
  }
  // Restoring in the destructor also covers an exception leaving the scope, as when _GetAliases
  // rethrows.
  ~LocalOnly() { list_->DoNotPerformAPI = was_; }
  LocalOnly(const LocalOnly&) = delete;
  LocalOnly& operator=(const LocalOnly&) = delete;

 private:
  TApiList* list_;
  bool was_;
};

}  // namespace

const vcl::TClassInfo& TAliases::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TAliases>("TAliases", &TApiList::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TNTMessage::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNTMessage>("TNTMessage", &TNTPersistent::StaticClass()).Build();
  return info;
}

// ---- TAliases

TAliases::TAliases(TNTMessage* owner) : TApiList(owner) {}

// The cast is unchecked; it holds because the constructor accepts nothing but a TNTMessage as
// owner.
TNTMessage* TAliases::message() const { return static_cast<TNTMessage*>(Owner); }

int TAliases::Add(const std::string& name) {
  // With the flag clear the machine is told first. A failure is reported and the name still joins
  // the local list, which the next read of Aliases fills again from the machine.
  if (!DoNotPerformAPI) {
    std::u16string server = winapi::toWide(message()->MachineName()), alias = winapi::toWide(name);
    DWORD rc = netApiEntry<decltype(winapi::NetMessageNameAdd)>("NetMessageNameAdd")(
        serverOf(server), alias.c_str());
    if (rc) CreateNetApiException(static_cast<int>(rc));
  }
  return TApiList::Add(name);
}

void TAliases::Delete(int index) {
  if (DoNotPerformAPI) return TApiList::Delete(index);
  // The name this list shows at index: a fresh read could put another one
  // there, and that one would be deleted instead.
  std::u16string server = winapi::toWide(message()->MachineName()),
                 alias = winapi::toWide(Get(index));
  DWORD rc = netApiEntry<decltype(winapi::NetMessageNameDel)>("NetMessageNameDel")(serverOf(server),
                                                                                   alias.c_str());
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

void TAliases::Assign(const vcl::TPersistent& source) {
  // A source that is not a string list is ignored without a report.
  if (!source.InheritsFrom(vcl::TStrings::StaticClass())) return;
  if (DoNotPerformAPI) return TApiList::Assign(source);
  auto& names = const_cast<vcl::TStrings&>(static_cast<const vcl::TStrings&>(source));
  // The machine is brought up to date first. The local copy follows under LocalOnly, so that
  // filling the list does not send the same names a second time.
  message()->SetAliases(&names);
  LocalOnly local(this);
  TApiList::Assign(source);
}

// ---- TNTMessage

TNTMessage::TNTMessage(vcl::TComponent* owner) : TNTPersistent(owner), FAliases(new TAliases(this)) {}

TNTMessage::~TNTMessage() { delete FAliases; }

void TNTMessage::Send(const std::string& Message, const std::string& Recipient) {
  // The size is in bytes and counts the terminator: "abc" gives 3 * 2 + 2 = 8 when wide and 3 + 1
  // = 4 when narrow.
  TSomeChar text = StringToSomeChar(Message);
  DWORD size = text.Wide() ? static_cast<DWORD>(text.Length() * 2 + 2)
                           : static_cast<DWORD>(text.Length() + 1);
  std::u16string server = winapi::toWide(MachineName()), to = winapi::toWide(Recipient);
  DWORD rc = netApiEntry<decltype(winapi::NetMessageBufferSend)>("NetMessageBufferSend")(
      serverOf(server), to.c_str(), nullptr,
      const_cast<LPBYTE>(static_cast<const winapi::BYTE*>(text.Data())), size);
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

vcl::TStringList* TNTMessage::GetAliases(const std::string& Machine) {
  // Held by a unique_ptr until the end, so an exception on the way, such as one for an unbound
  // entry point, does not leak the list.
  auto list = std::make_unique<vcl::TStringList>();
  std::u16string server = winapi::toWide(Machine);
  // Stays outside the loop because it carries the position from one call to the next; 0 after a
  // call means the enumeration is complete.
  DWORD resume = 0;
  for (;;) {
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    DWORD rc = netApiEntry<decltype(winapi::NetMessageNameEnum)>("NetMessageNameEnum")(
        serverOf(server), 0, &buf, 65536, &read, &total, &resume);
    if (rc != 0 && rc != winapi::ERROR_MORE_DATA && ProperState())
      CreateNetApiException(static_cast<int>(rc));
    if (read == 0) {
      // The network API allocates the buffer on every call, so it is released on the empty pass as
      // well as after copying.
      if (buf) NetApi32::NetApiBufferFree(buf);
      break;
    }
    auto* names = reinterpret_cast<winapi::MSG_INFO_0*>(buf);
    for (DWORD i = 0; i < read; ++i)
      list->Add(winapi::fromWide(winapi::wideView(names[i].msgi0_name)));
    NetApi32::NetApiBufferFree(buf);
    if (resume == 0) break;
  }
  return list.release();
}

TAliases* TNTMessage::_GetAliases() {
  // The flag must be set before Assign below: without it TAliases::Assign would call SetAliases,
  // which calls this method again, without end.
  LocalOnly local(FAliases);
  try {
    std::unique_ptr<vcl::TStringList> names(GetAliases(MachineName()));
    FAliases->Assign(*names);
  } catch (...) {
    // Outside the proper state the exception is swallowed and the list is returned as it stands.
    if (ProperState()) throw;
  }
  return FAliases;
}

void TNTMessage::SetAliases(vcl::TStrings* Names) {
  SetStringsValue(_GetAliases(), Names, FAliases);
}

void TNTMessage::SetStringsValue(vcl::TStrings* OldValues, vcl::TStrings* NewValues,
                                 vcl::TStrings* Target) {
  // The comparison runs on a copy because OldValues and Target can be the same list, as they are
  // when SetAliases calls. With A, B, C held and B, D wanted, the first loop deletes index 2 (C)
  // and index 0 (A), and the second adds D.
  vcl::TStringList copy;
  copy.Assign(*OldValues);
  for (int i = copy.Count() - 1; i >= 0; --i)
    if (NewValues->IndexOf(copy.Get(i)) < 0) {
      Target->Delete(i);
      copy.Delete(i);
    }
  for (int k = 0; k < NewValues->Count(); ++k)
    if (copy.IndexOf(NewValues->Get(k)) < 0) Target->Add(NewValues->Get(k));
}

}  // namespace winadmin
