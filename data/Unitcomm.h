// Common routines: the block decipher of the enciphered data files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using TDataKey = std::array<std::uint32_t, 4>;

// The key the shipped data files are enciphered under (a build setting).
const TDataKey &DataKey();

// Round constant and the running sum's start for deciphering (32 * delta mod 2^32).
inline constexpr std::uint32_t CipherDelta = 0x9E3779B9u;
inline constexpr std::uint32_t CipherStartSum = 0xC6EF3720u;

// Round term: (x << 4) + (a ^ x) + ((x >> 5) ^ s) + b, all modulo 2^32.
constexpr std::uint32_t CipherRoundTerm(std::uint32_t x, std::uint32_t a, std::uint32_t b,
                                        std::uint32_t s)
{
    return (x << 4) + (a ^ x) + ((x >> 5) ^ s) + b;
}

// Little-endian words of an 8-byte block.
std::uint32_t LoadWordLE(const std::uint8_t *p);
void StoreWordLE(std::uint8_t *p, std::uint32_t v);

// Deciphers one 8-byte block in place.
void DecipherBlock(std::uint8_t *block, const TDataKey &key);

// Deciphers the whole 8-byte blocks of `size` bytes in place (a final piece
// of 1..7 bytes is left as it is).
void DecipherBlocks(std::uint8_t *data, std::size_t size, const TDataKey &key);

// Deciphers a whole file's contents block by block (no chaining); a final
// piece of 1..7 bytes is zero-padded to a whole block first. The result is
// 8 * ceil(N / 8) bytes long.
std::vector<std::uint8_t> DecipherDataFile(std::span<const std::uint8_t> contents,
                                           const TDataKey &key);
