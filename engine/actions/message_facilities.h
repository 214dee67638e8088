#pragma once
// The administration facilities the message actions reach: the text log,
// this computer's event log, network messages and Simple MAPI mail. One
// narrow interface, so the actions do not depend on how each is carried
// out; the program's set works over the administration layer on the
// alerting thread (never marshalled).

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One event log record to write on this computer.
struct EventLogEntry {
  std::string source;
  std::uint16_t type = 0;  // EVENTLOG_* type
  std::uint16_t category = 0;
  std::uint32_t eventId = 0;
  std::vector<std::string> strings;
  std::string data;
};

class MessageFacilities {
 public:
  virtual ~MessageFacilities() = default;
  // Appends the lines, each ended by CR LF, to the file (a Windows-shaped
  // path), with no date line; creates the file when missing. One write at
  // a time in the process. Raises std::runtime_error starting "Unable to
  // create error log file:" when the file can be neither opened nor made.
  virtual void WriteTextLog(const std::string& fileName, const std::vector<std::string>& lines);
  // Writes the record to this computer's log of its source; false (and the
  // reason in `error`) when refused.
  virtual bool WriteEvent(const EventLogEntry& entry, std::string& error);
  // Sends a network message from this computer to a user or computer name.
  virtual void SendNetMessage(const std::string& recipient, const std::string& text);
  // Sends one Simple MAPI mail to exactly these recipients.
  virtual void SendMapiMail(const std::vector<std::string>& recipients, const std::string& subject,
                            const std::string& text);
};

// The program's set.
MessageFacilities& ProgramMessageFacilities();

}  // namespace engine
