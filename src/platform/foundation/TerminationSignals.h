#pragma once

namespace platform {

// Makes SIGTERM (a desktop session's end), SIGINT (a terminal's interrupt) and SIGHUP (a
// terminal hung up) ask the application to quit, as closing its window does: the event loop
// ends, the stores are written and the web engine's processes end with it, and the program
// exits with status 0. The handler only writes to a pipe that the main loop watches, so it
// stays async-signal-safe. The first signal puts back the default action of all three, so a
// second one ends a quit that hangs. Call on the main thread once the application exists;
// later calls do nothing.
void quitOnTerminationSignals();

}  // namespace platform
