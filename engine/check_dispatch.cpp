#include "engine/check_dispatch.h"

#include <algorithm>
#include <stdexcept>

#include "engine/alert_raising.h"
#include "engine/monitoring_host.h"

namespace engine {

bool CheckContext::StopRequested() const {
  return host_.Flags().StopRequest.load();
}

void CheckContext::RaiseAlert(const std::string& alertType, const std::string& description) const {
  if (engine::RaiseAlert(host_, item_.serverName, item_.domainName, alertType, description,
                         item_.monitorRef) &&
      alertsRaised_)
    ++*alertsRaised_;
}

void CheckTable::Register(const std::string& type, CheckRoutine routine) {
  if (std::find(kCheckTypes.begin(), kCheckTypes.end(), type) == kCheckTypes.end())
    throw std::invalid_argument("not a check type: " + type);
  routines_[type] = std::move(routine);
}

const CheckRoutine* CheckTable::Find(const std::string& type) const {
  auto it = routines_.find(type);
  return it == routines_.end() || !it->second ? nullptr : &it->second;
}

CheckTable& CheckRoutines() {
  static CheckTable table = [] {
    CheckTable filled;
    registerBuiltInChecks(filled);
    return filled;
  }();
  return table;
}

}  // namespace engine
