// "Email": one message per recipient of NotDef1, through the primary mail
// server and, when that fails, once through the secondary (mail_delivery.h).
// "Plain" sends the expanded NotDef10 with the walk's TinetSMTP, "HTML"
// sends NotDef10 as stored with its TinetHTMLMailer. Plain texts go out as
// PlainTextBodyOf makes them (UTF-8, and quoted-printable when a line would
// be too long for a server).

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/actions/mail_delivery.h"
#include "engine/actions/recipient_list.h"
#include "engine/notification_dispatch.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "mail/smtp_text.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

// Both handlers capture references to the caller's locals, while the component belongs to the
// context and stays there after the action. Whoever calls this must clear both handlers before
// reports and acceptance go out of scope.
template <class Component>
void prepare(Component& c, ActionContext& context, MailReports& reports, Acceptance& acceptance) {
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
  // Checked before a component is touched, so an unknown format leaves no handler attached and no
  // target set.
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
  MailReports reports;
  Acceptance acceptance;
  Mailer m;
  // Clears the handlers of whichever component was prepared. It has to run on both ways out of the
  // loop below, normal and by exception.
  std::function<void()> detach;
  if (plain) {
    mail::TinetSMTP& smtp = context.Smtp();
    prepare(smtp, context, reports, acceptance);
    detach = [&smtp] {
      smtp.OnError = nullptr;
      smtp.OnPITrail = nullptr;
    };
    m = smtpMailer(smtp, reports, acceptance);
  } else {
    mail::TinetHTMLMailer& mailer = context.HtmlMailer();
    prepare(mailer, context, reports, acceptance);
    detach = [&mailer] {
      mailer.OnError = nullptr;
      mailer.OnPITrail = nullptr;
    };
    m = htmlMailer(mailer, reports, acceptance);
  }

  // A failed delivery is collected, not thrown, so the remaining recipients still get their
  // message.
  std::vector<std::string> failures;
  try {
    for (const std::string& recipient : recipients) {
      if (plain) {
        mail::TinetSMTP& smtp = context.Smtp();
        smtp.SetSendTo(recipient);
        smtp.SetSubject(row.def[1]);
        smtp.SetFrom(row.def[2]);
        // The text is expanded again for each recipient. The headers go with the body made from
        // it, so the two are set together.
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
      // The same Mailer serves each recipient: deliver empties reports and acceptance before each
      // attempt, so nothing carries over from the previous address.
      const std::string failure = deliver(m, recipient, primary, secondary).failure;
      if (!failure.empty()) {
        rtl::log::error("Mail to " + recipient + " failed " + failure);
        failures.push_back(recipient);
      }
    }
  } catch (...) {
    // A refused mail comes back as a failure text, but other exceptions, such as one from Expand,
    // end the loop here with the later recipients untried.
    detach();
    throw;
  }
  detach();
  // Thrown only after each recipient had its turn. With a, b and c where only b fails, the action
  // fails with "no mail went out to b" although a and c were sent; the reason for b is in the log
  // line written above.
  if (!failures.empty()) {
    std::string list;
    for (const std::string& f : failures) list += (list.empty() ? "" : ", ") + f;
    throw std::runtime_error("no mail went out to " + list);
  }
}

ENGINE_REGISTER_ACTION(email, "Email", emailAction)

}  // namespace engine
