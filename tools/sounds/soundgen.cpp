// soundgen: writes the program's three sounds as 16-bit mono PCM WAV files.
//
//   soundgen OUTDIR   ->  OUTDIR/abc.wav    hit sound for a correct answer (shipped as is)
//                         OUTDIR/Test1.wav  calm music while no drill runs (encoded to mp3)
//                         OUTDIR/Test0.wav  livelier music while a drill runs (encoded to mp3)
//
// All three are synthesised here from sine tables and envelopes; no recordings are used.
// The output depends on nothing but this source, so every run writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "synth.h"
#include "wavfile.h"

using namespace sounds;

namespace {

constexpr int kHitRate = 44100;    // the mixer's own rate: the hit is played without resampling
constexpr int kMusicRate = 32000;  // plenty for soft music at a low mp3 bitrate

// ---------------------------------------------------------------------------------------
// Hit sound: a soft, short "blip" around C6 with a touch of octave, rising a few cents
// during its attack. Raised-cosine attack and fade make both ends exactly zero.
Track hitSound() {
    const double length = 0.085;
    Track t(kHitRate, length);
    const double f = midiToHz(84);  // C6, 1046.5 Hz
    double phase1 = 0, phase2 = 0;
    const double dt = 1.0 / kHitRate;
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
        const double time = static_cast<double>(i) * dt;
        const double glide = 1.0 + 0.03 * (1.0 - std::exp(-time / 0.012));
        const double attack = time < 0.004 ? 0.5 - 0.5 * std::cos(kPi * time / 0.004) : 1.0;
        const double body = std::exp(-time / 0.024);
        const double octave = 0.22 * std::exp(-time / 0.010);
        t.samples[i] = attack * (body * sine(phase1) + octave * sine(phase2));
        phase1 += f * glide * dt;
        phase2 += 2 * f * glide * dt;
    }
    fadeEdges(t, 0.0, 0.025);
    normalizePeak(t, 0.35);  // about -9 dBFS: heard hundreds of times, so kept soft
    return t;
}

// ---------------------------------------------------------------------------------------
// A small score format shared by both pieces.
struct Chord {
    int root;                // MIDI note of the root, any octave
    std::vector<int> tones;  // semitones above the root
};
const std::vector<int> kMajor{0, 4, 7}, kMinor{0, 3, 7}, kMinor7{0, 3, 7, 10};

struct Note {
    double start;  // in beats (Test1) or eighths (Test0), counted from the start of its bar
    double length;
    int pitch;     // MIDI note
};

// The chord tones placed in the octave starting at `low`, sorted upwards.
std::vector<int> voicing(const Chord& c, int low) {
    std::vector<int> v;
    for (int tone : c.tones) {
        int p = c.root + tone;
        while (p < low) p += 12;
        while (p >= low + 12) p -= 12;
        v.push_back(p);
    }
    std::sort(v.begin(), v.end());
    return v;
}

int bassNote(const Chord& c, int low) {
    int p = c.root;
    while (p < low) p += 12;
    while (p >= low + 12) p -= 12;
    return p;
}

// Finishes a piece: room, a gentle top-end roll-off, the level and clean silent ends.
void master(Track& t, double peak) {
    reverb(t, 0.22, 0.80, 0.35);
    lowpass(t, 7000.0);
    normalizePeak(t, peak);
    fadeEdges(t, 0.005, 0.4);
}

// ---------------------------------------------------------------------------------------
// Test1: calm, C major, 66 beats a minute, twelve bars and a closing chord.
Track calmPiece() {
    const double beat = 60.0 / 66.0;
    const double bar = 4 * beat;
    const double lead = 0.05;
    const std::vector<Chord> chords{{60, kMajor}, {57, kMinor}, {53, kMajor}, {55, kMajor},
                                    {60, kMajor}, {64, kMinor}, {53, kMajor}, {55, kMajor},
                                    {57, kMinor}, {53, kMajor}, {62, kMinor7}, {55, kMajor},
                                    {60, kMajor}};
    const std::vector<std::vector<Note>> melody{
        {{0, 2, 76}, {2, 1, 79}, {3, 1, 76}},
        {{0, 3, 72}, {3, 1, 69}},
        {{0, 2, 72}, {2, 2, 74}},
        {{0, 4, 74}},
        {{0, 2, 76}, {2, 1, 79}, {3, 1, 81}},
        {{0, 3, 79}, {3, 1, 76}},
        {{0, 2, 72}, {2, 1, 74}, {3, 1, 76}},
        {{0, 4, 74}},
        {{0, 2, 76}, {2, 2, 72}},
        {{0, 2, 69}, {2, 2, 72}},
        {{0, 2, 74}, {2, 2, 72}},
        {{0, 2, 71}, {2, 2, 74}},
        {{0, 3.5, 72}},
    };
    const std::size_t bars = chords.size();
    const double closing = 3.5 * beat;  // how long the last chord is held
    Track t(kMusicRate, lead + (bars - 1) * bar + closing + 2.2);  // release and room tail

    for (std::size_t b = 0; b < bars; ++b) {
        const double at = lead + b * bar;
        const bool last = b + 1 == bars;
        const Chord& c = chords[b];
        for (int p : voicing(c, 55)) pad(t, at, last ? closing : bar, p, 0.05);
        bass(t, at, last ? closing : 3.5 * beat, bassNote(c, 36), 0.30);
        if (!last) {
            // A quiet broken chord on the beats: root, fifth, octave, tenth.
            const std::vector<int> v = voicing(c, 60);
            const int pattern[4] = {v[0], v[2], v[0] + 12, v[1] + 12};
            for (int i = 0; i < 4; ++i) pluck(t, at + i * beat, 0.9 * beat, pattern[i], 0.07);
        }
        for (const Note& n : melody[b])
            epiano(t, at + n.start * beat, n.length * beat * 0.95, n.pitch, 0.20);
    }
    master(t, 0.40);
    return t;
}

// ---------------------------------------------------------------------------------------
// Test0: livelier, G major, 100 beats a minute, counted in eighths: four bars of groove,
// two melodic phrases over G-D-Em-C, a bridge over C-D-Bm-Em and a cadence C-D-G.
Track livelyPiece() {
    const double eighth = 60.0 / 100.0 / 2;
    const double bar = 8 * eighth;
    const double lead = 0.05;
    const Chord G{55, kMajor}, D{62, kMajor}, Em{64, kMinor}, C{60, kMajor}, Bm{59, kMinor};
    const std::vector<Chord> chords{G, D, Em, C, G, D, Em, C, G, D, Em, C, C, D, Bm, Em, C, D, G};
    const std::vector<Note> phraseA1{{0, 2, 74}, {2, 2, 71}, {4, 1, 74}, {5, 1, 76}, {6, 2, 74}};
    const std::vector<Note> phraseA2{{0, 3, 69}, {3, 1, 71}, {4, 4, 74}};
    const std::vector<Note> phraseA3{{0, 2, 71}, {2, 2, 67}, {4, 1, 71}, {5, 1, 74}, {6, 2, 76}};
    const std::vector<std::vector<Note>> melody{
        {}, {}, {}, {},
        phraseA1, phraseA2, phraseA3, {{0, 4, 76}, {4, 2, 74}, {6, 2, 71}},
        phraseA1, phraseA2, phraseA3, {{0, 2, 72}, {2, 2, 76}, {4, 4, 79}},
        {{0, 2, 76}, {2, 2, 79}, {4, 4, 81}},
        {{0, 2, 78}, {2, 2, 76}, {4, 4, 74}},
        {{0, 2, 74}, {2, 2, 71}, {4, 2, 74}, {6, 2, 78}},
        {{0, 6, 76}, {6, 2, 74}},
        {{0, 2, 72}, {2, 2, 76}, {4, 4, 79}},
        {{0, 2, 78}, {2, 2, 81}, {4, 2, 78}, {6, 2, 74}},
        {{0, 8, 79}},
    };
    const std::size_t bars = chords.size();
    Track t(kMusicRate, lead + bars * bar + 1.6);  // the last bar rings on, then the room tail

    // Arpeggio over the chord tones [root, third, fifth, octave, tenth].
    const int arp[8] = {0, 2, 3, 4, 3, 2, 3, 1};
    // Bass: (eighth, degree 0 = root / 1 = fifth, length in eighths).
    const double bassLine[4][3] = {{0, 0, 2}, {3, 0, 1}, {4, 1, 1.5}, {6, 0, 1.5}};

    for (std::size_t b = 0; b < bars; ++b) {
        const double at = lead + b * bar;
        const bool last = b + 1 == bars;
        const Chord& c = chords[b];
        for (int p : voicing(c, 55)) pad(t, at, last ? 6 * eighth : bar, p, 0.03);
        const int root = bassNote(c, 40);
        const int fifth = root + 7;
        if (last) {
            bass(t, at, 6 * eighth, root, 0.30);
            const std::vector<int> v = voicing(c, 55);
            for (std::size_t i = 0; i < v.size(); ++i) pluck(t, at + 0.04 * i, 6 * eighth, v[i], 0.09);
            pluck(t, at + 0.04 * v.size(), 6 * eighth, v[0] + 12, 0.09);
            kick(t, at, 0.30);
        } else {
            const std::vector<int> v = voicing(c, 55);
            const int tones[5] = {v[0], v[1], v[2], v[0] + 12, v[1] + 12};
            for (int i = 0; i < 8; ++i) pluck(t, at + i * eighth, 1.5 * eighth, tones[arp[i]], 0.08);
            for (const auto& n : bassLine)
                bass(t, at + n[0] * eighth, n[2] * eighth * 0.9, n[1] == 0 ? root : fifth, 0.26);
            if (b >= 4) {
                kick(t, at, 0.30);
                kick(t, at + 4 * eighth, 0.26);
            }
        }
        for (const Note& n : melody[b])
            epiano(t, at + n.start * eighth, n.length * eighth * 0.92, n.pitch, 0.19);
    }
    master(t, 0.45);
    return t;
}

bool save(const std::string& dir, const char* name, const Track& t) {
    const std::string path = dir + "/" + name;
    if (!writeFile(path, encodeWav(t.rate, toPcm16(t)))) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        std::filesystem::create_directories(dir);
        if (!save(dir, "abc.wav", hitSound())) return 1;
        if (!save(dir, "Test1.wav", calmPiece())) return 1;
        if (!save(dir, "Test0.wav", livelyPiece())) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
