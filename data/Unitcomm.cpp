/*
 * Deciphers data in 8-byte blocks, each held as two little-endian words. The rounds run the
 * encipher's steps backwards: the sum starts at 32 deltas and falls to 0, and r is restored before
 * l. DecipherDataFile pads a copy and passes it to DecipherBlocks, which takes 64 bytes at a time
 * and leaves the remaining whole blocks to DecipherBlock.
 */
#include "data/Unitcomm.h"

#include "BuildSettings.h"

#include <algorithm>
#include <cstring>

const TDataKey &DataKey()
{
    static const TDataKey key = buildsettings::DataKeyWords;
    return key;
}

std::uint32_t LoadWordLE(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

void StoreWordLE(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void DecipherBlock(std::uint8_t *block, const TDataKey &key)
{
    std::uint32_t l = LoadWordLE(block);
    std::uint32_t r = LoadWordLE(block + 4);
    std::uint32_t s = CipherStartSum;
    for (int round = 0; round < 32; ++round) {
        r -= CipherRoundTerm(l, key[2], key[3], s);
        l -= CipherRoundTerm(r, key[0], key[1], s);
        s -= CipherDelta;
    }
    StoreWordLE(block, l);
    StoreWordLE(block + 4, r);
}

void DecipherBlocks(std::uint8_t *data, std::size_t size, const TDataKey &key)
{
    // The blocks are independent (no chaining), so several are taken through
    // the rounds side by side: the round chain of one block is serial, and
    // interleaving lets the processor (and the vectoriser) overlap them.
    constexpr std::size_t Lanes = 8;
    std::size_t p = 0;
    // With size 100, one pass covers bytes 0..63, the loop below takes the blocks at 64, 72, 80
    // and 88, and the last four bytes stay untouched.
    for (; p + Lanes * 8 <= size; p += Lanes * 8) {
        std::uint32_t l[Lanes], r[Lanes];
        for (std::size_t k = 0; k < Lanes; ++k) {
            l[k] = LoadWordLE(data + p + 8 * k);
            r[k] = LoadWordLE(data + p + 8 * k + 4);
        }
        std::uint32_t s = CipherStartSum;
        for (int round = 0; round < 32; ++round) {
            // Every r of the group must be finished before the l loop, which reads the new r of
            // its own lane.
            for (std::size_t k = 0; k < Lanes; ++k)
                r[k] -= CipherRoundTerm(l[k], key[2], key[3], s);
            for (std::size_t k = 0; k < Lanes; ++k)
                l[k] -= CipherRoundTerm(r[k], key[0], key[1], s);
            s -= CipherDelta;
        }
        for (std::size_t k = 0; k < Lanes; ++k) {
            StoreWordLE(data + p + 8 * k, l[k]);
            StoreWordLE(data + p + 8 * k + 4, r[k]);
        }
    }
    for (; p + 8 <= size; p += 8)
        DecipherBlock(data + p, key);
}

std::vector<std::uint8_t> DecipherDataFile(std::span<const std::uint8_t> contents,
                                           const TDataKey &key)
{
    // 13 bytes give a zeroed buffer of 16.
    std::vector<std::uint8_t> result((contents.size() + 7) / 8 * 8, 0);
    if (!contents.empty())
        std::memcpy(result.data(), contents.data(), contents.size());
    DecipherBlocks(result.data(), result.size(), key);
    return result;
}
