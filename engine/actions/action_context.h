#pragma once
// What a notification action is given besides its row and its alert: the
// live settings it reads, the clock, the administration facilities, and the
// walk's own internet components.
//
// The components belong to the walk of one alert on the thread that runs
// it: made there at their first use, freed when the walk ends, so their
// socket notifications run in that thread's own waits and never nest a mail
// dialogue into another thread's. A walk that starts inside another one on
// the same thread (a handler that raises an alert during a wait) gets a set
// of its own.
//
// The engine's host fills the settings from the preferences form; tests
// give their own. More action types add their needs here as further
// virtual members with defaults.

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/alert_facilities.h"
#include "engine/actions/message_facilities.h"
#include "platform/runtime/date_time.h"

namespace mail {
class TinetSMTP;
class TinetHTMLMailer;
}  // namespace mail
namespace net {
class TinetFTP;
}

namespace engine {

struct AlertInfo;

// How long a mail server may keep the actions waiting for a reply.
inline constexpr int kMailTimeoutSeconds = 30;
inline constexpr int kSmtpPort = 25;

class ActionContext {
 public:
  virtual ~ActionContext() = default;

  // ---- settings, read live (the preferences' PrimarySmtpServer and
  // SecondarySmtpServer, Edit5 and Edit6)
  virtual std::string PrimarySmtpServer() = 0;
  virtual std::string SecondarySmtpServer() = 0;
  virtual rtl::TDateTime Now() = 0;
  // The mail servers' port and reply time-out.
  virtual int MailPort() { return kSmtpPort; }
  virtual int MailTimeoutSeconds() { return kMailTimeoutSeconds; }
  virtual MessageFacilities& Facilities() { return ProgramMessageFacilities(); }
  virtual AlertFacilities& Alerting() { return ProgramAlertFacilities(); }

  // The alert tokens of text replaced, with this context's clock.
  std::string Expand(const std::string& text, const AlertInfo& alert);
  // The lines of a text for a log: the template split at its own line
  // ends, then each line expanded with the values' control characters
  // escaped, so what a monitored server wrote never starts a line.
  std::vector<std::string> ExpandLogLines(const std::string& text, const AlertInfo& alert);

  // ---- the walk's components, on the calling thread; outside a walk
  // they raise std::logic_error.
  mail::TinetSMTP& Smtp();
  mail::TinetHTMLMailer& HtmlMailer();
  net::TinetFTP& Ftp();

  // What the running action reaches (recipients, file, log), for its log
  // line. Never a password.
  static void SetTarget(const std::string& target);
  static std::string Target();
};

// One walk's scope on the calling thread (runNotifications holds it).
class ActionWalk {
 public:
  ActionWalk();
  ~ActionWalk();
  ActionWalk(const ActionWalk&) = delete;
  ActionWalk& operator=(const ActionWalk&) = delete;

  struct Components;

 private:
  std::unique_ptr<Components> own_;
  Components* previous_;
};

}  // namespace engine
