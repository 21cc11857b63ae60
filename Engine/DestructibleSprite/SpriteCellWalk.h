#pragma once
// A ray walk through a sprite's cells that stops at each active one, as a bullet bites through a sprite.
// Grids of whole 32-cell chunks read the chunks' occupancy rows, one bit a cell and one chunk lookup per 32 x 32
// block of cells; other grids read each cell's flags. Cells outside the grid or where the sprite has no chunk are
// walked over like empty ones.

#include <cstdint>

#include "Common/Assets/CellFlags.h"
#include "Engine/DestructibleSprite/ChunkRows.h"
#include "Engine/DestructibleSprite/ChunkTable.h"
#include "Engine/DestructibleSprite/GridRayWalk.h"
#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/DestructibleSprite/SpriteGrid.h"

// The rows of a block of cells without a chunk: no bit set.
inline constexpr ChunkRows kNoChunkRows{};

// What one walk over one sprite keeps from one active cell to the next, turns included: the chunk it is in, since
// consecutive cells mostly share one, and the count of cells looked at. The rows read are the chunk's own, so a
// cell removed at a stop is empty to the rest of the walk.
struct SpriteCellWalk {
    // Whole chunks of 32 cells: the walk reads occupancy rows.
    bool rows = false;
    // The block of cells the row walk is in; at first not the start cell's block, so that the first cell looks
    // its block up.
    uint32_t block_x = 0;
    uint32_t block_y = 0;
    int32_t chunk_index = -1;
    const SpriteChunk* chunk = nullptr;
    const uint32_t* block_rows = kNoChunkRows.data();
    const uint16_t* flags = nullptr; // the chunk's, on the general path
    uint64_t cells_walked = 0;       // every cell looked at, those stopped at included

    SpriteCellWalk(const SpriteGrid& grid, const GridRayWalk& walk)
        : rows(grid.has_row_chunks() && grid.cells_x == grid.chunks_x * grid.chunk_size &&
               grid.cells_y == grid.chunks_y * grid.chunk_size),
          block_x((static_cast<uint32_t>(walk.cell_x) & ~kChunkRowMask) ^ (1u << kChunkRowShift)),
          block_y(static_cast<uint32_t>(walk.cell_y) & ~kChunkRowMask) {}
};

// The active cell a walk stopped at and its chunk; a chunk of -1 and no chunk when the walk ran out.
struct SpriteCellHit {
    ChunkCell at{-1, -1};
    const SpriteChunk* chunk = nullptr;
};

// Walks on from the current cell, that one included, to the next active cell of the sprite and stops on it; a walk
// that finds none ends past its length. Always inline: the row loop keeps the walk's state in locals, which stay
// in registers, and the caller's loop over hits keeps the walk itself there too.
[[gnu::always_inline]] inline SpriteCellHit walk_to_active_cell(GridRayWalk& walk, SpriteCellWalk& state,
                                                                const SpriteGrid& grid, const ChunkTable& table) {
    SpriteCellHit hit;
    uint64_t walked = state.cells_walked;
    if (state.rows) {
        // Shifts instead of divisions. Within a block one test tells that the chunk is still the same; a block
        // outside the grid, or without a chunk, reads rows without a bit set.
        float t = walk.t;
        float t_max_x = walk.t_max_x;
        float t_max_y = walk.t_max_y;
        auto x = static_cast<uint32_t>(walk.cell_x);
        auto y = static_cast<uint32_t>(walk.cell_y);
        const float max_t = walk.max_t;
        const float t_delta_x = walk.t_delta_x;
        const float t_delta_y = walk.t_delta_y;
        const auto step_x = static_cast<uint32_t>(walk.step_x);
        const auto step_y = static_cast<uint32_t>(walk.step_y);
        uint32_t block_x = state.block_x;
        uint32_t block_y = state.block_y;
        int32_t chunk_index = state.chunk_index;
        const SpriteChunk* chunk = state.chunk;
        const uint32_t* block_rows = state.block_rows;
        while (max_t >= t) {
            ++walked;
            if (((x ^ block_x) | (y ^ block_y)) > kChunkRowMask) {
                block_x = x & ~kChunkRowMask;
                block_y = y & ~kChunkRowMask;
                block_rows = kNoChunkRows.data();
                chunk = nullptr;
                chunk_index = -1;
                // Unsigned, so that one test each rejects both sides of the grid.
                if (x < grid.cells_x && y < grid.cells_y) {
                    chunk_index = grid.row_chunk_cell(x, y).chunk;
                    chunk = table.find(chunk_index);
                    if (chunk != nullptr) {
                        block_rows = chunk->rows.data();
                    }
                }
            }
            if (((block_rows[y & kChunkRowMask] >> (x & kChunkRowMask)) & 1u) != 0) {
                hit = {{chunk_index, grid.row_chunk_cell(x, y).cell}, chunk};
                break;
            }
            // GridRayWalk::step, ties stepping y.
            if (t_max_y <= t_max_x) {
                t = t_max_y;
                y += step_y;
                t_max_y += t_delta_y;
            } else {
                t = t_max_x;
                x += step_x;
                t_max_x += t_delta_x;
            }
        }
        walk.t = t;
        walk.t_max_x = t_max_x;
        walk.t_max_y = t_max_y;
        walk.cell_x = static_cast<int32_t>(x);
        walk.cell_y = static_cast<int32_t>(y);
        state.block_x = block_x;
        state.block_y = block_y;
        state.chunk_index = chunk_index;
        state.chunk = chunk;
        state.block_rows = block_rows;
    } else {
        for (; walk.in_range(); walk.step()) {
            ++walked;
            if (!grid.contains_cell(walk.cell_x, walk.cell_y)) {
                continue;
            }
            const ChunkCell here = grid.to_chunk_cell(walk.cell_x, walk.cell_y);
            if (here.chunk != state.chunk_index) {
                state.chunk_index = here.chunk;
                state.chunk = table.find(here.chunk);
                state.flags = state.chunk != nullptr ? state.chunk->flags.data() : nullptr;
            }
            if (state.flags != nullptr && cell_active(state.flags[static_cast<size_t>(here.cell)])) {
                hit = {here, state.chunk};
                break;
            }
        }
    }
    state.cells_walked = walked;
    return hit;
}
