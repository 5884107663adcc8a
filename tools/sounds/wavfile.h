// 16-bit PCM WAV files: writing (soundgen) and reading (soundcheck).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sounds {

struct PcmWave {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved if channels > 1
};

// A canonical RIFF/WAVE file: "fmt " chunk (PCM, 16 bits) followed by "data".
std::vector<std::uint8_t> encodeWav(int rate, const std::vector<std::int16_t>& mono);

// Accepts only uncompressed 16-bit PCM; walks the chunks, so extra chunks are skipped.
// On failure returns nothing and says why in `error`.
std::optional<PcmWave> parseWav(const std::vector<std::uint8_t>& bytes, std::string& error);

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace sounds
