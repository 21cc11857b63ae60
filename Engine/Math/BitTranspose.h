#pragma once
// Transposes a 32 x 32 bit matrix held as 32 words: afterwards bit y of word x is what bit x of word y was.
// Lets a pass that works on rows of bits hand its results out column by column.

#include <array>
#include <cstdint>

// Swaps the off-diagonal blocks of halving size, five rounds of sixteen word pairs.
constexpr void transpose_bits_32(std::array<uint32_t, 32>& m) {
    uint32_t mask = 0x0000FFFFu;
    for (uint32_t j = 16; j != 0; j >>= 1, mask ^= mask << j) {
        for (uint32_t k = 0; k < 32; k = ((k | j) + 1) & ~j) {
            const uint32_t t = ((m[k] >> j) ^ m[k | j]) & mask;
            m[k | j] ^= t;
            m[k] ^= t << j;
        }
    }
}
