/*
 * Gives googletest a printer for NotificationSettings, so that a failed EXPECT_EQ shows the pages'
 * values instead of the object's raw bytes; it is found through the argument's namespace, so it
 * has to stay in console beside the type, and being inline it can be included by several test
 * files.
 */
#pragma once
// Readable test failures for the notification manager's pages as the action
// table reads them.

#include <ostream>

#include "console/notification_rows.h"

namespace console {

// Readable failures for the pages as the action table reads them.
inline void PrintTo(const NotificationSettings& s, std::ostream* os) {
  // Brackets show where a list ends, whatever joinedList puts between or after its entries; quotes
  // do the same for the texts below, so that an empty one remains visible.
  auto list = [](const std::vector<std::string>& l) { return "[" + joinedList(l) + "]"; };
  *os << "{addresses " << list(s.addresses) << " mapi " << s.mapi << " subject '" << s.subject
      << "' sender '" << s.sender << "' format " << static_cast<int>(s.format) << " body '"
      << s.body << "' sendMessage " << s.sendMessage << " names " << list(s.names) << " text '"
      << s.messageText << "' playSound " << s.playSound << " file '" << s.soundFile << "' mode "
      << static_cast<int>(s.playMode) << " count '" << s.repeatCount << "' speaker "
      << s.speaker << " visual " << static_cast<int>(s.visual) << " page '" << s.webPage
      << "' dynamic " << s.dynamicPage << " ftp " << s.ftp << " '" << s.ftpServer << "' '"
      << s.ftpDirectory << "' '" << s.ftpFileName << "' '" << s.ftpUser << "' '"
      << s.ftpPassword << "' '" << s.ftpPassword2 << "' eventLog " << s.eventLog << " type "
      << s.eventType << " id '" << s.eventId << "' eventText '" << s.eventText << "' log '"
      << s.logFolder << "' '" << s.logText << "' reboot " << s.reboot << " force " << s.force
      << " service " << static_cast<int>(s.service) << " run " << s.run << " '" << s.program
      << "' '" << s.parameters << "'}";
}

}  // namespace console
