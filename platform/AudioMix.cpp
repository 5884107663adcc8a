/*
 * Turns WAV bytes into device samples and mixes them over music. DecodeWav fills a Pcm, ToDevice
 * runs that through a Converter, and Mixer::render adds such a buffer to whatever the music source
 * delivers. A Converter keeps unused input, the index of its first frame and the next output frame
 * between calls, so a stream may arrive in pieces of any size. Its finish call must come last,
 * because push holds back output whose filter still needs input to come.
 */
#include "platform/AudioMix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace platform::audio {

namespace {

std::uint32_t le32(const std::uint8_t *p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Returns false so that a caller can record the reason and leave in one statement; a null `why`
// drops the reason.
bool fail(std::string *why, const char *text)
{
    if (why)
        *why = text;
    return false;
}

std::int16_t clip16(double v)
{
    // Rounding comes before the clamp, so 32767.6 becomes 32768 and then 32767 instead of wrapping
    // to a negative sample.
    return std::int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

// G.711 expansions, to the 16-bit range.
std::int16_t alaw(std::uint8_t a)
{
    // A-law bytes are stored with every other bit inverted. For example 0xD5 becomes 0x80: segment
    // 0, step 0, sign bit set, which gives +8.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    // Segment 0 is linear and gets just the half step of 8; the others also regain their implied
    // leading bit (0x100) before being scaled.
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return std::int16_t((a & 0x80) ? t : -t);
}

std::int16_t mulaw(std::uint8_t u)
{
    // Mu-law is stored inverted, so after this a set top bit means negative, the reverse of alaw.
    // The bias 0x84 is added before the shift and taken off after it: 0xFF gives 0, and 0x00 gives
    // 0x84 - (252 << 7) = -32124.
    u = ~u;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return std::int16_t((u & 0x80) ? 0x84 - t : t - 0x84);
}

enum class Coding { Pcm, Float, Alaw, Mulaw };

// The windowed sinc, tabulated at Steps points per zero crossing.
constexpr int ZeroCrossings = 16;
constexpr int Steps = 256;
constexpr double KaiserBeta = 9.0;

// Sums the power series of the modified Bessel function, each term made from the one before, until
// a term no longer matters to the sum.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

// Holds one half of the symmetric filter, built on the first call and shared by all converters
// afterwards.
const std::array<float, ZeroCrossings * Steps + 2> &sincTable()
{
    static const auto table = [] {
        std::array<float, ZeroCrossings * Steps + 2> t{};
        const double norm = besselI0(KaiserBeta);
        for (int i = 0; i <= ZeroCrossings * Steps; ++i) {
            const double x = double(i) / Steps;
            const double sinc = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double r = x / ZeroCrossings;
            // The max keeps a rounding error at the window's edge from putting a negative number
            // under the root.
            const double window = besselI0(KaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
            t[std::size_t(i)] = float(sinc * window);
        }
        return t;
    }();
    return table;
}

// The filter at distance d (in zero crossings), 0 beyond the window.
float kernel(double d)
{
    const double x = std::fabs(d) * Steps;
    // This test also bounds the table access: i is at most 4095 below, so t[i + 1] is still a
    // computed entry.
    if (x >= ZeroCrossings * Steps)
        return 0;
    const auto &t = sincTable();
    const auto i = std::size_t(x);
    const float f = float(x - double(i));
    return t[i] + (t[i + 1] - t[i]) * f;
}

} // namespace

bool DecodeWav(const std::uint8_t *data, std::size_t size, Pcm &out, std::string *why)
{
    // Clearing the result first means a failed decode leaves rate and channels at 0, which
    // ToDevice turns into an empty sound.
    out = Pcm();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail(why, "not a RIFF WAVE file");
    const std::uint8_t *fmt = nullptr, *samples = nullptr;
    std::size_t fmtSize = 0, samplesSize = 0;
    // Chunks are located first and interpreted after the loop, so their order in the file doesn't
    // matter. The condition guarantees a full chunk header and keeps size - body from going below
    // zero.
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::uint8_t *id = data + at;
        const std::size_t declared = le32(data + at + 4);
        const std::size_t body = at + 8;
        const std::size_t length = std::min(declared, size - body); // a truncated chunk holds what is there
        if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
            fmt = data + body;
            fmtSize = length;
        } else if (std::memcmp(id, "data", 4) == 0 && !samples) {
            samples = data + body;
            samplesSize = length;
        }
        if (declared > size - body)
            break;
        // A 5-byte chunk whose body starts at 20 is followed by a header at 26, not 25.
        at = body + declared + (declared & 1); // chunks are padded to even sizes
    }
    if (!fmt || fmtSize < 16)
        return fail(why, "no format chunk");
    if (!samples)
        return fail(why, "no data chunk");
    unsigned tag = le16(fmt);
    const unsigned channels = le16(fmt + 2);
    const std::uint32_t rate = le32(fmt + 4);
    const unsigned blockAlign = le16(fmt + 12);
    unsigned bits = le16(fmt + 14);
    if (tag == 0xFFFE) { // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
        // Forty bytes cover the whole extensible layout, so the tag at offset 24 can be read;
        // `bits` stays the container size read above.
        if (fmtSize < 40)
            return fail(why, "short extensible format chunk");
        tag = le16(fmt + 24);
    }
    Coding coding;
    if (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        coding = Coding::Pcm;
    else if (tag == 3 && (bits == 32 || bits == 64))
        coding = Coding::Float;
    else if ((tag == 6 || tag == 7) && bits == 8)
        coding = tag == 6 ? Coding::Alaw : Coding::Mulaw;
    else
        return fail(why, "unsupported sample format");
    if (channels == 0 || channels > 64)
        return fail(why, "bad channel count");
    if (rate < 1000 || rate > 768000)
        return fail(why, "bad sample rate");
    const unsigned bytes = bits / 8;
    // A larger block than the samples need is accepted, and the loop below steps over the padding.
    // Since bytes and channels are at least 1 here, the division by blockAlign cannot be by zero.
    if (blockAlign < bytes * channels)
        return fail(why, "bad block size");
    const unsigned kept = std::min(channels, 2u);
    // An incomplete last frame is dropped: 10 bytes in blocks of 4 make 2 frames.
    const std::size_t frames = samplesSize / blockAlign;
    out.rate = int(rate);
    out.channels = int(kept);
    out.samples.resize(frames * kept);
    for (std::size_t f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < kept; ++c) {
            const std::uint8_t *p = samples + f * blockAlign + c * bytes;
            std::int16_t v = 0;
            switch (coding) {
            case Coding::Pcm:
                switch (bytes) {
                // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                case 1: v = std::int16_t((int(p[0]) - 128) << 8); break;
                case 2: v = std::int16_t(le16(p)); break;
                // Wider integers keep their top 16 bits without rounding: the bytes 56 34 12 (hex)
                // give 0x1234.
                case 3: v = std::int16_t(le16(p + 1)); break;
                default: v = std::int16_t(le16(p + 2)); break;
                }
                break;
            case Coding::Float: {
                double x;
                if (bytes == 4) {
                    const std::uint32_t u = le32(p);
                    float fl;
                    std::memcpy(&fl, &u, 4);
                    x = fl;
                } else {
                    const std::uint64_t u = std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
                    std::memcpy(&x, &u, 8);
                }
                // Rounding a NaN or an infinity has no defined result, so these become silence.
                v = std::isfinite(x) ? clip16(x * 32768.0) : 0;
                break;
            }
            case Coding::Alaw: v = alaw(p[0]); break;
            case Coding::Mulaw: v = mulaw(p[0]); break;
            }
            out.samples[f * kept + c] = v;
        }
    }
    return true;
}

Converter::Converter(int rate, int channels, bool phaseTable) : m_rate(rate), m_channels(channels == 1 ? 1 : 2)
{
    // At the device's rate no filter is set up, as push copies the samples. Any other rate must be
    // positive, because produce divides by it.
    if (m_rate <= 0 || m_rate == DeviceRate)
        return;
    // Downsampling stretches the filter so that it cuts below the device's
    // Nyquist frequency; upsampling keeps it at the input's.
    m_cutoff = std::min(1.0, double(DeviceRate) / m_rate);
    // Stretching the filter widens its reach: at 96 kHz the cutoff is 0.459375, and 16 / 0.459375
    // rounds up to 35 input frames each side.
    m_reach = std::int64_t(std::ceil(ZeroCrossings / m_cutoff));
    // Output frame n lies at input time n * rate / DeviceRate: its offset
    // from the input frame before it is a multiple of gcd(rate, DeviceRate)
    // / DeviceRate, so DeviceRate / gcd positions come round again and
    // again (441 for 32 kHz, 147 for 48 kHz). Their weights are worked out
    // once, exactly as they would be frame by frame.
    m_phaseStep = std::gcd(std::int64_t(m_rate), std::int64_t(DeviceRate));
    const std::int64_t phases = DeviceRate / m_phaseStep;
    const std::int64_t taps = 2 * m_reach;
    constexpr std::int64_t MaxWeights = 1 << 15; // 128 kB
    // 48 kHz needs 147 phases of 36 weights, 5292 in all, and gets a table. A rate sharing few
    // factors with 44100 would need far more; its weights are left empty and produce calls kernel
    // for each one.
    if (!phaseTable || phases * taps > MaxWeights)
        return;
    m_weights.resize(std::size_t(phases * taps));
    for (std::int64_t phase = 0; phase < phases; ++phase) {
        const double frac = double(phase * m_phaseStep) / DeviceRate;
        for (std::int64_t t = 0; t < taps; ++t)
            m_weights[std::size_t(phase * taps + t)] = kernel((double(m_reach - 1 - t) + frac) * m_cutoff);
    }
}

void Converter::push(const std::int16_t *in, std::size_t frames, std::vector<std::int16_t> &out)
{
    if (m_rate == DeviceRate) {
        // The device's rate: the samples themselves.
        out.reserve(out.size() + frames * 2);
        for (std::size_t f = 0; f < frames; ++f) {
            const std::int16_t l = in[f * std::size_t(m_channels)];
            out.push_back(l);
            out.push_back(m_channels == 1 ? l : in[f * 2 + 1]);
        }
        m_inputFrames += std::int64_t(frames);
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const float l = in[f * std::size_t(m_channels)];
        m_left.push_back(l);
        // Mono input is stored on both sides, so produce needs no separate mono path.
        m_right.push_back(m_channels == 1 ? l : float(in[f * 2 + 1]));
    }
    m_inputFrames += std::int64_t(frames);
    produce(out, false);
}

void Converter::finish(std::vector<std::int16_t> &out)
{
    // At the device's rate push has already delivered everything, so there is no tail.
    if (m_rate != DeviceRate)
        produce(out, true);
}

void Converter::produce(std::vector<std::int16_t> &out, bool final)
{
    // Output frame n lies at input time n * rate / DeviceRate.
    const double cutoff = m_cutoff;
    const std::int64_t reach = m_reach;
    // Rounded up, so the output covers all the input: 100 frames at 48 kHz make 92 output frames.
    const std::int64_t total = (m_inputFrames * DeviceRate + m_rate - 1) / m_rate;
    const std::int64_t have = m_base + std::int64_t(m_left.size());
    for (;; ++m_next) {
        // The position is computed afresh from whole numbers for each frame, so no rounding error
        // builds up over a long stream. At 48 kHz, frame 1 gives 48000: k0 is 1 and the remainder
        // 3900, which is phase 13.
        const std::int64_t num = m_next * m_rate;
        const std::int64_t k0 = num / DeviceRate;
        // During a push, a frame waits until its furthest input frame, k0 + reach, has arrived. At
        // the end the loop runs on to `total`, with the missing input counted as silence.
        if (final ? m_next >= total : k0 + reach >= have)
            break;
        const double frac = double(num % DeviceRate) / DeviceRate;
        const float *weights = m_weights.empty()
            ? nullptr
            : m_weights.data() + std::size_t((num % DeviceRate) / m_phaseStep * 2 * reach);
        double l = 0, r = 0;
        for (std::int64_t k = k0 - reach + 1; k <= k0 + reach; ++k) {
            if (k < m_base || k >= have)
                continue; // before the start, after the end: silence
            const float w = weights ? weights[k - (k0 - reach + 1)] : kernel((double(k0 - k) + frac) * cutoff);
            const auto i = std::size_t(k - m_base);
            l += double(w) * m_left[i];
            r += double(w) * m_right[i];
        }
        // A filter stretched by 1 / cutoff adds up to about 1 / cutoff; this factor brings the
        // volume back to that of the input.
        out.push_back(clip16(l * cutoff));
        out.push_back(clip16(r * cutoff));
    }
    // What no later output frame reaches any more.
    const std::int64_t keepFrom = (m_next * m_rate) / DeviceRate - reach + 1;
    if (keepFrom > m_base) {
        const auto drop = std::size_t(std::min<std::int64_t>(keepFrom - m_base, std::int64_t(m_left.size())));
        m_left.erase(m_left.begin(), m_left.begin() + std::ptrdiff_t(drop));
        m_right.erase(m_right.begin(), m_right.begin() + std::ptrdiff_t(drop));
        // The base moves by exactly the number of frames erased, so k - m_base still finds the
        // same input frame on the next call.
        m_base += std::int64_t(drop);
    }
}

std::vector<std::int16_t> ToDevice(const Pcm &pcm)
{
    std::vector<std::int16_t> out;
    if (pcm.channels < 1 || pcm.rate <= 0)
        return out;
    Converter converter(pcm.rate, pcm.channels);
    converter.push(pcm.samples.data(), pcm.samples.size() / std::size_t(converter.channels()), out);
    converter.finish(out);
    return out;
}

void MixAdd(std::int16_t *out, const std::int16_t *in, std::size_t samples)
{
    // The sum is formed as int, so 30000 + 10000 is held at 32767 instead of wrapping round.
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = std::int16_t(std::clamp(int(out[i]) + int(in[i]), -32768, 32767));
}

void Mixer::playHit(std::shared_ptr<const std::vector<std::int16_t>> sound)
{
    // A null or empty sound silences the current hit. While m_hit is set, m_hitAt is therefore
    // below its size, which the subtraction in render relies on.
    m_hit = sound && !sound->empty() ? std::move(sound) : nullptr;
    m_hitAt = 0;
}

void Mixer::render(std::int16_t *out, std::size_t frames)
{
    const std::size_t samples = frames * DeviceChannels;
    // The block is silenced before the music is read, because a short read leaves the rest
    // untouched and the hit is added to what is there.
    std::fill(out, out + samples, std::int16_t(0));
    if (m_music) {
        if (m_music->read(out, frames) < frames)
            m_music.reset(); // played to its end; the rest of the block stays silent
    }
    if (m_hit) {
        // A hit of 5000 samples in blocks of 2048 gives 2048, 2048 and then 904, after which it is
        // released.
        const std::size_t n = std::min(samples, m_hit->size() - m_hitAt);
        MixAdd(out, m_hit->data() + m_hitAt, n);
        m_hitAt += n;
        if (m_hitAt >= m_hit->size())
            m_hit.reset();
    }
}

} // namespace platform::audio
