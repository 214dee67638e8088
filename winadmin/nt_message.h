#pragma once
// TNTMessage: network messages (the messenger's pop-ups) sent from a machine
// to a user or computer name, and the message names (aliases) a machine
// receives them under.
//
// The "NetMessage" notification action sends with its own component from
// this computer (MachineName empty): Send(text, name) once per recipient. A
// failure (NERR_NameNotFound for a name no machine holds) goes to the error
// hook (nt_exception.h) and raises nothing.
//
// Aliases reads the names of MachineName afresh at every read. Adding a name
// to the list adds it on the machine; deleting the name at an index deletes,
// on the machine, the name the list shows at that index, and leaves the list
// as it is until the next read. Setting Aliases (or assigning a list to it)
// brings the machine's names to the given ones.

#include <string>

#include "platform/vcl/core/string_list.h"
#include "winadmin/nt_common.h"

namespace winadmin {

class TNTMessage;

class TAliases : public TApiList {
  VCL_CLASS(TAliases)
 public:
  explicit TAliases(TNTMessage* owner);
  int Add(const std::string& name) override;
  void Delete(int index) override;
  void Assign(const vcl::TPersistent& source) override;

 private:
  TNTMessage* message() const;
};

class TNTMessage : public TNTPersistent {
  VCL_CLASS(TNTMessage)
 public:
  explicit TNTMessage(vcl::TComponent* owner);
  ~TNTMessage() override;

  // Sends Message from MachineName (this computer when empty) to Recipient.
  void Send(const std::string& Message, const std::string& Recipient);
  // A new list, owned by the caller, with the message names of Machine.
  vcl::TStringList* GetAliases(const std::string& Machine);

  // The message names of MachineName, read again.
  TAliases* Aliases() { return _GetAliases(); }
  TAliases* _GetAliases();
  void SetAliases(vcl::TStrings* Names);

  // Deletions run from the end of the list: Delete leaves the alias list
  // unchanged, so each index must still name the entry it named at the start.
  void SetStringsValue(vcl::TStrings* OldValues, vcl::TStrings* NewValues,
                       vcl::TStrings* Target) override;

 private:
  TAliases* FAliases;
};

}  // namespace winadmin
