#pragma once
// The monitoring items wizard's inspection: what kitThreadComponent1's
// worker runs (TForm36::kitThreadComponent1Execute). Run is the whole scan,
// steps 1 to 12; each step is callable alone (benchmarks).
//
// Made and used on one worker thread: the probe components are made there,
// so their events run in its own waits. A step that fails is logged and
// leaves its flags false; the scan goes on, and its end always shows the
// form's Label20 and enables its buttons. Every wait also ends when the
// wizard closes: closing sets Terminated and posts WM_CLOSE to this
// object's window, which ends the wait step in progress (a ping included).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/messages/window.h"

namespace engine {
struct LogonDetails;
}

namespace console {

class TForm36;

class ItemsWizardInspection {
 public:
  // The system and domain are the form's Label13 and Label14 now.
  explicit ItemsWizardInspection(TForm36& form);
  ~ItemsWizardInspection();
  ItemsWizardInspection(const ItemsWizardInspection&) = delete;
  ItemsWizardInspection& operator=(const ItemsWizardInspection&) = delete;

  void Run();

  // Steps 2 to 6: the address of the names in the system's registry,
  // "0.0.0.0" for none.
  std::string LookUpAddress();
  // Step 7.
  void ScanPorts(const std::string& address);
  void Ping(const std::string& address);
  // Steps 8 to 11.
  void Services();
  void Counters();
  void Processes();
  void EventLogs();

 private:
  bool stopping() const;
  void status(const char* text);
  void step(const char* what, const std::function<void()>& body);
  bool waitFor(const std::function<bool()>& done, std::int64_t limitMs);
  engine::LogonDetails logon() const;

  TForm36& form_;
  const std::string system_;
  const std::string domain_;
  // Receives the WM_CLOSE that stops the scan; keeps its window.
  msg::Window wake_;
  int counterProbes_ = 0;
};

}  // namespace console
