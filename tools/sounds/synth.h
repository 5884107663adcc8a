// A tiny deterministic synthesiser: a few soft instruments, a reverb and level helpers.
// Everything is plain double arithmetic with fixed parameters, so the same build of the
// tool always writes the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sounds {

constexpr double kPi = 3.14159265358979323846;

// A mono signal, full scale = 1.0.
struct Track {
    int rate;
    std::vector<double> samples;
    Track(int rate_, double seconds);
    double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Sine of a phase given in cycles (table with linear interpolation).
double sine(double cycles);
double midiToHz(double note);

// Note envelope: raised-cosine attack, exponential decay (time constant `decay`, 0 = none),
// and a raised-cosine release of `release` seconds after the note is let go.
struct Envelope {
    double attack;
    double decay;
    double release;
};

// Instruments. `start` and `hold` are in seconds; the note sounds for hold + release.
void pluck(Track& t, double start, double hold, double note, double gain);    // soft harp / guitar
void epiano(Track& t, double start, double hold, double note, double gain);   // mellow FM piano
void pad(Track& t, double start, double hold, double note, double gain);      // slow warm string pad
void bass(Track& t, double start, double hold, double note, double gain);     // round bass
void kick(Track& t, double start, double gain);                               // soft low thump

// Freeverb-style room: 8 damped combs into 4 all-passes, mixed in at `wet`.
void reverb(Track& t, double wet, double roomFeedback, double damping);
// One-pole low-pass, applied twice (12 dB/octave).
void lowpass(Track& t, double cutoffHz);
// Scales so the largest magnitude becomes `peak`.
void normalizePeak(Track& t, double peak);
// Raised-cosine fades over the first `in` and the last `out` seconds.
void fadeEdges(Track& t, double in, double out);
// Rounds to 16-bit; values are expected within full scale (clamped otherwise).
std::vector<std::int16_t> toPcm16(const Track& t);

}  // namespace sounds
