/*
 * Installs one process-wide hook in front of the components' error hook, and lets each
 * ComponentReports point a per-thread slot at its own string. Watchers nest through outer_, so
 * they must be destroyed in reverse order on the thread that made them.
 */
#include "engine/actions/component_reports.h"

#include <memory>

#include "winadmin/nt_exception.h"

namespace engine {

namespace {

thread_local std::string* watchedReport = nullptr;

void watchComponentReports() {
  static const bool installed = [] {
    // The hook must forward to the one its own installation returns, so both share a slot filled
    // afterwards.
    auto previous = std::make_shared<winadmin::TErrorHook>();
    *previous = winadmin::setErrorHook([previous](const std::string& msg, int code) {
      if (watchedReport && watchedReport->empty()) {
        // The system texts end with a line end.
        std::string text = msg;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        *watchedReport = text.empty() ? "error " + std::to_string(code) : text;
      }
      if (*previous) (*previous)(msg, code);
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

ComponentReports::ComponentReports() : outer_(watchedReport) {
  watchComponentReports();
  watchedReport = &report_;
}

ComponentReports::~ComponentReports() { watchedReport = outer_; }

}  // namespace engine
