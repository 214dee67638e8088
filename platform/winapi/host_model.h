#pragma once
// The simulated Windows network: one JSON file ($VANTOREL_WINHOST, else
// winhost.json in the installation folder) read into an immutable snapshot.
//
// Reading: every call of current() stats the file and re-reads it when its
// inode, size or modification time changed, so a change made by another
// process shows at the next call. A file that does not parse keeps the last
// good snapshot; the error (with the JSON path where it was found) is logged
// once per damaged version, and writes are refused until the file is fixed,
// so a hand-edited mistake is never overwritten. A missing file is an empty
// network whose local facilities all use the Linux facts.
//
// Writing: update() takes flock on "<file>.lock", re-reads the file, applies
// the change to the document, writes "<file>.tmp", fsyncs and renames it over
// the file. A writer killed at any point leaves the old or the new file. A
// lock another process keeps for more than two seconds, or a lock file that
// is no regular file, refuses the write (ERROR_SHARING_VIOLATION, logged)
// rather than hold the writer up.
//
// The snapshot keeps the whole document: a facility reads its own sections of
// a host from Host::raw (services, event logs...) without this loader having
// to know them. The typed fields below are the ones the access rules and the
// first facilities use; parseModel checks their types and reports the first
// wrong one by its JSON path.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/winapi/types.h"

namespace winapi {

using Json = nlohmann::json;

// A registry tree (remote registry reads of a model host; HKLM).
struct RegNode {
  struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;  // bytes as stored by the platform (REG_SZ with its NUL)
  };
  std::string name;
  std::vector<Value> values;      // in file order
  std::vector<RegNode> children;  // sorted by upper-cased name
  const RegNode* child(std::string_view name) const;
  const Value* value(std::string_view name) const;
};

struct Account {
  std::string name;
  std::string password;
  std::string sid;  // text form; derived from the host's domain SID when absent
  bool admin = false;
  bool group = false;
};

enum class Trust { None, User, Admin };

struct Host {
  std::string name;    // as written (no backslashes)
  std::string domain;  // NetBIOS domain name, may be empty
  bool reachable = true;
  bool nullSession = false;
  std::string domainSid;
  Trust trustCurrentUser = Trust::None;
  // Service switches: false makes the host answer as when that service is
  // stopped.
  bool server = true;
  bool remoteRegistry = true;
  bool eventLog = true;
  bool messenger = true;
  std::vector<Account> accounts;
  std::vector<std::string> shares;  // share names (disk shares)
  RegNode registry;                 // HKLM
  const Json* raw = nullptr;        // the host's object in the document
};

struct Domain {
  std::string name;
  std::string provider;
  std::string comment;
  std::string pdc;  // host name of the primary domain controller
  // Entries other than servers that a browse of the domain lists among its
  // servers (a print queue container...): remote name and display type.
  struct Entry {
    std::string name;
    std::uint32_t displayType = 0;
  };
  std::vector<Entry> entries;
};

struct RememberedConnection {
  std::string remote;
  std::string local;
  std::string user;
};

struct LocalFacts {
  std::string name;    // empty: the Linux host name
  std::string domain;  // this computer's domain, empty when none
  std::string user;    // empty: the Linux login name
  bool admin = true;
  DWORD platform = 2, major = 5, minor = 1;
  std::map<std::string, std::string> backends;  // facility -> "linux"/"model"; "*" for all
  std::optional<std::map<std::string, bool>> privileges;  // name -> enabled
  std::vector<Account> accounts;
  std::string domainSid;
  RegNode registry;
  std::vector<RememberedConnection> connections;
  bool allowShutdown = false;
  bool allowServiceControl = false;
  const Json* raw = nullptr;
  // Whether facility uses the model's local entry rather than Linux facts.
  bool usesModel(std::string_view facility) const;
};

struct Model {
  Model() = default;
  // Host::raw and LocalFacts::raw point into doc: a snapshot is never copied.
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  Json doc;  // the whole file
  LocalFacts local;
  std::vector<Domain> domains;
  std::vector<Host> hosts;
  std::unordered_map<std::string, std::size_t> hostIndex;  // upper-cased name -> hosts[i]

  const Host* findHost(std::string_view name) const;
  const Domain* findDomain(std::string_view name) const;
};
using ModelPtr = std::shared_ptr<const Model>;

struct ParseError {
  std::string path;  // JSON pointer of the error ("" for the document)
  std::string message;
};

// Builds a snapshot from the file's text. Never throws; bounded in depth
// and work for any input.
std::shared_ptr<Model> parseModel(std::string_view text, ParseError* error = nullptr);
// Builds the typed fields again from doc (after a change).
std::shared_ptr<Model> modelFromJson(Json doc, ParseError* error = nullptr);

namespace model {

// The model file in use now.
std::string filePath();

// The current snapshot (never null).
ModelPtr current();

// Applies change to the document under the file lock and writes it. The
// change returns false to write nothing. Returns ERROR_SUCCESS, ERROR_BADDB
// while the file is damaged or the change leaves a document that does not
// load, ERROR_SHARING_VIOLATION when the lock cannot be had, or the error of
// the file system.
DWORD update(const std::function<bool(Json& doc)>& change);

}  // namespace model

// Names: ASCII upper case, for comparisons of computer, domain and account
// names.
std::string upperName(std::string_view name);

}  // namespace winapi
