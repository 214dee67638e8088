/*
 * Turns a host name into dotted IPv4 texts, asking the model snapshot first and the system
 * resolver second. A model host with at least one valid address settles the answer; one without
 * falls through to the resolver like an unknown name. Failures of either source show only as an
 * empty list.
 */
#include "platform/winapi/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>

#include "platform/winapi/host_model.h"

namespace winapi {
namespace {

// inet_pton wants all four decimal parts, so "10.1" is refused.
bool dotted(const std::string& text) {
  in_addr a{};
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

std::vector<std::string> modelAddresses(const Host& host) {
  std::vector<std::string> out;
  if (!host.raw || !host.raw->is_object()) return out;
  auto it = host.raw->find("address");
  if (it == host.raw->end()) return out;
  if (it->is_string() && dotted(it->get<std::string>())) out.push_back(it->get<std::string>());
  if (it->is_array())
    for (const Json& a : *it)
      if (a.is_string() && dotted(a.get<std::string>())) out.push_back(a.get<std::string>());
  return out;
}

}  // namespace

std::vector<std::string> hostAddressesV4(std::string_view name) {
  std::vector<std::string> out;
  if (name.empty()) return out;
  // Holds the snapshot while h and its raw JSON point into it.
  ModelPtr m = model::current();
  if (const Host* h = m->findHost(name)) {
    out = modelAddresses(*h);
    if (!out.empty()) return out;
  }
  // The reentrant form of the classic lookup: its entry lists the addresses
  // in the order the source gave them, where getaddrinfo would sort them.
  std::string host(name);
  std::vector<char> buffer(1024);
  hostent entry{};
  hostent* found = nullptr;
  int herr = 0;
  int rc;
  // ERANGE means the buffer was too small: it doubles from 1024 bytes up to 1 MiB, and if that
  // still fails the list stays empty.
  while ((rc = gethostbyname2_r(host.c_str(), AF_INET, &entry, buffer.data(), buffer.size(), &found,
                                &herr)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || !found || found->h_addrtype != AF_INET) return out;
  for (char** a = found->h_addr_list; a && *a; ++a) {
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, *a, text, sizeof text)) out.emplace_back(text);
  }
  return out;
}

}  // namespace winapi
