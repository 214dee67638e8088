#pragma once
// The items manager's list of well-known TCP ports, in the order it shows
// them: each row is the port number, " - " and the service's name, and the
// number at the start of a row is the port it stands for.

#include <string>
#include <vector>

namespace console {

struct WellKnownPort {
  int port;
  const char* name;
};

// The 255 ports, in list order (not sorted by number).
const std::vector<WellKnownPort>& WellKnownPorts();
// "80 - www-http".
std::string PortListRow(const WellKnownPort& entry);
// The port a row stands for: the number it starts with; 0 for none.
int PortOfListRow(const std::string& row);

}  // namespace console
