#pragma once
// The occupancy rows of a chunk: bit (i & 31) of word i >> 5 is set when cell i is active. For chunks of
// kSpriteChunkSize cells a side (SpriteGrid::has_row_chunks, every sprite of the game) word y is the row of cells
// (x, y) with bit x, so a walk reads one bit per cell and a fill takes a row per word; chunks of fewer cells keep
// the same bits in cell index order. SpriteChunk keeps its rows in step with its flags.

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "Common/Assets/SpriteAsset.h"

// One bit a cell, one uint32_t a row of a 32-cell chunk: a cell index splits into its row and its bit by shifts.
inline constexpr uint32_t kChunkRowShift = 5;
inline constexpr uint32_t kChunkRowMask = (1u << kChunkRowShift) - 1u;
static_assert(kSpriteChunkSize == 1 << kChunkRowShift);

struct ChunkRows {
    std::array<uint32_t, kSpriteChunkSize> rows{};

    bool test(uint32_t cell) const { return ((rows[cell >> kChunkRowShift] >> (cell & kChunkRowMask)) & 1u) != 0; }
    void set(uint32_t cell) { rows[cell >> kChunkRowShift] |= 1u << (cell & kChunkRowMask); }
    void clear(uint32_t cell) { rows[cell >> kChunkRowShift] &= ~(1u << (cell & kChunkRowMask)); }
    // The active cells the rows hold.
    int32_t count() const {
        int32_t n = 0;
        for (const uint32_t row : rows) {
            n += std::popcount(row);
        }
        return n;
    }
    const uint32_t* data() const { return rows.data(); }
    bool operator==(const ChunkRows&) const = default;
};

// The rows of a chunk from its flag words, at most kSpriteChunkCells of them; a whole 32-cell chunk is read with
// SSE2 where the build has it.
void build_chunk_rows(std::span<const uint16_t> flags, ChunkRows& rows);

// Whether build_chunk_rows takes its SSE2 path (where the build has one; on until turned off). Both paths give
// the same rows: the switch lets the tests run the plain one on a machine that has SSE2.
void set_chunk_rows_simd(bool on);
bool chunk_rows_simd();
