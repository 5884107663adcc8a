/*
 * Turns plain bytes into enciphered 8-byte blocks. Each of the 32 rounds first raises the sum,
 * then updates l from r and r from the new l, and DecipherBlock undoes these steps in the opposite
 * order under the same key.
 */
#include "data/Encipher.h"

#include <algorithm>
#include <cstring>

void EncipherBlock(std::uint8_t *block, const TDataKey &key)
{
    std::uint32_t l = LoadWordLE(block);
    std::uint32_t r = LoadWordLE(block + 4);
    std::uint32_t s = 0;
    for (int round = 0; round < 32; ++round) {
        s += CipherDelta;
        l += CipherRoundTerm(r, key[0], key[1], s);
        r += CipherRoundTerm(l, key[2], key[3], s);
    }
    StoreWordLE(block, l);
    StoreWordLE(block + 4, r);
}

std::vector<std::uint8_t> EncipherDataFile(std::span<const std::uint8_t> plain, const TDataKey &key)
{
    std::vector<std::uint8_t> result;
    // Rounds up to whole blocks: 9 bytes give 16.
    result.reserve((plain.size() + 7) / 8 * 8);
    for (std::size_t p = 0; p < plain.size(); p += 8) {
        std::uint8_t block[8] = {};
        std::memcpy(block, plain.data() + p, std::min<std::size_t>(8, plain.size() - p));
        EncipherBlock(block, key);
        result.insert(result.end(), block, block + 8);
    }
    return result;
}
