// The UI soak, the leak session and the in-process fault matrix.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace soak {
// Runs `events` random events from `seed`; 0 when every invariant held.
// xfailUndo: the code box taking back old text through the undo key is
// counted as an expected failure instead of failing the run.
int RunSoak(qint64 events, std::uint32_t seed, bool verbose, bool xfailUndo);
// A full session on the real sound services; 0 when it went as it should.
int RunSession();
// Every data file, sound and document missing, empty, cut to half or
// replaced by garbage (quick: missing and garbage only), each with a short
// session; 0 when each behaved as it should.
int RunFaultMatrix(bool realAudio, const QString &only, bool quick);
// Writes `src` with a fault into `dst` ("missing" removes dst).
bool WriteFault(const QString &fault, const QString &src, const QString &dst, std::uint32_t seed);
// Closes the window in the full-screen layout and tells whether it stays closed.
int ProbeClose();
// The undo key in the code box; 0 when it brings nothing back.
int ProbeUndo();
} // namespace soak
