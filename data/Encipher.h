// The matching encipher, used only by the data tool and the tests: the
// program itself never enciphers anything.
#pragma once
#include "data/Unitcomm.h"

void EncipherBlock(std::uint8_t *block, const TDataKey &key);

// Enciphers a plain text block by block; a final piece of 1..7 bytes is
// zero-padded to a whole block.
std::vector<std::uint8_t> EncipherDataFile(std::span<const std::uint8_t> plain, const TDataKey &key);
