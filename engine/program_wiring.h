#pragma once
// Ties the program's forms to each other: what the database module, the
// console main window and the preferences form call in the engine, the
// all-alerts window and each other. The forms reach each other through
// their globals; these fill the calls each one leaves open for the others.

namespace console {
class TForm9;
}

namespace engine {

// Once the engine window, the database module and the all-alerts window
// exist (program start, before the deferred start-up). Also points the
// report of an exception that escapes a worker thread's handler at an
// error box.
void connectProgramForms();
// Right after the preferences form is created, before its settings load.
void connectPreferencesForm(console::TForm9& form);
// Logs whether the web console listens, and where, or how to switch it on.
// Called once the settings have been loaded at start-up.
void logWebConsoleState();
// Logs whether monitoring starts with the program, or how to have it start.
void logMonitoringState();

}  // namespace engine
