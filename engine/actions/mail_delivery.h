#pragma once
// One mail message through the primary mail server and, when that fails,
// once through the secondary: the step the "Email" action takes for each
// recipient and the notification manager's test takes for each address, so
// a test and an alert behave alike.
//
// The components' error events only record what they report: sending again
// from inside them fails (the first send is still running) and would never
// end for a secondary that fails too. The retry happens here, after the
// failed send has returned and its connection is closed (MailServer cannot
// change on an open one). Every message ends with its connection closed,
// so the next message, row, alert or test starts clean.
//
// A message the server accepted (a 2xx reply to the "." that ends its
// data) is sent, whatever happens after: a failing QUIT or a reset
// connection is logged, and the secondary server is never asked to send it
// again.
//
// Each message gets its origination date and an id of its own before it
// goes: many mail services refuse, or file as spam, a message without
// them. A retry through the secondary server is the same message, with the
// same date and id.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mail {
class TinetSMTP;
class TinetHTMLMailer;
}  // namespace mail

namespace engine {

// What a component's OnError reported during one attempt: code and text.
using MailReports = std::vector<std::pair<int, std::string>>;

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

// A message's Date ("Mon, 14 Dec 2026 18:03:48 +0100", local time) and
// Message-ID ("<ms.pid.n@host>": the time, the process and a count, at this
// computer's name), new for each call.
struct MailStamp {
  std::string date, messageId;
};
MailStamp newMailStamp();

// One mail component seen through the steps a delivery needs of it.
struct Mailer {
  std::function<void(const MailStamp& stamp)> setStamp;
  std::function<void(const std::string& server)> setServer;
  std::function<void()> send;            // raises EInetKit
  std::function<void()> closeAfterSend;  // raises EInetKit
  std::function<void()> closeAfterFailure;
  MailReports* reports = nullptr;
  Acceptance* acceptance = nullptr;
};

// The steps over each component. The caller routes the component's OnError
// into reports and its OnPITrail into acceptance, and sets its message,
// port and time-out.
Mailer smtpMailer(mail::TinetSMTP& smtp, MailReports& reports, Acceptance& acceptance);
Mailer htmlMailer(mail::TinetHTMLMailer& mailer, MailReports& reports, Acceptance& acceptance);

struct Delivery {
  std::string failure;  // empty when the message went out
  int code = 0;         // the last failed attempt's code
  bool noServer = false;  // neither server is set: nothing was tried
};

// Asked once the primary server failed and before the secondary is tried,
// with the failure; false sends nothing more.
using BeforeSecondary = std::function<bool(const std::string& failure)>;

// Stamps and sends the message the component holds; the connection is
// closed afterwards whatever happened. A missing sender or recipient, or no
// secondary server, is not retried. An empty primary server is skipped;
// with neither set the failure says where to set one.
Delivery deliver(Mailer& m, const std::string& recipient, const std::string& primary,
                 const std::string& secondary, const BeforeSecondary& beforeSecondary = {});

}  // namespace engine
