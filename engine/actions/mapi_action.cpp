// "MAPI": one Simple MAPI mail to the recipients of NotDef1 (this row's
// only: nothing stays from earlier rows), with NotDef2 as subject and the
// expanded NotDef10 as text, each cut to the 255 characters the mail
// component holds.

#include <string>

#include "engine/actions/action_context.h"
#include "engine/actions/recipient_list.h"
#include "engine/notification_dispatch.h"

namespace engine {

namespace {

constexpr std::size_t kMapiFieldLength = 255;

// The first 255 bytes, short of a UTF-8 sequence the cut would split.
std::string cut(const std::string& text) {
  if (text.size() <= kMapiFieldLength) return text;
  std::size_t n = kMapiFieldLength;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

void mapiAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::vector<std::string> recipients = recipientList(row.def[0]);
  std::string target;
  for (const std::string& r : recipients) target += (target.empty() ? "" : ", ") + r;
  ActionContext::SetTarget(target);
  context.Facilities().SendMapiMail(recipients, cut(row.def[1]),
                                    cut(context.Expand(row.def[9], alert)));
}

ENGINE_REGISTER_ACTION(mapi, "MAPI", mapiAction)

}  // namespace engine
