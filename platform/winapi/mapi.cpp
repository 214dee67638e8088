/*
 * Implements the Simple MAPI calls on top of the "mapi" section of the model's JSON and a POSIX
 * mail transport. Logging on checks a profile and returns a numeric handle; later calls turn that
 * handle back into a profile name and read the profile afresh from the current model. Sending
 * gathers and checks the caller's message, composes it into one text, then gives it to a spawned
 * program or writes it into a maildir, and journals it on success. Saving stores the message in
 * the model's outbox instead. Sessions and returned recipient blocks share one mutex-guarded
 * state.
 */
#include "platform/winapi/mapi.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/unique_fd.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/mapi_message.h"
#include "platform/winapi/spawn_setup.h"
#include "platform/winapi/system_info.h"

extern char** environ;

namespace winapi {
namespace {

// Covers the whole exchange with the transport program, counted from just after it starts and not
// restarted when data moves.
constexpr auto kTransportLimit = std::chrono::seconds(60);

// One profile as read from the model. The initial values of kind and command hold when the
// profile's transport leaves them out, so findProfile must be given a fresh object.
struct Profile {
  std::string name, password, address, display;
  std::string kind = "sendmail";
  std::vector<std::string> command{"/usr/sbin/sendmail", "-i"};
  std::string path;
};

// The mutex guards the other three fields, and the code takes it only for short lookups and
// changes, never while a message is being delivered.
struct State {
  std::mutex mutex;
  std::map<LHANDLE, std::string> sessions;  // handle -> profile name
  // MAPILogon increments before it assigns, so the first handle is 0x4d42. Counting up from here
  // keeps handles away from 0, which the calls read as "no session".
  LHANDLE next = 0x4d41;
  // Blocks handed out by newRecipient and not yet freed; MAPIFreeBuffer refuses a pointer that is
  // not in here.
  std::set<void*> buffers;
};
State& state() {
  static State s;
  return s;
}

std::string textOrEmpty(const char* p) {
  return p ? p : "";
}

// The returned pointer leads into the model's own JSON, so the caller must hold its ModelPtr for
// as long as it uses the result.
const Json* mapiSection(const Model& model) {
  const Json* raw = model.local.raw;
  if (!raw || !raw->is_object()) return nullptr;
  auto it = raw->find("mapi");
  return it != raw->end() && it->is_object() ? &*it : nullptr;
}

// A missing key and a value of another type both read as empty text, so callers need no type
// checks of their own.
std::string str(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The profile of that name (the default one for ""), or false.
bool findProfile(const std::string& wanted, Profile& out) {
  ModelPtr model = model::current();
  const Json* m = mapiSection(*model);
  if (!m) return false;
  std::string name = wanted.empty() ? str(*m, "default_profile") : wanted;
  auto list = m->find("profiles");
  if (list == m->end() || !list->is_array()) return false;
  for (const Json& p : *list) {
    if (!p.is_object()) continue;
    std::string n = str(p, "name");
    // With neither a wanted name nor a default_profile, name is still empty here and the first
    // object in the list is taken.
    if (!name.empty() ? !rtl::SameText(n, name) : false) continue;
    out.name = n;
    out.password = str(p, "password");
    out.address = str(p, "address");
    out.display = str(p, "display");
    auto t = p.find("transport");
    if (t != p.end() && t->is_object()) {
      // An absent or empty kind keeps "sendmail", and an absent or empty command array keeps the
      // built-in argument vector.
      if (!str(*t, "kind").empty()) out.kind = str(*t, "kind");
      out.path = str(*t, "path");
      auto c = t->find("command");
      if (c != t->end() && c->is_array() && !c->empty()) {
        out.command.clear();
        // A word that is not a string is passed as its JSON text, so the number 25 becomes the
        // argument "25".
        for (const Json& w : *c) out.command.push_back(w.is_string() ? w.get<std::string>() : w.dump());
      }
    }
    return true;
  }
  return false;
}

// The session holds only a name, so a changed profile takes effect at the next call, and a profile
// that has left the model makes its sessions fail as invalid. The name is copied under the lock,
// which is released before the model is searched.
bool sessionProfile(LHANDLE session, Profile& out) {
  std::string name;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.sessions.find(session);
    if (it == s.sessions.end()) return false;
    name = it->second;
  }
  return findProfile(name, out);
}

// A recipient entry in one block, released by MAPIFreeBuffer.
MapiRecipDesc* newRecipient(const std::string& name, const std::string& address,
                            const std::string& entryId) {
  std::size_t size = sizeof(MapiRecipDesc) + name.size() + 1 + address.size() + 1 + entryId.size();
  auto* block = static_cast<char*>(std::calloc(1, size));
  if (!block) return nullptr;
  auto* r = reinterpret_cast<MapiRecipDesc*>(block);
  char* at = block + sizeof(MapiRecipDesc);
  r->ulRecipClass = 1;
  r->lpszName = at;
  std::memcpy(at, name.c_str(), name.size() + 1);
  at += name.size() + 1;
  r->lpszAddress = at;
  std::memcpy(at, address.c_str(), address.size() + 1);
  at += address.size() + 1;
  r->ulEIDSize = static_cast<ULONG>(entryId.size());
  r->lpEntryID = entryId.empty() ? nullptr : at;
  std::memcpy(at, entryId.data(), entryId.size());
  // Registered last, once the block is complete; without this entry MAPIFreeBuffer would reject
  // the pointer.
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.buffers.insert(block);
  return r;
}

// Reads the whole file in binary, so attachment bytes arrive unchanged. ok reflects whether the
// file could be opened, which lets the caller tell an empty file from an unopened one.
std::string readMessageFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the transport program with the message on its standard input.
ULONG runProgram(std::vector<std::string> argv, const std::string& message, std::string& output) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return MAPI_E_FAILURE;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return MAPI_E_FAILURE;
  }
  // These are the parent's ends. The child's ends, in[0] and out[1], are closed by hand right
  // after the spawn: while the parent still held out[1], reading would never reach end of file.
  rtl::UniqueFd writeEnd(in[1]), readEnd(out[0]);
  FileActions actions;
  // The child gets the message on descriptor 0, and both its output and its errors go to one pipe,
  // so output can explain a failure in the log.
  actions.dup(in[0], 0);
  actions.dup(out[1], 1);
  actions.dup(out[1], 2);
  actions.closeTheRest();
  const SpawnAttributes attr;
  // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn
  // returns. posix_spawnp needs the closing null.
  std::vector<char*> args;
  for (std::string& w : argv) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], actions.get(), attr.get(), args.data(), environ);
  ::close(in[0]);
  ::close(out[1]);
  // posix_spawnp returns the error number itself, so rc rather than errno is turned into text.
  if (rc != 0) {
    output = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return MAPI_E_FAILURE;
  }
  ::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + kTransportLimit;
  std::size_t sent = 0;
  bool timedOut = false;
  // Writing and reading are interleaved through poll: sending everything first could deadlock once
  // the program fills the output pipe while the parent is blocked on a full input pipe. The loop
  // ends when the output side reaches end of file, poll fails or time runs out.
  while (readEnd) {
    // Closing the pipe is what tells the program that the message is complete. An empty message
    // closes it on the first pass.
    if (sent == message.size() && writeEnd) writeEnd.reset();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // poll ignores a descriptor of -1 and leaves its revents at 0, so the write branch is skipped
    // once the input is closed.
    pollfd fds[2] = {{readEnd.get(), POLLIN, 0}, {writeEnd ? writeEnd.get() : -1, POLLOUT, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
      ssize_t n = ::write(writeEnd.get(), message.data() + sent, message.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      else if (errno != EAGAIN && errno != EINTR) writeEnd.reset();  // it stopped reading
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
      if (n > 0) {
        // Past 64 KiB the output is still read but dropped, since a program blocked on a full pipe
        // would not finish. The test comes before the append, so the text can end up to 4095 bytes
        // over the mark.
        if (output.size() < 65536) output.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        readEnd.reset();
      }
    }
  }
  writeEnd.reset();
  int status = 0;
  if (timedOut) {
    ::kill(-pid, SIGTERM);
    // The negative pid signals the whole process group. The group gets up to 20 waits of 100 ms,
    // about two seconds, to end after SIGTERM before SIGKILL follows.
    for (int i = 0; i < 20 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(100000);
    ::kill(-pid, SIGKILL);
  }
  // Reaps the child so that no zombie stays behind. If the loop above already did so, waitpid
  // fails with ECHILD and this ends at once.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    output += " (ended after the time limit)";
    return MAPI_E_FAILURE;
  }
  // An exit code of 0 is not enough: a program that stopped reading before the whole message was
  // written counts as a failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sent != message.size()) return MAPI_E_FAILURE;
  return SUCCESS_SUCCESS;
}

// Writes the message under tmp/ and renames it into new/, so a mail reader never sees a
// half-written file. On failure error holds the reason and the temporary file is removed.
ULONG deliverToMaildir(const std::string& folder, const std::string& message, std::string& error) {
  namespace fs = std::filesystem;
  std::string root;
  try {
    root = rtl::mapWindowsPath(folder);
  } catch (const std::exception& e) {
    error = e.what();
    return MAPI_E_FAILURE;
  }
  std::error_code ec;
  // Errors are not looked at here; a folder that could not be made shows up as the failing open
  // below, which reports it.
  for (const char* sub : {"tmp", "new", "cur"}) fs::create_directories(fs::path(root) / sub, ec);
  static std::atomic<unsigned> counter{0};
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  // Time, process id, counter and host together make the name unique, as in
  // "1700000000.P42Q0.myhost". The counter separates messages delivered by one process within the
  // same second, and O_EXCL refuses a name that exists.
  std::string unique = std::to_string(std::time(nullptr)) + ".P" + std::to_string(::getpid()) +
                       "Q" + std::to_string(counter.fetch_add(1)) + "." + host;
  fs::path tmp = fs::path(root) / "tmp" / unique;
  rtl::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) {
    error = tmp.string() + ": " + std::strerror(errno);
    return MAPI_E_FAILURE;
  }
  std::size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(fd.get(), message.data() + done, message.size() - done);
    if (n <= 0 && errno != EINTR) {
      error = std::strerror(errno);
      fs::remove(tmp, ec);
      return MAPI_E_FAILURE;
    }
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The order matters: the data is flushed and the file closed before the rename makes it visible.
  // The first step that fails stops the rest, and errno is read before the removal can change it.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
      ::rename(tmp.c_str(), (fs::path(root) / "new" / unique).c_str()) != 0) {
    error = std::strerror(errno);
    fs::remove(tmp, ec);
    return MAPI_E_FAILURE;
  }
  return SUCCESS_SUCCESS;
}

// The message's parts checked and gathered; 0 or the MAPI code.
ULONG gather(const Profile& profile, const MapiMessage& in, mapimsg::Message& out,
             std::vector<std::string>& envelope) {
  out.from = {profile.display, profile.address};
  out.subject = textOrEmpty(in.lpszSubject);
  out.text = textOrEmpty(in.lpszNoteText);
  out.receiptRequested = in.flFlags & MAPI_RECEIPT_REQUESTED;
  if (in.nRecipCount == 0 || !in.lpRecips) return MAPI_E_INVALID_RECIPS;
  for (ULONG i = 0; i < in.nRecipCount; ++i) {
    const MapiRecipDesc& r = in.lpRecips[i];
    // A recipient without an address is reached through its name, so the name "SMTP:x@y" alone
    // gives the address x@y.
    std::string address = mapimsg::plainAddress(
        textOrEmpty(r.lpszAddress).empty() ? textOrEmpty(r.lpszName) : textOrEmpty(r.lpszAddress));
    if (!mapimsg::validAddress(address)) return MAPI_E_INVALID_RECIPS;
    // A raw address given as its own name ("SMTP:x@y") shows as the address.
    std::string name = textOrEmpty(r.lpszName);
    mapimsg::Address a{mapimsg::plainAddress(name) == address ? std::string() : name, address};
    // Classes 1 and 2 become To and Cc headers. Class 3, Bcc, goes into the envelope alone, so it
    // is delivered to without appearing in the message; any other class ends the call.
    if (r.ulRecipClass == 1) out.to.push_back(a);
    else if (r.ulRecipClass == 2) out.cc.push_back(a);
    else if (r.ulRecipClass != 3) return MAPI_E_BAD_RECIPTYPE;
    envelope.push_back(address);
  }
  if (in.nFileCount && !in.lpFiles) return MAPI_E_ATTACHMENT_NOT_FOUND;
  for (ULONG i = 0; i < in.nFileCount; ++i) {
    const MapiFileDesc& f = in.lpFiles[i];
    std::string path;
    try {
      path = rtl::mapWindowsPath(textOrEmpty(f.lpszPathName));
    } catch (const std::exception&) {
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    }
    std::error_code ec;
    if (textOrEmpty(f.lpszPathName).empty() || !std::filesystem::is_regular_file(path, ec))
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    bool ok = false;
    std::string content = readMessageFile(path, ok);
    if (!ok) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    std::string name = textOrEmpty(f.lpszFileName);
    // Without a name from the caller, the attachment takes the last component of the mapped path.
    if (name.empty()) name = std::filesystem::path(path).filename().string();
    out.attachments.push_back({name, std::move(content)});
  }
  return SUCCESS_SUCCESS;
}

std::string userName() {
  char buf[256] = {};
  DWORD size = sizeof buf;
  return GetUserNameA(buf, &size) ? std::string(buf) : std::string();
}

}  // namespace

namespace mapi {
bool installed() {
  ModelPtr model = model::current();
  return mapiSection(*model) != nullptr;
}
}  // namespace mapi

ULONG MAPILogon(std::uintptr_t, const char* profile, const char* password, FLAGS, ULONG,
                LHANDLE* session) {
  if (!session) return MAPI_E_FAILURE;
  Profile p;
  if (!findProfile(textOrEmpty(profile), p)) return MAPI_E_LOGIN_FAILURE;
  // The comparison is exact, case included, unlike the one for the profile name.
  if (!p.password.empty() && textOrEmpty(password) != p.password) return MAPI_E_LOGIN_FAILURE;
  State& s = state();
  std::lock_guard lock(s.mutex);
  *session = ++s.next;
  s.sessions[*session] = p.name;
  return SUCCESS_SUCCESS;
}

ULONG MAPILogoff(LHANDLE session, std::uintptr_t, FLAGS, ULONG) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // erase returns how many entries it removed, so logging off twice gives MAPI_E_INVALID_SESSION
  // the second time.
  return s.sessions.erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

ULONG MAPIResolveName(LHANDLE session, std::uintptr_t, const char* name, FLAGS, ULONG,
                      MapiRecipDesc** recipient) {
  if (!recipient || !name) return MAPI_E_FAILURE;
  Profile p;
  // Session 0 skips the check altogether, since resolving needs the address book but nothing from
  // the profile.
  if (session && !sessionProfile(session, p)) return MAPI_E_INVALID_SESSION;
  std::string wanted = rtl::Trim(name);
  if (wanted.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
  // A raw address: "[TYPE:address]" or a bare Internet address.
  std::size_t open = wanted.find('['), close = wanted.find(']');
  if (open != std::string::npos && close != std::string::npos && open < close) {
    std::string raw = wanted.substr(open + 1, close - open - 1);
    std::string plain = mapimsg::plainAddress(raw);
    if (!mapimsg::validAddress(plain)) return MAPI_E_UNKNOWN_RECIPIENT;
    *recipient = newRecipient(plain, "SMTP:" + plain, "");
    return *recipient ? SUCCESS_SUCCESS : MAPI_E_INSUFFICIENT_MEMORY;
  }
  ModelPtr model = model::current();
  const Json* m = mapiSection(*model);
  // exact and partial point into the JSON held by model, which must stay in scope until the
  // recipient has been built.
  std::vector<const Json*> partial;
  const Json* exact = nullptr;
  if (m && m->contains("address_book") && (*m)["address_book"].is_array()) {
    std::string lower = rtl::LowerCase(wanted);
    for (const Json& e : (*m)["address_book"]) {
      if (!e.is_object()) continue;
      std::string n = str(e, "name");
      // An exact name beats any number of partial ones. With "Jane Doe" and "Jane Roe" in the
      // book, "jane" is ambiguous, while "jane d" and "jane doe" both give Jane Doe.
      if (rtl::SameText(n, wanted) && !exact) exact = &e;
      else if (rtl::LowerCase(n).find(lower) != std::string::npos) partial.push_back(&e);
    }
  }
  const Json* hit = exact;
  if (!hit && partial.size() > 1) return MAPI_E_AMBIGUOUS_RECIPIENT;
  if (!hit && partial.size() == 1) hit = partial.front();
  if (hit) {
    std::string n = str(*hit, "name");
    *recipient = newRecipient(n, str(*hit, "address"), "AB:" + n);
    return *recipient ? SUCCESS_SUCCESS : MAPI_E_INSUFFICIENT_MEMORY;
  }
  if (mapimsg::validAddress(wanted)) {
    *recipient = newRecipient(wanted, "SMTP:" + wanted, "");
    return *recipient ? SUCCESS_SUCCESS : MAPI_E_INSUFFICIENT_MEMORY;
  }
  return MAPI_E_UNKNOWN_RECIPIENT;
}

ULONG MAPIFreeBuffer(void* buffer) {
  if (!buffer) return SUCCESS_SUCCESS;
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Erasing first means that a pointer from elsewhere, or one already freed, yields MAPI_E_FAILURE
  // and never reaches free.
  if (!s.buffers.erase(buffer)) return MAPI_E_FAILURE;
  std::free(buffer);
  return SUCCESS_SUCCESS;
}

ULONG MAPISendMail(LHANDLE session, std::uintptr_t, MapiMessage* message, FLAGS, ULONG) {
  if (!message) return MAPI_E_FAILURE;
  Profile p;
  if (session ? !sessionProfile(session, p) : !findProfile("", p))
    return session ? MAPI_E_INVALID_SESSION : MAPI_E_LOGIN_FAILURE;
  if (!mapimsg::validAddress(p.address)) {
    rtl::log::error("Simple MAPI: the profile \"" + p.name + "\" has no valid sender address");
    return MAPI_E_FAILURE;
  }
  mapimsg::Message m;
  std::vector<std::string> envelope;
  if (ULONG rc = gather(p, *message, m, envelope)) return rc;
  std::string composed = mapimsg::compose(m);
  std::string detail;
  ULONG rc;
  // Any kind other than "maildir" runs the profile's command.
  if (rtl::SameText(p.kind, "maildir")) {
    rc = deliverToMaildir(p.path, composed, detail);
  } else {
    std::vector<std::string> argv = p.command;
    // "--" ends the program's options, so the recipients after it are taken as addresses. The
    // envelope includes the Bcc recipients, which the composed headers do not show.
    argv.push_back("--");
    argv.insert(argv.end(), envelope.begin(), envelope.end());
    rc = runProgram(argv, composed, detail);
  }
  std::string recipients;
  for (const std::string& r : envelope) recipients += (recipients.empty() ? "" : ", ") + r;
  // A failure goes to the log with the transport's own words and is not journaled; the journal
  // entry below stands for completed handovers.
  if (rc) {
    rtl::log::error("Simple MAPI: mail to " + recipients + " not delivered: " + detail);
    return rc;
  }
  Journal::append("mail", "", userName(),
                  "profile " + p.name + " to " + recipients + " | " + m.subject);
  return SUCCESS_SUCCESS;
}

ULONG MAPISaveMail(LHANDLE session, std::uintptr_t, MapiMessage* message, FLAGS, ULONG,
                   char* messageId) {
  if (!message || !messageId) return MAPI_E_FAILURE;
  Profile p;
  if (session ? !sessionProfile(session, p) : !findProfile("", p))
    return session ? MAPI_E_INVALID_SESSION : MAPI_E_LOGIN_FAILURE;
  Json saved{{"subject", textOrEmpty(message->lpszSubject)},
             {"text", textOrEmpty(message->lpszNoteText)},
             {"profile", p.name},
             {"recipients", Json::array()},
             {"files", Json::array()}};
  // Recipients and files are stored as given, without the checks made when sending, so an
  // unfinished draft can be saved. A null array leaves the list empty whatever its count says.
  for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i)
    saved["recipients"].push_back({{"class", message->lpRecips[i].ulRecipClass},
                                   {"name", textOrEmpty(message->lpRecips[i].lpszName)},
                                   {"address", textOrEmpty(message->lpRecips[i].lpszAddress)}});
  for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i)
    saved["files"].push_back(textOrEmpty(message->lpFiles[i].lpszPathName));
  // On entry messageId must hold a NUL-terminated text, empty for a new message. At most 511 bytes
  // are taken, which leaves room for the NUL when the id is written back.
  std::string id(messageId, strnlen(messageId, 511));
  DWORD rc = model::update([&](Json& doc) {
    Json& mapi = doc["local"]["mapi"];
    if (!mapi.is_object()) return false;
    Json& outbox = mapi["outbox"];
    if (!outbox.is_array()) outbox = Json::array();
    // With two messages saved, a new one gets an id such as "M3.1700000000". id and saved are
    // captured by reference, so the id made here also reaches the caller's buffer and the journal.
    if (id.empty()) id = "M" + std::to_string(outbox.size() + 1) + "." + std::to_string(std::time(nullptr));
    saved["id"] = id;
    for (Json& e : outbox)
      if (e.is_object() && e.value("id", std::string()) == id) {
        e = saved;
        return true;
      }
    outbox.push_back(saved);
    return true;
  });
  if (rc) return MAPI_E_FAILURE;
  std::snprintf(messageId, 512, "%s", id.c_str());
  Journal::append("mail.save", "", userName(), "profile " + p.name + " id " + id);
  return SUCCESS_SUCCESS;
}

ULONG MAPIFindNext(LHANDLE, std::uintptr_t, const char*, const char*, FLAGS, ULONG, char*) {
  return MAPI_E_NOT_SUPPORTED;
}
ULONG MAPIReadMail(LHANDLE, std::uintptr_t, const char*, FLAGS, ULONG, MapiMessage**) {
  return MAPI_E_NOT_SUPPORTED;
}
ULONG MAPIDeleteMail(LHANDLE, std::uintptr_t, const char*, FLAGS, ULONG) {
  return MAPI_E_NOT_SUPPORTED;
}
ULONG MAPIAddress(LHANDLE, std::uintptr_t, const char*, ULONG, const char*, ULONG, MapiRecipDesc*,
                  FLAGS, ULONG, ULONG*, MapiRecipDesc**) {
  return MAPI_E_NOT_SUPPORTED;
}

}  // namespace winapi
