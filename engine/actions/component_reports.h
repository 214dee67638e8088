#pragma once
// The administration components report a failure through their error hook
// and raise nothing (their calls leave empty or false results). An action
// that must know whether its call did anything watches the reports made on
// its own thread while a ComponentReports lives; reports of other threads,
// and all reports, still reach the hook installed before.

#include <string>

namespace engine {

class ComponentReports {
 public:
  ComponentReports();
  ~ComponentReports();
  ComponentReports(const ComponentReports&) = delete;
  ComponentReports& operator=(const ComponentReports&) = delete;

  // The first failure reported meanwhile on this thread ("code: text"),
  // empty when none.
  const std::string& First() const { return report_; }

 private:
  std::string report_;
  std::string* outer_;
};

}  // namespace engine
