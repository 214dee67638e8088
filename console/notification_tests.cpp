// The notification manager's "Test" buttons, which carry an action out once
// with the values on the pages, and its browse buttons. They are placed and
// switched with the pages' boxes; what they do is still to be written: for
// now a click does nothing.

#include "console/notification_manager_form.h"

namespace console {

void TForm10::Button1Click() {}  // Visual

void TForm10::Button2Click() {}  // Email

void TForm10::Button3Click() {}  // Audio

void TForm10::Button4Click() {}  // Network message

void TForm10::Button5Click() {}  // External

void TForm10::SpeedButton4Click() {}  // "..." Audio

void TForm10::SpeedButton8Click() {}  // "..." Web

void TForm10::SpeedButton9Click() {}  // "..." Log File

void TForm10::SpeedButton10Click() {}  // "..." External

}  // namespace console
