#include "winadmin/abstract_security.h"

namespace winadmin {

const vcl::TClassInfo& TNTAbstractSecurity::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNTAbstractSecurity>("TNTAbstractSecurity", &TNTPersistent::StaticClass())
          .Property("ObjectName", &TNTAbstractSecurity::ObjectName,
                    &TNTAbstractSecurity::SetObjectName)
          .Build();
  return info;
}

std::string TNTAbstractSecurity::CreateObjectName(const std::string& MachineName,
                                                  const std::string& Name) {
  return MachineName.empty() ? Name : MachineName + "\\" + Name;
}

}  // namespace winadmin
