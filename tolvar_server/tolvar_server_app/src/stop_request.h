#pragma once

class QCoreApplication;

// The outside request to stop the server program: on Linux SIGTERM and
// SIGINT (what the control panel and Ctrl-C send). The request logs
// "Quitting..." and ends the event loop with code 0. Installed once; later
// calls do nothing.
void installStopRequestHandler(QCoreApplication *application);
