// "Email": one message per recipient of NotDef1, through the primary mail
// server and, when that fails, once through the secondary. "Plain" sends
// the expanded NotDef10 with the walk's TinetSMTP, "HTML" sends NotDef10 as
// stored with its TinetHTMLMailer.
//
// The error events only record what they report: sending again from inside
// them fails (the first send is still running) and would never end for a
// secondary that fails too. The retry happens here, after the failed send
// has returned and its connection is closed (MailServer cannot change on an
// open one). Every message ends with its connection closed, so the next
// message, row or alert starts clean.
//
// A message the server accepted (a 2xx reply to the "." that ends its
// data) is sent, whatever happens after: a failing QUIT or a reset
// connection is logged, and the secondary server is never asked to send it
// again. Plain texts go out as PlainTextBodyOf makes them (UTF-8, and
// quoted-printable when a line would be too long for a server).

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/actions/recipient_list.h"
#include "engine/notification_dispatch.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "mail/smtp_engine.h"
#include "mail/smtp_text.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

struct Outcome {
  bool sent = false;
  int code = 0;
  std::string text;
};

// The exception's text already starts with its code.
std::string describe(const Outcome& o) { return o.text; }

// A failed session's QUIT is a courtesy: a server that has stopped
// answering must not hold the retry up for a whole reply time-out.
constexpr int kQuitAfterFailureSeconds = 1;

// Whether the server took the message, read from the dialogue's trail: a
// positive reply to the "." that ends the data.
struct Acceptance {
  bool awaitingDataReply = false;
  bool accepted = false;
  void Trail(int direction, const std::string& line) {
    if (direction == 0) {
      awaitingDataReply = line == ".";
    } else if (direction == 1 && awaitingDataReply) {
      if (!line.empty() && line[0] == '2') accepted = true;
      // A continued reply goes on; its last line ends the wait.
      awaitingDataReply = line.size() >= 4 && line[3] == '-';
    }
  }
};

// One mail component seen through the steps the action needs of it.
struct Mailer {
  std::function<void(const std::string& server)> setServer;
  std::function<void()> send;            // raises EInetKit
  std::function<void()> closeAfterSend;  // raises EInetKit
  std::function<void()> closeAfterFailure;
  std::vector<std::pair<int, std::string>>* reports;
  Acceptance* acceptance;
};

Outcome attempt(Mailer& m, const std::string& recipient, const std::string& server) {
  m.reports->clear();
  *m.acceptance = {};
  Outcome o;
  try {
    m.setServer(server);
    m.send();
  } catch (const net::EInetKit& e) {
    o.code = e.Code;
    o.text = e.what();
  }
  if (o.text.empty() && !m.reports->empty()) {
    o.code = m.reports->front().first;
    o.text = std::to_string(o.code) + ": " + m.reports->front().second;
  }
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

// Sends one message; the connection is closed afterwards whatever happened.
// Returns the failure's text, empty when the message went out.
std::string deliver(Mailer& m, const std::string& recipient, const std::string& primary,
                    const std::string& secondary) {
  const auto closeSent = [&](const std::string& server) {
    try {
      m.closeAfterSend();
    } catch (const std::exception& e) {
      rtl::log::warning("Mail to " + recipient + " was accepted by " + server +
                        ", but closing the connection failed: " + e.what());
    }
  };
  Outcome first = attempt(m, recipient, primary);
  if (first.sent) {
    closeSent(primary);
    return {};
  }
  m.closeAfterFailure();
  const bool notRetried = first.code == mail::smtp::kNoSender ||
                          first.code == mail::smtp::kNoRecipient || secondary.empty();
  if (notRetried) return "through " + primary + ": " + describe(first);
  rtl::log::warning("Mail to " + recipient + " through the primary server " + primary +
                    " failed (" + describe(first) + "); sending through " + secondary);
  Outcome second = attempt(m, recipient, secondary);
  if (second.sent) {
    closeSent(secondary);
    return {};
  }
  m.closeAfterFailure();
  return "through " + primary + ": " + describe(first) + "; through " + secondary + ": " +
         describe(second);
}

template <class Component>
void prepare(Component& c, ActionContext& context, std::vector<std::pair<int, std::string>>& reports,
             Acceptance& acceptance) {
  c.OnError = [&reports](vcl::TObject*, int code, const std::string& text) {
    reports.emplace_back(code, text);
  };
  c.OnPITrail = [&acceptance](vcl::TObject*, int direction, const std::string& line) {
    acceptance.Trail(direction, line);
  };
  c.SetMailPort(context.MailPort());
  c.SetTimeout(context.MailTimeoutSeconds());
}

}  // namespace

void emailAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string& format = row.def[3];
  const bool plain = format == "Plain";
  if (!plain && format != "HTML")
    throw std::runtime_error("the mail format \"" + format +
                             "\" is neither \"Plain\" nor \"HTML\": nothing sent");
  const std::vector<std::string> recipients = recipientList(row.def[0]);
  if (recipients.empty()) throw std::runtime_error("the row names no recipient: nothing sent");
  std::string target;
  for (const std::string& r : recipients) target += (target.empty() ? "" : ", ") + r;
  ActionContext::SetTarget(target);

  const std::string primary = context.PrimarySmtpServer();
  const std::string secondary = context.SecondarySmtpServer();
  std::vector<std::pair<int, std::string>> reports;
  Acceptance acceptance;
  Mailer m;
  m.reports = &reports;
  m.acceptance = &acceptance;
  std::function<void()> detach;
  if (plain) {
    mail::TinetSMTP& smtp = context.Smtp();
    prepare(smtp, context, reports, acceptance);
    detach = [&smtp] {
      smtp.OnError = nullptr;
      smtp.OnPITrail = nullptr;
    };
    m.setServer = [&smtp](const std::string& s) { smtp.SetMailServer(s); };
    m.send = [&smtp] { smtp.Send(); };
    m.closeAfterSend = [&smtp] { smtp.Disconnect(); };
    m.closeAfterFailure = [&smtp, &context] {
      smtp.SetTimeout(kQuitAfterFailureSeconds);
      try {
        smtp.Disconnect();
      } catch (const std::exception&) {
        // Disconnect closes the socket also when its QUIT fails.
      }
      smtp.SetTimeout(context.MailTimeoutSeconds());
    };
  } else {
    mail::TinetHTMLMailer& mailer = context.HtmlMailer();
    prepare(mailer, context, reports, acceptance);
    detach = [&mailer] {
      mailer.OnError = nullptr;
      mailer.OnPITrail = nullptr;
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
  }

  std::vector<std::string> failures;
  try {
    for (const std::string& recipient : recipients) {
      if (plain) {
        mail::TinetSMTP& smtp = context.Smtp();
        smtp.SetSendTo(recipient);
        smtp.SetSubject(row.def[1]);
        smtp.SetFrom(row.def[2]);
        const mail::PlainTextBody body = mail::PlainTextBodyOf(context.Expand(row.def[9], alert));
        smtp.SetOtherHeaders(body.headers);
        smtp.SetMessageText(body.text);
      } else {
        mail::TinetHTMLMailer& mailer = context.HtmlMailer();
        mailer.SetSendTo(recipient);
        mailer.SetSubject(row.def[1]);
        mailer.SetFrom(row.def[2]);
        mailer.SetMessageHTML(row.def[9]);
      }
      const std::string failure = deliver(m, recipient, primary, secondary);
      if (!failure.empty()) {
        rtl::log::error("Mail to " + recipient + " failed " + failure);
        failures.push_back(recipient);
      }
    }
  } catch (...) {
    detach();
    throw;
  }
  detach();
  if (!failures.empty()) {
    std::string list;
    for (const std::string& f : failures) list += (list.empty() ? "" : ", ") + f;
    throw std::runtime_error("no mail went out to " + list);
  }
}

ENGINE_REGISTER_ACTION(email, "Email", emailAction)

}  // namespace engine
