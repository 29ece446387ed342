#pragma once

class QObject;

// SIGTERM, SIGINT and SIGHUP end the workstation the orderly way, whatever it shows: nothing
// asks the operator any more (every message box answers at once), every window and dialog
// is closed, a run stops as at any shut-down, and every event loop ends, so that the
// program's own shut-down runs and joins its threads. Should that not be over within
// QuitLimitMs of the signal, the process ends there.
namespace QuitSignals {

constexpr int QuitLimitMs = 9000;

// Installs the handlers; the notification runs on parent's (the UI) thread.
void Install(QObject *parent);
// A termination signal has come.
bool Received();

} // namespace QuitSignals
