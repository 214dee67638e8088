// "WAV": a wave file played once, n times, or looping until someone answers
// the "Cancel Alarm Sound?" prompt; "System" sounds the system beep first.

#include <stdexcept>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/convert.h"

namespace engine {

void wavAction(const NotificationRow& row, const AlertInfo&, ActionContext& context) {
  AlertFacilities& sound = context.Alerting();
  const std::string& file = row.def[0];
  const std::string& mode = row.def[1];
  ActionContext::SetTarget(file);
  if (row.def[3] == "System") sound.SystemBeep();
  // A sound that cannot be played fails the row: nothing was heard.
  const auto cannotPlay = [&] {
    return std::runtime_error("\"" + file + "\" could not be played");
  };
  auto play = [&] {
    if (!sound.PlayWave(file, false, false)) throw cannotPlay();
  };
  if (mode == "Once") {
    play();
  } else if (mode == "Play") {
    const int times = rtl::StrToInt(row.def[2]);
    for (int i = 0; i < times; ++i) play();
  } else if (mode == "Cont") {
    // An alert window being made comes first; the sound waits for it.
    sound.WaitForAlertWindows();
    if (!sound.PlayWave(file, true, true)) throw cannotPlay();
    sound.AlarmStarted();
  } else {
    throw std::runtime_error("the play mode \"" + mode +
                             "\" is none of \"Once\", \"Play\" and \"Cont\": nothing played");
  }
}

ENGINE_REGISTER_ACTION(wav, "WAV", wavAction)

}  // namespace engine
