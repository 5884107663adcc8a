/*
 * Converts between 16-bit PCM samples and the bytes of a WAV file, and moves byte vectors to and
 * from disk. The small put and get helpers spell out little-endian order, so the layout does not
 * depend on the machine. The encoder writes one fixed mono header, while the parser walks the
 * chunks, takes any nonzero channel count that fits the header's other fields, and explains a
 * refusal in `error`. Memory and disk steps are separate, so a caller chains them.
 */
#include "wavfile.h"

#include <fstream>

namespace sounds {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first: 44100 (0x0000AC44) is written as 44 AC 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// There is no bounds check here or in get32 and tagAt; parseWav tests the sizes before it calls
// them.
std::uint32_t get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return get16(b, at) | (get16(b, at + 2) << 16);
}

bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
    for (int i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeWav(int rate, const std::vector<std::int16_t>& mono) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk, 8 of data header, then
    // the samples. 100 samples give 236 in a 244-byte file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                                   // PCM
    put16(out, 1);                                   // mono
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * 2);  // bytes per second
    put16(out, 2);                                   // block align
    put16(out, 16);                                  // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : mono) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::optional<PcmWave> parseWav(const std::vector<std::uint8_t>& b, std::string& error) {
    // The length test comes first so that the tag reads stay in range and b.size() - 8 below
    // cannot wrap.
    if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    if (get32(b, 4) != b.size() - 8) {
        error = "RIFF size " + std::to_string(get32(b, 4)) + " does not match file size " +
                std::to_string(b.size());
        return std::nullopt;
    }
    PcmWave wave;
    bool haveFmt = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = get32(b, at + 4);
        const std::size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because the loop condition keeps body within
        // the file.
        if (size > b.size() - body) {
            error = "chunk at byte " + std::to_string(at) + " runs past the end of the file";
            return std::nullopt;
        }
        if (tagAt(b, at, "fmt ")) {
            // A longer fmt chunk is accepted and its extra bytes are skipped.
            if (size < 16) {
                error = "fmt chunk too small";
                return std::nullopt;
            }
            const std::uint32_t format = get16(b, body);
            const std::uint32_t channels = get16(b, body + 2);
            const std::uint32_t rate = get32(b, body + 4);
            const std::uint32_t byteRate = get32(b, body + 8);
            const std::uint32_t align = get16(b, body + 12);
            const std::uint32_t bits = get16(b, body + 14);
            if (format != 1 || bits != 16) {
                error = "not 16-bit PCM (format " + std::to_string(format) + ", " +
                        std::to_string(bits) + " bits)";
                return std::nullopt;
            }
            // For 44100 Hz stereo, align must be 4 and byteRate 176400.
            if (channels == 0 || rate == 0 || align != channels * 2 || byteRate != rate * align) {
                error = "inconsistent fmt chunk";
                return std::nullopt;
            }
            wave.rate = static_cast<int>(rate);
            wave.channels = static_cast<int>(channels);
            haveFmt = true;
        } else if (tagAt(b, at, "data")) {
            // The frame size checked next depends on the channel count from the fmt chunk.
            if (!haveFmt) {
                error = "data chunk before fmt chunk";
                return std::nullopt;
            }
            if (size % (2 * static_cast<std::uint32_t>(wave.channels)) != 0) {
                error = "data chunk holds a partial sample frame";
                return std::nullopt;
            }
            // Counts samples over all channels, left interleaved as stored.
            wave.samples.resize(size / 2);
            for (std::size_t i = 0; i < wave.samples.size(); ++i)
                wave.samples[i] = static_cast<std::int16_t>(get16(b, body + 2 * i));
            // The first data chunk ends the walk; later chunks are not examined.
            return wave;
        }
        // Odd-sized chunks are followed by a pad byte: size 5 at byte 12 puts the next chunk at
        // 26.
        at = body + size + (size & 1);
    }
    error = haveFmt ? "no data chunk" : "no fmt chunk";
    return std::nullopt;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Opening at the end lets tellg report the size. A failed read can leave `bytes` resized, so
    // use it only after true.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return static_cast<bool>(in);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Replaces an existing file but creates no directories, so the folder must already exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace sounds
