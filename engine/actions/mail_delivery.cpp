/*
 * Delivers one message over a component hidden behind a Mailer, whose functions set the server,
 * send and close. A delivery stamps the message once, makes one attempt at the primary server and,
 * if that fails and a retry makes sense, one at the secondary. Each attempt condenses exceptions,
 * recorded error reports and the server's acceptance into one outcome. The Mailer holds only
 * references, so the component, reports and acceptance must outlive it.
 */
#include "engine/actions/mail_delivery.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>

#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "mail/smtp_engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/mail_date.h"

namespace engine {

namespace {

struct DeliveryOutcome {
  bool sent = false;
  int code = 0;
  std::string text;
};

// The exception's text already starts with its code.
std::string describe(const DeliveryOutcome& o) {
  return o.text;
}

// A failed session's QUIT is a courtesy: a server that has stopped
// answering must not hold the retry up for a whole reply time-out.
constexpr int kQuitAfterFailureSeconds = 1;

// Reports and acceptance are emptied first, since a leftover acceptance from an earlier message
// would make a failed send count as sent. Only EInetKit becomes an outcome here; other exceptions
// pass to the caller.
DeliveryOutcome attempt(Mailer& m, const std::string& recipient, const std::string& server) {
  m.reports->clear();
  *m.acceptance = {};
  DeliveryOutcome o;
  try {
    m.setServer(server);
    m.send();
  } catch (const net::EInetKit& e) {
    o.code = e.Code;
    o.text = e.what();
  }
  // Some failures are only reported, not raised. An exception's text takes precedence; without one
  // the first report is used, put in the same "code: text" form.
  if (o.text.empty() && !m.reports->empty()) {
    o.code = m.reports->front().first;
    o.text = std::to_string(o.code) + ": " + m.reports->front().second;
  }
  // Acceptance outranks any error, because trying again would deliver the message twice. Without a
  // recorded acceptance, the attempt counts as sent only if nothing was raised or reported.
  if (m.acceptance->accepted) {
    if (!o.text.empty())
      rtl::log::warning("Mail to " + recipient + " was accepted by " + server +
                        ", but the session then failed: " + describe(o));
    o.sent = true;
  } else {
    o.sent = o.text.empty();
  }
  return o;
}

// This computer's name as the right side of a message id: letters, digits,
// "-" and dots between them; "localhost" when it has none.
std::string messageIdHost() {
  // One byte is kept back from gethostname, so the zeroed buffer stays terminated even when a long
  // name is cut.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  std::string host;
  for (const char* c = name; *c; ++c) {
    const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                      (*c >= '0' && *c <= '9') || *c == '-';
    // Other characters are dropped, and a dot is kept only after a letter, digit or hyphen:
    // "my_pc..lan." becomes "mypc.lan." here and "mypc.lan" once the loop below strips the end.
    if (word || (*c == '.' && !host.empty() && host.back() != '.')) host += word ? *c : '.';
  }
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host.empty() ? "localhost" : host;
}

}  // namespace

MailStamp newMailStamp() {
  // Shared by all threads. It keeps ids apart when two messages are stamped in the same
  // millisecond: the first ends in ".1@host", the next in ".2@host".
  static std::atomic<unsigned> count{0};
  static const std::string host = messageIdHost();
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  MailStamp stamp;
  stamp.date = rtl::rfc5322Date(std::chrono::system_clock::to_time_t(now));
  stamp.messageId = "<" + std::to_string(ms) + "." + std::to_string(::getpid()) + "." +
                    std::to_string(count.fetch_add(1) + 1) + "@" + host + ">";
  return stamp;
}

Mailer smtpMailer(mail::TinetSMTP& smtp, MailReports& reports, Acceptance& acceptance) {
  Mailer m;
  m.reports = &reports;
  m.acceptance = &acceptance;
  m.setStamp = [&smtp](const MailStamp& s) {
    smtp.SetDate(s.date);
    smtp.SetMessageId(s.messageId);
  };
  m.setServer = [&smtp](const std::string& s) { smtp.SetMailServer(s); };
  m.send = [&smtp] { smtp.Send(); };
  m.closeAfterSend = [&smtp] { smtp.Disconnect(); };
  // Shortens the time-out just for the QUIT and then restores it, since the same component makes
  // the next attempt. Exceptions are swallowed so that the restore is reached and the retry can go
  // ahead.
  m.closeAfterFailure = [&smtp] {
    const int32_t timeout = smtp.Timeout();
    smtp.SetTimeout(kQuitAfterFailureSeconds);
    try {
      smtp.Disconnect();
    } catch (const std::exception&) {
      // Disconnect closes the socket also when its QUIT fails.
    }
    smtp.SetTimeout(timeout);
  };
  return m;
}

Mailer htmlMailer(mail::TinetHTMLMailer& mailer, MailReports& reports, Acceptance& acceptance) {
  Mailer m;
  m.reports = &reports;
  m.acceptance = &acceptance;
  m.setStamp = [&mailer](const MailStamp& s) {
    mailer.SetDate(s.date);
    mailer.SetMessageId(s.messageId);
  };
  m.setServer = [&mailer](const std::string& s) { mailer.SetMailServer(s); };
  m.send = [&mailer] { mailer.Send(); };
  // The mailer says QUIT itself once the message is taken.
  m.closeAfterSend = [] {};
  m.closeAfterFailure = [&mailer] {
    try {
      mailer.Interrupt();
    } catch (const std::exception&) {
      // Nothing left to interrupt.
    }
  };
  return m;
}

Delivery deliver(Mailer& m, const std::string& recipient, const std::string& primary,
                 const std::string& secondary, const BeforeSecondary& beforeSecondary) {
  // The message is already out at this point, so a closing error is logged and must not turn the
  // result into a failure.
  const auto closeSent = [&](const std::string& server) {
    try {
      m.closeAfterSend();
    } catch (const std::exception& e) {
      rtl::log::warning("Mail to " + recipient + " was accepted by " + server +
                        ", but closing the connection failed: " + e.what());
    }
  };
  if (primary.empty() && secondary.empty()) {
    Delivery none{"because no mail server is set: enter one in Preferences, SMTP", 0};
    none.noServer = true;
    return none;
  }
  // The secondary takes the primary's place with no fallback behind it, so the call recurses once
  // at most and beforeSecondary has nothing to be asked about.
  if (primary.empty()) return deliver(m, recipient, secondary, "", {});
  // Stamped once, ahead of both attempts, so a retry carries the same date and id.
  if (m.setStamp) m.setStamp(newMailStamp());
  DeliveryOutcome first = attempt(m, recipient, primary);
  if (first.sent) {
    closeSent(primary);
    return {};
  }
  // Closed before beforeSecondary is asked, so the failed connection is not held open while the
  // answer is awaited.
  m.closeAfterFailure();
  // A missing sender or recipient is a fault of the message itself and would fail at the secondary
  // too.
  const bool notRetried = first.code == mail::smtp::kNoSender ||
                          first.code == mail::smtp::kNoRecipient || secondary.empty();
  const std::string failure = "through " + primary + ": " + describe(first);
  if (notRetried || (beforeSecondary && !beforeSecondary(failure))) return {failure, first.code};
  rtl::log::warning("Mail to " + recipient + " through the primary server " + primary +
                    " failed (" + describe(first) + "); sending through " + secondary);
  DeliveryOutcome second = attempt(m, recipient, secondary);
  if (second.sent) {
    closeSent(secondary);
    return {};
  }
  m.closeAfterFailure();
  // The text names both servers, as in "through A: ...; through B: ...", while the code is the
  // secondary's alone.
  return {failure + "; through " + secondary + ": " + describe(second), second.code};
}

}  // namespace engine
