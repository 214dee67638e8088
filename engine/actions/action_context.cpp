/*
 * Expands alert text for notification actions and lends them mail and FTP components that last for
 * one walk. An ActionWalk puts its component set in a thread-local pointer, and the context's
 * accessors reach the set through it, making a component when first asked. Walks must end in
 * reverse order on the thread that began them, because each restores the pointer it found.
 */
#include "engine/actions/action_context.h"

#include <stdexcept>

#include "engine/actions/recipient_list.h"
#include "engine/notification_dispatch.h"
#include "engine/text_templates.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "net/ftp_client.h"
#include "platform/runtime/strings.h"

namespace engine {

struct ActionWalk::Components {
  std::unique_ptr<mail::TinetSMTP> smtp;
  std::unique_ptr<mail::TinetHTMLMailer> mailer;
  std::unique_ptr<net::TinetFTP> ftp;
  std::string target;
};

namespace {

// Null outside a walk; a thread started during a walk does not inherit it.
thread_local ActionWalk::Components* currentWalk = nullptr;

ActionWalk::Components& walk() {
  if (!currentWalk) throw std::logic_error("a notification component used outside an alert's walk");
  return *currentWalk;
}

}  // namespace

// previous_ is read before the body replaces currentWalk, so it holds the outer walk, or null for
// the outermost.
ActionWalk::ActionWalk() : own_(std::make_unique<Components>()), previous_(currentWalk) {
  currentWalk = own_.get();
}

ActionWalk::~ActionWalk() {
  currentWalk = previous_;
  // The components go with the walk, on the thread that made them.
  own_.reset();
}

std::string ActionContext::Expand(const std::string& text, const AlertInfo& alert) {
  return DynamicText(text, alert.server, alert.domain, alert.alertType, alert.description,
                     [this] { return Now(); });
}

std::vector<std::string> ActionContext::ExpandLogLines(const std::string& text,
                                                       const AlertInfo& alert) {
  // Splitting comes first, so a description holding a line break adds no line: a two-line template
  // gives two lines.
  std::vector<std::string> lines = textLines(text);
  for (std::string& line : lines)
    line = DynamicText(line, alert.server, alert.domain, alert.alertType, alert.description,
                       [this] { return Now(); }, rtl::escapeControls);
  return lines;
}

mail::TinetSMTP& ActionContext::Smtp() {
  auto& w = walk();
  if (!w.smtp) w.smtp = std::make_unique<mail::TinetSMTP>(nullptr);
  return *w.smtp;
}

mail::TinetHTMLMailer& ActionContext::HtmlMailer() {
  auto& w = walk();
  if (!w.mailer) w.mailer = std::make_unique<mail::TinetHTMLMailer>(nullptr);
  return *w.mailer;
}

net::TinetFTP& ActionContext::Ftp() {
  auto& w = walk();
  if (!w.ftp) w.ftp = std::make_unique<net::TinetFTP>(nullptr);
  return *w.ftp;
}

void ActionContext::SetTarget(const std::string& target) {
  // Outside a walk the target is dropped without an error, unlike the component accessors, which
  // throw.
  if (currentWalk) currentWalk->target = target;
}

std::string ActionContext::Target() {
  return currentWalk ? currentWalk->target : std::string();
}

}  // namespace engine
