/*
 * Mixes notes into a Track's sample buffer and then finishes the whole buffer in place. Each
 * instrument passes an oscillator lambda to renderNote, which shapes it and adds it to what the
 * buffer already holds, so overlapping notes sum. The reverb, filter, level and fade functions
 * rewrite the samples present when they run, so the notes must be in first. A peak set before the
 * reverb or the filter would not hold afterwards, and toPcm16 comes last.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace sounds {
namespace {

// Gives 4096 steps per cycle. Both wave tables hold one entry more, so interpolation can read i +
// 1 at the last step.
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

const std::array<double, kTableSize + 1>& sineTable() {
    static const std::array<double, kTableSize + 1> table = [] {
        std::array<double, kTableSize + 1> t{};
        for (int i = 0; i <= kTableSize; ++i) t[i] = std::sin(2.0 * kPi * i / kTableSize);
        return t;
    }();
    return table;
}

// Renders one note: `osc(t)` gives the raw waveform at time t (called in order, once per
// sample, so it may keep state); the envelope shapes it. Notes must end inside the track.
template <class Osc>
void renderNote(Track& tr, double start, double hold, const Envelope& e, double gain, Osc osc) {
    const double sr = tr.rate;
    const auto first = static_cast<std::size_t>(std::llround(start * sr));
    // The note covers hold plus release: a kick of 0.16 s and 0.06 s takes about 7040 samples at
    // 32000 Hz.
    const auto count = static_cast<std::size_t>(std::ceil((hold + e.release) * sr));
    // A negative start wraps to a huge `first`, and adding count could wrap it back into range, so
    // start is tested on its own. The check precedes every write, so a rejected note leaves the
    // track unchanged.
    if (start < 0 || first + count > tr.samples.size())
        throw std::runtime_error("note runs past the end of the track");
    // Multiplying by this once per sample brings the level to 1/e after e.decay seconds. A decay
    // of 0 keeps it steady, as pad uses it.
    const double decayStep = e.decay > 0 ? std::exp(-1.0 / (e.decay * sr)) : 1.0;
    double decay = 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sr;
        double env = decay;
        if (t < e.attack) env *= 0.5 - 0.5 * std::cos(kPi * t / e.attack);
        // The min holds the cosine at its lowest point if rounding puts the last t just past the
        // release; otherwise it would start to rise again.
        if (t > hold) env *= 0.5 + 0.5 * std::cos(kPi * std::min(1.0, (t - hold) / e.release));
        tr.samples[first + i] += gain * env * osc(t);
        decay *= decayStep;
    }
}

}  // namespace

Track::Track(int rate_, double seconds)
    : rate(rate_), samples(static_cast<std::size_t>(std::llround(seconds * rate_)), 0.0) {}

double sine(double cycles) {
    const auto& table = sineTable();
    // Subtracting the floor also wraps negative phases: -0.25 becomes 0.75, which is position
    // 3072.
    const double pos = (cycles - std::floor(cycles)) * kTableSize;
    // A tiny negative phase can round to a full 1.0 and give position 4096. Capping i at 4095
    // makes frac 1 and reads the final table entry, so no index leaves the table.
    const int i = std::min(static_cast<int>(pos), kTableSize - 1);
    const double frac = pos - i;
    return table[i] + (table[i + 1] - table[i]) * frac;
}

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void pluck(Track& tr, double start, double hold, double note, double gain) {
    const double f = midiToHz(note);
    // Harmonics fall off as 1/k^1.6 and the upper ones die away faster, like a nylon string.
    constexpr int kMax = 10;
    std::array<double, kMax> amp{};
    std::array<double, kMax> level{};
    std::array<double, kMax> step{};
    int harmonics = 0;
    // Only harmonics below 5000 Hz are built. Note 84 (1046.5 Hz) gets four, since the fifth would
    // lie at about 5232 Hz.
    for (int k = 1; k <= kMax && k * f < 5000.0; ++k, ++harmonics) {
        amp[k - 1] = 1.0 / std::pow(k, 1.6);
        level[k - 1] = 1.0;
        // The loss rate grows with the harmonic's frequency. At 440 Hz the first fades at 1.5 per
        // second and the tenth at 9.6, on top of the envelope's own decay.
        step[k - 1] = std::exp(-(0.6 + 0.9 * k * f / 440.0) / tr.rate);
    }
    renderNote(tr, start, hold, {0.004, 1.6, 0.12}, gain, [&](double t) {
        double v = 0;
        for (int k = 0; k < harmonics; ++k) {
            v += amp[k] * level[k] * sine((k + 1) * f * t);
            level[k] *= step[k];
        }
        return v;
    });
}

void epiano(Track& tr, double start, double hold, double note, double gain) {
    const double f = midiToHz(note);
    // FM with carrier = modulator; the index starts moderate and settles low, so the
    // attack has a little bell and the body is nearly a pure tone.
    const double index0 = note > 80 ? 0.9 : 1.4;
    const double indexStep = std::exp(-1.0 / (0.22 * tr.rate));
    double index = index0;
    renderNote(tr, start, hold, {0.005, 1.4, 0.18}, gain, [&](double t) {
        // The index is in radians while sine takes cycles, hence the division by 2 pi. The 0.15
        // remains once index has died away.
        const double mod = (index + 0.15) / (2 * kPi) * sine(f * t);
        index *= indexStep;
        return sine(f * t + mod);
    });
}

void pad(Track& tr, double start, double hold, double note, double gain) {
    // One cycle of harmonics 1..6 at 1/k^2, read at two pitches 5 cents apart.
    static const std::vector<double> wave = [] {
        std::vector<double> w(kTableSize + 1);
        for (int i = 0; i <= kTableSize; ++i)
            for (int k = 1; k <= 6; ++k) w[i] += std::sin(2.0 * kPi * k * i / kTableSize) / (k * k);
        return w;
    }();
    auto read = [](double cycles) {
        const double pos = (cycles - std::floor(cycles)) * kTableSize;
        const int i = std::min(static_cast<int>(pos), kTableSize - 1);
        return wave[i] + (wave[i + 1] - wave[i]) * (pos - i);
    };
    const double f = midiToHz(note);
    // Five cents is a factor of about 1.0029, so at 440 Hz the two readings beat roughly 1.3 times
    // a second.
    const double detune = std::pow(2.0, 5.0 / 1200.0);
    renderNote(tr, start, hold, {0.9, 0, 1.4}, gain, [&](double t) {
        return 0.5 * (read(f * t) + read(f * detune * t + 0.25));
    });
}

void bass(Track& tr, double start, double hold, double note, double gain) {
    const double f = midiToHz(note);
    renderNote(tr, start, hold, {0.008, 1.0, 0.12}, gain, [&](double t) {
        return sine(f * t) + 0.3 * sine(2 * f * t) + 0.08 * sine(3 * f * t);
    });
}

void kick(Track& tr, double start, double gain) {
    double phase = 0;
    const double dt = 1.0 / tr.rate;
    renderNote(tr, start, 0.16, {0.003, 0.09, 0.06}, gain, [&](double t) {
        const double f = 48.0 + 62.0 * std::exp(-t / 0.035);  // falls from 110 Hz to 48 Hz
        const double v = sine(phase);
        // The phase is summed step by step because the pitch moves; sine(f * t) with a changing f
        // would sound a different frequency.
        phase += f * dt;
        return v;
    });
}

void reverb(Track& tr, double wet, double roomFeedback, double damping) {
    // Delay lengths of the classic Freeverb, given at 44.1 kHz and scaled to the track's rate.
    static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllpasses[] = {556, 441, 341, 225};
    // At 32000 Hz the 1116-sample delay becomes 810, which keeps its duration.
    const double scale = tr.rate / 44100.0;

    struct Comb {
        std::vector<double> buf;
        std::size_t pos = 0;
        double store = 0;
    };
    std::vector<Comb> combs;
    for (int len : kCombs)
        combs.push_back({std::vector<double>(static_cast<std::size_t>(std::lround(len * scale)), 0.0)});
    struct Allpass {
        std::vector<double> buf;
        std::size_t pos = 0;
    };
    std::vector<Allpass> allpasses;
    for (int len : kAllpasses)
        allpasses.push_back({std::vector<double>(static_cast<std::size_t>(std::lround(len * scale)), 0.0)});

    for (double& s : tr.samples) {
        // With feedback 0.80 a comb settles at 5 times a constant input, so eight give 40; this
        // factor brings that down to 0.6.
        const double in = s * 0.015;
        double out = 0;
        for (Comb& c : combs) {
            // Each buffer is a ring: the slot at pos holds the value written one full delay ago
            // and must be read before it is overwritten.
            const double y = c.buf[c.pos];
            c.store = y * (1 - damping) + c.store * damping;
            c.buf[c.pos] = in + c.store * roomFeedback;
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        for (Allpass& a : allpasses) {
            const double y = a.buf[a.pos];
            a.buf[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.buf.size();
            out = y - out;
        }
        // The track is not lengthened, so the tail is cut at its end unless the caller left room.
        s = s * (1 - wet) + out * wet * 3.0;
    }
}

void lowpass(Track& tr, double cutoffHz) {
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / tr.rate);
    for (int pass = 0; pass < 2; ++pass) {
        double y = 0;
        for (double& s : tr.samples) {
            y += a * (s - y);
            s = y;
        }
    }
}

void normalizePeak(Track& tr, double peak) {
    double max = 0;
    for (double s : tr.samples) max = std::max(max, std::abs(s));
    // An empty or all-zero track has no peak to scale from, and dividing by max would fail.
    if (max == 0) throw std::runtime_error("silent track");
    for (double& s : tr.samples) s *= peak / max;
}

void fadeEdges(Track& tr, double in, double out) {
    const std::size_t n = tr.samples.size();
    // Fades are capped at the track length and multiply where they overlap. A length of 0 skips
    // its loop, so nIn or nOut is never a zero divisor.
    const auto nIn = std::min(n, static_cast<std::size_t>(in * tr.rate));
    const auto nOut = std::min(n, static_cast<std::size_t>(out * tr.rate));
    for (std::size_t i = 0; i < nIn; ++i)
        tr.samples[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / nIn);
    for (std::size_t i = 0; i < nOut; ++i)
        tr.samples[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / nOut);
}

std::vector<std::int16_t> toPcm16(const Track& tr) {
    std::vector<std::int16_t> out;
    out.reserve(tr.samples.size());
    for (double s : tr.samples) {
        // Clamping must come before the cast, because converting an out-of-range double to an
        // integer is undefined. The range is symmetric, so -32768 is never produced.
        const double v = std::clamp(std::round(s * 32767.0), -32767.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(v));
    }
    return out;
}

}  // namespace sounds
