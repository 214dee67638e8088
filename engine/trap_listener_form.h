#pragma once
// The trap listener "SNMP Trap Manager" (TForm30): a window never shown
// whose SNMP component receives the traps sent to this computer and lists
// each as a row of its grid (time, source, community, enterprise, trap
// number), oldest first, for the pass's SNMP checks. The same component
// carries the items manager's SNMP test requests and their answers.
//
// Main thread only: traps arrive there, and the pass reaches the list
// through calls sent there (connectTrapListener), so nothing else ever
// touches the grid.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/monitoring_host.h"
#include "grid/smart_grid.h"
#include "net/snmp.h"
#include "platform/vcl/forms.h"

namespace engine {

// A trap's reception time as the trap lists show it.
inline constexpr const char* kTrapTimeFormat = "dd/mm/yyyy hh:nn:ss";

class TForm30 : public vcl::TForm {
 public:
  explicit TForm30(vcl::TComponent* owner);
  ~TForm30() override;

  grid::TSmartGrid* SmartGrid1;
  net::TinetSNMP* inetSNMP1;

  // The code and text of the failure to listen on the trap port at
  // creation; 0 while listening.
  int BindError() const { return bindError_; }
  const std::string& BindErrorText() const { return bindErrorText_; }

  // ---- the list the pass reads (main thread)
  // The traps listed: 0 while the first row is empty.
  std::size_t TrapCount() const;
  // A copy of the oldest `count` rows (fewer when fewer are listed).
  std::vector<TrapRow> OldestTraps(std::size_t count) const;
  // Removes the oldest `count` rows; with none left, one empty row remains.
  void RemoveOldestTraps(std::size_t count);

  // A flood of traps while no pass empties the list must not use up the
  // engine's memory: later traps are dropped, and logged.
  static constexpr std::size_t kMaxTraps = 10000;
  // The clock of the log limits, in ms (tests set their own).
  std::function<std::int64_t()> Clock;
  // The socket's receive buffer: a burst of traps waits there while the
  // main thread is busy (the component's own 2,048 bytes hold one or two).
  static constexpr std::int32_t kReceiveBufferBytes = 1 << 20;

  // ---- handlers of inetSNMP1 (main thread)
  void inetSNMP1Trap(const std::string& community, const std::string& enterprise,
                     std::int32_t specificType, const std::string& sourceAddress);
  void inetSNMP1GetResponse(std::uint16_t errorStatus);

 private:
  void FormCreate();
  void inetSNMP1PDUTrace(const std::string& sourceAddress);
  void inetSNMP1Error(int code, const std::string& description);
  void noteDroppedTrap(const std::string& source);
  void endDropping();
  // Datagrams the system dropped before they were read (its buffer full):
  // the first ones said at once, then a count once a minute, and what is
  // left unsaid when the pass empties the list.
  void noteKernelDrops(bool sayNow);

  int bindError_ = 0;
  std::string bindErrorText_;
  // The sender of the datagram being decoded: a decoding error names it.
  std::string decodingFrom_;
  struct ErrorLog {
    std::int64_t loggedAt = 0;
    std::size_t suppressed = 0;
  };
  std::unordered_map<std::string, ErrorLog> errorLogs_;  // by source
  bool dropping_ = false;
  std::int64_t dropLoggedAt_ = 0;
  std::size_t droppedSinceLog_ = 0;
  std::uint32_t kernelDropsSaid_ = 0;
  bool kernelDropsLogged_ = false;
  std::int64_t kernelDropsLoggedAt_ = 0;
};

extern TForm30* Form30;

// The five cells of a trap row, as the trap lists show them: the reception
// time, then the texts from the datagram shown literally.
std::array<std::string, 5> trapCells(const std::string& time, const std::string& source,
                                     const std::string& community, const std::string& enterprise,
                                     std::int32_t specificType);

// The items manager's status text for a response's error status.
std::string snmpResponseStatusText(int errorStatus);

// Creates the trap listener (the engine's CreateTrapListener). When it
// cannot listen, trap monitoring goes off for the run and the user is told
// why.
void CreateTrapListener();

// Fills the engine's seams of the trap receiver check and the trap
// listener, the pass's list of traps and the console's SNMP monitor
// command.
void connectTrapListener();

}  // namespace engine
