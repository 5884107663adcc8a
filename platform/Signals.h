// The end of the program asked for from outside: SIGTERM (logout, shutdown,
// kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
// The signal handler only writes a byte to a pipe; the program hears of it on
// the event loop's thread, where it can end the way its exit button does.
#pragma once

#include <functional>

class QObject;

namespace platform {

class TerminationSignals {
public:
    // Installs the handlers, except for a signal the program was started
    // ignoring. Call first thing in main, before anything (the sound library
    // above all) installs its own: a signal that arrives from now on is kept
    // until watch() hands it on.
    static void install();
    // Calls `ended` on the event loop's thread once one of the signals has
    // arrived (also for one that arrived before this call, as soon as an
    // event loop runs). Only one watcher; it lives as long as `context`.
    static void watch(QObject *context, std::function<void()> ended);
    // Whether one of the signals has arrived.
    static bool arrived();
};

} // namespace platform
