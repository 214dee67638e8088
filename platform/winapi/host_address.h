#pragma once
// Host names to IPv4 addresses for the administration components: a model
// host's "address" (a text, or a list of texts) first, else the system's
// resolver (AF_INET), whose entry keeps the order /etc/hosts or DNS gave.

#include <string>
#include <string_view>
#include <vector>

namespace winapi {

// The addresses in dotted form, first address first; empty when the name
// does not resolve.
std::vector<std::string> hostAddressesV4(std::string_view name);

}  // namespace winapi
