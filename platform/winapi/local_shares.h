#pragma once
// The shares of a machine as the share, disk and browsing facilities see
// them (shares.h describes what each machine has).

#include <string>
#include <vector>

#include "platform/winapi/host_model.h"
#include "platform/winapi/shares.h"

namespace winapi::shares {

// The shares of host (nullptr: this computer), in listing order.
std::vector<Share> sharesOf(const Model& model, const Host* host);
std::vector<Session> sessionsOf(const Model& model, const Host* host);
std::vector<OpenFile> filesOf(const Model& model, const Host* host);

// The model object that holds host's (or this computer's) sections.
Json* sectionOf(Json& doc, const Host* host, const std::string& hostName);

}  // namespace winapi::shares

namespace winapi {
// The Linux folder of a share of this computer (upper-case name).
bool localShareFolder(const std::string& upperShare, std::string& folder);
}  // namespace winapi
