#pragma once
// The base of administration components whose object has a security
// descriptor (services, shares): the object's name and how its descriptor
// is reached. The descriptor, its access and audit lists and their entries
// join this base with the descriptor functions of the layer.

#include <string>

#include "winadmin/nt_common.h"

namespace winadmin {

enum class TAccessMode { amWin95, amWinNT };

class TNTAbstractSecurity : public TNTPersistent {
  VCL_CLASS(TNTAbstractSecurity)
 public:
  explicit TNTAbstractSecurity(vcl::TComponent* owner) : TNTPersistent(owner) {}

  TAccessMode AccessMode() const { return FAccessMode; }
  void SetAccessMode(TAccessMode v) { FAccessMode = v; }
  const std::string& ObjectName() const { return FObjectName; }
  void SetObjectName(const std::string& v) { FObjectName = v; }

  // The platform's object-type number.
  virtual int GetObjectType() const = 0;
  // MachineName, "\" and Name; Name alone for this computer.
  static std::string CreateObjectName(const std::string& MachineName, const std::string& Name);

 protected:
  TAccessMode FAccessMode = TAccessMode::amWin95;
  std::string FObjectName;
};

}  // namespace winadmin
