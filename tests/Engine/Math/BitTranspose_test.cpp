/*
 * Checks transpose_bits_32 on a 32 x 32 bit matrix held as 32 words. Bit x of word y must become
 * bit y of word x across 50 seeded random matrices, and transposing twice must restore the input.
 * A single bit moving from word 3 bit 29 to word 29 bit 3 pins the direction.
 */
#include <array>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "Engine/Math/BitTranspose.h"

TEST(BitTranspose, BitXOfWordYBecomesBitYOfWordX) {
    std::mt19937 gen(7);
    for (int round = 0; round < 50; ++round) {
        std::array<uint32_t, 32> m{};
        for (uint32_t& w : m) {
            w = static_cast<uint32_t>(gen());
        }
        std::array<uint32_t, 32> t = m;
        transpose_bits_32(t);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                ASSERT_EQ((m[y] >> x) & 1u, (t[x] >> y) & 1u) << "x " << x << " y " << y;
            }
        }
        transpose_bits_32(t);
        EXPECT_EQ(t, m);
    }
}

TEST(BitTranspose, OneBitMovesAcrossTheDiagonal) {
    std::array<uint32_t, 32> m{};
    m[3] = 1u << 29;
    transpose_bits_32(m);
    std::array<uint32_t, 32> want{};
    want[29] = 1u << 3;
    EXPECT_EQ(m, want);
}
