// The sound the program plays, as samples: hit sounds decoded from WAV files,
// any sample rate brought to the device's, and music and hit mixed into one
// stream. No device, no threads: the player (platform/LinuxAudio.cpp)
// feeds the result to the sound system, and tests call these directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// The one stream the program plays: 44.1 kHz, 16-bit, stereo, interleaved,
// mixed in blocks of 1024 frames (23 ms).
constexpr int DeviceRate = 44100;
constexpr int DeviceChannels = 2;
constexpr int BlockFrames = 1024;

// Interleaved 16-bit samples at their own rate, one or two channels.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// Decodes a RIFF WAVE image: integer PCM of 8, 16, 24 or 32 bits, IEEE float
// of 32 or 64 bits, A-law and mu-law, plain or WAVE_FORMAT_EXTENSIBLE. More
// than two channels keep the first two. False, with the reason, for anything
// else (a truncated file plays the samples it holds).
bool DecodeWav(const std::uint8_t *data, std::size_t size, Pcm &out, std::string *why = nullptr);

// Brings a stream of interleaved frames of one rate and one or two channels to
// the device's rate and two channels. The same rate passes the samples
// through unchanged (mono doubled to both sides); another is resampled with a
// windowed sinc (Kaiser window, sixteen zero crossings each side, low-passed
// below the lower of the two Nyquist frequencies).
class Converter {
public:
    // With `phaseTable` false each filter weight is worked out frame by
    // frame (the tests compare the two ways).
    Converter(int rate, int channels, bool phaseTable = true);
    // Converts `frames` more input frames; appends what is ready to `out`.
    void push(const std::int16_t *in, std::size_t frames, std::vector<std::int16_t> &out);
    // The input has ended: appends the last frames, the filter's tail.
    void finish(std::vector<std::int16_t> &out);
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }

private:
    void produce(std::vector<std::int16_t> &out, bool final);
    int m_rate;
    int m_channels;
    double m_cutoff = 1;
    std::int64_t m_reach = 0; // input frames each side of an output frame
    // The filter's weights for each of the output frames' positions between
    // two input frames (the rates' ratio repeats them), 2 * m_reach a
    // position; empty where there are too many positions.
    std::vector<float> m_weights;
    std::int64_t m_phaseStep = 1;
    std::vector<float> m_left, m_right; // input not yet used up
    std::int64_t m_base = 0;            // input frame index of m_left[0]
    std::int64_t m_next = 0;            // next output frame index
    std::int64_t m_inputFrames = 0;     // input frames pushed so far
};

// A whole sound at the device's rate, two channels.
std::vector<std::int16_t> ToDevice(const Pcm &pcm);

// Adds `in` to `out`, sample by sample, clipped to 16 bits.
void MixAdd(std::int16_t *out, const std::int16_t *in, std::size_t samples);

// A piece of music: device-format frames on demand.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    // Up to `frames` frames into `out`; fewer only at the piece's end.
    virtual std::size_t read(std::int16_t *out, std::size_t frames) = 0;
    // Back to the beginning; false if the piece cannot be read again.
    virtual bool rewind() = 0;
};

// What one block of output holds: the music playing (if any) and the hit
// channel (one sound at a time: a new hit cuts the last one off), added.
// Not thread-safe: the player holds its lock around every call.
class Mixer {
public:
    void setMusic(std::shared_ptr<MusicSource> music) { m_music = std::move(music); }
    // Whether this piece is the one playing (it has not reached its end).
    bool playingMusic(const MusicSource *music) const { return music && m_music.get() == music; }
    void playHit(std::shared_ptr<const std::vector<std::int16_t>> sound);
    bool playingHit() const { return m_hit != nullptr; }
    // Fills `frames` device frames; a piece that ends here stops playing.
    void render(std::int16_t *out, std::size_t frames);

private:
    std::shared_ptr<MusicSource> m_music;
    std::shared_ptr<const std::vector<std::int16_t>> m_hit;
    std::size_t m_hitAt = 0;
};

} // namespace platform::audio
