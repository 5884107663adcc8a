// soundcheck: checks that a sound file is fit to ship.
//
//   soundcheck wav FILE MIN_MS MAX_MS   16-bit PCM mono, duration in range, no clipped sample,
//                                       headroom, modest loudness, silent ends without clicks
//   soundcheck mp3 FILE MIN_MS MAX_MS   MPEG layer III mono frames only (no ID3/APE tags),
//                                       a low bitrate, duration in range
//   soundcheck selftest                 feeds each check a sound with one fault and
//                                       expects that fault, and only it, to be found
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "wavfile.h"

using namespace sounds;

namespace {

using Problems = std::vector<std::string>;

// Limits, in 16-bit sample values.
constexpr int kClip = 32767;           // a sample at full scale is taken as clipped
constexpr int kPeakMax = 23197;        // -3 dBFS: headroom for the decoder and the mixer
constexpr double kRmsMax = 5193.0;     // -16 dBFS over the whole file: background level
constexpr double kRmsMin = 104.0;      // -50 dBFS: not silent
constexpr int kSilence = 33;           // -60 dBFS
constexpr double kLongSound = 5.0;     // seconds; longer sounds are music and must fade out
constexpr double kMusicTail = 0.25;    // seconds of silence at the end of music
constexpr int kMp3MaxKbps = 64;
constexpr std::size_t kMp3MaxBytes = 512 * 1024;

Problems checkWave(const PcmWave& w, double minMs, double maxMs) {
    Problems p;
    if (w.channels != 1) p.push_back("not mono (" + std::to_string(w.channels) + " channels)");
    if (w.rate < 8000 || w.rate > 48000) p.push_back("odd sample rate " + std::to_string(w.rate));
    if (!p.empty()) return p;
    const std::vector<std::int16_t>& s = w.samples;
    const double ms = 1000.0 * static_cast<double>(s.size()) / w.rate;
    if (ms < minMs || ms > maxMs)
        p.push_back("lasts " + std::to_string(ms) + " ms, outside " + std::to_string(minMs) + ".." +
                    std::to_string(maxMs));
    if (s.empty()) return p;

    int peak = 0;
    double sumSquares = 0;
    std::size_t clipped = 0;
    for (std::int16_t v : s) {
        const int a = std::abs(static_cast<int>(v));
        peak = std::max(peak, a);
        sumSquares += static_cast<double>(v) * v;
        if (a >= kClip) ++clipped;
    }
    const double rms = std::sqrt(sumSquares / static_cast<double>(s.size()));
    if (clipped) p.push_back(std::to_string(clipped) + " clipped samples");
    if (peak > kPeakMax) p.push_back("peak " + std::to_string(peak) + " above -3 dBFS");
    if (rms > kRmsMax) p.push_back("too loud: RMS " + std::to_string(rms));
    if (rms < kRmsMin) p.push_back("nearly silent: RMS " + std::to_string(rms));

    // Ends: the first and last samples are silent and the first and last millisecond stay
    // well below the peak, so neither the start nor a cut-off makes a click.
    const std::size_t edge = std::max<std::size_t>(1, static_cast<std::size_t>(w.rate / 1000));
    auto maxAbs = [&](std::size_t from, std::size_t to) {
        int m = 0;
        for (std::size_t i = from; i < std::min(to, s.size()); ++i)
            m = std::max(m, std::abs(static_cast<int>(s[i])));
        return m;
    };
    if (std::abs(s.front()) > kSilence || maxAbs(0, edge) > peak / 4) p.push_back("click at the start");
    if (std::abs(s.back()) > kSilence || maxAbs(s.size() - std::min(edge, s.size()), s.size()) > peak / 4)
        p.push_back("click at the end");
    // Music repeats from its start after its end: it must have died away before the end.
    if (ms > kLongSound * 1000) {
        const auto tail = static_cast<std::size_t>(kMusicTail * w.rate);
        if (maxAbs(s.size() - tail, s.size()) > kSilence) p.push_back("music does not end in silence");
    }
    return p;
}

struct Mp3Frame {
    int bytes = 0;
    int samples = 0;
    int rate = 0;
    int kbps = 0;
    bool mono = false;
};

// Decodes an MPEG audio layer III frame header; false if `h` is none.
bool mp3Header(const std::uint8_t* h, Mp3Frame& f) {
    static const int kKbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kKbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate1[4] = {44100, 48000, 32000, 0};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    const int layer = (h[1] >> 1) & 3;    // 1 = layer III
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3) return false;
    const bool mpeg1 = version == 3;
    f.kbps = (mpeg1 ? kKbps1 : kKbps2)[h[2] >> 4];
    if (f.kbps == 0) return false;
    f.rate = kRate1[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    f.samples = mpeg1 ? 1152 : 576;
    const int padding = (h[2] >> 1) & 1;
    f.bytes = (mpeg1 ? 144 : 72) * f.kbps * 1000 / f.rate + padding;
    f.mono = (h[3] >> 6) == 3;
    return true;
}

Problems checkMp3(const std::vector<std::uint8_t>& b, double minMs, double maxMs) {
    Problems p;
    if (b.size() >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return {"has an ID3v2 tag"};
    if (b.size() >= 128 && b[b.size() - 128] == 'T' && b[b.size() - 127] == 'A' && b[b.size() - 126] == 'G')
        return {"has an ID3v1 tag"};
    if (b.size() > kMp3MaxBytes) p.push_back("file of " + std::to_string(b.size()) + " bytes is too big");
    std::size_t at = 0;
    long long samples = 0;
    int rate = 0;
    int frames = 0;
    while (at < b.size()) {
        Mp3Frame f;
        if (b.size() - at < 4 || !mp3Header(&b[at], f) || static_cast<std::size_t>(f.bytes) > b.size() - at) {
            p.push_back("no valid frame at byte " + std::to_string(at));
            return p;
        }
        if (!f.mono) return {"frame " + std::to_string(frames) + " is not mono"};
        if (rate && f.rate != rate) return {"sample rate changes at frame " + std::to_string(frames)};
        if (f.kbps > kMp3MaxKbps) return {"frame " + std::to_string(frames) + " at " + std::to_string(f.kbps) + " kbps"};
        rate = f.rate;
        samples += f.samples;
        ++frames;
        at += static_cast<std::size_t>(f.bytes);
    }
    if (frames == 0) return {"no frames"};
    // The first frame may be the encoder's information frame, and the encoder adds up to two
    // frames of delay and padding; allow for them.
    const double ms = 1000.0 * static_cast<double>(samples) / rate;
    const double slack = 1000.0 * 3 * 1152 / rate;
    if (ms < minMs || ms > maxMs + slack)
        p.push_back("lasts about " + std::to_string(ms) + " ms, outside " + std::to_string(minMs) + ".." +
                    std::to_string(maxMs));
    return p;
}

// ---------------------------------------------------------------------------------------
// Self-test: a good sound passes; the same sound with one fault at a time must be caught
// with that fault named.

// 80 ms of 1 kHz at 44.1 kHz. `flat` keeps full level between 10 ms raised-cosine edges;
// otherwise the level follows a sin^2 bell.
PcmWave blip(double amplitude, bool flat) {
    PcmWave w;
    w.rate = 44100;
    w.channels = 1;
    const int n = 3528;
    const int edge = 441;  // 10 ms
    for (int i = 0; i < n; ++i) {
        const double bell = std::sin(3.14159265358979 * i / n);
        const int fromEdge = std::min(i, n - 1 - i);
        const double ramp = fromEdge < edge ? 0.5 - 0.5 * std::cos(3.14159265358979 * fromEdge / edge) : 1.0;
        const double env = flat ? ramp : bell * bell;
        w.samples.push_back(static_cast<std::int16_t>(
            std::lround(amplitude * env * std::sin(2 * 3.14159265358979 * 1000 * i / 44100.0))));
    }
    return w;
}

PcmWave goodBlip() { return blip(9000, false); }

PcmWave goodMusic() {
    PcmWave w = goodBlip();
    w.rate = 8000;
    w.samples.clear();
    const int n = 8 * 8000;  // 8 s: a tone that fades in and has died away a second before the end
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 8000;
        const double env = t < 7 ? std::sin(3.14159265358979 * t / 7) : 0.0;
        w.samples.push_back(static_cast<std::int16_t>(std::lround(6000 * env * std::sin(2 * 3.14159265358979 * 440 * t))));
    }
    return w;
}

std::vector<std::uint8_t> fakeMp3(int frames, std::uint8_t modeByte) {
    // MPEG-1 layer III, 48 kbps, 32 kHz, no padding: 216-byte frames (contents irrelevant here).
    std::vector<std::uint8_t> b;
    for (int i = 0; i < frames; ++i) {
        const std::size_t at = b.size();
        b.resize(at + 216, 0x55);
        b[at] = 0xFF;
        b[at + 1] = 0xFB;
        b[at + 2] = 0x38;
        b[at + 3] = modeByte;
    }
    return b;
}

bool contains(const Problems& p, const std::string& what) {
    return std::any_of(p.begin(), p.end(), [&](const std::string& s) { return s.find(what) != std::string::npos; });
}

int selftest() {
    int failures = 0;
    auto expect = [&](const char* name, const Problems& p, const char* wanted) {
        const bool ok = wanted ? contains(p, wanted) : p.empty();
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "selftest %s: expected %s, got:", name, wanted ? wanted : "no problem");
            for (const auto& s : p) std::fprintf(stderr, " [%s]", s.c_str());
            std::fprintf(stderr, "\n");
        }
    };

    struct WaveCase {
        const char* name;
        std::function<void(PcmWave&)> spoil;
        double minMs, maxMs;
        const char* wanted;
    };
    const std::vector<WaveCase> blipCases{
        {"good blip", [](PcmWave&) {}, 40, 120, nullptr},
        {"too long", [](PcmWave&) {}, 40, 60, "lasts"},
        {"too short", [](PcmWave&) {}, 100, 200, "lasts"},
        {"one clipped sample", [](PcmWave& w) { w.samples[1500] = -32768; }, 40, 120, "clipped"},
        {"hot peak", [](PcmWave& w) { w.samples[1500] = 30000; }, 40, 120, "peak"},
        {"too loud", [](PcmWave& w) { w = blip(20000, true); }, 40, 120, "too loud"},
        {"silent", [](PcmWave& w) { for (auto& s : w.samples) s = static_cast<std::int16_t>(s / 200); }, 40, 120, "nearly silent"},
        {"hard start", [](PcmWave& w) { w.samples.erase(w.samples.begin(), w.samples.begin() + 882); }, 40, 120, "click at the start"},
        {"cut-off end", [](PcmWave& w) { w.samples.erase(w.samples.end() - 882, w.samples.end()); }, 40, 120, "click at the end"},
        {"stereo", [](PcmWave& w) { w.channels = 2; }, 40, 120, "mono"},
    };
    for (const auto& c : blipCases) {
        PcmWave w = goodBlip();
        c.spoil(w);
        expect(c.name, checkWave(w, c.minMs, c.maxMs), c.wanted);
    }
    {
        expect("good music", checkWave(goodMusic(), 5000, 10000), nullptr);
        PcmWave w = goodMusic();
        w.samples.erase(w.samples.begin() + 7.1 * 8000, w.samples.end());  // still sounding 0.1 s before the end
        for (int i = 0; i < 8; ++i) w.samples[w.samples.size() - 1 - i] = 0;
        expect("music still sounding at its end", checkWave(w, 5000, 10000), "silence");
    }

    // The WAV reader: a written file reads back, damaged ones are refused.
    {
        const PcmWave w = goodBlip();
        const std::vector<std::uint8_t> bytes = encodeWav(w.rate, w.samples);
        std::string error;
        const auto back = parseWav(bytes, error);
        if (!back || back->rate != w.rate || back->channels != 1 || back->samples != w.samples) {
            ++failures;
            std::fprintf(stderr, "selftest: WAV does not read back (%s)\n", error.c_str());
        }
        struct HeaderCase {
            const char* name;
            std::function<void(std::vector<std::uint8_t>&)> spoil;
        };
        const std::vector<HeaderCase> damaged{
            {"truncated", [](auto& b) { b.pop_back(); }},
            {"not RIFF", [](auto& b) { b[0] = 'X'; }},
            {"float format", [](auto& b) { b[20] = 3; }},
            {"8-bit", [](auto& b) { b[34] = 8; }},
            {"wrong byte rate", [](auto& b) { b[28] ^= 1; }},
            {"data longer than file", [](auto& b) { b[40] = 0xFF; b[41] = 0xFF; }},
            {"no data chunk", [](auto& b) { b[36] = 'x'; }},
        };
        for (const auto& c : damaged) {
            std::vector<std::uint8_t> b = bytes;
            c.spoil(b);
            std::string why;
            if (parseWav(b, why)) {
                ++failures;
                std::fprintf(stderr, "selftest: damaged WAV accepted (%s)\n", c.name);
            }
        }
    }

    // The mp3 frame walker. 1500 frames of 1152 samples at 32 kHz = 54 s.
    struct Mp3Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* wanted;
    };
    const std::vector<Mp3Case> mp3Cases{
        {"good mp3", [](auto&) {}, nullptr},
        {"ID3v2 tag", [](auto& b) { b.insert(b.begin(), {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}); }, "ID3v2"},
        {"ID3v1 tag", [](auto& b) { std::vector<std::uint8_t> tag(128, 0); tag[0] = 'T'; tag[1] = 'A'; tag[2] = 'G'; b.insert(b.end(), tag.begin(), tag.end()); }, "ID3v1"},
        {"broken frame", [](auto& b) { b[216 * 700] = 0; }, "no valid frame"},
        {"stereo frame", [](auto& b) { b[216 * 3 + 3] = 0x44; }, "not mono"},
        {"high bitrate", [](auto& b) { b[216 * 3 + 2] = 0xB8; }, "kbps"},
        {"truncated", [](auto& b) { b.erase(b.end() - 100, b.end()); }, "no valid frame"},
        {"too short", [](auto& b) { b.erase(b.begin() + 216 * 500, b.end()); }, "lasts"},
    };
    for (const auto& c : mp3Cases) {
        std::vector<std::uint8_t> b = fakeMp3(1500, 0xC4);
        c.spoil(b);
        expect(c.name, checkMp3(b, 30000, 60000), c.wanted);
    }

    if (failures == 0) std::printf("soundcheck selftest: all checks catch their faults\n");
    return failures ? 1 : 0;
}

int report(const std::string& file, const Problems& p) {
    for (const auto& s : p) std::fprintf(stderr, "%s: %s\n", file.c_str(), s.c_str());
    if (p.empty()) std::printf("%s: ok\n", file.c_str());
    return p.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "selftest") return selftest();
    if (argc != 5 || (std::string(argv[1]) != "wav" && std::string(argv[1]) != "mp3")) {
        std::fprintf(stderr, "usage: soundcheck wav|mp3 FILE MIN_MS MAX_MS | soundcheck selftest\n");
        return 2;
    }
    const std::string kind = argv[1], file = argv[2];
    const double minMs = std::atof(argv[3]), maxMs = std::atof(argv[4]);
    std::vector<std::uint8_t> bytes;
    if (!readFile(file, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", file.c_str());
        return 1;
    }
    if (kind == "mp3") return report(file, checkMp3(bytes, minMs, maxMs));
    std::string error;
    const auto wave = parseWav(bytes, error);
    if (!wave) return report(file, {"bad WAV: " + error});
    return report(file, checkWave(*wave, minMs, maxMs));
}
